// Personal mail over bases of the three formats made in a temporary directory, and over the real
// bases of other software: the scan finds exactly what reading every header finds.

#include "model/PersonalMail.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <map>
#include <memory>

#include "model/EchoArea.h"
#include "support/TempDir.h"

namespace {

using testsupport::CopyFile;
using testsupport::TempDir;

const std::vector<std::string> kNames{"Ivan Pab", "Sysop"};

std::unique_ptr<TEchoArea> MakeArea(uint16_t format, const std::string& path, const std::string& tag)
{
    const uint16_t flags = uint16_t(format | kMbOpenEcho);
    if (format == kMbOpenJam)
        return std::make_unique<TJamEchoArea>(tag, path, flags, kMbModeOpenOrCreate, 2 | (5020u << 16), 1, "", "",
                                              TEchoArea::kEchomail);
    if (format == kMbOpenSquish)
        return std::make_unique<TSqEchoArea>(tag, path, flags, kMbModeOpenOrCreate, 2 | (5020u << 16), 1, "", "",
                                             TEchoArea::kEchomail);
    return std::make_unique<TMsgEchoArea>(tag, path, flags, kMbModeOpenOrCreate, 2 | (5020u << 16), 1, "", "",
                                          TEchoArea::kEchomail);
}

void Add(TEchoArea& area, const char* to, uint16_t day, bool read = false)
{
    MbHeader h;
    std::strcpy(h.fromName, "Somebody");
    std::strcpy(h.toName, to);
    std::strcpy(h.subject, "Hello");
    h.written = DosStamp{uint16_t((45 << 9) | (1 << 5) | day), 0};
    area.SetReadMark(h, read);
    MbMessage* msg = MbOpenMessage(area.Base(), kMsgCreate, 0);
    ASSERT_EQ(MbCheckMessage(msg), 0);
    const char text[] = "Text\r";
    ASSERT_EQ(MbWriteMessage(msg, 0, &h, text, sizeof text - 1, sizeof text - 1, 0, ""), 0);
    MbCloseMessage(msg);
}

// What reading every header of every area finds, as (area, number) pairs.
std::vector<std::pair<size_t, uint32_t>> EveryHeader(const std::vector<TEchoArea*>& areas,
                                                     const std::vector<std::string>& names)
{
    std::vector<std::pair<size_t, uint32_t>> found;
    for (size_t a = 0; a < areas.size(); ++a)
        for (uint32_t n = 1; n <= areas[a]->MessageCount(); ++n) {
            const MbHeader h = areas[a]->ReadHeader(n);
            if (IsUserName(h.toName, sizeof h.toName, names))
                found.emplace_back(a, n);
        }
    return found;
}

std::vector<std::pair<size_t, uint32_t>> Positions(const std::vector<TPersonalMessage>& messages)
{
    std::vector<std::pair<size_t, uint32_t>> out;
    for (const auto& m : messages)
        out.emplace_back(m.area, m.number);
    std::sort(out.begin(), out.end());
    return out;
}

class PersonalMail : public testing::Test {
protected:
    void SetUp() override
    {
        uint16_t startup[5] = {2, 2, 0, 0, 0};
        MbStartup(startup);
    }
    TempDir m_dir;
};

TEST(PersonalMailNames, MatchIgnoresTheCaseOfLatinLettersOnly)
{
    struct Case {
        const char* field;
        bool match;
    } cases[] = {
        {"Ivan Pab", true}, {"IVAN PAB", true}, {"ivan pab", true}, {"Ivan Pab ", false},
        {"Ivan", false},    {"", false},        {"sysop", true},    {"Ivan P`r", false},
    };
    for (const Case& c : cases) {
        char field[36] = {};
        std::strncpy(field, c.field, sizeof field - 1);
        EXPECT_EQ(IsUserName(field, sizeof field, kNames), c.match) << c.field;
    }
    // A full field without its NUL is compared over its whole width.
    char full[4] = {'A', 'B', 'C', 'D'};
    EXPECT_TRUE(IsUserName(full, sizeof full, {"abcd"}));
    EXPECT_FALSE(IsUserName(full, sizeof full, {"abc"}));
}

TEST_F(PersonalMail, TheThreeFormatsGiveWhatEveryHeaderGives)
{
    std::vector<std::unique_ptr<TEchoArea>> owned;
    for (const char* dir : {"jam", "sq", "msg"})
        std::filesystem::create_directories(m_dir.File(dir));
    owned.push_back(MakeArea(kMbOpenJam, m_dir.File("jam/area"), "JAM"));
    owned.push_back(MakeArea(kMbOpenSquish, m_dir.File("sq/area"), "SQ"));
    owned.push_back(MakeArea(kMbOpenMsgDir, m_dir.File("msg") + "/", "MSG"));
    std::vector<TEchoArea*> areas;
    for (auto& a : owned) {
        ASSERT_NE(a->Base(), nullptr) << a->Tag();
        areas.push_back(a.get());
        Add(*a, "All", 1);
        Add(*a, "ivan pab", 2, true);
        Add(*a, "Ivan P`r", 3);  // the same to-name hash as "Ivan Pab": found only in the index
        Add(*a, "SYSOP", 4);
        Add(*a, "Somebody Else", 5);
        Add(*a, "Ivan Pab", 6);
    }
    // A deleted message moves the positions after it.
    ASSERT_TRUE(areas[0]->DeleteMessage(1));
    ASSERT_EQ(MbToNameHash("Ivan P`r"), MbToNameHash("Ivan Pab"));

    TPersonalScan scan(areas, kNames);
    // In the smallest slices the scan still ends, and it gives the same.
    int steps = 0;
    while (!scan.Step(std::chrono::nanoseconds(0)))
        ASSERT_LT(++steps, 1000);
    EXPECT_EQ(scan.AreasDone(), 3u);
    // The indexed bases read only the headers their keys point at: JAM's CRCs the three to the
    // names, Squish's hashes the colliding one as well; the *.msg directory reads all six.
    EXPECT_EQ(scan.HeadersRead(), 3u + 4u + 6u);
    const std::vector<TPersonalMessage> found = scan.TakeFound();
    EXPECT_EQ(Positions(found), EveryHeader(areas, kNames));
    ASSERT_EQ(found.size(), 9u);
    // Newest first, read marks and ids as the areas give them.
    for (size_t i = 0; i + 1 < found.size(); ++i)
        EXPECT_GE(found[i].header.written.date, found[i + 1].header.written.date);
    EXPECT_EQ(found[0].header.written.Day(), 6);
    for (const TPersonalMessage& m : found) {
        EXPECT_EQ(m.read, m.header.written.Day() == 2) << areas[m.area]->Tag() << " " << m.number;
        EXPECT_EQ(m.id, MbNumberToId(areas[m.area]->Base(), m.number));
    }
}

TEST_F(PersonalMail, AreasWithoutABaseAndEmptyNamesFindNothing)
{
    auto missing = std::make_unique<TSqEchoArea>("GONE", m_dir.File("no/such/base"), kMbOpenSquish | kMbOpenEcho,
                                                 kMbModeOpen, 0, 0, "", "", TEchoArea::kEchomail);
    auto area = MakeArea(kMbOpenJam, m_dir.File("jam"), "JAM");
    Add(*area, "", 1);
    TPersonalScan scan({missing.get(), area.get(), nullptr}, {"Sysop"});
    scan.Run();
    EXPECT_TRUE(scan.Done());
    EXPECT_TRUE(scan.Found().empty());
    TPersonalScan none({area.get()}, {});
    none.Run();
    EXPECT_TRUE(none.Found().empty());
}

TEST_F(PersonalMail, RealBasesAgreeWithEveryHeader)
{
    const std::string data = std::string(LV_SHARED_DATA) + "/bases/";
    std::vector<std::unique_ptr<TEchoArea>> owned;
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(data)) {
        const auto ext = entry.path().extension().string();
        const bool jam = ext == ".jhr", squish = ext == ".sqd";
        if (!jam && !squish)
            continue;
        const std::string stem = entry.path().stem().string();
        const std::string base = m_dir.File(std::to_string(owned.size()) + "/" + stem);
        std::filesystem::create_directories(m_dir.File(std::to_string(owned.size())));
        const std::vector<std::string> exts = jam ? std::vector<std::string>{".jhr", ".jdt", ".jdx", ".jlr"}
                                                  : std::vector<std::string>{".sqd", ".sqi", ".sql"};
        for (const std::string& e : exts) {
            const auto from = entry.path().parent_path() / (stem + e);
            if (std::filesystem::exists(from))
                CopyFile(from.string(), base + e);
        }
        owned.push_back(MakeArea(jam ? kMbOpenJam : kMbOpenSquish, base, stem));
    }
    std::vector<TEchoArea*> areas;
    for (auto& a : owned)
        areas.push_back(a.get());
    ASSERT_GE(areas.size(), 4u);
    // Every to-name of the bases (each a user in turn would be too many scans): the three most
    // frequent and a few single ones.
    std::map<std::string, int> counts;
    for (TEchoArea* a : areas)
        for (uint32_t n = 1; n <= a->MessageCount(); ++n) {
            const MbHeader h = a->ReadHeader(n);
            ++counts[std::string(h.toName, strnlen(h.toName, sizeof h.toName))];
        }
    std::vector<std::pair<int, std::string>> byCount;
    for (const auto& [name, count] : counts)
        byCount.emplace_back(count, name);
    std::sort(byCount.rbegin(), byCount.rend());
    ASSERT_GE(byCount.size(), 3u);
    for (size_t i = 0; i < byCount.size(); i += std::max<size_t>(1, byCount.size() / 8)) {
        const std::vector<std::string> user{byCount[i].second};
        TPersonalScan scan(areas, user);
        scan.Run();
        const auto found = scan.TakeFound();
        EXPECT_EQ(Positions(found), EveryHeader(areas, user)) << byCount[i].second;
        EXPECT_FALSE(found.empty()) << byCount[i].second;
    }
}

}  // namespace
