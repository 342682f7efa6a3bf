// The Squish base: layout of what it writes (checked by parsing the files independently), frame
// reuse, rewrites, the size limit, id look-ups, damaged files, two writers at once, failing
// writes, and a real base written by a tosser.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <map>
#include <ostream>
#include <set>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

#include "msgbase/MsgBase.h"
#include "msgbase/MsgbaseInternal.h"
#include "support/BaseKit.h"
#include "support/FaultInjection.h"
#include "support/LockClock.h"
#include "support/TempDir.h"

using testsupport::ReadFileBytes;
using testsupport::TempDir;
using testsupport::WriteFileBytes;

namespace {

uint32_t U32(const std::string& s, size_t at)
{
    return uint32_t(uint8_t(s[at])) | uint32_t(uint8_t(s[at + 1])) << 8 | uint32_t(uint8_t(s[at + 2])) << 16
        | uint32_t(uint8_t(s[at + 3])) << 24;
}
uint16_t U16(const std::string& s, size_t at) { return uint16_t(uint8_t(s[at]) | uint8_t(s[at + 1]) << 8); }

void PutU32(std::string& s, size_t at, uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        s[at + i] = char(v >> (8 * i));
}

// An independent reading of a Squish base, for checking what the writer left.
struct Layout {
    std::string sqd, sqi;
    uint32_t Count() const { return U32(sqd, 4); }
    uint32_t Skip() const { return U32(sqd, 12); }
    uint32_t NextUid() const { return U32(sqd, 20); }
    uint32_t FirstFrame() const { return U32(sqd, 104); }
    uint32_t LastFrame() const { return U32(sqd, 108); }
    uint32_t FirstFree() const { return U32(sqd, 112); }
    uint32_t LastFree() const { return U32(sqd, 116); }
    uint32_t End() const { return U32(sqd, 120); }
    uint32_t RecFrame(uint32_t n) const { return U32(sqi, (n - 1) * 12); }
    uint32_t RecUid(uint32_t n) const { return U32(sqi, (n - 1) * 12 + 4); }
    uint32_t RecHash(uint32_t n) const { return U32(sqi, (n - 1) * 12 + 8); }
    uint32_t FrameNext(uint32_t f) const { return U32(sqd, f + 4); }
    uint32_t FramePrev(uint32_t f) const { return U32(sqd, f + 8); }
    uint32_t FrameLen(uint32_t f) const { return U32(sqd, f + 12); }
    uint32_t MsgLen(uint32_t f) const { return U32(sqd, f + 16); }
    uint32_t CtrlLen(uint32_t f) const { return U32(sqd, f + 20); }
    uint16_t FrameType(uint32_t f) const { return U16(sqd, f + 24); }
    std::string Text(uint32_t f) const
    {
        return sqd.substr(f + 28 + 238 + CtrlLen(f), MsgLen(f) - 238 - CtrlLen(f));
    }

    // What another program would complain about; empty when the base is consistent.
    std::string Problems() const
    {
        if (sqd.size() < 256 || U16(sqd, 0) != 256 || U16(sqd, 130) != 28)
            return "base header";
        if (U32(sqd, 4) != U32(sqd, 8))
            return "count != highest";
        if (sqi.size() < size_t(Count()) * 12)
            return "index shorter than count";
        if (End() > sqd.size())
            return "end of frame area beyond the file";
        std::vector<std::pair<uint32_t, uint32_t>> extents;
        auto frameOk = [&](uint32_t f) {
            return f >= 256 && f + 28 <= End() && U32(sqd, f) == 0xAFAE4453 && f + 28 + FrameLen(f) <= End();
        };
        uint32_t prev = 0, f = FirstFrame();
        for (uint32_t n = 1; n <= Count(); ++n) {
            if (!frameOk(f))
                return "message frame " + std::to_string(n);
            if (FrameType(f) != 0 || FramePrev(f) != prev)
                return "message chain at " + std::to_string(n);
            if (RecFrame(n) != f)
                return "index record " + std::to_string(n) + " names another frame";
            const char* to = sqd.data() + f + 28 + 40;
            uint32_t hash = MbToNameHash(std::string(to, strnlen(to, 36)).c_str());
            if (U32(sqd, f + 28) & kAttrRcd)
                hash |= 0x80000000u;
            if (RecHash(n) != hash)
                return "hash of record " + std::to_string(n);
            if ((U32(sqd, f + 28) & kAttrUidValid) && U32(sqd, f + 28 + 214) != RecUid(n))
                return "unique id of message " + std::to_string(n);
            if (n > 1 && RecUid(n) <= RecUid(n - 1))
                return "ids not ascending at " + std::to_string(n);
            if (RecUid(n) >= NextUid())
                return "id not below the next id at " + std::to_string(n);
            if (MsgLen(f) > FrameLen(f) || MsgLen(f) < 238 + CtrlLen(f))
                return "lengths of message " + std::to_string(n);
            extents.push_back({f, f + 28 + FrameLen(f)});
            prev = f;
            f = FrameNext(f);
        }
        if (f != 0 || LastFrame() != prev)
            return "end of the message chain";
        prev = 0;
        size_t steps = 0;
        for (f = FirstFree(); f != 0; f = FrameNext(f)) {
            if (++steps > sqd.size() / 28 || !frameOk(f) || FrameType(f) != 1 || FramePrev(f) != prev)
                return "free chain";
            extents.push_back({f, f + 28 + FrameLen(f)});
            prev = f;
        }
        if (LastFree() != prev)
            return "end of the free chain";
        std::sort(extents.begin(), extents.end());
        for (size_t i = 1; i < extents.size(); ++i)
            if (extents[i].first < extents[i - 1].second)
                return "frames overlap";
        return "";
    }
};

using Stored = testsupport::StoredMessage;
using testsupport::SameHeader;

// The kit's header with the addresses and the date text a Squish frame keeps.
MbHeader MakeHeader(const std::string& from, const std::string& to, const std::string& subject)
{
    MbHeader h = testsupport::MakeHeader(from, to, subject);
    h.origAddr = {2, 5020, 1, 0};
    h.destAddr = {2, 5020, 2, 3};
    std::strcpy(h.asciiDate, "05 Feb 02  13:04:08");
    return h;
}

uint32_t Add(MbArea* area, const MbHeader& h, const std::string& text, const std::string& ctrl = "")
{
    return testsupport::AddMessage(area, h, text, ctrl);
}

uint32_t Add(MbArea* area, const std::string& to, const std::string& text)
{
    return Add(area, MakeHeader("Sender", to, "Subject"), text);
}

bool Read(MbArea* area, uint32_t n, Stored& out)
{
    if (!testsupport::ReadStored(area, n, out))
        return false;
    // The reader adds no NUL after either piece.
    EXPECT_EQ(out.afterText, '\xEE');
    EXPECT_EQ(out.afterCtrl, '\xEE');
    return true;
}

std::string ReadText(MbArea* area, uint32_t n)
{
    Stored s;
    return Read(area, n, s) ? s.text : std::string("<unreadable>");
}

class SquishBase : public ::testing::Test {
protected:
    void SetUp() override
    {
        uint16_t rec[5] = {2, 2, 0, 0, 0};
        MbStartup(rec);
        base = dir.File("echo");
    }
    Layout Files() const { return {ReadFileBytes(base + ".sqd"), ReadFileBytes(base + ".sqi")}; }
    MbArea* Create() { return MbOpenArea(base.c_str(), kMbModeCreate, kMbOpenSquish | kMbOpenEcho); }
    MbArea* Open(uint16_t mode = kMbModeOpen) { return MbOpenArea(base.c_str(), mode, kMbOpenSquish | kMbOpenEcho); }

    TempDir dir;
    std::string base;
};

TEST_F(SquishBase, NewBaseIsAHeaderAndAnEmptyIndex)
{
    MbArea* area = Create();
    ASSERT_NE(area, nullptr);
    EXPECT_EQ(area->count, 0u);
    EXPECT_EQ(area->kind, 1);
    EXPECT_EQ(area->type, kMbOpenSquish);
    EXPECT_EQ(MbNextId(area), 1u);
    Layout l = Files();
    ASSERT_EQ(l.sqd.size(), 256u);
    EXPECT_EQ(l.sqi.size(), 0u);
    EXPECT_EQ(l.End(), 256u);
    EXPECT_EQ(l.NextUid(), 1u);
    EXPECT_EQ(std::string(l.sqd.data() + 24), base);
    EXPECT_EQ(l.Problems(), "");

    ASSERT_EQ(Add(area, "All", "Hello\r"), 1u);
    l = Files();
    ASSERT_EQ(l.sqi.size(), 12u);
    EXPECT_EQ(l.RecFrame(1), 256u);
    EXPECT_EQ(l.RecUid(1), 1u);
    EXPECT_EQ(l.RecHash(1), MbToNameHash("All"));
    EXPECT_EQ(l.End(), 256u + 28 + 238 + 6);
    EXPECT_EQ(l.sqd.size(), l.End());
    EXPECT_EQ(l.NextUid(), 2u);
    EXPECT_EQ(l.Problems(), "");
    EXPECT_EQ(MbCloseArea(area), 0);
}

TEST_F(SquishBase, MessageRoundTripsFieldByField)
{
    MbArea* area = Create();
    ASSERT_NE(area, nullptr);
    MbHeader h = MakeHeader("Ivan Petrov", "Sergey", "Re: test");
    h.attributes = kAttrPvt | kAttrRcd | kAttrSquishRead;
    h.utcOffset = -180;
    h.replyTo = 7;
    for (int i = 0; i < 9; ++i)
        h.replies[i] = 100 + i;
    h.arrived = {0x2C45, 0x6000};
    const std::string ctrl = "\x01MSGID: 2:5020/1 12345678\x01PID: test";
    ASSERT_EQ(Add(area, h, "Line one\rLine two\r", ctrl), 1u);

    Stored s;
    ASSERT_TRUE(Read(area, 1, s));
    EXPECT_STREQ(s.header.fromName, "Ivan Petrov");
    EXPECT_STREQ(s.header.toName, "Sergey");
    EXPECT_STREQ(s.header.subject, "Re: test");
    EXPECT_EQ(s.header.attributes, h.attributes | kAttrUidValid);
    EXPECT_EQ(s.header.uniqueId, 1u);
    EXPECT_EQ(s.header.origAddr, h.origAddr);
    EXPECT_EQ(s.header.destAddr, h.destAddr);
    EXPECT_EQ(s.header.written, h.written);
    EXPECT_EQ(s.header.arrived, h.arrived);
    EXPECT_EQ(s.header.utcOffset, -180);
    EXPECT_EQ(s.header.replyTo, 7u);
    EXPECT_EQ(s.header.replies[8], 108u);
    EXPECT_STREQ(s.header.asciiDate, "05 Feb 02  13:04:08");
    EXPECT_EQ(s.ctrl, ctrl);
    EXPECT_EQ(s.text, "Line one\rLine two\r");
    EXPECT_EQ(MbNameHash(area, 1), MbToNameHash("Sergey") | 0x80000000u);

    // The same bytes, read at the documented offsets.
    Layout l = Files();
    EXPECT_EQ(U32(l.sqd, 256 + 28), h.attributes | kAttrUidValid);
    EXPECT_EQ(U16(l.sqd, 256 + 28 + 148 + 2), 5020);
    EXPECT_EQ(U16(l.sqd, 256 + 28 + 172), uint16_t(-180));
    EXPECT_EQ(U32(l.sqd, 256 + 28 + 178 + 32), 108u);
    EXPECT_EQ(l.CtrlLen(256), ctrl.size());
    EXPECT_EQ(l.Problems(), "");

    // Reading a piece at an offset moves the text position.
    MbMessage* msg = MbOpenMessage(area, kMsgRead, 1);
    ASSERT_NE(msg, nullptr);
    char buf[8];
    EXPECT_EQ(MbReadMessage(msg, nullptr, 5, 3, buf, 0, nullptr), 3u);
    EXPECT_EQ(std::string(buf, 3), "one");
    EXPECT_EQ(MbTellText(msg), 8u);
    EXPECT_EQ(MbReadMessage(msg, nullptr, 100, 8, buf, 0, nullptr), 0u);
    EXPECT_EQ(MbWriteMessage(msg, 0, &h, "x", 1, 1, 0, nullptr), -1);
    EXPECT_EQ(MbLastError, MB_EMODE);
    EXPECT_EQ(MbCloseMessage(msg), 0);
    EXPECT_EQ(MbCloseArea(area), 0);
}

TEST_F(SquishBase, EmptyDateTextIsWrittenFromTheStamp)
{
    MbArea* area = Create();
    ASSERT_NE(area, nullptr);
    MbHeader h = MakeHeader("A", "B", "C");
    h.asciiDate[0] = '\0';
    ASSERT_EQ(Add(area, h, "x"), 1u);
    Stored s;
    ASSERT_TRUE(Read(area, 1, s));
    EXPECT_STREQ(s.header.asciiDate, "05 Feb 02  13:04:08");
    MbCloseArea(area);
}

TEST_F(SquishBase, AppendedTextFollowsWhatWasWritten)
{
    MbArea* area = Create();
    ASSERT_NE(area, nullptr);
    MbHeader h = MakeHeader("A", "B", "C");
    MbMessage* msg = MbOpenMessage(area, kMsgCreate, 0);
    ASSERT_NE(msg, nullptr);
    ASSERT_EQ(MbWriteMessage(msg, 0, &h, "Hello, ", 7, 12, 0, nullptr), 0);
    ASSERT_EQ(MbWriteMessage(msg, 1, nullptr, "world", 5, 12, 0, nullptr), 0);
    // Text beyond the reserved length is cut.
    ASSERT_EQ(MbWriteMessage(msg, 1, nullptr, "!!!", 3, 12, 0, nullptr), 0);
    MbCloseMessage(msg);
    EXPECT_EQ(ReadText(area, 1), "Hello, world");
    EXPECT_EQ(Files().Problems(), "");
    MbCloseArea(area);
}

TEST_F(SquishBase, DeletedFrameIsReusedFirstFit)
{
    MbArea* area = Create();
    ASSERT_NE(area, nullptr);
    ASSERT_EQ(Add(area, "A", std::string(100, 'a')), 1u);
    ASSERT_EQ(Add(area, "B", std::string(50, 'b')), 2u);
    ASSERT_EQ(Add(area, "C", std::string(100, 'c')), 3u);
    ASSERT_EQ(Add(area, "D", std::string(10, 'd')), 4u);
    Layout before = Files();
    const uint32_t frameA = before.RecFrame(1), frameB = before.RecFrame(2);

    ASSERT_EQ(MbDeleteMessage(area, 2), 0);
    ASSERT_EQ(MbDeleteMessage(area, 1), 0);
    EXPECT_EQ(area->count, 2u);
    Layout l = Files();
    EXPECT_EQ(l.Problems(), "");
    EXPECT_EQ(l.FirstFree(), frameB);
    EXPECT_EQ(l.LastFree(), frameA);
    EXPECT_EQ(l.sqi.size(), 4u * 12);  // removed on disk: a blank record takes the last places
    EXPECT_EQ(l.RecFrame(4), 0u);
    EXPECT_EQ(l.RecUid(4), 0xFFFFFFFFu);

    // 40 bytes fit the first free frame (B's), 90 only the second (A's), 200 neither.
    ASSERT_EQ(Add(area, "E", std::string(40, 'e')), 3u);
    ASSERT_EQ(Add(area, "F", std::string(90, 'f')), 4u);
    ASSERT_EQ(Add(area, "G", std::string(200, 'g')), 5u);
    l = Files();
    EXPECT_EQ(l.Problems(), "");
    EXPECT_EQ(l.RecFrame(3), frameB);
    EXPECT_EQ(l.FrameLen(frameB), 238u + 50);  // a reused frame keeps its length
    EXPECT_EQ(l.RecFrame(4), frameA);
    EXPECT_EQ(l.RecFrame(5), before.End());
    EXPECT_EQ(l.FirstFree(), 0u);
    EXPECT_EQ(ReadText(area, 1), std::string(100, 'c'));
    EXPECT_EQ(ReadText(area, 3), std::string(40, 'e'));
    EXPECT_EQ(ReadText(area, 4), std::string(90, 'f'));
    MbCloseArea(area);
}

TEST_F(SquishBase, InPlaceRewriteMustFitWhileReplacementMoves)
{
    MbArea* area = Create();
    ASSERT_NE(area, nullptr);
    ASSERT_EQ(Add(area, "A", "first"), 1u);
    ASSERT_EQ(Add(area, "B", "second"), 2u);
    ASSERT_EQ(Add(area, "C", "third"), 3u);
    const Layout before = Files();
    const MbHeader h = MakeHeader("X", "Bob", "new subject");

    // Mode 3: more than the old message length is refused and nothing changes.
    MbMessage* msg = MbOpenMessage(area, kMsgReadWrite, 2);
    ASSERT_NE(msg, nullptr);
    const std::string longer = "a much longer second text";
    EXPECT_EQ(MbWriteMessage(msg, 0, &h, longer.data(), uint32_t(longer.size()), uint32_t(longer.size()), 0, nullptr), -1);
    EXPECT_EQ(MbLastError, MB_ETOOLONG);
    MbCloseMessage(msg);
    EXPECT_EQ(Files().sqd, before.sqd);
    EXPECT_EQ(Files().sqi, before.sqi);

    // Mode 3 with the header only rewrites it in place and keeps the text.
    msg = MbOpenMessage(area, kMsgReadWrite, 2);
    ASSERT_NE(msg, nullptr);
    ASSERT_EQ(MbWriteMessage(msg, 0, &h, nullptr, 0, 0, 0, nullptr), 0);
    MbCloseMessage(msg);
    Stored s;
    ASSERT_TRUE(Read(area, 2, s));
    EXPECT_STREQ(s.header.subject, "new subject");
    EXPECT_EQ(s.header.uniqueId, 2u);
    EXPECT_EQ(s.text, "second");
    EXPECT_EQ(Files().RecHash(2), MbToNameHash("Bob"));

    // Mode 0 on an existing number moves the message to a new frame, same number and id.
    msg = MbOpenMessage(area, kMsgCreate, 2);
    ASSERT_NE(msg, nullptr);
    EXPECT_EQ(area->count, 3u);
    ASSERT_EQ(MbWriteMessage(msg, 0, &h, longer.data(), uint32_t(longer.size()), uint32_t(longer.size()), 0, nullptr), 0);
    MbCloseMessage(msg);
    Layout l = Files();
    EXPECT_EQ(l.Problems(), "");
    EXPECT_EQ(l.RecFrame(2), before.End());
    EXPECT_EQ(l.RecUid(2), 2u);
    EXPECT_EQ(l.FirstFree(), before.RecFrame(2));
    EXPECT_EQ(ReadText(area, 2), longer);
    EXPECT_EQ(ReadText(area, 1), "first");
    EXPECT_EQ(ReadText(area, 3), "third");
    MbCloseArea(area);
}

TEST_F(SquishBase, UnwrittenNewMessageIsTakenBack)
{
    MbArea* area = Create();
    ASSERT_NE(area, nullptr);
    ASSERT_EQ(Add(area, "A", "one"), 1u);
    const Layout before = Files();
    MbMessage* msg = MbOpenMessage(area, kMsgCreate, 0);
    ASSERT_NE(msg, nullptr);
    EXPECT_EQ(area->count, 2u);
    // Look-ups of the messages already there still work while the new one is pending.
    EXPECT_EQ(MbIdToNumber(area, 1, kIdExact), 1u);
    EXPECT_EQ(MbNumberToId(area, 1), 1u);
    EXPECT_EQ(ReadText(area, 1), "one");
    // The update of an unwritten message excludes other writers.
    EXPECT_EQ(MbDeleteMessage(area, 1), -1);
    EXPECT_EQ(MbLastError, MB_ELOCKED);
    ASSERT_EQ(MbCloseMessage(msg), 0);
    EXPECT_EQ(area->count, 1u);
    const Layout after = Files();
    EXPECT_EQ(after.Count(), 1u);
    EXPECT_EQ(after.sqi, before.sqi);
    EXPECT_EQ(after.End(), before.End());

    // An unwritten replacement leaves the old message as it was.
    msg = MbOpenMessage(area, kMsgCreate, 1);
    ASSERT_NE(msg, nullptr);
    ASSERT_EQ(MbCloseMessage(msg), 0);
    EXPECT_EQ(ReadText(area, 1), "one");
    EXPECT_EQ(Files().Problems(), "");
    MbCloseArea(area);
}

TEST_F(SquishBase, SizeLimitRemovesTheFirstMessageAfterTheSkipped)
{
    MbArea* area = Create();
    ASSERT_NE(area, nullptr);
    for (int i = 1; i <= 100; ++i)
        ASSERT_EQ(Add(area, "All", "message " + std::to_string(i)), uint32_t(i));
    MbCloseArea(area);
    std::string sqd = ReadFileBytes(base + ".sqd");
    PutU32(sqd, 124, 100);  // maximum number of messages
    PutU32(sqd, 12, 2);     // skip count
    WriteFileBytes(base + ".sqd", sqd);
    const uint32_t frame3 = Files().RecFrame(3);

    area = Open();
    ASSERT_NE(area, nullptr);
    ASSERT_EQ(Add(area, "All", "message 101"), 100u);
    EXPECT_EQ(area->count, 100u);
    EXPECT_EQ(ReadText(area, 2), "message 2");
    EXPECT_EQ(ReadText(area, 3), "message 4");
    EXPECT_EQ(ReadText(area, 100), "message 101");
    EXPECT_EQ(MbNumberToId(area, 3), 4u);
    EXPECT_EQ(MbIdToNumber(area, 3, kIdExact), 0u);
    MbCloseArea(area);
    const Layout l = Files();
    EXPECT_EQ(l.Problems(), "");
    EXPECT_EQ(l.Count(), 100u);
    EXPECT_EQ(l.Skip(), 2u);
    EXPECT_EQ(l.sqi.size(), 100u * 12);
    EXPECT_EQ(l.FirstFree(), frame3);  // the new message needed a larger frame than message 3's
}

struct IdCase {
    const char* name;
    uint32_t deleteNumber;
    uint32_t id;
    uint16_t mode;
    uint32_t expected;
};

TEST_F(SquishBase, IdToNumberFindsExactFollowingAndPreceding)
{
    const IdCase cases[] = {
        {"deleted first, exact", 1, 1, kIdExact, 0},
        {"deleted first, following", 1, 1, kIdFollowing, 1},
        {"deleted first, preceding", 1, 1, kIdPreceding, 0},
        {"gap, exact", 2, 2, kIdExact, 0},
        {"gap, following", 2, 2, kIdFollowing, 2},
        {"gap, preceding", 2, 2, kIdPreceding, 1},
        {"present", 2, 3, kIdExact, 2},
        {"past the last, following", 2, 9, kIdFollowing, 2},
        {"past the last, preceding", 2, 9, kIdPreceding, 2},
        {"id 0", 2, 0, kIdFollowing, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        MbArea* area = Create();
        ASSERT_NE(area, nullptr);
        for (int i = 0; i < 3; ++i)
            ASSERT_NE(Add(area, "All", "x"), 0u);
        ASSERT_EQ(MbDeleteMessage(area, c.deleteNumber), 0);
        EXPECT_EQ(MbIdToNumber(area, c.id, c.mode), c.expected);
        if (c.expected == 0) {
            EXPECT_EQ(MbLastError, MB_ENOTFOUND);
        }
        MbCloseArea(area);
    }
}

TEST_F(SquishBase, HighWaterMarkIsStoredAsAnId)
{
    MbArea* area = Create();
    ASSERT_NE(area, nullptr);
    for (int i = 0; i < 3; ++i)
        ASSERT_NE(Add(area, "All", "x"), 0u);
    ASSERT_EQ(MbStoreHighWater(area, 3), 0);
    EXPECT_EQ(U32(Files().sqd, 16), 3u);
    ASSERT_EQ(MbDeleteMessage(area, 1), 0);
    EXPECT_EQ(MbQueryHighWater(area), 2u);  // the id stays, its number moves
    EXPECT_EQ(MbStoreHighWater(area, 5), -1);
    EXPECT_EQ(MbLastError, MB_ENOTFOUND);
    MbCloseArea(area);
}

TEST_F(SquishBase, OpenModesAndNames)
{
    // Mode 0 needs the base; mode 2 makes it, directory included.
    EXPECT_EQ(Open(), nullptr);
    EXPECT_EQ(MbLastError, MB_ENOTFOUND);
    base = dir.File("sub/dir/echo");
    MbArea* area = Open(kMbModeOpenOrCreate);
    ASSERT_NE(area, nullptr);
    ASSERT_EQ(Add(area, "All", "kept"), 1u);
    MbCloseArea(area);
    area = Open(kMbModeOpenOrCreate);
    ASSERT_NE(area, nullptr);
    EXPECT_EQ(area->count, 1u);
    MbCloseArea(area);

    // A name too long for the file names is refused before anything is made.
    std::string longName = dir.File("");
    longName += std::string(115 - longName.size(), 'n');
    area = MbOpenArea(longName.c_str(), kMbModeOpenOrCreate, kMbOpenSquish);
    ASSERT_NE(area, nullptr);
    MbCloseArea(area);
    longName += "x";
    EXPECT_EQ(MbOpenArea(longName.c_str(), kMbModeOpenOrCreate, kMbOpenSquish), nullptr);
    EXPECT_EQ(MbLastError, MB_EBADARG);
    EXPECT_FALSE(std::filesystem::exists(longName + ".sqd"));
}

TEST_F(SquishBase, OpenOrCreateNeverTruncatesAnExistingDataFile)
{
    MbArea* area = Create();
    ASSERT_NE(area, nullptr);
    ASSERT_EQ(Add(area, "All", "precious"), 1u);
    MbCloseArea(area);
    const std::string sqd = ReadFileBytes(base + ".sqd");
    std::filesystem::remove(base + ".sqi");

    EXPECT_EQ(Open(kMbModeOpenOrCreate), nullptr);
    EXPECT_EQ(MbLastError, MB_EDAMAGED);
    EXPECT_EQ(ReadFileBytes(base + ".sqd"), sqd);
    ASSERT_TRUE(std::filesystem::exists(base + ".sqi"));
    EXPECT_EQ(std::filesystem::file_size(base + ".sqi"), 0u);

    // The same with a data file whose header does not validate.
    std::string bad = sqd;
    bad[1] = 0;  // header length 0
    WriteFileBytes(base + ".sqd", bad);
    std::filesystem::remove(base + ".sqi");
    EXPECT_EQ(Open(kMbModeOpenOrCreate), nullptr);
    EXPECT_EQ(MbLastError, MB_EDAMAGED);
    EXPECT_EQ(ReadFileBytes(base + ".sqd"), bad);

    // An empty base needs no index records: the made index is enough.
    MbCloseArea(Create());
    std::filesystem::remove(base + ".sqi");
    area = Open(kMbModeOpenOrCreate);
    ASSERT_NE(area, nullptr);
    MbCloseArea(area);
}

// Damaged files: each row changes bytes of a good base and expects the exact error, with both
// files left as they were.
enum class Action { Open, OpenOrCreate, ReadFirst, ReadSecond, DeleteFirst, DeleteSecond, AddLarge };

struct DamageCase {
    const char* name;
    bool inIndex;        // the bytes go into .sqi, else .sqd
    long offset;         // negative: relative to the first message frame
    std::vector<uint8_t> bytes;
    Action action;
    uint16_t error;
};

void PrintTo(const DamageCase& c, std::ostream* os) { *os << c.name; }

class SquishDamage : public ::testing::TestWithParam<DamageCase> {};

constexpr long kFrame1 = 256;
// Frames of the good base: message 1 at 256 with 20 bytes of text; message 2 (deleted, free)
// after it with 20 bytes; message 3 after that.
constexpr long kFrame2 = kFrame1 + 28 + 238 + 20;

TEST_P(SquishDamage, IsRejectedAndLeftUnchanged)
{
    const DamageCase& c = GetParam();
    uint16_t rec[5] = {2, 2, 0, 0, 0};
    MbStartup(rec);
    TempDir dir;
    const std::string base = dir.File("bad");
    {
        MbArea* area = MbOpenArea(base.c_str(), kMbModeCreate, kMbOpenSquish);
        ASSERT_NE(area, nullptr);
        for (int i = 0; i < 3; ++i)
            ASSERT_NE(Add(area, "All", std::string(20, char('a' + i))), 0u);
        ASSERT_EQ(MbDeleteMessage(area, 2), 0);
        ASSERT_EQ(MbCloseArea(area), 0);
    }
    const std::string file = base + (c.inIndex ? ".sqi" : ".sqd");
    std::string bytes = ReadFileBytes(file);
    ASSERT_LE(size_t(c.offset) + c.bytes.size(), bytes.size());
    for (size_t i = 0; i < c.bytes.size(); ++i)
        bytes[size_t(c.offset) + i] = char(c.bytes[i]);
    WriteFileBytes(file, bytes);
    const std::string sqd = ReadFileBytes(base + ".sqd"), sqi = ReadFileBytes(base + ".sqi");

    MbArea* area = MbOpenArea(base.c_str(), c.action == Action::OpenOrCreate ? kMbModeOpenOrCreate : kMbModeOpen,
                              kMbOpenSquish);
    if (c.action == Action::Open || c.action == Action::OpenOrCreate) {
        EXPECT_EQ(area, nullptr);
        EXPECT_EQ(MbLastError, c.error);
    } else {
        ASSERT_NE(area, nullptr);
        if (c.action == Action::AddLarge) {
            EXPECT_EQ(Add(area, "All", std::string(500, 'z')), 0u);
            EXPECT_EQ(MbLastError, c.error);
            EXPECT_EQ(area->count, 2u);
        } else if (c.action == Action::DeleteFirst || c.action == Action::DeleteSecond) {
            const uint32_t n = c.action == Action::DeleteFirst ? 1 : 2;
            // The index still leads to the message, but unlinking it from a broken chain is refused.
            EXPECT_EQ(ReadText(area, n), std::string(20, n == 1 ? 'a' : 'c'));
            EXPECT_EQ(MbDeleteMessage(area, n), -1);
            EXPECT_EQ(MbLastError, c.error);
            EXPECT_EQ(area->count, 2u);
        } else {
            MbMessage* msg = MbOpenMessage(area, kMsgRead, c.action == Action::ReadSecond ? 2 : 1);
            EXPECT_EQ(msg, nullptr);
            EXPECT_EQ(MbLastError, c.error);
        }
        EXPECT_EQ(MbCloseArea(area), 0);
    }
    EXPECT_EQ(ReadFileBytes(base + ".sqd"), sqd);
    EXPECT_EQ(ReadFileBytes(base + ".sqi"), sqi);
}

const DamageCase kDamageCases[] = {
    {"HeaderLengthBelow256", false, 0, {0xFF, 0x00}, Action::Open, MB_EDAMAGED},
    {"HeaderLengthAbove1023", false, 0, {0x00, 0x04}, Action::OpenOrCreate, MB_EDAMAGED},
    {"CountAboveHighest", false, 4, {0x05}, Action::Open, MB_EDAMAGED},
    {"CountAboveNextId", false, 4, {0x09, 0, 0, 0, 0x09, 0, 0, 0}, Action::OpenOrCreate, MB_EDAMAGED},
    {"CountAboveAMillion", false, 4, {0x41, 0x42, 0x0F, 0, 0x41, 0x42, 0x0F, 0, 0, 0, 0, 0, 0, 0, 0, 0,
                                      0x42, 0x42, 0x0F, 0}, Action::Open, MB_EDAMAGED},
    {"IndexShorterThanCount", false, 4, {0x04, 0, 0, 0, 0x04, 0, 0, 0}, Action::OpenOrCreate, MB_EDAMAGED},
    {"EndOfFrameAreaZero", false, 120, {0, 0, 0, 0}, Action::Open, MB_EDAMAGED},
    {"EndOfFrameAreaBeforeLastFrame", false, 120, {0x01, 0x01, 0, 0}, Action::Open, MB_EDAMAGED},
    {"FrameSignature", false, kFrame1, {0x53, 0x44, 0xAE, 0xAE}, Action::ReadFirst, MB_EDAMAGED},
    {"FrameLengthPastTheEnd", false, kFrame1 + 12, {0xFF, 0xFF, 0xFF, 0x00}, Action::ReadFirst, MB_EDAMAGED},
    {"MessageLongerThanFrame", false, kFrame1 + 16, {0xFF, 0x0F, 0, 0}, Action::ReadFirst, MB_EDAMAGED},
    {"ControlLongerThanMessage", false, kFrame1 + 20, {0xFF, 0x00, 0, 0}, Action::ReadFirst, MB_EDAMAGED},
    {"UnknownFrameType", false, kFrame1 + 24, {0x07, 0x00}, Action::ReadFirst, MB_EDAMAGED},
    {"FrameBeingRewritten", false, kFrame1 + 24, {0x03, 0x00}, Action::ReadFirst, MB_ELOCKED},
    {"FrameMarkedFree", false, kFrame1 + 24, {0x01, 0x00}, Action::ReadFirst, MB_EDELETED},
    {"NextLinkPastTheEnd", false, kFrame1 + 4, {0x00, 0x00, 0x00, 0x7F}, Action::DeleteFirst, MB_EDAMAGED},
    {"MessageChainLoops", false, kFrame1 + 4, {0x00, 0x01, 0x00, 0x00}, Action::DeleteFirst, MB_EDAMAGED},
    {"PreviousLinkWrong", false, kFrame2 + 28 + 238 + 20 + 8, {uint8_t(kFrame2), uint8_t(kFrame2 >> 8), 0, 0}, Action::DeleteSecond, MB_EDAMAGED},
    {"IndexRecordPastTheEnd", true, 12, {0x00, 0x00, 0x00, 0x7F}, Action::ReadSecond, MB_EDAMAGED},
    {"IndexRecordInsideTheHeader", true, 12, {0x10, 0x00, 0x00, 0x00}, Action::ReadSecond, MB_EBADARG},
    {"FreeChainLoops", false, kFrame2 + 4, {uint8_t(kFrame2), uint8_t(kFrame2 >> 8), 0, 0}, Action::AddLarge, MB_EDAMAGED},
    {"FreeFrameNotFree", false, kFrame2 + 24, {0x00, 0x00}, Action::AddLarge, MB_EDAMAGED},
    {"FreeChainPastTheEnd", false, kFrame2 + 4, {0x00, 0x00, 0x00, 0x7F}, Action::AddLarge, MB_EDAMAGED},
};

INSTANTIATE_TEST_SUITE_P(Rows, SquishDamage, ::testing::ValuesIn(kDamageCases),
                         [](const ::testing::TestParamInfo<DamageCase>& info) { return std::string(info.param.name); });

TEST_F(SquishBase, TwoProcessesWritingAtOnceLoseNothing)
{
    MbCloseArea(Create());
    constexpr int kEach = 40;
    pid_t children[2];
    for (int c = 0; c < 2; ++c) {
        children[c] = fork();
        ASSERT_GE(children[c], 0);
        if (children[c] == 0) {
            int failures = 0;
            MbArea* area = Open();
            if (!area)
                _exit(2);
            for (int i = 0; i < kEach; ++i) {
                const std::string text = "child " + std::to_string(c) + " message " + std::to_string(i);
                if (Add(area, MakeHeader("Child", "Peer " + std::to_string(c), "s"), text) == 0)
                    ++failures;
            }
            _exit(MbCloseArea(area) == 0 && failures == 0 ? 0 : 1);
        }
    }
    for (pid_t pid : children) {
        int status = 0;
        ASSERT_EQ(waitpid(pid, &status, 0), pid);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    }
    const Layout l = Files();
    EXPECT_EQ(l.Problems(), "");
    MbArea* area = Open();
    ASSERT_NE(area, nullptr);
    ASSERT_EQ(area->count, uint32_t(2 * kEach));
    std::set<std::string> texts;
    for (uint32_t n = 1; n <= area->count; ++n)
        texts.insert(ReadText(area, n));
    for (int c = 0; c < 2; ++c)
        for (int i = 0; i < kEach; ++i)
            EXPECT_EQ(texts.count("child " + std::to_string(c) + " message " + std::to_string(i)), 1u);
    EXPECT_EQ(MbNextId(area), uint32_t(2 * kEach + 1));
    MbCloseArea(area);
}

TEST_F(SquishBase, SecondHandleWaitsForTheLockThenGivesUp)
{
    MbArea* a = Create();
    ASSERT_NE(a, nullptr);
    ASSERT_EQ(Add(a, "All", "one"), 1u);
    MbArea* b = Open();
    ASSERT_NE(b, nullptr);
    ASSERT_EQ(MbLockBase(a), 0);
    EXPECT_EQ(a->locked, 1);
    {
        // The writer waits five seconds for the tosser, trying every tenth of a second.
        testsupport::FakeLockClock clock;
        EXPECT_EQ(Add(b, "All", "two"), 0u);
        EXPECT_EQ(MbLastError, MB_ELOCKED);
        EXPECT_EQ(clock.Waited(), std::chrono::milliseconds(49 * 100));
    }
    ASSERT_EQ(MbUnlockBase(a), 0);
    EXPECT_EQ(MbUnlockBase(a), -1);
    EXPECT_EQ(MbLastError, MB_ENOLOCK);
    EXPECT_EQ(Add(b, "All", "two"), 2u);
    MbCloseArea(b);
    MbCloseArea(a);
}

TEST_F(SquishBase, LockedIndexIsKeptInMemoryAndWrittenBack)
{
    MbArea* area = Create();
    ASSERT_NE(area, nullptr);
    ASSERT_EQ(Add(area, "All", "one"), 1u);
    ASSERT_EQ(MbLockBase(area), 0);
    ASSERT_EQ(Add(area, "Bob", "two"), 2u);
    ASSERT_EQ(Add(area, "Eve", "three"), 3u);
    // The file grows ahead of the records held in memory.
    EXPECT_EQ(Files().sqi.size(), (2u + 64) * 12);
    ASSERT_EQ(MbDeleteMessage(area, 1), 0);
    EXPECT_EQ(ReadText(area, 2), "three");
    ASSERT_EQ(MbUnlockBase(area), 0);
    Layout l = Files();
    EXPECT_EQ(l.sqi.size(), 2u * 12);
    EXPECT_EQ(l.Problems(), "");

    // The exit hook writes back what a still-open area holds in memory.
    ASSERT_EQ(MbLockBase(area), 0);
    ASSERT_EQ(Add(area, "Ann", "four"), 3u);
    MbMessage* pending = MbOpenMessage(area, kMsgCreate, 0);
    ASSERT_NE(pending, nullptr);
    SquishCloseAll();
    EXPECT_EQ(MbCheckArea(area), 1);
    EXPECT_EQ(MbCheckMessage(pending), 1);
    l = Files();
    EXPECT_EQ(l.Count(), 3u);
    EXPECT_EQ(l.Problems(), "");
}

// A reader keeps index records it read ahead; another program's changes since must not make it
// show a freed frame, or a reused one, under an old number.
TEST_F(SquishBase, RecordsReadAheadGiveWayToAnotherWriter)
{
    MbArea* reader = Create();
    ASSERT_NE(reader, nullptr);
    ASSERT_EQ(Add(reader, "All", "one!!"), 1u);
    ASSERT_EQ(Add(reader, "All", "two"), 2u);
    ASSERT_EQ(Add(reader, "All", "three"), 3u);
    ASSERT_EQ(ReadText(reader, 1), "one!!");  // the reader now holds the records of all three

    MbArea* writer = Open();
    ASSERT_NE(writer, nullptr);
    ASSERT_EQ(MbDeleteMessage(writer, 2), 0);
    EXPECT_EQ(ReadText(reader, 2), "three");  // its frame was freed: the record is read again

    // The first message's frame is reused by a new message (the other free frame is too small):
    // the reader's record still leads to a message frame, but one with another unique id.
    ASSERT_EQ(MbDeleteMessage(writer, 1), 0);
    ASSERT_EQ(Add(writer, "All", "ONE!!"), 2u);
    ASSERT_EQ(Files().RecFrame(2), 256u);
    EXPECT_EQ(ReadText(reader, 1), "three");
    EXPECT_EQ(ReadText(reader, 2), "ONE!!");
    MbCloseArea(writer);
    MbCloseArea(reader);
}

// A handle that rewrote a message ahead of where it reads, in place, reads the new header when it
// gets there, though the window read ahead held the old one.
TEST_F(SquishBase, AReaderSeesItsOwnRewriteAheadOfIt)
{
    MbArea* area = Create();
    ASSERT_NE(area, nullptr);
    for (int i = 1; i <= 4; ++i)
        ASSERT_EQ(Add(area, MakeHeader("Sender", "All", "subject " + std::to_string(i)), "text\r"), uint32_t(i));
    MbCloseArea(area);
    area = Open();
    ASSERT_NE(area, nullptr);
    Stored s;
    ASSERT_TRUE(Read(area, 1, s));
    ASSERT_TRUE(Read(area, 2, s));  // the window now holds the frames after
    MbMessage* msg = MbOpenMessage(area, kMsgReadWrite, 3);
    ASSERT_NE(msg, nullptr);
    MbHeader h;
    ASSERT_NE(MbReadMessage(msg, &h, 0, 0, nullptr, 0, nullptr), 0xFFFFFFFFu);
    std::strcpy(h.subject, "rewritten");
    ASSERT_EQ(MbWriteMessage(msg, 0, &h, nullptr, 0, 0, 0, nullptr), 0);
    ASSERT_EQ(MbCloseMessage(msg), 0);
    ASSERT_TRUE(Read(area, 3, s));
    EXPECT_STREQ(s.header.subject, "rewritten");
    ASSERT_TRUE(Read(area, 4, s));
    EXPECT_STREQ(s.header.subject, "subject 4");
    MbCloseArea(area);
}

TEST_F(SquishBase, AReaderGoingThroughManyStretchesGetsEveryMessageWhole)
{
    // Texts of uneven sizes, a few larger than a read through the read-ahead window may be and a
    // few just under it, fill the data file for many stretches, so that many messages run on past
    // the end of one. Every fiftieth message is kept open while the next ones are read, so the
    // window moves on while a message still views its bytes.
    constexpr uint32_t kCount = 500;
    std::vector<std::string> texts;
    MbArea* area = Create();
    ASSERT_NE(area, nullptr);
    for (uint32_t n = 1; n <= kCount; ++n) {
        const size_t size = n % 97 == 0 ? 70000 : n % 89 == 0 ? 60000 : (n * 397) % 2900;
        std::string text = "Line " + std::to_string(n) + "\r" + std::string(size, char('a' + n % 26)) + "\r";
        texts.push_back(text);
        ASSERT_EQ(Add(area, MakeHeader("Ann", "All", ("s" + std::to_string(n)).c_str()), text,
                      "\x01MSGID: 2:5020/1 " + std::to_string(n)),
                  n);
    }
    ASSERT_EQ(MbCloseArea(area), 0);
    ASSERT_GT(Files().sqd.size(), 8 * 131072u);

    area = Open();
    ASSERT_NE(area, nullptr);
    MbMessage* held = nullptr;
    uint32_t heldNumber = 0;
    auto expectWhole = [&](MbMessage* msg, uint32_t n) {
        const uint32_t len = MbTextLength(msg), clen = MbControlLength(msg);
        std::string text(len, '\0'), ctrl(clen, '\0');
        MbHeader h;
        ASSERT_EQ(MbReadMessage(msg, &h, 0, len, text.data(), clen, ctrl.data()), len) << n;
        EXPECT_EQ(text, texts[n - 1]) << n;
        EXPECT_EQ(ctrl, "\x01MSGID: 2:5020/1 " + std::to_string(n)) << n;
        EXPECT_EQ(std::string(h.subject), "s" + std::to_string(n)) << n;
    };
    for (uint32_t n = 1; n <= kCount; ++n) {
        MbMessage* msg = MbOpenMessage(area, kMsgRead, n);
        ASSERT_NE(msg, nullptr) << n;
        expectWhole(msg, n);
        if (held && n == heldNumber + 60) {
            expectWhole(held, heldNumber);
            MbCloseMessage(held);
            held = nullptr;
        }
        if (!held && n % 50 == 0) {
            held = msg;
            heldNumber = n;
        } else {
            MbCloseMessage(msg);
        }
    }
    if (held)
        MbCloseMessage(held);
    ASSERT_EQ(MbCloseArea(area), 0);
}

TEST_F(SquishBase, StaleMessageHandleIsRejected)
{
    MbArea* area = Create();
    ASSERT_NE(area, nullptr);
    ASSERT_EQ(Add(area, "All", "one"), 1u);
    MbMessage* msg = MbOpenMessage(area, kMsgRead, 1);
    ASSERT_NE(msg, nullptr);
    ASSERT_EQ(MbCloseArea(area), 0);  // closes the message too
    char buf[4];
    EXPECT_EQ(MbReadMessage(msg, nullptr, 0, 4, buf, 0, nullptr), 0xFFFFFFFFu);
    EXPECT_EQ(MbLastError, MB_EBADHANDLE);
    EXPECT_EQ(MbNumberToId(area, 1), 0xFFFFFFFFu);
    EXPECT_EQ(MbLastError, MB_EBADHANDLE);
}

TEST_F(SquishBase, NavigationThroughCurrentPreviousAndNext)
{
    MbArea* area = Create();
    ASSERT_NE(area, nullptr);
    for (const char* t : {"one", "two", "three"})
        ASSERT_NE(Add(area, "All", t), 0u);
    MbMessage* msg = MbOpenMessage(area, kMsgRead, kMbNext);  // from the start: message 1
    ASSERT_NE(msg, nullptr);
    MbCloseMessage(msg);
    EXPECT_EQ(area->current, 1u);
    std::vector<std::string> seen;
    for (uint32_t which : {kMbNext, kMbNext, kMbPrevious, kMbCurrent}) {
        msg = MbOpenMessage(area, kMsgRead, which);
        ASSERT_NE(msg, nullptr);
        char buf[8] = {};
        MbReadMessage(msg, nullptr, 0, 7, buf, 0, nullptr);
        seen.push_back(buf);
        MbCloseMessage(msg);
    }
    EXPECT_EQ(seen, (std::vector<std::string>{"two", "three", "two", "two"}));
    EXPECT_EQ(MbOpenMessage(area, kMsgRead, 4), nullptr);
    EXPECT_EQ(MbLastError, MB_ENOTFOUND);
    MbCloseArea(area);
}

// Failing writes: the operation reports error 4 and the base still opens with every message it
// held before (the one being changed aside).
struct FaultOp {
    const char* name;
    uint32_t touched;  // unique id of the message the operation changes (0: none)
    bool (*run)(MbArea* area);
    uint32_t maxMsg = 0;  // the size limit put into the base first
};

bool OpAdd(MbArea* area) { return Add(area, "All", std::string(300, 'n')) != 0; }
bool OpAddIntoFreeFrame(MbArea* area) { return Add(area, "All", "tiny") != 0; }
bool OpReplace(MbArea* area)
{
    MbMessage* msg = MbOpenMessage(area, kMsgCreate, 2);
    if (!msg)
        return false;
    MbHeader h = MakeHeader("R", "All", "replaced");
    const std::string text(400, 'r');
    const bool ok = MbWriteMessage(msg, 0, &h, text.data(), 400, 400, 0, nullptr) == 0;
    const uint16_t error = MbLastError;
    MbCloseMessage(msg);
    MbLastError = error;
    return ok;
}
bool OpRewriteHeader(MbArea* area)
{
    MbMessage* msg = MbOpenMessage(area, kMsgReadWrite, 2);
    if (!msg)
        return false;
    MbHeader h;
    MbReadMessage(msg, &h, 0, 0, nullptr, 0, nullptr);
    h.attributes |= kAttrRcd;
    const bool ok = MbWriteMessage(msg, 0, &h, nullptr, 0, 0, 0, nullptr) == 0;
    const uint16_t error = MbLastError;
    MbCloseMessage(msg);
    MbLastError = error;
    return ok;
}
bool OpDelete(MbArea* area) { return MbDeleteMessage(area, 2) == 0; }
bool OpDeleteUnderLock(MbArea* area) { return testsupport::DeleteUnderLock(area, 2); }
bool OpStoreHighWater(MbArea* area) { return MbStoreHighWater(area, 3) == 0; }

void PrintTo(const FaultOp& op, std::ostream* os) { *os << op.name; }

class SquishFaults : public ::testing::TestWithParam<FaultOp> {};

TEST_P(SquishFaults, FailedWriteLeavesEveryEarlierMessage)
{
    const FaultOp& op = GetParam();
    uint16_t rec[5] = {2, 2, 0, 0, 0};
    MbStartup(rec);
    TempDir dir;
    const std::string good = dir.File("good");
    std::map<uint32_t, Stored> original;  // by unique id
    {
        MbArea* area = MbOpenArea(good.c_str(), kMbModeCreate, kMbOpenSquish);
        ASSERT_NE(area, nullptr);
        for (int i = 0; i < 5; ++i)
            ASSERT_NE(Add(area, "All", std::string(30 + i, char('a' + i))), 0u);
        ASSERT_EQ(MbDeleteMessage(area, 4), 0);  // leaves a free frame
        for (uint32_t n = 1; n <= area->count; ++n)
            ASSERT_TRUE(Read(area, n, original[MbNumberToId(area, n)]));
        ASSERT_EQ(MbCloseArea(area), 0);
    }
    const std::string base = dir.File("try");
    MbArea* area = nullptr;
    uint16_t error = 0;
    for (bool persistent : {false, true}) {
        const int faulted = testsupport::ForEachFault(
            persistent, 99,
            [&] {
                testsupport::CopyFile(good + ".sqd", base + ".sqd");
                testsupport::CopyFile(good + ".sqi", base + ".sqi");
                if (op.maxMsg) {
                    std::string sqd = ReadFileBytes(base + ".sqd");
                    PutU32(sqd, 124, op.maxMsg);
                    WriteFileBytes(base + ".sqd", sqd);
                }
                area = MbOpenArea(base.c_str(), kMbModeOpen, kMbOpenSquish);
                ASSERT_NE(area, nullptr);
            },
            [&] {
                const bool ok = op.run(area);
                error = MbLastError;
                MbCloseArea(area);
                return ok;
            },
            [&](const testsupport::FaultRun& run) {
                EXPECT_FALSE(run.ok);
                EXPECT_EQ(error, MB_EWRITE);
                // A new message's frame given up after one failed write (a full disk) is cut off again.
                if (op.run == OpAdd && !persistent) {
                    EXPECT_EQ(ReadFileBytes(base + ".sqd").size(), ReadFileBytes(good + ".sqd").size());
                }
                MbArea* reopened = MbOpenArea(base.c_str(), kMbModeOpen, kMbOpenSquish);
                ASSERT_NE(reopened, nullptr) << "error " << MbLastError;
                for (const auto& [id, before] : original) {
                    if (id == op.touched)
                        continue;
                    const uint32_t n = MbIdToNumber(reopened, id, kIdExact);
                    ASSERT_NE(n, 0u) << "id " << id;
                    Stored now;
                    ASSERT_TRUE(Read(reopened, n, now)) << "id " << id;
                    EXPECT_EQ(now.text, before.text);
                    EXPECT_EQ(now.ctrl, before.ctrl);
                    EXPECT_TRUE(SameHeader(now.header, before.header)) << "id " << id;
                }
                MbCloseArea(reopened);
            });
        EXPECT_GT(faulted, 0);
    }
}

const FaultOp kFaultOps[] = {
    {"AddAtTheEnd", 0, OpAdd},
    {"AddIntoAFreeFrame", 0, OpAddIntoFreeFrame},
    {"ReplaceInModeZero", 2, OpReplace},
    {"RewriteHeaderInPlace", 2, OpRewriteHeader},
    {"Delete", 2, OpDelete},
    {"DeleteUnderLock", 2, OpDeleteUnderLock},
    {"StoreHighWater", 0, OpStoreHighWater},
    {"AddOverTheSizeLimit", 1, OpAdd, 4},
};

INSTANTIATE_TEST_SUITE_P(Ops, SquishFaults, ::testing::ValuesIn(kFaultOps),
                         [](const ::testing::TestParamInfo<FaultOp>& info) { return std::string(info.param.name); });

TEST_F(SquishBase, RealTosserBaseReadsWhole)
{
    const std::string from = std::string(LV_SHARED_DATA) + "/bases/squish/ru.linux.chainik";
    base = dir.File("ru.linux.chainik");
    for (const char* ext : {".sqd", ".sqi", ".sql"}) {
        testsupport::CopyFile(from + ext, base + ext);
        std::filesystem::permissions(base + ext, std::filesystem::perms::owner_write,
                                     std::filesystem::perm_options::add);
    }
    const Layout original = Files();
    EXPECT_EQ(original.Problems(), "");

    MbArea* area = Open();
    ASSERT_NE(area, nullptr);
    ASSERT_EQ(area->count, 1834u);
    EXPECT_EQ(MbNextId(area), 1835u);
    uint32_t lastId = 0;
    size_t longest = 0;
    for (uint32_t n = 1; n <= area->count; ++n) {
        SCOPED_TRACE(n);
        Stored s;
        ASSERT_TRUE(Read(area, n, s));
        EXPECT_TRUE(s.header.attributes & kAttrUidValid);
        EXPECT_GT(s.header.uniqueId, lastId);
        EXPECT_EQ(MbNumberToId(area, n), s.header.uniqueId);
        EXPECT_EQ(MbNameHash(area, n), MbToNameHash(s.header.toName) | ((s.header.attributes & kAttrRcd) ? 0x80000000u : 0));
        EXPECT_EQ(s.ctrl.substr(0, 1), "\x01");
        EXPECT_NE(s.text.find("SEEN-BY"), std::string::npos);
        longest = std::max(longest, s.ctrl.size());
        lastId = s.header.uniqueId;
    }
    EXPECT_EQ(longest, 775u);
    EXPECT_EQ(MbIdToNumber(area, 965, kIdExact), 965u);

    Stored first, last;
    ASSERT_TRUE(Read(area, 1, first));
    EXPECT_STREQ(first.header.fromName, "Denis Chernayev");
    EXPECT_STREQ(first.header.toName, "Kostya Pakhomov");
    EXPECT_EQ(first.header.origAddr, (TFidoAddr{2, 5030, 830, 57}));
    EXPECT_STREQ(first.header.asciiDate, "19 Apr 12  19:51:02");
    EXPECT_EQ(first.header.written.Day(), 19);
    EXPECT_EQ(first.header.written.Month(), 4);
    EXPECT_EQ(first.header.written.YearField() + 1980, 2012);
    EXPECT_EQ(first.ctrl.rfind("\x01REPLY: 2:4625/46 4f8dc814\x01MSGID: 2:5030/830.57@fidonet", 0), 0u);
    EXPECT_EQ(first.text.rfind("Hi, Kostya!\r\r", 0), 0u);
    ASSERT_TRUE(Read(area, 1834, last));
    EXPECT_STREQ(last.header.fromName, "Maxim Gribanov");
    EXPECT_STREQ(last.header.toName, "All");
    EXPECT_STREQ(last.header.asciiDate, "07 May 14  11:47:42");
    EXPECT_EQ(last.text.size(), 1906u);
    EXPECT_EQ(MbCloseArea(area), 0);

    // Reading changed nothing.
    const Layout after = Files();
    EXPECT_EQ(after.sqd, original.sqd);
    EXPECT_EQ(after.sqi, original.sqi);
    EXPECT_EQ(ReadFileBytes(base + ".sql"), ReadFileBytes(from + ".sql"));
}

TEST_F(SquishBase, RealBaseTakesNewMessagesAsAValidBase)
{
    const std::string from = std::string(LV_SHARED_DATA) + "/bases/squish/ru.linux.chainik";
    base = dir.File("chainik");
    for (const char* ext : {".sqd", ".sqi"}) {
        testsupport::CopyFile(from + ext, base + ext);
        std::filesystem::permissions(base + ext, std::filesystem::perms::owner_write,
                                     std::filesystem::perm_options::add);
    }
    MbArea* area = Open();
    ASSERT_NE(area, nullptr);
    const std::string text2 = ReadText(area, 2);
    ASSERT_EQ(MbDeleteMessage(area, 1), 0);
    ASSERT_EQ(Add(area, "All", "short reply\r"), 1834u);
    EXPECT_EQ(MbNumberToId(area, 1834), 1835u);
    EXPECT_EQ(ReadText(area, 1), text2);
    MbCloseArea(area);
    const Layout l = Files();
    EXPECT_EQ(l.Problems(), "");
    EXPECT_EQ(l.RecFrame(1834), 256u);  // the first fit is the frame message 1 had
}

}  // namespace
