// Look-ups by name and by address over a compiled segment, the texts that show the result, the
// name order they rely on, and the background load they wait for.

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "NodelistTestSupport.h"
#include "nodelist/IndexLoader.h"
#include "nodelist/NodeLookup.h"
#include "nodelist/NodeName.h"
#include "nodelist/NodelistInternal.h"
#include "platform/File.h"
#include "support/TempDir.h"

using namespace nodelist;
using nodelisttest::Addr;
using nodelisttest::IndexIn;
using nodelisttest::Texts;
using testsupport::TempDir;

namespace {

const std::string kSegment = std::string(LV_FIXTURES) + "/nodelist/NET5030.TXT";
const std::string kCyrillic = "\x88\xA2\xA0\xAD_\x8F\xA5\xE2\xE0\xAE\xA2";       // Иван_Петров
const std::string kCyrillicUpper = "\x88\x82\x80\x8D_\x8F\x85\x92\x90\x8E\x82";  // ИВАН_ПЕТРОВ

// The fixture segment compiled from a copy in a temporary folder and written, as after a compile
// run, so the records are in name order.
class CompiledSegment : public testing::Test {
protected:
    void SetUp() override
    {
        testsupport::CopyFile(kSegment, dir.File("NET5030.TXT"));
        index = IndexIn(dir.Path());
        index.sources.push_back(MakeNodelistSource(index, "NET5030.TXT", {2, 0, 0, 0}));
        ASSERT_EQ(CompileNodelist(index, 0, nullptr), TCompileStatus::Compiled);
        ASSERT_EQ(WriteIndexFile(index, nullptr), TIndexWriteStatus::Written);
    }

    std::string FoundName(std::string_view key, bool caseSensitive, bool prefix) const
    {
        auto r = FindNodeByName(index, key, caseSensitive, prefix);
        return r ? std::string(r->Name()) : std::string("(none)");
    }

    TempDir dir;
    TNodelistIndex index;
};

struct NameCase {
    const char* name;
    std::string key;
    bool caseSensitive;
    bool prefix;
    std::string expected;
};

void PrintTo(const NameCase& c, std::ostream* os) { *os << c.name; }

class FindByName : public CompiledSegment, public testing::WithParamInterface<NameCase> {};

}  // namespace

TEST_P(FindByName, FindsThisName)
{
    const NameCase& c = GetParam();
    EXPECT_EQ(FoundName(c.key, c.caseSensitive, c.prefix), c.expected);
    // Searching the records before they were put in order finds the same.
    TNodelistIndex unsorted = index;
    std::reverse(unsorted.records.begin(), unsorted.records.end());
    unsorted.recordsSorted = false;
    auto r = FindNodeByName(unsorted, c.key, c.caseSensitive, c.prefix);
    EXPECT_EQ(r ? std::string(r->Name()) : std::string("(none)"), c.expected);
}

INSTANTIATE_TEST_SUITE_P(
    Segment, FindByName,
    testing::Values(
        NameCase{"ExactCaseSensitive", "Ivan_Petrov", true, false, "Ivan_Petrov"},
        NameCase{"ExactCaseSensitiveOtherCase", "ivan_petrov", true, false, "(none)"},
        NameCase{"ExactIgnoringCase", "IVAN_PETROV", false, false, "Ivan_Petrov"},
        NameCase{"ExactIgnoringCaseFindsUpperCaseName", "ivan_sidorov", false, false, "IVAN_SIDOROV"},
        NameCase{"ExactNeedsTheWholeName", "Ivan", false, false, "(none)"},
        NameCase{"PrefixFindsTheFirstNameInOrder", "Ivan", false, true, "Ivan_Petrov"},
        NameCase{"PrefixIgnoringCase", "ivan_s", false, true, "IVAN_SIDOROV"},
        NameCase{"PrefixCaseSensitiveOtherCase", "IVAN_s", true, true, "(none)"},
        // Among the names starting with "ivan_p" ignoring case, the one spelt so comes last.
        NameCase{"PrefixCaseSensitiveNotFirstOfItsRun", "ivan_p", true, true, "ivan_petrovich"},
        NameCase{"PrefixLongerThanEveryName", "Ivan_Petrov_Point_Junior", false, true, "Ivan_Petrov_Point"},
        NameCase{"PrefixKeyStartsWithAStoredName", "Ivanovsky", false, true, "Iv"},
        NameCase{"PrefixNothing", "Nobody", false, true, "(none)"},
        NameCase{"CyrillicIgnoringCase", kCyrillicUpper, false, false, kCyrillic},
        NameCase{"CyrillicCaseSensitive", kCyrillicUpper, true, false, "(none)"},
        NameCase{"KeyCutTo32Bytes", "Abcdefghijklmnopqrstuvwxyz_0123456789", true, false,
                 "Abcdefghijklmnopqrstuvwxyz_01234"},
        NameCase{"EmptyKey", "", false, false, "(none)"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(CompiledSegment, FindByAddressTellsTheNodeFromItsPoints)
{
    struct {
        const char* text;
        const char* name;
    } cases[] = {
        {"2:5030/1045", "Ivan_Petrov"},
        {"2:5030/1045.0", "Ivan_Petrov"},
        {"2:5030/1045.7", "Ivan_Petrov_Point"},
        {"2:5030", "Net_Coordinator"},
        {"2:5030/1049", "Iv"},
        {"2:5030/9999", "(none)"},
        {"garbage", "(none)"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        auto r = FindNodeByAddress(index, ParseSearchAddress(c.text));
        EXPECT_EQ(r ? std::string(r->Name()) : std::string("(none)"), c.name);
    }
}

TEST_F(CompiledSegment, NamesStartingWithTheTypedTextInNameOrder)
{
    auto names = [this](std::string_view key, size_t limit) {
        std::vector<std::string> out;
        for (const TNodeRecord& r : FindNodesByNamePrefix(index, key, limit))
            out.emplace_back(r.Name());
        return out;
    };
    using V = std::vector<std::string>;
    EXPECT_EQ(names("ivan p", 10), (V{"Ivan_Petrov", "Ivan_Petrov_Point", "ivan_petrovich"}));
    EXPECT_EQ(names("Ivan_Petrov", 10), (V{"Ivan_Petrov", "Ivan_Petrov_Point", "ivan_petrovich"}));
    EXPECT_EQ(names("ivan", 2).size(), 2u);
    EXPECT_EQ(names("IVAN_S", 10), (V{"IVAN_SIDOROV"}));
    EXPECT_TRUE(names("", 10).empty());
    EXPECT_TRUE(names("Zzz", 10).empty());
    // Right after a compile, before the write sorts them, the answer is the same.
    index.sources.push_back(MakeNodelistSource(index, "NET5030.TXT", {2, 0, 0, 0}));
    ASSERT_EQ(CompileNodelist(index, 1, nullptr), TCompileStatus::Compiled);
    ASSERT_FALSE(index.recordsSorted);
    EXPECT_EQ(names("IVAN_S", 10), (V{"IVAN_SIDOROV", "IVAN_SIDOROV"}));
}

TEST(RealLists, ZoneCoordinatorsGatesAndBossPointsAreFoundByAddress)
{
    const std::string data = LV_SHARED_DATA;
    TempDir dir;
    testsupport::CopyFile(data + "/nodelists/world-1996-12-27/NODELIST.362", dir.File("NODELIST.362"));
    testsupport::CopyFile(data + "/pointlists/R48PNT", dir.File("R48PNT"));
    TNodelistIndex index = IndexIn(dir.Path());
    index.sources.push_back(MakeNodelistSource(index, "NODELIST.*", {}));
    index.sources.push_back(MakeNodelistSource(index, "R48PNT", {}));
    ASSERT_EQ(CompileNodelist(index, 0, nullptr), TCompileStatus::Compiled);
    ASSERT_EQ(CompileNodelist(index, 1, nullptr), TCompileStatus::Compiled);
    ASSERT_EQ(WriteIndexFile(index, nullptr), TIndexWriteStatus::Written);
    struct {
        const char* address;
        const char* name;
    } cases[] = {
        {"2:2/0", "Ward_Dossche"},      // the zone coordinator
        {"2:2/1", "Wim_Van_Sebroeck"},  // the zone gate listed before the first region
        {"1:1/0", "Bob_Satti"},
        {"2:4800/42.1", "robert_jakub"},
        {"2:4800/1", "(none)"},
        {"2:0/0", "(none)"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.address);
        auto r = FindNodeByAddress(index, ParseSearchAddress(c.address));
        EXPECT_EQ(r ? std::string(r->Name()) : std::string("(none)"), c.name);
    }
}

TEST(ParseSearchAddress, MissingPartsAreZero)
{
    EXPECT_EQ(Addr(ParseSearchAddress("2:5030/1045.7")), "2:5030/1045.7");
    EXPECT_EQ(Addr(ParseSearchAddress("2:5030/1045")), "2:5030/1045.0");
    EXPECT_EQ(Addr(ParseSearchAddress(" 2: 5030")), "2:5030/0.0");
    EXPECT_EQ(Addr(ParseSearchAddress("2/5030")), "2:0/0.0");
    EXPECT_EQ(Addr(ParseSearchAddress("")), "0:0/0.0");
    EXPECT_EQ(Addr(ParseSearchAddress("70000:1/1")), "4464:1/1.0");  // 16 bits, as %hu reads
}

TEST_F(CompiledSegment, NodeInfoShowsTheRawLineWhileTheListIsUnchanged)
{
    auto r = FindNodeByName(index, "Ivan_Petrov", true, false);
    ASSERT_TRUE(r);
    EXPECT_EQ(NodeInfoText(index, *r, Texts()),
              "Ivan_Petrov|Station_One|2:5030/1045.0|33600,CM,INA:one.example|Saint_Petersburg|7-812-555-1045");
    auto point = FindNodeByAddress(index, {2, 5030, 1045, 7});
    ASSERT_TRUE(point);
    EXPECT_EQ(NodeInfoText(index, *point, Texts()),
              "Ivan_Petrov_Point|Point_Seven|2:5030/1045.7|300|Saint_Petersburg|-Unpublished-");
    EXPECT_EQ(NodeNotFoundText(Texts()), "Not found");
}

TEST_F(CompiledSegment, NodeInfoFallsBackToTheIndexWhenTheRawListChanged)
{
    auto r = FindNodeByName(index, "Ivan_Petrov", true, false);
    ASSERT_TRUE(r);
    const std::string mini = "Ivan_Petrov (2:5030/1045.0)";

    // One byte changed: the offsets no longer count, at once and after a reload.
    std::string bytes = testsupport::ReadFileBytes(dir.File("NET5030.TXT"));
    bytes[3] = 'X';
    testsupport::WriteFileBytes(dir.File("NET5030.TXT"), bytes);
    EXPECT_EQ(NodeInfoText(index, *r, Texts()), mini);
    TNodelistIndex reloaded = IndexIn(dir.Path());
    ASSERT_EQ(LoadIndexFile(reloaded, index.ndlPath, {}), TIndexLoadStatus::Loaded);
    EXPECT_NE(reloaded.sources[0].currentCrc, reloaded.sources[0].compiledCrc);
    EXPECT_EQ(NodeInfoText(reloaded, *r, Texts()), mini);

    // Compiling again brings the full text back.
    ASSERT_EQ(CompileNodelist(reloaded, 0, nullptr), TCompileStatus::Compiled);
    EXPECT_EQ(NodeInfoText(reloaded, *r, Texts()).substr(0, 24), "Ivan_Petrov|Station_One|");

    // A record whose source does not exist, and a list that is gone.
    TNodeRecord orphan = *r;
    orphan.source = 9;
    EXPECT_EQ(NodeInfoText(index, orphan, Texts()), mini);
    platform::RemoveFile(dir.File("NET5030.TXT"));
    EXPECT_EQ(NodeInfoText(reloaded, *r, Texts()), mini);
}

TEST_F(CompiledSegment, ReadNodeLineSplitsTheFields)
{
    auto r = FindNodeByAddress(index, {2, 5030, 1045, 0});
    ASSERT_TRUE(r);
    auto line = ReadNodeLine(index, *r);
    ASSERT_TRUE(line);
    EXPECT_EQ(line->keyword, "");
    EXPECT_EQ(line->number, "1045");
    EXPECT_EQ(line->systemName, "Station_One");
    EXPECT_EQ(line->location, "Saint_Petersburg");
    EXPECT_EQ(line->sysopName, "Ivan_Petrov");
    EXPECT_EQ(line->phone, "7-812-555-1045");
    EXPECT_EQ(line->rest, "33600,CM,INA:one.example");
    auto hub = ReadNodeLine(index, *FindNodeByAddress(index, {2, 5030, 1049, 0}));
    ASSERT_TRUE(hub);
    EXPECT_EQ(hub->keyword, "Hub");
    EXPECT_EQ(hub->rest, "300");
}

TEST(NodeNames, FoldingCoversLatinAndCp866Cyrillic)
{
    EXPECT_EQ(CompareNamesFolded("IVAN_PETROV", "ivan_petrov"), 0);
    EXPECT_EQ(CompareNamesFolded(kCyrillicUpper, kCyrillic), 0);
    EXPECT_EQ(CompareNamesFolded("\xF0\x86", "\xF1\xA6"), 0);  // ЁЖ, ёж
    EXPECT_EQ(CompareNamesFolded("\xF6", "\xF7"), 0);          // Ў, ў
    for (int c = 0; c < 256; ++c) {
        unsigned char f = FoldNameByte(static_cast<unsigned char>(c));
        ASSERT_EQ(FoldNameByte(f), f) << c;  // folding twice changes nothing
        ASSERT_EQ(f == 0, c == 0) << c;      // only NUL folds to NUL
    }
    // Box-drawing bytes and punctuation have no case.
    EXPECT_NE(CompareNamesFolded("\xB0", "\xD0"), 0);
    EXPECT_NE(CompareNamesFolded("[", "{"), 0);
}

TEST(NodeNames, CaseSensitiveOrderRefinesTheFoldedOne)
{
    struct {
        const char* a;
        const char* b;
        int folded;
        int exact;
    } cases[] = {
        {"Ivan", "ivan", 0, -1},         // equal ignoring case; the raw bytes break the tie
        {"Ivan", "Ivan_Petrov", -1, -1}, // a prefix sorts first
        {"Ivan_", "IvanA", -1, -1},      // '_' comes before letters, which fold to small ones
        {"ivan_z", "IVAN_A", 1, 1},
        {"", "A", -1, -1},
        {"", "", 0, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.a) + " vs " + c.b);
        EXPECT_EQ(CompareNamesFolded(c.a, c.b), c.folded);
        EXPECT_EQ(CompareNames(c.a, c.b), c.exact);
        EXPECT_EQ(CompareNames(c.b, c.a), -c.exact);
    }
}

TEST(TNodelistLoader, LookUpsWaitForTheBackgroundLoad)
{
    TempDir dir;
    testsupport::CopyFile(kSegment, dir.File("NET5030.TXT"));
    TNodelistIndex compiled = IndexIn(dir.Path());
    compiled.sources.push_back(MakeNodelistSource(compiled, "NET5030.TXT", {2, 0, 0, 0}));
    ASSERT_EQ(CompileNodelist(compiled, 0, nullptr), TCompileStatus::Compiled);
    ASSERT_EQ(WriteIndexFile(compiled, nullptr), TIndexWriteStatus::Written);
    const std::string indexBytes = testsupport::ReadFileBytes(compiled.ndlPath);

    TNodelistLoader idle;
    EXPECT_EQ(idle.CurrentState(), TNodelistLoader::State::NotStarted);
    ASSERT_NE(idle.TryIndex(), nullptr);
    EXPECT_TRUE(idle.TryIndex()->records.empty());

    // The index file is a FIFO, so the load blocks in its open until the test feeds it.
    const std::string fifo = dir.File("fifo.ndl");
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    TNodelistLoader loader;
    TNodelistIndex start = IndexIn(dir.Path());
    start.ndlPath = fifo;
    ASSERT_TRUE(loader.Start(start, {}));
    EXPECT_EQ(loader.CurrentState(), TNodelistLoader::State::Loading);
    EXPECT_FALSE(loader.Start(start, {}));
    EXPECT_EQ(loader.TryIndex(), nullptr);
    int fd = ::open(fifo.c_str(), O_WRONLY);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(::write(fd, indexBytes.data(), indexBytes.size()), ssize_t(indexBytes.size()));
    ::close(fd);
    TNodelistIndex& loaded = loader.Wait();
    EXPECT_EQ(loader.CurrentState(), TNodelistLoader::State::Ready);
    EXPECT_EQ(loader.TryIndex(), &loaded);
    EXPECT_EQ(loader.LoadStatus(), TIndexLoadStatus::Loaded);
    ASSERT_EQ(loaded.records.size(), compiled.records.size());
    EXPECT_TRUE(FindNodeByName(loaded, "ivan_petrov", false, false));
}

TEST(TNodelistLoader, StoreAtExitWaitsAndWritesWhatWasLoaded)
{
    TempDir dir;
    TNodelistIndex start = IndexIn(dir.Path());
    TNodelistLoader loader;
    ASSERT_TRUE(loader.Start(start, {"NODELIST.*", "R50PNT"}));
    ASSERT_TRUE(StoreIndexAtExit(loader));
    EXPECT_EQ(loader.LoadStatus(), TIndexLoadStatus::NoIndexFile);
    TNodelistIndex again = IndexIn(dir.Path());
    ASSERT_EQ(LoadIndexFile(again, start.ndlPath, {}), TIndexLoadStatus::Loaded);
    ASSERT_EQ(again.sources.size(), 2u);
    EXPECT_EQ(again.sources[1].name, "R50PNT");
}
