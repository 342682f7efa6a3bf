// JAM bases: the layout other programs read (checked by parsing the files here, apart from the
// reader), netmail addressing, text splitting, deleting, numbering, locking, failed writes
// under fault injection, damaged files, and the real bases in the shared data.

#include <gtest/gtest.h>

#include <cctype>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <functional>
#include <string>
#include <vector>

#include <sys/wait.h>
#include <unistd.h>

#include "msgbase/Crc32.h"
#include "msgbase/MsgBase.h"
#include "platform/File.h"
#include "platform/Time.h"
#include "support/BaseKit.h"
#include "support/FaultInjection.h"
#include "support/RawJam.h"
#include "support/TempDir.h"

using testsupport::ReadFileBytes;
using testsupport::TempDir;
using testsupport::WriteFileBytes;

namespace {

// --- An independent reader of the raw files -------------------------------------------------------

uint32_t U32(const std::string& s, size_t off)
{
    auto b = [&](size_t i) { return uint32_t(static_cast<unsigned char>(s.at(off + i))); };
    return b(0) | (b(1) << 8) | (b(2) << 16) | (b(3) << 24);
}
uint16_t U16(const std::string& s, size_t off)
{
    return uint16_t(static_cast<unsigned char>(s.at(off)) | (static_cast<unsigned char>(s.at(off + 1)) << 8));
}
std::string Le32(uint32_t v)
{
    std::string s(4, '\0');
    for (int i = 0; i < 4; ++i)
        s[i] = char((v >> (8 * i)) & 0xFF);
    return s;
}
void Patch(const std::string& path, size_t offset, const std::string& bytes)
{
    std::string data = ReadFileBytes(path);
    ASSERT_LE(offset + bytes.size(), data.size());
    data.replace(offset, bytes.size(), bytes);
    WriteFileBytes(path, data);
}

struct RawSubfield {
    uint16_t id;
    std::string data;
    friend bool operator==(const RawSubfield&, const RawSubfield&) = default;
};

struct RawHeader {
    uint32_t offset = 0;
    std::string bytes;  // the 76 fixed bytes
    std::vector<RawSubfield> subs;
    uint32_t Field(size_t off) const { return U32(bytes, off); }
    const std::string* Sub(uint16_t id) const
    {
        for (const auto& s : subs)
            if (s.id == id)
                return &s.data;
        return nullptr;
    }
};

RawHeader ParseHeaderAt(const std::string& jhr, uint32_t off)
{
    RawHeader h;
    h.offset = off;
    h.bytes = jhr.substr(off, 76);
    uint32_t len = U32(jhr, off + 8);
    size_t p = off + 76;
    size_t end = p + len;
    while (p + 8 <= end) {
        uint16_t id = U16(jhr, p);
        uint32_t n = U32(jhr, p + 4);
        h.subs.push_back({id, jhr.substr(p + 8, n)});
        p += 8 + n;
    }
    EXPECT_EQ(p, end) << "subfields do not fill the stated length";
    return h;
}

struct RawIndexRecord {
    uint32_t crc;
    uint32_t offset;
};

std::vector<RawIndexRecord> ParseIndex(const std::string& jdx)
{
    std::vector<RawIndexRecord> out;
    for (size_t k = 0; k + 8 <= jdx.size(); k += 8)
        out.push_back({U32(jdx, k), U32(jdx, k + 4)});
    return out;
}

// --- Helpers over the layer ----------------------------------------------------------------------

struct ScopedTz {
    explicit ScopedTz(const char* tz)
    {
        if (const char* old = std::getenv("TZ")) {
            m_had = true;
            m_old = old;
        }
        setenv("TZ", tz, 1);
        tzset();
    }
    ~ScopedTz()
    {
        if (m_had)
            setenv("TZ", m_old.c_str(), 1);
        else
            unsetenv("TZ");
        tzset();
    }
    bool m_had = false;
    std::string m_old;
};

using testsupport::MakeHeader;

// Closes a message but keeps the error of the operation before it.
void CloseKeepingError(MbMessage* msg)
{
    uint16_t error = MbLastError;
    MbCloseMessage(msg);
    MbLastError = error;
}

int16_t WriteNew(MbArea* area, const MbHeader& h, const std::string& text, const std::string& ctrl = "")
{
    MbMessage* msg = MbOpenMessage(area, kMsgCreate, 0);
    if (!msg)
        return -2;
    int16_t rc = MbWriteMessage(msg, 0, &h, text.data(), uint32_t(text.size()), uint32_t(text.size()),
                                uint32_t(ctrl.size()), ctrl.empty() ? nullptr : ctrl.data());
    CloseKeepingError(msg);
    return rc;
}

struct ReadBack {
    bool ok = false;
    uint16_t error = 0;
    MbHeader header;
    std::string text;
    std::string ctrl;
};

// Reads a message whole, the text in pieces of `piece` bytes.
ReadBack ReadWhole(MbArea* area, uint32_t number, uint32_t piece = 4096)
{
    ReadBack r;
    MbMessage* msg = MbOpenMessage(area, kMsgRead, number);
    if (!msg) {
        r.error = MbLastError;
        return r;
    }
    uint32_t ctrlLen = MbControlLength(msg);
    std::vector<char> ctrl(ctrlLen + 1);
    if (MbReadMessage(msg, &r.header, 0, 0, nullptr, ctrlLen, ctrl.data()) == 0xFFFFFFFFu) {
        r.error = MbLastError;
        MbCloseMessage(msg);
        return r;
    }
    r.ctrl.assign(ctrl.data());
    uint32_t len = MbTextLength(msg);
    std::vector<char> buf(piece + 1);
    for (uint32_t off = 0; off < len || len == 0;) {
        uint32_t got = MbReadMessage(msg, nullptr, off, piece, buf.data(), 0, nullptr);
        // A text that cannot be read is reported beside what could be (MB_ENOTEXT).
        if (got == 0xFFFFFFFFu || MbLastError == MB_ENOTEXT) {
            r.error = MbLastError;
            MbCloseMessage(msg);
            return r;
        }
        EXPECT_EQ(buf[got], '\0');
        if (got == 0)
            break;
        r.text.append(buf.data(), got);
        off += got;
        EXPECT_EQ(MbTellText(msg), off);
    }
    MbCloseMessage(msg);
    r.ok = true;
    return r;
}

using testsupport::BaseFiles;

BaseFiles Snapshot(const std::string& base) { return BaseFiles::Of(base); }

constexpr const char* kAllCrcName = "All";

class JamBaseTest : public ::testing::Test {
protected:
    TempDir dir;
    std::string base = dir.File("echo");

    MbArea* Open(uint16_t mode = kMbModeOpen, uint16_t flags = kMbOpenJam | kMbOpenEcho)
    {
        return MbOpenArea(base.c_str(), mode, flags);
    }

    // A small echomail base: three messages, the second with a kludge and a SEEN-BY line.
    void BuildThree()
    {
        MbArea* area = Open(kMbModeCreate);
        ASSERT_NE(area, nullptr);
        ASSERT_EQ(WriteNew(area, MakeHeader("Ann", "All", "one"), "First\r", "\x01MSGID: 2:5020/1 00000001"), 0);
        ASSERT_EQ(WriteNew(area, MakeHeader("Bob", "Ann", "two"), "Second\rSEEN-BY: 5020/1\r",
                           "\x01MSGID: 2:5020/1 00000002\x01REPLY: 2:5020/1 00000001"),
                  0);
        ASSERT_EQ(WriteNew(area, MakeHeader("Cid", "Bob", "three"), "Third\r"), 0);
        ASSERT_EQ(MbCloseArea(area), 0);
    }
};

// --- Layout of a new base --------------------------------------------------------------------------

TEST_F(JamBaseTest, NewBaseAndFirstMessageHaveThePublishedLayout)
{
    base = dir.File("sub/dir/Echo");  // the directory is made on creation
    MbArea* area = Open(kMbModeCreate);
    ASSERT_NE(area, nullptr);
    EXPECT_EQ(area->type, 8);
    EXPECT_EQ(area->kind, 1);
    EXPECT_EQ(area->count, 0u);
    std::string jhr = ReadFileBytes(base + ".jhr");
    ASSERT_EQ(jhr.size(), 1024u);
    EXPECT_EQ(jhr.substr(0, 4), std::string("JAM\0", 4));
    EXPECT_EQ(U32(jhr, 8), 1u);            // modification counter
    EXPECT_EQ(U32(jhr, 12), 0u);           // active
    EXPECT_EQ(U32(jhr, 16), 0xFFFFFFFFu);  // password CRC
    EXPECT_EQ(U32(jhr, 20), 1u);           // base message number
    EXPECT_EQ(jhr.substr(24), std::string(1000, '\0'));
    EXPECT_NEAR(double(U32(jhr, 4)), double(std::time(nullptr) + platform::LocalTime(std::time(nullptr)).tm_gmtoff), 5.0);

    MbHeader h = MakeHeader("Sergey Petrov", kAllCrcName, "Hello there");
    h.origAddr = {2, 5020, 1, 7};
    h.destAddr = {2, 5020, 2, 0};
    h.attributes = kAttrLoc | kAttrPvt;
    h.replyTo = 7;
    h.replies[0] = 8;
    h.replies[6] = 9;
    h.replies[7] = 10;
    h.replies[8] = 11;
    ASSERT_EQ(WriteNew(area, h, "Hello\r", "\x01MSGID: 2:5020/1 12345678\x01PID: test 1\x01" "CHRS: CP866 2"), 0);
    EXPECT_EQ(area->count, 1u);
    EXPECT_EQ(area->highest, 1u);
    ASSERT_EQ(MbCloseArea(area), 0);

    for (const char* ext : {".jhr", ".jdt", ".jdx", ".jlr"})
        EXPECT_TRUE(platform::FileExists(base + ext)) << ext;  // lower-case extensions as spelt
    EXPECT_EQ(ReadFileBytes(base + ".jlr"), "");  // without it tossers make the base anew
    jhr = ReadFileBytes(base + ".jhr");
    std::string jdx = ReadFileBytes(base + ".jdx");
    EXPECT_EQ(ReadFileBytes(base + ".jdt"), "Hello\r");
    EXPECT_EQ(U32(jhr, 12), 1u);
    EXPECT_EQ(U32(jhr, 8), 2u);  // created 1, the write; the close has nothing to add
    ASSERT_EQ(jdx.size(), 8u);
    EXPECT_EQ(U32(jdx, 0), 0xC4E78E22u);  // JAM CRC of "All"
    EXPECT_EQ(U32(jdx, 4), 1024u);

    RawHeader m = ParseHeaderAt(jhr, 1024);
    EXPECT_EQ(m.bytes.substr(0, 4), std::string("JAM\0", 4));
    EXPECT_EQ(U16(m.bytes, 4), 1);           // revision
    EXPECT_EQ(m.Field(12), 10u);             // times read
    EXPECT_EQ(m.Field(16), JamCrc32("2:5020/1 12345678", 17));
    EXPECT_EQ(m.Field(20), 0xFFFFFFFFu);     // REPLY CRC
    EXPECT_EQ(m.Field(24), 7u);
    EXPECT_EQ(m.Field(28), 8u);
    EXPECT_EQ(m.Field(32), 11u);
    EXPECT_EQ(m.Field(48), 1u);              // JAM number
    EXPECT_EQ(m.Field(52), 0x01000000u | 0x1u | 0x4u);  // echomail type, local, private
    EXPECT_EQ(m.Field(60), 0u);
    EXPECT_EQ(m.Field(64), 6u);
    EXPECT_EQ(m.Field(68), 0xFFFFFFFFu);
    EXPECT_EQ(m.Field(72), 9u);
    std::vector<RawSubfield> expected = {
        {2, "Sergey Petrov"}, {3, "All"}, {6, "Hello there"}, {0, "2:5020/1.7"}, {4, "2:5020/1 12345678"},
        {7, "test 1"}, {2000, "CHRS: CP866 2"},
    };
    EXPECT_EQ(m.subs, expected);  // echomail: the origin as tossers write it, no destination
    EXPECT_EQ(jhr.size(), 1024u + 76u + U32(jhr, 1024 + 8));
}

TEST_F(JamBaseTest, DatesAreLocalWallClockSeconds)
{
    // 5 February 2002 13:04:08 as wall-clock seconds, whatever the zone (zones without DST).
    struct Case {
        const char* tz;
    };
    for (const Case& c : {Case{"UTC0"}, Case{"MSK-3"}, Case{"EST5"}}) {
        SCOPED_TRACE(c.tz);
        ScopedTz tz(c.tz);
        TempDir d;
        std::string b = d.File("dates");
        MbArea* area = MbOpenArea(b.c_str(), kMbModeCreate, kMbOpenJam | kMbOpenEcho);
        ASSERT_NE(area, nullptr);
        MbHeader h = MakeHeader("A", "B", "dates");
        h.written = DosStamp{uint16_t((22 << 9) | (2 << 5) | 5), uint16_t((13 << 11) | (4 << 5) | 4)};
        h.arrived = DosStamp{uint16_t((22 << 9) | (2 << 5) | 6), uint16_t((1 << 11))};
        ASSERT_EQ(WriteNew(area, h, "x\r"), 0);
        ReadBack r = ReadWhole(area, 1);
        ASSERT_TRUE(r.ok);
        EXPECT_EQ(r.header.written, h.written);
        EXPECT_EQ(r.header.arrived, h.arrived);
        EXPECT_STREQ(r.header.asciiDate, "05 Feb 02  13:04:08");
        ASSERT_EQ(MbCloseArea(area), 0);
        RawHeader m = ParseHeaderAt(ReadFileBytes(b + ".jhr"), 1024);
        EXPECT_EQ(m.Field(36), 1012914248u);  // 2002-02-05 13:04:08 counted as if it were UTC
        EXPECT_EQ(m.Field(44), 1012957200u);  // 2002-02-06 01:00:00
    }
}

TEST_F(JamBaseTest, NetmailCarriesAddressesInSubfieldsAndRebuildsIntlFmpt)
{
    MbArea* area = Open(kMbModeCreate, kMbOpenJam);  // kind 0: netmail
    ASSERT_NE(area, nullptr);
    EXPECT_EQ(area->kind, 0);
    MbHeader h = MakeHeader("Me", "You", "net");
    h.origAddr = {2, 5020, 1, 5};
    h.destAddr = {2, 5020, 2, 0};
    // INTL, FMPT and TOPT given by the caller are not stored: the addresses are the truth.
    ASSERT_EQ(WriteNew(area, h, "Hi\r", "\x01INTL 1:1/1 1:1/2\x01" "FMPT 9\x01TOPT 3\x01MSGID: 2:5020/1.5 1"), 0);
    ReadBack r = ReadWhole(area, 1);
    ASSERT_TRUE(r.ok);
    EXPECT_EQ(r.ctrl, "\x01INTL 2:5020/2 2:5020/1\x01" "FMPT 5\x01MSGID: 2:5020/1.5 1");
    EXPECT_EQ(r.header.origAddr, (TFidoAddr{2, 5020, 1, 5}));
    EXPECT_EQ(r.header.destAddr, (TFidoAddr{2, 5020, 2, 0}));
    ASSERT_EQ(MbCloseArea(area), 0);

    RawHeader m = ParseHeaderAt(ReadFileBytes(base + ".jhr"), 1024);
    std::vector<RawSubfield> expected = {{2, "Me"}, {3, "You"}, {6, "net"}, {0, "2:5020/1.5"}, {1, "2:5020/2"},
                                         {4, "2:5020/1.5 1"}};
    EXPECT_EQ(m.subs, expected);
    EXPECT_EQ(m.Field(52), 0x02000000u | 0x1u);  // netmail type, local

    // A point as the addressee gives TOPT and no FMPT.
    MbArea* again = Open(kMbModeOpen, kMbOpenJam);
    ASSERT_NE(again, nullptr);
    MbHeader toPoint = MakeHeader("Me", "Point", "net");
    toPoint.origAddr = {2, 5020, 1, 0};
    toPoint.destAddr = {2, 5020, 2, 7};
    ASSERT_EQ(WriteNew(again, toPoint, "Hi\r"), 0);
    EXPECT_EQ(ReadWhole(again, 2).ctrl, "\x01INTL 2:5020/2 2:5020/1\x01TOPT 7");
    ASSERT_EQ(MbCloseArea(again), 0);

    // A local area (how the program opens JAM netmail) writes no addresses and no type bit.
    TempDir d2;
    std::string local = d2.File("local");
    MbArea* la = MbOpenArea(local.c_str(), kMbModeCreate, kMbOpenJam | kMbOpenLocal);
    ASSERT_NE(la, nullptr);
    EXPECT_EQ(la->kind, 3);
    ASSERT_EQ(WriteNew(la, h, "Hi\r"), 0);
    ReadBack lr = ReadWhole(la, 1);
    EXPECT_EQ(lr.ctrl, "");
    ASSERT_EQ(MbCloseArea(la), 0);
    RawHeader lm = ParseHeaderAt(ReadFileBytes(local + ".jhr"), 1024);
    EXPECT_EQ(lm.Sub(0), nullptr);
    EXPECT_EQ(lm.Sub(1), nullptr);
    EXPECT_EQ(lm.Field(52), 0x1u);
}

TEST_F(JamBaseTest, EchomailOriginAddressIsWrittenNewAndKeptAsFoundOnRewrite)
{
    BuildThree();  // echomail written without an origin address
    MbArea* area = Open();
    ASSERT_NE(area, nullptr);
    MbHeader h = MakeHeader("Dan", "All", "four");
    h.origAddr = {2, 5020, 9999, 1};
    ASSERT_EQ(WriteNew(area, h, "Fourth\r"), 0);

    // Marking read, with the origin the reader completed from the MSGID: a message that had no
    // origin-address subfield gets none, so its header is rewritten in place.
    const std::string before = ReadFileBytes(base + ".jhr");
    MbMessage* msg = MbOpenMessage(area, kMsgReadWrite, 1);
    ASSERT_NE(msg, nullptr);
    MbHeader r;
    ASSERT_NE(MbReadMessage(msg, &r, 0, 0, nullptr, 0, nullptr), 0xFFFFFFFFu);
    r.origAddr = {2, 5020, 1, 0};
    r.replies[7] = 1;
    ASSERT_EQ(MbWriteMessage(msg, 0, &r, nullptr, 0, 0, 0, nullptr), 0);
    MbCloseMessage(msg);
    ASSERT_EQ(MbCloseArea(area), 0);
    const std::string jhr = ReadFileBytes(base + ".jhr");
    EXPECT_EQ(jhr.size(), before.size());
    std::vector<RawIndexRecord> idx = ParseIndex(ReadFileBytes(base + ".jdx"));
    ASSERT_EQ(idx.size(), 4u);
    EXPECT_EQ(ParseHeaderAt(jhr, idx[0].offset).Sub(0), nullptr);
    EXPECT_EQ(ParseHeaderAt(jhr, idx[0].offset).Field(12), 1u);
    const RawHeader fourth = ParseHeaderAt(jhr, idx[3].offset);
    ASSERT_NE(fourth.Sub(0), nullptr);
    EXPECT_EQ(*fourth.Sub(0), "2:5020/9999.1");
    EXPECT_EQ(fourth.Sub(1), nullptr);
}

TEST_F(JamBaseTest, OnlyTheSeenByLinesThatEndTheTextAreControlData)
{
    MbArea* area = Open(kMbModeCreate);
    ASSERT_NE(area, nullptr);
    // A SEEN-BY line inside the body (a quoted message, a line typed so) is text; the block that
    // ends the text is the tosser's.
    const std::string body = "Look:\rSEEN-BY: 5020/1 typed\rend\r * Origin: o (2:5020/1)\r";
    ASSERT_EQ(WriteNew(area, MakeHeader("A", "B", "inside"), body + "SEEN-BY: 5020/2\r\x01PATH: 5020/2\r"), 0);
    ASSERT_EQ(MbCloseArea(area), 0);
    EXPECT_EQ(ReadFileBytes(base + ".jdt"), body);
    RawHeader m = ParseHeaderAt(ReadFileBytes(base + ".jhr"), 1024);
    ASSERT_EQ(m.subs.size(), 5u);
    EXPECT_EQ(m.subs[3], (RawSubfield{2001, "5020/2"}));
    EXPECT_EQ(m.subs[4], (RawSubfield{2002, "5020/2"}));
}

TEST_F(JamBaseTest, PathAndSeenByGoToSubfieldsAndComeBackAfterTheText)
{
    MbArea* area = Open(kMbModeCreate);
    ASSERT_NE(area, nullptr);
    const std::string text = "Hello\r\x01PATH: 5020/1\rSEEN-BY: 5020/1 2\r";
    ASSERT_EQ(WriteNew(area, MakeHeader("A", "B", "three lines"), text), 0);
    ASSERT_EQ(MbCloseArea(area), 0);

    EXPECT_EQ(ReadFileBytes(base + ".jdt"), "Hello\r");
    RawHeader m = ParseHeaderAt(ReadFileBytes(base + ".jhr"), 1024);
    ASSERT_EQ(m.subs.size(), 5u);
    EXPECT_EQ(m.subs[3], (RawSubfield{2002, "5020/1"}));
    EXPECT_EQ(m.subs[4], (RawSubfield{2001, "5020/1 2"}));

    area = Open();
    ASSERT_NE(area, nullptr);
    // Whatever the piece size, the whole text and trailer come back.
    for (uint32_t piece : {1u, 3u, 6u, 7u, 4096u}) {
        SCOPED_TRACE(piece);
        ReadBack r = ReadWhole(area, 1, piece);
        ASSERT_TRUE(r.ok);
        EXPECT_EQ(r.text, text);
    }
    MbMessage* msg = MbOpenMessage(area, kMsgRead, 1);
    ASSERT_NE(msg, nullptr);
    EXPECT_EQ(MbTextLength(msg), text.size());
    char buf[8];
    EXPECT_EQ(MbReadMessage(msg, nullptr, uint32_t(text.size()) + 5, 7, buf, 0, nullptr), 0u);  // past the end
    EXPECT_EQ(MbReadMessage(msg, nullptr, 4, 4, buf, 0, nullptr), 4u);  // across the seam
    EXPECT_EQ(std::string(buf), "o\r\x01P");
    MbCloseMessage(msg);
    ASSERT_EQ(MbCloseArea(area), 0);
}

TEST_F(JamBaseTest, UnterminatedLastLineGetsACarriageReturn)
{
    MbArea* area = Open(kMbModeCreate);
    ASSERT_NE(area, nullptr);
    ASSERT_EQ(WriteNew(area, MakeHeader("A", "B", "s"), "one\rtwo"), 0);
    ASSERT_EQ(WriteNew(area, MakeHeader("A", "B", "s"), ""), 0);
    ReadBack r = ReadWhole(area, 1);
    EXPECT_EQ(r.text, "one\rtwo\r");
    ReadBack empty = ReadWhole(area, 2);
    EXPECT_TRUE(empty.ok);
    EXPECT_EQ(empty.text, "");
    ASSERT_EQ(MbCloseArea(area), 0);
}

// --- Deleting, numbering, close --------------------------------------------------------------------

TEST_F(JamBaseTest, DeleteRemovesOnlyItsOwnIndexRecord)
{
    BuildThree();
    BaseFiles before = Snapshot(base);
    MbArea* area = Open();
    ASSERT_NE(area, nullptr);
    EXPECT_EQ(MbDeleteMessage(area, 4), -1);
    EXPECT_EQ(MbLastError, MB_ENOTFOUND);
    ASSERT_EQ(MbDeleteMessage(area, 2), 0);
    EXPECT_EQ(area->count, 2u);
    EXPECT_STREQ(ReadWhole(area, 1).header.subject, "one");
    EXPECT_STREQ(ReadWhole(area, 2).header.subject, "three");
    EXPECT_EQ(ReadWhole(area, 3).error, MB_ENOTFOUND);
    ASSERT_EQ(MbCloseArea(area), 0);

    BaseFiles after = Snapshot(base);
    ASSERT_EQ(after.File(".jdx").size(), before.File(".jdx").size());
    EXPECT_EQ(after.File(".jdx").substr(0, 8), before.File(".jdx").substr(0, 8));
    EXPECT_EQ(after.File(".jdx").substr(8, 8), std::string(8, '\xFF'));
    EXPECT_EQ(after.File(".jdx").substr(16, 8), before.File(".jdx").substr(16, 8));
    EXPECT_EQ(U32(after.File(".jhr"), 12), 2u);
    RawHeader dead = ParseHeaderAt(after.File(".jhr"), U32(before.File(".jdx"), 12));
    EXPECT_EQ(dead.Field(52) & 0x80000000u, 0x80000000u);
    EXPECT_EQ(dead.Field(64), 0u);
    EXPECT_EQ(after.File(".jdt"), before.File(".jdt"));
}

// Subjects of every message, as a handle lists them.
std::vector<std::string> Subjects(MbArea* area)
{
    std::vector<std::string> out;
    for (uint32_t n = 1; n <= area->count; ++n)
        out.push_back(ReadWhole(area, n).header.subject);
    return out;
}

TEST_F(JamBaseTest, SuccessiveDeletesKeepPositionsInStep)
{
    MbArea* area = Open(kMbModeCreate);
    ASSERT_NE(area, nullptr);
    for (const char* s : {"a", "b", "c", "d", "e", "f"})
        ASSERT_EQ(WriteNew(area, MakeHeader("A", "B", s), "t\r"), 0);
    // Deleting position n moves the next message into it: 2 and 3 remove b and d.
    ASSERT_EQ(MbDeleteMessage(area, 2), 0);
    ASSERT_EQ(MbDeleteMessage(area, 3), 0);
    EXPECT_EQ(area->count, 4u);
    EXPECT_EQ(Subjects(area), (std::vector<std::string>{"a", "c", "e", "f"}));
    EXPECT_EQ(MbNumberToId(area, 2), 3u);
    EXPECT_EQ(MbNumberToId(area, 3), 5u);
    ASSERT_EQ(MbDeleteMessage(area, 4), 0);  // the last one
    EXPECT_EQ(MbOpenMessage(area, kMsgRead, 4), nullptr);
    // A second handle that opens the files afresh sees the same.
    MbArea* fresh = Open();
    ASSERT_NE(fresh, nullptr);
    EXPECT_EQ(fresh->count, 3u);
    EXPECT_EQ(Subjects(fresh), (std::vector<std::string>{"a", "c", "e"}));
    ASSERT_EQ(MbCloseArea(fresh), 0);
    EXPECT_EQ(Subjects(area), (std::vector<std::string>{"a", "c", "e"}));
    ASSERT_EQ(MbCloseArea(area), 0);
}

TEST_F(JamBaseTest, CountAtOpenFollowsTheIndexWhenTheBaseHeaderLagsBehind)
{
    // A writer that dies before its last write, the base header, leaves an active count that
    // disagrees with the index: the count shown at open must already be the one the messages give.
    struct Case {
        const char* name;
        const char* ext;
        size_t offset;
        std::string bytes;
        std::vector<std::string> subjects;
    };
    const Case cases[] = {
        {"message added", ".jhr", 12, Le32(2), {"one", "two", "three"}},
        {"message removed from the index", ".jdx", 8, std::string(8, '\xFF'), {"one", "three"}},
        {"count above the index", ".jhr", 12, Le32(5), {"one", "two", "three"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir d;
        base = d.File("echo");
        BuildThree();
        Patch(base + c.ext, c.offset, c.bytes);
        MbArea* area = Open();
        ASSERT_NE(area, nullptr);
        const uint32_t atOpen = area->count;
        EXPECT_EQ(atOpen, c.subjects.size());
        EXPECT_EQ(Subjects(area), c.subjects);
        EXPECT_EQ(area->count, atOpen);
        ASSERT_EQ(MbCloseArea(area), 0);
        EXPECT_EQ(U32(ReadFileBytes(base + ".jhr"), 12), c.subjects.size());  // put right on close
    }
}

TEST_F(JamBaseTest, ADeletedHeaderTheIndexStillLeadsToIsSkipped)
{
    // Other writers delete by marking the header and may leave its index record pointing at it.
    // Normally they lower the active count too, and the open finds the two disagree; a count left
    // as it was cannot be told from a whole base until the deleted header is met.
    struct Case {
        const char* name;
        uint32_t activeCount;
        uint32_t countAtOpen;
    };
    for (const Case& c : {Case{"count lowered", 2, 2}, Case{"count left", 3, 3}}) {
        SCOPED_TRACE(c.name);
        TempDir d;
        base = d.File("echo");
        BuildThree();
        const uint32_t second = U32(ReadFileBytes(base + ".jdx"), 12);
        Patch(base + ".jhr", second + 52, Le32(ParseHeaderAt(ReadFileBytes(base + ".jhr"), second).Field(52) | 0x80000000u));
        Patch(base + ".jhr", 12, Le32(c.activeCount));
        MbArea* area = Open();
        ASSERT_NE(area, nullptr);
        EXPECT_EQ(area->count, c.countAtOpen);
        EXPECT_EQ(Subjects(area), (std::vector<std::string>{"one", "three"}));
        EXPECT_EQ(area->count, 2u);
        ASSERT_EQ(MbCloseArea(area), 0);

        area = Open();
        ASSERT_NE(area, nullptr);
        ASSERT_EQ(MbDeleteMessage(area, 2), 0);  // "three", not the deleted one
        EXPECT_EQ(Subjects(area), (std::vector<std::string>{"one"}));
        ASSERT_EQ(MbCloseArea(area), 0);
    }
}

TEST_F(JamBaseTest, IdsFollowTheBaseMessageNumber)
{
    MbArea* area = Open(kMbModeCreate);
    ASSERT_NE(area, nullptr);
    ASSERT_EQ(MbCloseArea(area), 0);
    Patch(base + ".jhr", 20, Le32(100));
    area = Open();
    ASSERT_NE(area, nullptr);
    for (const char* s : {"a", "b", "c"})
        ASSERT_EQ(WriteNew(area, MakeHeader("A", "B", s), "t\r"), 0);
    EXPECT_EQ(MbNumberToId(area, 0), 0u);
    EXPECT_EQ(MbNumberToId(area, 1), 100u);
    EXPECT_EQ(MbNumberToId(area, 2), 101u);
    EXPECT_EQ(MbNumberToId(area, 4), 0xFFFFFFFFu);
    EXPECT_EQ(MbIdToNumber(area, 101, kIdExact), 2u);
    ASSERT_EQ(MbDeleteMessage(area, 2), 0);

    struct Case {
        const char* name;
        uint32_t id;
        uint16_t mode;
        uint32_t number;
    };
    const Case cases[] = {
        {"stored id", 102, kIdExact, 2},        {"gap, exact", 101, kIdExact, 0},
        {"gap, following", 101, kIdFollowing, 2}, {"gap, preceding", 101, kIdPreceding, 1},
        {"below all, preceding", 99, kIdPreceding, 0}, {"below all, following", 99, kIdFollowing, 1},
        {"above all, following", 500, kIdFollowing, 2}, {"above all, preceding", 500, kIdPreceding, 2},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(MbIdToNumber(area, c.id, c.mode), c.number);
    }
    ASSERT_EQ(MbCloseArea(area), 0);
    std::string jhr = ReadFileBytes(base + ".jhr");
    std::vector<RawIndexRecord> idx = ParseIndex(ReadFileBytes(base + ".jdx"));
    ASSERT_EQ(idx.size(), 3u);
    EXPECT_EQ(ParseHeaderAt(jhr, idx[0].offset).Field(48), 100u);
    EXPECT_EQ(ParseHeaderAt(jhr, idx[2].offset).Field(48), 102u);
}

TEST_F(JamBaseTest, CloseWritesOnlyAChangedHighWaterMark)
{
    BuildThree();
    uint32_t counter = U32(ReadFileBytes(base + ".jhr"), 8);
    MbArea* area = Open();
    ASSERT_NE(area, nullptr);
    MbMessage* msg = MbOpenMessage(area, kMsgRead, 1);
    ASSERT_NE(msg, nullptr);
    EXPECT_EQ(MbCloseArea(area), -1);  // a message is still open
    EXPECT_EQ(MbLastError, MB_EOPENMSGS);
    MbCloseMessage(msg);
    EXPECT_EQ(MbStoreHighWater(area, 4), -1);
    EXPECT_EQ(MbStoreHighWater(area, 2), 0);
    EXPECT_EQ(MbQueryHighWater(area), 2u);
    ASSERT_EQ(MbCloseArea(area), 0);
    std::string jhr = ReadFileBytes(base + ".jhr");
    EXPECT_EQ(U32(jhr, 8), counter + 1);
    EXPECT_EQ(U32(jhr, 24), 2u);
    area = Open();
    ASSERT_NE(area, nullptr);
    EXPECT_EQ(MbQueryHighWater(area), 2u);
    EXPECT_EQ(ReadWhole(area, 1).text, "First\r");
    EXPECT_EQ(MbStoreHighWater(area, 2), 0);  // the same mark is no change
    ASSERT_EQ(MbCloseArea(area), 0);
    EXPECT_EQ(ReadFileBytes(base + ".jhr"), jhr);  // only read: not a byte written, same counter
}

TEST_F(JamBaseTest, RelativeNumbersMoveTheCurrentMessage)
{
    BuildThree();
    MbArea* area = Open();
    ASSERT_NE(area, nullptr);
    EXPECT_EQ(MbOpenMessage(area, kMsgRead, kMbPrevious), nullptr);  // nothing before the first
    EXPECT_EQ(MbLastError, MB_ENOTFOUND);
    struct Step {
        uint32_t number;
        const char* subject;
        uint32_t current;
    };
    for (const Step& s : {Step{2, "two", 2}, Step{kMbNext, "three", 3}, Step{kMbCurrent, "three", 3},
                          Step{kMbPrevious, "two", 2}, Step{kMbPrevious, "one", 1}}) {
        MbMessage* msg = MbOpenMessage(area, kMsgRead, s.number);
        ASSERT_NE(msg, nullptr);
        MbHeader h;
        MbReadMessage(msg, &h, 0, 0, nullptr, 0, nullptr);
        EXPECT_STREQ(h.subject, s.subject);
        EXPECT_EQ(area->current, s.current);
        MbCloseMessage(msg);
    }
    EXPECT_EQ(MbOpenMessage(area, kMsgRead, 0), nullptr);
    EXPECT_EQ(MbLastError, MB_ENOTFOUND);
    ASSERT_EQ(MbCloseArea(area), 0);
}

TEST_F(JamBaseTest, StaleAndForeignHandlesAreRejected)
{
    BuildThree();
    MbArea* area = Open();
    ASSERT_NE(area, nullptr);
    MbMessage* msg = MbOpenMessage(area, kMsgRead, 1);
    ASSERT_NE(msg, nullptr);
    char buf[4];
    EXPECT_EQ(MbWriteMessage(msg, 0, nullptr, "x", 1, 1, 0, nullptr), -1);  // read-only handle
    EXPECT_EQ(MbLastError, MB_EMODE);
    MbCloseMessage(msg);
    EXPECT_EQ(MbReadMessage(msg, nullptr, 0, 3, buf, 0, nullptr), 0xFFFFFFFFu);
    EXPECT_EQ(MbLastError, MB_EBADHANDLE);
    ASSERT_EQ(MbCloseArea(area), 0);
    EXPECT_EQ(MbNumberToId(area, 1), 0xFFFFFFFFu);
    EXPECT_EQ(MbLastError, MB_EBADHANDLE);
}

// --- Rewriting and replacing -----------------------------------------------------------------------

TEST_F(JamBaseTest, RewritingAHeaderInPlaceKeepsWhatItDoesNotOwn)
{
    // Marking a message read must not reorder, cut or drop anything: same place, same bytes.
    BuildThree();
    MbArea* area = Open();
    ASSERT_NE(area, nullptr);
    MbHeader h;
    {
        MbMessage* msg = MbOpenMessage(area, kMsgRead, 2);
        ASSERT_NE(msg, nullptr);
        MbReadMessage(msg, &h, 0, 0, nullptr, 0, nullptr);
        MbCloseMessage(msg);
    }
    ASSERT_EQ(MbCloseArea(area), 0);
    BaseFiles before = Snapshot(base);
    std::vector<RawIndexRecord> idx = ParseIndex(before.File(".jdx"));
    RawHeader old = ParseHeaderAt(before.File(".jhr"), idx[1].offset);

    area = Open();
    ASSERT_NE(area, nullptr);
    uint32_t plainHash = MbNameHash(area, 2);
    EXPECT_EQ(plainHash & 0x80000000u, 0u);
    h.attributes |= kAttrRcd;
    MbMessage* msg = MbOpenMessage(area, kMsgReadWrite, 2);
    ASSERT_NE(msg, nullptr);
    ASSERT_EQ(MbWriteMessage(msg, 0, &h, nullptr, 0, 0, 0, nullptr), 0);
    MbCloseMessage(msg);
    EXPECT_EQ(MbNameHash(area, 2), plainHash | 0x80000000u);
    ReadBack r = ReadWhole(area, 2);
    EXPECT_EQ(r.text, "Second\rSEEN-BY: 5020/1\r");
    EXPECT_EQ(r.ctrl, "\x01MSGID: 2:5020/1 00000002\x01REPLY: 2:5020/1 00000001");
    ASSERT_EQ(MbCloseArea(area), 0);

    BaseFiles after = Snapshot(base);
    EXPECT_EQ(after.File(".jhr").size(), before.File(".jhr").size());
    EXPECT_EQ(after.File(".jdt"), before.File(".jdt"));
    EXPECT_EQ(after.File(".jdx"), before.File(".jdx"));
    RawHeader now = ParseHeaderAt(after.File(".jhr"), idx[1].offset);
    EXPECT_EQ(now.subs, old.subs);
    EXPECT_EQ(now.Field(52), old.Field(52) | 0x8u);  // the read bit, nothing else
    EXPECT_EQ(now.Field(36), old.Field(36));
    EXPECT_EQ(now.Field(44), old.Field(44));
    EXPECT_EQ(now.Field(48), old.Field(48));
}

TEST_F(JamBaseTest, MarkingATossedBaseReadRewritesOnlyTheFixedHeaders)
{
    // A tosser keeps a Via line and TZUTC in plain kludge subfields and SEEN-BY as it likes; the
    // layer's own writer would store them otherwise. Changing the read count, the attributes or
    // the reply links must leave every subfield byte where it is and .jhr as long as it was.
    std::vector<testsupport::TRawJamMessage> tossed(3);
    for (size_t i = 0; i < tossed.size(); ++i) {
        const std::string n = std::to_string(i + 1);
        tossed[i].subfields = {{2, "Sender " + n},
                               {3, "All"},
                               {6, "Subject " + n},
                               {4, "2:5020/1 0000000" + n},
                               {2000, "TZUTC: 0300"},
                               {2000, "Via 2:5020/1 @20270103.010203 tosser"},
                               {2001, "5020/1 9999"},
                               {2002, "5020/1"}};
        tossed[i].text = "Body " + n + "\r";
        tossed[i].dateProcessed = 1700000100;
    }
    testsupport::WriteRawJamBase(base, tossed);
    BaseFiles before = Snapshot(base);
    std::vector<std::string> texts, ctrls;
    MbArea* area = Open();
    ASSERT_NE(area, nullptr);
    for (uint32_t n = 1; n <= 3; ++n) {
        ReadBack r = ReadWhole(area, n);
        texts.push_back(r.text);
        ctrls.push_back(r.ctrl);
        MbMessage* msg = MbOpenMessage(area, kMsgReadWrite, n);
        ASSERT_NE(msg, nullptr);
        MbHeader h;
        MbReadMessage(msg, &h, 0, 0, nullptr, 0, nullptr);
        h.replies[7] = 1;  // read
        h.attributes |= kAttrPvt;
        h.replyTo = n == 3 ? 2 : 0;
        ASSERT_EQ(MbWriteMessage(msg, 0, &h, nullptr, 0, 0, 0, nullptr), 0);
        MbCloseMessage(msg);
    }
    for (uint32_t n = 1; n <= 3; ++n) {
        ReadBack r = ReadWhole(area, n);
        EXPECT_EQ(r.text, texts[n - 1]);
        EXPECT_EQ(r.ctrl, ctrls[n - 1]);
        EXPECT_EQ(r.header.replies[7], 1u);
        EXPECT_EQ(r.header.attributes & kAttrPvt, kAttrPvt);
    }
    ASSERT_EQ(MbCloseArea(area), 0);

    BaseFiles after = Snapshot(base);
    ASSERT_EQ(after.File(".jhr").size(), before.File(".jhr").size());
    EXPECT_EQ(after.File(".jdt"), before.File(".jdt"));
    EXPECT_EQ(after.File(".jdx"), before.File(".jdx"));
    for (const RawIndexRecord& rec : ParseIndex(before.File(".jdx"))) {
        RawHeader was = ParseHeaderAt(before.File(".jhr"), rec.offset);
        RawHeader now = ParseHeaderAt(after.File(".jhr"), rec.offset);
        EXPECT_EQ(now.subs, was.subs);
        EXPECT_EQ(now.Field(8), was.Field(8));
        EXPECT_EQ(now.Field(12), 1u);
        EXPECT_EQ(now.Field(52), was.Field(52) | 0x4u);
        EXPECT_EQ(now.Field(44), was.Field(44));
        EXPECT_EQ(now.Field(60), was.Field(60));
        EXPECT_EQ(now.Field(64), was.Field(64));
    }
    EXPECT_EQ(ParseHeaderAt(after.File(".jhr"), ParseIndex(after.File(".jdx"))[2].offset).Field(24), 2u);
}

TEST_F(JamBaseTest, RewriteThatGrowsMovesTheHeaderAndKeepsUnknownSubfields)
{
    BuildThree();
    // Add a subfield of our own choosing that the conversion does not know (id 9, file attach),
    // as another program would have written it: rebuild message 1's header at the end of .jhr.
    std::string jhr = ReadFileBytes(base + ".jhr");
    std::string jdx = ReadFileBytes(base + ".jdx");
    RawHeader first = ParseHeaderAt(jhr, 1024);
    std::string moved = jhr.substr(1024, 76 + first.Field(8));
    std::string extra = std::string("\x09\x00\x00\x00", 4) + Le32(4) + "file";
    moved += extra;
    moved.replace(8, 4, Le32(first.Field(8) + uint32_t(extra.size())));
    uint32_t newOff = uint32_t(jhr.size());
    WriteFileBytes(base + ".jhr", jhr + moved);
    Patch(base + ".jdx", 4, Le32(newOff));

    MbArea* area = Open();
    ASSERT_NE(area, nullptr);
    MbMessage* msg = MbOpenMessage(area, kMsgReadWrite, 1);
    ASSERT_NE(msg, nullptr);
    MbHeader h;
    MbReadMessage(msg, &h, 0, 0, nullptr, 0, nullptr);
    std::strcpy(h.subject, "a much longer subject than before");
    ASSERT_EQ(MbWriteMessage(msg, 0, &h, nullptr, 0, 0, 0, nullptr), 0);
    MbCloseMessage(msg);
    EXPECT_EQ(area->count, 3u);
    ReadBack r = ReadWhole(area, 1);
    EXPECT_STREQ(r.header.subject, "a much longer subject than before");
    EXPECT_EQ(r.text, "First\r");
    ASSERT_EQ(MbCloseArea(area), 0);

    std::string after = ReadFileBytes(base + ".jhr");
    std::vector<RawIndexRecord> idx = ParseIndex(ReadFileBytes(base + ".jdx"));
    EXPECT_EQ(idx[0].offset, uint32_t(jhr.size() + moved.size()));  // appended
    RawHeader oldHdr = ParseHeaderAt(after, newOff);
    EXPECT_EQ(oldHdr.Field(52) & 0x80000000u, 0x80000000u);
    RawHeader newHdr = ParseHeaderAt(after, idx[0].offset);
    EXPECT_EQ(newHdr.Field(48), 1u);
    EXPECT_EQ(newHdr.Field(60), first.Field(60));  // same text
    EXPECT_EQ(newHdr.Field(64), first.Field(64));
    ASSERT_NE(newHdr.Sub(9), nullptr);
    EXPECT_EQ(*newHdr.Sub(9), "file");
    EXPECT_EQ(U32(after, 12), 3u);
}

TEST_F(JamBaseTest, ReplacingAMessageAppendsItAndReservesTheTotalLength)
{
    BuildThree();
    BaseFiles before = Snapshot(base);
    MbArea* area = Open();
    ASSERT_NE(area, nullptr);
    MbMessage* msg = MbOpenMessage(area, kMsgCreate, 3);
    ASSERT_NE(msg, nullptr);
    MbHeader h = MakeHeader("Cid", "Bob", "three, edited");
    const std::string text = "Edited\r";
    ASSERT_EQ(MbWriteMessage(msg, 0, &h, text.data(), uint32_t(text.size()), 20, 0, nullptr), 0);
    MbCloseMessage(msg);
    EXPECT_EQ(area->count, 3u);
    ReadBack r = ReadWhole(area, 3);
    EXPECT_STREQ(r.header.subject, "three, edited");
    EXPECT_EQ(r.text, text);
    ASSERT_EQ(MbCloseArea(area), 0);
    BaseFiles after = Snapshot(base);
    EXPECT_EQ(after.File(".jdt").size(), before.File(".jdt").size() + 20);  // text, then a NUL at the total length
    EXPECT_EQ(after.File(".jdt").substr(before.File(".jdt").size(), text.size()), text);
    EXPECT_EQ(after.File(".jdt").back(), '\0');
    std::vector<RawIndexRecord> idx = ParseIndex(after.File(".jdx"));
    EXPECT_EQ(idx[2].offset, uint32_t(before.File(".jhr").size()));
    EXPECT_EQ(ParseHeaderAt(after.File(".jhr"), U32(before.File(".jdx"), 20)).Field(52) & 0x80000000u, 0x80000000u);
}

// --- Locking ----------------------------------------------------------------------------------------

TEST_F(JamBaseTest, BaseLockExcludesASecondHandle)
{
    BuildThree();
    MbArea* a = Open();
    MbArea* b = Open();
    ASSERT_NE(a, nullptr);
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(MbNextId(a), 0u);
    EXPECT_EQ(MbLastError, MB_ENOLOCK);
    EXPECT_EQ(MbUnlockBase(a), -1);
    EXPECT_EQ(MbLastError, MB_ENOLOCK);
    ASSERT_EQ(MbLockBase(a), 0);
    EXPECT_EQ(a->locked, 1);
    EXPECT_EQ(MbNextId(a), 4u);
    EXPECT_EQ(MbLockBase(b), -1);
    EXPECT_EQ(MbLastError, MB_ELOCKED);
    EXPECT_EQ(MbDeleteMessage(b, 1), -1);
    EXPECT_EQ(MbLastError, MB_ELOCKED);
    EXPECT_EQ(MbDeleteMessage(a, 1), -1);  // not while the caller holds the lock itself
    // The holder writes without waiting for itself.
    EXPECT_EQ(WriteNew(a, MakeHeader("A", "B", "locked"), "x\r"), 0);
    ASSERT_EQ(MbUnlockBase(a), 0);
    EXPECT_EQ(MbDeleteMessage(b, 1), 0);
    // The second handle saw the first one's message added under the lock.
    EXPECT_EQ(b->count, 3u);
    EXPECT_STREQ(ReadWhole(b, 3).header.subject, "locked");
    ASSERT_EQ(MbCloseArea(a), 0);
    ASSERT_EQ(MbCloseArea(b), 0);
    EXPECT_EQ(U32(ReadFileBytes(base + ".jhr"), 12), 3u);  // a's stale count did not win
}

TEST_F(JamBaseTest, AReaderSeesWhatASecondHandleRewroteAfterItReadAhead)
{
    // The first handle reads the base in order, so the headers and texts after are read ahead; a
    // second handle then rewrites a header in place and gives another message a new text at the
    // end of .jdt. Opening those messages again must show the files as they are now: at once
    // when the second handle is this process's, a moment later when it is another program's.
    const std::string text3 = "Third, and longer than it was before\r";
    auto rewrite = [&text3](MbArea* b) {
        MbHeader h2 = ReadWhole(b, 2).header;
        h2.attributes |= kAttrRcd;
        std::strncpy(h2.subject, "TWO", sizeof h2.subject - 1);
        MbMessage* msg = MbOpenMessage(b, kMsgReadWrite, 2);
        bool ok = msg && MbWriteMessage(msg, 0, &h2, nullptr, 0, 0, 0, nullptr) == 0;
        MbCloseMessage(msg);
        MbHeader h3 = ReadWhole(b, 3).header;
        msg = MbOpenMessage(b, kMsgReadWrite, 3);
        ok = ok && msg
             && MbWriteMessage(msg, 0, &h3, text3.data(), uint32_t(text3.size()), uint32_t(text3.size()), 0, nullptr)
                    == 0;
        MbCloseMessage(msg);
        return MbCloseArea(b) == 0 && ok;
    };
    for (bool otherProcess : {false, true}) {
        SCOPED_TRACE(otherProcess ? "another process" : "this process");
        TempDir d;
        base = d.File("echo");
        BuildThree();
        MbArea* a = Open();
        ASSERT_NE(a, nullptr);
        for (uint32_t n = 1; n <= 2; ++n)
            ASSERT_TRUE(ReadWhole(a, n).ok) << n;

        if (otherProcess) {
            pid_t child = fork();
            ASSERT_GE(child, 0);
            if (child == 0) {
                MbArea* b = Open();
                _exit(b && rewrite(b) ? 0 : 1);
            }
            int status = 0;
            ASSERT_EQ(waitpid(child, &status, 0), child);
            ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
            usleep(50 * 1000);
        } else {
            MbArea* b = Open();
            ASSERT_NE(b, nullptr);
            ASSERT_TRUE(rewrite(b));
        }

        ReadBack r2 = ReadWhole(a, 2);
        ASSERT_TRUE(r2.ok);
        EXPECT_STREQ(r2.header.subject, "TWO");
        EXPECT_NE(r2.header.attributes & kAttrRcd, 0u);
        EXPECT_EQ(r2.text, "Second\rSEEN-BY: 5020/1\r");
        ReadBack r3 = ReadWhole(a, 3);
        ASSERT_TRUE(r3.ok);
        EXPECT_EQ(r3.text, text3);
        EXPECT_STREQ(ReadWhole(a, 1).header.subject, "one");
        ASSERT_EQ(MbCloseArea(a), 0);
    }
}

TEST_F(JamBaseTest, AReaderGoingThroughManyStretchesOfTheFilesGetsEveryMessageAsItIsNow)
{
    // Headers and texts of uneven sizes fill both files for many read-ahead stretches, so that
    // many messages lie across the end of one. Halfway through, a second handle rewrites the
    // subjects of the next forty messages in place and gives one of them a new text: the reader
    // must show each message as the files hold it now, the ones it had read ahead included.
    constexpr uint32_t kCount = 2400;
    std::vector<std::string> subjects, texts;
    MbArea* area = Open(kMbModeCreate);
    ASSERT_NE(area, nullptr);
    for (uint32_t n = 1; n <= kCount; ++n) {
        std::string seenBy = "SEEN-BY:";
        for (uint32_t k = 0; k <= (n * 7) % 60; ++k)
            seenBy += " 5020/" + std::to_string(100 + k);
        std::string text = "Line " + std::to_string(n) + "\r" + std::string((n * 397) % 2900, char('a' + n % 26))
                           + "\r" + seenBy + "\r";
        subjects.push_back("s" + std::to_string(n));
        texts.push_back(text);
        ASSERT_EQ(WriteNew(area, MakeHeader("Ann", "All", subjects.back().c_str()), text,
                           "\x01MSGID: 2:5020/1 " + std::to_string(n)),
                  0);
    }
    ASSERT_EQ(MbCloseArea(area), 0);
    // The reader's stretch is 256 KiB.
    ASSERT_GT(ReadFileBytes(base + ".jdt").size(), 8 * 262144u);
    ASSERT_GT(ReadFileBytes(base + ".jhr").size(), 2 * 262144u);

    MbArea* a = Open();
    ASSERT_NE(a, nullptr);
    auto expectAsWritten = [&](uint32_t n) {
        ReadBack r = ReadWhole(a, n, 65536);
        ASSERT_TRUE(r.ok) << n;
        EXPECT_STREQ(r.header.subject, subjects[n - 1].c_str()) << n;
        EXPECT_EQ(r.text, texts[n - 1]) << n;
        EXPECT_EQ(r.ctrl, "\x01MSGID: 2:5020/1 " + std::to_string(n)) << n;
    };
    for (uint32_t n = 1; n <= kCount / 2; ++n)
        expectAsWritten(n);

    MbArea* b = Open();
    ASSERT_NE(b, nullptr);
    for (uint32_t n = kCount / 2 + 1; n <= kCount / 2 + 40; ++n) {
        MbHeader h = ReadWhole(b, n).header;
        subjects[n - 1] = "S" + std::to_string(n);  // as long as before: rewritten in place
        std::strncpy(h.subject, subjects[n - 1].c_str(), sizeof h.subject - 1);
        MbMessage* msg = MbOpenMessage(b, kMsgReadWrite, n);
        ASSERT_NE(msg, nullptr);
        if (n == kCount / 2 + 20) {
            texts[n - 1] = "A new text, now at the end of the file\r";
            ASSERT_EQ(MbWriteMessage(msg, 0, &h, texts[n - 1].data(), uint32_t(texts[n - 1].size()),
                                     uint32_t(texts[n - 1].size()), 0, nullptr),
                      0);
        } else {
            ASSERT_EQ(MbWriteMessage(msg, 0, &h, nullptr, 0, 0, 0, nullptr), 0);
        }
        MbCloseMessage(msg);
    }
    ASSERT_EQ(MbCloseArea(b), 0);

    for (uint32_t n = kCount / 2 + 1; n <= kCount; ++n)
        expectAsWritten(n);
    ASSERT_EQ(MbCloseArea(a), 0);
}

// --- Failed writes ----------------------------------------------------------------------------------

struct WriteOp {
    const char* name;
    std::function<int16_t(MbArea*)> run;
};

const WriteOp kWriteOps[] = {
    {"new message",
     [](MbArea* a) { return WriteNew(a, MakeHeader("New", "All", "new"), "New text\r\x01PATH: 1/1\r", "\x01MSGID: 1:1/1 1"); }},
    {"rewrite that moves",
     [](MbArea* a) {
         MbMessage* m = MbOpenMessage(a, kMsgReadWrite, 2);
         if (!m)
             return int16_t(-2);
         MbHeader h = MakeHeader("Bob", "Ann", "a longer subject than two");
         int16_t rc = MbWriteMessage(m, 0, &h, "Changed\r", 8, 8, 0, nullptr);
         CloseKeepingError(m);
         return rc;
     }},
    {"replace", [](MbArea* a) {
         MbMessage* m = MbOpenMessage(a, kMsgCreate, 1);
         if (!m)
             return int16_t(-2);
         MbHeader h = MakeHeader("Ann", "All", "one again");
         int16_t rc = MbWriteMessage(m, 0, &h, "Again\r", 6, 30, 0, nullptr);
         CloseKeepingError(m);
         return rc;
     }},
    {"delete", [](MbArea* a) { return MbDeleteMessage(a, 2); }},
};

std::vector<ReadBack> ReadAll(const std::string& base)
{
    std::vector<ReadBack> out;
    MbArea* area = MbOpenArea(base.c_str(), kMbModeOpen, kMbOpenJam | kMbOpenEcho);
    EXPECT_NE(area, nullptr);
    if (!area)
        return out;
    for (uint32_t n = 1; n <= area->count; ++n)
        out.push_back(ReadWhole(area, n));
    MbCloseArea(area);
    return out;
}

void ExpectSameMessages(const std::vector<ReadBack>& a, const std::vector<ReadBack>& b)
{
    ASSERT_EQ(a.size(), b.size());
    for (size_t i = 0; i < a.size(); ++i) {
        SCOPED_TRACE(i + 1);
        EXPECT_TRUE(b[i].ok);
        EXPECT_STREQ(a[i].header.subject, b[i].header.subject);
        EXPECT_EQ(a[i].text, b[i].text);
        EXPECT_EQ(a[i].ctrl, b[i].ctrl);
    }
}

TEST_F(JamBaseTest, AFailedWriteLeavesTheFilesAsTheyWere)
{
    for (const WriteOp& op : kWriteOps) {
        SCOPED_TRACE(op.name);
        TempDir d;
        base = d.File("echo");
        BuildThree();
        const std::vector<ReadBack> messages = ReadAll(base);
        MbArea* area = nullptr;
        BaseFiles before;
        int16_t rc = 0;
        testsupport::ForEachFault(
            false, 19,
            [&] {
                area = Open();
                ASSERT_NE(area, nullptr);
                before = Snapshot(base);
            },
            [&] {
                rc = op.run(area);
                return rc == 0;
            },
            [&](const testsupport::FaultRun&) {
                EXPECT_EQ(rc, -1);
                EXPECT_EQ(MbLastError, MB_EWRITE);
                EXPECT_TRUE(Snapshot(base) == before) << "files changed by a failed write:\n"
                                                      << before.Differences(Snapshot(base));
                EXPECT_EQ(area->count, 3u);
                ASSERT_EQ(MbCloseArea(area), 0);
                area = nullptr;
                ExpectSameMessages(messages, ReadAll(base));
            });
        if (area) {
            ASSERT_EQ(MbCloseArea(area), 0);
        }
    }
}

TEST_F(JamBaseTest, AnInterruptedWriteLeavesAReadableBase)
{
    // From the n-th call on nothing reaches the disk, as if the machine had stopped there: the
    // base still opens and every message that was there reads the same.
    for (const WriteOp& op : kWriteOps) {
        SCOPED_TRACE(op.name);
        std::unique_ptr<TempDir> d;
        std::vector<ReadBack> messages;
        MbArea* area = nullptr;
        testsupport::ForEachFault(
            true, 7,
            [&] {
                d = std::make_unique<TempDir>();
                base = d->File("echo");
                BuildThree();
                messages = ReadAll(base);
                area = Open();
                ASSERT_NE(area, nullptr);
            },
            [&] { return op.run(area) == 0; },
            [&](const testsupport::FaultRun&) {
                // Drop the handle without its closing write, as a crash would.
                MbArea* fresh = Open();
                ASSERT_NE(fresh, nullptr);
                std::vector<ReadBack> now;
                for (uint32_t n = 1; n <= fresh->count; ++n)
                    now.push_back(ReadWhole(fresh, n));
                ASSERT_EQ(MbCloseArea(fresh), 0);
                ASSERT_EQ(MbCloseArea(area), 0);
                area = nullptr;
                if (std::string(op.name) == "new message") {
                    ASSERT_GE(now.size(), messages.size());
                    now.resize(messages.size());
                    ExpectSameMessages(messages, now);
                } else {
                    for (const auto& m : now)
                        EXPECT_TRUE(m.ok);
                }
            },
            false);
        if (area) {
            ASSERT_EQ(MbCloseArea(area), 0);
        }
    }
}

// --- Damaged files ----------------------------------------------------------------------------------

enum class Damage { Patch, Cut, Remove };

struct DamageCase {
    const char* name;
    const char* ext;
    Damage damage;
    size_t offset;      // Patch: where; Cut: the new size
    std::string bytes;  // Patch: what
    uint16_t openError; // expected error of opening the area (0: it opens)
    uint32_t count;     // messages listed
    uint16_t readError; // reading message 1 whole (0: it reads)
    const char* from;   // message 1's sender as read ("" when its subfields are gone)
    bool othersRead = true;  // messages 2 and 3 read whole
};

// The fixture from BuildThree: message 1 at .jhr 1024, its first subfield's length at 1024+76+4.
const DamageCase kDamageCases[] = {
    {"base header without signature", ".jhr", Damage::Patch, 0, "XAM", MB_EDAMAGED, 0, 0, ""},
    {"base header cut short", ".jhr", Damage::Cut, 700, "", MB_EDAMAGED, 0, 0, ""},
    {"message header without signature", ".jhr", Damage::Patch, 1024, "XYZ", 0, 3, MB_ENOTFOUND, ""},
    {"subfield length past the end", ".jhr", Damage::Patch, 1024 + 80, Le32(0x7FFFFF00), 0, 3, 0, ""},
    {"subfield length with bit 31", ".jhr", Damage::Patch, 1024 + 80, Le32(0x80000003), 0, 3, 0, ""},
    {"subfield total past the file", ".jhr", Damage::Patch, 1024 + 8, Le32(0xFFFFFFF0), 0, 3, 0, "Ann"},
    {"index record past the end of .jhr", ".jdx", Damage::Patch, 4, Le32(0x00F00000), 0, 2, 0, "Bob"},
    {"index record into the base header", ".jdx", Damage::Patch, 4, Le32(16), 0, 2, 0, "Bob"},
    {"index cut inside a record", ".jdx", Damage::Cut, 20, "", 0, 2, 0, "Ann"},
    {"text past the end of .jdt", ".jhr", Damage::Patch, 1024 + 64, Le32(0x00100000), 0, 3, MB_ENOTEXT, "Ann"},
    {"text offset wrapping around", ".jhr", Damage::Patch, 1024 + 60, Le32(0xFFFFFFF0), 0, 3, MB_ENOTEXT, "Ann"},
    {"active count garbage", ".jhr", Damage::Patch, 12, Le32(0xFFFFFFF0), 0, 3, 0, "Ann"},
    {".jdt missing", ".jdt", Damage::Remove, 0, "", 0, 3, MB_ENOTEXT, "Ann", false},
    {".jdx missing", ".jdx", Damage::Remove, 0, "", MB_ENOTFOUND, 0, 0, ""},
    {".jhr missing", ".jhr", Damage::Remove, 0, "", MB_ENOTFOUND, 0, 0, ""},
};

void PrintTo(const DamageCase& c, std::ostream* os) { *os << c.name; }

class JamDamagedFile : public JamBaseTest, public ::testing::WithParamInterface<DamageCase> {};

TEST_P(JamDamagedFile, IsReportedAndLeftUnchanged)
{
    const DamageCase& c = GetParam();
    BuildThree();
    std::string file = base + c.ext;
    switch (c.damage) {
    case Damage::Patch: Patch(file, c.offset, c.bytes); break;
    case Damage::Cut: WriteFileBytes(file, ReadFileBytes(file).substr(0, c.offset)); break;
    case Damage::Remove: platform::RemoveFile(file); break;
    }
    BaseFiles before = Snapshot(base);

    MbArea* area = Open(kMbModeOpenOrCreate);
    if (c.openError) {
        EXPECT_EQ(area, nullptr);
        EXPECT_EQ(MbLastError, c.openError);
        EXPECT_TRUE(Snapshot(base) == before);
        EXPECT_EQ(platform::FileExists(file), c.damage != Damage::Remove);  // nothing was created
        return;
    }
    ASSERT_NE(area, nullptr);
    ReadBack r = ReadWhole(area, 1);
    EXPECT_EQ(r.error, c.readError);
    EXPECT_EQ(area->count, c.count);
    if (!c.readError) {
        EXPECT_STREQ(r.header.fromName, c.from);
    }
    if (c.readError == MB_ENOTEXT) {
        // The header still reads, and no length is offered that the text file cannot back.
        MbMessage* msg = MbOpenMessage(area, kMsgRead, 1);
        ASSERT_NE(msg, nullptr);
        MbHeader h;
        EXPECT_EQ(MbReadMessage(msg, &h, 0, 0, nullptr, 0, nullptr), 0u);
        EXPECT_STREQ(h.fromName, c.from);
        EXPECT_EQ(MbTextLength(msg), 0u);  // this message has no SEEN-BY or PATH
        EXPECT_EQ(MbLastError, MB_ENOTEXT);
        MbCloseMessage(msg);
    }
    for (uint32_t n = 2; n <= area->count; ++n) {
        ReadBack other = ReadWhole(area, n);
        EXPECT_EQ(other.ok, c.othersRead) << n;
        EXPECT_NE(other.header.fromName[0], '\0') << n;
    }
    EXPECT_TRUE(Snapshot(base) == before) << "reading changed the files";
    ASSERT_EQ(MbCloseArea(area), 0);
    // Closing writes the base header only; the index and the texts stay as they were.
    BaseFiles closed = Snapshot(base);
    EXPECT_EQ(closed.File(".jdx"), before.File(".jdx"));
    EXPECT_EQ(closed.File(".jdt"), before.File(".jdt"));
    EXPECT_EQ(closed.File(".jhr").substr(1024), before.File(".jhr").substr(1024));
}

INSTANTIATE_TEST_SUITE_P(Rows, JamDamagedFile, ::testing::ValuesIn(kDamageCases),
                         [](const ::testing::TestParamInfo<DamageCase>& info) {
                             std::string name;
                             for (const char* p = info.param.name; *p; ++p)
                                 name += std::isalnum(static_cast<unsigned char>(*p)) ? *p : '_';
                             return name;
                         });

TEST_F(JamBaseTest, BaseWithoutTextFileTakesNoNewText)
{
    BuildThree();
    platform::RemoveFile(base + ".jdt");
    MbArea* area = Open();
    ASSERT_NE(area, nullptr);
    BaseFiles before = Snapshot(base);
    EXPECT_EQ(WriteNew(area, MakeHeader("A", "B", "c"), "text\r"), -1);
    EXPECT_EQ(MbLastError, MB_EDAMAGED);
    EXPECT_TRUE(Snapshot(base) == before);
    EXPECT_FALSE(platform::FileExists(base + ".jdt"));
    ASSERT_EQ(MbCloseArea(area), 0);
}

// --- Open modes ---------------------------------------------------------------------------------------

TEST_F(JamBaseTest, OpenModes)
{
    EXPECT_EQ(Open(kMbModeOpen), nullptr);
    EXPECT_EQ(MbLastError, MB_ENOTFOUND);
    EXPECT_FALSE(platform::FileExists(base + ".jhr"));

    MbArea* area = Open(kMbModeOpenOrCreate);
    ASSERT_NE(area, nullptr);
    ASSERT_EQ(WriteNew(area, MakeHeader("A", "B", "kept"), "x\r"), 0);
    ASSERT_EQ(MbCloseArea(area), 0);
    area = Open(kMbModeOpenOrCreate);
    ASSERT_NE(area, nullptr);
    EXPECT_EQ(area->count, 1u);
    ASSERT_EQ(MbCloseArea(area), 0);

    // Upper-case extensions written elsewhere are found.
    for (const char* ext : {"jhr", "jdt", "jdx"}) {
        std::string upper = ext;
        for (char& ch : upper)
            ch = char(std::toupper(static_cast<unsigned char>(ch)));
        ASSERT_TRUE(platform::RenameFile(base + "." + ext, base + "." + upper));
    }
    area = Open(kMbModeOpenOrCreate);
    ASSERT_NE(area, nullptr);
    EXPECT_STREQ(ReadWhole(area, 1).header.subject, "kept");
    ASSERT_EQ(MbCloseArea(area), 0);

    area = Open(kMbModeCreate);  // empties the base
    ASSERT_NE(area, nullptr);
    EXPECT_EQ(area->count, 0u);
    ASSERT_EQ(MbCloseArea(area), 0);
    EXPECT_EQ(ReadFileBytes(base + ".JDX"), "");
}

// --- Real bases ----------------------------------------------------------------------------------------

struct RealBase {
    const char* name;
    const char* dir;
    const char* file;
    uint32_t count;
    uint32_t spot;        // the message checked
    const char* from;
    const char* to;
    const char* subject;
    const char* text;     // nullptr: the base has no text file
    const char* ctrlField; // a field the control string holds
    uint32_t attributes;  // MbHeader bits expected set
};

const RealBase kRealBases[] = {
    {"elebbs", "bbs-samples", "elebbs", 4, 2, "MIKE KRUEGER", "MIKE KRUEGER", "Test",
     "* In a message originally to All, MIKE KRUEGER said:\r\r > TestMail\r\rPrivate Reply\r\r",
     "\x01REPLY: 100:213/50.12 00afd000", kAttrPvt | kAttrLoc},
    {"general", "bbs-samples", "general", 4, 2, "omnibrain", "All", "Hello All", "Hello World\r",
     "\x01TZUTC: 0200", kAttrLoc},
    {"ra", "bbs-samples", "ra", 3, 3, "Mike Krueger", "SysOp", "Private", "Private Message\r",
     "\x01PID: RA 2.62.1", kAttrLoc},
    {"blog_header_only", "ru.blog.mithgol", "BLOG-MTW", 9151, 1, "Mithgol the Webmaster", "All", nullptr, nullptr,
     "\x01" "CHRS: CP866 2", 0},
};

void PrintTo(const RealBase& c, std::ostream* os) { *os << c.name; }

class JamRealBase : public JamBaseTest, public ::testing::WithParamInterface<RealBase> {};

TEST_P(JamRealBase, OpensAndReads)
{
    const RealBase& c = GetParam();
    // Work on a copy: closing a base writes its header.
    std::string src = std::string(LV_SHARED_DATA) + "/bases/jam/" + c.dir + "/" + c.file;
    base = dir.File(c.file);
    for (const char* ext : {".jhr", ".jdt", ".jdx", ".jlr"})
        if (platform::FileExists(src + ext))
            testsupport::CopyFile(src + ext, base + ext);
    MbArea* area = Open(kMbModeOpenOrCreate);
    ASSERT_NE(area, nullptr);
    EXPECT_EQ(area->highest, c.count);
    uint32_t readable = 0;
    for (uint32_t n = 1; n <= c.count; ++n) {
        MbMessage* msg = MbOpenMessage(area, kMsgRead, n);
        ASSERT_NE(msg, nullptr) << n;
        MbHeader h;
        if (MbReadMessage(msg, &h, 0, 0, nullptr, 0, nullptr) == 0 && h.fromName[0])
            ++readable;
        MbCloseMessage(msg);
    }
    EXPECT_EQ(readable, c.count);
    EXPECT_EQ(area->count, c.count);
    EXPECT_EQ(MbNumberToId(area, c.count), c.count);  // base message number 1

    ReadBack r = ReadWhole(area, c.spot);
    EXPECT_STREQ(r.header.fromName, c.from);
    EXPECT_STREQ(r.header.toName, c.to);
    if (c.subject) {
        EXPECT_STREQ(r.header.subject, c.subject);
    }
    if (c.text) {
        ASSERT_TRUE(r.ok);
        EXPECT_EQ(r.text, c.text);
    } else {
        EXPECT_EQ(r.error, MB_ENOTEXT);  // texts are not there to read
        // What follows the text is kept in the headers and still reads: message 729 is the first
        // of the 9 with SEEN-BY and PATH subfields.
        MbMessage* m = MbOpenMessage(area, kMsgRead, 729);
        ASSERT_NE(m, nullptr);
        const uint32_t len = MbTextLength(m);
        EXPECT_EQ(MbLastError, MB_ENOTEXT);
        ASSERT_GT(len, 0u);
        std::string trailer(len + 1, '\0');
        EXPECT_EQ(MbReadMessage(m, nullptr, 0, len, trailer.data(), 0, nullptr), len);
        EXPECT_EQ(MbLastError, MB_ENOTEXT);
        trailer.resize(len);
        EXPECT_EQ(trailer.rfind("SEEN-BY: ", 0), 0u) << trailer;
        EXPECT_NE(trailer.find("\r\x01PATH: "), std::string::npos) << trailer;
        MbCloseMessage(m);
    }
    EXPECT_EQ(r.header.attributes & c.attributes, c.attributes);
    MbMessage* msg = MbOpenMessage(area, kMsgRead, c.spot);
    ASSERT_NE(msg, nullptr);
    char ctrl[1024];
    MbHeader h;
    MbReadMessage(msg, &h, 0, 0, nullptr, sizeof ctrl - 1, ctrl);
    EXPECT_NE(std::string(ctrl).find(c.ctrlField), std::string::npos) << ctrl;
    MbCloseMessage(msg);
    ASSERT_EQ(MbCloseArea(area), 0);
}

INSTANTIATE_TEST_SUITE_P(SharedData, JamRealBase, ::testing::ValuesIn(kRealBases),
                         [](const ::testing::TestParamInfo<RealBase>& info) { return std::string(info.param.name); });

TEST_F(JamBaseTest, RealBaseFieldsSpotCheck)
{
    // Message 1 of the header-only base and the reply chain of the EleBBS base.
    std::string blog = std::string(LV_SHARED_DATA) + "/bases/jam/ru.blog.mithgol/BLOG-MTW";
    base = dir.File("BLOG-MTW");
    testsupport::CopyFile(blog + ".jhr", base + ".jhr");
    testsupport::CopyFile(blog + ".jdx", base + ".jdx");
    MbArea* area = Open();
    ASSERT_NE(area, nullptr);
    EXPECT_EQ(MbQueryHighWater(area), 199u);
    ReadBack r = ReadWhole(area, 1);
    EXPECT_EQ(r.header.origAddr, (TFidoAddr{2, 5063, 88, 0}));
    EXPECT_EQ(r.header.written, (DosStamp{uint16_t((27 << 9) | (3 << 5) | 17), uint16_t((10 << 11) | (23 << 5) | 10)}));
    EXPECT_STREQ(r.header.asciiDate, "17 Mar 07  10:23:20");
    EXPECT_EQ(r.header.replies[7], 3u);  // times read
    MbMessage* msg = MbOpenMessage(area, kMsgRead, 1);
    ASSERT_NE(msg, nullptr);
    std::vector<char> ctrl(MbControlLength(msg) + 1);
    MbReadMessage(msg, nullptr, 0, 0, nullptr, uint32_t(ctrl.size() - 1), ctrl.data());
    EXPECT_STREQ(ctrl.data(), "\x01MSGID: 2:5063/88 45fb9778\x01PID: GED+W32 1.1.5-b20060515\x01" "CHRS: CP866 2");
    MbCloseMessage(msg);
    ASSERT_EQ(MbCloseArea(area), 0);

    std::string ele = std::string(LV_SHARED_DATA) + "/bases/jam/bbs-samples/elebbs";
    base = dir.File("elebbs");
    for (const char* ext : {".jhr", ".jdt", ".jdx"})
        testsupport::CopyFile(ele + ext, base + ext);
    area = Open();
    ASSERT_NE(area, nullptr);
    ReadBack second = ReadWhole(area, 2);
    EXPECT_EQ(second.header.replyTo, 1u);
    EXPECT_EQ(second.header.replies[0], 0u);  // first reply
    EXPECT_EQ(second.header.replies[8], 3u);  // next reply in the thread
    EXPECT_EQ(ReadWhole(area, 3).header.replies[0], 4u);
    EXPECT_EQ(ReadWhole(area, 1).header.replies[0], 2u);
    ASSERT_EQ(MbCloseArea(area), 0);
}

}  // namespace
