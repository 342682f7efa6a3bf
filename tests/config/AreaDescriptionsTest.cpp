// The area descriptions file and the description lookup of the background fill.

#include <gtest/gtest.h>

#include <algorithm>

#include "charset/CodePages.h"
#include "config/AreaDescriptions.h"
#include "config/TosserConfig.h"
#include "support/TempDir.h"

using testsupport::ReadFileBytes;
using testsupport::TempDir;
using testsupport::WriteFileBytes;

namespace {

std::string SharedData(const std::string& relative) { return std::string(LV_SHARED_DATA) + "/" + relative; }

class AreaDescriptionsTest : public testing::Test {
protected:
    TAreaDescrList Read(const std::string& text)
    {
        WriteFileBytes(dir.File("descrs.txt"), text);
        return ReadAreaDescriptionsFile(dir.File("descrs.txt"));
    }
    TempDir dir;
};

// "TAG description" lines (an echo list) or SqaFix "EchoArea TAG group ... "description"" lines in
// the layout of a descriptions file.
std::string AsDescriptionsFile(const std::string& list, bool sqafix)
{
    std::string out;
    size_t pos = 0;
    while (pos < list.size()) {
        size_t end = list.find('\n', pos);
        if (end == std::string::npos)
            end = list.size();
        const std::string line = list.substr(pos, end - pos);
        pos = end + 1;
        if (!sqafix) {
            const size_t blank = line.find(' ');
            if (blank != std::string::npos)
                out += "   , " + line.substr(0, blank) + ", " + line.substr(blank + 1) + "\n";
            continue;
        }
        const size_t q1 = line.find('"');
        const size_t q2 = q1 == std::string::npos ? q1 : line.find('"', q1 + 1);
        if (line.rfind("EchoArea ", 0) != 0 || q2 == std::string::npos)
            continue;
        const size_t tagEnd = line.find_first_of(" \t", 9);
        out += "   , " + line.substr(9, tagEnd - 9) + ", " + line.substr(q1 + 1, q2 - q1 - 1) + "\n";
    }
    return out;
}

}  // namespace

TEST_F(AreaDescriptionsTest, LinesOfTheFile)
{
    TAreaDescrList list = Read("   , RU.OS, Operating systems\r\n"
                               "RU.LINUX, starts with the tag\n"
                               "   , NO.COMMA the rest\n"
                               "  , TWO.SPACES, x\n"
                               "   , SU.HARDW, \t  Hardware, and more\n"
                               "   , EMPTY,\n"
                               "   , a.lower, lower\n"
                               "   , " + charset::FromUtf8("ЭХА", charset::kCp866) + ", " +
                               charset::FromUtf8("Эха", charset::kCp866) + "\n");
    ASSERT_EQ(list.size(), 5u);
    EXPECT_EQ(list[0], (std::pair<std::string, std::string>{"a.lower", "lower"}));
    EXPECT_EQ(list[1], (std::pair<std::string, std::string>{"EMPTY", ""}));
    EXPECT_EQ(list[2], (std::pair<std::string, std::string>{"RU.OS", "Operating systems"}));
    EXPECT_EQ(list[3], (std::pair<std::string, std::string>{"SU.HARDW", "Hardware, and more"}));
    EXPECT_EQ(list[4].first, charset::FromUtf8("ЭХА", charset::kCp1251));
    EXPECT_EQ(list[4].second, charset::FromUtf8("Эха", charset::kCp1251));
}

TEST_F(AreaDescriptionsTest, LongLineIsCutAndReadingGoesOn)
{
    TAreaDescrList list = Read("   , LONG, " + std::string(300, 'd') + "\n   , AFTER, still read\n");
    ASSERT_EQ(list.size(), 2u);
    EXPECT_EQ(list[0].first, "AFTER");
    EXPECT_EQ(list[1].second, std::string(kMaxDescrLineLength - 11, 'd'));
}

TEST_F(AreaDescriptionsTest, MissingFileOrNoPathGivesNothing)
{
    EXPECT_TRUE(ReadAreaDescriptionsFile(dir.File("none")).empty());
    TSettings s;
    s.areaDescrs = {{"OLD", "old"}};
    s.areaDescrsPath = "";
    ReadAreaDescriptions(s);
    EXPECT_TRUE(s.areaDescrs.empty());
}

TEST(AreaDescriptionLookup, CaseInsensitiveWithTheTagAsFallback)
{
    const TAreaDescrList list = {{"A.B", "ab"}, {"c_echo", "C"}, {"RU.OS", "os"}};
    ASSERT_NE(FindAreaDescription(list, "C_ECHO"), nullptr);
    EXPECT_EQ(*FindAreaDescription(list, "C_ECHO"), "C");
    EXPECT_EQ(FindAreaDescription(list, "RU.O"), nullptr);
    EXPECT_EQ(FindAreaDescription({}, "X"), nullptr);
    EXPECT_EQ(FillAreaDescriptions({"ru.os", "NONE", "a.b"}, list),
              (std::vector<std::string>{"os", "NONE", "ab"}));
    std::atomic<bool> cancel{true};
    EXPECT_TRUE(FillAreaDescriptions({"ru.os"}, list, &cancel).empty());
}

TEST_F(AreaDescriptionsTest, RealListsInOtherLayoutsGiveNoPairs)
{
    EXPECT_TRUE(ReadAreaDescriptionsFile(SharedData("echolists/fidonet.na")).empty());
    EXPECT_TRUE(ReadAreaDescriptionsFile(SharedData("configs/squish/SQAFIX.CFG")).empty());
}

TEST_F(AreaDescriptionsTest, BackboneEchoList)
{
    const std::string na = ReadFileBytes(SharedData("echolists/fidonet.na"));
    ASSERT_FALSE(na.empty());
    TAreaDescrList list = Read(AsDescriptionsFile(na, false));
    ASSERT_EQ(list.size(), 197u);
    EXPECT_EQ(list.front().first, "4DOS");
    auto lower = [](std::string t) {
        for (char& c : t)
            c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        return t;
    };
    EXPECT_TRUE(std::is_sorted(list.begin(), list.end(),
                               [&](const auto& a, const auto& b) { return lower(a.first) < lower(b.first); }));
    for (const char* tag : {"c_echo", "BBBS.ENGLISH", "cbm-128", "ZONE3_TECH", "4dos"})
        EXPECT_NE(FindAreaDescription(list, tag), nullptr) << tag;
    EXPECT_EQ(*FindAreaDescription(list, "C_ECHO"), "Programming in 'C'");
}

TEST_F(AreaDescriptionsTest, SqafixDescriptionsFillTheSquishAreas)
{
    const std::string sqafix = ReadFileBytes(SharedData("configs/squish/SQAFIX.CFG"));
    ASSERT_FALSE(sqafix.empty());
    TAreaDescrList list = Read(AsDescriptionsFile(sqafix, true));
    EXPECT_EQ(list.size(), 327u);

    TTosserReadContext context;
    TTosserReadResult squish = ReadSquishConfig(SharedData("configs/squish/SQUISH.CFG"), context);
    std::vector<std::string> tags;
    for (const TAreaRecord& a : squish.areas)
        tags.push_back(a.tag);
    const std::vector<std::string> filled = FillAreaDescriptions(tags, list);
    ASSERT_EQ(filled.size(), tags.size());
    auto at = [&](const std::string& tag) {
        return filled[size_t(std::find(tags.begin(), tags.end(), tag) - tags.begin())];
    };
    // The Latin look-alikes 'p', 'c' and 'y' of the original stay what they are.
    EXPECT_EQ(at("RU.LINUX.CHAINIK"), charset::FromUtf8("Пpоcто и доcтyпно о линyкcе", charset::kCp1251));
    EXPECT_EQ(at("R50.SYSOP"), "Region 2:50 official Sysop echo");
    EXPECT_EQ(at("@NETMAIL"), "@NETMAIL");
}
