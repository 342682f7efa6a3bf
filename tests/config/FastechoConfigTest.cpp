// The Fastecho reader against binary files built here: no real one is known to exist.

#include <gtest/gtest.h>

#include <functional>

#include "charset/CodePages.h"
#include "config/TosserConfig.h"
#include "msgbase/Control.h"
#include "platform/Bytes.h"
#include "support/TempDir.h"

using testsupport::TempDir;
using testsupport::WriteFileBytes;

namespace {

// Builds a Fastecho configuration file, little-endian and packed:
//
//   0      header, 4644 bytes, zero but for:
//            6 u16 node count, 8 u16 area count, 3250 u8 AKA count,
//            4638 u16 node record size, 4640 u32 total size of the extension blocks
//   4644   extension blocks, each: u16 type, u32 size, `size` bytes of data;
//          type 7 holds the AKAs as 42-byte records starting with zone, net, node, point (u16 each)
//   ...    node records (node count x node record size bytes of filler)
//   ...    area records, 190 bytes each: 0 tag (zero-terminated), 60 u8 AKA index, 61 u8 group,
//          62 u8 type (high nibble) and storage (low nibble), 82 path, 138 description
struct FeArea {
    std::string tag;
    uint8_t aka = 0;
    uint8_t group = 0;
    uint8_t type = 0x03;
    std::string path;
    std::string description;
};

struct FeBlock {
    uint16_t type;
    std::string data;
};

struct FastechoFile {
    std::vector<TFidoAddr> akas;
    std::vector<FeBlock> blocksBefore;  // extension blocks before the AKA block
    uint16_t nodeCount = 0;
    uint16_t nodeRecordSize = 0;
    std::vector<FeArea> areas;

    // Fields that the built file announces, when a test wants them to lie.
    int announcedAkaCount = -1;
    int announcedAreaCount = -1;

    std::string Blocks() const
    {
        std::string out;
        auto block = [&out](uint16_t type, const std::string& data) {
            unsigned char head[6];
            platform::Put16LE(head, type);
            platform::Put32LE(head + 2, static_cast<uint32_t>(data.size()));
            out.append(reinterpret_cast<char*>(head), 6);
            out += data;
        };
        for (const FeBlock& b : blocksBefore)
            block(b.type, b.data);
        std::string akaData(akas.size() * 42, '\0');
        for (size_t i = 0; i < akas.size(); ++i) {
            auto* p = reinterpret_cast<unsigned char*>(&akaData[i * 42]);
            platform::Put16LE(p + 0, akas[i].zone);
            platform::Put16LE(p + 2, akas[i].net);
            platform::Put16LE(p + 4, akas[i].node);
            platform::Put16LE(p + 6, akas[i].point);
        }
        block(7, akaData);
        return out;
    }

    std::string Build(int64_t announcedExtensionTotal = -1) const
    {
        const std::string blocks = Blocks();
        std::string out(4644, '\0');
        auto* h = reinterpret_cast<unsigned char*>(out.data());
        platform::Put16LE(h + 6, nodeCount);
        platform::Put16LE(h + 8, static_cast<uint16_t>(announcedAreaCount >= 0 ? announcedAreaCount : areas.size()));
        h[3250] = static_cast<uint8_t>(announcedAkaCount >= 0 ? announcedAkaCount : akas.size());
        platform::Put16LE(h + 4638, nodeRecordSize);
        platform::Put32LE(h + 4640, static_cast<uint32_t>(announcedExtensionTotal >= 0 ? announcedExtensionTotal
                                                                                       : int64_t(blocks.size())));
        out += blocks;
        out += std::string(size_t(nodeCount) * nodeRecordSize, '\x55');
        for (const FeArea& a : areas) {
            std::string rec(190, '\0');
            rec.replace(0, std::min<size_t>(a.tag.size(), 60), a.tag.substr(0, 60));
            rec[60] = static_cast<char>(a.aka);
            rec[61] = static_cast<char>(a.group);
            rec[62] = static_cast<char>(a.type);
            rec.replace(82, std::min<size_t>(a.path.size(), 56), a.path.substr(0, 56));
            rec.replace(138, std::min<size_t>(a.description.size(), 52), a.description.substr(0, 52));
            out += rec;
        }
        return out;
    }
};

TTosserReadContext Context()
{
    TTosserReadContext c;
    c.mainAddress = {2, 5020, 1, 0};
    c.replSlash = true;
    c.pathSubsts = {{"D:\\FE", "/srv/fe"}};
    return c;
}

FastechoFile Sample()
{
    FastechoFile f;
    f.akas = {{2, 5020, 828, 0}, {2, 5020, 2160, 17}, {21, 1, 2, 3}};
    f.blocksBefore = {{2, std::string(37, '\x11')}};
    f.nodeCount = 3;
    f.nodeRecordSize = 111;
    f.areas = {
        {"RU.ECHO", 1, 0, 0x03, "D:\\FE\\ECHO\\RUECHO", "Echo area"},
        {"NETMAIL", 0, 31, 0x11, "D:\\FE\\NETMAIL", ""},
        {"BAD", 2, 32, 0x22, "D:\\FE\\BAD", ""},
        {"DUPES", 9, 5, 0x33, "D:\\FE\\DUPES", ""},
        {"LOCAL", 0, 25, 0x41, "D:\\FE\\LOCAL\\", ""},
        {"NO.STORAGE", 0, 0, 0x00, "D:\\FE\\X", ""},
        {"PASSTHRU", 0, 0, 0x04, "D:\\FE\\Y", ""},
        {"OTHER.TYPE", 0, 0, 0x53, "D:\\FE\\OTHER", ""},
    };
    return f;
}

class FastechoConfigTest : public testing::Test {
protected:
    TTosserReadResult Read(const std::string& bytes)
    {
        WriteFileBytes(dir.File("fastecho.cfg"), bytes);
        return ReadFastechoConfig(dir.File("fastecho.cfg"), Context());
    }
    TempDir dir;
};

}  // namespace

TEST_F(FastechoConfigTest, ReadsTheAreaRecords)
{
    TTosserReadResult r = Read(Sample().Build());
    ASSERT_EQ(r.status, TosserReadStatus::Read);
    ASSERT_EQ(r.areas.size(), 6u);  // storage 0 and 4 give no area

    struct Expect {
        const char* tag;
        int kind;
        uint16_t flags;
        const char* path;
        const char* address;
        const char* group;
    };
    const Expect expected[] = {
        {"RU.ECHO", 1, kMbOpenEcho | kMbOpenJam, "/srv/fe/ECHO/RUECHO", "2:5020/2160.17", "A"},
        {"NETMAIL", 0, kMbOpenMsgDir, "/srv/fe/NETMAIL/", "2:5020/828.0", "6"},
        {"BAD", 2, kMbOpenEcho | kMbOpenSquish, "/srv/fe/BAD", "21:1/2.3", ""},
        {"DUPES", 2, kMbOpenEcho | kMbOpenJam, "/srv/fe/DUPES", "2:5020/1.0", "F"},  // AKA 9 of 3: main
        {"LOCAL", 2, kMbOpenEcho | kMbOpenMsgDir, "/srv/fe/LOCAL/", "2:5020/828.0", "Z"},
        {"OTHER.TYPE", 0, kMbOpenJam, "/srv/fe/OTHER", "2:5020/828.0", "A"},
    };
    for (size_t i = 0; i < r.areas.size(); ++i) {
        const TAreaRecord& a = r.areas[i];
        SCOPED_TRACE(expected[i].tag);
        EXPECT_EQ(a.tag, expected[i].tag);
        EXPECT_EQ(a.kind, expected[i].kind);
        EXPECT_EQ(a.flags, expected[i].flags);
        EXPECT_EQ(a.path, expected[i].path);
        EXPECT_EQ(FormatAddress(a.address), expected[i].address);
        EXPECT_EQ(a.group, expected[i].group);
    }
    EXPECT_EQ(r.areas[0].description, "Echo area");
}

TEST_F(FastechoConfigTest, TextFieldsAreDosTextAndEndAtTheirFields)
{
    FastechoFile f = Sample();
    f.areas = {{std::string(60, 'T'), 0, 0, 0x03, std::string(56, 'p'),
                charset::FromUtf8("Конференция", charset::kCp866)}};
    TTosserReadResult r = Read(f.Build());
    ASSERT_EQ(r.areas.size(), 1u);
    EXPECT_EQ(r.areas[0].tag, std::string(60, 'T'));  // no terminator: the field's end
    EXPECT_EQ(r.areas[0].path, std::string(56, 'p'));
    EXPECT_EQ(r.areas[0].description, charset::FromUtf8("Конференция", charset::kCp1251));
}

// Damaged files: the reader stops where the file stops making sense and reads nothing beyond it.
struct DamageCase {
    const char* name;
    std::function<std::string()> bytes;
    TosserReadStatus status;
    std::vector<std::string> tags;
};

class FastechoDamageTest : public FastechoConfigTest, public testing::WithParamInterface<DamageCase> {};

TEST_P(FastechoDamageTest, KeepsWhatWasReadBeforeTheDamage)
{
    TTosserReadResult r = Read(GetParam().bytes());
    EXPECT_EQ(r.status, GetParam().status);
    std::vector<std::string> tags;
    for (const TAreaRecord& a : r.areas)
        tags.push_back(a.tag);
    EXPECT_EQ(tags, GetParam().tags);
}

const std::vector<std::string> kAllSampleTags = {"RU.ECHO", "NETMAIL", "BAD", "DUPES", "LOCAL", "OTHER.TYPE"};

INSTANTIATE_TEST_SUITE_P(
    Files, FastechoDamageTest,
    testing::Values(
        DamageCase{"Empty", [] { return std::string(); }, TosserReadStatus::Truncated, {}},
        DamageCase{"HeaderCut", [] { return Sample().Build().substr(0, 4643); }, TosserReadStatus::Truncated, {}},
        DamageCase{"LastRecordCut",
                   [] { std::string s = Sample().Build(); return s.substr(0, s.size() - 1); },
                   TosserReadStatus::Truncated,
                   {"RU.ECHO", "NETMAIL", "BAD", "DUPES", "LOCAL"}},
        DamageCase{"AreaCountPastTheEnd",
                   [] { FastechoFile f = Sample(); f.announcedAreaCount = 65535; return f.Build(); },
                   TosserReadStatus::Truncated,
                   kAllSampleTags},
        DamageCase{"FewerAreasAnnounced",
                   [] { FastechoFile f = Sample(); f.announcedAreaCount = 2; return f.Build(); },
                   TosserReadStatus::Read,
                   {"RU.ECHO", "NETMAIL"}},
        DamageCase{"NodeRecordsPastTheEnd",
                   [] {
                       std::string s = Sample().Build();
                       platform::Put16LE(reinterpret_cast<unsigned char*>(&s[6]), 65535);
                       platform::Put16LE(reinterpret_cast<unsigned char*>(&s[4638]), 65535);
                       return s;
                   },
                   TosserReadStatus::Truncated,
                   {}},
        DamageCase{"ExtensionTotalPastTheEnd",
                   [] { return Sample().Build(0xFFFFFFF0); },
                   TosserReadStatus::Truncated,
                   {}},
        DamageCase{"BlockSizePastTheTotal",
                   [] {
                       FastechoFile f = Sample();
                       std::string s = f.Build();
                       platform::Put32LE(reinterpret_cast<unsigned char*>(&s[4644 + 2]), 0x7FFFFFFF);
                       return s;
                   },
                   TosserReadStatus::Truncated,
                   {}},
        DamageCase{"BlockHeadPastTheTotal",
                   [] {
                       // The total ends 3 bytes into the AKA block's head.
                       FastechoFile f = Sample();
                       return f.Build(6 + 37 + 3);
                   },
                   TosserReadStatus::Truncated,
                   {}},
        DamageCase{"MoreAkasAnnouncedThanTheBlockHolds",
                   [] { FastechoFile f = Sample(); f.announcedAkaCount = 200; return f.Build(); },
                   TosserReadStatus::Read,
                   kAllSampleTags}),
    [](const testing::TestParamInfo<DamageCase>& info) { return info.param.name; });

TEST_F(FastechoConfigTest, AkasBeyondTheBlockGiveTheMainAddress)
{
    FastechoFile f = Sample();
    f.announcedAkaCount = 2;  // the block holds three, the header counts two
    TTosserReadResult r = Read(f.Build());
    ASSERT_EQ(r.areas.size(), 6u);
    EXPECT_EQ(FormatAddress(r.areas[2].address), "2:5020/1.0");  // AKA index 2 is not counted
    EXPECT_EQ(FormatAddress(r.areas[0].address), "2:5020/2160.17");
}
