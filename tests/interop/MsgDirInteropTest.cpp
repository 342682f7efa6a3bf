// *.msg directories both ways with a real tosser: packets tossed by crashmail read back through our
// layer with every field that went in, and messages we write are exported by crashmail's scan.

#include <gtest/gtest.h>

#include <filesystem>

#include "interop/BaseReader.h"
#include "interop/Packet.h"
#include "interop/Peers.h"
#include "msgbase/Control.h"
#include "support/BaseKit.h"
#include "support/TempDir.h"

using namespace interop;

namespace {

// "Привет, мир" and a quoted line in CP866.
const std::string kCyrillic = "\x8f\xe0\xa8\xa2\xa5\xe2, \xac\xa8\xe0";
const std::string kQuote = " \x88\x8f> \x8f\xe0\xa8\xa2\xa5\xe2";

std::string EchoText(const std::string& area, const std::string& msgid, const std::string& body)
{
    return "AREA:" + area + "\r\x01MSGID: " + msgid + "\r\x01REPLY: 2:5020/2 00000001\r"
        "\x01PID: InteropTest 1\r\x01" "CHRS: CP866 2\r\x01TZUTC: 0300\r" + body
        + "\r--- InteropTest\r * Origin: Test (2:5020/1)\rSEEN-BY: 5020/1 9999\r\x01PATH: 5020/1\r";
}

MbArea* OpenDir(const std::string& dir, uint16_t flags)
{
    return MbOpenArea(dir.c_str(), kMbModeOpen, flags);
}

class MsgDirInterop : public ::testing::Test {
protected:
    void SetUp() override
    {
        std::string why;
        ASSERT_TRUE(HaveCrashmail(why)) << why;
        uint16_t rec[5] = {2, 2, 0, 0, 0};
        MbStartup(rec);
        m_net = m_tmp.File("net");
        m_echo = m_tmp.File("echo");
        std::filesystem::create_directories(m_net);
        std::filesystem::create_directories(m_echo);
        m_cm.AddArea({"NETMAIL", CrashmailArea::Kind::Netmail, "MSG", m_net});
        m_cm.AddArea({"BAD", CrashmailArea::Kind::Bad, "MSG", m_tmp.File("bad")});
        m_cm.AddArea({"TEST.ECHO", CrashmailArea::Kind::Echo, "MSG", m_echo});
        m_cm.WriteConfig();
    }

    testsupport::TempDir m_tmp;
    Crashmail m_cm{m_tmp.Path(), "2:5020/9999", "2:5020/1"};
    std::string m_net, m_echo;
};

}  // namespace

TEST_F(MsgDirInterop, TossedMessagesReadBackWithEveryField)
{
    m_cm.SetNoRoute(true);  // the netmail goes to a point of ours
    m_cm.WriteConfig();
    Packet pkt;
    pkt.orig = {2, 5020, 1, 0};
    pkt.dest = {2, 5020, 9999, 0};
    PacketMessage echo;
    echo.orig = {2, 5020, 1, 0};
    echo.dest = {2, 5020, 9999, 0};
    echo.fromName = "Ivan Petrov";
    echo.toName = "All";
    echo.subject = "\x8f\xe0\xa8\xa2\xa5\xe2";
    echo.text = EchoText("TEST.ECHO", "2:5020/1 5f3a0001", kCyrillic + "\r\r" + kQuote);
    PacketMessage big = echo;
    big.subject = "Big one";
    std::string line(69, 'x');
    std::string body;
    while (body.size() < 70000)
        body += line + "\r";
    big.text = EchoText("TEST.ECHO", "2:5020/1 5f3a0002", body);
    PacketMessage net;
    net.orig = {1, 1, 1, 3};
    net.dest = {2, 5020, 9999, 7};
    net.fromName = "Far Away";
    net.toName = "Test Sysop";
    net.subject = "files";
    net.attributes = uint16_t(kAttrPvt | kAttrAtt | kAttrRrq);
    net.text = "\x01INTL 2:5020/9999 1:1/1\r\x01" "FMPT 3\r\x01TOPT 7\r\x01MSGID: 1:1/1.3 aaaa0001\r"
               "\x01PID: InteropTest 1\r" + kCyrillic + "\r";
    pkt.messages = {echo, big, net};
    m_cm.DropPacket(WritePacket(pkt));
    CommandResult toss = m_cm.Toss();
    ASSERT_EQ(toss.exitCode, 0) << toss.output;

    MbArea* area = OpenDir(m_echo, kMbOpenMsgDir | kMbOpenEcho);
    ASSERT_NE(area, nullptr) << "error " << MbLastError;
    std::string error;
    auto msgs = ReadAllMessages(area, error);
    ASSERT_TRUE(error.empty()) << error;
    ASSERT_EQ(msgs.size(), 2u) << toss.output;
    const auto& m = msgs[0];
    EXPECT_STREQ(m.header.fromName, "Ivan Petrov");
    EXPECT_STREQ(m.header.toName, "All");
    EXPECT_EQ(std::string(m.header.subject), echo.subject);
    EXPECT_EQ(FindControlField(m.ctrl, "MSGID").value_or(""), "MSGID: 2:5020/1 5f3a0001");
    EXPECT_EQ(FindControlField(m.ctrl, "REPLY").value_or(""), "REPLY: 2:5020/2 00000001");
    EXPECT_EQ(FindControlField(m.ctrl, "PID").value_or(""), "PID: InteropTest 1");
    EXPECT_EQ(FindControlField(m.ctrl, "CHRS").value_or(""), "CHRS: CP866 2");
    EXPECT_EQ(FindControlField(m.ctrl, "TZUTC").value_or(""), "TZUTC: 0300");
    EXPECT_NE(m.text.find(kCyrillic + "\r\r" + kQuote + "\r"), std::string::npos) << m.text;
    EXPECT_NE(m.text.find("SEEN-BY: 5020/1 9999"), std::string::npos);
    EXPECT_NE(m.text.find("\x01PATH: 5020/1"), std::string::npos);
    EXPECT_EQ(m.header.written.Day(), 22);
    EXPECT_EQ(m.header.written.Month(), 12);
    EXPECT_EQ(m.header.written.Hours(), 10);
    EXPECT_NE(msgs[1].text.find(body), std::string::npos) << "the 70 KB text came back cut";
    EXPECT_EQ(MbCloseArea(area), 0);

    area = OpenDir(m_net, kMbOpenMsgDir);
    ASSERT_NE(area, nullptr) << "error " << MbLastError;
    msgs = ReadAllMessages(area, error);
    ASSERT_TRUE(error.empty()) << error;
    ASSERT_EQ(msgs.size(), 1u) << toss.output;
    const auto& n = msgs[0];
    EXPECT_EQ(n.header.origAddr, (TFidoAddr{1, 1, 1, 3}));
    EXPECT_EQ(n.header.destAddr, (TFidoAddr{2, 5020, 9999, 7}));
    EXPECT_EQ(n.header.attributes & (kAttrPvt | kAttrAtt | kAttrRrq), kAttrPvt | kAttrAtt | kAttrRrq);
    EXPECT_STREQ(n.header.fromName, "Far Away");
    EXPECT_STREQ(n.header.subject, "files");
    EXPECT_EQ(FindControlField(n.ctrl, "MSGID").value_or(""), "MSGID: 1:1/1.3 aaaa0001");
    EXPECT_NE(n.text.find(kCyrillic), std::string::npos);
    // crashmail puts zones and points into the stamp bytes of netmail; the date text must win.
    EXPECT_EQ(n.header.written.Day(), 22);
    EXPECT_EQ(n.header.written.Hours(), 10);
    EXPECT_EQ(MbCloseArea(area), 0);
}

TEST_F(MsgDirInterop, MessagesWeWriteAreExportedByTheTossersScan)
{
    MbArea* net = MbOpenArea(m_net.c_str(), kMbModeOpenOrCreate, kMbOpenMsgDir);
    ASSERT_NE(net, nullptr) << "error " << MbLastError;
    MbHeader h = testsupport::MakeHeader("Test Sysop", "Far Away", "Re: files");
    h.origAddr = {2, 5020, 9999, 0};
    h.destAddr = {1, 1, 1, 3};
    h.attributes = kAttrLoc | kAttrPvt;
    h.written = h.arrived = DosStampNow();
    // crashmail keeps 1.msg of every area for its own high-water mark and never scans it, while
    // the first message of an empty netmail directory is 1.msg by the format; so the message to
    // export goes second.
    MbHeader first = h;
    CopyField(first.subject, sizeof first.subject, "first");
    ASSERT_NE(WriteNewMessage(net, first, "first\r", "\x01MSGID: 2:5020/9999 12345670"), 0u);
    std::string ctrl = "\x01MSGID: 2:5020/9999 12345678\x01PID: Lorvanta";
    ASSERT_EQ(WriteNewMessage(net, h, kCyrillic + "\r", ctrl), 2u) << "error " << MbLastError;
    ASSERT_EQ(MbCloseArea(net), 0);

    MbArea* echo = MbOpenArea(m_echo.c_str(), kMbModeOpenOrCreate, kMbOpenMsgDir | kMbOpenEcho);
    ASSERT_NE(echo, nullptr);
    MbHeader e = h;
    CopyField(e.toName, sizeof e.toName, "All");
    CopyField(e.subject, sizeof e.subject, "Hello echo");
    e.attributes = kAttrLoc;
    e.destAddr = {2, 5020, 0, 0};
    ASSERT_NE(WriteNewMessage(echo, e, kCyrillic + "\r--- Lorvanta\r * Origin: test (2:5020/9999)\r",
                              "\x01MSGID: 2:5020/9999 12345679"),
              0u);
    ASSERT_EQ(MbCloseArea(echo), 0);

    CommandResult scan = m_cm.Scan();
    ASSERT_EQ(scan.exitCode, 0) << scan.output;
    bool sawNet = false, sawEcho = false;
    for (const auto& bytes : m_cm.OutboundPackets()) {
        Packet p;
        if (!ReadPacket(bytes, p))
            continue;
        for (const auto& m : p.messages) {
            if (m.subject == "Re: files") {
                sawNet = true;
                EXPECT_EQ(m.fromName, "Test Sysop");
                EXPECT_EQ(m.toName, "Far Away");
                EXPECT_NE(m.text.find("\x01INTL 1:1/1 2:5020/9999"), std::string::npos) << m.text;
                EXPECT_NE(m.text.find("\x01TOPT 3"), std::string::npos);
                EXPECT_NE(m.text.find("\x01MSGID: 2:5020/9999 12345678"), std::string::npos);
                EXPECT_NE(m.text.find(kCyrillic), std::string::npos);
                EXPECT_EQ(m.dest.net, 1);
                EXPECT_EQ(m.dest.node, 1);
            }
            if (m.subject == "Hello echo") {
                sawEcho = true;
                EXPECT_EQ(m.toName, "All");
                EXPECT_EQ(m.text.rfind("AREA:TEST.ECHO\r", 0), 0u) << m.text;
                EXPECT_NE(m.text.find("\x01MSGID: 2:5020/9999 12345679"), std::string::npos);
                EXPECT_NE(m.text.find(" * Origin: test (2:5020/9999)"), std::string::npos);
            }
        }
    }
    EXPECT_TRUE(sawNet) << "crashmail exported no netmail from our *.msg area:\n" << scan.output;
    EXPECT_TRUE(sawEcho) << "crashmail exported no echomail from our *.msg area:\n" << scan.output;
}
