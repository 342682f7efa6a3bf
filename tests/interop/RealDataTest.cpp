// Real FidoNet files: every base in the shared data opens and reads through our layer, and every
// real packet, tossed by crashmail into *.msg and JAM areas, reads back with its messages' fields.

#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <set>

#include "interop/BaseReader.h"
#include "interop/Packet.h"
#include "interop/Peers.h"
#include "model/EchoArea.h"
#include "model/EchoMessage.h"
#include "msgbase/Control.h"
#include "support/TempDir.h"

using namespace interop;
namespace fs = std::filesystem;

namespace {

const std::string kData = LV_SHARED_DATA;

void Startup()
{
    uint16_t rec[5] = {2, 2, 0, 0, 0};
    MbStartup(rec);
}

// Copies the files of a base (same stem, any extension) into `dir`; returns the new base path.
std::string CopyBase(const std::string& stem, const std::string& dir)
{
    fs::path p(stem);
    for (const auto& e : fs::directory_iterator(p.parent_path()))
        if (e.path().stem() == p.filename())
            fs::copy_file(e.path(), fs::path(dir) / e.path().filename());
    return dir + "/" + p.filename().string();
}

struct RealBase {
    const char* name;
    const char* stem;        ///< relative to the shared data folder
    uint16_t flags;
    uint32_t count;
    const char* firstFrom;   ///< sender of message 1
};

const RealBase kBases[] = {
    {"SquishChainik", "bases/squish/ru.linux.chainik", kMbOpenSquish | kMbOpenEcho, 1834, nullptr},
    {"JamEleBBS", "bases/jam/bbs-samples/elebbs", kMbOpenJam | kMbOpenEcho, 4, nullptr},
    {"JamGeneral", "bases/jam/bbs-samples/general", kMbOpenJam | kMbOpenEcho, 4, nullptr},
    {"JamRemoteAccess", "bases/jam/bbs-samples/ra", kMbOpenJam | kMbOpenEcho, 3, nullptr},
};

}  // namespace

class RealBases : public ::testing::TestWithParam<RealBase> {};

TEST_P(RealBases, EveryMessageReads)
{
    Startup();
    const RealBase& b = GetParam();
    testsupport::TempDir tmp;
    std::string path = CopyBase(kData + "/" + b.stem, tmp.Path());
    MbArea* area = MbOpenArea(path.c_str(), kMbModeOpen, b.flags);
    ASSERT_NE(area, nullptr) << "error " << MbLastError;
    EXPECT_EQ(area->count, b.count);
    std::string error;
    auto msgs = ReadAllMessages(area, error);
    EXPECT_TRUE(error.empty()) << error;
    EXPECT_EQ(msgs.size(), b.count);
    for (const auto& m : msgs) {
        EXPECT_NE(m.header.fromName[0], '\0');
        EXPECT_FALSE(m.text.empty());
    }
    EXPECT_EQ(MbCloseArea(area), 0);
}

INSTANTIATE_TEST_SUITE_P(SharedData, RealBases, ::testing::ValuesIn(kBases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(RealBases, HeaderOnlyJamBaseGivesEveryHeader)
{
    // The real BLOG-MTW base comes without its .jdt: every header must still read.
    Startup();
    testsupport::TempDir tmp;
    std::string path = CopyBase(kData + "/bases/jam/ru.blog.mithgol/BLOG-MTW", tmp.Path());
    MbArea* area = MbOpenArea(path.c_str(), kMbModeOpen, kMbOpenJam | kMbOpenEcho);
    ASSERT_NE(area, nullptr) << "error " << MbLastError;
    EXPECT_EQ(area->count, 9151u);
    uint32_t withMsgid = 0;
    for (uint32_t n = 1; n <= area->count; ++n) {
        MbMessage* m = MbOpenMessage(area, kMsgRead, n);
        ASSERT_NE(m, nullptr) << n;
        MbHeader h;
        char ctrl[4096];
        ASSERT_NE(MbReadMessage(m, &h, 0, 0, nullptr, sizeof ctrl - 1, ctrl), 0xFFFFFFFFu) << n;
        ctrl[sizeof ctrl - 1] = '\0';
        if (FindControlField(ctrl, "MSGID"))
            ++withMsgid;
        MbCloseMessage(m);
    }
    EXPECT_EQ(withMsgid, 9151u);  // every header of this base carries a MSGID subfield
    EXPECT_EQ(MbCloseArea(area), 0);
}

class RealPackets : public ::testing::TestWithParam<std::string> {};

TEST_P(RealPackets, TossedIntoMsgAndJamReadBack)
{
    std::string why;
    ASSERT_TRUE(HaveCrashmail(why)) << why;
    Startup();
    Packet pkt;
    std::string bytes = testsupport::ReadFileBytes(kData + "/packets/" + GetParam());
    ASSERT_TRUE(ReadPacket(bytes, pkt)) << GetParam();
    // One area per AREA: tag of the packet, alternately *.msg and JAM.
    testsupport::TempDir tmp;
    Crashmail cm(tmp.Path(), FormatAddress(pkt.dest), FormatAddress(pkt.orig));
    cm.AddArea({"NETMAIL", CrashmailArea::Kind::Netmail, "MSG", tmp.File("net")});
    cm.AddArea({"BAD", CrashmailArea::Kind::Bad, "MSG", tmp.File("bad")});
    std::map<std::string, CrashmailArea> areas;
    for (const auto& m : pkt.messages) {
        if (m.text.rfind("AREA:", 0) != 0)
            continue;
        std::string tag = m.text.substr(5, m.text.find('\r') - 5);
        if (!areas.count(tag)) {
            bool jam = areas.size() % 2 == 1;
            CrashmailArea a{tag, CrashmailArea::Kind::Echo, jam ? "JAM" : "MSG",
                            tmp.File((jam ? "jam_" : "msg_") + std::to_string(areas.size()))};
            areas[tag] = a;
            cm.AddArea(a);
        }
    }
    cm.WriteConfig();
    // The packet goes in addressed to us, from a node we know, without its password.
    cm.DropPacket(bytes);
    CommandResult toss = cm.Toss();
    ASSERT_EQ(toss.exitCode, 0) << toss.output;

    std::multiset<std::string> expected, got;
    for (const auto& m : pkt.messages)
        if (m.text.rfind("AREA:", 0) == 0)
            expected.insert(m.fromName + "|" + m.toName + "|" + m.subject);
    for (const auto& [tag, a] : areas) {
        uint16_t flags = (a.format == "JAM" ? kMbOpenJam : kMbOpenMsgDir) | kMbOpenEcho;
        MbArea* area = MbOpenArea(a.path.c_str(), kMbModeOpen, flags);
        ASSERT_NE(area, nullptr) << tag << " error " << MbLastError << "\n" << toss.output;
        std::string error;
        for (const auto& m : ReadAllMessages(area, error))
            got.insert(std::string(m.header.fromName) + "|" + m.header.toName + "|" + m.header.subject);
        EXPECT_TRUE(error.empty()) << tag << ": " << error;
        MbCloseArea(area);
    }
    EXPECT_EQ(got, expected) << toss.output;
}

INSTANTIATE_TEST_SUITE_P(SharedData, RealPackets,
                         ::testing::Values("fidogate-test001.pkt", "fidogate-test004.pkt",
                                           "fidogate-test005.pkt", "fidogate-test006.pkt",
                                           "fidogate-test007.pkt", "fidogate-test009.pkt",
                                           "crashmail-15bba400.pkt"),
                         [](const auto& info) {
                             std::string n = info.param.substr(0, info.param.find('.'));
                             for (auto& c : n)
                                 if (!isalnum(static_cast<unsigned char>(c)))
                                     c = '_';
                             return n;
                         });

namespace {

std::string WithoutTrailingLineEnds(std::string s)
{
    while (!s.empty() && (s.back() == '\r' || s.back() == '\n'))
        s.pop_back();
    return s;
}

}  // namespace

// What the authors of the real packet fidogate-test009 wrote, as a *.msg area tossed by crashmail
// gives it back through the message model: each body whole (a first letter EN, byte 0x8D, kept;
// the empty lines kept), and every SEEN-BY and PATH line in the tail, although the packet ends
// those lines in CR LF and the body in CR.
TEST(RealPackets, TossedIntoMsgTheTextsReadAsWritten)
{
    std::string why;
    ASSERT_TRUE(HaveCrashmail(why)) << why;
    Startup();
    Packet pkt;
    std::string bytes = testsupport::ReadFileBytes(kData + "/packets/fidogate-test009.pkt");
    ASSERT_TRUE(ReadPacket(bytes, pkt));
    testsupport::TempDir tmp;
    Crashmail cm(tmp.Path(), FormatAddress(pkt.dest), FormatAddress(pkt.orig));
    cm.AddArea({"NETMAIL", CrashmailArea::Kind::Netmail, "MSG", tmp.File("net")});
    cm.AddArea({"BAD", CrashmailArea::Kind::Bad, "MSG", tmp.File("bad")});
    // What each message's body and tail must be, from the packet: the text after its AREA: and
    // ^A lines, up to the first SEEN-BY line.
    std::map<std::string, std::vector<std::pair<std::string, std::string>>> expected;
    for (const auto& m : pkt.messages) {
        const std::string tag = m.text.substr(5, m.text.find('\r') - 5);
        if (!expected.count(tag))
            cm.AddArea({tag, CrashmailArea::Kind::Echo, "MSG", tmp.File(tag)});
        size_t start = m.text.find('\r') + 1;
        while (m.text[start] == '\x01')
            start = m.text.find('\r', start) + 1;
        const size_t seenBy = m.text.find("SEEN-BY:");
        ASSERT_NE(seenBy, std::string::npos);
        expected[tag].push_back({m.text.substr(start, seenBy - start), m.text.substr(seenBy)});
    }
    cm.WriteConfig();
    cm.DropPacket(bytes);
    CommandResult toss = cm.Toss();
    ASSERT_EQ(toss.exitCode, 0) << toss.output;

    size_t messages = 0;
    bool capitalEnStartsALine = false;
    for (const auto& [tag, texts] : expected) {
        SCOPED_TRACE(tag);
        TMsgEchoArea area(tag, tmp.File(tag) + "/", kMbOpenMsgDir | kMbOpenEcho, kMbModeOpen, 2 | (5020u << 16), 1,
                          "", "", TEchoArea::kEchomail);
        ASSERT_NE(area.Base(), nullptr);
        ASSERT_EQ(area.MessageCount(), texts.size());
        for (uint32_t n = 1; n <= area.MessageCount(); ++n) {
            auto msg = area.OpenMessage(n);
            ASSERT_NE(msg, nullptr) << n;
            // crashmail leaves the LF of each CR LF line it took out as an empty line in front of the
            // SEEN-BY lines it writes: those are stored text and stay in the body.
            EXPECT_EQ(WithoutTrailingLineEnds(msg->body), WithoutTrailingLineEnds(texts[n - 1].first)) << n;
            EXPECT_EQ(msg->tail.rfind("SEEN-BY:", 0), 0u) << n;
            // crashmail writes the PATH of its own and may rewrite SEEN-BY; every line stays in the tail.
            EXPECT_EQ(msg->body.find("SEEN-BY"), std::string::npos) << n;
            EXPECT_NE(msg->tail.find("\x01PATH:"), std::string::npos) << n;
            EXPECT_FALSE(msg->Kludge("MSGID").empty()) << n;
            capitalEnStartsALine = capitalEnStartsALine || msg->body.rfind("\x8D", 0) == 0
                                   || msg->body.find("\r\x8D") != std::string::npos;
            ++messages;
        }
    }
    EXPECT_EQ(messages, 7u);
    EXPECT_TRUE(capitalEnStartsALine);
}
