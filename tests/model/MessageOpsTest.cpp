// Acting on messages by unique id while another program works in the same base, copying and
// moving messages between bases of different formats, and the reply-chain tree.

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <memory>
#include <set>
#include <string>
#include <thread>

#include "AreaKinds.h"
#include "model/EchoArea.h"
#include "model/EchoMessage.h"
#include "model/ReplyChain.h"
#include "msgbase/Control.h"
#include "support/TempDir.h"

namespace {

using testsupport::TempDir;

using modeltest::Kind;
using modeltest::KindName;
using modeltest::KindTestName;
using modeltest::kOwn;

const TKludgeDefaults kDefaults{"Lorvanta 0.1", "0300", "CP866 2"};

std::string PathFor(Kind kind, const TempDir& dir, const std::string& name)
{
    return kind == Kind::MsgDir ? dir.File(name) + "/" : dir.File(name);
}

// An echomail area of this kind over `path`, tagged "A".
std::unique_ptr<TEchoArea> OpenArea(Kind kind, const std::string& path)
{
    return modeltest::MakeArea(kind, path, TEchoArea::kEchomail, "A");
}

void Startup()
{
    uint16_t startup[5] = {2, 2, 0, 0, 0};
    MbStartup(startup);
}

uint32_t Post(TEchoArea& area, const std::string& subject, uint32_t replyTo = 0)
{
    auto msg = area.NewMessage("Sysop", kOwn, {kOwn});
    CopyField(msg->header.toName, sizeof msg->header.toName, "All");
    CopyField(msg->header.subject, sizeof msg->header.subject, subject);
    msg->header.replyTo = replyTo;
    msg->body = subject + "\r";
    return msg->Save(&area, true, kDefaults) ? msg->number : 0;
}

std::multiset<std::string> Subjects(TEchoArea& area)
{
    std::multiset<std::string> out;
    for (uint32_t n = 1; n <= area.MessageCount(); ++n)
        out.insert(area.ReadHeader(n).subject);
    return out;
}

// ---- By unique id, beside another writer ----------------------------------------------------

class ById : public testing::TestWithParam<Kind> {
protected:
    void SetUp() override { Startup(); }
    TempDir m_dir;
};

TEST_P(ById, DeleteAndMarkFollowTheirMessageAfterEarlierOnesGo)
{
    auto area = OpenArea(GetParam(), PathFor(GetParam(), m_dir, "a"));
    ASSERT_NE(area->Base(), nullptr);
    for (const char* s : {"m1", "m2", "m3", "m4", "m5"})
        ASSERT_NE(Post(*area, s), 0u);
    const uint32_t id3 = area->UniqueId(3);
    const uint32_t id5 = area->UniqueId(5);
    ASSERT_NE(id3, 0u);
    ASSERT_TRUE(area->DeleteById(area->UniqueId(1)));
    // Message 5 is number 4 now; its id still finds it.
    ASSERT_TRUE(area->SetReadMarkById(id5, true));
    EXPECT_TRUE(area->ReadMark(area->ReadHeader(4)));
    ASSERT_TRUE(area->DeleteById(id3));
    EXPECT_EQ(Subjects(*area), (std::multiset<std::string>{"m2", "m4", "m5"}));
    // A message that has gone is a failure, and says so.
    EXPECT_FALSE(area->DeleteById(id3));
    EXPECT_EQ(MbLastError, MB_ENOTFOUND);
    EXPECT_FALSE(area->SetReadMarkById(id3, true));
    EXPECT_EQ(area->UniqueId(0), 0u);
    EXPECT_EQ(area->UniqueId(area->MessageCount() + 1), 0u);
}

// Another process appends messages and purges those it appended while this one deletes its
// chosen messages by id: only the chosen ones go, whatever moved meanwhile.
TEST_P(ById, DeleteBesideAProcessThatAppendsAndPurges)
{
    const std::string path = PathFor(GetParam(), m_dir, "shared");
    {
        auto area = OpenArea(GetParam(), path);
        ASSERT_NE(area->Base(), nullptr);
        // The tosser's purges take its oldest messages first: these, in front of the user's, so
        // the positions of the user's messages move while they are deleted.
        for (int i = 0; i < 10; ++i)
            ASSERT_NE(Post(*area, "tosser old " + std::to_string(i)), 0u);
        for (int i = 0; i < 30; ++i)
            ASSERT_NE(Post(*area, (i % 3 == 1 ? "kill " : "keep ") + std::to_string(i)), 0u);
    }
    auto area = OpenArea(GetParam(), path);
    ASSERT_NE(area->Base(), nullptr);
    // The rows a user selected, taken as ids before anything is deleted.
    std::vector<uint32_t> ids;
    for (uint32_t n = 1; n <= area->MessageCount(); ++n)
        if (std::string(area->ReadHeader(n).subject).rfind("kill", 0) == 0)
            ids.push_back(area->UniqueId(n));
    ASSERT_EQ(ids.size(), 10u);

    int ready[2];
    ASSERT_EQ(pipe(ready), 0);
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // The tosser: its own handle, appending, and at every second step purging its oldest.
        close(ready[0]);
        auto tosser = OpenArea(GetParam(), path);
        bool ok = tosser->Base() != nullptr;
        (void)!write(ready[1], "x", 1);
        for (int i = 0; ok && i < 40; ++i) {
            ok = Post(*tosser, "tosser " + std::to_string(i)) != 0;
            if (ok && i % 2 == 1) {
                // The oldest message of its own still there.
                for (uint32_t n = 1; n <= tosser->MessageCount(); ++n) {
                    if (std::string(tosser->ReadHeader(n).subject).rfind("tosser", 0) == 0) {
                        ok = tosser->DeleteById(tosser->UniqueId(n));
                        break;
                    }
                }
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        tosser.reset();
        _exit(ok ? 0 : 1);
    }
    close(ready[1]);
    char c;
    ASSERT_EQ(read(ready[0], &c, 1), 1);
    close(ready[0]);
    int failed = 0;
    uint16_t lastError = 0;
    for (uint32_t id : ids) {
        if (!area->DeleteById(id)) {
            ++failed;
            lastError = MbLastError;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(3));
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "the second writer failed";
    EXPECT_EQ(failed, 0) << "MbLastError " << lastError;

    area.reset();
    auto after = OpenArea(GetParam(), path);
    ASSERT_NE(after->Base(), nullptr);
    int keep = 0, tosser = 0;
    for (const std::string& s : Subjects(*after)) {
        EXPECT_NE(s.rfind("kill", 0), 0u) << s << " should have gone";
        keep += s.rfind("keep", 0) == 0;
        tosser += s.rfind("tosser", 0) == 0;
    }
    EXPECT_EQ(keep, 20);
    EXPECT_EQ(tosser, 10 + 40 - 20);
}

INSTANTIATE_TEST_SUITE_P(Formats, ById, testing::Values(Kind::Jam, Kind::Squish, Kind::MsgDir), KindTestName);

// ---- Copy and move into a base of another format --------------------------------------------

struct FormatPair {
    Kind from;
    Kind to;
};

class CrossFormat : public testing::TestWithParam<FormatPair> {
protected:
    void SetUp() override { Startup(); }
    TempDir m_dir;
};

std::string PairName(const testing::TestParamInfo<FormatPair>& info)
{
    return std::string(KindName(info.param.from)) + "To" + KindName(info.param.to);
}

TEST_P(CrossFormat, CopyAndMoveKeepEveryField)
{
    auto from = OpenArea(GetParam().from, PathFor(GetParam().from, m_dir, "from"));
    auto to = OpenArea(GetParam().to, PathFor(GetParam().to, m_dir, "to"));
    ASSERT_NE(from->Base(), nullptr);
    ASSERT_NE(to->Base(), nullptr);
    // A message as a tosser leaves it: written and arrived stamps of its own, attributes, kludges
    // in their order, SEEN-BY and PATH in the tail.
    TEchoMessage msg;
    CopyField(msg.header.fromName, sizeof msg.header.fromName, "Ivan Petrov");
    CopyField(msg.header.toName, sizeof msg.header.toName, "All");
    CopyField(msg.header.subject, sizeof msg.header.subject, "Fields survive");
    msg.header.origAddr = {2, 5030, 1045, 0};
    msg.header.destAddr = {2, 5020, 1, 0};
    msg.header.written = {uint16_t((33 << 9) | (5 << 5) | 17), uint16_t((12 << 11) | (34 << 5) | 28)};
    msg.header.arrived = {uint16_t((33 << 9) | (5 << 5) | 18), uint16_t((8 << 11) | (1 << 5) | 2)};
    CopyField(msg.header.asciiDate, sizeof msg.header.asciiDate, "17 May 13  12:34:56");
    msg.header.attributes = kAttrPvt | kAttrSnt | kAttrLoc;
    msg.kludges = {{"MSGID", "2:5030/1045 1a2b3c4d"}, {"REPLY", "2:5020/1 0badcafe"},
                   {"PID", "OtherReader 1.0"},       {"TZUTC", "0300"},
                   {"CHRS", "CP866 2"},              {"FLAGS", "NPD"}};
    msg.body = "Line one\r\x8F\xE0\xA8\xA2\xA5\xE2\r--- tear\r * Origin: somewhere (2:5030/1045)\r";
    msg.tail = "SEEN-BY: 5020/1 5030/1045\r\x01PATH: 5030/1045\r";
    ASSERT_TRUE(msg.Save(from.get(), false, kDefaults)) << "MbLastError " << MbLastError;
    auto original = from->OpenMessage(1);
    ASSERT_NE(original, nullptr);

    auto expectSame = [&](TEchoArea& area, uint32_t number) {
        auto back = area.OpenMessage(number);
        ASSERT_NE(back, nullptr);
        const MbHeader& a = original->header;
        const MbHeader& b = back->header;
        EXPECT_STREQ(b.fromName, a.fromName);
        EXPECT_STREQ(b.toName, a.toName);
        EXPECT_STREQ(b.subject, a.subject);
        EXPECT_EQ(b.origAddr, a.origAddr);
        EXPECT_EQ(b.written, a.written);
        EXPECT_EQ(b.arrived, a.arrived);
        EXPECT_EQ(b.attributes & 0xFFFF, a.attributes & 0xFFFF);
        EXPECT_EQ(back->kludges, original->kludges);
        EXPECT_EQ(back->body, original->body);
        EXPECT_EQ(back->tail, original->tail);
    };

    // Copy: the source stays.
    TEchoMessage copy(*original);
    ASSERT_TRUE(copy.Save(to.get(), false, kDefaults)) << "MbLastError " << MbLastError;
    expectSame(*to, 1);
    EXPECT_EQ(from->MessageCount(), 1u);

    // Move: written unchanged, then the source removed by its id.
    const uint32_t id = from->UniqueId(1);
    TEchoMessage moved(*original);
    ASSERT_TRUE(moved.Save(to.get(), false, kDefaults));
    ASSERT_TRUE(from->DeleteById(id));
    expectSame(*to, 2);
    EXPECT_EQ(from->MessageCount(), 0u);
}

INSTANTIATE_TEST_SUITE_P(Formats, CrossFormat,
                         testing::Values(FormatPair{Kind::Jam, Kind::Squish}, FormatPair{Kind::Jam, Kind::MsgDir},
                                         FormatPair{Kind::Squish, Kind::Jam}, FormatPair{Kind::Squish, Kind::MsgDir},
                                         FormatPair{Kind::MsgDir, Kind::Jam}, FormatPair{Kind::MsgDir, Kind::Squish}),
                         PairName);

// ---- The reply-chain tree -------------------------------------------------------------------

class Chain : public testing::TestWithParam<Kind> {
protected:
    void SetUp() override
    {
        Startup();
        m_area = OpenArea(GetParam(), PathFor(GetParam(), m_dir, "c"));
        ASSERT_NE(m_area->Base(), nullptr);
    }
    uint32_t Id(uint32_t number) const { return m_area->UniqueId(number); }
    std::vector<uint32_t> Numbers(const TReplyChain& chain) const
    {
        std::vector<uint32_t> out;
        for (const TChainNode& n : chain.nodes)
            out.push_back(n.number);
        return out;
    }
    TempDir m_dir;
    std::unique_ptr<TEchoArea> m_area;
};

// Formats with more than one reply link per message.
using ChainTree = Chain;

TEST_P(ChainTree, FromAnyMessageTheTreeStartsAtTheRoot)
{
    ASSERT_EQ(Post(*m_area, "root"), 1u);
    ASSERT_EQ(Post(*m_area, "a", Id(1)), 2u);
    ASSERT_EQ(Post(*m_area, "b", Id(1)), 3u);
    ASSERT_EQ(Post(*m_area, "b1", Id(3)), 4u);
    MbHeader read = m_area->ReadHeader(2);
    m_area->SetReadMark(read, true);
    ASSERT_TRUE(m_area->WriteHeader(2, read));

    auto start = m_area->OpenMessage(4);
    const TReplyChain chain = BuildReplyChain(*m_area, *start);
    EXPECT_EQ(Numbers(chain), (std::vector<uint32_t>{1, 2, 3, 4}));
    ASSERT_EQ(chain.nodes.size(), 4u);
    EXPECT_EQ(chain.nodes[0].parent, -1);
    EXPECT_EQ(chain.nodes[1].parent, 0);
    EXPECT_EQ(chain.nodes[2].parent, 0);
    EXPECT_EQ(chain.nodes[3].parent, 2);
    EXPECT_EQ(chain.startNode, 3);
    EXPECT_EQ(chain.nodes[0].fromName, "Sysop");
    EXPECT_FALSE(chain.nodes[0].read);
    EXPECT_TRUE(chain.nodes[1].read);
}

INSTANTIATE_TEST_SUITE_P(Formats, ChainTree, testing::Values(Kind::Jam, Kind::Squish), KindTestName);

// Squish keeps every reply's id in its parent; JAM chains the replies one to the next, so there a
// reply that is gone takes the later ones with it.
using ChainSlots = Chain;

TEST_P(ChainSlots, AReplyThatCannotBeReadIsLeftOutWithItsReplies)
{
    ASSERT_EQ(Post(*m_area, "root"), 1u);
    ASSERT_EQ(Post(*m_area, "a", Id(1)), 2u);
    ASSERT_EQ(Post(*m_area, "b", Id(1)), 3u);
    ASSERT_EQ(Post(*m_area, "b1", Id(3)), 4u);
    ASSERT_EQ(Post(*m_area, "c", Id(1)), 5u);
    ASSERT_TRUE(m_area->DeleteMessage(3));  // the second reply; b1 (now 3) hangs below it
    auto start = m_area->OpenMessage(1);
    const TReplyChain chain = BuildReplyChain(*m_area, *start);
    std::vector<std::string> subjects;
    for (const TChainNode& n : chain.nodes)
        subjects.push_back(m_area->ReadHeader(n.number).subject);
    EXPECT_EQ(subjects, (std::vector<std::string>{"root", "a", "c"}));
    EXPECT_EQ(chain.startNode, 0);
}

INSTANTIATE_TEST_SUITE_P(Formats, ChainSlots, testing::Values(Kind::Squish), KindTestName);

TEST_P(Chain, ReplyToLoopsEndTheWalkUpwards)
{
    ASSERT_EQ(Post(*m_area, "one"), 1u);
    ASSERT_EQ(Post(*m_area, "two"), 2u);
    ASSERT_EQ(Post(*m_area, "self"), 3u);
    MbHeader one = m_area->ReadHeader(1);
    one.replyTo = Id(2);
    ASSERT_TRUE(m_area->WriteHeader(1, one));
    MbHeader two = m_area->ReadHeader(2);
    two.replyTo = Id(1);
    ASSERT_TRUE(m_area->WriteHeader(2, two));
    MbHeader self = m_area->ReadHeader(3);
    self.replyTo = Id(3);
    ASSERT_TRUE(m_area->WriteHeader(3, self));

    auto start = m_area->OpenMessage(1);
    TReplyChain chain = BuildReplyChain(*m_area, *start);
    ASSERT_FALSE(chain.nodes.empty());
    EXPECT_EQ(chain.nodes[0].number, 2u);  // the walk stopped before visiting 1 again
    auto selfStart = m_area->OpenMessage(3);
    chain = BuildReplyChain(*m_area, *selfStart);
    ASSERT_FALSE(chain.nodes.empty());
    EXPECT_EQ(chain.nodes[0].number, 3u);
    EXPECT_EQ(chain.startNode, 0);
    // Each message once, however the links loop.
    std::set<uint32_t> seen;
    for (const TChainNode& n : chain.nodes)
        EXPECT_TRUE(seen.insert(n.number).second);
}

TEST_P(Chain, AStartMessageNoLongerInTheBaseGivesNoTree)
{
    ASSERT_EQ(Post(*m_area, "one"), 1u);
    TEchoMessage gone;
    gone.number = 7;
    EXPECT_TRUE(BuildReplyChain(*m_area, gone).nodes.empty());
}

INSTANTIATE_TEST_SUITE_P(Formats, Chain, testing::Values(Kind::Jam, Kind::Squish, Kind::MsgDir), KindTestName);

}  // namespace
