// The *.msg directory base: scanning and numbering, header and kludge conversion on read and
// write, long texts, the high-water marker, damaged files and write failures.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "msgbase/Control.h"
#include "msgbase/MsgBase.h"
#include "platform/Bytes.h"
#include "support/BaseKit.h"
#include "support/FaultInjection.h"
#include "support/TempDir.h"

using namespace std::string_literals;
using testsupport::ReadFileBytes;
using testsupport::TempDir;
using testsupport::WriteFileBytes;

namespace {

const std::string kMarker = "-=|\xA0SquishMail\xA0|=-";

// A stored header built byte by byte, independent of the code under test.
struct Raw {
    std::string from = "Ivan Petrov", to = "All", subject = "Hello", date = "05 Feb 02  13:04:08";
    uint16_t timesRead = 0, destNode = 2, origNode = 1, cost = 0, origNet = 5020, destNet = 5020;
    uint16_t wDate = 0, wTime = 0, aDate = 0, aTime = 0, replyTo = 0, attr = 0, nextReply = 0;

    std::string Bytes(const std::string& text = "") const
    {
        std::string b(190, '\0');
        auto put = [&b](size_t off, size_t size, const std::string& s) {
            b.replace(off, std::min(size, s.size()), s.substr(0, size));
        };
        auto* p = reinterpret_cast<unsigned char*>(b.data());
        put(0, 36, from);
        put(36, 36, to);
        put(72, 72, subject);
        put(144, 20, date);
        platform::Put16LE(p + 164, timesRead);
        platform::Put16LE(p + 166, destNode);
        platform::Put16LE(p + 168, origNode);
        platform::Put16LE(p + 170, cost);
        platform::Put16LE(p + 172, origNet);
        platform::Put16LE(p + 174, destNet);
        platform::Put16LE(p + 176, wDate);
        platform::Put16LE(p + 178, wTime);
        platform::Put16LE(p + 180, aDate);
        platform::Put16LE(p + 182, aTime);
        platform::Put16LE(p + 184, replyTo);
        platform::Put16LE(p + 186, attr);
        platform::Put16LE(p + 188, nextReply);
        return b + text;
    }
};

uint16_t Get16(const std::string& b, size_t off)
{
    return platform::Get16LE(reinterpret_cast<const unsigned char*>(b.data()) + off);
}

MbHeader Header(TFidoAddr orig, TFidoAddr dest)
{
    MbHeader h = testsupport::MakeHeader("Ivan Petrov", "Sergey", "Test");
    h.origAddr = orig;
    h.destAddr = dest;
    h.arrived = h.written;
    h.attributes = kAttrLoc | kAttrPvt;
    return h;
}

struct ReadBack {
    MbHeader header;
    std::string text;
    std::string ctrl;
    uint32_t result = 0;
};

class MsgDir : public ::testing::Test {
protected:
    void SetUp() override { MbDefaultZone = 2; }
    void TearDown() override
    {
        for (MbArea* a : m_open)
            MbCloseArea(a);
    }

    MbArea* Open(uint16_t flags = kMbOpenMsgDir, uint16_t mode = kMbModeOpenOrCreate,
                 const std::string& sub = "area")
    {
        MbArea* a = MbOpenArea(Dir(sub).c_str(), mode, flags);
        if (a)
            m_open.push_back(a);
        return a;
    }
    int16_t Close(MbArea* a)
    {
        int16_t r = MbCloseArea(a);
        if (r == 0)
            m_open.erase(std::find(m_open.begin(), m_open.end(), a));
        return r;
    }
    std::string Dir(const std::string& sub = "area") const { return m_tmp.File(sub); }
    std::string File(const std::string& name, const std::string& sub = "area") const
    {
        return Dir(sub) + "/" + name;
    }
    void Put(const std::string& name, const std::string& bytes)
    {
        std::filesystem::create_directories(Dir());
        WriteFileBytes(File(name), bytes);
    }

    // Creates a message and returns its file number (0 on failure).
    uint32_t Create(MbArea* a, const MbHeader& h, const std::string& text, const std::string& ctrl = "")
    {
        MbMessage* m = MbOpenMessage(a, kMsgCreate, 0);
        if (!m)
            return 0;
        int16_t r = MbWriteMessage(m, 0, &h, text.c_str(), uint32_t(text.size()), uint32_t(text.size()),
                                   ctrl.empty() ? 0 : uint32_t(ctrl.size() + 1),
                                   ctrl.empty() ? nullptr : ctrl.c_str());
        // A new message gets its file number when it is whole.
        uint32_t n = a->current;
        MbCloseMessage(m);
        return r == 0 ? n : 0;
    }

    ReadBack Read(MbArea* a, uint32_t number)
    {
        ReadBack rb;
        MbMessage* m = MbOpenMessage(a, kMsgRead, number);
        EXPECT_NE(m, nullptr) << "message " << number << " error " << MbLastError;
        if (!m)
            return rb;
        uint32_t len = MbTextLength(m);
        uint32_t clen = MbControlLength(m);
        std::vector<char> text(len + 1, 'x'), ctrl(clen + 1, 'x');
        rb.result = MbReadMessage(m, &rb.header, 0, len, text.data(), clen, ctrl.data());
        if (rb.result != 0xFFFFFFFFu) {
            rb.text.assign(text.data(), rb.result);
            rb.ctrl = ctrl.data();
        }
        MbCloseMessage(m);
        return rb;
    }

    std::vector<uint32_t> Numbers(MbArea* a)
    {
        std::vector<uint32_t> v;
        for (uint32_t i = 1; i <= a->count; ++i)
            v.push_back(MbNumberToId(a, i));
        return v;
    }

    TempDir m_tmp;
    std::vector<MbArea*> m_open;
};

// ---- Opening and scanning ----

TEST_F(MsgDir, ScanListsOnlyMessageFiles)
{
    Put("3.MSG", Raw().Bytes("three"));
    Put("12.msg", Raw().Bytes("twelve"));
    Put("5.msg", Raw().Bytes());
    Put("17.msg", std::string(150, 'x'));      // shorter than a header
    Put("abc.msg", Raw().Bytes());             // no number
    Put("0.msg", Raw().Bytes());               // number 0
    Put("65536.msg", Raw().Bytes());           // 0 after truncation to 16 bits
    Put("65539.msg", Raw().Bytes());           // 3 again: listed once
    Put("8.txt", Raw().Bytes());
    std::filesystem::create_directories(File("7.msg"));

    MbArea* a = Open();
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(Numbers(a), (std::vector<uint32_t>{3, 5, 12}));
    EXPECT_EQ(a->count, 3u);
    EXPECT_EQ(a->highest, 12u);
    EXPECT_EQ(a->kind, 0);
    EXPECT_EQ(a->type, 0);
    EXPECT_EQ(Read(a, 1).text, "three");  // 3.MSG found whatever its case
}

TEST_F(MsgDir, IdToNumberModes)
{
    for (const char* n : {"3.msg", "5.msg", "12.msg"})
        Put(n, Raw().Bytes());
    MbArea* a = Open();
    ASSERT_NE(a, nullptr);
    struct Case {
        uint32_t id;
        uint16_t mode;
        uint32_t expected;
    } cases[] = {
        {5, kIdExact, 2},     {4, kIdExact, 0},      {4, kIdFollowing, 2}, {4, kIdPreceding, 1},
        {13, kIdFollowing, 0}, {13, kIdPreceding, 3}, {2, kIdPreceding, 0}, {2, kIdFollowing, 1},
        {12, kIdPreceding, 3}, {3, kIdFollowing, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("id " + std::to_string(c.id) + " mode " + std::to_string(c.mode));
        MbLastError = 99;
        EXPECT_EQ(MbIdToNumber(a, c.id, c.mode), c.expected);
        EXPECT_EQ(MbLastError, c.expected ? MB_OK : MB_ENOTFOUND);
    }
    EXPECT_EQ(MbNumberToId(a, 3), 12u);
    EXPECT_EQ(MbNumberToId(a, 4), 0xFFFFFFFFu);
    EXPECT_EQ(MbLastError, MB_ENOTFOUND);
    EXPECT_EQ(MbNumberToId(a, 0), 0xFFFFFFFFu);
}

TEST_F(MsgDir, OpenAreaPaths)
{
    // Mode 0 does not create.
    EXPECT_EQ(MbOpenArea(Dir("missing").c_str(), kMbModeOpen, kMbOpenMsgDir), nullptr);
    EXPECT_EQ(MbLastError, MB_ENOTFOUND);
    EXPECT_FALSE(std::filesystem::exists(Dir("missing")));

    // Mode 2 makes the area's own folder in one that exists; a trailing separator is accepted.
    std::filesystem::create_directories(Dir("net"));
    MbArea* a = Open(kMbOpenMsgDir, kMbModeOpenOrCreate, "net/mail/");
    ASSERT_NE(a, nullptr);
    EXPECT_TRUE(std::filesystem::is_directory(Dir("net/mail")));
    EXPECT_EQ(a->count, 0u);

    // Nothing is made under a parent folder that does not exist.
    EXPECT_EQ(MbOpenArea(Dir("K:/POST/NETMAIL").c_str(), kMbModeOpenOrCreate, kMbOpenMsgDir), nullptr);
    EXPECT_EQ(MbLastError, MB_ENOTFOUND);
    EXPECT_FALSE(std::filesystem::exists(Dir("K:")));

    // A level that is a file.
    WriteFileBytes(Dir("plain"), "x");
    EXPECT_EQ(MbOpenArea(Dir("plain/sub").c_str(), kMbModeOpenOrCreate, kMbOpenMsgDir), nullptr);
    EXPECT_EQ(MbLastError, MB_ENOTFOUND);

    // The directory found ignoring case also takes new messages.
    std::filesystem::create_directories(Dir("echo"));
    WriteFileBytes(File("1.MSG", "echo"), Raw().Bytes("old"));
    MbArea* upper = Open(kMbOpenMsgDir, kMbModeOpen, "ECHO");
    ASSERT_NE(upper, nullptr);
    EXPECT_EQ(upper->count, 1u);
    EXPECT_EQ(Create(upper, Header({2, 5020, 1, 0}, {2, 5020, 2, 0}), "new"), 2u);
    EXPECT_TRUE(std::filesystem::exists(File("2.msg", "echo")));

    EXPECT_EQ(MbOpenArea("", kMbModeOpenOrCreate, kMbOpenMsgDir), nullptr);
    EXPECT_EQ(MbLastError, MB_EBADARG);
}

TEST_F(MsgDir, DirectoryPathIsLimitedTo79Characters)
{
    // Build names so that the path with its separator is exactly 79 and 80 characters.
    const std::string base = m_tmp.Path() + "/";
    ASSERT_LT(base.size(), 70u);
    const std::string fits = base + std::string(78 - base.size(), 'a');       // + "/" = 79
    const std::string tooLong = base + std::string(79 - base.size(), 'b');    // + "/" = 80
    MbArea* ok = MbOpenArea(fits.c_str(), kMbModeOpenOrCreate, kMbOpenMsgDir);
    ASSERT_NE(ok, nullptr);
    m_open.push_back(ok);
    EXPECT_EQ(MbOpenArea(tooLong.c_str(), kMbModeOpenOrCreate, kMbOpenMsgDir), nullptr);
    EXPECT_EQ(MbLastError, MB_EBADARG);
    EXPECT_FALSE(std::filesystem::exists(tooLong));
    // Also when the directory exists: it must not be opened under a cut name.
    std::filesystem::create_directories(tooLong);
    EXPECT_EQ(MbOpenArea(tooLong.c_str(), kMbModeOpen, kMbOpenMsgDir), nullptr);
    EXPECT_EQ(MbLastError, MB_EBADARG);
}

// ---- Numbering ----

TEST_F(MsgDir, FirstNewMessageNetmailAndEchomail)
{
    MbArea* net = Open(kMbOpenMsgDir, kMbModeOpenOrCreate, "net");
    ASSERT_NE(net, nullptr);
    EXPECT_EQ(Create(net, Header({2, 5020, 1, 0}, {2, 5020, 2, 0}), "a"), 1u);
    EXPECT_TRUE(std::filesystem::exists(File("1.msg", "net")));

    MbArea* echo = Open(kMbOpenMsgDir | kMbOpenEcho, kMbModeOpenOrCreate, "echo");
    ASSERT_NE(echo, nullptr);
    EXPECT_EQ(echo->kind, 1);
    EXPECT_EQ(Create(echo, Header({2, 5020, 1, 0}, {0, 0, 0, 0}), "a"), 2u);
    EXPECT_EQ(Create(echo, Header({2, 5020, 1, 0}, {0, 0, 0, 0}), "b"), 3u);
    EXPECT_FALSE(std::filesystem::exists(File("1.msg", "echo")));
    EXPECT_EQ(Numbers(echo), (std::vector<uint32_t>{2, 3}));
}

TEST_F(MsgDir, NumberingAfterDeletes)
{
    MbArea* a = Open();
    ASSERT_NE(a, nullptr);
    for (int i = 1; i <= 4; ++i)
        ASSERT_EQ(Create(a, Header({2, 5020, 1, 0}, {2, 5020, 2, 0}), "t" + std::to_string(i)), uint32_t(i));

    ASSERT_EQ(MbDeleteMessage(a, 2), 0);  // interface number 2 = file 2
    EXPECT_FALSE(std::filesystem::exists(File("2.msg")));
    EXPECT_EQ(Numbers(a), (std::vector<uint32_t>{1, 3, 4}));
    EXPECT_EQ(Read(a, 2).text, "t3"s + '\0');  // number 2 now names file 3

    ASSERT_EQ(MbDeleteMessage(a, 3), 0);  // the highest (file 4)
    EXPECT_EQ(a->highest, 3u);
    EXPECT_EQ(a->count, 2u);
    EXPECT_EQ(Create(a, Header({2, 5020, 1, 0}, {2, 5020, 2, 0}), "new"), 4u);

    // Not listed: error 5, nothing changes.
    EXPECT_EQ(MbDeleteMessage(a, 77), -1);
    EXPECT_EQ(MbLastError, MB_ENOTFOUND);
    EXPECT_EQ(a->count, 3u);

    for (uint32_t n : {4u, 3u, 1u})
        ASSERT_EQ(MbDeleteMessage(a, MbIdToNumber(a, n, kIdExact)), 0) << n;
    EXPECT_EQ(a->count, 0u);
    EXPECT_EQ(a->highest, 0u);
}

TEST_F(MsgDir, FailedDeleteKeepsListAndFile)
{
    MbArea* a = Open();
    ASSERT_NE(a, nullptr);
    ASSERT_EQ(Create(a, Header({2, 5020, 1, 0}, {2, 5020, 2, 0}), "x"), 1u);
    {
        testsupport::FaultInjector fail(1, false);
        EXPECT_EQ(MbDeleteMessage(a, 1), -1);
        EXPECT_TRUE(fail.Fired());
    }
    EXPECT_EQ(MbLastError, MB_ENOTFOUND);
    EXPECT_EQ(a->count, 1u);
    EXPECT_TRUE(std::filesystem::exists(File("1.msg")));
    EXPECT_EQ(Read(a, 1).text, "x"s + '\0');
}

TEST_F(MsgDir, NewMessageSeesFilesOtherProgramsWrote)
{
    MbArea* a = Open();
    ASSERT_NE(a, nullptr);
    ASSERT_EQ(Create(a, Header({2, 5020, 1, 0}, {2, 5020, 2, 0}), "ours"), 1u);
    Put("2.msg", Raw().Bytes("tosser"));
    Put("3.msg", std::string(20, 'z'));  // too short to list, but somebody's file
    EXPECT_EQ(Create(a, Header({2, 5020, 1, 0}, {2, 5020, 2, 0}), "ours again"), 4u);
    EXPECT_EQ(Numbers(a), (std::vector<uint32_t>{1, 2, 4}));
    EXPECT_EQ(ReadFileBytes(File("3.msg")), std::string(20, 'z'));
    EXPECT_EQ(Read(a, 2).text, "tosser");
}

TEST_F(MsgDir, OpenMessageNumbersAndModes)
{
    for (const char* n : {"3.msg", "5.msg", "12.msg"})
        Put(n, Raw().Bytes(n));
    MbArea* a = Open();
    ASSERT_NE(a, nullptr);

    EXPECT_EQ(MbOpenMessage(a, kMsgRead, 4), nullptr);  // neither an index nor a listed file
    EXPECT_EQ(MbLastError, MB_ENOTFOUND);
    EXPECT_EQ(MbOpenMessage(a, kMsgRead, kMbCurrent), nullptr);  // nothing opened yet
    EXPECT_EQ(MbLastError, MB_ENOTFOUND);

    MbMessage* m = MbOpenMessage(a, kMsgRead, 12);  // a file number above the count
    ASSERT_NE(m, nullptr);
    EXPECT_EQ(a->current, 12u);
    MbCloseMessage(m);
    for (uint32_t expected : {5u, 3u}) {
        m = MbOpenMessage(a, kMsgRead, kMbPrevious);
        ASSERT_NE(m, nullptr);
        EXPECT_EQ(a->current, expected);
        MbCloseMessage(m);
    }
    EXPECT_EQ(MbOpenMessage(a, kMsgRead, kMbPrevious), nullptr);
    EXPECT_EQ(MbLastError, MB_ENOTFOUND);
    m = MbOpenMessage(a, kMsgRead, kMbNext);
    ASSERT_NE(m, nullptr);
    EXPECT_EQ(a->current, 5u);

    // Wrong-mode use and the handle checks.
    EXPECT_EQ(MbWriteMessage(m, 0, nullptr, "x", 1, 1, 0, nullptr), -1);
    EXPECT_EQ(MbLastError, MB_EMODE);
    EXPECT_EQ(MbCloseArea(a), -1);
    EXPECT_EQ(MbLastError, MB_EOPENMSGS);
    EXPECT_EQ(MbCloseMessage(m), 0);
    EXPECT_EQ(MbTellText(m), 0xFFFFFFFFu);  // the handle is gone
    EXPECT_EQ(MbLastError, MB_EBADHANDLE);

    MbMessage* w = MbOpenMessage(a, kMsgWrite, 1);
    ASSERT_NE(w, nullptr);
    char buf[8];
    EXPECT_EQ(MbReadMessage(w, nullptr, 0, 4, buf, 0, nullptr), 0xFFFFFFFFu);
    EXPECT_EQ(MbLastError, MB_EMODE);
    MbCloseMessage(w);

    // Mode 0 with a number that is not listed creates that file and lists it in order.
    MbMessage* c = MbOpenMessage(a, kMsgCreate, 7);
    ASSERT_NE(c, nullptr);
    ASSERT_EQ(MbWriteMessage(c, 0, nullptr, "seven", 5, 5, 0, nullptr), 0);
    MbCloseMessage(c);
    EXPECT_EQ(Numbers(a), (std::vector<uint32_t>{3, 5, 7, 12}));
}

TEST_F(MsgDir, NextIdNeedsTheLockAndNameHash)
{
    Raw r;
    r.to = "Sergey";
    r.attr = uint16_t(kAttrRcd);
    Put("1.msg", r.Bytes());
    r.attr = 0;
    Put("2.msg", r.Bytes());
    MbArea* a = Open();
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(MbLockBase(a), 0);
    EXPECT_EQ(MbNextId(a), 0u);  // this format's lock does not set the flag
    EXPECT_EQ(MbLastError, MB_ENOLOCK);
    EXPECT_EQ(MbUnlockBase(a), 0);
    a->locked = 1;
    EXPECT_EQ(MbNextId(a), 3u);
    a->locked = 0;
    EXPECT_EQ(MbNameHash(a, 1), MbToNameHash("Sergey") | 0x80000000u);
    EXPECT_EQ(MbNameHash(a, 2), MbToNameHash("Sergey"));
    EXPECT_EQ(MbNameHash(a, 9), 0u);
    EXPECT_EQ(MbLastError, MB_ENOTFOUND);
}

// ---- Header and addressing ----

struct AddrCase {
    const char* name;
    bool echo;
    TFidoAddr orig, dest;
    std::string ctrl;        // given by the caller
    std::string kludges;     // expected at offset 190
    TFidoAddr readOrig, readDest;
};

void PrintTo(const AddrCase& c, std::ostream* os) { *os << c.name; }

class MsgDirAddressing : public MsgDir, public ::testing::WithParamInterface<AddrCase> {};

TEST_P(MsgDirAddressing, WritesAndReadsAddresses)
{
    const AddrCase& c = GetParam();
    MbArea* a = Open(c.echo ? kMbOpenMsgDir | kMbOpenEcho : kMbOpenMsgDir);
    ASSERT_NE(a, nullptr);
    uint32_t n = Create(a, Header(c.orig, c.dest), "Body\r", c.ctrl);
    ASSERT_NE(n, 0u);
    std::string bytes = ReadFileBytes(File(std::to_string(n) + ".msg"));
    EXPECT_EQ(bytes.substr(190), c.kludges + ControlToKludges(c.ctrl) + "Body\r" + '\0');
    ReadBack rb = Read(a, MbIdToNumber(a, n, kIdExact));
    EXPECT_EQ(FormatAddress(rb.header.origAddr), FormatAddress(c.readOrig));
    EXPECT_EQ(FormatAddress(rb.header.destAddr), FormatAddress(c.readDest));
    EXPECT_EQ(rb.text, "Body\r"s + '\0');
}

INSTANTIATE_TEST_SUITE_P(
    MsgDir, MsgDirAddressing,
    ::testing::Values(
        AddrCase{"SameZoneNoIntl", false, {2, 5020, 1, 0}, {2, 5020, 2, 0}, "", "",
                 {2, 5020, 1, 0}, {2, 5020, 2, 0}},
        AddrCase{"OtherZoneIntl", false, {1, 1, 1, 0}, {2, 2, 2, 0}, "", "\x01INTL 2:2/2 1:1/1\r",
                 {1, 1, 1, 0}, {2, 2, 2, 0}},
        AddrCase{"Points", false, {2, 5020, 1, 3}, {2, 5020, 2, 4}, "",
                 "\x01" "FMPT 3\r\x01TOPT 4\r", {2, 5020, 1, 3}, {2, 5020, 2, 4}},
        AddrCase{"CallersIntlNotRepeated", false, {1, 1, 1, 0}, {2, 2, 2, 0},
                 "\x01INTL 2:2/2 1:1/1\x01MSGID: 1:1/1 1", "", {1, 1, 1, 0}, {2, 2, 2, 0}},
        AddrCase{"CallersFmptOnlyTopsUp", false, {2, 5020, 1, 3}, {2, 5020, 2, 4},
                 "\x01" "FMPT 3", "\x01TOPT 4\r", {2, 5020, 1, 3}, {2, 5020, 2, 4}},
        AddrCase{"EchomailWritesNone", true, {1, 1, 1, 0}, {3, 2, 2, 0},
                 "\x01" "AREA:R50.SYSOP\x01MSGID: 1:1/1 2", "", {2, 1, 1, 0}, {2, 2, 2, 0}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(MsgDir, HeaderFieldsRoundTrip)
{
    MbArea* a = Open();
    ASSERT_NE(a, nullptr);
    MbHeader h = Header({2, 5020, 1, 0}, {2, 5020, 2, 0});
    h.replyTo = 17;
    h.replies[0] = 19;
    h.replies[6] = 250;  // cost
    h.replies[7] = 3;    // times read
    h.attributes = kAttrPvt | kAttrScn;
    ASSERT_EQ(Create(a, h, "x"), 1u);
    std::string raw = ReadFileBytes(File("1.msg"));
    ASSERT_GE(raw.size(), 190u);
    EXPECT_EQ(raw.substr(144, 20), "05 Feb 02  13:04:08"s + '\0');
    EXPECT_EQ(Get16(raw, 186), kAttrPvt);  // only the low 16 bits are stored
    EXPECT_EQ(Get16(raw, 164), 3);
    EXPECT_EQ(Get16(raw, 170), 250);

    ReadBack rb = Read(a, 1);
    EXPECT_STREQ(rb.header.fromName, "Ivan Petrov");
    EXPECT_STREQ(rb.header.toName, "Sergey");
    EXPECT_STREQ(rb.header.subject, "Test");
    EXPECT_STREQ(rb.header.asciiDate, "05 Feb 02  13:04:08");
    EXPECT_EQ(rb.header.written, h.written);
    EXPECT_EQ(rb.header.arrived, h.arrived);
    EXPECT_EQ(rb.header.replyTo, 17u);
    EXPECT_EQ(rb.header.replies[0], 19u);
    EXPECT_EQ(rb.header.replies[6], 250u);
    EXPECT_EQ(rb.header.replies[7], 3u);
    EXPECT_EQ(rb.header.attributes, kAttrPvt);
    EXPECT_EQ(rb.header.utcOffset, 0);
}

// Headers written by other programs, read back.
struct ReadCase {
    const char* name;
    Raw raw;
    std::string text;
    TFidoAddr orig, dest;
    DosStamp written;
    std::string from, ctrl, body;
};

Raw With(std::function<void(Raw&)> f)
{
    Raw r;
    f(r);
    return r;
}

const DosStamp k5Feb2002{uint16_t((22 << 9) | (2 << 5) | 5), uint16_t((13 << 11) | (4 << 5) | 4)};
const DosStamp k5Feb2002NoSeconds{k5Feb2002.date, uint16_t((13 << 11) | (4 << 5))};

void PrintTo(const ReadCase& c, std::ostream* os) { *os << c.name; }

class MsgDirRead : public MsgDir, public ::testing::WithParamInterface<ReadCase> {};

TEST_P(MsgDirRead, ConvertsStoredHeader)
{
    const ReadCase& c = GetParam();
    const std::string bytes = c.raw.Bytes(c.text);
    Put("1.msg", bytes);
    MbArea* a = Open();
    ASSERT_NE(a, nullptr);
    ReadBack rb = Read(a, 1);
    ASSERT_NE(rb.result, 0xFFFFFFFFu) << MbLastError;
    EXPECT_EQ(FormatAddress(rb.header.origAddr), FormatAddress(c.orig));
    EXPECT_EQ(FormatAddress(rb.header.destAddr), FormatAddress(c.dest));
    EXPECT_EQ(rb.header.written, c.written);
    EXPECT_EQ(rb.header.fromName, c.from);
    EXPECT_EQ(rb.ctrl, c.ctrl);
    EXPECT_EQ(rb.text, c.body);
    EXPECT_EQ(ReadFileBytes(File("1.msg")), bytes) << "reading leaves the file as it was";
}

INSTANTIATE_TEST_SUITE_P(
    MsgDir, MsgDirRead,
    ::testing::Values(
        ReadCase{"FmptGivesOriginPoint", With([](Raw& r) { r.wDate = k5Feb2002.date; r.wTime = k5Feb2002.time; }),
                 "\x01" "FMPT 3\rHi\0"s, {2, 5020, 1, 3}, {2, 5020, 2, 0}, k5Feb2002, "Ivan Petrov",
                 "\x01" "FMPT 3", "Hi\0"s},
        ReadCase{"TimesReadAndCostCarryPoint",
                 With([](Raw& r) { r.timesRead = 5; r.cost = uint16_t(~5); r.wDate = k5Feb2002.date; r.wTime = k5Feb2002.time; }),
                 "Hi", {2, 5020, 1, 5}, {2, 5020, 2, 0}, k5Feb2002, "Ivan Petrov", "", "Hi"},
        ReadCase{"IntlBringsZones", With([](Raw& r) { r.destNet = 5020; r.destNode = 100; r.origNet = 1; r.origNode = 1; }),
                 "\x01INTL 2:5020/100 1:1/1\rHi", {1, 1, 1, 0}, {2, 5020, 100, 0}, k5Feb2002,
                 "Ivan Petrov", "\x01INTL 2:5020/100 1:1/1", "Hi"},
        // Zones and points in bytes 176-183, as one tosser writes netmail: the date text counts.
        ReadCase{"ValidStampWinsOverText",
                 With([](Raw& r) { r.wDate = uint16_t((23 << 9) | (3 << 5) | 7); r.wTime = 0; }), "",
                 {2, 5020, 1, 0}, {2, 5020, 2, 0}, DosStamp{uint16_t((23 << 9) | (3 << 5) | 7), 0},
                 "Ivan Petrov", "", ""},
        ReadCase{"ZonesInStampBytesFallBackToText",
                 With([](Raw& r) { r.wDate = 2; r.wTime = 2; r.aDate = 0; r.aTime = 3; }),
                 "Hi", {2, 5020, 1, 0}, {2, 5020, 2, 0}, k5Feb2002, "Ivan Petrov", "", "Hi"},
        ReadCase{"SeadogDateText",
                 With([](Raw& r) { r.date = "Tue 5 Feb 02 13:04"; r.wDate = 0xFFFF; }),
                 "", {2, 5020, 1, 0}, {2, 5020, 2, 0}, k5Feb2002NoSeconds, "Ivan Petrov", "", ""},
        ReadCase{"KludgeWithoutLineEnd", Raw(), "\x01MSGID: 2:5020/1 abcd"s, {2, 5020, 1, 0},
                 {2, 5020, 2, 0}, k5Feb2002, "Ivan Petrov", "\x01MSGID: 2:5020/1 abcd", ""},
        // 0x8D is the CP866 capital EN ("\x8D\xA5 \xAC\xAE\xA3\xE3" reads "Не могу"), not a line end.
        ReadCase{"CapitalEnIsText", Raw(), "\x01MSGID: a\r\x01PID: \x8D\xA8\xA2\xA0\r\x8D\xA5 \xAC\xAE\xA3\xE3",
                 {2, 5020, 1, 0}, {2, 5020, 2, 0}, k5Feb2002, "Ivan Petrov", "\x01MSGID: a\x01PID: \x8D\xA8\xA2\xA0",
                 "\x8D\xA5 \xAC\xAE\xA3\xE3"},
        ReadCase{"EmptyFirstLineOfTheBodyStays", Raw(), "\x01MSGID: a\r\rText", {2, 5020, 1, 0}, {2, 5020, 2, 0},
                 k5Feb2002, "Ivan Petrov", "\x01MSGID: a", "\rText"},
        ReadCase{"NamesWithoutNulAndControlBytes",
                 With([](Raw& r) { r.from = std::string(36, 'A'); r.from[3] = '\x07'; r.subject = std::string(72, 'S'); }),
                 "", {2, 5020, 1, 0}, {2, 5020, 2, 0}, k5Feb2002, "AAA " + std::string(31, 'A'), "", ""},
        ReadCase{"GarbageAfterNameNul", With([](Raw& r) { r.from = "Ivan\0garbage"s; }), "",
                 {2, 5020, 1, 0}, {2, 5020, 2, 0}, k5Feb2002, "Ivan", "", ""},
        ReadCase{"UnreadableDateIs1980", With([](Raw& r) { r.date = std::string(20, '?'); }), "",
                 {2, 5020, 1, 0}, {2, 5020, 2, 0}, DosStamp{0x0021, 0}, "Ivan Petrov", "", ""}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(MsgDir, PointTravelsInKludgesAndARewriteKeepsATossersStampBytes)
{
    MbArea* a = Open();
    ASSERT_NE(a, nullptr);
    // A message from a point: times read and cost stay 0 (other readers would see "read once" and
    // the tosser would export a cost); FMPT carries the point.
    ASSERT_EQ(Create(a, Header({2, 5020, 1, 3}, {2, 5020, 2, 0}), "Hi"), 1u);
    std::string raw = ReadFileBytes(File("1.msg"));
    EXPECT_EQ(Get16(raw, 164), 0);
    EXPECT_EQ(Get16(raw, 170), 0);
    EXPECT_EQ(raw.substr(190, 8), "\x01" "FMPT 3\r");
    EXPECT_EQ(Read(a, 1).header.origAddr, (TFidoAddr{2, 5020, 1, 3}));

    // Marking read rewrites the header. Bytes 176-183 holding a tosser's zones and points (not a
    // valid stamp) stay as they were; real stamps are written as the header gives them.
    struct Case {
        const char* name;
        uint16_t wDate, wTime, aDate, aTime;
        bool kept;
    };
    const Case cases[] = {
        {"zones and points", 2, 2, 0, 3, true},
        {"valid stamps", k5Feb2002.date, k5Feb2002.time, k5Feb2002.date, k5Feb2002.time, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Raw r;
        r.wDate = c.wDate;
        r.wTime = c.wTime;
        r.aDate = c.aDate;
        r.aTime = c.aTime;
        Put("2.msg", r.Bytes("\x01INTL 2:5020/2 2:5020/1\rtext"));
        MbArea* b = Open();
        ASSERT_NE(b, nullptr);
        MbMessage* m = MbOpenMessage(b, kMsgReadWrite, 2);
        ASSERT_NE(m, nullptr);
        MbHeader h;
        ASSERT_NE(MbReadMessage(m, &h, 0, 0, nullptr, 0, nullptr), 0xFFFFFFFFu);
        EXPECT_EQ(h.written, k5Feb2002);
        h.attributes |= kAttrRcd;
        h.arrived.time = uint16_t(h.arrived.time + 1);
        ASSERT_EQ(MbWriteMessage(m, 0, &h, nullptr, 0, 0, 0, nullptr), 0);
        MbCloseMessage(m);
        const std::string after = ReadFileBytes(File("2.msg"));
        const std::string text = "\x01INTL 2:5020/2 2:5020/1\rtext";
        ASSERT_EQ(after.size(), 190 + text.size());
        EXPECT_EQ(Get16(after, 186), kAttrRcd);
        EXPECT_EQ(after.substr(144, 20), r.Bytes().substr(144, 20));
        EXPECT_EQ(after.substr(176, 8) == r.Bytes().substr(176, 8), c.kept);
        EXPECT_EQ(after.substr(190), text);
        ASSERT_EQ(Close(b), 0);
    }
}

// ---- Damaged files ----

TEST_F(MsgDir, HeaderCutShortAfterListing)
{
    Put("1.msg", Raw().Bytes("text"));
    MbArea* a = Open();
    ASSERT_NE(a, nullptr);
    // Another program cuts the file after the scan.
    WriteFileBytes(File("1.msg"), Raw().Bytes().substr(0, 100));
    MbMessage* m = MbOpenMessage(a, kMsgRead, 1);
    ASSERT_NE(m, nullptr);
    MbHeader h;
    char text[16];
    EXPECT_EQ(MbReadMessage(m, &h, 0, 15, text, 0, nullptr), 0xFFFFFFFFu);
    EXPECT_EQ(MbLastError, MB_EDAMAGED);
    // Without the header: no text, no crash.
    EXPECT_EQ(MbReadMessage(m, nullptr, 0, 15, text, 0, nullptr), 0u);
    EXPECT_STREQ(text, "");
    EXPECT_EQ(MbTextLength(m), 0u);
    MbCloseMessage(m);
}

TEST_F(MsgDir, HeaderOnlyFileAndHugeKludgeBlock)
{
    Put("1.msg", Raw().Bytes());
    // A text that is one kludge line of 100,000 bytes without a line end.
    Put("2.msg", Raw().Bytes("\x01" + std::string(100000, 'K')));
    MbArea* a = Open();
    ASSERT_NE(a, nullptr);
    ReadBack empty = Read(a, 1);
    EXPECT_EQ(empty.result, 0u);
    EXPECT_EQ(empty.text, "");
    EXPECT_EQ(empty.ctrl, "");

    MbMessage* m = MbOpenMessage(a, kMsgRead, 2);
    ASSERT_NE(m, nullptr);
    EXPECT_EQ(MbControlLength(m), 100002u);
    EXPECT_EQ(MbTextLength(m), 0u);
    // A small control buffer gets a cut, NUL-ended copy.
    char ctrl[9];
    char text[4];
    EXPECT_EQ(MbReadMessage(m, nullptr, 0, 3, text, 8, ctrl), 0u);
    EXPECT_EQ(std::string(ctrl), "\x01KKKKKKK");
    MbCloseMessage(m);
}

// ---- Texts ----

TEST_F(MsgDir, LongTextReadsBackWholeAndInPieces)
{
    MbArea* a = Open();
    ASSERT_NE(a, nullptr);
    std::string body;
    for (int i = 0; body.size() < 70000; ++i)
        body += "Line " + std::to_string(i) + " of a long message\r";
    body.resize(70000);
    ASSERT_EQ(Create(a, Header({2, 5020, 1, 0}, {2, 5020, 2, 0}), body, "\x01MSGID: 2:5020/1 1"), 1u);

    ReadBack whole = Read(a, 1);
    EXPECT_EQ(whole.result, 70001u);  // the stored NUL included
    EXPECT_EQ(whole.text, body + '\0');
    EXPECT_EQ(whole.ctrl, "\x01MSGID: 2:5020/1 1");

    MbMessage* m = MbOpenMessage(a, kMsgRead, 1);
    ASSERT_NE(m, nullptr);
    EXPECT_EQ(MbTextLength(m), 70001u);
    std::string pieces;
    std::vector<char> buf(30001);
    for (uint32_t off = 0; off < 70001; off += 30000) {
        uint32_t n = MbReadMessage(m, nullptr, off, 30000, buf.data(), 0, nullptr);
        ASSERT_NE(n, 0xFFFFFFFFu);
        EXPECT_EQ(buf[n], '\0');
        pieces.append(buf.data(), n);
        EXPECT_EQ(MbTellText(m), off + n);
    }
    EXPECT_EQ(pieces, body + '\0');
    EXPECT_EQ(MbSeekText(m, 12345), 0);
    EXPECT_EQ(MbTellText(m), 12345u);
    EXPECT_EQ(MbReadMessage(m, nullptr, 80000, 10, buf.data(), 0, nullptr), 0u);  // past the end
    MbCloseMessage(m);
}

TEST_F(MsgDir, TextWrittenInPiecesHasOneNul)
{
    MbArea* a = Open();
    ASSERT_NE(a, nullptr);
    MbMessage* m = MbOpenMessage(a, kMsgCreate, 0);
    ASSERT_NE(m, nullptr);
    MbHeader h = Header({2, 5020, 1, 0}, {2, 5020, 2, 0});
    const std::string text = "first part, second part, third";
    ASSERT_EQ(MbWriteMessage(m, 0, &h, text.data(), 12, uint32_t(text.size()), 0, nullptr), 0);
    ASSERT_EQ(MbWriteMessage(m, 1, nullptr, text.data() + 12, 13, uint32_t(text.size()), 0, nullptr), 0);
    ASSERT_EQ(MbWriteMessage(m, 1, nullptr, text.data() + 25, 5, uint32_t(text.size()), 0, nullptr), 0);
    MbCloseMessage(m);
    EXPECT_EQ(ReadFileBytes(File("1.msg")).substr(190), text + '\0');
}

TEST_F(MsgDir, RewritesKeepTheBodyRight)
{
    MbArea* a = Open();
    ASSERT_NE(a, nullptr);
    MbHeader h = Header({1, 1, 1, 0}, {2, 2, 2, 0});
    ASSERT_EQ(Create(a, h, "A long original body"), 1u);
    const std::string original = ReadFileBytes(File("1.msg")).substr(190);

    // Marking the message received rewrites only the header: the body, INTL line included, stays.
    MbMessage* m = MbOpenMessage(a, kMsgWrite, 1);
    ASSERT_NE(m, nullptr);
    h.attributes |= kAttrRcd;
    ASSERT_EQ(MbWriteMessage(m, 0, &h, nullptr, 0, 0, 0, nullptr), 0);
    MbCloseMessage(m);
    std::string after = ReadFileBytes(File("1.msg"));
    EXPECT_EQ(after.substr(190), original);
    EXPECT_EQ(Get16(after, 186), kAttrPvt | kAttrLoc | kAttrRcd);

    // A shorter new text leaves no tail of the old one.
    m = MbOpenMessage(a, kMsgReadWrite, 1);
    ASSERT_NE(m, nullptr);
    ASSERT_EQ(MbWriteMessage(m, 0, &h, "Short", 5, 5, 0, nullptr), 0);
    MbCloseMessage(m);
    EXPECT_EQ(ReadFileBytes(File("1.msg")).substr(190), "\x01INTL 2:2/2 1:1/1\rShort"s + '\0');
    EXPECT_EQ(Read(a, 1).text, "Short"s + '\0');
}

TEST_F(MsgDir, WriteFailureReportsError4AndSparesOtherMessages)
{
    {
        MbArea* a = Open();
        ASSERT_NE(a, nullptr);
        ASSERT_EQ(Create(a, Header({1, 1, 1, 0}, {2, 2, 2, 0}), "first"), 1u);
        ASSERT_EQ(Close(a), 0);
    }
    const std::string first = ReadFileBytes(File("1.msg"));
    const std::string text(5000, 'q');
    // Fail the 1st, 2nd, 3rd ... write-side call of one save until the save gets through.
    MbArea* a = nullptr;
    MbMessage* m = nullptr;
    int16_t r = 0;
    testsupport::ForEachFault(
        false, 19,
        [&] {
            a = Open();
            ASSERT_NE(a, nullptr);
            m = MbOpenMessage(a, kMsgCreate, 2);
            ASSERT_NE(m, nullptr);
        },
        [&] {
            MbHeader h = Header({1, 1, 1, 0}, {2, 2, 2, 3});
            r = MbWriteMessage(m, 0, &h, text.data(), uint32_t(text.size()), uint32_t(text.size()), 0, nullptr);
            const uint16_t error = MbLastError;
            MbCloseMessage(m);
            EXPECT_EQ(Close(a), 0);
            MbLastError = error;
            return r == 0;
        },
        [&](const testsupport::FaultRun&) {
            EXPECT_EQ(r, -1);
            EXPECT_EQ(MbLastError, MB_EWRITE);
            EXPECT_EQ(ReadFileBytes(File("1.msg")), first);
        });
    EXPECT_EQ(ReadFileBytes(File("1.msg")), first);
    a = Open();
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(Read(a, 2).text, text + '\0');
    EXPECT_EQ(Read(a, 1).text, "first"s + '\0');
}

// ---- Replacing a message ----

std::vector<std::string> Names(const std::string& dir)
{
    std::vector<std::string> names;
    for (const auto& e : std::filesystem::directory_iterator(dir))
        names.push_back(e.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

// A new version of a message is written aside and replaces the file only once it is whole: until
// then every reader, and a crash, sees the old message.
TEST_F(MsgDir, ReplacementTakesEffectOnlyWhenWhole)
{
    MbArea* a = Open();
    ASSERT_NE(a, nullptr);
    MbHeader h = Header({2, 5020, 1, 0}, {2, 5020, 2, 0});
    ASSERT_EQ(Create(a, h, "old text"), 1u);
    const std::string old = ReadFileBytes(File("1.msg"));

    // Written in pieces: the piece that completes the announced length puts it in place, while the
    // handle is still open.
    const std::string text = "new text, written in two pieces";
    MbMessage* m = MbOpenMessage(a, kMsgCreate, 1);
    ASSERT_NE(m, nullptr);
    ASSERT_EQ(MbWriteMessage(m, 0, &h, text.data(), 9, uint32_t(text.size()), 0, nullptr), 0);
    EXPECT_EQ(ReadFileBytes(File("1.msg")), old);
    EXPECT_EQ(Read(a, 1).text, "old text"s + '\0');
    ASSERT_EQ(MbWriteMessage(m, 1, nullptr, text.data() + 9, uint32_t(text.size() - 9),
                             uint32_t(text.size()), 0, nullptr), 0);
    EXPECT_EQ(Read(a, 1).text, text + '\0');
    EXPECT_EQ(MbCloseMessage(m), 0);
    EXPECT_EQ(Names(Dir()), (std::vector<std::string>{"1.msg"}));

    // Opened for replacing and closed unwritten: the message stays as it was.
    const std::string current = ReadFileBytes(File("1.msg"));
    m = MbOpenMessage(a, kMsgCreate, 1);
    ASSERT_NE(m, nullptr);
    EXPECT_EQ(MbCloseMessage(m), 0);
    EXPECT_EQ(ReadFileBytes(File("1.msg")), current);

    // A header alone never completes a text: it is put in place when the handle closes.
    m = MbOpenMessage(a, kMsgCreate, 1);
    ASSERT_NE(m, nullptr);
    CopyField(h.subject, sizeof h.subject, "Header only");
    ASSERT_EQ(MbWriteMessage(m, 0, &h, nullptr, 0, 0, 0, nullptr), 0);
    EXPECT_EQ(ReadFileBytes(File("1.msg")), current);
    EXPECT_EQ(MbCloseMessage(m), 0);
    EXPECT_STREQ(Read(a, 1).header.subject, "Header only");
    EXPECT_EQ(Names(Dir()), (std::vector<std::string>{"1.msg"}));
}

// A replacement that fails at any write-side call (a full disk) leaves the old file as it was and
// no temporary file behind, and says so.
TEST_F(MsgDir, FailedReplacementKeepsTheOldMessage)
{
    MbArea* a = Open();
    ASSERT_NE(a, nullptr);
    MbHeader h = Header({2, 5020, 1, 0}, {2, 5020, 2, 0});
    ASSERT_EQ(Create(a, h, "the old text", "\x01MSGID: 2:5020/1 1"), 1u);
    const std::string old = ReadFileBytes(File("1.msg"));
    const std::string text(3000, 'n');
    MbMessage* m = nullptr;
    uint16_t error = MB_OK;
    testsupport::ForEachFault(
        false, 19,
        [&] {
            m = MbOpenMessage(a, kMsgCreate, 1);
            ASSERT_NE(m, nullptr);
            error = MB_OK;
        },
        [&] {
            if (MbWriteMessage(m, 0, &h, text.data(), uint32_t(text.size()), uint32_t(text.size()), 0, nullptr) != 0)
                error = MbLastError;
            if (MbCloseMessage(m) != 0)
                error = MbLastError;
            return error == MB_OK;
        },
        [&](const testsupport::FaultRun&) {
            EXPECT_EQ(error, MB_EWRITE);
            EXPECT_EQ(ReadFileBytes(File("1.msg")), old);
            EXPECT_EQ(Read(a, 1).text, "the old text"s + '\0');
            EXPECT_EQ(Names(Dir()), (std::vector<std::string>{"1.msg"}));
        },
        true, ENOSPC);
    EXPECT_EQ(Names(Dir()), (std::vector<std::string>{"1.msg"}));
    EXPECT_EQ(Read(a, 1).text, text + '\0');
}

// A new message is published whole or not at all: every failing call of a create on a full disk
// leaves the folder as it was (no empty or cut N.msg that a tosser would warn about or send on),
// reports error 4 with the system's reason, and the next create takes the number.
TEST_F(MsgDir, FailedCreateLeavesNothingBehind)
{
    MbArea* a = Open();
    ASSERT_NE(a, nullptr);
    MbHeader h = Header({2, 5020, 1, 0}, {2, 5020, 2, 0});
    ASSERT_EQ(Create(a, h, "first"), 1u);
    const std::string text(3000, 'n');
    bool saved = false;
    for (int nth = 1; nth < 20 && !saved; ++nth) {
        SCOPED_TRACE("failing call " + std::to_string(nth));
        MbMessage* m = MbOpenMessage(a, kMsgCreate, 0);
        ASSERT_NE(m, nullptr);
        uint16_t error = MB_OK;
        int sysError = 0;
        {
            testsupport::FaultInjector fail(nth, false, ENOSPC);
            if (MbWriteMessage(m, 0, &h, text.data(), uint32_t(text.size()), uint32_t(text.size()), 0, nullptr) != 0) {
                error = MbLastError;
                sysError = MbLastSysError;
            }
            if (MbCloseMessage(m) != 0 && error == MB_OK) {
                error = MbLastError;
                sysError = MbLastSysError;
            }
            saved = !fail.Fired();
        }
        if (saved) {
            EXPECT_EQ(error, MB_OK);
        } else {
            EXPECT_EQ(error, MB_EWRITE);
            EXPECT_EQ(sysError, ENOSPC);
            EXPECT_EQ(Names(Dir()), (std::vector<std::string>{"1.msg"}));
            EXPECT_EQ(Numbers(a), (std::vector<uint32_t>{1}));
        }
    }
    ASSERT_TRUE(saved);
    EXPECT_EQ(Names(Dir()), (std::vector<std::string>{"1.msg", "2.msg"}));
    EXPECT_EQ(Read(a, 2).text, text + '\0');
}

// Until its last text arrives, a new message is not in the folder for anybody to see.
TEST_F(MsgDir, NewMessageIsInvisibleUntilWhole)
{
    MbArea* a = Open();
    ASSERT_NE(a, nullptr);
    MbHeader h = Header({2, 5020, 1, 0}, {2, 5020, 2, 0});
    MbMessage* m = MbOpenMessage(a, kMsgCreate, 0);
    ASSERT_NE(m, nullptr);
    ASSERT_EQ(MbWriteMessage(m, 0, &h, "part one, ", 10, 18, 0, nullptr), 0);
    MbArea* other = Open();
    ASSERT_NE(other, nullptr);
    EXPECT_EQ(other->count, 0u);
    EXPECT_FALSE(std::filesystem::exists(File("1.msg")));
    ASSERT_EQ(MbWriteMessage(m, 1, nullptr, "two end.", 8, 18, 0, nullptr), 0);
    EXPECT_EQ(ReadFileBytes(File("1.msg")).substr(190), "part one, two end."s + '\0');
    EXPECT_EQ(MbCloseMessage(m), 0);
    EXPECT_EQ(Names(Dir()), (std::vector<std::string>{"1.msg"}));
    EXPECT_EQ(MbCloseArea(other), 0);
}

// A listed file keeps the name the directory spells it with: it is read, replaced and deleted
// under that name, never joined by a second file of the same number.
TEST_F(MsgDir, ListedFilesKeepTheirSpelling)
{
    Put("17.MSG", Raw().Bytes("upper"));
    Put("0005.msg", Raw().Bytes("padded"));
    MbArea* a = Open();
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(Numbers(a), (std::vector<uint32_t>{5, 17}));
    EXPECT_EQ(Read(a, 1).text, "padded");
    MbMessage* m = MbOpenMessage(a, kMsgCreate, 17);
    ASSERT_NE(m, nullptr);
    ASSERT_EQ(MbWriteMessage(m, 0, nullptr, "replaced", 8, 8, 0, nullptr), 0);
    ASSERT_EQ(MbCloseMessage(m), 0);
    EXPECT_EQ(Names(Dir()), (std::vector<std::string>{"0005.msg", "17.MSG"}));
    EXPECT_EQ(Read(a, 2).text, "replaced"s + '\0');
    ASSERT_EQ(MbDeleteMessage(a, 2), 0);
    ASSERT_EQ(MbDeleteMessage(a, 1), 0);
    EXPECT_TRUE(Names(Dir()).empty());
}

TEST_F(MsgDir, FailedMarkerWriteKeepsTheAreaOpen)
{
    MbArea* a = Open(kMbOpenMsgDir | kMbOpenEcho);
    ASSERT_NE(a, nullptr);
    ASSERT_EQ(MbStoreHighWater(a, 4), 0);
    {
        testsupport::FaultInjector fail(1, false);
        EXPECT_EQ(MbCloseArea(a), -1);
        EXPECT_EQ(MbLastError, MB_EWRITE);
    }
    EXPECT_FALSE(std::filesystem::exists(File("1.msg")));  // no half-made marker left
    EXPECT_EQ(MbQueryHighWater(a), 4u);                     // still usable
    ASSERT_EQ(Close(a), 0);
    MbArea* b = Open(kMbOpenMsgDir | kMbOpenEcho);
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(MbQueryHighWater(b), 4u);
}

// ---- High-water mark ----

TEST_F(MsgDir, HighWaterMarkerRoundTrip)
{
    MbArea* a = Open(kMbOpenMsgDir | kMbOpenEcho);
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(MbQueryHighWater(a), 0u);
    ASSERT_EQ(Create(a, Header({2, 5020, 1, 0}, {}), "echo"), 2u);
    ASSERT_EQ(MbStoreHighWater(a, 2), 0);
    ASSERT_EQ(Close(a), 0);

    const std::string marker = ReadFileBytes(File("1.msg"));
    ASSERT_EQ(marker.size(), 190u + 177u);
    EXPECT_EQ(marker.substr(0, kMarker.size() + 1), kMarker + '\0');
    EXPECT_EQ(marker.substr(36, kMarker.size() + 1), kMarker + '\0');
    EXPECT_EQ(marker.substr(72, 17), "High wadda' mark"s + '\0');
    EXPECT_EQ(Get16(marker, 184), 2);
    EXPECT_EQ(Get16(marker, 186), 0x010D);
    EXPECT_EQ(marker.substr(190, 22), "NOECHO\r\rPlease ignore.");
    EXPECT_EQ(marker.substr(190 + 176 - 20), "(Korun was here!)\r\r\r"s + '\0');

    MbArea* b = Open(kMbOpenMsgDir | kMbOpenEcho);
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(Numbers(b), (std::vector<uint32_t>{1, 2}));
    EXPECT_EQ(MbQueryHighWater(b), 2u);
    // An unchanged mark is not rewritten; a changed one goes into the same marker.
    ASSERT_EQ(MbStoreHighWater(b, 2), 0);
    ASSERT_EQ(Create(b, Header({2, 5020, 1, 0}, {}), "echo 2"), 3u);
    ASSERT_EQ(MbStoreHighWater(b, 3), 0);
    // Deleting a processed message lowers the mark.
    ASSERT_EQ(MbDeleteMessage(b, 3), 0);
    EXPECT_EQ(MbQueryHighWater(b), 2u);
    ASSERT_EQ(Close(b), 0);
    EXPECT_EQ(Get16(ReadFileBytes(File("1.msg")), 184), 2);
}

TEST_F(MsgDir, DeleteLowersTheMarkOnlyWhenItPointsPastWhatIsLeft)
{
    struct Case {
        const char* name;
        std::vector<uint32_t> deleted;  // file numbers, in order
        uint32_t mark;                  // after the deletes
    } cases[] = {
        {"below the mark", {3}, 4},
        {"above the mark", {6}, 4},
        {"the mark's own message, higher ones left", {4}, 4},
        {"every message above and at the mark", {6, 5, 4}, 3},
        {"all but the marker", {2, 3, 4, 5, 6}, 1},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string sub = "area" + std::to_string(++n);
        MbArea* a = Open(kMbOpenMsgDir | kMbOpenEcho, kMbModeOpenOrCreate, sub);
        ASSERT_NE(a, nullptr);
        for (int i = 0; i < 5; ++i)
            ASSERT_EQ(Create(a, Header({2, 5020, 1, 0}, {}), "echo"), uint32_t(i + 2));
        ASSERT_EQ(MbStoreHighWater(a, 4), 0);
        ASSERT_EQ(Close(a), 0);
        // A fresh handle that has not read the mark yet.
        MbArea* b = Open(kMbOpenMsgDir | kMbOpenEcho, kMbModeOpenOrCreate, sub);
        ASSERT_NE(b, nullptr);
        for (uint32_t file : c.deleted)
            ASSERT_EQ(MbDeleteMessage(b, MbIdToNumber(b, file, kIdExact)), 0) << file;
        EXPECT_EQ(MbQueryHighWater(b), c.mark);
        ASSERT_EQ(Close(b), 0);
        EXPECT_EQ(Get16(ReadFileBytes(File("1.msg", sub)), 184), c.mark);
    }
}

TEST_F(MsgDir, RealFirstMessageIsNeverOverwrittenByTheMarker)
{
    Put("1.msg", Raw().Bytes("a real netmail\0"s));
    Put("2.msg", Raw().Bytes("another"));
    const std::string before = ReadFileBytes(File("1.msg"));
    MbArea* a = Open();
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(MbQueryHighWater(a), 0u);
    ASSERT_EQ(MbStoreHighWater(a, 2), 0);
    EXPECT_EQ(MbQueryHighWater(a), 2u);  // kept for the life of the handle
    ASSERT_EQ(Close(a), 0);
    EXPECT_EQ(ReadFileBytes(File("1.msg")), before);

    MbArea* b = Open();
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(MbQueryHighWater(b), 0u);
    EXPECT_EQ(b->count, 2u);
}

TEST_F(MsgDir, MarkerTakesFreeFileOneWhenFirstMessageIsTwo)
{
    Put("2.msg", Raw().Bytes("echo"));
    MbArea* a = Open(kMbOpenMsgDir | kMbOpenEcho);
    ASSERT_NE(a, nullptr);
    ASSERT_EQ(MbStoreHighWater(a, 2), 0);
    ASSERT_EQ(Close(a), 0);
    EXPECT_EQ(ReadFileBytes(File("2.msg")), Raw().Bytes("echo"));
    MbArea* b = Open(kMbOpenMsgDir | kMbOpenEcho);
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(Numbers(b), (std::vector<uint32_t>{1, 2}));
    EXPECT_EQ(MbQueryHighWater(b), 2u);
}

TEST_F(MsgDir, ForeignHighWaterMessageIsAnOrdinaryMessage)
{
    Raw foreign;
    foreign.from = "CrashMail II";
    foreign.subject = "HighWater mark";
    foreign.replyTo = 9;
    Put("1.msg", foreign.Bytes());
    MbArea* a = Open(kMbOpenMsgDir | kMbOpenEcho);
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(MbQueryHighWater(a), 0u);
    EXPECT_EQ(a->count, 1u);
}

}  // namespace
