// The areas over bases written by other FidoNet software (copied into a temporary directory first,
// since opening a base may write to it).

#include <gtest/gtest.h>

#include <filesystem>

#include "model/EchoArea.h"
#include "model/LastReadMark.h"
#include "support/TempDir.h"

namespace {

using testsupport::CopyFile;
using testsupport::ReadFileBytes;
using testsupport::TempDir;

const std::string kData = LV_SHARED_DATA;

class AreasOverRealBases : public testing::Test {
protected:
    void SetUp() override
    {
        uint16_t startup[5] = {2, 2, 0, 0, 0};
        MbStartup(startup);
    }

    // Copies the files of a base and returns the base path in the temp dir.
    std::string Copy(const std::string& dir, const std::string& name,
                     std::initializer_list<const char*> exts)
    {
        for (const char* ext : exts) {
            const std::string from = kData + "/bases/" + dir + "/" + name + ext;
            if (!std::filesystem::exists(from))
                ADD_FAILURE() << "missing test data " << from;
            CopyFile(from, m_dir.File(name + ext));
        }
        return m_dir.File(name);
    }

    TempDir m_dir;
};

TEST_F(AreasOverRealBases, JamReplyChainOfABbsBaseIsCollected)
{
    TJamEchoArea area("T", Copy("jam/bbs-samples", "elebbs", {".jhr", ".jdt", ".jdx", ".jlr"}),
                      kMbOpenJam | kMbOpenEcho, kMbModeOpenOrCreate, 0, 0, "", "",
                      TEchoArea::kEchomail);
    ASSERT_EQ(area.MessageCount(), 4u);
    auto first = area.OpenMessage(1);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->header.origAddr, (TFidoAddr{100, 213, 50, 12}));  // from its MSGID
    std::vector<uint32_t> ids;
    area.CollectReplies(first->header, ids);
    EXPECT_EQ(ids, (std::vector<uint32_t>{2, 3}));
    ids.clear();
    area.CollectReplies(area.ReadHeader(3), ids);
    EXPECT_EQ(ids, (std::vector<uint32_t>{4}));
    auto reply = area.OpenMessage(2);
    ASSERT_NE(reply, nullptr);
    EXPECT_EQ(reply->Kludge("REPLY"), first->Kludge("MSGID"));
}

TEST_F(AreasOverRealBases, JamLastReadMarksRoundTripThroughTheRecordsOfBbsSoftware)
{
    // EleBBS keeps one record for its sysop: CRC of "mike krueger", user number 1, last read 4,
    // highest read 4.
    const std::string base = Copy("jam/bbs-samples", "elebbs", {".jhr", ".jdt", ".jdx", ".jlr"});
    const std::string original = ReadFileBytes(base + ".jlr");
    ASSERT_EQ(original.size(), 16u);
    {
        TJamEchoArea area("T", base, kMbOpenJam | kMbOpenEcho, kMbModeOpenOrCreate, 0, 0, "", "",
                          TEchoArea::kEchomail);
        ASSERT_EQ(area.MessageCount(), 4u);
        EXPECT_EQ(area.UserKey("Mike Krueger"), 0xC6432BFDu);
        EXPECT_EQ(area.LastRead("Mike Krueger"), 4);
        EXPECT_EQ(LastReadPosition(area, "Mike Krueger"), 3u);
        ASSERT_TRUE(StoreLastReadPosition(area, "Mike Krueger", 1));
        EXPECT_EQ(area.LastRead("Mike Krueger"), 2);
        ASSERT_TRUE(area.SetLastRead("Ivan Petrov", 3));
    }
    const std::string after = ReadFileBytes(base + ".jlr");
    ASSERT_EQ(after.size(), 32u);
    // The BBS's record: its user number and highest read stay, the last read is ours.
    EXPECT_EQ(after.substr(0, 8), original.substr(0, 8));
    EXPECT_EQ(after.substr(8, 4), std::string("\x02\0\0\0", 4));
    EXPECT_EQ(after.substr(12, 4), original.substr(12, 4));
    TJamEchoArea again("T", base, kMbOpenJam | kMbOpenEcho, kMbModeOpenOrCreate, 0, 0, "", "",
                       TEchoArea::kEchomail);
    EXPECT_EQ(LastReadPosition(again, "Mike Krueger"), 1u);
    EXPECT_EQ(again.LastRead("Ivan Petrov"), 3);

    // A base that comes without its .jlr gets an empty one when it opens, so that a tosser does
    // not take it for missing and make it anew.
    const std::string bare = Copy("jam/bbs-samples", "general", {".jhr", ".jdt", ".jdx"});
    {
        TJamEchoArea area("T", bare, kMbOpenJam | kMbOpenEcho, kMbModeOpenOrCreate, 0, 0, "", "",
                          TEchoArea::kEchomail);
        ASSERT_EQ(area.MessageCount(), 4u);
    }
    EXPECT_TRUE(std::filesystem::exists(bare + ".jlr"));
    EXPECT_EQ(ReadFileBytes(bare + ".jlr"), "");

    // RemoteAccess leaves its .jlr empty: the first mark makes the user's record.
    const std::string ra = Copy("jam/bbs-samples", "ra", {".jhr", ".jdt", ".jdx", ".jlr"});
    TJamEchoArea raArea("T", ra, kMbOpenJam | kMbOpenEcho, kMbModeOpenOrCreate, 0, 0, "", "",
                        TEchoArea::kEchomail);
    EXPECT_EQ(raArea.LastRead("Mike Krueger"), 0);
    EXPECT_TRUE(raArea.SetLastRead("Mike Krueger", 2));
    EXPECT_EQ(ReadFileBytes(ra + ".jlr").size(), 16u);
    EXPECT_EQ(raArea.LastRead("Mike Krueger"), 2);
}

TEST_F(AreasOverRealBases, EveryMessageOfATossedSquishBaseSplitsIntoBodyAndTail)
{
    const std::string base = Copy("squish", "ru.linux.chainik", {".sqd", ".sqi", ".sql"});
    TSqEchoArea area("RU.LINUX.CHAINIK", base, kMbOpenSquish | kMbOpenEcho, kMbModeOpenOrCreate, 0,
                     0, "", "", TEchoArea::kEchomail);
    ASSERT_EQ(area.MessageCount(), 1834u);
    EXPECT_EQ(area.LastRead("Sysop"), 965);
    for (uint32_t n = 1; n <= area.MessageCount(); ++n) {
        auto msg = area.OpenMessage(n);
        ASSERT_NE(msg, nullptr) << "message " << n;
        // The tosser stored SEEN-BY and PATH in the text; they all end up in the tail.
        EXPECT_EQ(msg->tail.rfind("SEEN-BY: ", 0), 0u) << "message " << n;
        EXPECT_EQ(msg->body.find("SEEN-BY: "), std::string::npos) << "message " << n;
        EXPECT_EQ(msg->body.find("\r\x01"), std::string::npos) << "message " << n;
        EXPECT_FALSE(msg->Kludge("MSGID").empty()) << "message " << n;
    }
}

}  // namespace

TEST_F(AreasOverRealBases, HeaderOnlyJamBaseSaysItsTextsAreMissingAndKeepsTheirTrailers)
{
    // The real BLOG-MTW base comes without its .jdt.
    TJamEchoArea area("RU.BLOG.MITHGOL", Copy("jam/ru.blog.mithgol", "BLOG-MTW", {".jhr", ".jdx", ".jlr"}),
                      kMbOpenJam | kMbOpenEcho, kMbModeOpenOrCreate, 0, 0, "", "", TEchoArea::kEchomail);
    ASSERT_EQ(area.MessageCount(), 9151u);
    auto first = area.OpenMessage(1);
    ASSERT_NE(first, nullptr);
    EXPECT_TRUE(first->textMissing);
    EXPECT_EQ(first->body, "");
    EXPECT_EQ(first->Kludge("CHRS"), "CP866 2");
    EXPECT_FALSE(first->Kludge("MSGID").empty());
    // Message 729 carries SEEN-BY and PATH subfields: they stay in the tail.
    auto withTrailer = area.OpenMessage(729);
    ASSERT_NE(withTrailer, nullptr);
    EXPECT_TRUE(withTrailer->textMissing);
    EXPECT_EQ(withTrailer->body, "");
    EXPECT_EQ(withTrailer->tail.rfind("SEEN-BY: ", 0), 0u) << withTrailer->tail;
    EXPECT_NE(withTrailer->tail.find("\x01PATH: "), std::string::npos) << withTrailer->tail;
    // A copy (a forward, a reply's source) knows it too.
    EXPECT_TRUE(TEchoMessage(*withTrailer).textMissing);

    // Where the text is there, nothing is missing.
    TJamEchoArea whole("T", Copy("jam/bbs-samples", "general", {".jhr", ".jdt", ".jdx", ".jlr"}),
                       kMbOpenJam | kMbOpenEcho, kMbModeOpenOrCreate, 0, 0, "", "", TEchoArea::kEchomail);
    auto message = whole.OpenMessage(1);
    ASSERT_NE(message, nullptr);
    EXPECT_FALSE(message->textMissing);
    EXPECT_EQ(message->body, "Test Mail\r");
}
