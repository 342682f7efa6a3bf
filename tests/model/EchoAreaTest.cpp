// The areas over real bases made in a temporary directory: saving and opening messages in each of
// the three formats, headers, deletion, new messages and replies, reply links, last-read files,
// the new-message count and the database export row.

#include "model/EchoArea.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <memory>

#include "AreaKinds.h"
#include "msgbase/Control.h"
#include "platform/Bytes.h"
#include "platform/File.h"
#include "support/FaultInjection.h"
#include "support/TempDir.h"

namespace {

using testsupport::ReadFileBytes;
using testsupport::TempDir;
using testsupport::WriteFileBytes;

using modeltest::Kind;
using modeltest::KindName;
using modeltest::KindTestName;
using modeltest::kOwn;
using modeltest::MakeArea;

const TKludgeDefaults kDefaults{"Lorvanta 0.1", "0300", "CP866 2"};

class AreaTest : public testing::TestWithParam<Kind> {
protected:
    void SetUp() override
    {
        uint16_t startup[5] = {2, 2, 0, 0, 0};
        MbStartup(startup);
    }

    // The base path the configuration would give: the directory with its separator for *.msg.
    std::string BasePath(const std::string& name = "area") const
    {
        return GetParam() == Kind::MsgDir ? m_dir.File(name) + "/" : m_dir.File(name);
    }

    std::unique_ptr<TEchoArea> Open(int typeCode = TEchoArea::kEchomail,
                                    const std::string& name = "area")
    {
        auto area = MakeArea(GetParam(), BasePath(name), typeCode);
        EXPECT_NE(area->Base(), nullptr) << "MbLastError " << MbLastError;
        return area;
    }

    // Saves a new message and returns its number (0 on failure).
    static uint32_t SaveNew(TEchoArea& area, const std::string& to, const std::string& body,
                            uint32_t replyTo = 0, const std::string& subject = "Subject")
    {
        auto msg = area.NewMessage("Sysop", area.Address(), {area.Address()});
        CopyField(msg->header.toName, sizeof msg->header.toName, to);
        CopyField(msg->header.subject, sizeof msg->header.subject, subject);
        msg->header.replyTo = replyTo;
        msg->body = body;
        if (!msg->Save(&area, true, kDefaults))
            return 0;
        return msg->number;
    }

    TempDir m_dir;
};

#define ALL_KINDS(suite)                                                                           \
    INSTANTIATE_TEST_SUITE_P(Formats, suite,                                                       \
                             testing::Values(Kind::Jam, Kind::Squish, Kind::MsgDir), KindTestName)

// ---- Saving and opening -------------------------------------------------------------------

using SaveAndOpen = AreaTest;

TEST_P(SaveAndOpen, NewEchomailMessageReadsBackWithItsKludgesBodyAndTail)
{
    auto area = Open();
    auto msg = area->NewMessage("Sysop", kOwn, {kOwn});
    CopyField(msg->header.toName, sizeof msg->header.toName, "All");
    CopyField(msg->header.subject, sizeof msg->header.subject, "Round trip");
    msg->body = "Hello, world\r--- test\r * Origin: here (2:5020/1)\r";
    msg->tail = "SEEN-BY: 5020/1 2\r\x01PATH: 5020/1\r";
    msg->SetKludge("FLAGS", "NPD");
    ASSERT_TRUE(msg->Save(area.get(), true, kDefaults)) << "MbLastError " << MbLastError;
    EXPECT_EQ(msg->number, 1u);
    EXPECT_EQ(MbCheckMessage(msg->handle), 0);
    const std::string msgid = msg->Kludge("MSGID");
    EXPECT_EQ(msgid.substr(0, 11), "2:5020/1.0 ");
    msg.reset();

    ASSERT_EQ(area->MessageCount(), 1u);
    auto back = area->OpenMessage(1);
    ASSERT_NE(back, nullptr);
    EXPECT_STREQ(back->header.fromName, "Sysop");
    EXPECT_STREQ(back->header.toName, "All");
    EXPECT_STREQ(back->header.subject, "Round trip");
    EXPECT_EQ(back->header.attributes & kAttrLoc, kAttrLoc);
    EXPECT_EQ(back->header.origAddr, kOwn);
    EXPECT_EQ(back->body, "Hello, world\r--- test\r * Origin: here (2:5020/1)\r");
    EXPECT_EQ(back->tail, "SEEN-BY: 5020/1 2\r\x01PATH: 5020/1\r");
    EXPECT_EQ(back->Kludge("MSGID"), msgid);
    EXPECT_EQ(back->Kludge("PID"), "Lorvanta 0.1");
    EXPECT_EQ(back->Kludge("TZUTC"), "0300");
    EXPECT_EQ(back->Kludge("CHRS"), "CP866 2");
    EXPECT_NE(back->header.written.date, 0);
}

TEST_P(SaveAndOpen, HeaderFieldsCarryNoControlCharactersAndTheTextNoNul)
{
    // A subject typed with a line break and ^A would put a kludge (or an AREA line) of its own
    // into a stored *.msg text; a NUL would end the text there.
    auto area = Open();
    auto msg = area->NewMessage("Sys\top", kOwn, {kOwn});
    CopyField(msg->header.toName, sizeof msg->header.toName, "All\r");
    CopyField(msg->header.subject, sizeof msg->header.subject, "Hi\r\x01" "AREA:EVIL\n\x01MSGID: 1:1/1 1");
    msg->body = std::string("before\0after\r", 13);
    ASSERT_TRUE(msg->Save(area.get(), true, kDefaults)) << "MbLastError " << MbLastError;
    msg.reset();
    auto back = area->OpenMessage(1);
    ASSERT_NE(back, nullptr);
    EXPECT_STREQ(back->header.fromName, "Sysop");
    EXPECT_STREQ(back->header.toName, "All");
    EXPECT_STREQ(back->header.subject, "HiAREA:EVILMSGID: 1:1/1 1");
    EXPECT_EQ(back->body, "beforeafter\r");
    EXPECT_EQ(back->Kludge("AREA"), "");
    EXPECT_NE(back->Kludge("MSGID").substr(0, 6), "1:1/1 ");
}

TEST_P(SaveAndOpen, SavingWithANumberRewritesThatMessage)
{
    auto area = Open();
    ASSERT_EQ(SaveNew(*area, "One", "first\r"), 1u);
    ASSERT_EQ(SaveNew(*area, "Two", "second\r"), 2u);
    auto msg = area->OpenMessage(1);
    ASSERT_NE(msg, nullptr);
    const std::string msgid = msg->Kludge("MSGID");
    msg->body = "first, edited and longer than before\r";
    ASSERT_TRUE(msg->Save(area.get(), false, kDefaults)) << "MbLastError " << MbLastError;
    EXPECT_EQ(msg->number, 1u);
    msg.reset();

    EXPECT_EQ(area->MessageCount(), 2u);
    auto back = area->OpenMessage(1);
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(back->body, "first, edited and longer than before\r");
    EXPECT_EQ(back->Kludge("MSGID"), msgid);  // not new: the id stays
    auto other = area->OpenMessage(2);
    ASSERT_NE(other, nullptr);
    EXPECT_EQ(other->body, "second\r");
}

TEST_P(SaveAndOpen, CopyIntoAnotherAreaKeepsTheMessageAsItWas)
{
    auto from = Open(TEchoArea::kEchomail, "from");
    auto to = Open(TEchoArea::kEchomail, "to");
    ASSERT_EQ(SaveNew(*from, "All", "text\r"), 1u);
    auto msg = from->OpenMessage(1);
    ASSERT_NE(msg, nullptr);
    TEchoMessage copy(*msg);
    ASSERT_TRUE(copy.Save(to.get(), false, kDefaults)) << "MbLastError " << MbLastError;
    EXPECT_EQ(copy.area, to.get());
    EXPECT_EQ(copy.number, 1u);
    auto back = to->OpenMessage(1);
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(back->body, "text\r");
    EXPECT_EQ(back->Kludge("MSGID"), msg->Kludge("MSGID"));
}

TEST_P(SaveAndOpen, OpenMessageRejectsNumbersOutsideTheArea)
{
    auto area = Open();
    ASSERT_EQ(SaveNew(*area, "All", "x\r"), 1u);
    EXPECT_EQ(area->OpenMessage(0), nullptr);
    EXPECT_EQ(area->OpenMessage(2), nullptr);
    EXPECT_EQ(area->OpenMessage(kMbCurrent), nullptr);
}

TEST_P(SaveAndOpen, AFailedWriteIsReportedAndLeavesTheOtherMessages)
{
    auto area = Open();
    ASSERT_EQ(SaveNew(*area, "All", "kept\r"), 1u);
    TEchoMessage msg;
    msg.header.origAddr = kOwn;
    msg.body = "lost\r";
    {
        testsupport::FaultInjector fail(1, true);
        EXPECT_FALSE(msg.Save(area.get(), true, kDefaults));
        EXPECT_TRUE(fail.Fired());
    }
    EXPECT_EQ(msg.handle, nullptr);
    EXPECT_EQ(msg.number, 0u);
    auto kept = area->OpenMessage(1);
    ASSERT_NE(kept, nullptr);
    EXPECT_EQ(kept->body, "kept\r");
}

TEST_P(SaveAndOpen, WhatIsSavedIsWhatTheNetworkNeeds)
{
    auto area = Open();
    TempDir state;
    TKludgeDefaults defaults = kDefaults;
    defaults.tzutc.clear();  // the clock's offset
    defaults.serialFile = state.File("lorvanta.msgid");
    const char* oldTz = std::getenv("TZ");
    const std::string savedTz = oldTz ? oldTz : "";
    setenv("TZ", "MSK-3", 1);
    tzset();

    // A body from a template, the editor or a script: CR LF and LF line ends, no end after the
    // last line, and lines a reader would take for control data.
    auto msg = area->NewMessage("Sysop", kOwn, {kOwn});
    msg->body = "Hello\r\nSEEN-BY: 5020/1 2\n\x01" "FAKE: x\n * Origin: here (2:5020/1)";
    const TSaveStatus status = msg->Write(area.get(), true, defaults);
    if (oldTz)
        setenv("TZ", savedTz.c_str(), 1);
    else
        unsetenv("TZ");
    tzset();
    ASSERT_EQ(status, TSaveStatus::Saved) << "MbLastError " << MbLastError;
    const std::string stored = "Hello\rSEEN+BY: 5020/1 2\r@FAKE: x\r * Origin: here (2:5020/1)\r";
    EXPECT_EQ(msg->body, stored);
    EXPECT_EQ(msg->Kludge("TZUTC"), "0300");
    const std::string serial = msg->Kludge("MSGID").substr(11);
    EXPECT_EQ(ReadFileBytes(defaults.serialFile), serial + "\n");
    const uint32_t number = msg->number;
    msg.reset();

    auto back = area->OpenMessage(number);
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(back->body, stored);
    EXPECT_EQ(back->tail, "");
    EXPECT_EQ(back->Kludge("FAKE"), "");
    MbMessage* raw = MbOpenMessage(area->Base(), kMsgRead, number);
    ASSERT_NE(raw, nullptr);
    std::string text(MbTextLength(raw) + 1, '\0');
    MbReadMessage(raw, nullptr, 0, uint32_t(text.size() - 1), text.data(), 0, nullptr);
    MbCloseMessage(raw);
    EXPECT_EQ(text.find('\n'), std::string::npos);

    // A user's own TZUTC wins over the clock.
    auto own = area->NewMessage("Sysop", kOwn, {kOwn});
    own->body = "x\r";
    ASSERT_TRUE(own->Save(area.get(), true, kDefaults));
    EXPECT_EQ(own->Kludge("TZUTC"), "0300");
    EXPECT_NE(own->Kludge("MSGID"), back->Kludge("MSGID"));
}

TEST_P(SaveAndOpen, ACopiedMessageKeepsItsTailWhenEmptyLinesFollowIt)
{
    // Some packets end a message with a blank line below its PATH; copied into a base, the
    // SEEN-BY lines must stay the tail instead of turning into the body's last lines.
    auto area = Open();
    TEchoMessage msg;
    msg.header.origAddr = kOwn;
    msg.SplitText("Text\rSEEN-BY: 5020/1 2\r\x01PATH: 5020/1\r\r\n\r");
    EXPECT_EQ(msg.body, "Text\r");
    ASSERT_TRUE(msg.Save(area.get(), false, kDefaults)) << "MbLastError " << MbLastError;
    EXPECT_EQ(msg.tail, "SEEN-BY: 5020/1 2\r\x01PATH: 5020/1\r");
    const uint32_t number = msg.number;

    auto back = area->OpenMessage(number);
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(back->body, "Text\r");
    EXPECT_EQ(back->tail, "SEEN-BY: 5020/1 2\r\x01PATH: 5020/1\r");
}

TEST_P(SaveAndOpen, ANulInAKludgeLosesNoKludgeAfterIt)
{
    // The control string ends at a NUL; one in a kludge's value (from a template file, say) must
    // not cut off the kludges behind it, the new MSGID among them.
    auto area = Open();
    auto msg = area->NewMessage("Sysop", kOwn, {kOwn});
    msg->body = "x\r";
    msg->SetKludge("X-NOTE", std::string("a\0b", 3));
    ASSERT_TRUE(msg->Save(area.get(), true, kDefaults)) << "MbLastError " << MbLastError;
    const std::string msgid = msg->Kludge("MSGID");
    const uint32_t number = msg->number;
    msg.reset();

    auto back = area->OpenMessage(number);
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(back->Kludge("X-NOTE"), "ab");
    EXPECT_EQ(back->Kludge("MSGID"), msgid);
    EXPECT_EQ(back->Kludge("TZUTC"), "0300");
}

TEST_P(SaveAndOpen, ANewMessageWithoutOriginAddressIsRefused)
{
    auto area = Open();
    for (const TFidoAddr& none : {TFidoAddr{}, TFidoAddr{0, 5020, 1, 0}, TFidoAddr{2, 0, 0, 0}}) {
        SCOPED_TRACE(FormatAddress(none));
        auto msg = area->NewMessage("Sysop", none, {none});
        msg->body = "x\r";
        EXPECT_EQ(msg->Write(area.get(), true, kDefaults), TSaveStatus::NoOriginAddress);
        EXPECT_EQ(msg->handle, nullptr);
        EXPECT_EQ(area->MessageCount(), 0u);
    }
    EXPECT_NE(ToString(TSaveStatus::NoOriginAddress).find("Addr1 under [UserInfo]"), std::string::npos);
    // A message copied as it is (a tossed one, from whatever address) is not refused.
    TEchoMessage copy;
    copy.body = "tossed\r";
    EXPECT_EQ(copy.Write(area.get(), false, kDefaults), TSaveStatus::Saved);
}

ALL_KINDS(SaveAndOpen);

// ---- Netmail addressing -------------------------------------------------------------------

using Netmail = AreaTest;
using NetmailKludges = AreaTest;

TEST_P(Netmail, SaveFromAPointSetsFmptAndIntlButNoTopt)
{
    auto area = Open(TEchoArea::kNetmail);
    const TFidoAddr from{2, 5020, 1, 5};
    const TFidoAddr to{1, 1, 1, 0};
    auto msg = area->NewMessage("Sysop", from, {from}, to);
    EXPECT_EQ(msg->header.attributes, kAttrLoc | kAttrPvt);
    CopyField(msg->header.toName, sizeof msg->header.toName, "Someone");
    msg->body = "netmail\r";
    msg->SetKludge("TOPT", "9");  // stale: the destination is a node now
    ASSERT_TRUE(msg->Save(area.get(), true, kDefaults)) << "MbLastError " << MbLastError;
    EXPECT_EQ(msg->Kludge("FMPT"), "5");
    EXPECT_EQ(msg->Kludge("INTL"), "1:1/1 2:5020/1");
    EXPECT_EQ(msg->Kludge("TOPT"), "");
    EXPECT_NE(msg->ControlString().find("\x01INTL 1:1/1 2:5020/1"), std::string::npos);
    EXPECT_NE(msg->ControlString().find("\x01" "FMPT 5"), std::string::npos);
    msg.reset();

    auto back = area->OpenMessage(1);
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(back->header.origAddr, from);
    EXPECT_EQ(back->header.destAddr, to);
    EXPECT_EQ(back->Kludge("FMPT"), "5");
    EXPECT_EQ(back->Kludge("INTL"), "1:1/1 2:5020/1");
    EXPECT_EQ(back->Kludge("TOPT"), "");
}

TEST_P(NetmailKludges, OpenCompletesTheAddressesFromIntlAndThePointKludges)
{
    auto area = Open(TEchoArea::kNetmail);
    auto msg = area->NewMessage("Sysop", kOwn, {kOwn}, {2, 5020, 2, 0});
    msg->body = "x\r";
    ASSERT_TRUE(msg->Save(area.get(), false, kDefaults));
    msg.reset();
    // Kludges as another program might have written them; the header addresses come from them.
    auto edit = area->OpenMessage(1);
    ASSERT_NE(edit, nullptr);
    edit->kludges = {{"INTL", "3:30/300 4:40/400"}, {"FMPT", "4"}, {"TOPT", "3"}};
    edit->header.origAddr = {4, 40, 400, 0};
    edit->header.destAddr = {3, 30, 300, 0};
    TEchoMessage raw(*edit);
    edit.reset();
    // Written unchanged through a plain write so that Save's own addressing does not step in.
    MbMessage* h = MbOpenMessage(area->Base(), kMsgCreate, 1);
    ASSERT_EQ(MbCheckMessage(h), 0);
    const std::string ctrl = raw.ControlString();
    const std::string text = raw.Text();
    ASSERT_EQ(MbWriteMessage(h, 0, &raw.header, text.c_str(), uint32_t(text.size()),
                             uint32_t(text.size()), uint32_t(ctrl.size()), ctrl.c_str()),
              0);
    MbCloseMessage(h);

    auto back = area->OpenMessage(1);
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(back->header.origAddr, (TFidoAddr{4, 40, 400, 4}));
    EXPECT_EQ(back->header.destAddr, (TFidoAddr{3, 30, 300, 3}));
}

ALL_KINDS(Netmail);
// A JAM netmail base (opened as a local one) keeps no addressing kludges: nothing to complete from.
INSTANTIATE_TEST_SUITE_P(Formats, NetmailKludges, testing::Values(Kind::Squish, Kind::MsgDir),
                         KindTestName);

using EchoAddresses = AreaTest;

TEST_P(EchoAddresses, ReplyToWinsOverMsgidForTheOrigin)
{
    auto area = Open();
    const struct {
        const char* name;
        std::vector<TKludge> kludges;
        TFidoAddr expected;
    } cases[] = {
        {"MsgidOnly", {{"MSGID", "2:5030/7.1 12345678"}}, {2, 5030, 7, 1}},
        {"ReplyToFirst", {{"MSGID", "2:5030/7 1"}, {"REPLYTO", "1:1/2 UUCP"}}, {1, 1, 2, 0}},
        {"UnparseableReplyTo", {{"REPLYTO", "nobody"}, {"MSGID", "2:5030/7@fidonet 1"}},
         {2, 5030, 7, 0}},
        // Every format keeps the header's origin (JAM in its origin-address subfield).
        {"NoAddressAtAll", {{"MSGID", "<abc@host> 1"}}, kOwn},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TEchoMessage m;
        m.header.origAddr = kOwn;
        m.kludges = c.kludges;
        m.body = "x\r";
        ASSERT_TRUE(m.Save(area.get(), false, kDefaults));
        auto back = area->OpenMessage(m.number);
        ASSERT_NE(back, nullptr);
        EXPECT_EQ(back->header.origAddr, c.expected);
    }
}

ALL_KINDS(EchoAddresses);

// ---- The body reader of the search ------------------------------------------------------------

using BodyReading = AreaTest;

// Texts stored as they are (straight through the message base layer), each with a control string,
// read back by the body reader and by OpenMessage: the body, names, subject and the set the
// kludges name agree message by message. A long text before short ones shows that nothing of it
// lingers in the reused buffers; the sets come from the control string, from ^A lines in the
// body (which come first), from an empty first CHRS, from IBMPC with a CODEPAGE beside it, and
// from a CHRS with a blank after its name behind a kludge whose name only starts like it.
TEST_P(BodyReading, BodyNamesAndSetAreThoseOfOpenMessage)
{
    auto area = Open();
    const std::string longText = std::string(5000, 'L') + "\r\x01" "FOO: long\r" + std::string(3000, 'M') + "\r";
    const struct {
        std::string text;
        std::string ctrl;
    } stored[] = {
        {longText, "\x01MSGID: 2:5020/1 12345678\x01PID: Lorvanta"},
        {"short\r", "\x01" "CHRS: CP1251 2"},
        {"\x01" "A: 1\rtext\r\x01" "B 2\rSEEN-BY: 1/1\r", "\x01" "CHRS: CP866 2"},
        {"One\r\x01" "CHRS: KOI8-R 2\rTwo\r\x01" "BAR: baz\rThree\r", "\x01" "CHRS: CP1251 2"},
        {"Hi\r * Origin: x (2:5055/182)\rSEEN-BY: 460/58\r\nSEEN-BY: 5020/1042\r\n\x01PATH: 5055/182\r\n",
         "\x01" "CHRS:\x01" "CHRS: CP1251 2"},
        {"Hi\n * Origin: x (1:2/3)\nSEEN-BY: 1/1\nSEEN-BY: 1/2\n\x01PATH: 1/1\n", "\x01" "CHARSET: UTF-8"},
        {std::string("before the NUL\r\0after it\r", 25), "\x01" "CODEPAGE: 1251\x01" "CHRS: IBMPC 2"},
        {"just this", "\x01" "CHRS: CP1251 2\r"},
        {"SEEN-BY: 1/1\r\x01PATH: 1/1\r", ""},
        {"", "\x01" "CHRS: CP1251 2"},
        {"x\r", "\x01" "CHRSET: CP1251 2\x01" "CHRS KOI8-R 2"},
    };
    for (size_t i = 0; i < std::size(stored); ++i) {
        MbHeader h{};
        CopyField(h.fromName, sizeof h.fromName, "From " + std::to_string(i));
        CopyField(h.toName, sizeof h.toName, "To " + std::to_string(i));
        CopyField(h.subject, sizeof h.subject, "Subject " + std::to_string(i));
        h.origAddr = kOwn;
        MbMessage* msg = MbOpenMessage(area->Base(), kMsgCreate, 0);
        ASSERT_NE(msg, nullptr);
        const std::string& t = stored[i].text;
        const std::string& c = stored[i].ctrl;
        EXPECT_EQ(MbWriteMessage(msg, 0, &h, t.data(), uint32_t(t.size()), uint32_t(t.size()), uint32_t(c.size()),
                                 c.c_str()),
                  0);
        MbCloseMessage(msg);
    }
    ASSERT_EQ(area->MessageCount(), std::size(stored));

    TBodyReader reader(*area);
    int declared = 0;
    for (uint32_t n = 1; n <= area->MessageCount(); ++n) {
        SCOPED_TRACE(n);
        const auto msg = area->OpenMessage(n);
        ASSERT_NE(msg, nullptr);
        ASSERT_TRUE(reader.Read(n));
        EXPECT_EQ(reader.Body(), msg->body);
        EXPECT_STREQ(reader.Header().fromName, msg->header.fromName);
        EXPECT_STREQ(reader.Header().toName, msg->header.toName);
        EXPECT_STREQ(reader.Header().subject, msg->header.subject);
        EXPECT_EQ(reader.DeclaredCharset(), msg->DeclaredCharset());
        declared += msg->DeclaredCharset().has_value();
    }
    // The table names a set in most messages, and not always the same one.
    EXPECT_GE(declared, 6);
    // Read again after the short ones: the long body comes back whole.
    ASSERT_TRUE(reader.Read(1));
    EXPECT_EQ(reader.Body(), area->OpenMessage(1)->body);

    // Where OpenMessage gives nothing, neither does the reader.
    for (const uint32_t n : {0u, uint32_t(std::size(stored) + 1), kMbCurrent}) {
        EXPECT_EQ(area->OpenMessage(n), nullptr);
        EXPECT_FALSE(reader.Read(n));
    }
}

ALL_KINDS(BodyReading);


// ---- Headers, read marks, deletion ----------------------------------------------------------

using Headers = AreaTest;

TEST_P(Headers, ReadMarkSurvivesAHeaderRewriteThatKeepsTextAndKludges)
{
    // A sender at a point: *.msg once kept the point in the times-read field, where it read as a
    // read mark.
    const TFidoAddr point{2, 5020, 1, 7};
    for (int type : {TEchoArea::kEchomail, TEchoArea::kNetmail})
    for (const TFidoAddr& from : {kOwn, point}) {
        SCOPED_TRACE(testing::Message() << type << " from point " << from.point);
        auto area = Open(type, std::string(type == TEchoArea::kNetmail ? "net" : "echo") + std::to_string(from.point));
        auto msg = area->NewMessage("Sysop", from, {from}, {2, 5020, 2, 0});
        msg->body = "body stays\r";
        ASSERT_TRUE(msg->Save(area.get(), true, kDefaults));
        const std::string msgid = msg->Kludge("MSGID");
        msg.reset();

        MbHeader h = area->ReadHeader(1);
        EXPECT_FALSE(area->ReadMark(h));
        area->SetReadMark(h, true);
        ASSERT_TRUE(area->WriteHeader(1, h)) << "MbLastError " << MbLastError;
        EXPECT_TRUE(area->ReadMark(area->ReadHeader(1)));

        auto back = area->OpenMessage(1);
        ASSERT_NE(back, nullptr);
        EXPECT_EQ(back->body, "body stays\r");
        EXPECT_EQ(back->Kludge("MSGID"), msgid);
        back.reset();

        h = area->ReadHeader(1);
        area->SetReadMark(h, false);
        ASSERT_TRUE(area->WriteHeader(1, h));
        EXPECT_FALSE(area->ReadMark(area->ReadHeader(1)));
    }
}

TEST_P(Headers, MarkingAShownMessageReadKeepsTheAddressesTheBaseHolds)
{
    // The message shown has its addresses completed from the kludges; a MSGID naming another
    // system (a gated or forwarded message) must not move the stored origin on marking it read.
    for (int type : {TEchoArea::kEchomail, TEchoArea::kNetmail}) {
        SCOPED_TRACE(type);
        auto area = Open(type, type == TEchoArea::kNetmail ? "net" : "echo");
        auto msg = area->NewMessage("Sysop", kOwn, {kOwn}, {2, 5020, 2, 0});
        msg->body = "body stays\r";
        ASSERT_TRUE(msg->Save(area.get(), true, kDefaults));
        msg->SetKludge("MSGID", "2:5030/7.3 1234abcd");
        ASSERT_TRUE(msg->Save(area.get(), false, kDefaults));
        msg.reset();
        const MbHeader stored = area->ReadHeader(1);

        auto shown = area->OpenMessage(1);
        ASSERT_NE(shown, nullptr);
        EXPECT_EQ(shown->header.origAddr, (TFidoAddr{2, 5030, 7, 3}));
        const TEchoMessage before(*shown);
        MbHeader h = shown->header;
        shown.reset();
        area->SetReadMark(h, true);
        ASSERT_TRUE(area->WriteHeader(1, h)) << "MbLastError " << MbLastError;

        const MbHeader after = area->ReadHeader(1);
        EXPECT_TRUE(area->ReadMark(after));
        EXPECT_EQ(after.origAddr, stored.origAddr);
        EXPECT_EQ(after.destAddr, stored.destAddr);
        auto back = area->OpenMessage(1);
        ASSERT_NE(back, nullptr);
        EXPECT_EQ(back->kludges, before.kludges);
        EXPECT_EQ(back->body, "body stays\r");
    }
}

TEST_P(Headers, ReadHeaderOfAMissingMessageIsZeroed)
{
    auto area = Open();
    const MbHeader h = area->ReadHeader(3);
    EXPECT_EQ(h.attributes, 0u);
    EXPECT_EQ(h.fromName[0], '\0');
    EXPECT_FALSE(area->WriteHeader(3, h));
}

TEST_P(Headers, DeleteRemovesTheMessage)
{
    auto area = Open();
    ASSERT_EQ(SaveNew(*area, "One", "1\r"), 1u);
    ASSERT_EQ(SaveNew(*area, "Two", "2\r"), 2u);
    ASSERT_TRUE(area->DeleteMessage(1));
    EXPECT_EQ(area->MessageCount(), 1u);
    EXPECT_STREQ(area->ReadHeader(1).toName, "Two");
    EXPECT_FALSE(area->DeleteMessage(5));
}

ALL_KINDS(Headers);

// ---- New messages and replies -----------------------------------------------------------

using NewMessages = AreaTest;

TEST_P(NewMessages, NetmailOriginIsChosenFromTheUsersAddressesByTheDestination)
{
    auto area = Open(TEchoArea::kNetmail);
    const std::vector<TFidoAddr> akas = {{2, 5020, 1, 0}, {2, 5020, 2, 0}, {1, 1, 1, 0}, {2, 5030, 1, 0}};
    const TFidoAddr own{9, 9, 9, 9};
    const struct {
        const char* name;
        TFidoAddr dest;
        TFidoAddr expected;
    } cases[] = {
        {"SameNodeFromTheSecondOn", {2, 5020, 2, 4}, {2, 5020, 2, 0}},
        {"TheFirstIsNotTakenForTheSameNode", {2, 5020, 1, 0}, {2, 5020, 1, 0}},
        {"SameNet", {2, 5030, 77, 0}, {2, 5030, 1, 0}},
        {"SameZone", {1, 99, 99, 0}, {1, 1, 1, 0}},
        {"NoMatchKeepsTheGivenAddress", {3, 1, 1, 0}, own},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto msg = area->NewMessage("Sysop", own, akas, c.dest);
        EXPECT_EQ(msg->header.origAddr, c.expected);
        EXPECT_EQ(msg->header.destAddr, c.dest);
        EXPECT_EQ(msg->handle, nullptr);
    }
}

TEST_P(NewMessages, EchomailKeepsTheGivenOriginAndCutsTheName)
{
    auto area = Open();
    auto msg = area->NewMessage(std::string(50, 'n'), {2, 5020, 3, 0}, {kOwn}, {2, 5020, 1, 0});
    EXPECT_EQ(msg->header.attributes, kAttrLoc);
    EXPECT_EQ(msg->header.origAddr, (TFidoAddr{2, 5020, 3, 0}));
    EXPECT_EQ(std::strlen(msg->header.fromName), 35u);
}

TEST_P(NewMessages, ReplyAddressesTheParentAndLinksToItWhenAsked)
{
    auto area = Open();
    auto parentMsg = area->NewMessage("Vasya Pupkin", {2, 5030, 7, 0}, {});
    CopyField(parentMsg->header.subject, sizeof parentMsg->header.subject, "Question");
    parentMsg->body = "?\r";
    ASSERT_TRUE(parentMsg->Save(area.get(), true, kDefaults));
    parentMsg.reset();
    auto parent = area->OpenMessage(1);
    ASSERT_NE(parent, nullptr);
    const TUserIdentity user{{"Sysop", "Other"}, {kOwn}};

    auto reply = area->NewReply(*parent, true, user);
    EXPECT_STREQ(reply->header.fromName, "Sysop");
    EXPECT_STREQ(reply->header.toName, "Vasya Pupkin");
    EXPECT_STREQ(reply->header.subject, "Question");
    EXPECT_EQ(reply->header.destAddr, (TFidoAddr{2, 5030, 7, 0}));
    EXPECT_EQ(reply->header.origAddr, kOwn);
    EXPECT_EQ(reply->header.replyTo, MbNumberToId(area->Base(), 1));
    EXPECT_EQ(reply->Kludge("REPLY"), parent->Kludge("MSGID"));

    auto unlinked = area->NewReply(*parent, false, user);
    EXPECT_EQ(unlinked->header.replyTo, 0u);
    EXPECT_EQ(unlinked->Kludge("REPLY"), "");
}

ALL_KINDS(NewMessages);

// ---- Reply links --------------------------------------------------------------------------

using ReplyLinks = AreaTest;

TEST_P(ReplyLinks, SavedRepliesAreLinkedAndCollected)
{
    auto area = Open();
    ASSERT_EQ(SaveNew(*area, "All", "parent\r"), 1u);
    const uint32_t parentId = MbNumberToId(area->Base(), 1);
    const uint32_t r1 = SaveNew(*area, "Sysop", "r1\r", parentId);
    const uint32_t r2 = SaveNew(*area, "Sysop", "r2\r", parentId);
    const uint32_t r3 = SaveNew(*area, "Sysop", "r3\r", parentId);
    ASSERT_EQ(r1, 2u);
    ASSERT_EQ(r2, 3u);
    ASSERT_EQ(r3, 4u);
    const uint32_t id1 = MbNumberToId(area->Base(), 2);
    const uint32_t id2 = MbNumberToId(area->Base(), 3);
    const uint32_t id3 = MbNumberToId(area->Base(), 4);

    const MbHeader parent = area->ReadHeader(1);
    std::vector<uint32_t> ids;
    area->CollectReplies(parent, ids);
    switch (GetParam()) {
    case Kind::Jam:
        // A chain: the third reply goes after the second.
        EXPECT_EQ(parent.replies[0], id1);
        EXPECT_EQ(area->ReadHeader(2).replies[8], id2);
        EXPECT_EQ(area->ReadHeader(3).replies[8], id3);
        EXPECT_EQ(area->ReadHeader(4).replies[8], 0u);
        EXPECT_EQ(ids, (std::vector<uint32_t>{id1, id2, id3}));
        break;
    case Kind::Squish:
        EXPECT_EQ(parent.replies[0], id1);
        EXPECT_EQ(parent.replies[1], id2);
        EXPECT_EQ(parent.replies[2], id3);
        EXPECT_EQ(ids, (std::vector<uint32_t>{id1, id2, id3}));
        break;
    case Kind::MsgDir:
        // One link: the latest reply.
        EXPECT_EQ(parent.replies[0], id3);
        EXPECT_EQ(ids, (std::vector<uint32_t>{id3}));
        break;
    }

    // Linking the same reply again adds nothing.
    {
        TEchoMessage again(area.get(), 4);
        ASSERT_EQ(MbCheckMessage(again.handle), 0);
        EXPECT_TRUE(area->LinkReply(again));
    }
    std::vector<uint32_t> after;
    area->CollectReplies(area->ReadHeader(1), after);
    EXPECT_EQ(after, ids);
}

TEST_P(ReplyLinks, ALinkAfterADeletionNamesTheReplyItself)
{
    auto area = Open();
    ASSERT_EQ(SaveNew(*area, "All", "gone\r"), 1u);
    ASSERT_EQ(SaveNew(*area, "All", "parent\r"), 2u);
    ASSERT_TRUE(area->DeleteMessage(1));
    const uint32_t parentId = MbNumberToId(area->Base(), 1);
    // Ids now run ahead of positions (Squish: the parent is id 2 at position 1).
    ASSERT_EQ(SaveNew(*area, "Sysop", "reply\r", parentId), 2u);
    const uint32_t replyId = MbNumberToId(area->Base(), 2);
    ASSERT_NE(replyId, parentId);
    std::vector<uint32_t> ids;
    area->CollectReplies(area->ReadHeader(1), ids);
    EXPECT_EQ(ids, (std::vector<uint32_t>{replyId}));
}

ALL_KINDS(ReplyLinks);

TEST(JamReplyLinks, ACycleInTheChainEndsTheWalk)
{
    uint16_t startup[5] = {2, 2, 0, 0, 0};
    MbStartup(startup);
    TempDir dir;
    auto area = MakeArea(Kind::Jam, dir.File("area"));
    ASSERT_NE(area->Base(), nullptr);
    for (const char* body : {"p\r", "a\r", "b\r"}) {
        TEchoMessage m;
        m.header.origAddr = kOwn;
        m.body = body;
        ASSERT_TRUE(m.Save(area.get(), true, kDefaults));
    }
    const uint32_t idA = MbNumberToId(area->Base(), 2);
    const uint32_t idB = MbNumberToId(area->Base(), 3);
    MbHeader p = area->ReadHeader(1);
    p.replies[0] = idA;
    ASSERT_TRUE(area->WriteHeader(1, p));
    MbHeader a = area->ReadHeader(2);
    a.replies[8] = idB;
    ASSERT_TRUE(area->WriteHeader(2, a));
    MbHeader b = area->ReadHeader(3);
    b.replies[8] = idA;  // damaged: b points back to a
    ASSERT_TRUE(area->WriteHeader(3, b));

    std::vector<uint32_t> ids;
    area->CollectReplies(area->ReadHeader(1), ids);
    EXPECT_EQ(ids, (std::vector<uint32_t>{idA, idB}));

    TEchoMessage reply;
    reply.header.origAddr = kOwn;
    reply.body = "new\r";
    reply.header.replyTo = MbNumberToId(area->Base(), 1);
    EXPECT_TRUE(reply.Save(area.get(), true, kDefaults));  // the save itself succeeds
    EXPECT_FALSE(area->LinkReply(reply));
}

TEST(SquishReplyLinks, NineFilledSlotsTakeNoFurtherReply)
{
    uint16_t startup[5] = {2, 2, 0, 0, 0};
    MbStartup(startup);
    TempDir dir;
    auto area = MakeArea(Kind::Squish, dir.File("area"));
    ASSERT_NE(area->Base(), nullptr);
    TEchoMessage parent;
    parent.header.origAddr = kOwn;
    parent.body = "parent\r";
    ASSERT_TRUE(parent.Save(area.get(), true, kDefaults));
    const uint32_t parentId = MbNumberToId(area->Base(), 1);
    for (int i = 0; i < 10; ++i) {
        TEchoMessage r;
        r.header.origAddr = kOwn;
        r.body = "reply\r";
        r.header.replyTo = parentId;
        ASSERT_TRUE(r.Save(area.get(), true, kDefaults));
    }
    const MbHeader h = area->ReadHeader(1);
    for (int s = 0; s < 9; ++s)
        EXPECT_EQ(h.replies[s], MbNumberToId(area->Base(), uint32_t(s + 2))) << "slot " << s;
    std::vector<uint32_t> ids;
    area->CollectReplies(h, ids);
    EXPECT_EQ(ids.size(), 9u);
    TEchoMessage tenth(area.get(), 11);
    EXPECT_FALSE(area->LinkReply(tenth));
}

// ---- Last-read marks ----------------------------------------------------------------------

// A .jlr record: user CRC, user id, last read, highest read.
std::string JlrRecord(uint32_t crc, uint32_t id, uint32_t last, uint32_t high)
{
    std::string r(16, '\0');
    auto* p = reinterpret_cast<unsigned char*>(r.data());
    platform::Put32LE(p, crc);
    platform::Put32LE(p + 4, id);
    platform::Put32LE(p + 8, last);
    platform::Put32LE(p + 12, high);
    return r;
}

TEST(JamLastRead, TheUsersCrcRecordHoldsTheMarkAndANewUserGetsOne)
{
    uint16_t startup[5] = {2, 2, 0, 0, 0};
    MbStartup(startup);
    TempDir dir;
    auto area = MakeArea(Kind::Jam, dir.File("area"));
    ASSERT_NE(area->Base(), nullptr);
    const uint32_t key = area->UserKey("Sysop");
    EXPECT_EQ(key, area->UserKey("SYSOP"));  // A-Z folded
    EXPECT_NE(key, area->UserKey("Other"));
    const uint32_t otherKey = area->UserKey("Other");
    // Another user's record, and one whose user id (not its CRC) happens to be our key.
    const std::string other = JlrRecord(otherKey, 77, 3, 9);
    const std::string idClash = JlrRecord(0x12345678u, key, 11, 11);

    struct Case {
        const char* name;
        std::string before;  // the .jlr as found; "<none>" for no file
        std::vector<int32_t> marks;
        std::string after;
    };
    const Case cases[] = {
        {"the empty file of a new base gets the user's record", "", {5}, JlrRecord(key, key, 5, 5)},
        {"no file: made with the record", "<none>", {5}, JlrRecord(key, key, 5, 5)},
        {"other records stay as they are", other + idClash, {5}, other + idClash + JlrRecord(key, key, 5, 5)},
        {"a lower mark keeps the highest read", JlrRecord(key, 1, 8, 8), {3}, JlrRecord(key, 1, 3, 8)},
        {"a higher mark raises both", other + JlrRecord(key, 1, 3, 8), {12}, other + JlrRecord(key, 1, 12, 12)},
        {"a piece of a record is overwritten", other + "\x01\x02\x03", {4}, other + JlrRecord(key, key, 4, 4)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        platform::RemoveFile(dir.File("area.jlr"));
        if (c.before != "<none>")
            WriteFileBytes(dir.File("area.jlr"), c.before);
        for (int32_t mark : c.marks)
            EXPECT_TRUE(area->SetLastRead("Sysop", mark));
        EXPECT_EQ(ReadFileBytes(dir.File("area.jlr")), c.after);
        EXPECT_EQ(area->LastRead("Sysop"), c.marks.back());
    }
    EXPECT_EQ(area->LastRead("Other"), 3);  // from the last file: its last-read word
}

TEST(LastReadFiles, SquishAndMsgCreateLowerCaseFilesAndFindUpperCaseOnes)
{
    uint16_t startup[5] = {2, 2, 0, 0, 0};
    MbStartup(startup);
    const struct {
        Kind kind;
        const char* created;   // relative to the temp dir
        const char* existing;  // an upper-case spelling another program made
        size_t width;
    } cases[] = {
        {Kind::Squish, "area.sql", "area.SQL", 4},
        {Kind::MsgDir, "area/lastread", "area/LASTREAD", 2},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(KindName(c.kind));
        {
            TempDir dir;
            const std::string base = c.kind == Kind::MsgDir ? dir.File("area") + "/" : dir.File("area");
            auto area = MakeArea(c.kind, base);
            ASSERT_NE(area->Base(), nullptr);
            EXPECT_EQ(area->UserKey("Sysop"), 0u);
            EXPECT_EQ(area->LastRead("Sysop"), 0);
            EXPECT_TRUE(area->SetLastRead("Sysop", 17));
            const std::string bytes = ReadFileBytes(dir.File(c.created));
            ASSERT_EQ(bytes.size(), c.width);
            EXPECT_EQ(bytes[0], 17);
            EXPECT_EQ(area->LastRead("Sysop"), 17);
        }
        {
            TempDir dir;
            const std::string base = c.kind == Kind::MsgDir ? dir.File("area") + "/" : dir.File("area");
            auto area = MakeArea(c.kind, base);
            ASSERT_NE(area->Base(), nullptr);
            WriteFileBytes(dir.File(c.existing), std::string(c.width, '\x07'));
            EXPECT_EQ(area->LastRead("Sysop"), c.width == 2 ? 0x0707 : 0x07070707);
            EXPECT_TRUE(area->SetLastRead("Sysop", 9));
            EXPECT_FALSE(std::filesystem::exists(dir.File(c.created)));
            EXPECT_EQ(ReadFileBytes(dir.File(c.existing))[0], 9);
            EXPECT_EQ(area->LastRead("Sysop"), 9);
        }
    }
}

// ---- Areas without a base, new-message counts, windows -------------------------------------

using AreaState = AreaTest;

TEST_P(AreaState, AreaWhoseBaseCannotBeOpenedGivesNothing)
{
    // A regular file where the base's directory should be.
    WriteFileBytes(m_dir.File("blocker"), "x");
    const std::string path =
        GetParam() == Kind::MsgDir ? m_dir.File("blocker/area") + "/" : m_dir.File("blocker/area");
    auto area = MakeArea(GetParam(), path);
    EXPECT_EQ(area->Base(), nullptr);
    EXPECT_EQ(area->MessageCount(), 0u);
    EXPECT_EQ(area->OpenMessage(1), nullptr);
    EXPECT_EQ(area->ReadHeader(1).attributes, 0u);
    EXPECT_FALSE(area->DeleteMessage(1));
    EXPECT_FALSE(area->WriteHeader(1, MbHeader{}));
    TEchoMessage m;
    EXPECT_FALSE(m.Save(area.get(), true, kDefaults));
    platform::ProfileFile ini;
    area->ReadNewCount(ini);
    EXPECT_EQ(area->NewCount(), 0);
    EXPECT_EQ(area->Tag(), "TEST.AREA");
}

TEST_P(AreaState, NothingIsMadeUnderAFolderThatDoesNotExist)
{
    // A DOS path left without a substitution: "K:/POST/RU/SPORT" relative to the program.
    const std::string dosPath = m_dir.File("K:/POST/RU/SPORT");
    auto missing = MakeArea(GetParam(), GetParam() == Kind::MsgDir ? dosPath + "/" : dosPath);
    EXPECT_EQ(missing->Base(), nullptr);
    EXPECT_EQ(missing->BaseState(), TBaseState::FolderMissing);
    EXPECT_EQ(missing->BaseFolder(), m_dir.File("K:/POST/RU/"));
    EXPECT_FALSE(platform::DirectoryExists(m_dir.File("K:")));

    // The folder is there: the base is made in it (a *.msg directory in the folder above it).
    const std::string made = GetParam() == Kind::MsgDir ? m_dir.File("net") + "/" : m_dir.File("echo");
    auto fresh = MakeArea(GetParam(), made);
    EXPECT_NE(fresh->Base(), nullptr);
    EXPECT_EQ(fresh->BaseState(), TBaseState::Open);
    EXPECT_EQ(fresh->BaseError(), 0);

    // A base that is there but cannot be opened is told apart.
    WriteFileBytes(m_dir.File("broken.sqd"), "not a squish base");
    WriteFileBytes(m_dir.File("broken.jhr"), "not a jam base");
    if (GetParam() != Kind::MsgDir) {
        auto broken = MakeArea(GetParam(), m_dir.File("broken"));
        EXPECT_EQ(broken->Base(), nullptr);
        EXPECT_EQ(broken->BaseState(), TBaseState::OpenFailed);
        EXPECT_NE(broken->BaseError(), 0);
    }
}

TEST_P(AreaState, NewMessageCountComesFromTheSettingsUnderTheTagWithUnderscores)
{
    auto area = MakeArea(GetParam(), BasePath(), TEchoArea::kEchomail, "SU=RU=TALK");
    ASSERT_NE(area->Base(), nullptr);
    EXPECT_EQ(area->NewMessagesKey(), "SU_RU_TALK");
    for (int i = 0; i < 3; ++i)
        ASSERT_NE(SaveNew(*area, "All", "x\r"), 0u);

    platform::ProfileFile ini;
    area->ReadNewCount(ini);
    EXPECT_EQ(area->NewCount(), 3);  // first visit: all are new

    // Not visited: the three stay new at the next run.
    area->WriteNewCount(ini);
    EXPECT_EQ(ini.ReadInt("NewMessages", "SU_RU_TALK", -1), 0);
    area->SetNewCount(1);
    area->WriteNewCount(ini);
    EXPECT_EQ(ini.ReadInt("NewMessages", "SU_RU_TALK", -1), 2);
    area->SetNewCount(0);  // visited
    area->WriteNewCount(ini);
    EXPECT_EQ(ini.ReadInt("NewMessages", "SU_RU_TALK", -1), 3);
    EXPECT_FALSE(ini.HasKey("NewMessages", "SU=RU=TALK"));
    ASSERT_NE(SaveNew(*area, "All", "x\r"), 0u);
    area->ReadNewCount(ini);
    EXPECT_EQ(area->NewCount(), 1);

    ini.WriteInt("NewMessages", "SU_RU_TALK", 10);  // messages were removed since
    area->ReadNewCount(ini);
    EXPECT_EQ(area->NewCount(), 0);
}

TEST(EchoArea, TagsThatWouldBreakTheSettingsFileAreStoredUnderAKeyOfTheirOwn)
{
    uint16_t startup[5] = {2, 2, 0, 0, 0};
    MbStartup(startup);
    TempDir dir;
    const std::string path = dir.File("lorvanta.ini");
    struct Case {
        const char* tag;
        const char* key;
    };
    for (const Case& c : {Case{"[BAD]ECHO", "_BAD]ECHO"}, Case{";NOTE", "_NOTE"}, Case{"A=B", "A_B"}}) {
        SCOPED_TRACE(c.tag);
        auto area = MakeArea(Kind::Squish, dir.File("a"), TEchoArea::kEchomail, c.tag);
        EXPECT_EQ(area->NewMessagesKey(), c.key);
        TEchoMessage m;
        m.header.origAddr = {2, 5020, 1, 0};
        m.body = "x\r";
        ASSERT_TRUE(m.Save(area.get(), true, kDefaults));
        // Two runs: the count stored by the first is found by the second, and the file does not grow.
        std::string first;
        for (int run = 0; run < 2; ++run) {
            platform::ProfileFile ini(path);
            ini.Load();
            area->ReadNewCount(ini);
            EXPECT_EQ(area->NewCount(), run == 0 ? int(area->MessageCount()) : 0) << "run " << run;
            area->SetNewCount(0);  // all read: the next run must find them seen
            area->WriteNewCount(ini);
            ASSERT_TRUE(ini.Save());
            if (run == 0)
                first = testsupport::ReadFileBytes(path);
        }
        EXPECT_EQ(testsupport::ReadFileBytes(path), first);
        EXPECT_EQ(first.find(std::string("\n") + c.tag), std::string::npos) << first;
    }
}

ALL_KINDS(AreaState);

TEST(EchoArea, OwnAddressIsUnpackedFromTheTwoWords)
{
    uint16_t startup[5] = {2, 2, 0, 0, 0};
    MbStartup(startup);
    TempDir dir;
    const TFidoAddr addr{2, 5020, 1234, 56};
    auto area = MakeArea(Kind::Squish, dir.File("a"), TEchoArea::kEchomail, "T", addr);
    EXPECT_EQ(area->AddrZoneNet(), 2u | (5020u << 16));
    EXPECT_EQ(area->Address(), addr);
}

TEST(EchoArea, WindowListFindsTheFirstWindowOfAKey)
{
    uint16_t startup[5] = {2, 2, 0, 0, 0};
    MbStartup(startup);
    TempDir dir;
    auto area = MakeArea(Kind::Squish, dir.File("a"));
    int w1 = 0, w2 = 0;
    area->RegisterWindow(3, &w1);
    area->RegisterWindow(3, &w2);
    area->RegisterWindow(4, &w2);
    EXPECT_EQ(area->FindWindow(3), &w1);
    area->UnregisterWindow(&w1);
    EXPECT_EQ(area->FindWindow(3), &w2);
    area->UnregisterWindow(&w2);
    EXPECT_EQ(area->FindWindow(4), nullptr);
    EXPECT_TRUE(area->Windows().empty());
}

// ---- *.msg high-water mark --------------------------------------------------------------

TEST(MsgDirHighWater, SaveAndDeleteKeepTheTosserScanningWhatChanged)
{
    uint16_t startup[5] = {2, 2, 0, 0, 0};
    MbStartup(startup);
    TempDir dir;
    auto area = MakeArea(Kind::MsgDir, dir.File("net") + "/", TEchoArea::kEchomail);
    ASSERT_NE(area->Base(), nullptr);
    TEchoMessage a;
    a.header.origAddr = kOwn;
    a.body = "a\r";
    ASSERT_TRUE(a.Save(area.get(), true, kDefaults));
    TEchoMessage b;
    b.header.origAddr = kOwn;
    b.body = "b\r";
    ASSERT_TRUE(b.Save(area.get(), true, kDefaults));
    ASSERT_EQ(MbNumberToId(area->Base(), 2), 3u);  // echomail starts at 2.msg

    // A rewrite of a message the tosser has seen takes the mark back below it.
    ASSERT_EQ(MbStoreHighWater(area->Base(), 3), 0);
    a.body = "a, edited\r";
    ASSERT_TRUE(a.Save(area.get(), false, kDefaults));
    EXPECT_EQ(MbQueryHighWater(area->Base()), 1u);

    // A new message above the mark leaves it alone.
    TEchoMessage c;
    c.header.origAddr = kOwn;
    c.body = "c\r";
    ASSERT_TRUE(c.Save(area.get(), true, kDefaults));
    EXPECT_EQ(MbQueryHighWater(area->Base()), 1u);

    // Deleting a scanned message keeps the mark: the tosser must not scan the others again.
    ASSERT_EQ(MbStoreHighWater(area->Base(), 4), 0);
    ASSERT_TRUE(area->DeleteMessage(1));  // 2.msg
    EXPECT_EQ(MbQueryHighWater(area->Base()), 4u);
    // Deleting the highest brings a mark past what is left down to it.
    ASSERT_TRUE(area->DeleteMessage(2));  // 4.msg
    EXPECT_EQ(MbQueryHighWater(area->Base()), 3u);
}

// ---- Database export --------------------------------------------------------------------

TEST(ExportLine, ValuesAreBoundNotPastedAndConvertedForDisplay)
{
    TEchoMessage m;
    CopyField(m.header.fromName, sizeof m.header.fromName, "O'Brien");
    CopyField(m.header.toName, sizeof m.header.toName, "All");
    CopyField(m.header.subject, sizeof m.header.subject, "\x8F\xE0\xA8\xA2\xA5\xE2");  // CP866
    m.body = "one\rtwo\r\rit's'); DROP TABLE x; --\r";
    const TExportRow row = TEchoArea::ExportLine(m, "my\"table");
    EXPECT_EQ(row.statement, "INSERT INTO \"my\"\"table\" VALUES (?, ?, ?, ?)");
    EXPECT_EQ(row.values[0], "O'Brien");
    EXPECT_EQ(row.values[1], "All");
    EXPECT_EQ(row.values[2], "\xCF\xF0\xE8\xE2\xE5\xF2");  // the same word in CP1251
    EXPECT_EQ(row.values[3], "one\r\ntwo\r\nit's'); DROP TABLE x; --\r\n");
    EXPECT_EQ(TEchoArea::ExportLine(m, "t`x", '`').statement, "INSERT INTO `t``x` VALUES (?, ?, ?, ?)");
}

}  // namespace
