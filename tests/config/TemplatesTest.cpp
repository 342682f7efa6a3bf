// Template files: line ends, long lines and saving back.

#include <gtest/gtest.h>

#include <set>

#include "config/Templates.h"
#include "support/FaultInjection.h"
#include "support/TempDir.h"

using testsupport::ReadFileBytes;
using testsupport::TempDir;
using testsupport::WriteFileBytes;

TEST(Templates, EveryLineBreakBecomesCrLf)
{
    struct Case {
        const char* name;
        std::string file;
        std::string text;
    } cases[] = {
        {"Windows line ends kept", "Hello @toname@!\r\n\r\n@qbody@\r\n", "Hello @toname@!\r\n\r\n@qbody@\r\n"},
        {"Unix line ends", "Hello\n\n@qbody@\n", "Hello\r\n\r\n@qbody@\r\n"},
        {"no break at the end", "one\ntwo", "one\r\ntwo"},
        {"break first", "\nx", "\r\nx"},
        {"mixed", "a\r\nb\nc\r\n", "a\r\nb\r\nc\r\n"},
        {"lone CR kept", "a\rb\n", "a\rb\r\n"},
        {"empty file", "", ""},
    };
    TempDir dir;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        WriteFileBytes(dir.File("new.tpl"), c.file);
        EXPECT_EQ(ReadTemplateFile(dir.File("new.tpl")), c.text);
    }
    EXPECT_EQ(ReadTemplateFile(dir.File("missing.tpl")), "");
}

TEST(Templates, LongLinesSurviveAReadAndASave)
{
    TempDir dir;
    std::string path = dir.File("answer.tpl");
    const std::string file = "Hello, @toname1@!\r\n" + std::string(300, 'q') + "\r\n@qbody@\r\n" +
                             std::string(5000, 'w') + "\r\nBye\r\n";
    WriteFileBytes(path, file);
    std::string text = ReadTemplateFile(path);
    EXPECT_EQ(text, file);
    ASSERT_TRUE(WriteTemplateFile(path, text));
    EXPECT_EQ(ReadFileBytes(path), file);
}

TEST(Templates, FailedWriteKeepsTheOldFile)
{
    TempDir dir;
    std::string path = dir.File("confirm.tpl");
    WriteFileBytes(path, "old\r\n");
    for (int nth = 1; nth <= 3; ++nth) {
        SCOPED_TRACE(nth);
        testsupport::FaultInjector fault(nth, true);
        EXPECT_FALSE(WriteTemplateFile(path, "new\r\n"));
        EXPECT_EQ(ReadFileBytes(path), "old\r\n");
    }
}

TEST(Templates, PathsInTheProgramDirectory)
{
    EXPECT_EQ(StandardTemplatePath("/home/me/fido", 3), "/home/me/fido/answother.tpl");
    EXPECT_EQ(ExtraTemplatePath("/home/me/fido", 12), "/home/me/fido/Template12.tpl");
    EXPECT_EQ(StandardTemplatePath("", 5), "confirm.tpl");
}

// The shipped templates: stored text (CP866, CR LF) that uses only macros the engine knows.
TEST(Templates, ShippedTemplatesAreStoredTextWithKnownMacros)
{
    const std::set<std::string> known = {
        "toname",       "toname1",       "toname2",       "fromname",       "fromname1",   "fromname2",
        "fromaddr",     "toaddr",        "subj",          "date",           "time",        "area",
        "areadescr",    "noorigin",      "notagline",     "notearline",     "random",      "origfromname",
        "origfromname1", "origfromname2", "origfromaddr", "origtoname",     "origtoname1", "origtoname2",
        "origtoaddr",   "origsubj",      "qbody",         "body",           "origdate",    "origtime",
        "origarea",     "origareadescr",
    };
    for (int kind = 0; kind < kStandardTemplateCount; ++kind) {
        std::string path = StandardTemplatePath(std::string(LV_RES_DIR) + "/templates", kind);
        SCOPED_TRACE(path);
        std::string bytes = ReadFileBytes(path);
        ASSERT_FALSE(bytes.empty());
        EXPECT_EQ(ReadTemplateFile(path), bytes);  // CR LF throughout
        EXPECT_EQ(bytes.find("\xD0"), std::string::npos);  // not UTF-8 Cyrillic
        EXPECT_NE(bytes.find_first_of("\xA0\xA5\xAE"), std::string::npos);  // CP866 letters а е о
        // Every macro, closed by an at-sign or by the end of its line, has a known name.
        for (size_t at = bytes.find('@'); at != std::string::npos;) {
            size_t end = bytes.find_first_of("@\r\n", at + 1);
            ASSERT_NE(end, std::string::npos);
            std::string name = bytes.substr(at + 1, end - at - 1);
            EXPECT_TRUE(known.count(name)) << name;
            at = bytes.find('@', bytes[end] == '@' ? end + 1 : end);
        }
    }
}
