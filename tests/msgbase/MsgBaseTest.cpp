// The layer's common part: handle checks, attribute text, the to-name hash, the JAM CRC.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <random>
#include <string>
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
