// The index file: its layout, both forms on reading, damaged files, and failed writes.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>

#include "NodelistTestSupport.h"
#include "nodelist/NodeName.h"
#include "nodelist/NodelistIndex.h"
#include "platform/Bytes.h"
#include "platform/File.h"
#include "support/FaultInjection.h"
#include "support/TempDir.h"

using namespace nodelist;
using nodelisttest::FakeMonitor;
using nodelisttest::IndexIn;
using testsupport::ReadFileBytes;
using testsupport::TempDir;
using testsupport::WriteFileBytes;

namespace {

// Checks how the index file is written and loaded by comparing whole files, byte by byte, with
// strings built from expected values. The helpers here assemble the on-disk form by hand, apart
// from the index writer, so a change of layout shows up as a mismatch. Tests work in a temporary
// directory and take an index from IndexIn, fill its sources and records, then call WriteIndexFile
// or LoadIndexFile and look at the status, the file and the memory state. The cases follow the
// file from layout and sort order through cancelled and failed writes and reuse of the spare, to
// loading both forms and refusing damaged bytes.
std::string U32(uint32_t v)
{
    unsigned char b[4];
    platform::Put32LE(b, v);
    return std::string(reinterpret_cast<char*>(b), 4);
}

// Two bytes, low one first: U16(5020), which is 0x139C, gives 9C 13. The explicit length keeps
// zero bytes, which a conversion from a C string would stop at.
std::string U16(uint16_t v)
{
    unsigned char b[2];
    platform::Put16LE(b, v);
    return std::string(reinterpret_cast<char*>(b), 2);
}

// Builds one record as it stands on disk, 48 bytes: 32 of name, four 16-bit address parts, then
// the source number and the offset at 32 bits each. A longer name is cut and a shorter one padded
// with NULs, so a name of 32 bytes or more has no terminator.
std::string Record(const std::string& name, TFidoAddr a, uint32_t source, uint32_t offset)
{
    std::string r = name.substr(0, 32);
    r.resize(32, '\0');
    return r + U16(a.zone) + U16(a.net) + U16(a.node) + U16(a.point) + U32(source) + U32(offset);
}

// The NUL is part of the 18-byte header, hence the explicit length; without it the string would
// end at 17 characters. The two forms differ only in the case of their letters, so the header has
// to be compared exactly.
const std::string kCurrent("LORVANTA NODELIST\0", 18);
const std::string kOld("Lorvanta NodeList\0", 18);

// The text goes through SetName, so a name over 32 bytes is cut here just as Record cuts it, and
// the two can be given the same long name.
TNodeRecord MakeRecord(const char* name, TFidoAddr a, uint32_t source = 0, uint32_t offset = 0)
{
    TNodeRecord r;
    r.SetName(name);
    r.addr = a;
    r.source = source;
    r.offset = offset;
    return r;
}

std::vector<std::string> Names(const TNodelistIndex& index)
{
    std::vector<std::string> out;
    for (const TNodeRecord& r : index.records)
        out.emplace_back(r.Name());
    return out;
}

}  // namespace

// With nothing to store the file is 26 bytes: the 18-byte header and two 4-byte counts.
TEST(WriteIndexFile, EmptyIndexIsTheHeaderAndTwoZeroCounts)
{
    TempDir dir;
    TNodelistIndex index = IndexIn(dir.Path());
    ASSERT_EQ(WriteIndexFile(index, nullptr), TIndexWriteStatus::Written);
    EXPECT_EQ(ReadFileBytes(index.ndlPath), kCurrent + U32(0) + U32(0));
}

TEST(WriteIndexFile, WritesSourcesThenRecordsSortedByName)
{
    TempDir dir;
    TNodelistIndex index = IndexIn(dir.Path());
    // The number in third place is the compiled CRC, which is written to the file; the current CRC
    // after it is not. Four different bytes in each value would reveal a wrong byte order.
    index.sources.push_back({"NODELIST.*", {2, 0, 0, 0}, 0x11223344, 0});
    index.sources.push_back({"R50PNT", {2, 5020, 1, 0}, 0xA1B2C3D4, 0});
    // The first name has 33 characters, one more than a record holds, so its final F is lost both
    // on disk and in memory.
    index.records = {MakeRecord("ivan_petrov", {2, 5030, 1045, 0}, 0, 100),
                     MakeRecord("Abcdefghijklmnopqrstuvwxyz_ABCDEF", {2, 5020, 1, 7}, 1, 16),
                     MakeRecord("Ivan_Petrov", {2, 5030, 1046, 0}, 0, 200)};
    index.recordsSorted = false;
    ASSERT_EQ(WriteIndexFile(index, nullptr), TIndexWriteStatus::Written);
    // The record count comes before the source count, although the sources themselves come first.
    // Each source is a 32-bit name length, the name without a terminator, four address parts and
    // the CRC. "NODELIST.*" is therefore stored as 10 followed by its ten characters.
    std::string expected = kCurrent + U32(3) + U32(2) + U32(10) + "NODELIST.*" + U16(2) + U16(0) + U16(0) +
                           U16(0) + U32(0x11223344) + U32(6) + "R50PNT" + U16(2) + U16(5020) + U16(1) + U16(0) +
                           U32(0xA1B2C3D4) + Record("Abcdefghijklmnopqrstuvwxyz_ABCDEF", {2, 5020, 1, 7}, 1, 16) +
                           Record("Ivan_Petrov", {2, 5030, 1046, 0}, 0, 200) +
                           Record("ivan_petrov", {2, 5030, 1045, 0}, 0, 100);
    EXPECT_EQ(ReadFileBytes(index.ndlPath), expected);
    // The sorted order stays in memory.
    EXPECT_TRUE(index.recordsSorted);
    EXPECT_EQ(Names(index), (std::vector<std::string>{"Abcdefghijklmnopqrstuvwxyz_ABCDE", "Ivan_Petrov",
                                                      "ivan_petrov"}));
}

TEST(SortNodeRecords, GivesTheStableNameOrderWhateverTheNamesShare)
{
    // Names made of few parts, so that many share their first 8 or 16 bytes, differ only in the
    // case of a Latin or CP866 letter, repeat exactly, are empty or fill all 32 bytes. A world
    // list's size is sorted in parts that are merged, a small one in one piece; the records are
    // then moved into that order where they stand.
    const std::vector<std::string> parts = {"Alexander_", "alexander_", "ALEXANDER_", "Al", "", "Sergey_",
                                            "\x80\xa0", "\xa0\x80", "\xf0", "\xf1", "_",
                                            "Ivan_Petrovich_Sidorov_Junior"};
    for (uint32_t count : {3000u, 20000u}) {
        SCOPED_TRACE(count);
        TempDir dir;
        TNodelistIndex index = IndexIn(dir.Path());
        uint32_t seed = 7;
        auto pick = [&] {
            // A fixed seed and unsigned wrap-around give the same names on each run. The pick uses
            // the bits from 16 up because the low bits of such a generator repeat after short
            // cycles.
            seed = seed * 1103515245u + 12345u;
            return parts[(seed >> 16) % parts.size()];
        };
        for (uint32_t i = 0; i < count; ++i) {
            std::string name = pick() + pick() + pick();
            // The offset holds the record's original position, the one thing that tells equal
            // names apart. Twelve parts taken three at a time give at most 1728 names, so even
            // 3000 records must contain repeats.
            index.records.push_back(MakeRecord(name.c_str(), {2, 1, 1, 0}, 0, i));
        }
        // The reference order is taken from a copy made before sorting. Since std::stable_sort
        // leaves equal names in their first order, comparing offsets below checks stability as
        // well as name order.
        std::vector<TNodeRecord> expected = index.records;
        std::stable_sort(expected.begin(), expected.end(), [](const TNodeRecord& a, const TNodeRecord& b) {
            return CompareNames(a.Name(), b.Name()) < 0;
        });
        index.recordsSorted = false;
        SortNodeRecords(index);
        EXPECT_TRUE(index.recordsSorted);
        ASSERT_EQ(index.records.size(), expected.size());
        for (size_t i = 0; i < expected.size(); ++i) {
            ASSERT_EQ(index.records[i].Name(), expected[i].Name()) << "at " << i;
            ASSERT_EQ(index.records[i].offset, expected[i].offset) << "at " << i;
        }
    }
}

TEST(WriteIndexFile, ClosedProgressWindowStopsTheWriteAndKeepsTheOldFile)
{
    TempDir dir;
    TNodelistIndex index = IndexIn(dir.Path());
    WriteFileBytes(index.ndlPath, "previous");
    for (int i = 0; i < 100; ++i) {
        std::string name = std::to_string(i);
        name.insert(name.begin(), 'N');
        // The cast is required: a braced initializer does not accept an int variable for a 16-bit
        // field.
        index.records.push_back(MakeRecord(name.c_str(), {2, 1, uint16_t(i), 0}));
    }
    // Stops at the very start, just after it and well into the 100 records must leave the same
    // result: the old bytes under the index name.
    for (long closeAfter : {0L, 1L, 60L}) {
        SCOPED_TRACE(closeAfter);
        FakeMonitor monitor(closeAfter);
        EXPECT_EQ(WriteIndexFile(index, &monitor), TIndexWriteStatus::Cancelled);
        EXPECT_EQ(ReadFileBytes(index.ndlPath), "previous");
    }
    // The same index, after three cancelled attempts, still writes completely. Progress runs over
    // 0 to 100, one position for each record.
    FakeMonitor monitor;
    EXPECT_EQ(WriteIndexFile(index, &monitor), TIndexWriteStatus::Written);
    EXPECT_EQ(monitor.ranges, (std::vector<std::pair<int, int>>{{0, 100}}));
    EXPECT_EQ(monitor.positions.size(), 100u);
}

TEST(WriteIndexFile, FailedWriteKeepsTheOldFile)
{
    TempDir dir;
    TNodelistIndex index = IndexIn(dir.Path());
    index.records.push_back(MakeRecord("Ivan", {2, 1, 1, 0}));
    WriteFileBytes(index.ndlPath, "previous");
    // Each round makes a different call fail, so the old file has to survive a failure at each of
    // the three stages. Fired() proves that the write got as far as the chosen call; otherwise a
    // round could pass for another reason.
    for (int nth = 1; nth <= 3; ++nth) {
        SCOPED_TRACE(nth);
        testsupport::FaultInjector fault(nth, true);
        EXPECT_EQ(WriteIndexFile(index, nullptr), TIndexWriteStatus::CannotWrite);
        EXPECT_TRUE(fault.Fired());
        EXPECT_EQ(ReadFileBytes(index.ndlPath), "previous");
    }
    // A failure in a write into a spare left by an earlier write, too.
    WriteFileBytes(SpareIndexPath(index.ndlPath), "an older index, longer than the new one");
    for (int nth = 1; nth <= 3; ++nth) {
        SCOPED_TRACE(nth);
        testsupport::FaultInjector fault(nth, false);
        EXPECT_EQ(WriteIndexFile(index, nullptr), TIndexWriteStatus::CannotWrite);
        EXPECT_EQ(ReadFileBytes(index.ndlPath), "previous");
        EXPECT_FALSE(platform::FileExists(SpareIndexPath(index.ndlPath)));
        // The failed write has removed the spare, so it is put back for the next round to start
        // from the same state.
        WriteFileBytes(SpareIndexPath(index.ndlPath), "an older index, longer than the new one");
    }
    // An index without a path has nowhere to go and is reported as a failed write.
    index.ndlPath.clear();
    EXPECT_EQ(WriteIndexFile(index, nullptr), TIndexWriteStatus::CannotWrite);
}

TEST(WriteIndexFile, ThePreviousIndexBecomesTheSpareAndTheNextWriteReusesItCutToLength)
{
    TempDir dir;
    TNodelistIndex index = IndexIn(dir.Path());
    const std::string spare = SpareIndexPath(index.ndlPath);
    // Writes the names in the order given, so callers must list them already sorted: the first
    // step stores "Ivan", "Boris" but expects "Boris", "Ivan".
    auto indexOf = [](std::initializer_list<const char*> names) {
        std::string bytes = kCurrent + U32(uint32_t(names.size())) + U32(0);
        for (const char* name : names)
            bytes += Record(name, {2, 1, 1, 0}, 0, 0);
        return bytes;
    };
    struct Step {
        std::initializer_list<const char*> names;
        std::string indexAfter, spareAfter;
    };
    // A first write with no index yet, one over it, then a shorter one into the longer spare.
    const Step steps[] = {
        {{"Ivan", "Boris"}, indexOf({"Boris", "Ivan"}), ""},
        {{"Anna", "Oleg", "Petr"}, indexOf({"Anna", "Oleg", "Petr"}), indexOf({"Boris", "Ivan"})},
        {{"Zoya"}, indexOf({"Zoya"}), indexOf({"Anna", "Oleg", "Petr"})},
    };
    // The steps depend on each other, as each one finds the files left by the one before. In the
    // third, the spare holds two records, 122 bytes, and the new index needs 74, so leftover bytes
    // would show in the comparison. The swap then leaves the three-record index, 170 bytes, as the
    // spare.
    for (const Step& step : steps) {
        SCOPED_TRACE(step.indexAfter.size());
        index.records.clear();
        for (const char* name : step.names)
            index.records.push_back(MakeRecord(name, {2, 1, 1, 0}));
        index.recordsSorted = false;
        ASSERT_EQ(WriteIndexFile(index, nullptr), TIndexWriteStatus::Written);
        EXPECT_EQ(ReadFileBytes(index.ndlPath), step.indexAfter);
        // A spare that does not exist counts as an empty string, which is what the first step
        // expects.
        EXPECT_EQ(platform::FileExists(spare) ? ReadFileBytes(spare) : "", step.spareAfter);
    }
}

// Fails the way a system call does, with -1 and the reason in errno, to imitate a system that
// cannot swap two names.
int RefuseExchange(const char*, const char*)
{
    errno = EINVAL;
    return -1;
}

TEST(WriteIndexFile, WhereNamesCannotBeSwappedTheNewIndexIsRenamedOverTheOld)
{
    TempDir dir;
    TNodelistIndex index = IndexIn(dir.Path());
    index.records.push_back(MakeRecord("Ivan", {2, 1, 1, 0}));
    WriteFileBytes(index.ndlPath, "previous");
    platform::Syscalls().exchange = RefuseExchange;
    TIndexWriteStatus status = WriteIndexFile(index, nullptr);
    // The replaced call is shared state, so the table is restored before the first assertion.
    // ASSERT_EQ returns from the test on failure and would otherwise leave the refusal in place
    // for later tests.
    platform::Syscalls() = platform::DefaultSyscalls();
    ASSERT_EQ(status, TIndexWriteStatus::Written);
    EXPECT_EQ(ReadFileBytes(index.ndlPath), kCurrent + U32(1) + U32(0) + Record("Ivan", {2, 1, 1, 0}, 0, 0));
    EXPECT_FALSE(platform::FileExists(SpareIndexPath(index.ndlPath)));
}

TEST(LoadIndexFile, ReadsBackWhatWasWrittenWithCurrentCrcs)
{
    TempDir dir;
    WriteFileBytes(dir.File("NODELIST.122"), "Zone,2,a,b,Z,p\r\n");
    TNodelistIndex written = IndexIn(dir.Path());
    written.sources.push_back(MakeNodelistSource(written, "NODELIST.*", {2, 0, 0, 0}));
    // Makes the source look freshly compiled, so that after loading the stored CRC must equal the
    // one worked out again from NODELIST.122.
    written.sources[0].compiledCrc = written.sources[0].currentCrc;
    written.sources.push_back({"GONE.TXT", {2, 5020, 1, 0}, 0x12345678, 0});
    written.records = {MakeRecord("Ward_Dossche", {2, 0, 0, 0}, 0, 0), MakeRecord("Gone", {2, 5020, 1, 1}, 1, 9)};
    ASSERT_EQ(WriteIndexFile(written, nullptr), TIndexWriteStatus::Written);

    TNodelistIndex loaded = IndexIn(dir.Path());
    // Cleared to show that loading sets the path itself. The "IGNORED" setting must not appear
    // among the sources, because this form of the file carries its own list.
    loaded.ndlPath.clear();
    ASSERT_EQ(LoadIndexFile(loaded, dir.File("lorvanta.ndl"), {"IGNORED"}), TIndexLoadStatus::Loaded);
    EXPECT_EQ(loaded.ndlPath, dir.File("lorvanta.ndl"));
    ASSERT_EQ(loaded.sources.size(), 2u);
    EXPECT_EQ(loaded.sources[0].name, "NODELIST.*");
    EXPECT_EQ(loaded.sources[0].mainAddr, (TFidoAddr{2, 0, 0, 0}));
    EXPECT_EQ(loaded.sources[0].currentCrc, loaded.sources[0].compiledCrc);
    EXPECT_EQ(loaded.sources[1].compiledCrc, 0x12345678u);
    EXPECT_EQ(loaded.sources[1].currentCrc, 0u);  // the file is gone
    ASSERT_EQ(loaded.records.size(), 2u);
    EXPECT_TRUE(loaded.recordsSorted);
    // "Gone" was added second but sorts first. Its source number stays 1, since sorting moves
    // records and not the sources they refer to.
    EXPECT_EQ(loaded.records[0].Name(), "Gone");
    EXPECT_EQ(loaded.records[0].addr, (TFidoAddr{2, 5020, 1, 1}));
    EXPECT_EQ(loaded.records[0].source, 1u);
    EXPECT_EQ(loaded.records[0].offset, 9u);
}

TEST(LoadIndexFile, MissingFileTakesTheSourcesFromTheSettings)
{
    TempDir dir;
    WriteFileBytes(dir.File("R50PNT"), "Boss,2:5020/1\r\n");
    TNodelistIndex index = IndexIn(dir.Path());
    // A missing index file still replaces what was in memory: this record must be gone afterwards.
    // Of the three settings the empty one is skipped, leaving two sources.
    index.records.push_back(MakeRecord("stale", {}));
    EXPECT_EQ(LoadIndexFile(index, dir.File("lorvanta.ndl"), {"NODELIST.*", "", "R50PNT"}),
              TIndexLoadStatus::NoIndexFile);
    ASSERT_EQ(index.sources.size(), 2u);
    EXPECT_EQ(index.sources[0].name, "NODELIST.*");
    EXPECT_EQ(index.sources[1].name, "R50PNT");
    EXPECT_EQ(index.sources[1].mainAddr, TFidoAddr{});
    EXPECT_NE(index.sources[1].currentCrc, 0u);
    EXPECT_TRUE(index.records.empty());
}

// The older form has a record count but no source count or list, so the sources have to come from
// the settings.
TEST(LoadIndexFile, OlderFormGivesRecordsAndSettingsSourcesInNameOrder)
{
    TempDir dir;
    // Written by the older rule, not in our order: loading puts it in order for the look-ups.
    std::string file = kOld + U32(3) + Record("petrov", {2, 1, 3, 0}, 0, 30) + Record("Ivanov", {2, 1, 1, 0}, 0, 10) +
                       Record("IVANOV", {2, 1, 2, 0}, 0, 20);
    WriteFileBytes(dir.File("old.ndl"), file);
    TNodelistIndex index = IndexIn(dir.Path());
    EXPECT_EQ(LoadIndexFile(index, dir.File("old.ndl"), {"NODELIST.*"}), TIndexLoadStatus::LoadedOldForm);
    ASSERT_EQ(index.sources.size(), 1u);
    EXPECT_EQ(index.sources[0].name, "NODELIST.*");
    EXPECT_EQ(Names(index), (std::vector<std::string>{"IVANOV", "Ivanov", "petrov"}));
    EXPECT_TRUE(index.recordsSorted);
    EXPECT_EQ(index.ndlPath, dir.File("old.ndl"));
}

struct BadIndex {
    // Also serves as the last part of the test name, so it must be unique among the cases and use
    // only letters and digits.
    const char* name;
    std::string bytes;
    TIndexLoadStatus expected;
};

// GoogleTest calls this to print the parameter; otherwise it would show the raw bytes of the
// structure.
void PrintTo(const BadIndex& c, std::ostream* os) { *os << c.name; }

class BadIndexFiles : public testing::TestWithParam<BadIndex> {};

// Unlike a missing file, an unreadable one changes nothing: the sources and records already in
// memory stay, the settings are not used, and the file keeps its bytes.
TEST_P(BadIndexFiles, LoadNothing)
{
    TempDir dir;
    WriteFileBytes(dir.File("lorvanta.ndl"), GetParam().bytes);
    TNodelistIndex index = IndexIn(dir.Path());
    index.sources.push_back({"KEPT", {}, 1, 2});
    index.records.push_back(MakeRecord("Kept", {1, 2, 3, 4}));
    EXPECT_EQ(LoadIndexFile(index, dir.File("lorvanta.ndl"), {"FROM.SETTINGS"}), GetParam().expected);
    ASSERT_EQ(index.sources.size(), 1u);
    EXPECT_EQ(index.sources[0].name, "KEPT");
    ASSERT_EQ(index.records.size(), 1u);
    EXPECT_EQ(index.records[0].Name(), "Kept");
    EXPECT_EQ(ReadFileBytes(dir.File("lorvanta.ndl")), GetParam().bytes);
}

// Some counts are chosen to wrap in 32-bit arithmetic. A source takes at least 16 bytes, and
// 0x10000000 times 16 is 2^32, which wraps to 0; a name length of 0xFFFFFFF0 plus 16 does the
// same. A size check must not be fooled by either. OneRecordShort promises 96 bytes of records and
// has 48, while SourceCutAfterItsName has 4 of the 12 bytes due after the name.
INSTANTIATE_TEST_SUITE_P(
    Index, BadIndexFiles,
    testing::Values(
        BadIndex{"Empty", "", TIndexLoadStatus::UnknownHeader},
        BadIndex{"ShortHeader", "LORVANTA NODE", TIndexLoadStatus::UnknownHeader},
        BadIndex{"OtherHeader", std::string("lorvanta nodelist\0", 18) + U32(0) + U32(0),
                 TIndexLoadStatus::UnknownHeader},
        BadIndex{"HeaderWithoutNul", std::string("LORVANTA NODELIST ", 18) + U32(0) + U32(0),
                 TIndexLoadStatus::UnknownHeader},
        BadIndex{"CountsMissing", kCurrent + U32(0), TIndexLoadStatus::Damaged},
        BadIndex{"RecordCountPastTheEnd", kCurrent + U32(0xFFFFFFFF) + U32(0), TIndexLoadStatus::Damaged},
        BadIndex{"OneRecordShort", kCurrent + U32(2) + U32(0) + Record("A", {}, 0, 0), TIndexLoadStatus::Damaged},
        BadIndex{"SourceCountPastTheEnd", kCurrent + U32(0) + U32(0x10000000), TIndexLoadStatus::Damaged},
        BadIndex{"NameLengthPastTheEnd", kCurrent + U32(0) + U32(1) + U32(0xFFFFFFF0) + "NODELIST" + U32(0) + U32(0),
                 TIndexLoadStatus::Damaged},
        BadIndex{"SourceCutAfterItsName", kCurrent + U32(0) + U32(1) + U32(4) + "LIST" + U32(0),
                 TIndexLoadStatus::Damaged},
        BadIndex{"OldFormRecordsPastTheEnd", kOld + U32(1000), TIndexLoadStatus::Damaged}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(TNodeRecord, NameIsCutTo32BytesAndAtANulWithTheRestCleared)
{
    using namespace std::string_literals;
    struct Case {
        std::string text, name;
    };
    // The s suffix keeps the text after an embedded NUL, which a plain literal would lose. The
    // last two cases sit on either side of the limit: after 31 characters the NUL is the 32nd byte
    // and still ends the name, after 32 it falls outside.
    const Case cases[] = {
        {"0123456789012345678901234567890123456789", "01234567890123456789012345678901"},  // no terminator
        {"Short", "Short"},
        {"", ""},
        {"Iv\0an_Petrov"s, "Iv"},
        {"\0Ivan"s, ""},
        {"0123456789012345678901234567890\0AFTER"s, "0123456789012345678901234567890"},
        {"01234567890123456789012345678901\0"s, "01234567890123456789012345678901"},  // NUL past the cut
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TNodeRecord r;
        // Filling the field with x first makes any byte that SetName fails to clear visible.
        std::memset(r.name, 'x', sizeof r.name);  // what an earlier name left
        r.SetName(c.text);
        EXPECT_EQ(r.Name(), c.name);
        // Checks the tail after the name; for a full 32-byte name it is empty and both strings
        // have length 0.
        EXPECT_EQ(std::string(r.name + c.name.size(), sizeof r.name - c.name.size()),
                  std::string(sizeof r.name - c.name.size(), '\0'));
    }
}

// An empty directory gives a bare relative name, not a path starting at the root.
TEST(IndexFilePath, IsLorvantaNdlInTheProgramDirectory)
{
    EXPECT_EQ(IndexFilePath("/home/me/fido"), "/home/me/fido/lorvanta.ndl");
    EXPECT_EQ(IndexFilePath(""), "lorvanta.ndl");
}
