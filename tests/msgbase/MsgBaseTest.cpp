// The layer's common part: handle checks (from one thread and from several), attribute text, the to-name hash, the JAM CRC.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <future>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "msgbase/Crc32.h"
#include "msgbase/MsgBase.h"
#include "support/TempDir.h"

TEST(MsgBase, AttributeTextFollowsDisplayOrder)
{
    EXPECT_EQ(MbAttributeText(kAttrPvt | kAttrLoc | kAttrSnt), "Loc Pvt Snt ");
    EXPECT_EQ(MbAttributeText(0), "");
    EXPECT_EQ(MbAttributeText(kAttrIntr | kAttrScn | kAttrUidValid), "Scn Intr ");
}

TEST(MsgBase, ToNameHashFoldsLatinCaseOnly)
{
    EXPECT_EQ(MbToNameHash(""), 0u);
    EXPECT_EQ(MbToNameHash("All"), MbToNameHash("aLL"));
    EXPECT_NE(MbToNameHash("\x80"), MbToNameHash("\xA0"));  // Cyrillic bytes are not folded
    // Long names exercise the high-nibble fold: every result keeps bit 31 clear.
    EXPECT_EQ(MbToNameHash("Sergey Ivanovich Petrov-Vodkin") & 0x80000000u, 0u);
    // Hand-computed: "ab" = ('a' << 4) + 'b'.
    EXPECT_EQ(MbToNameHash("ab"), (uint32_t('a') << 4) + 'b');
}

TEST(MsgBase, JamCrcOfAllMatchesTheFormat)
{
    // The JAM CRC of "All" (lower-cased, start 0xFFFFFFFF, no final inversion).
    EXPECT_EQ(JamCrc32("All", 3), 0xC4E78E22u);  // ~crc32("all") = ~0x3B1871DD
    EXPECT_EQ(JamCrc32("ALL", 3), JamCrc32("all", 3));
}

TEST(MsgBase, NullAndForeignHandlesAreRejected)
{
    MbLastError = 0;
    EXPECT_EQ(MbCloseArea(nullptr), -1);
    EXPECT_EQ(MbLastError, MB_EBADHANDLE);
    MbArea fake;
    fake.signature = kMbAreaSignature;  // right signature, but never opened by the layer
    MbLastError = 0;
    EXPECT_EQ(MbNumberToId(&fake, 1), 0xFFFFFFFFu);
    EXPECT_EQ(MbLastError, MB_EBADHANDLE);
    MbMessage msg;
    EXPECT_EQ(MbCheckMessage(&msg), 1);
    EXPECT_EQ(MbCheckMessage(nullptr), 1);
}

TEST(MsgBase, ManyHandlesOpenAndClosedInAnyOrderStayTold)
{
    // Hundreds of message handles at once, closed in a scrambled order: after every close the
    // closed handle is refused and every other one still works.
    testsupport::TempDir dir;
    const std::string base = dir.File("echo");
    MbArea* area = MbOpenArea(base.c_str(), kMbModeCreate, kMbOpenJam | kMbOpenEcho);
    ASSERT_NE(area, nullptr);
    MbHeader h;
    std::strcpy(h.subject, "one");
    MbMessage* msg = MbOpenMessage(area, kMsgCreate, 0);
    ASSERT_NE(msg, nullptr);
    ASSERT_EQ(MbWriteMessage(msg, 0, &h, "text\r", 5, 5, 0, nullptr), 0);
    ASSERT_EQ(MbCloseMessage(msg), 0);

    std::vector<MbMessage*> open;
    for (int k = 0; k < 300; ++k) {
        open.push_back(MbOpenMessage(area, kMsgRead, 1));
        ASSERT_NE(open.back(), nullptr);
    }
    std::mt19937 random(7);
    std::shuffle(open.begin(), open.end(), random);
    while (!open.empty()) {
        MbMessage* closed = open.back();
        open.pop_back();
        ASSERT_EQ(MbCloseMessage(closed), 0);
        EXPECT_EQ(MbCheckMessage(closed), 1);
        for (MbMessage* m : open)
            ASSERT_EQ(MbCheckMessage(m), 0) << open.size();
    }
    ASSERT_EQ(MbCloseArea(area), 0);
    EXPECT_EQ(MbCheckArea(area), 1);
}

TEST(MsgBase, ThreadsReadingTheirOwnHandlesAtOnceKeepTheRegistryWhole)
{
    // Workers read one Squish base through areas of their own while this thread opens and closes
    // handles of its own on another area; every read works, and a handle one thread checked and
    // another closed is refused to the first.
    testsupport::TempDir dir;
    const std::string base = dir.File("echo");
    MbArea* area = MbOpenArea(base.c_str(), kMbModeCreate, kMbOpenSquish | kMbOpenEcho);
    ASSERT_NE(area, nullptr);
    constexpr uint32_t kMessages = 200;
    for (uint32_t n = 0; n < kMessages; ++n) {
        MbHeader h;
        std::strcpy(h.subject, "one");
        MbMessage* msg = MbOpenMessage(area, kMsgCreate, 0);
        ASSERT_NE(msg, nullptr);
        ASSERT_EQ(MbWriteMessage(msg, 0, &h, "text\r", 5, 5, 0, nullptr), 0);
        ASSERT_EQ(MbCloseMessage(msg), 0);
    }

    constexpr int kWorkers = 4;
    std::vector<MbArea*> areas;
    for (int w = 0; w < kWorkers; ++w) {
        areas.push_back(MbOpenArea(base.c_str(), kMbModeOpen, kMbOpenSquish | kMbOpenEcho));
        ASSERT_NE(areas.back(), nullptr);
    }
    std::vector<int> failures(kWorkers, 0);
    std::vector<std::thread> workers;
    for (int w = 0; w < kWorkers; ++w) {
        workers.emplace_back([&, w] {
            char text[16];
            for (int pass = 0; pass < 5; ++pass) {
                for (uint32_t n = 1; n <= kMessages; ++n) {
                    MbMessage* msg = MbOpenMessage(areas[size_t(w)], kMsgRead, n);
                    MbHeader h;
                    if (!msg || MbCheckMessage(msg) != 0
                        || MbReadMessage(msg, &h, 0, sizeof text, text, 0, nullptr) != 5 || MbCloseMessage(msg) != 0)
                        ++failures[size_t(w)];
                }
            }
            failures[size_t(w)] += MbCloseArea(areas[size_t(w)]) != 0;
        });
    }
    for (int k = 0; k < 500; ++k) {
        MbMessage* msg = MbOpenMessage(area, kMsgRead, 1 + uint32_t(k) % kMessages);
        ASSERT_NE(msg, nullptr);
        ASSERT_EQ(MbCheckMessage(msg), 0);
        ASSERT_EQ(MbCloseMessage(msg), 0);
    }
    for (std::thread& t : workers)
        t.join();
    EXPECT_EQ(failures, std::vector<int>(kWorkers, 0));

    MbMessage* shared = MbOpenMessage(area, kMsgRead, 1);
    ASSERT_NE(shared, nullptr);
    std::promise<void> checked;
    std::promise<void> closed;
    std::future<int> after = std::async(std::launch::async, [&] {
        const int before = MbCheckMessage(shared);
        checked.set_value();
        closed.get_future().wait();
        return before == 0 ? MbCheckMessage(shared) : -1;
    });
    checked.get_future().wait();
    ASSERT_EQ(MbCloseMessage(shared), 0);
    closed.set_value();
    EXPECT_EQ(after.get(), 1);
    ASSERT_EQ(MbCloseArea(area), 0);
}

TEST(MsgBase, StartupFillsTheRecord)
{
    uint16_t rec[5] = {2, 2, 0, 0, 0};
    EXPECT_EQ(MbStartup(rec), 0);
    EXPECT_EQ(rec[2], 1);
    EXPECT_EQ(rec[3], 2);
    EXPECT_EQ(rec[4], 0x0201);
    EXPECT_EQ(MbDefaultZone, 2);
    uint16_t rec50[5] = {50, 1, 0, 0, 0};
    MbStartup(rec50);
    EXPECT_EQ(rec50[3], 0);
    EXPECT_EQ(MbDefaultZone, 1);
    MbDefaultZone = 2;
}

TEST(MsgBase, NullPathIsABadArgument)
{
    EXPECT_EQ(MbOpenArea(nullptr, kMbModeOpenOrCreate, kMbOpenSquish), nullptr);
    EXPECT_EQ(MbLastError, MB_EBADARG);
}
