// Finding the raw list a source names, and compiling raw lists into node records.

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>

#include "NodelistTestSupport.h"
#include "msgbase/Crc32.h"
#include "nodelist/NodelistCompiler.h"
#include "nodelist/NodelistInternal.h"
#include "platform/File.h"
#include "support/FaultInjection.h"
#include "support/TempDir.h"

using namespace nodelist;
using nodelisttest::Addr;
using nodelisttest::FakeMonitor;
using nodelisttest::IndexIn;
using testsupport::TempDir;
using testsupport::WriteFileBytes;

namespace {

const std::string kData = LV_SHARED_DATA;

constexpr int64_t kDay = 24 * 60 * 60;
constexpr int64_t kJan2025 = 1735689600;  // 1 January 2025 00:00 UTC

void SetModifiedTime(const std::string& path, int64_t seconds)
{
    const struct timespec times[2] = {{time_t(seconds), 0}, {time_t(seconds), 0}};
    ASSERT_EQ(::utimensat(AT_FDCWD, path.c_str(), times, 0), 0) << path;
}

// Compiles `text` as the only source and returns "name@address" for every record, in file order.
std::vector<std::string> Compile(const std::string& text, TFidoAddr mainAddr = {})
{
    TempDir dir;
    WriteFileBytes(dir.File("LIST.TXT"), text);
    TNodelistIndex index = IndexIn(dir.Path());
    index.sources.push_back(MakeNodelistSource(index, "LIST.TXT", mainAddr));
    EXPECT_EQ(CompileNodelist(index, 0, nullptr), TCompileStatus::Compiled);
    std::vector<std::string> out;
    for (const TNodeRecord& r : index.records)
        out.push_back(std::string(r.Name()) + "@" + Addr(r.addr));
    return out;
}

using Lines = std::vector<std::string>;

}  // namespace

TEST(ResolveNodelistName, HighestDayNumberWinsWithinAYear)
{
    TempDir dir;
    WriteFileBytes(dir.File("NODELIST.122"), "");
    WriteFileBytes(dir.File("NODELIST.164"), "");
    WriteFileBytes(dir.File("NODELIST.368"), "");  // beyond the day numbers tried
    SetModifiedTime(dir.File("NODELIST.122"), kJan2025 + 30 * kDay);  // dates count only across a year change
    SetModifiedTime(dir.File("NODELIST.164"), kJan2025);
    const std::string folder = dir.Path() + "/";
    EXPECT_EQ(ResolveNodelistName(folder, "NODELIST.*"), dir.File("NODELIST.164"));
    // Letter case of the pattern does not matter; the result is spelt as on disk.
    EXPECT_EQ(ResolveNodelistName(folder, "nodelist.*"), dir.File("NODELIST.164"));
}

TEST(ResolveNodelistName, AcrossAYearChangeTheNewerListWins)
{
    struct Case {
        const char* name;
        int64_t dateOf353;
        int64_t dateOf010;
        const char* expected;
    } cases[] = {
        {"dates decide", kJan2025 + 10 * kDay, kJan2025, "NODELIST.353"},
        {"dates of January win", kJan2025 - 20 * kDay, kJan2025, "NODELIST.010"},
        {"copies dated alike: the low number is next year's", kJan2025, kJan2025 + 60, "NODELIST.010"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        WriteFileBytes(dir.File("NODELIST.353"), "");
        WriteFileBytes(dir.File("NODELIST.010"), "");
        SetModifiedTime(dir.File("NODELIST.353"), c.dateOf353);
        SetModifiedTime(dir.File("NODELIST.010"), c.dateOf010);
        EXPECT_EQ(ResolveNodelistName(dir.Path() + "/", "NODELIST.*"), dir.File(c.expected));
    }
}

TEST(ResolveNodelistName, RealListsOfDecemberAndJanuary)
{
    // The world lists of 27 December 1996 and 3 January 1997, copied into one folder as a
    // point's nodelist folder holds them.
    TempDir dir;
    testsupport::CopyFile(kData + "/nodelists/world-1996-12-27/NODELIST.362", dir.File("NODELIST.362"));
    testsupport::CopyFile(kData + "/nodelists/world-1997-01-03/NODELIST.003", dir.File("NODELIST.003"));
    const std::string folder = dir.Path() + "/";
    EXPECT_EQ(ResolveNodelistName(folder, "NODELIST.*"), dir.File("NODELIST.003"));
    // A name the user gave in full is taken as it is.
    EXPECT_EQ(ResolveNodelistName(folder, "NODELIST.362"), dir.File("NODELIST.362"));
}

TEST(ResolveNodelistName, ListsEachFolderOnceForAPattern)
{
    TempDir dir;
    for (int i = 0; i < 50; ++i)
        WriteFileBytes(dir.File("OTHER." + std::to_string(100 + i)), "");
    const std::string folder = dir.Path() + "/";
    testsupport::ListingCounter counter;
    EXPECT_EQ(ResolveNodelistName(folder, "MISSING.*"), "MISSING.*");
    const int listings = counter.Listings();
    // The folder and the working directory once each, and the name as given: not one a day number.
    EXPECT_LE(listings, 3);
}

TEST(ResolveNodelistName, FallsBackToTheWorkingDirectoryAndThenToTheNameItself)
{
    TempDir dir;
    platform::MakeDirectories(dir.File("lists"));
    WriteFileBytes(dir.File("POINTS.007"), "");
    WriteFileBytes(dir.File("lists/PLAIN.TXT"), "");
    const std::string folder = dir.File("lists") + "/";
    // A pattern only found outside the folder: the second round of tries, relative to the
    // working directory (here given as an absolute stem so the test needs no chdir).
    EXPECT_EQ(ResolveNodelistName(folder, dir.File("POINTS.*")), dir.File("POINTS.007"));
    EXPECT_EQ(ResolveNodelistName(folder, "PLAIN.TXT"), dir.File("lists/PLAIN.TXT"));
    EXPECT_EQ(ResolveNodelistName(folder, "plain.txt"), dir.File("lists/PLAIN.TXT"));
    EXPECT_EQ(ResolveNodelistName(folder, "MISSING.*"), "MISSING.*");
    EXPECT_EQ(ResolveNodelistName(folder, "MISSING.TXT"), "MISSING.TXT");
    // Only ".*" from the first dot on is a pattern.
    EXPECT_EQ(ResolveNodelistName(folder, "PLAIN.TXT.*"), "PLAIN.TXT.*");
}

TEST(FileCrc, IsTheReflectedCrcFromZeroWithoutFinalInversion)
{
    TempDir dir;
    WriteFileBytes(dir.File("a"), "123456789");
    EXPECT_EQ(FileCrc(dir.File("a")), 0x2DFD2D88u);
    EXPECT_EQ(FileCrc(dir.File("missing")), 0u);
    // The same CRC as the message bases' own routine, over every length and alignment.
    std::string mixed;
    for (int i = 0; i < 300; ++i)
        mixed += char(i * 37 + 11);
    for (size_t start : {0u, 1u, 3u})
        for (size_t len = 0; len + start <= mixed.size(); len += 7)
            ASSERT_EQ(internal::CrcUpdate(0, mixed.data() + start, len), Crc32Update(0, mixed.data() + start, len))
                << start << "+" << len;
    // A long text fed in pieces of any length, as the reader feeds its blocks, gives the CRC of
    // the whole; the pieces cover both the wide path (64 bytes and more) and the bytewise tail.
    std::string longText(70001, '\0');
    uint32_t seed = 12345;
    for (char& c : longText) {
        seed = seed * 1103515245u + 12345u;
        c = char(seed >> 24);
    }
    const uint32_t whole = Crc32Update(0, longText.data(), longText.size());
    EXPECT_EQ(internal::CrcUpdate(0, longText.data(), longText.size()), whole);
    for (size_t piece : {1u, 15u, 16u, 17u, 63u, 64u, 65u, 1000u, 4096u, 65536u}) {
        uint32_t crc = 0;
        for (size_t at = 0; at < longText.size(); at += piece)
            crc = internal::CrcUpdate(crc, longText.data() + at, std::min(piece, longText.size() - at));
        EXPECT_EQ(crc, whole) << "pieces of " << piece;
    }
    // A block boundary in the middle changes nothing, and one changed byte changes the CRC.
    std::string big(10000, 'x');
    WriteFileBytes(dir.File("b"), big);
    uint32_t before = FileCrc(dir.File("b"));
    big[5000] = 'y';
    WriteFileBytes(dir.File("b"), big);
    EXPECT_NE(FileCrc(dir.File("b")), before);
}

struct CompileCase {
    const char* name;
    std::string text;
    TFidoAddr mainAddr;
    Lines expected;
};

void PrintTo(const CompileCase& c, std::ostream* os) { *os << c.name; }

class CompileLines : public testing::TestWithParam<CompileCase> {};

TEST_P(CompileLines, GiveTheseRecords)
{
    EXPECT_EQ(Compile(GetParam().text, GetParam().mainAddr), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(
    Nodelist, CompileLines,
    testing::Values(
        CompileCase{"ZoneHostAndNode",
                    "Zone,2,Europe,Mortsel,Ward_Dossche,-Unpublished-,300,CM\r\n"
                    "Host,5030,SPb,Saint_Petersburg,Net_Host,7-812-0,300\r\n"
                    ",1045,Station,Saint_Petersburg,Ivan_Petrov,7-812-1,33600,CM\r\n",
                    {},
                    {"Ward_Dossche@2:2/0.0", "Net_Host@2:5030/0.0", "Ivan_Petrov@2:5030/1045.0"}},
        // The zone coordinator and the nodes before the first region (zone gates, the
        // coordinators' own systems) are in the net of the zone's number.
        CompileCase{"NodesAfterAZoneLineAreInTheZonesNet",
                    "Zone,2,a,b,Z,p\n,1,a,b,Gate,p\n,2,a,b,Two,p\nRegion,10,a,b,R,p\n,5,a,b,Five,p\n", {},
                    {"Z@2:2/0.0", "Gate@2:2/1.0", "Two@2:2/2.0", "R@2:10/0.0", "Five@2:10/5.0"}},
        CompileCase{"RegionHubPvtHoldDownKeepTheNet",
                    "Zone,2,a,b,Z,p,300\nRegion,50,a,b,R,p,300\nHub,100,a,b,H,p\nPvt,101,a,b,P,p\n"
                    "Hold,102,a,b,O,p\nDown,103,a,b,D,p\nhOsT,5020,a,b,N,p\nZONE,3,a,b,Z3,p\n",
                    {},
                    {"Z@2:2/0.0", "R@2:50/0.0", "H@2:50/100.0", "P@2:50/101.0", "O@2:50/102.0",
                     "D@2:50/103.0", "N@2:5020/0.0", "Z3@3:3/0.0"}},
        CompileCase{"CommentsBlanksAndControlLinesMakeNoRecord",
                    ";A header\r\n\r\n;S\r\n\tTabbed,1,a,b,T,p\r\n,5,a,b,Five,p\r\n\x1A",
                    {2, 5030, 0, 0},
                    {"Five@2:5030/5.0"}},
        CompileCase{"EmptyFieldsAndMissingSysop",
                    ",1,,,,,,\n,2,Sys,Loc\n,,Sys,Loc,NoNumber,p\nHost\n",
                    {2, 5030, 0, 0},
                    {"@2:5030/1.0", "@2:5030/2.0", "NoNumber@2:5030/0.0", "@2:0/0.0"}},
        CompileCase{"SysopCutTo32Bytes", ",1,s,l,Abcdefghijklmnopqrstuvwxyz_0123456789,p\n", {1, 1, 0, 0},
                    {"Abcdefghijklmnopqrstuvwxyz_01234@1:1/1.0"}},
        CompileCase{"LastLineWithoutLineEnd", ",1,s,l,One,p\r\n,2,s,l,Two,p", {2, 1, 0, 0},
                    {"One@2:1/1.0", "Two@2:1/2.0"}}),
    [](const auto& info) { return std::string(info.param.name); });

INSTANTIATE_TEST_SUITE_P(
    PointList, CompileLines,
    testing::Values(
        CompileCase{"BossThenPoint", "Boss,2:5030/1045\r\nPoint,7,p,l,Ivan_Point,p\r\n", {},
                    {"Ivan_Point@2:5030/1045.7"}},
        // After a Boss line every entry is a point of the boss, whatever its keyword.
        CompileCase{"BossThenEntriesOfAnyKeyword",
                    "Boss,2:5030/1045\r\n,7,p,l,Seven,p\r\nPvt,8,p,l,Eight,p\r\nHold,9,p,l,Nine,p\r\n"
                    "Down,10,p,l,Ten,p\r\nBoss,2:5030/1046\r\n,1,p,l,Other,p\r\n",
                    {2, 5030, 0, 0},
                    {"Seven@2:5030/1045.7", "Eight@2:5030/1045.8", "Nine@2:5030/1045.9", "Ten@2:5030/1045.10",
                     "Other@2:5030/1046.1"}},
        CompileCase{"BossWithPointPartAndAnyCase", "bOsS,2:5030/1045.3\nPoint,1,p,l,P,p\n", {},
                    {"P@2:5030/1045.1"}},
        // A Zone, Region or Host line ends the boss's points; the nodes after it are nodes.
        CompileCase{"NetLineEndsTheBossesPoints",
                    "Boss,2:5030/1045\nPoint,1,p,l,P1,p\n,2,p,l,P2,p\nHost,5031,n,l,H,p\n,7,n,l,N,p\n",
                    {2, 5030, 0, 0},
                    {"P1@2:5030/1045.1", "P2@2:5030/1045.2", "H@2:5031/0.0", "N@2:5031/7.0"}},
        // In a list in nodelist form a Point line belongs to the node listed last, and the node
        // after a run of points is not a point.
        CompileCase{"PointFormatPointsBelongToTheNodeAbove",
                    "Zone,99,z,l,Z,p\nHost,99,h,l,H,p\n,1,n,l,N1,p\nPoint,1,p,l,P11,p\nPoint,2,p,l,P12,p\n"
                    ",2,n,l,N2,p\nPoint,1,p,l,P21,p\n",
                    {},
                    {"Z@99:99/0.0", "H@99:99/0.0", "N1@99:99/1.0", "P11@99:99/1.1", "P12@99:99/1.2", "N2@99:99/2.0",
                     "P21@99:99/2.1"}},
        // Before any Boss line the boss is the main address.
        CompileCase{"PointWithoutBossUsesTheMainAddress", "Point,9,p,l,P,p\n", {2, 4800, 42, 0},
                    {"P@2:4800/42.9"}},
        CompileCase{"BossWithTwoNumbersLeavesTheRestZero", "Boss,2:5030\nPoint,4,p,l,P,p\n", {1, 1, 1, 0},
                    {"P@2:5030/0.4"}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(CompileNodelist, RecordsCarryTheOffsetOfTheirLine)
{
    TempDir dir;
    const std::string text = ";header\r\nZone,2,a,b,Z,p\r\n\r\n,7,a,b,Seven,p\n,8,a,b,Eight,p";
    WriteFileBytes(dir.File("L"), text);
    TNodelistIndex index = IndexIn(dir.Path());
    index.sources.push_back(MakeNodelistSource(index, "L", {}));
    ASSERT_EQ(CompileNodelist(index, 0, nullptr), TCompileStatus::Compiled);
    ASSERT_EQ(index.records.size(), 3u);
    EXPECT_EQ(index.records[0].offset, text.find("Zone"));
    EXPECT_EQ(index.records[1].offset, text.find(",7"));
    EXPECT_EQ(index.records[2].offset, text.find(",8"));
    EXPECT_EQ(index.sources[0].compiledCrc, FileCrc(dir.File("L")));
    EXPECT_EQ(index.sources[0].currentCrc, index.sources[0].compiledCrc);
}

TEST(CompileNodelist, OverlongLineIsCutAndItsTailSkipped)
{
    // The tail holds what looks like a whole nodelist line; it must not become a record, and the
    // next real line must still be read.
    std::string tail = ",999,a,b,Tail_Record,p";
    for (size_t length : {1021u, 1022u, 5000u, 200000u}) {
        SCOPED_TRACE(length);
        std::string longLine = ",1,a,b,Long_Line,p,300,";
        longLine += std::string(length - longLine.size() - tail.size(), 'F') + tail;
        ASSERT_EQ(longLine.size(), length);
        Lines got = Compile(longLine + "\r\n,2,a,b,Next,p\r\n", {2, 1, 0, 0});
        Lines expected = {"Long_Line@2:1/1.0", "Next@2:1/2.0"};
        EXPECT_EQ(got, expected);
    }
}

TEST(CompileNodelist, ReportsProgressAndStopsWhenTheWindowCloses)
{
    TempDir dir;
    std::string text;
    for (int i = 1; i <= 200; ++i)
        text += std::string(",") + std::to_string(i) + ",s,l,Sysop_" + std::to_string(i) + ",p\r\n";
    WriteFileBytes(dir.File("L"), text);
    TNodelistIndex index = IndexIn(dir.Path());
    index.sources.push_back(MakeNodelistSource(index, "L", {2, 1, 0, 0}));
    index.sources.push_back(MakeNodelistSource(index, "L", {2, 2, 0, 0}));

    FakeMonitor whole;
    ASSERT_EQ(CompileNodelist(index, 0, &whole), TCompileStatus::Compiled);
    ASSERT_EQ(whole.ranges.size(), 1u);
    EXPECT_EQ(whole.ranges[0], std::make_pair(0, 100));
    ASSERT_FALSE(whole.positions.empty());
    EXPECT_EQ(whole.positions.front(), 0);
    EXPECT_GE(whole.positions.back(), 99);
    EXPECT_TRUE(std::is_sorted(whole.positions.begin(), whole.positions.end()));
    // Exactly the percentages that the line starts stand for, each reported once.
    std::vector<int> expected;
    for (size_t start = 0; start < text.size(); start = text.find('\n', start) + 1) {
        int percent = int(start * 100 / text.size());
        if (expected.empty() || expected.back() != percent)
            expected.push_back(percent);
    }
    EXPECT_EQ(whole.positions, expected);

    // Closed part way through the second list: its records are taken back, the first list's stay.
    uint32_t crcBefore = index.sources[1].compiledCrc;
    FakeMonitor closing(50);
    EXPECT_EQ(CompileNodelist(index, 1, &closing), TCompileStatus::Cancelled);
    EXPECT_EQ(index.records.size(), 200u);
    EXPECT_EQ(index.sources[1].compiledCrc, crcBefore);
}

TEST(CompileNodelist, MissingFileFailsAndAddsNothing)
{
    TempDir dir;
    TNodelistIndex index = IndexIn(dir.Path());
    index.sources.push_back(MakeNodelistSource(index, "NODELIST.*", {}));
    EXPECT_EQ(index.sources[0].currentCrc, 0u);
    EXPECT_EQ(CompileNodelist(index, 0, nullptr), TCompileStatus::CannotOpen);
    EXPECT_EQ(CompileNodelist(index, 5, nullptr), TCompileStatus::CannotOpen);
    EXPECT_TRUE(index.records.empty());
}

struct RealList {
    const char* name;
    const char* path;
    size_t entries;
    const char* firstName;
    const char* firstAddr;
};

void PrintTo(const RealList& c, std::ostream* os) { *os << c.path; }

class RealNodelists : public testing::TestWithParam<RealList> {};

TEST_P(RealNodelists, CompileOneRecordPerEntry)
{
    const RealList& c = GetParam();
    std::string path = kData + "/" + c.path;
    TNodelistIndex index;
    index.nodelistPath = "";
    index.sources.push_back(MakeNodelistSource(index, path, {}));
    ASSERT_EQ(CompileNodelist(index, 0, nullptr), TCompileStatus::Compiled);
    EXPECT_EQ(index.records.size(), c.entries);
    ASSERT_FALSE(index.records.empty());
    EXPECT_EQ(std::string(index.records[0].Name()), c.firstName);
    EXPECT_EQ(Addr(index.records[0].addr), c.firstAddr);
    EXPECT_EQ(index.sources[0].compiledCrc, FileCrc(path));
    // No record may come from the tail of an overlong line or from the ^Z: every offset starts a
    // line of the file.
    std::string bytes = testsupport::ReadFileBytes(path);
    for (const TNodeRecord& r : index.records)
        ASSERT_TRUE(r.offset == 0 || bytes[r.offset - 1] == '\n') << r.offset;
}

INSTANTIATE_TEST_SUITE_P(
    SharedData, RealNodelists,
    testing::Values(
        RealList{"World2014CrLfCtrlZ", "nodelists/world-2014-05-02/NODELIST.122", 2687, "Ward_Dossche", "2:2/0.0"},
        RealList{"Z2DailyLongLinesAndSevenFields", "nodelists/z2daily-2025-03-08/Z2DAILY.067", 1198,
                 "Nick_Andre", "1:1/0.0"},
        RealList{"World1996CrLfNoCtrlZ", "nodelists/world-1996-12-27/NODELIST.362", 33699, "Bob_Satti",
                 "1:1/0.0"},
        RealList{"World1997LfAndCtrlZ", "nodelists/world-1997-01-03/NODELIST.003", 33583, "Bob_Satti",
                 "1:1/0.0"},
        RealList{"BossPointListWithPvtKeyword", "pointlists/R48PNT", 1, "robert_jakub", "2:4800/42.1"},
        RealList{"PointFormatSample", "pointlists/crashmail-test-pointlist.txt", 4, "Test_Sysop", "99:99/0.0"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(CompileNodelist, BossPointListCompiledWithItsMainAddress)
{
    // R48PNT lists its point with the keyword Pvt after its Boss line: a point of 2:4800/42,
    // whatever main address the source was given.
    TNodelistIndex index;
    index.sources.push_back(MakeNodelistSource(index, kData + "/pointlists/R48PNT", {2, 4800, 0, 0}));
    ASSERT_EQ(CompileNodelist(index, 0, nullptr), TCompileStatus::Compiled);
    ASSERT_EQ(index.records.size(), 1u);
    EXPECT_EQ(Addr(index.records[0].addr), "2:4800/42.1");
    EXPECT_EQ(index.records[0].offset, 16u);
}

TEST(RunCompile, DropsAnUnreadableSourceAndWritesTheIndex)
{
    TempDir dir;
    WriteFileBytes(dir.File("NET.TXT"), ",1,s,l,One,p\r\n");
    WriteFileBytes(dir.File("PNT.TXT"), "Boss,2:1/1\r\nPoint,3,s,l,Three,p\r\n");
    TNodelistIndex index = IndexIn(dir.Path());
    std::vector<TNodelistSource> sources = {MakeNodelistSource(index, "NET.TXT", {2, 1, 0, 0}),
                                            MakeNodelistSource(index, "GONE.*", {}),
                                            MakeNodelistSource(index, "PNT.TXT", {})};
    FakeMonitor monitor;
    TCompileRunResult result = RunCompile(index, sources, monitor, nodelisttest::Texts());
    EXPECT_TRUE(result.finished);
    EXPECT_TRUE(monitor.finished);
    EXPECT_FALSE(result.writeFailed);
    EXPECT_EQ(result.failedFiles, std::vector<std::string>{"GONE.*"});
    EXPECT_EQ(monitor.errors, std::vector<std::string>{"Cannot compile GONE.*"});
    std::vector<std::string> statuses = {"Compiling " + dir.File("NET.TXT"), "Compiling GONE.*",
                                         "Compiling " + dir.File("PNT.TXT"), "Writing the index"};
    EXPECT_EQ(monitor.statuses, statuses);
    ASSERT_EQ(index.sources.size(), 2u);
    EXPECT_EQ(index.sources[1].name, "PNT.TXT");
    // The records of the source after the dropped one point at its new position.
    ASSERT_EQ(index.records.size(), 2u);
    for (const TNodeRecord& r : index.records)
        EXPECT_EQ(index.sources.at(r.source).name, r.Name() == "One" ? "NET.TXT" : "PNT.TXT");
    EXPECT_TRUE(platform::FileExists(index.ndlPath));
}

TEST(RunCompile, CancelledRunKeepsTheSourcesAndAbandonLeavesNoIndex)
{
    TempDir dir;
    std::string text;
    for (int i = 1; i <= 100; ++i)
        text += std::string(",") + std::to_string(i) + ",s,l,S" + std::to_string(i) + ",p\n";
    WriteFileBytes(dir.File("A.TXT"), text);
    WriteFileBytes(dir.File("lorvanta.ndl"), "old index");
    WriteFileBytes(dir.File("lorvanta.ndl.bak"), "older index");
    TNodelistIndex index = IndexIn(dir.Path());
    std::vector<TNodelistSource> sources = {MakeNodelistSource(index, "A.TXT", {}),
                                            MakeNodelistSource(index, "A.TXT", {})};
    for (long closeAfter : {1L, 30L, 150L, 230L}) {
        SCOPED_TRACE(closeAfter);
        FakeMonitor monitor(closeAfter);
        TCompileRunResult result = RunCompile(index, sources, monitor, nodelisttest::Texts());
        EXPECT_FALSE(result.finished);
        EXPECT_FALSE(monitor.finished);
        EXPECT_TRUE(monitor.errors.empty());
        EXPECT_EQ(index.sources.size(), 2u);
        AbandonCompile(index);
        EXPECT_TRUE(index.records.empty());
        EXPECT_FALSE(platform::FileExists(index.ndlPath));
        EXPECT_FALSE(platform::FileExists(SpareIndexPath(index.ndlPath)));
    }
}

TEST(RunCompile, UnwritableIndexIsReported)
{
    TempDir dir;
    WriteFileBytes(dir.File("A.TXT"), ",1,s,l,One,p\n");
    TNodelistIndex index = IndexIn(dir.Path());
    index.ndlPath = dir.File("no/such/folder/lorvanta.ndl");
    FakeMonitor monitor;
    TCompileRunResult result =
        RunCompile(index, {MakeNodelistSource(index, "A.TXT", {})}, monitor, nodelisttest::Texts());
    EXPECT_TRUE(result.writeFailed);
    EXPECT_EQ(monitor.errors, std::vector<std::string>{"Cannot write the index"});
    EXPECT_TRUE(result.finished);
}
