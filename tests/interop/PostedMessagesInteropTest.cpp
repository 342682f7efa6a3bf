// What a point writes, checked by the peers that carry it on: messages posted with lorvanta-cli
// (the same composing and saving code the editor uses) into *.msg and JAM areas, then scanned by
// crashmail into packets and read by fidonet-jam.

#include <gtest/gtest.h>

#include <filesystem>
#include <set>

#include "interop/BaseReader.h"
#include "interop/Packet.h"
#include "interop/Peers.h"
#include "msgbase/Control.h"
#include "support/TempDir.h"

using namespace interop;
using testsupport::ReadFileBytes;
using testsupport::WriteFileBytes;

namespace {

// A body as a script hands it over: CR LF and LF line ends, a line that looks like a SEEN-BY line
// and one that starts with ^A, no line end at the very end.
const std::string kTypedBody = "First line\r\nSEEN-BY: 5020/1 typed\n\x01NOTAKLUDGE typed\nlast line";

class PostedMessagesInterop : public ::testing::Test {
protected:
    void SetUp() override
    {
        std::string why;
        ASSERT_TRUE(HaveCrashmail(why)) << why;
        uint16_t rec[5] = {2, 2, 0, 0, 0};
        MbStartup(rec);
        for (const char* sub : {"prog", "echo", "net", "jam"})
            std::filesystem::create_directories(m_tmp.File(sub));
        // A point of crashmail's node, with an origin and no tagline configured.
        WriteFileBytes(m_tmp.File("prog/lorvanta.ini"),
                       "[UserInfo]\nNNames=1\nName1=Test Point\nNAddrs=1\nAddr1=2:5020/9999.1\n"
                       "[Tosser]\nType=3\nPath=" + m_tmp.File("areas.bbs") + "\n"
                       "[Origins]\nCount=1\nLine1=Interop test point\nUse=3\n");
        WriteFileBytes(m_tmp.File("areas.bbs"), "2:5020/9999.1 ! Test Point\n" + m_tmp.File("echo") +
                                                    " TEST.ECHO\n!" + Jam() + " TEST.JAM\n");
        WriteFileBytes(m_tmp.File("body"), kTypedBody);
        m_cm.AddArea({"NETMAIL", CrashmailArea::Kind::Netmail, "MSG", m_tmp.File("net")});
        m_cm.AddArea({"BAD", CrashmailArea::Kind::Bad, "MSG", m_tmp.File("bad")});
        m_cm.AddArea({"TEST.ECHO", CrashmailArea::Kind::Echo, "MSG", m_tmp.File("echo")});
        m_cm.AddArea({"TEST.JAM", CrashmailArea::Kind::Echo, "JAM", Jam()});
        m_cm.WriteConfig();
    }

    std::string Jam() const { return m_tmp.File("jam/testjam"); }

    // The shell words of one post of the body file, in the time zone `tz`.
    std::string PostCommand(const std::string& area, const std::string& subject, const std::string& extra = "",
                            const std::string& tz = "MSK-3") const
    {
        return "cd " + ShellQuote(m_tmp.File("prog")) + " && TZ=" + tz + " " + ShellQuote(LV_CLI_BINARY) +
               " post " + ShellQuote(area) + " --from 'Test Point' --to All --subject " + ShellQuote(subject) +
               " --file " + ShellQuote(m_tmp.File("body")) + " " + extra;
    }

    testsupport::TempDir m_tmp;
    Crashmail m_cm{m_tmp.File("cm"), "2:5020/9999", "2:5020/1"};
};

const PacketMessage* FindBySubject(const std::vector<Packet>& packets, const std::string& subject)
{
    for (const Packet& p : packets)
        for (const PacketMessage& m : p.messages)
            if (m.subject == subject)
                return &m;
    return nullptr;
}

std::vector<Packet> Packets(const Crashmail& cm)
{
    std::vector<Packet> out;
    for (const std::string& bytes : cm.OutboundPackets()) {
        Packet p;
        if (ReadPacket(bytes, p))
            out.push_back(std::move(p));
    }
    return out;
}


}  // namespace

TEST_F(PostedMessagesInterop, ScannedMessagesKeepTheirLinesOriginAndSeenByApart)
{
    CommandResult echo = RunCommand(PostCommand("TEST.ECHO", "echo from a point"));
    ASSERT_EQ(echo.exitCode, 0) << echo.output;
    // Netmail from the point to a node elsewhere; crashmail keeps 1.msg of a netmail folder for
    // its own mark, so a first message goes there.
    const std::string net = "msg:" + m_tmp.File("net") + ",net";
    CommandResult first = RunCommand(PostCommand(net, "first", "--dest 1:1/1"));
    ASSERT_EQ(first.exitCode, 0) << first.output;
    CommandResult netmail = RunCommand(PostCommand(net, "netmail from a point", "--dest 1:1/1.3"));
    ASSERT_EQ(netmail.exitCode, 0) << netmail.output;
    // Times read and cost of the stored header stay 0 for a message from a point.
    const std::string stored = ReadFileBytes(m_tmp.File("net/2.msg"));
    ASSERT_GT(stored.size(), 190u);
    EXPECT_EQ(stored.substr(164, 2), std::string(2, '\0'));
    EXPECT_EQ(stored.substr(170, 2), std::string(2, '\0'));

    CommandResult scan = m_cm.Scan();
    ASSERT_EQ(scan.exitCode, 0) << scan.output;
    const std::vector<Packet> packets = Packets(m_cm);

    const PacketMessage* e = FindBySubject(packets, "echo from a point");
    ASSERT_NE(e, nullptr) << "crashmail exported nothing of TEST.ECHO:\n" << scan.output;
    SCOPED_TRACE(e->text);
    EXPECT_EQ(e->text.find('\n'), std::string::npos);  // every line end one CR
    EXPECT_NE(e->text.find("\rFirst line\rSEEN+BY: 5020/1 typed\r@NOTAKLUDGE typed\rlast line\r--- "),
              std::string::npos);
    EXPECT_EQ(e->text.find("\x01NOTAKLUDGE"), std::string::npos);
    EXPECT_EQ(e->text.find("\r... "), std::string::npos);  // no tagline configured, no bare "... "
    // The origin ends its line; the tosser's SEEN-BY follows as a line of its own.
    const std::string origin = "\r * Origin: Interop test point (2:5020/9999.1)\rSEEN-BY: ";
    const size_t at = e->text.find(origin);
    ASSERT_NE(at, std::string::npos);
    const size_t seenBy = at + origin.size() - 9;
    const std::string seenByLine = e->text.substr(seenBy, e->text.find('\r', seenBy) - seenBy);
    EXPECT_NE(seenByLine.find("5020/1"), std::string::npos) << seenByLine;
    EXPECT_NE(seenByLine.find("9999"), std::string::npos) << seenByLine;
    EXPECT_NE(e->text.find("\x01MSGID: 2:5020/9999.1 "), std::string::npos);
    EXPECT_NE(e->text.find("\x01TZUTC: 0300\r"), std::string::npos);  // the clock's zone, MSK-3
    EXPECT_EQ(e->text.find("\x01" "FMPT"), std::string::npos);  // no netmail addressing in echomail

    const PacketMessage* n = FindBySubject(packets, "netmail from a point");
    ASSERT_NE(n, nullptr) << "crashmail exported no netmail:\n" << scan.output;
    EXPECT_EQ(n->cost, 0);
    EXPECT_NE(n->text.find("\x01" "FMPT 1\r"), std::string::npos) << n->text;
    EXPECT_NE(n->text.find("\x01TOPT 3\r"), std::string::npos) << n->text;
}

TEST_F(PostedMessagesInterop, AJamBaseWeCreateIsReadByTheOtherProgramsAndSurvivesATossInto)
{
    // The first post creates the base (four files), then 200 posts come from 8 processes at
    // once, all in a zone without daylight saving west of UTC.
    CommandResult first = RunCommand(PostCommand("TEST.JAM", "first", "", "EST5"));
    ASSERT_EQ(first.exitCode, 0) << first.output;
    EXPECT_EQ(ReadFileBytes(Jam() + ".jlr"), "");
    const std::string loop = "for i in $(seq 25); do " + PostCommand("TEST.JAM", "parallel", ">/dev/null", "EST5") +
                             " || echo FAILED; done";
    std::string all = "(";
    for (int p = 0; p < 8; ++p)
        all += "(" + loop + ") & ";
    all += "wait)";
    CommandResult posts = RunCommand(all);
    ASSERT_EQ(posts.exitCode, 0) << posts.output;
    ASSERT_EQ(posts.output.find("FAILED"), std::string::npos) << posts.output;

    std::string why;
    auto dump = DumpJamWithPeer(Jam(), why);
    ASSERT_TRUE(dump) << why;
    const auto& messages = (*dump)["messages"];
    ASSERT_EQ(messages.size(), 201u);
    std::set<std::string> msgids;
    for (const auto& m : messages) {
        EXPECT_EQ(DumpedSubfield(m, 0), "2:5020/9999.1");  // the origin address, as tossers write it
        EXPECT_EQ(DumpedSubfield(m, 1), "<missing>");      // and no destination in echomail
        EXPECT_EQ(DumpedSubfield(m, 2004), "-0500");
        const std::string msgid = DumpedSubfield(m, 4);
        EXPECT_EQ(msgid.rfind("2:5020/9999.1 ", 0), 0u) << msgid;
        msgids.insert(msgid);
        EXPECT_EQ(m["Attribute"].get<uint32_t>() & 0x03000000u, 0x01000000u);  // echomail type
    }
    EXPECT_EQ(msgids.size(), 201u) << "MSGIDs repeat";

    // The tosser takes the base for its own: the .jlr is there, so it adds to it rather than
    // making it anew.
    Packet pkt;
    pkt.orig = {2, 5020, 1, 0};
    pkt.dest = {2, 5020, 9999, 0};
    PacketMessage m;
    m.orig = pkt.orig;
    m.dest = pkt.dest;
    m.fromName = "Far Away";
    m.toName = "All";
    m.subject = "tossed";
    m.text = "AREA:TEST.JAM\r\x01MSGID: 2:5020/1 5f3a0001\rHello\r * Origin: o (2:5020/1)\rSEEN-BY: 5020/1 9999\r";
    pkt.messages = {m};
    m_cm.DropPacket(WritePacket(pkt));
    CommandResult toss = m_cm.Toss();
    ASSERT_EQ(toss.exitCode, 0) << toss.output;

    MbArea* area = MbOpenArea(Jam().c_str(), kMbModeOpen, kMbOpenJam | kMbOpenEcho);
    ASSERT_NE(area, nullptr) << "error " << MbLastError;
    std::string error;
    auto read = ReadAllMessages(area, error);
    ASSERT_TRUE(error.empty()) << error;
    ASSERT_EQ(read.size(), 202u) << toss.output;
    std::set<std::string> after;
    for (size_t i = 0; i < 201; ++i)
        after.insert(FindControlField(read[i].ctrl, "MSGID").value_or("").substr(7));
    EXPECT_EQ(after, msgids);
    EXPECT_STREQ(read[0].header.subject, "first");
    EXPECT_STREQ(read[201].header.subject, "tossed");
    EXPECT_EQ(MbCloseArea(area), 0);
}

TEST_F(PostedMessagesInterop, AUtf8MessageReadsTheSameInTheOtherReader)
{
    const std::string body = "Привет, 世界! Ελληνικά — «ёлки» й\u0306\n";
    WriteFileBytes(m_tmp.File("utf8body"), body);
    const std::string post = "cd " + ShellQuote(m_tmp.File("prog")) + " && " + ShellQuote(LV_CLI_BINARY) +
                             " post TEST.JAM --from 'Пётр Тестов' --to 'Всем' --subject 'Тема ✓ 日本'"
                             " --charset utf-8 --no-signature --file " + ShellQuote(m_tmp.File("utf8body"));
    CommandResult posted = RunCommand(post);
    ASSERT_EQ(posted.exitCode, 0) << posted.output;

    std::string why;
    auto dump = DumpJamWithPeer(Jam(), why);
    ASSERT_TRUE(dump) << why;
    const auto& messages = (*dump)["messages"];
    ASSERT_EQ(messages.size(), 1u);
    const auto& m = messages[0];
    ASSERT_FALSE(m["decoded"].contains("error")) << m["decoded"].dump();
    EXPECT_EQ(m["decoded"]["from"], "Пётр Тестов");
    EXPECT_EQ(m["decoded"]["to"], "Всем");
    EXPECT_EQ(m["decoded"]["subj"], "Тема ✓ 日本");
    std::string text = body;
    text.back() = '\r';
    EXPECT_EQ(m["decoded"]["text"], text);
    bool chrs = false;
    for (const auto& s : m["Subfields"])
        chrs = chrs || (s["id"] == 2000 && s["data"] == "CHRS: UTF-8 4");
    EXPECT_TRUE(chrs) << m["Subfields"].dump();
}
