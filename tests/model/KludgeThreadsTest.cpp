// Threads matched by MSGID and REPLY over a small JAM base.

#include "model/KludgeThreads.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "msgbase/MsgBase.h"
#include "support/TempDir.h"

namespace {

class KludgeThreadsTest : public testing::Test {
protected:
    void SetUp() override
    {
        uint16_t startup[5] = {2, 2, 0, 0, 0};
        MbStartup(startup);
        m_area = MbOpenArea(m_dir.File("echo").c_str(), kMbModeCreate, kMbOpenJam | kMbOpenEcho);
        ASSERT_NE(m_area, nullptr);
    }
    void TearDown() override { MbCloseArea(m_area); }

    void Add(const std::string& ctrl)
    {
        MbMessage* msg = MbOpenMessage(m_area, kMsgCreate, 0);
        ASSERT_NE(msg, nullptr);
        MbHeader h;
        std::strcpy(h.fromName, "A");
        std::strcpy(h.toName, "All");
        const std::string text = "x\r";
        ASSERT_EQ(MbWriteMessage(msg, 0, &h, text.data(), uint32_t(text.size()), uint32_t(text.size()),
                                 uint32_t(ctrl.size()), ctrl.data()),
                  0);
        MbCloseMessage(msg);
    }

    testsupport::TempDir m_dir;
    MbArea* m_area = nullptr;
};

}  // namespace

TEST_F(KludgeThreadsTest, MatchesRepliesToTheirParentsAndGrowsWithTheBase)
{
    Add("\x01MSGID: 2:5020/1 0000000a");
    Add("\x01MSGID: 2:5020/2 00000001\x01REPLY: 2:5020/1 0000000A");  // the serial in other case
    Add("\x01MSGID: 2:5020/3 00000001\x01REPLY: 2:5020/1 0000000a");
    Add("\x01MSGID: 2:5020/4 00000001\x01REPLY: 2:5020/4 00000001");  // names itself: no link
    Add("\x01REPLY: 2:5020/9 ffffffff");                              // parent not in the area
    TKludgeThreads threads;
    threads.Update(m_area);
    EXPECT_EQ(threads.Count(), 5u);
    EXPECT_EQ(threads.ParentOf(1), 0u);
    EXPECT_EQ(threads.ParentOf(2), 1u);
    EXPECT_EQ(threads.ParentOf(3), 1u);
    EXPECT_EQ(threads.RepliesOf(1), (std::vector<uint32_t>{2, 3}));
    EXPECT_EQ(threads.ParentOf(4), 0u);
    EXPECT_TRUE(threads.RepliesOf(4).empty());
    EXPECT_EQ(threads.ParentOf(5), 0u);
    EXPECT_EQ(threads.ParentOf(99), 0u);

    // A reply tossed later joins the thread; only the new message is read.
    Add("\x01MSGID: 2:5020/5 00000001\x01REPLY: 2:5020/3 00000001");
    threads.Update(m_area);
    EXPECT_EQ(threads.Count(), 6u);
    EXPECT_EQ(threads.RepliesOf(3), (std::vector<uint32_t>{6}));
    // After a purge the base is read again from its first message.
    ASSERT_EQ(MbDeleteMessage(m_area, 1), 0);
    threads.Update(m_area);
    EXPECT_EQ(threads.Count(), 5u);
    EXPECT_EQ(threads.ParentOf(1), 0u);  // its parent is gone
    EXPECT_EQ(threads.RepliesOf(2), (std::vector<uint32_t>{5}));
}
