// Profile files: reading rules, in-place editing and atomic saving.

#include <gtest/gtest.h>

#include "platform/ProfileFile.h"
#include "support/FaultInjection.h"
#include "support/TempDir.h"

using platform::ProfileFile;
using testsupport::TempDir;

namespace {

ProfileFile Parsed(const std::string& text)
{
    ProfileFile file;
    file.Parse(text);
    return file;
}

const char kSample[] =
    "orphan=before any section\n"
    "; a comment\n"
    "[UserInfo]\n"
    "  Name1 =  Ivan Petrov  \n"
    "name1=second spelling loses\n"
    "Quoted=\"  padded  \"\n"
    "HalfQuoted=\"open\n"
    "Equals=a=b\n"
    ";Hidden=comment\n"
    "no equals sign here\n"
    "Empty=\n"
    "[ Paths ]\n"
    "AreaDescrs=/home/fido/echolist\n"
    "[userinfo]\n"
    "Later=only the first section of a name counts\n";

}  // namespace

TEST(ProfileFile, ReadsValuesWithTheWindowsRules)
{
    ProfileFile file = Parsed(kSample);
    struct Case {
        const char* name;
        const char* section;
        const char* key;
        const char* expected;
    } cases[] = {
        {"names ignore case, value trimmed", "USERINFO", "NAME1", "Ivan Petrov"},
        {"one pair of quotes removed, blanks inside kept", "UserInfo", "Quoted", "  padded  "},
        {"a lone quote stays", "UserInfo", "HalfQuoted", "\"open"},
        {"value starts after the first equals sign", "UserInfo", "Equals", "a=b"},
        {"empty value is not the default", "UserInfo", "Empty", ""},
        {"blanks around a section name", "paths", "AreaDescrs", "/home/fido/echolist"},
        {"comment line is no key", "UserInfo", ";Hidden", "default"},
        {"line before any section is no key", "", "orphan", "default"},
        {"second section of the same name is not read", "UserInfo", "Later", "default"},
        {"missing section", "Nope", "Name1", "default"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(file.ReadString(c.section, c.key, "default"), c.expected);
    }
    EXPECT_TRUE(file.HasKey("userinfo", "empty"));
    EXPECT_FALSE(file.HasKey("UserInfo", "no equals sign here"));
    EXPECT_EQ(file.Keys("UserInfo"),
              (std::vector<std::string>{"Name1", "Quoted", "HalfQuoted", "Equals", "Empty"}));
    EXPECT_EQ(file.Sections(), (std::vector<std::string>{"UserInfo", "Paths"}));
}

TEST(ProfileFile, ReadsIntegersLikeStrtol)
{
    ProfileFile file = Parsed(
        "[N]\nplain=42\nneg=-7\nplus=+3\ntail=12abc\nword=abc\nempty=\nbig=4294967295\nspaced=  9  \n");
    struct Case {
        const char* key;
        int expected;
    } cases[] = {
        {"plain", 42}, {"neg", -7},  {"plus", 3},  {"tail", 12},      {"word", 0},
        {"empty", 0},  {"big", -1},  {"spaced", 9}, {"missing", 1234},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.key);
        EXPECT_EQ(file.ReadInt("N", c.key, 1234), c.expected);
    }
}

TEST(ProfileFile, WritingEditsInPlaceAndKeepsEverythingElse)
{
    ProfileFile file = Parsed(
        "; settings of my point\r\n"
        "[Layout]\r\n"
        "VertSplitter = 150\r\n"
        "; keep me\r\n"
        "Mine=1\r\n"
        "\r\n"
        "[Other]\r\n"
        "x=y\r\n");
    file.WriteInt("layout", "vertsplitter", 220);
    file.WriteString("Layout", "HorzSplitter", "99");
    file.WriteString("Editor", "TabSize", "4");
    EXPECT_EQ(file.Text(),
              "; settings of my point\r\n"
              "[Layout]\r\n"
              "VertSplitter=220\r\n"
              "; keep me\r\n"
              "Mine=1\r\n"
              "HorzSplitter=99\r\n"
              "\r\n"
              "[Other]\r\n"
              "x=y\r\n"
              "\r\n"
              "[Editor]\r\n"
              "TabSize=4\r\n");
}

TEST(ProfileFile, WrittenValuesReadBackUnchanged)
{
    const char* values[] = {"plain", "  leading and trailing  ", "\"quoted\"", "\"", "a=b;c", ""};
    ProfileFile file;
    for (const char* v : values) {
        SCOPED_TRACE(v);
        file.WriteString("S", "K", v);
        EXPECT_EQ(Parsed(file.Text()).ReadString("S", "K", "missing"), v);
    }
    // One value per line: a line break would start a new key or section, so the value ends there.
    file.WriteString("S", "K", "first\r\n[Injected]\r\nkey=value");
    ProfileFile reread = Parsed(file.Text());
    EXPECT_EQ(reread.ReadString("S", "K", ""), "first");
    EXPECT_FALSE(reread.HasKey("Injected", "key"));
}

TEST(ProfileFile, LoadTellsMissingFromRead)
{
    TempDir dir;
    ProfileFile file(dir.File("lorvanta.ini"));
    EXPECT_EQ(file.Load(), ProfileFile::LoadStatus::Missing);
    file.WriteString("A", "b", "c");
    ASSERT_TRUE(file.Save());
    EXPECT_EQ(testsupport::ReadFileBytes(dir.File("lorvanta.ini")), "[A]\nb=c\n");
    ProfileFile again(dir.File("lorvanta.ini"));
    EXPECT_EQ(again.Load(), ProfileFile::LoadStatus::Read);
    EXPECT_EQ(again.ReadString("a", "B", ""), "c");
}

TEST(ProfileFile, FailedSaveLeavesTheOldFile)
{
    TempDir dir;
    std::string path = dir.File("lorvanta.ini");
    testsupport::WriteFileBytes(path, "[A]\nb=old\n");
    ProfileFile file(path);
    ASSERT_EQ(file.Load(), ProfileFile::LoadStatus::Read);
    file.WriteString("A", "b", "new");
    for (bool persistent : {false, true}) {
        for (int nth = 1; nth <= 3; ++nth) {
            SCOPED_TRACE(testing::Message() << "call " << nth << (persistent ? " on" : " once"));
            testsupport::FaultInjector fault(nth, persistent);
            EXPECT_FALSE(file.Save());
            EXPECT_TRUE(fault.Fired());
            EXPECT_EQ(testsupport::ReadFileBytes(path), "[A]\nb=old\n");
        }
    }
    EXPECT_TRUE(file.Save());
    EXPECT_EQ(testsupport::ReadFileBytes(path), "[A]\nb=new\n");
}
