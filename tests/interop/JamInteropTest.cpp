// JAM with real peers: a small area tossed by crashmail reads back whole through our layer, and
// the bases we write are read by fidonet-jam with the same headers, subfields, texts and CRCs.

#include <gtest/gtest.h>

#include <filesystem>

#include "interop/BaseReader.h"
#include "interop/Packet.h"
#include "interop/Peers.h"
#include "msgbase/Control.h"
#include "msgbase/Crc32.h"
#include "platform/Bytes.h"
#include "support/BaseKit.h"
#include "support/TempDir.h"

using namespace interop;

namespace {

constexpr uint32_t kJamDeleted = 0x80000000u;

void Startup()
{
    uint16_t rec[5] = {2, 2, 0, 0, 0};
    MbStartup(rec);
}

MbHeader Header(const char* from, const char* to, const char* subject)
{
    MbHeader h = testsupport::MakeHeader(from, to, subject);
    h.origAddr = {2, 5020, 9999, 1};
    h.destAddr = {2, 5020, 1, 0};
    h.written = h.arrived = DosStampNow();
    return h;
}


}  // namespace

TEST(JamInterop, CrashmailTossReadsBackWhole)
{
    std::string why;
    ASSERT_TRUE(HaveCrashmail(why)) << why;
    Startup();
    testsupport::TempDir tmp;
    Crashmail cm(tmp.Path(), "2:5020/9999", "2:5020/1");
    std::string base = tmp.File("fidotest");
    cm.AddArea({"NETMAIL", CrashmailArea::Kind::Netmail, "MSG", tmp.File("net")});
    cm.AddArea({"BAD", CrashmailArea::Kind::Bad, "MSG", tmp.File("bad")});
    cm.AddArea({"TEST.JAM", CrashmailArea::Kind::Echo, "JAM", base});
    cm.WriteConfig();
    Packet pkt;
    pkt.orig = {2, 5020, 1, 0};
    pkt.dest = {2, 5020, 9999, 0};
    for (int i = 0; i < 40; ++i) {
        PacketMessage m;
        m.orig = pkt.orig;
        m.dest = pkt.dest;
        m.fromName = "Sender " + std::to_string(i);
        m.toName = i % 2 ? "All" : "Test Sysop";
        m.subject = i == 3 ? "" : "Subject " + std::to_string(i);
        m.text = "AREA:TEST.JAM\r\x01MSGID: 2:5020/1 " + std::to_string(10000000 + i)
            + "\r\x01" "CHRS: CP866 2\rLine one of " + std::to_string(i)
            + "\r\x8f\xe0\xa8\xa2\xa5\xe2\r--- x\r * Origin: o (2:5020/1)\rSEEN-BY: 5020/1 9999\r\x01PATH: 5020/1\r";
        pkt.messages.push_back(m);
    }
    cm.DropPacket(WritePacket(pkt));
    CommandResult toss = cm.Toss();
    ASSERT_EQ(toss.exitCode, 0) << toss.output;

    MbArea* area = MbOpenArea(base.c_str(), kMbModeOpen, kMbOpenJam | kMbOpenEcho);
    ASSERT_NE(area, nullptr) << "error " << MbLastError;
    std::string error;
    auto msgs = ReadAllMessages(area, error);
    ASSERT_TRUE(error.empty()) << error;
    ASSERT_EQ(msgs.size(), pkt.messages.size());
    for (size_t i = 0; i < msgs.size(); ++i) {
        SCOPED_TRACE(i);
        const auto& in = pkt.messages[i];
        const auto& out = msgs[i];
        EXPECT_EQ(out.header.fromName, in.fromName);
        EXPECT_EQ(out.header.toName, in.toName);
        EXPECT_EQ(out.header.subject, in.subject);
        EXPECT_EQ(out.header.origAddr, (TFidoAddr{2, 5020, 1, 0}));
        EXPECT_EQ(FindControlField(out.ctrl, "MSGID").value_or(""),
                  "MSGID: 2:5020/1 " + std::to_string(10000000 + i));
        EXPECT_NE(out.text.find("Line one of " + std::to_string(i) + "\r\x8f\xe0\xa8\xa2\xa5\xe2\r"),
                  std::string::npos);
        EXPECT_NE(out.text.find("SEEN-BY: 5020/1 9999"), std::string::npos) << out.text;
        EXPECT_NE(out.text.find("PATH: 5020/1"), std::string::npos) << out.text;
    }
    EXPECT_EQ(MbCloseArea(area), 0);
}

TEST(JamInterop, FidonetJamReadsWhatWeWrite)
{
    Startup();
    testsupport::TempDir tmp;
    std::string base = tmp.File("ourbase");
    MbArea* area = MbOpenArea(base.c_str(), kMbModeOpenOrCreate, kMbOpenJam | kMbOpenEcho);
    ASSERT_NE(area, nullptr) << "error " << MbLastError;
    const std::string text1 = "First line\r\x8f\xe0\xa8\xa2\xa5\xe2\r--- Lorvanta\r * Origin: o (2:5020/9999.1)\r"
                              "SEEN-BY: 5020/1 9999\r\x01PATH: 5020/9999\r";
    ASSERT_EQ(WriteNewMessage(area, Header("Ivan Petrov", "All", "Topic"), text1,
                              "\x01MSGID: 2:5020/9999.1 00000001\x01PID: Lorvanta 0.1\x01" "CHRS: CP866 2"),
              1u) << "error " << MbLastError;
    ASSERT_EQ(WriteNewMessage(area, Header("Petr Ivanov", "Ivan Petrov", "Re: Topic"), "Reply\r",
                              "\x01MSGID: 2:5020/9999.1 00000002\x01REPLY: 2:5020/9999.1 00000001"),
              2u);
    ASSERT_EQ(WriteNewMessage(area, Header("Third", "All", "Doomed"), "to be deleted\r", ""), 3u);
    // Link the reply: first reply of message 1 is message 2, its reply-to is 1.
    {
        MbMessage* m = MbOpenMessage(area, kMsgReadWrite, 1);
        ASSERT_NE(m, nullptr);
        MbHeader h;
        ASSERT_NE(MbReadMessage(m, &h, 0, 0, nullptr, 0, nullptr), 0xFFFFFFFFu);
        h.replies[0] = MbNumberToId(area, 2);
        ASSERT_EQ(MbWriteMessage(m, 0, &h, nullptr, 0, 0, 0, nullptr), 0);
        MbCloseMessage(m);
        m = MbOpenMessage(area, kMsgReadWrite, 2);
        ASSERT_NE(MbReadMessage(m, &h, 0, 0, nullptr, 0, nullptr), 0xFFFFFFFFu);
        h.replyTo = MbNumberToId(area, 1);
        h.attributes |= kAttrRcd;
        ASSERT_EQ(MbWriteMessage(m, 0, &h, nullptr, 0, 0, 0, nullptr), 0);
        MbCloseMessage(m);
    }
    ASSERT_EQ(MbDeleteMessage(area, 3), 0) << "error " << MbLastError;
    ASSERT_EQ(MbCloseArea(area), 0);

    std::string why;
    auto dump = DumpJamWithPeer(base, why);
    ASSERT_TRUE(dump) << why;
    const auto& j = *dump;
    EXPECT_EQ(j["fixed"]["basemsgnum"], 1);
    EXPECT_EQ(j["fixed"]["activemsgs"], 2);
    EXPECT_EQ(j["fixed"]["passwordcrc"], 0xFFFFFFFFu);
    // The peer reads through the index, where the deleted message's record is blank.
    ASSERT_EQ(j["messages"].size(), 2u);
    const auto& m1 = j["messages"][0];
    EXPECT_EQ(DumpedSubfield(m1, 2), "Ivan Petrov");
    EXPECT_EQ(DumpedSubfield(m1, 3), "All");
    EXPECT_EQ(DumpedSubfield(m1, 6), "Topic");
    EXPECT_EQ(DumpedSubfield(m1, 4), "2:5020/9999.1 00000001");
    EXPECT_EQ(DumpedSubfield(m1, 7), "Lorvanta 0.1");
    EXPECT_EQ(DumpedSubfield(m1, 2001), "5020/1 9999");
    EXPECT_EQ(DumpedSubfield(m1, 2002), "5020/9999");
    EXPECT_EQ(m1["MSGIDcrc"].get<uint32_t>(), JamCrc32("2:5020/9999.1 00000001", 22));
    EXPECT_EQ(m1["MessageNumber"], 1);
    EXPECT_EQ(m1["Reply1st"], 2);
    std::string t1 = DumpedBytes(m1["text"]);
    EXPECT_EQ(t1.rfind("First line\r\x8f\xe0\xa8\xa2\xa5\xe2\r--- Lorvanta\r", 0), 0u) << t1;
    EXPECT_EQ(t1.find("SEEN-BY"), std::string::npos) << "SEEN-BY belongs in a subfield";
    const auto& m2 = j["messages"][1];
    EXPECT_EQ(m2["ReplyTo"], 1);
    EXPECT_EQ(m2["REPLYcrc"].get<uint32_t>(), JamCrc32("2:5020/9999.1 00000001", 22));
    EXPECT_EQ(m2["Attribute"].get<uint32_t>() & 0x8, 0x8u) << "read bit";
    EXPECT_EQ(DumpedSubfield(m2, 5), "2:5020/9999.1 00000001");
    EXPECT_EQ(m2["Attribute"].get<uint32_t>() & kJamDeleted, 0u);
    EXPECT_EQ(j["index"].size(), 2u);
    // The deleted header stays in .jhr with the deleted bit; walk the headers to find it.
    std::string jhr = testsupport::ReadFileBytes(base + ".jhr");
    const auto* p = reinterpret_cast<const unsigned char*>(jhr.data());
    std::vector<uint32_t> attrs;
    for (size_t off = 1024; off + 76 <= jhr.size();
         off += 76 + platform::Get32LE(p + off + 8)) {
        ASSERT_EQ(jhr.compare(off, 4, std::string("JAM\0", 4)), 0) << off;
        attrs.push_back(platform::Get32LE(p + off + 52));
    }
    ASSERT_GE(attrs.size(), 3u);
    EXPECT_EQ(attrs.back() & kJamDeleted, kJamDeleted) << "the deleted message is not marked deleted";
    // The peer's CRC of a receiver name agrees with ours and with the index.
    EXPECT_EQ(j["crcOfAll"].get<uint32_t>(), JamCrc32("All", 3));
    EXPECT_EQ(j["index"][0]["ToCRC"].get<uint32_t>(), JamCrc32("All", 3));
}

TEST(JamInterop, BaseNumberOtherThanOneIsReadByThePeer)
{
    Startup();
    testsupport::TempDir tmp;
    std::string base = tmp.File("based");
    MbArea* area = MbOpenArea(base.c_str(), kMbModeOpenOrCreate, kMbOpenJam | kMbOpenEcho);
    ASSERT_NE(area, nullptr);
    ASSERT_EQ(MbCloseArea(area), 0);
    // A packed base starts its numbering at 100: base message number at offset 20 of .jhr.
    std::string jhr = testsupport::ReadFileBytes(base + ".jhr");
    ASSERT_GE(jhr.size(), 1024u);
    platform::Put32LE(reinterpret_cast<unsigned char*>(jhr.data()) + 20, 100);
    testsupport::WriteFileBytes(base + ".jhr", jhr);
    area = MbOpenArea(base.c_str(), kMbModeOpen, kMbOpenJam | kMbOpenEcho);
    ASSERT_NE(area, nullptr);
    ASSERT_EQ(WriteNewMessage(area, Header("A", "B", "one"), "one\r", ""), 1u);
    ASSERT_EQ(WriteNewMessage(area, Header("A", "B", "two"), "two, rewritten later\r", ""), 2u);
    EXPECT_EQ(MbNumberToId(area, 2), 101u);
    EXPECT_EQ(MbIdToNumber(area, 101, kIdExact), 2u);
    // Rewrite message 1's text in place (same length or shorter).
    {
        MbMessage* m = MbOpenMessage(area, kMsgCreate, 1);
        ASSERT_NE(m, nullptr) << "error " << MbLastError;
        MbHeader h = Header("A", "B", "one, again");
        ASSERT_EQ(MbWriteMessage(m, 0, &h, "uno\r", 4, 4, 0, nullptr), 0) << "error " << MbLastError;
        MbCloseMessage(m);
    }
    ASSERT_EQ(MbCloseArea(area), 0);
    std::string why;
    auto dump = DumpJamWithPeer(base, why);
    ASSERT_TRUE(dump) << why;
    const auto& j = *dump;
    EXPECT_EQ(j["fixed"]["basemsgnum"], 100);
    // The replacement may leave the old header behind as a deleted one; look at the live ones.
    std::vector<nlohmann::json> live;
    for (const auto& m : j["messages"])
        if ((m["Attribute"].get<uint32_t>() & kJamDeleted) == 0)
            live.push_back(m);
    ASSERT_EQ(live.size(), 2u);
    EXPECT_EQ(live[0]["MessageNumber"], 100);
    EXPECT_EQ(DumpedSubfield(live[0], 6), "one, again");
    EXPECT_EQ(DumpedBytes(live[0]["text"]), "uno\r");
    EXPECT_EQ(live[1]["MessageNumber"], 101);
}
