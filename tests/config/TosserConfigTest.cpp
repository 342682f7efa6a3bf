// The text readers of the tosser configurations, the path rules and the building of the area list,
// against small configurations written into a temporary folder and against real configurations.

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <algorithm>
#include <filesystem>
#include <sstream>
#include <unistd.h>

#include "charset/CodePages.h"
#include "config/AreaDescriptions.h"
#include "config/TosserConfig.h"
#include "model/EchoArea.h"
#include "msgbase/Control.h"
#include "platform/File.h"
#include "support/FaultInjection.h"
#include "support/TempDir.h"

using testsupport::TempDir;
using testsupport::WriteFileBytes;

namespace {

constexpr uint16_t kMsg = kMbOpenMsgDir;
constexpr uint16_t kSq = kMbOpenSquish;
constexpr uint16_t kJam = kMbOpenJam;
constexpr uint16_t kEcho = kMbOpenEcho;
constexpr uint16_t kNet = 0;  // netmail opens as netmail, never as a local base

std::string Cp1251(const char* utf8) { return charset::FromUtf8(utf8, charset::kCp1251); }
std::string Cp866(const char* utf8) { return charset::FromUtf8(utf8, charset::kCp866); }

std::string SharedData(const std::string& relative) { return std::string(LV_SHARED_DATA) + "/" + relative; }

TTosserReadContext Context(bool replSlash = true)
{
    TTosserReadContext c;
    c.mainAddress = {2, 5020, 828, 0};
    c.replSlash = replSlash;
    return c;
}

std::vector<std::string> Tags(const std::vector<TAreaRecord>& areas)
{
    std::vector<std::string> tags;
    for (const TAreaRecord& a : areas)
        tags.push_back(a.tag);
    return tags;
}

const TAreaRecord* FindTag(const std::vector<TAreaRecord>& areas, const std::string& tag)
{
    for (const TAreaRecord& a : areas)
        if (a.tag == tag)
            return &a;
    return nullptr;
}

std::string Addr(const TFidoAddr& a) { return FormatAddress(a); }

class TosserConfigTest : public testing::Test {
protected:
    std::string Write(const std::string& name, const std::string& text)
    {
        std::string path = dir.File(name);
        std::filesystem::create_directories(std::filesystem::path(path).parent_path());
        WriteFileBytes(path, text);
        return path;
    }
    TempDir dir;
};

}  // namespace

// ---- SplitTokens ----

struct SplitCase {
    const char* name;
    const char* line;
    std::vector<std::string> tokens;
};

class SplitTokensTest : public testing::TestWithParam<SplitCase> {};

TEST_P(SplitTokensTest, Splits)
{
    EXPECT_EQ(SplitTokens(GetParam().line), GetParam().tokens);
}

INSTANTIATE_TEST_SUITE_P(
    Lines, SplitTokensTest,
    testing::Values(SplitCase{"Empty", "", {}},
                    SplitCase{"BlanksOnly", " \t  ", {}},
                    SplitCase{"RunsOfSpacesAndTabs", "  EchoArea\t\tTAG   path\t", {"EchoArea", "TAG", "path"}},
                    SplitCase{"QuotedKeepsBlanks", "-d \"two  words\" x", {"-d", "two  words", "x"}},
                    SplitCase{"EmptyQuotedCounts", "a \"\" b", {"a", "", "b"}},
                    SplitCase{"QuoteEndsAndStartsTokens", "ab\"cd ef\"gh", {"ab", "cd ef", "gh"}},
                    SplitCase{"UnclosedQuoteRunsToTheEnd", "a \"b c", {"a", "b c"}},
                    SplitCase{"UnclosedEmptyQuoteIsDropped", "a \"", {"a"}}),
    [](const testing::TestParamInfo<SplitCase>& info) { return info.param.name; });

// ---- SubstitutePath ----

struct SubstCase {
    const char* name;
    std::vector<std::pair<std::string, std::string>> pairs;
    bool replSlash;
    const char* path;
    const char* expected;
};

class SubstitutePathTest : public testing::TestWithParam<SubstCase> {};

TEST_P(SubstitutePathTest, Substitutes)
{
    const SubstCase& c = GetParam();
    EXPECT_EQ(SubstitutePath(c.path, c.pairs, c.replSlash), c.expected);
}

INSTANTIATE_TEST_SUITE_P(
    Paths, SubstitutePathTest,
    testing::Values(
        SubstCase{"PrefixReplaced", {{"D:\\fido", "E:\\fido"}}, false, "D:\\fido\\echo\\ru.os", "E:\\fido\\echo\\ru.os"},
        SubstCase{"CaseMatters", {{"D:\\fido", "E:\\fido"}}, false, "d:\\fido\\echo\\ru.os", "d:\\fido\\echo\\ru.os"},
        SubstCase{"OnlyTheFirstMatchingPair",
                  {{"X:", "never"}, {"D:\\", "/a/"}, {"D:\\fido", "/b"}},
                  false,
                  "D:\\fido\\x",
                  "/a/fido\\x"},
        SubstCase{"EmptyFromMatchesEverything", {{"", "/base/"}}, false, "echo", "/base/echo"},
        SubstCase{"DriveMappedAndSlashesMadeNative",
                  {{"K:\\POST", "/home/me/post"}},
                  true,
                  "K:\\POST\\RU\\SPORT",
                  "/home/me/post/RU/SPORT"},
        SubstCase{"ReplSlashAlsoTurnsTheReplacement", {{"K:", "C:\\x"}}, true, "K:\\y", "C:/x/y"},
        SubstCase{"NoPairsReplSlashOff", {}, false, "K:\\POST", "K:\\POST"}),
    [](const testing::TestParamInfo<SubstCase>& info) { return info.param.name; });

// ---- IsFolder ----

TEST_F(TosserConfigTest, IsFolderOnlyForExistingFolders)
{
    std::filesystem::create_directories(dir.File("Echo/Net"));
    Write("plain", "x");
    EXPECT_TRUE(IsFolder(dir.File("Echo/Net")));
    EXPECT_TRUE(IsFolder(dir.File("echo/NET")));  // letter case resolved
    EXPECT_FALSE(IsFolder(dir.File("plain")));
    EXPECT_FALSE(IsFolder(dir.File("missing")));
    EXPECT_FALSE(IsFolder(""));
}

// ---- squish.cfg ----

TEST_F(TosserConfigTest, SquishKeywordsGiveKindAndFlags)
{
    std::string cfg = Write("squish.cfg",
                            "NetArea    NET   " + dir.Path() + "/net\n"
                            "echoarea   ECHO  " + dir.Path() + "/echo\n"
                            "BADAREA    BAD   " + dir.Path() + "/bad -$\n"
                            "DupeArea   DUPE  " + dir.Path() + "/dupe\n"
                            "LocalArea  LOC   " + dir.Path() + "/loc\n"
                            "NetmailArea NM   " + dir.Path() + "/nm\n"  // HPT's keyword only
                            "Address 2:5020/828 2:5020/2160.17\n");
    TTosserReadResult r = ReadSquishConfig(cfg, Context());
    ASSERT_EQ(r.status, TosserReadStatus::Read);
    ASSERT_EQ(Tags(r.areas), (std::vector<std::string>{"NET", "ECHO", "BAD", "DUPE", "LOC"}));
    struct Expect { int kind; uint16_t flags; };
    const Expect expected[] = {{0, kNet | kMsg}, {1, kEcho | kMsg}, {2, kEcho | kSq}, {2, kEcho | kMsg}, {2, kEcho | kMsg}};
    for (size_t i = 0; i < r.areas.size(); ++i) {
        SCOPED_TRACE(r.areas[i].tag);
        EXPECT_EQ(r.areas[i].kind, expected[i].kind);
        EXPECT_EQ(r.areas[i].flags, expected[i].flags);
        EXPECT_EQ(Addr(r.areas[i].address), "2:5020/828.0");
        EXPECT_EQ(r.areas[i].group, "");
        EXPECT_EQ(r.areas[i].description, "");
    }
}

TEST_F(TosserConfigTest, SquishOptions)
{
    std::string cfg = Write("squish.cfg",
                            "EchoArea A /b/a -$ -$gR -p2:463/10.5 -$n \"Two words\" -$d60 2:5020/1\n"
                            "EchoArea B /b/b -$GXY -P1:2/3\n"
                            "EchoArea C /b/c -$N\n"
                            "EchoArea D /b/d -$n last -$n\n"
                            "EchoArea E /b/e\n");
    TTosserReadResult r = ReadSquishConfig(cfg, Context());
    ASSERT_EQ(r.areas.size(), 5u);
    const TAreaRecord& a = r.areas[0];
    EXPECT_EQ(a.flags, kEcho | kSq);
    EXPECT_EQ(a.group, "R");
    EXPECT_EQ(Addr(a.address), "2:463/10.5");
    EXPECT_EQ(a.description, "Two words");
    EXPECT_EQ(r.areas[1].group, "XY");
    EXPECT_EQ(Addr(r.areas[1].address), "1:2/3.0");
    EXPECT_EQ(r.areas[1].flags, kEcho | kMsg);
    EXPECT_EQ(r.areas[2].description, "");
    EXPECT_EQ(r.areas[3].description, "");  // the second -$n has no next token
    // A line without -p keeps the main address even after lines that had one.
    EXPECT_EQ(Addr(r.areas[4].address), "2:5020/828.0");
}

TEST_F(TosserConfigTest, SquishAreaWithoutDollarIsAMsgFolderWhateverLiesOnDisk)
{
    std::filesystem::create_directories(dir.File("mail/netmail"));
    Write("mail/file", "");
    std::string cfg = Write("squish.cfg",
                            "NetArea NET  " + dir.Path() + "/mail/netmail\n"
                            "EchoArea E2  " + dir.Path() + "/mail/NETMAIL/\n"
                            "EchoArea NEW " + dir.Path() + "/mail/new\n"
                            "EchoArea F   " + dir.Path() + "/mail/file -f\n"
                            "EchoArea SQ  " + dir.Path() + "/mail/netmail -$\n");
    TTosserReadResult r = ReadSquishConfig(cfg, Context());
    ASSERT_EQ(r.areas.size(), 5u);
    EXPECT_EQ(r.areas[0].flags, kNet | kMsg);
    EXPECT_EQ(r.areas[0].path, dir.Path() + "/mail/netmail/");
    EXPECT_EQ(r.areas[1].flags, kEcho | kMsg);
    EXPECT_EQ(r.areas[1].path, dir.Path() + "/mail/NETMAIL/");
    // A folder not made yet is still a *.msg area (its base makes the folder), never JAM.
    EXPECT_EQ(r.areas[2].flags, kEcho | kMsg);
    EXPECT_EQ(r.areas[2].path, dir.Path() + "/mail/new/");
    EXPECT_EQ(r.areas[3].flags, kEcho | kMsg);
    // -$ names a Squish base even beside a folder of that name.
    EXPECT_EQ(r.areas[4].flags, kEcho | kSq);
    EXPECT_EQ(r.areas[4].path, dir.Path() + "/mail/netmail");
}

TEST_F(TosserConfigTest, PassThroughAreasAreNotListed)
{
    TTosserReadResult squish = ReadSquishConfig(Write("squish.cfg", "EchoArea PASS /b/p -0 -$ 2:5020/1\n"
                                                                    "EchoArea PASS.TOO /b/q -$ -$d60 -0\n"
                                                                    "EchoArea KEPT /b/k -$\n"),
                                                 Context());
    EXPECT_EQ(Tags(squish.areas), (std::vector<std::string>{"KEPT"}));
    TTosserReadResult hpt = ReadHptConfig(Write("config", "EchoArea PASS Passthrough -b Squish\n"
                                                          "EchoArea PASS.TOO passthrough\n"
                                                          "EchoArea KEPT /b/k -b Squish\n"),
                                          Context());
    EXPECT_EQ(Tags(hpt.areas), (std::vector<std::string>{"KEPT"}));
}

TEST_F(TosserConfigTest, AreasThatNameNoBaseAreNotListed)
{
    // Listed, an empty path would make the base in the folder the program runs in, one base
    // shared by every such area.
    TTosserReadResult squish = ReadSquishConfig(Write("squish.cfg", "EchoArea EMPTY \"\" -$\n"
                                                                    "EchoArea KEPT /b/k -$\n"),
                                                 Context());
    EXPECT_EQ(Tags(squish.areas), (std::vector<std::string>{"KEPT"}));
    TTosserReadResult hpt = ReadHptConfig(Write("config", "EchoArea EMPTY \"\" -b Jam\n"
                                                          "EchoArea KEPT /b/k -b Jam\n"),
                                          Context());
    EXPECT_EQ(Tags(hpt.areas), (std::vector<std::string>{"KEPT"}));
    TTosserReadResult bbs = ReadAreasBbs(Write("areas.bbs", "2:5020/1 ! Sysop\n"
                                                            "$ EMPTY\n"
                                                            "! EMPTY.TOO\n"
                                                            "!/b/k KEPT\n"),
                                         Context());
    EXPECT_EQ(Tags(bbs.areas), (std::vector<std::string>{"KEPT"}));
}

TEST_F(TosserConfigTest, SquishSkipsShortCommentAndUnknownLines)
{
    std::string cfg = Write("squish.cfg",
                            "; EchoArea C1 /b/c1\n"
                            "   ;EchoArea C2 /b/c2\n"
                            "EchoArea TWO\n"
                            "\n"
                            "\t \n"
                            "Origin EchoArea X /y\n"
                            "  \tEchoArea OK /b/ok\n");
    TTosserReadResult r = ReadSquishConfig(cfg, Context());
    EXPECT_EQ(Tags(r.areas), (std::vector<std::string>{"OK"}));
    EXPECT_TRUE(r.issues.empty());
}

TEST_F(TosserConfigTest, LongLineIsCutAndTheLinesAfterItAreRead)
{
    const std::string longComment = "; " + std::string(700, 'x');
    const std::string longArea = "EchoArea LONG /b/long -$ " + std::string(600, 'y') + " -$gZ";
    std::string cfg = Write("squish.cfg", "EchoArea FIRST /b/f\n" + longComment + "\n" + longArea +
                                              "\r\nEchoArea AFTER /b/after\n");
    TTosserReadResult r = ReadSquishConfig(cfg, Context());
    EXPECT_EQ(Tags(r.areas), (std::vector<std::string>{"FIRST", "LONG", "AFTER"}));
    EXPECT_EQ(r.areas[1].flags, kEcho | kSq);
    EXPECT_EQ(r.areas[1].group, "");  // the option beyond the limit is gone
    ASSERT_EQ(r.issues.size(), 2u);
    EXPECT_EQ(r.issues[0].kind, TTosserIssue::Kind::LongLine);
    EXPECT_EQ(r.issues[0].line, 2);
    EXPECT_EQ(r.issues[1].line, 3);
    EXPECT_EQ(r.issues[1].file, cfg);
}

TEST_F(TosserConfigTest, LineOfExactlyTheLimitIsWhole)
{
    std::string line = "EchoArea EXACT /b/e -$g";
    line += std::string(kMaxConfigLineLength - line.size() - 1, 'G') + "H";
    ASSERT_EQ(line.size(), kMaxConfigLineLength);
    TTosserReadResult r = ReadSquishConfig(Write("squish.cfg", line + "\n" + line + "I\n"), Context());
    ASSERT_EQ(r.areas.size(), 2u);
    EXPECT_EQ(r.areas[0].group.back(), 'H');
    EXPECT_EQ(r.areas[1].group, r.areas[0].group);  // one byte over: cut back to the same text
    ASSERT_EQ(r.issues.size(), 1u);
    EXPECT_EQ(r.issues[0].line, 2);
}

TEST_F(TosserConfigTest, TextIsConvertedFromTheDosCodePage)
{
    std::string cfg = Write("squish.cfg", "EchoArea RU.SPORT /b/s -$n \"" + Cp866("Спорт вообще") + "\"\r\n\x1A"
                                          "EchoArea AFTER.EOF /b/x\n");
    TTosserReadResult r = ReadSquishConfig(cfg, Context());
    ASSERT_EQ(r.areas.size(), 1u);  // ^Z ends the file
    EXPECT_EQ(r.areas[0].description, Cp1251("Спорт вообще"));
}

TEST_F(TosserConfigTest, MissingFileCannotBeOpened)
{
    for (int type : {0, 1, 2, 3}) {
        SCOPED_TRACE(type);
        TTosserReadResult r = ReadTosserAreas(dir.File("none.cfg"), type, Context());
        EXPECT_EQ(r.status, TosserReadStatus::CannotOpen);
        EXPECT_TRUE(r.areas.empty());
    }
    EXPECT_EQ(ReadTosserAreas(dir.File("none.cfg"), -1, Context()).status, TosserReadStatus::NoTosser);
    EXPECT_EQ(ReadTosserAreas(dir.File("none.cfg"), 4, Context()).status, TosserReadStatus::NoTosser);
}

// ---- HPT ----

TEST_F(TosserConfigTest, HptOptions)
{
    std::string cfg = Write("config",
                            "NetmailArea NETMAIL /m/net -b msg\n"
                            "EchoArea SQ /m/sq -b sQuIsH -a 2:463/1 -d \"A b  c\"\n"
                            "EchoArea JAMOPT /m/j -b Jam\n"
                            "EchoArea GRP /m/g -g -b Squish\n"
                            "EchoArea SKIP /m/s -b Pizdetz -d\n"
                            "EchoArea ENDS /m/e -a\n"
                            "NetArea NA /m/na -G N\n"
                            "# EchoArea COMMENTED /m/c\n"
                            "EchoArea TWO\n");
    TTosserReadResult r = ReadHptConfig(cfg, Context());
    ASSERT_EQ(Tags(r.areas), (std::vector<std::string>{"NETMAIL", "SQ", "JAMOPT", "GRP", "SKIP", "ENDS", "NA"}));
    EXPECT_EQ(r.areas[0].kind, 0);
    EXPECT_EQ(r.areas[0].flags, kNet | kMsg);  // named by -b, though no such folder exists yet
    EXPECT_EQ(r.areas[0].path, "/m/net/");
    EXPECT_EQ(r.areas[1].flags, kEcho | kSq);
    EXPECT_EQ(Addr(r.areas[1].address), "2:463/1.0");
    EXPECT_EQ(r.areas[1].description, "A b  c");
    EXPECT_EQ(r.areas[2].flags, kEcho | kJam);
    // The group is the token after -g, and that token is still read as an option.
    EXPECT_EQ(r.areas[3].group, "-b");
    EXPECT_EQ(r.areas[3].flags, kEcho | kSq);
    // An unknown base kind is skipped with its option; -d at the end does nothing.
    EXPECT_EQ(r.areas[4].flags, kEcho | kJam);
    EXPECT_EQ(r.areas[4].description, "");
    EXPECT_EQ(Addr(r.areas[5].address), "2:5020/828.0");
    EXPECT_EQ(r.areas[6].group, "N");
}

TEST_F(TosserConfigTest, HptBaseKindOptionNamesTheKindAndOnlyWithoutItTheFolderDecides)
{
    std::filesystem::create_directories(dir.File("msgdir"));
    std::string cfg = Write("config",
                            "EchoArea JAMDIR " + dir.Path() + "/msgdir -b Jam\n"
                            "LocalArea MSG " + dir.Path() + "/msgdir -b Msg\n"
                            "LocalArea MSGNODIR " + dir.Path() + "/nodir -b Msg\n"
                            "EchoArea FOLDER " + dir.Path() + "/msgdir\n"
                            "EchoArea NOFOLDER " + dir.Path() + "/nodir\n"
                            "EchoArea LASTWINS " + dir.Path() + "/nodir -b Squish -b Msg\n");
    TTosserReadResult r = ReadHptConfig(cfg, Context());
    ASSERT_EQ(r.areas.size(), 6u);
    struct Expect {
        uint16_t flags;
        const char* path;  // after the temporary folder
    } expected[] = {
        {kEcho | kJam, "/msgdir"}, {kEcho | kMsg, "/msgdir/"}, {kEcho | kMsg, "/nodir/"},
        {kEcho | kMsg, "/msgdir/"}, {kEcho | kJam, "/nodir"}, {kEcho | kMsg, "/nodir/"},
    };
    for (size_t i = 0; i < r.areas.size(); ++i) {
        SCOPED_TRACE(r.areas[i].tag);
        EXPECT_EQ(r.areas[i].flags, expected[i].flags);
        EXPECT_EQ(r.areas[i].path, dir.Path() + expected[i].path);
    }
}

TEST_F(TosserConfigTest, HptEchoAreaDefaultsGoInFrontOfEchoAreaOptions)
{
    std::string cfg = Write("config",
                            "EchoArea BEFORE /m/b\n"
                            "EchoAreaDefaults -dupeCheck move -b Jam -g D\n"
                            "EchoArea TAKEN /m/t\n"
                            "EchoArea OWN /m/o -b Squish -g O\n"
                            "LocalArea LOCAL /m/l\n"
                            "EchoAreaDefaults off\n"
                            "EchoArea AFTER /m/a\n");
    std::filesystem::create_directories(dir.File("m"));
    TTosserReadContext c = Context();
    c.pathSubsts = {{"/m", dir.Path()}};
    std::filesystem::create_directories(dir.File("b"));
    std::filesystem::create_directories(dir.File("t"));
    std::filesystem::create_directories(dir.File("l"));
    std::filesystem::create_directories(dir.File("a"));
    TTosserReadResult r = ReadHptConfig(cfg, c);
    ASSERT_EQ(Tags(r.areas), (std::vector<std::string>{"BEFORE", "TAKEN", "OWN", "LOCAL", "AFTER"}));
    // Every path is a folder here, so without a -b the folder test makes *.msg areas.
    EXPECT_EQ(r.areas[0].flags, kEcho | kMsg);
    EXPECT_EQ(r.areas[1].flags, kEcho | kJam);
    EXPECT_EQ(r.areas[1].group, "D");
    EXPECT_EQ(r.areas[2].flags, kEcho | kSq);
    EXPECT_EQ(r.areas[2].group, "O");
    EXPECT_EQ(r.areas[3].flags, kEcho | kMsg);  // the defaults are for EchoArea lines
    EXPECT_EQ(r.areas[3].group, "");
    EXPECT_EQ(r.areas[4].flags, kEcho | kMsg);
}

TEST_F(TosserConfigTest, HptFollowsIncludes)
{
    Write("etc/config", "EchoArea TOP1 /b/1\n"
                        "Include areas/echo.cfg\n"
                        "include " + dir.Path() + "/etc/net.cfg\n"
                        "EchoArea TOP2 /b/2\n");
    Write("etc/areas/echo.cfg", "EchoArea ECHO1 /b/e1\nINCLUDE deeper.cfg\nEchoArea ECHO2 /b/e2\n");
    Write("etc/areas/deeper.cfg", "EchoArea DEEP /b/d\n");
    Write("etc/net.cfg", "NetmailArea NET /b/n\n");
    TTosserReadResult r = ReadHptConfig(dir.File("etc/config"), Context());
    EXPECT_EQ(r.status, TosserReadStatus::Read);
    EXPECT_EQ(Tags(r.areas), (std::vector<std::string>{"TOP1", "ECHO1", "DEEP", "ECHO2", "NET", "TOP2"}));
    EXPECT_TRUE(r.issues.empty());
}

TEST_F(TosserConfigTest, HptIncludeProblemsAreReportedNotFollowed)
{
    Write("a.cfg", "EchoArea A /b/a\ninclude b.cfg\ninclude missing.cfg\ninclude c.cfg\ninclude c.cfg\n");
    Write("b.cfg", "EchoArea B /b/b\ninclude a.cfg\ninclude b.cfg\n");
    Write("c.cfg", "EchoArea C /b/c\n");
    TTosserReadResult r = ReadHptConfig(dir.File("a.cfg"), Context());
    EXPECT_EQ(Tags(r.areas), (std::vector<std::string>{"A", "B", "C"}));
    ASSERT_EQ(r.issues.size(), 4u);
    EXPECT_EQ(r.issues[0].kind, TTosserIssue::Kind::IncludeLoop);
    EXPECT_EQ(r.issues[0].file, dir.File("b.cfg"));
    EXPECT_EQ(r.issues[0].line, 2);
    EXPECT_EQ(r.issues[0].name, "a.cfg");
    EXPECT_EQ(r.issues[1].kind, TTosserIssue::Kind::IncludeLoop);
    EXPECT_EQ(r.issues[2].kind, TTosserIssue::Kind::MissingInclude);
    EXPECT_EQ(r.issues[2].name, "missing.cfg");
    EXPECT_EQ(r.issues[3].kind, TTosserIssue::Kind::RepeatedInclude);
}

TEST_F(TosserConfigTest, FilesThatNeverEndAreNotReadAndIncludesNestOnlySoDeep)
{
    // A FIFO nobody writes, endless devices: refused at once rather than read forever.
    ASSERT_EQ(::mkfifo(dir.File("fifo.cfg").c_str(), 0600), 0);
    for (const std::string& path : {dir.File("fifo.cfg"), std::string("/dev/zero"), std::string("/dev/urandom")}) {
        SCOPED_TRACE(path);
        for (int type : {0, 1, 2, 3})
            EXPECT_EQ(ReadTosserAreas(path, type, Context()).status, TosserReadStatus::CannotOpen) << type;
    }
    Write("top.cfg", "EchoArea TOP /b/top\ninclude fifo.cfg\ninclude /dev/zero\n");
    TTosserReadResult r = ReadHptConfig(dir.File("top.cfg"), Context());
    EXPECT_EQ(Tags(r.areas), (std::vector<std::string>{"TOP"}));
    ASSERT_EQ(r.issues.size(), 2u);
    EXPECT_EQ(r.issues[0].kind, TTosserIssue::Kind::MissingInclude);
    EXPECT_EQ(r.issues[1].kind, TTosserIssue::Kind::MissingInclude);

    // A chain of includes far deeper than any setup (it once overflowed the stack).
    const size_t depth = 3 * kMaxIncludeDepth;
    for (size_t i = 0; i < depth; ++i)
        Write("c" + std::to_string(i) + ".cfg",
              "EchoArea C" + std::to_string(i) + " /b/c\ninclude c" + std::to_string(i + 1) + ".cfg\n");
    r = ReadHptConfig(dir.File("c0.cfg"), Context());
    EXPECT_EQ(r.areas.size(), kMaxIncludeDepth);
    ASSERT_EQ(r.issues.size(), 1u);
    EXPECT_EQ(r.issues[0].kind, TTosserIssue::Kind::IncludeTooDeep);
    EXPECT_EQ(r.issues[0].name, "c" + std::to_string(kMaxIncludeDepth) + ".cfg");
}

TEST_F(TosserConfigTest, HptIncludeFromTheWorkingDirectoryAndThroughSubstitution)
{
    Write("conf/main", "include inc/from-cwd\ninclude D:\\FIDO\\ETC\\mapped\n");
    Write("inc/from-cwd", "EchoArea CWD /b/cwd\n");
    Write("real/etc/mapped", "EchoArea MAPPED /b/m\n");
    TTosserReadContext c = Context();
    c.pathSubsts = {{"D:\\FIDO", dir.Path() + "/real"}};
    const std::string saved = std::filesystem::current_path().string();
    std::filesystem::current_path(dir.Path());
    TTosserReadResult r = ReadHptConfig(dir.File("conf/main"), c);
    std::filesystem::current_path(saved);
    EXPECT_EQ(Tags(r.areas), (std::vector<std::string>{"CWD", "MAPPED"}));  // "ETC" found as "etc"
    EXPECT_TRUE(r.issues.empty());
}

TEST_F(TosserConfigTest, HptUtf8FileIsReadAsUtf8)
{
    for (const char* bom : {"", "\xEF\xBB\xBF"}) {
        SCOPED_TRACE(*bom ? "with a byte-order mark" : "without a byte-order mark");
        std::string cfg = Write("areas.cfg", std::string(bom) + "LocalArea CC /b/cc -g S -d \"Копии сообщений\" -b Jam\n");
        TTosserReadResult r = ReadHptConfig(cfg, Context());
        ASSERT_EQ(r.areas.size(), 1u);
        EXPECT_EQ(r.areas[0].description, Cp1251("Копии сообщений"));
    }
}

// ---- areas.bbs ----

TEST_F(TosserConfigTest, AreasBbsLines)
{
    std::filesystem::create_directories(dir.File("msg/area"));
    std::string cfg = Write("areas.bbs",
                            "2:999/456 ! Sysop Name\r\n"
                            "; comment\r\n"
                            "$D:\\sq\\base   SQ.AREA  2:999/1\r\n"
                            "!D:\\jam\\base  JAM.AREA\r\n"
                            "D:\\msg\\area   MSG.AREA\r\n"
                            "D:\\plain      PLAIN\r\n"
                            "ONETOKEN\r\n"
                            "-  PASSTHRU 2:2452/110\r\n"
                            "X  PASSTHRU2\r\n");
    TTosserReadContext c = Context();
    c.pathSubsts = {{"D:", dir.Path()}};
    TTosserReadResult r = ReadAreasBbs(cfg, c);
    ASSERT_EQ(Tags(r.areas), (std::vector<std::string>{"SQ.AREA", "JAM.AREA", "MSG.AREA", "PLAIN"}));
    // Echo areas all: their bases open as echomail.
    EXPECT_EQ(r.areas[0].flags, kSq | kMbOpenEcho);
    EXPECT_EQ(r.areas[0].path, dir.Path() + "/sq/base");
    EXPECT_EQ(r.areas[1].flags, kJam | kMbOpenEcho);
    EXPECT_EQ(r.areas[1].path, dir.Path() + "/jam/base");
    EXPECT_EQ(r.areas[2].flags, kMsg | kMbOpenEcho);
    EXPECT_EQ(r.areas[2].path, dir.Path() + "/msg/area/");
    EXPECT_EQ(r.areas[3].flags, kJam | kMbOpenEcho);
    for (const TAreaRecord& a : r.areas) {
        EXPECT_EQ(a.kind, 1);
        EXPECT_EQ(a.description, a.tag);
        EXPECT_EQ(a.group, "");
        EXPECT_EQ(Addr(a.address), "2:5020/828.0");
    }
}

TEST_F(TosserConfigTest, AreasBbsFirstLineIsAnAreaWhenItNamesNoSystem)
{
    std::string cfg = Write("areas.bbs", "!/jam/first FIRST\n/jam/second SECOND\n");
    EXPECT_EQ(Tags(ReadAreasBbs(cfg, Context()).areas), (std::vector<std::string>{"FIRST", "SECOND"}));
}

// ---- real configurations ----

TEST(RealTosserConfig, SquishCfgOfAMoscowSystem)
{
    const std::string path = SharedData("configs/squish/SQUISH.CFG");
    TTosserReadResult r = ReadSquishConfig(path, Context());
    ASSERT_EQ(r.status, TosserReadStatus::Read);
    // 451 echo areas, 336 of them passed through (-0) without a base.
    ASSERT_EQ(r.areas.size(), 118u);
    EXPECT_EQ(std::count_if(r.areas.begin(), r.areas.end(), [](const TAreaRecord& a) { return a.kind == 1; }), 115);
    EXPECT_EQ(std::count_if(r.areas.begin(), r.areas.end(),
                            [](const TAreaRecord& a) { return a.kind == 1 && a.BaseKind() == kSq; }),
              109);
    EXPECT_EQ(FindTag(r.areas, "TESTING"), nullptr);  // -0 -$

    // Without -$ an area is a *.msg folder: the netmail, bad and dupe areas, and 6 echo areas.
    const TAreaRecord& net = r.areas[0];
    EXPECT_EQ(net.tag, "@NETMAIL");
    EXPECT_EQ(net.kind, 0);
    EXPECT_EQ(net.flags, kNet | kMsg);
    EXPECT_EQ(net.path, "k:/post/netmail/");
    EXPECT_EQ(r.areas[1].tag, "@BAD_MSGS");
    EXPECT_EQ(r.areas[1].kind, 2);
    EXPECT_EQ(r.areas[1].flags, kEcho | kMsg);
    EXPECT_EQ(r.areas[2].tag, "@DUPES");
    EXPECT_EQ(r.areas[2].flags, kEcho | kMsg);
    EXPECT_EQ(std::count_if(r.areas.begin(), r.areas.end(),
                            [](const TAreaRecord& a) { return a.kind == 1 && a.BaseKind() == kMsg; }),
              6);
    const TAreaRecord* forwards = FindTag(r.areas, "5020-828.FORWARDS");
    ASSERT_NE(forwards, nullptr);
    EXPECT_EQ(forwards->flags, kEcho | kMsg);
    EXPECT_EQ(forwards->path, "K:/POST/5020-828/FORWARDS/");

    const TAreaRecord* jnode = FindTag(r.areas, "RU.JNODE");
    ASSERT_NE(jnode, nullptr);
    EXPECT_EQ(jnode->flags, kEcho | kSq);
    EXPECT_EQ(jnode->path, "K:/POST/RU/JNODE");
    // The "Address" line is no area line: every area has the main address.
    EXPECT_TRUE(std::all_of(r.areas.begin(), r.areas.end(),
                            [](const TAreaRecord& a) { return Addr(a.address) == "2:5020/828.0"; }));

    // Areas after the long lines (up to 782 bytes) are all there, the last one too.
    EXPECT_EQ(r.areas.back().tag, "828.Robots");
    EXPECT_EQ(r.areas.back().flags, kEcho | kSq);
    std::vector<int> cut;
    for (const TTosserIssue& i : r.issues) {
        EXPECT_EQ(i.kind, TTosserIssue::Kind::LongLine);
        cut.push_back(i.line);
    }
    EXPECT_EQ(cut, (std::vector<int>{1429, 1430, 1431, 1434, 1450}));
}

TEST(RealTosserConfig, HptConfigWithSevenAkas)
{
    TTosserReadResult r = ReadHptConfig(SharedData("configs/hpt/husky-hq/config"), Context());
    ASSERT_EQ(r.status, TosserReadStatus::Read);
    ASSERT_EQ(r.areas.size(), 112u);
    EXPECT_EQ(r.areas[0].tag, "NetmailArea");
    EXPECT_EQ(r.areas[0].kind, 0);
    EXPECT_EQ(r.areas[0].flags, kNet | kMsg);  // -b msg
    EXPECT_EQ(r.areas[0].path, "/home/mtt/fido/msgb/netmail/");
    for (const char* tag : {"BadArea", "DupeArea", "carbonArea"}) {
        const TAreaRecord* a = FindTag(r.areas, tag);
        ASSERT_NE(a, nullptr) << tag;
        EXPECT_EQ(a->kind, 2) << tag;
        EXPECT_EQ(a->flags, kEcho | kSq) << tag;
    }
    EXPECT_EQ(std::count_if(r.areas.begin(), r.areas.end(),
                            [](const TAreaRecord& a) { return a.kind == 1 && a.flags == (kEcho | kSq); }),
              108);
    const TAreaRecord* points = FindTag(r.areas, "2432.points");
    ASSERT_NE(points, nullptr);
    EXPECT_EQ(points->path, "/home/mtt/fido/msgb/2432/points");
    EXPECT_EQ(Addr(points->address), "2:2432/645.0");
    const TAreaRecord* sysops = FindTag(r.areas, "GN.SYSOPS");
    ASSERT_NE(sysops, nullptr);
    EXPECT_EQ(Addr(sysops->address), "54:490/976.0");
    EXPECT_TRUE(r.issues.empty());
}

TEST(RealTosserConfig, HptAreasOfARussianPointInUtf8)
{
    TTosserReadResult r = ReadHptConfig(SharedData("configs/hpt/mithgol/areas.cfg"), Context());
    ASSERT_EQ(r.status, TosserReadStatus::Read);
    ASSERT_EQ(Tags(r.areas), (std::vector<std::string>{"Netmail", "BADMAIL", "BADMAIL.Dupes", "Carbon.Copies",
                                                        "FGHIGet", "GanjaNet.Local", "Ru.Blog.Mithgol",
                                                        "Sunny.Night", "Ru.FTN.Develop", "Ru.FTN.WinSoft",
                                                        "SU.FidoTech", "SynchroNet"}));
    struct Expect {
        int kind;
        uint16_t flags;
        const char* path;
        const char* group;
        const char* description;  // UTF-8
    };
    const Expect expected[] = {
        {0, kNet | kJam, "/FIDO/MAIL/NETMAIL/NewJAM/NetMail", "", ""},
        {2, kEcho | kJam, "/FIDO/MAIL/JAM/BADMAIL", "R", "Порченая почта"},
        {2, kEcho | kJam, "/FIDO/MAIL/JAM/DUPEZFIX", "Q", "Гадостные дьюпы"},
        {2, kEcho | kJam, "/FIDO/MAIL/JAM/Carbons", "S", "Копии сообщений, адресованных мне"},
        {2, kEcho | kMsg, "/FIDO/MAIL/FGHIGet/", "", "Полученное с FGHI URL гейта"},
        {1, kEcho | kJam, "/FIDO/MAIL/JAM/GanjaLoc", "G", "Local ganja of FGHI gate author"},
        {1, kEcho | kJam, "/FIDO/MAIL/JAM/BLOG-MTW", "", "Фидонетовский блог Мицгола-вебмастера"},
        {1, kEcho | kJam, "/FIDO/MAIL/JAM/SunNight", "I", "Солнечная ночь"},
        {1, kEcho | kJam, "/FIDO/MAIL/JAM/FTNDevel", "", "Создание и поддержка фидонетовского софта"},
        {1, kEcho | kJam, "/FIDO/MAIL/JAM/FTNWinSo", "", "Эха о фидософте, GUI имеющем"},
        {1, kEcho | kJam, "/FIDO/MAIL/JAM/Fidotech", "", "Фидонетовские технологии"},
        {1, kEcho | kJam, "/Fido/Mail/JAM/Synchro", "G", ""},
    };
    for (size_t i = 0; i < r.areas.size(); ++i) {
        const TAreaRecord& a = r.areas[i];
        SCOPED_TRACE(a.tag);
        EXPECT_EQ(a.kind, expected[i].kind);
        EXPECT_EQ(a.flags, expected[i].flags);
        EXPECT_EQ(a.path, expected[i].path);
        EXPECT_EQ(a.group, expected[i].group);
        EXPECT_EQ(a.description, Cp1251(expected[i].description));
        EXPECT_EQ(Addr(a.address), "2:5020/828.0");
    }
}

TEST(RealTosserConfig, HptIncludedAreasOfARegion50Setup)
{
    // The setup names its files by absolute paths; the user maps the folder that holds the one
    // present here.
    TTosserReadContext c = Context();
    c.pathSubsts = {{"/etc/husky", SharedData("configs/hpt/r50-docker")}};
    TTosserReadResult r = ReadHptConfig(SharedData("configs/hpt/r50-docker/config"), c);
    ASSERT_EQ(r.status, TosserReadStatus::Read);
    ASSERT_EQ(Tags(r.areas), (std::vector<std::string>{"NETMAIL", "BAD", "DUPE", "PERSONAL.MAIL"}));
    EXPECT_EQ(r.areas[0].kind, 0);
    EXPECT_EQ(r.areas[0].flags, kNet | kJam);
    EXPECT_EQ(r.areas[0].path, "/var/spool/ftn/msgbase/netmail");
    EXPECT_EQ(r.areas[3].kind, 2);
    EXPECT_EQ(r.areas[3].flags, kEcho | kJam);
    std::vector<std::string> missing;
    for (const TTosserIssue& i : r.issues) {
        EXPECT_EQ(i.kind, TTosserIssue::Kind::MissingInclude);
        missing.push_back(i.name);
    }
    EXPECT_EQ(missing, (std::vector<std::string>{"/etc/fido/mydata", "/etc/fido/links", "/etc/fido/route",
                                                 "/var/config/husky/areas", "/var/config/husky/fileareas"}));
}

TEST(RealTosserConfig, AreasBbsFiles)
{
    TTosserReadResult fmail = ReadAreasBbs(SharedData("configs/areas.bbs/fmail-generated.areas.bbs"), Context());
    ASSERT_EQ(fmail.status, TosserReadStatus::Read);
    ASSERT_EQ(Tags(fmail.areas), (std::vector<std::string>{"FMAIL_HELP", "GOLDED"}));
    EXPECT_EQ(fmail.areas[0].flags, kJam | kMbOpenEcho);
    EXPECT_EQ(fmail.areas[0].path, "c:/fido/msgbase/fmail_help");
    EXPECT_EQ(fmail.areas[1].path, "C:/fido/msgbase/golded");
    EXPECT_EQ(fmail.areas[1].description, "GOLDED");

    // Pass-through areas without a local base, header lines of every kind: no areas.
    for (const char* file : {"fidogate-point.areas.bbs", "fidogate-orodruin.areas.bbs", "fidogate-test001.areas.bbs"}) {
        TTosserReadResult r = ReadAreasBbs(SharedData(std::string("configs/areas.bbs/") + file), Context());
        EXPECT_EQ(r.status, TosserReadStatus::Read) << file;
        EXPECT_TRUE(r.areas.empty()) << file << ": " << (r.areas.empty() ? "" : r.areas[0].tag);
    }
}

// ---- building the area list ----

class ReadTosserConfigTest : public TosserConfigTest {
protected:
    void SetUp() override
    {
        settings.addresses = {{2, 5020, 828, 5}};
        settings.replSlash = true;
        settings.pathSubsts = {{"C:\\FIDO", dir.Path()}};
        std::filesystem::create_directories(dir.File("msg/netmail"));
        std::filesystem::create_directories(dir.File("sq"));
        ini.Parse("[NewMessages]\nECHO_SQ=1\n");
    }
    ~ReadTosserConfigTest() override { fill.Stop(); }

    std::string SquishCfg()
    {
        return Write("squish.cfg", "NetArea NETMAIL C:\\FIDO\\msg\\netmail\n"
                                   "EchoArea ECHO=SQ C:\\FIDO\\sq\\echo -$ -$n \"Own text\"\n"
                                   "EchoArea ECHO.MSG C:\\FIDO\\msg\\echo -$gB -p2:5020/828.1\n");
    }

    TSettings settings;
    platform::ProfileFile ini;
    TAreaDescriptionFill fill;
};

TEST_F(ReadTosserConfigTest, BuildsTheAreasOfEachBaseKind)
{
    TTosserReadResult r = ReadTosserConfig(settings, SquishCfg(), 1, ini, fill);
    EXPECT_EQ(r.status, TosserReadStatus::Read);
    EXPECT_EQ(settings.tosserType, 1);
    EXPECT_EQ(settings.tosserPath, dir.File("squish.cfg"));
    ASSERT_EQ(settings.AreaCount(), 3u);

    const TEchoArea& net = *settings.areas[0];
    EXPECT_NE(dynamic_cast<const TMsgEchoArea*>(&net), nullptr);
    EXPECT_EQ(net.BasePath(), dir.Path() + "/msg/netmail/");
    EXPECT_EQ(net.OpenFlags(), kNet | kMsg);
    EXPECT_EQ(net.TypeCode(), 0);
    EXPECT_EQ(FormatAddress(net.Address()), "2:5020/828.5");

    const TEchoArea& sq = *settings.areas[1];
    EXPECT_NE(dynamic_cast<const TSqEchoArea*>(&sq), nullptr);
    EXPECT_EQ(sq.Tag(), "ECHO=SQ");
    EXPECT_EQ(sq.Description(), "Own text");
    EXPECT_NE(sq.Base(), nullptr);  // created when missing, in its folder
    EXPECT_TRUE(platform::FileExists(dir.File("sq/echo.sqd")));

    const TEchoArea& msg = *settings.areas[2];
    EXPECT_NE(dynamic_cast<const TMsgEchoArea*>(&msg), nullptr);
    EXPECT_EQ(msg.Group(), "B");
    EXPECT_EQ(FormatAddress(msg.Address()), "2:5020/828.1");
    EXPECT_EQ(msg.TypeCode(), 1);
    EXPECT_NE(msg.Base(), nullptr);  // its folder made in the one above it
    EXPECT_TRUE(platform::DirectoryExists(dir.File("msg/echo")));

    std::string hpt = Write("config", "EchoArea ECHO.JAM C:\\FIDO\\jam -b Jam\n"
                                      "EchoArea ECHO.GONE C:\\FIDO\\gone\\jam -b Jam\n");
    ASSERT_EQ(ReadTosserConfig(settings, hpt, 2, ini, fill).status, TosserReadStatus::Read);
    ASSERT_EQ(settings.AreaCount(), 2u);
    const TEchoArea& jam = *settings.areas[0];
    EXPECT_NE(dynamic_cast<const TJamEchoArea*>(&jam), nullptr);
    EXPECT_NE(jam.Base(), nullptr);
    EXPECT_TRUE(platform::FileExists(dir.File("jam.jhr")));
    // Its folder "gone" is not there: nothing is made, and the area says so.
    const TEchoArea& gone = *settings.areas[1];
    EXPECT_EQ(gone.Base(), nullptr);
    EXPECT_EQ(gone.BaseState(), TBaseState::FolderMissing);
    EXPECT_FALSE(platform::DirectoryExists(dir.File("gone")));
}

TEST_F(ReadTosserConfigTest, RealSquishCfgMakesNoBaseForItsPassThroughAreas)
{
    // The Moscow system's paths mapped into the temporary folder, as its point would map them.
    settings.pathSubsts = {{"K:\\POST", dir.File("post")}, {"k:\\post", dir.File("post")}};
    std::filesystem::create_directories(dir.File("post/netmail"));
    ReadTosserConfig(settings, SharedData("configs/squish/SQUISH.CFG"), 1, ini, fill);
    ASSERT_EQ(settings.AreaCount(), 118u);
    std::vector<std::string> bases;
    for (const auto& area : settings.areas)
        bases.push_back(area->BasePath());
    // Every file or folder that appeared belongs to a listed area (its base, or the folders on the
    // way to one); nothing was made for the 336 areas passed through.
    size_t files = 0;
    for (const auto& e : std::filesystem::recursive_directory_iterator(dir.File("post"))) {
        const std::string path = e.path().string();
        const bool listed = std::any_of(bases.begin(), bases.end(), [&](const std::string& base) {
            const std::string stem = e.is_directory() ? path + "/" : path.substr(0, path.rfind('.'));
            return base.rfind(stem, 0) == 0 || path.rfind(base, 0) == 0;
        });
        EXPECT_TRUE(listed) << path;
        files += e.is_regular_file();
    }
    EXPECT_LE(files, 2 * 109u + 20u);  // two files per Squish base, a few in the *.msg folders

    // And from the file itself: no base where a -0 line points.
    std::istringstream cfg(testsupport::ReadFileBytes(SharedData("configs/squish/SQUISH.CFG")));
    size_t passThrough = 0;
    for (std::string line; std::getline(cfg, line);) {
        std::vector<std::string> t = SplitTokens(line);
        if (t.size() < 4 || t[0] != "EchoArea" || std::find(t.begin() + 3, t.end(), "-0") == t.end())
            continue;
        ++passThrough;
        const std::string path = SubstitutePath(t[2], settings.pathSubsts, true);
        EXPECT_FALSE(platform::FileExists(path + ".sqd")) << t[1];
        const bool parentOfABase = std::any_of(bases.begin(), bases.end(),
                                               [&](const std::string& b) { return b.rfind(path + "/", 0) == 0; });
        if (!parentOfABase) {
            EXPECT_FALSE(std::filesystem::exists(path)) << t[1];
        }
    }
    EXPECT_EQ(passThrough, 336u);
}

TEST_F(ReadTosserConfigTest, DescriptionsAreFilledInTheBackgroundAndAppliedHere)
{
    settings.areaDescrs = {{"echo.msg", "From the list"}};
    ReadTosserConfig(settings, SquishCfg(), 1, ini, fill);
    fill.Wait();
    EXPECT_TRUE(fill.Finished());
    EXPECT_EQ(settings.areas[0]->Description(), "");  // not applied until asked on this thread
    EXPECT_EQ(fill.Apply(settings), 2u);
    EXPECT_EQ(settings.areas[0]->Description(), "NETMAIL");  // no entry: the tag itself
    EXPECT_EQ(settings.areas[1]->Description(), "Own text");
    EXPECT_EQ(settings.areas[2]->Description(), "From the list");
    EXPECT_EQ(fill.Apply(settings), 0u);  // the results are used once
}

TEST_F(ReadTosserConfigTest, RescanStopsTheRunningFillAndDropsItsResults)
{
    for (int i = 0; i < 2000; ++i)
        settings.areaDescrs.emplace_back("T" + std::to_string(i), "d");
    std::sort(settings.areaDescrs.begin(), settings.areaDescrs.end());
    std::string big;
    for (int i = 0; i < 100; ++i)
        big += "EchoArea T" + std::to_string(i) + " C:\\FIDO\\jam\\t" + std::to_string(i) + "\n";
    ReadTosserConfig(settings, Write("big.cfg", big), 1, ini, fill);
    // Rebuild at once, while the first fill may still run: the old list is freed only after it stopped.
    ReadTosserConfig(settings, SquishCfg(), 1, ini, fill);
    fill.Wait();
    fill.Apply(settings);
    ASSERT_EQ(settings.AreaCount(), 3u);
    EXPECT_EQ(settings.areas[0]->Description(), "NETMAIL");
}

TEST_F(ReadTosserConfigTest, AreasKeptByTheThousandInOneFolderCostOneListingOfIt)
{
    // JAM bases named without their extension in an HPT configuration: the folder test looks each
    // name up ignoring case.
    std::filesystem::create_directories(dir.File("jam"));
    std::string cfg;
    constexpr int kAreas = 300;
    for (int i = 0; i < kAreas; ++i) {
        const std::string name = "echo" + std::to_string(i);
        for (const char* ext : {".jhr", ".jdt", ".jdx", ".jlr"})
            testsupport::WriteFileBytes(dir.File("jam/" + name + ext), "");
        cfg += "EchoArea ECHO." + std::to_string(i) + " C:\\FIDO\\jam\\" + name + "\n";
    }
    const std::string path = Write("many.cfg", cfg);
    int listings = 0;
    {
        testsupport::ListingCounter counter;
        ReadTosserConfig(settings, path, 2, ini, fill);
        listings = counter.Listings();
    }
    ASSERT_EQ(settings.AreaCount(), size_t(kAreas));
    EXPECT_EQ(settings.areas[7]->OpenFlags() & kMbOpenJam, kMbOpenJam);
    EXPECT_LE(listings, 2);  // the folder of the bases, once (and at most one other)
}

TEST_F(ReadTosserConfigTest, EveryAreaReadsItsNewMessageCount)
{
    testsupport::CopyFile(SharedData("bases/squish/ru.linux.chainik.sqd"), dir.File("ru.linux.chainik.sqd"));
    testsupport::CopyFile(SharedData("bases/squish/ru.linux.chainik.sqi"), dir.File("ru.linux.chainik.sqi"));
    ini.Parse("[NewMessages]\nRU.LINUX.CHAINIK=1800\n");
    std::string cfg = Write("sq.cfg", "EchoArea RU.LINUX.CHAINIK C:\\FIDO\\ru.linux.chainik -$\n"
                                      "EchoArea FIRST.VISIT C:\\FIDO\\ru.linux.chainik -$\n");
    ReadTosserConfig(settings, cfg, 1, ini, fill);
    ASSERT_EQ(settings.AreaCount(), 2u);
    ASSERT_EQ(settings.areas[0]->MessageCount(), 1834u);
    EXPECT_EQ(settings.areas[0]->NewCount(), 34);
    EXPECT_EQ(settings.areas[1]->NewCount(), 1834);
}

TEST_F(ReadTosserConfigTest, UnknownTypeKeepsTheListAndUnreadableFileEmptiesIt)
{
    ReadTosserConfig(settings, SquishCfg(), 1, ini, fill);
    ASSERT_EQ(settings.AreaCount(), 3u);

    TTosserReadResult none = ReadTosserConfig(settings, "", -1, ini, fill);
    EXPECT_EQ(none.status, TosserReadStatus::NoTosser);
    EXPECT_EQ(settings.tosserType, -1);
    EXPECT_EQ(settings.AreaCount(), 3u);

    TTosserReadResult missing = ReadTosserConfig(settings, dir.File("gone.cfg"), 2, ini, fill);
    EXPECT_EQ(missing.status, TosserReadStatus::CannotOpen);
    EXPECT_EQ(settings.AreaCount(), 0u);
}
