// Area groups (membership, the default group, the groups' sections) and the area sort rules, over
// real areas on *.msg folders in a temporary directory.

#include <gtest/gtest.h>

#include <filesystem>

#include "config/AreaGroups.h"
#include "config/TosserConfig.h"
#include "model/EchoArea.h"
#include "platform/ProfileFile.h"
#include "support/TempDir.h"

using testsupport::TempDir;
using testsupport::WriteFileBytes;

namespace {

class AreaGroupsTest : public testing::Test {
protected:
    // A *.msg area with `messages` messages; echomail unless `netmail`.
    TEchoAreaPtr Area(const std::string& tag, int messages = 0, bool netmail = false, TFidoAddr addr = {2, 5020, 1, 0},
                      const std::string& description = "")
    {
        const std::string folder = dir.File("a" + std::to_string(++m_folders));
        std::filesystem::create_directories(folder);
        for (int i = 1; i <= messages; ++i)
            WriteFileBytes(folder + "/" + std::to_string(i) + ".msg", std::string(190, '\0'));
        TAreaRecord r;
        r.tag = tag;
        r.path = folder + "/";
        r.flags = kMbOpenMsgDir | (netmail ? 0 : kMbOpenEcho);
        r.kind = netmail ? 0 : 1;
        r.address = addr;
        r.description = description;
        return MakeEchoArea(r);
    }

    TSettings Settings()
    {
        TSettings s;
        s.names = {"Ivan Petrov", "Second"};
        s.origins.use = 2;
        s.taglines.use = 3;
        s.tearlines.use = 3;
        return s;
    }

    TempDir dir;
    int m_folders = 0;
};

std::vector<std::string> Tags(const TSettings& s)
{
    std::vector<std::string> tags;
    for (const TEchoAreaPtr& a : s.areas)
        tags.push_back(a->Tag());
    return tags;
}

}  // namespace

TEST_F(AreaGroupsTest, FirstGroupListingTheTagWinsIgnoringCase)
{
    TSettings s = Settings();
    TAreaGroup first;
    first.name = "First";
    first.members = {"OTHER", "ru.linux"};
    TAreaGroup second;
    second.name = "Second";
    second.members = {"RU.LINUX"};
    s.groups = {first, second};
    TEchoAreaPtr area = Area("RU.LINUX");
    EXPECT_EQ(GroupOf(*area, s).name, "First");
    s.groups[0].members = {"RU.LINUX.CHAINIK"};
    EXPECT_EQ(GroupOf(*area, s).name, "Second");
}

TEST_F(AreaGroupsTest, OutgoingSetOfTheGroupOrTheCommonOne)
{
    TSettings s = Settings();
    s.outCharset = 26;
    TAreaGroup own;
    own.members = {"RU.OWN"};
    own.outCharset = ParseOutCharset("cp866");
    TAreaGroup common;
    common.members = {"RU.COMMON"};
    common.outCharset = ParseOutCharset("");
    s.groups = {own, common};
    EXPECT_EQ(GroupOf(*Area("RU.OWN"), s).outCharset, 25);
    EXPECT_EQ(GroupOf(*Area("RU.COMMON"), s).outCharset, 26);
    EXPECT_EQ(GroupOf(*Area("RU.NONE"), s).outCharset, 26);
    EXPECT_EQ(ParseOutCharset("utf8"), 26);
    EXPECT_EQ(ParseOutCharset("KOI8-R"), -1);  // not an outgoing set

    // Only a group that names its set keeps the key.
    platform::ProfileFile file(dir.File("groups.ini"));
    WriteAreaGroups(file, s.groups);
    EXPECT_EQ(file.ReadString("Group.0", "OutCharset", "x"), "CP866");
    EXPECT_FALSE(file.HasKey("Group.1", "OutCharset"));
    const std::vector<TAreaGroup> read = ReadAreaGroups(file);
    ASSERT_EQ(read.size(), 2u);
    EXPECT_EQ(read[0].outCharset, 25);
    EXPECT_EQ(read[1].outCharset, -1);
}

TEST_F(AreaGroupsTest, DefaultGroupDependsOnTheBaseKind)
{
    TSettings s = Settings();
    TEchoAreaPtr echo = Area("ECHO");
    TEchoAreaPtr net = Area("NETMAIL", 0, true);
    ASSERT_NE(echo->Base(), nullptr);
    ASSERT_NE(net->Base(), nullptr);

    TAreaGroup e = GroupOf(*echo, s);
    EXPECT_EQ(e.name, "");
    EXPECT_TRUE(e.members.empty());
    EXPECT_EQ(e.templ, (std::array<int, 6>{0, 1, 2, 3, 4, 5}));
    EXPECT_EQ(e.attr, 256);
    EXPECT_EQ(e.whoTo, "All");
    EXPECT_TRUE(e.useOrigin);
    EXPECT_TRUE(e.useTagline);
    EXPECT_TRUE(e.useTearline);
    EXPECT_EQ(e.sysop, "Ivan Petrov");

    TAreaGroup n = GroupOf(*net, s);
    EXPECT_EQ(n.attr, 257);
    EXPECT_EQ(n.whoTo, "");
    EXPECT_FALSE(n.useOrigin);
    EXPECT_TRUE(n.useTagline);
    EXPECT_TRUE(n.useTearline);
    EXPECT_EQ(n.sysop, "Ivan Petrov");

    s.tearlines.use = 2;
    EXPECT_FALSE(GroupOf(*net, s).useTearline);
    EXPECT_TRUE(GroupOf(*echo, s).useTearline);
}

TEST_F(AreaGroupsTest, JamNetmailAreaGetsTheNetmailDefaults)
{
    TSettings s = Settings();
    TAreaRecord r;
    r.tag = "NETMAIL";
    r.path = dir.File("netmail");
    r.flags = kMbOpenJam | kMbOpenLocal;  // a JAM netmail base opened as a local one (kind 3)
    r.kind = 0;
    TEchoAreaPtr net = MakeEchoArea(r);
    ASSERT_NE(net->Base(), nullptr);
    ASSERT_EQ(net->Base()->kind, 3);
    TAreaGroup g = GroupOf(*net, s);
    EXPECT_EQ(g.attr, 257);
    EXPECT_EQ(g.whoTo, "");
    EXPECT_FALSE(g.useOrigin);

    r.tag = "LOCAL.JAM";
    r.path = dir.File("local");
    r.kind = 2;
    EXPECT_EQ(GroupOf(*MakeEchoArea(r), s).whoTo, "All");  // a local base of another kind
}

TEST(AreaGroupMembers, ParseAndJoin)
{
    EXPECT_EQ(ParseMembers("A.B C.D E.F"), (std::vector<std::string>{"A.B", "C.D", "E.F"}));
    EXPECT_EQ(ParseMembers("A  B"), (std::vector<std::string>{"A", "B"}));
    EXPECT_EQ(ParseMembers("SINGLE"), (std::vector<std::string>{"SINGLE"}));
    EXPECT_EQ(ParseMembers(""), (std::vector<std::string>{""}));
    EXPECT_EQ(JoinMembers({"A.B", "C.D", "E.F"}), "A.B C.D E.F");
    EXPECT_EQ(JoinMembers({}), "");
    EXPECT_EQ(ParseMembers(JoinMembers({"X", "Y", "Z"})), (std::vector<std::string>{"X", "Y", "Z"}));
}

TEST_F(AreaGroupsTest, EmptyMemberMatchesNoArea)
{
    TSettings s = Settings();
    TAreaGroup g;
    g.name = "Empty";
    g.members = ParseMembers("");
    s.groups = {g};
    EXPECT_EQ(GroupOf(*Area("ECHO"), s).name, "");
}

TEST(AreaGroupTemplates, IndexesBeyondTheListGoBackToTheirKind)
{
    TSettings s;
    s.templates.resize(6);
    TAreaGroup g;
    g.templ = {0, 1, 7, 5, 6, 2};
    s.groups = {g};
    CheckGroupTemplates(s);
    EXPECT_EQ(s.groups[0].templ, (std::array<int, 6>{0, 1, 2, 5, 4, 2}));
}

TEST(AreaGroupSections, RoundTripAndDefaults)
{
    TAreaGroup g;
    g.name = "Russian echoes";
    for (int i = 0; i < 60; ++i)
        g.members.push_back("RU.AREA." + std::to_string(i));  // far more than 254 bytes in all
    g.templ = {5, 4, 3, 2, 1, 0};
    g.useTagline = false;
    g.useOrigin = true;
    g.useTearline = false;
    g.whoTo = "All";
    g.attr = 257;
    g.sysop = "Ivan";
    platform::ProfileFile file;
    WriteAreaGroups(file, {TAreaGroup{}, g});
    EXPECT_NE(file.Text().find("NGroups=2"), std::string::npos);

    std::vector<TAreaGroup> back = ReadAreaGroups(file);
    ASSERT_EQ(back.size(), 2u);
    const TAreaGroup& r = back[1];
    EXPECT_EQ(r.name, g.name);
    EXPECT_EQ(r.members, g.members);
    EXPECT_EQ(r.templ, g.templ);
    EXPECT_EQ(r.useTagline, false);
    EXPECT_EQ(r.useOrigin, true);
    EXPECT_EQ(r.useTearline, false);
    EXPECT_EQ(r.whoTo, "All");
    EXPECT_EQ(r.attr, 257);
    EXPECT_EQ(r.sysop, "Ivan");

    platform::ProfileFile sparse;
    sparse.Parse("[Common]\nNGroups=1\n[Group.0]\nName=G\n");
    TAreaGroup d = ReadAreaGroups(sparse).at(0);
    EXPECT_EQ(d.name, "G");
    EXPECT_EQ(d.members, (std::vector<std::string>{""}));
    EXPECT_EQ(d.templ, (std::array<int, 6>{0, 1, 2, 3, 4, 5}));
    EXPECT_TRUE(d.useTagline && d.useOrigin && d.useTearline);
    EXPECT_EQ(d.attr, 256);
    EXPECT_EQ(d.whoTo, "");
    EXPECT_EQ(d.sysop, "");

    platform::ProfileFile damaged;
    damaged.Parse("[Common]\nNGroups=-5\n");
    EXPECT_TRUE(ReadAreaGroups(damaged).empty());
}

// ---- sorting ----

TEST_F(AreaGroupsTest, SortRules)
{
    struct Case {
        const char* name;
        std::vector<int> rules;
        std::vector<std::string> order;
    };
    const Case cases[] = {
        {"ByTagAsShownInCapitals", {1}, {"A.ECHO", "a.echo", "B.ECHO"}},  // equal tags keep their order
        {"ByTagDescending", {-1}, {"B.ECHO", "A.ECHO", "a.echo"}},
        {"ByCountAsText", {4}, {"a.echo", "B.ECHO", "A.ECHO"}},  // "1" < "10" < "9"
        {"ByKindThenTag", {6, 1}, {"a.echo", "A.ECHO", "B.ECHO"}},
        {"ByAddress", {2}, {"B.ECHO", "A.ECHO", "a.echo"}},
        {"NoRule", {0}, {"B.ECHO", "A.ECHO", "a.echo"}},          // equal: order kept
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TSettings s = Settings();
        s.areas.push_back(Area("B.ECHO", 10, false, {2, 5020, 10, 0}));
        s.areas.push_back(Area("A.ECHO", 9, false, {2, 5020, 9, 0}));
        s.areas.push_back(Area("a.echo", 1, true, {2, 5020, 99, 0}));
        s.areaSortRules = c.rules;
        SortAreas(s);
        EXPECT_EQ(Tags(s), c.order);
    }
}

TEST_F(AreaGroupsTest, CompareAreasKeys)
{
    TEchoAreaPtr ten = Area("X", 10, false, {2, 5020, 1, 0}, "");
    TEchoAreaPtr nine = Area("X", 9, false, {2, 5020, 1, 0}, "");
    EXPECT_LT(CompareAreas(*ten, *nine, {4}), 0);  // "10" < "9"
    EXPECT_GT(CompareAreas(*ten, *nine, {-4}), 0);
    EXPECT_EQ(CompareAreas(*ten, *nine, {0}), 0);
    EXPECT_EQ(CompareAreas(*ten, *nine, {1, 2, 3}), 0);  // same tag and address, both descriptions empty
    EXPECT_LT(CompareAreas(*ten, *nine, {1, 3, 4}), 0);  // the first rule that decides

    TEchoAreaPtr withText = Area("X", 0, false, {}, "Text");
    EXPECT_GT(CompareAreas(*withText, *ten, {3}), 0);   // one empty key still decides
    EXPECT_LT(CompareAreas(*ten, *withText, {3}), 0);

    // Keys compare as unsigned bytes: a CP1251 letter sorts after every ASCII letter.
    TEchoAreaPtr cyr = Area("\xD0\xD3.ECHO");
    TEchoAreaPtr lat = Area("Z.ECHO");
    EXPECT_GT(CompareAreas(*cyr, *lat, {1}), 0);

    // Only the first 255 bytes of a key count.
    const std::string base(255, 'K');
    TEchoAreaPtr longA = Area(base + "A");
    TEchoAreaPtr longB = Area(base + "B");
    EXPECT_EQ(CompareAreas(*longA, *longB, {1}), 0);
    EXPECT_EQ(SortKey(*longA, 1).size(), kMaxSortKeyLength);
}
