// The message strings file: its line rules, escapes, encodings and the shipped file.

#include <gtest/gtest.h>

#include <map>
#include <regex>

#include "config/MessageStrings.h"
#include "support/TempDir.h"

TEST(MessageStrings, LineRules)
{
    struct Case {
        const char* name;
        std::string file;
        const char* key;
        std::string expected;
    } cases[] = {
        {"plain entry", "TEXTNOTFOUND=Text not found\n", "TEXTNOTFOUND", "Text not found"},
        {"blank before the equals sign", "TEXTNOTFOUND =Text not found\n", "TEXTNOTFOUND", ""},
        {"tab before the equals sign", "TEXTNOTFOUND\t=x\n", "TEXTNOTFOUND", ""},
        {"leading blanks of the line skipped", " \t\r TEXTNOTFOUND=x\n", "TEXTNOTFOUND", "x"},
        {"leading blanks of the value kept", "TEXTNOTFOUND=  x \n", "TEXTNOTFOUND", "  x "},
        {"comment", ";TEXTNOTFOUND=x\n", "TEXTNOTFOUND", ""},
        {"indented comment", "   ;TEXTNOTFOUND=x\n", "TEXTNOTFOUND", ""},
        {"key is case sensitive", "textnotfound=x\n", "TEXTNOTFOUND", ""},
        {"unknown key", "NOSUCHKEY=x\n", "NOSUCHKEY", ""},
        {"no equals sign", "TEXTNOTFOUND\n", "TEXTNOTFOUND", ""},
        {"later line wins", "MS_JAN=a\nMS_JAN=b\n", "MS_JAN", "b"},
        {"CR LF line end is not part of the value", "MS_FEB=feb\r\nMS_MAR=mar\r\n", "MS_FEB", "feb"},
        {"last line without a line end", "MS_FEB=feb", "MS_FEB", "feb"},
        {"equals signs inside the value", "POSITION=a=b\n", "POSITION", "a=b"},
        {"escapes", "POSITION=a\\tb\\nc\\rd\\\\e\n", "POSITION", "a\tb\nc\rd\\e"},
        {"unknown escape dropped whole", "POSITION=a\\qb\n", "POSITION", "ab"},
        {"backslash at the end dropped", "POSITION=ab\\\n", "POSITION", "ab"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TMessageStrings strings;
        strings.Parse(c.file);
        EXPECT_EQ(strings.Text(c.key), c.expected);
    }
}

TEST(MessageStrings, LongLineIsCutAndReadingGoesOn)
{
    TMessageStrings strings;
    strings.Parse("NODEINFO=" + std::string(2000, 'x') + "\nNODENOTFOUND=after\n");
    EXPECT_EQ(strings.Text("NODEINFO"), std::string(kMaxStringsLine - 9, 'x'));
    EXPECT_EQ(strings.Text("NODENOTFOUND"), "after");
}

TEST(MessageStrings, Utf8WithByteOrderMarkIsConvertedToCp1251)
{
    TMessageStrings strings;
    strings.Parse("\xEF\xBB\xBFTEXTNOTFOUND=Текст не найден\nMS_JAN=Ёлка €\nMS_FEB=日本\nMS_MAR=\xFF\n");
    EXPECT_EQ(strings.Text("TEXTNOTFOUND"), "\xD2\xE5\xEA\xF1\xF2 \xED\xE5 \xED\xE0\xE9\xE4\xE5\xED");
    EXPECT_EQ(strings.Text("MS_JAN"), "\xA8\xEB\xEA\xE0 \x88");
    EXPECT_EQ(strings.Text("MS_FEB"), "??");  // no CP1251 byte
    EXPECT_EQ(strings.Text("MS_MAR"), "?");   // not UTF-8 at all

    // Without the mark the bytes are CP1251 already and stay as they are.
    strings.Parse("TEXTNOTFOUND=\xD2\xE5\xEA\xF1\xF2\n");
    EXPECT_EQ(strings.Text("TEXTNOTFOUND"), "\xD2\xE5\xEA\xF1\xF2");
}

TEST(MessageStrings, MissingFileLeavesEveryTextEmpty)
{
    testsupport::TempDir dir;
    TMessageStrings strings;
    strings.Parse("TEXTNOTFOUND=x\n");
    EXPECT_EQ(strings.Load(dir.File("lorvanta.str")), TMessageStrings::LoadStatus::Missing);
    EXPECT_EQ(strings.Text("TEXTNOTFOUND"), "");
}

// The shipped file: every key has a text, and each text's printf conversions are those its callers
// pass, so that formatting it reads no argument that is not there.
TEST(MessageStrings, ShippedFileSuppliesEveryKeyWithTheRightArguments)
{
    const std::string path = std::string(LV_RES_DIR) + "/lorvanta.str";
    TMessageStrings strings;
    ASSERT_EQ(strings.Load(path), TMessageStrings::LoadStatus::Read);
    const std::map<std::string, std::string> conversions = {
        {"NODEINFO", "ssuuuusss"}, {"MININODEINFO", "suuuu"}, {"COMPILING", "s"},
        {"NLCERROR", "s"},         {"SQLCONFIRM", "ss"},      {"UNABLECREATEFILE", "s"},
        {"BADSENDALSO", "s"},      {"CROSSPOST", "s"},        {"ORIGCROSSPOST", "s"},
        {"POSITION", "dd"},        {"NEWMESSAGE", "s"},       {"EDITMESSAGE", "s"},
        {"ANSWMESSAGE", "s"},      {"WINAMP", "s"},           {"NOTALLKILLED", "dd"},
        {"BADINIFILE", "s"},       {"UNABLEREADMSG", "uss"},  {"UNABLEMARKREAD", "uss"},
        {"UNABLECONFIRM", "uss"},  {"UNABLELASTREAD", "ss"},  {"UNABLESAVESETTINGS", "s"},
        {"CHARSLOST", "u"},
        {"PERSONALGONE", "s"},     {"TWITBADPATTERN", "s"},   {"SPELLNODICT", "s"},
    };
    const std::regex conversion("%[-+ #0]*[0-9]*(?:\\.[0-9]+)?(?:h|l)?([a-z%])");
    for (std::string_view key : kMessageKeys) {
        SCOPED_TRACE(std::string(key));
        const std::string& text = strings.Text(key);
        EXPECT_FALSE(text.empty());
        std::string kinds;
        for (auto it = std::sregex_iterator(text.begin(), text.end(), conversion); it != std::sregex_iterator(); ++it) {
            std::string kind = (*it)[1];
            if (kind != "%")
                kinds += kind;
        }
        auto expected = conversions.find(std::string(key));
        EXPECT_EQ(kinds, expected == conversions.end() ? "" : expected->second);
    }
}
