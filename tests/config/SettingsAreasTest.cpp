// The settings load and save with what they drive beyond their own keys: the area descriptions, the
// area list from the tosser configuration, its sorting, the groups and the key bindings.

#include <gtest/gtest.h>

#include <filesystem>

#include "config/AreaDescriptions.h"
#include "config/KeyBindingTables.h"
#include "config/Settings.h"
#include "model/EchoArea.h"
#include "msgbase/Control.h"
#include "platform/File.h"
#include "support/TempDir.h"

using testsupport::ReadFileBytes;
using testsupport::TempDir;
using testsupport::WriteFileBytes;

namespace {

class SettingsAreasTest : public testing::Test {
protected:
    void SetUp() override
    {
        WriteFileBytes(dir.File("squish.cfg"), "EchoArea B.ECHO C:\\FIDO\\b -$\n"
                                               "EchoArea C.ECHO C:\\FIDO\\c -$ -$n \"Own\"\n"
                                               "EchoArea A.ECHO C:\\FIDO\\a -$\n");
        WriteFileBytes(dir.File("descr.txt"), "   , a.echo, First echo\n");
        WriteFileBytes(dir.File("lorvanta.ini"),
                       "[UserInfo]\nNAddrs=1\nAddr1=2:5020/828.7\n"
                       "[Paths]\nAreaDescrs=" + dir.File("descr.txt") + "\nNSubsts=1\nSubstFrom1=C:\\FIDO\n"
                       "SubstTo1=" + dir.Path() + "\n"
                       "[Tosser]\nType=1\nPath=" + dir.File("squish.cfg") + "\n"
                       "[AreaSort]\nCount=1\nRule1=-1\n"
                       "[Common]\nNGroups=1\n[Group.0]\nName=Mine\nMembers=B.ECHO C.ECHO\n"
                       "[EditKeys]\nKey32785=114\n[Keys]\nKey32775=0\n"
                       "[NewMessages]\nA.ECHO=5\n");
    }
    void TearDown() override { GlobalDescriptionFill().Stop(); }

    TSettingsEnvironment Env()
    {
        TSettingsEnvironment env;
        env.programDir = dir.Path();
        return env;
    }

    TempDir dir;
    TMessageStrings strings;
};

std::vector<std::string> Tags(const TSettings& s)
{
    std::vector<std::string> tags;
    for (const TEchoAreaPtr& a : s.areas)
        tags.push_back(a->Tag());
    return tags;
}

}  // namespace

TEST_F(SettingsAreasTest, LoadBuildsSortsAndDescribesTheAreas)
{
    TSettings s;
    LoadSettings(s, strings, Env());
    ASSERT_EQ(s.areaDescrs.size(), 1u);
    EXPECT_EQ(Tags(s), (std::vector<std::string>{"C.ECHO", "B.ECHO", "A.ECHO"}));
    EXPECT_EQ(FormatAddress(s.areas[0]->Address()), "2:5020/828.7");
    // A missing base is made when its area is first asked for its messages, not by the load.
    EXPECT_FALSE(platform::FileExists(dir.File("a.sqd")));
    for (const TEchoAreaPtr& a : s.areas)
        a->MessageCount();
    EXPECT_TRUE(platform::FileExists(dir.File("a.sqd")));

    GlobalDescriptionFill().Wait();
    EXPECT_EQ(GlobalDescriptionFill().Apply(s), 2u);
    EXPECT_EQ(s.areas[0]->Description(), "Own");
    EXPECT_EQ(s.areas[1]->Description(), "B.ECHO");
    EXPECT_EQ(s.areas[2]->Description(), "First echo");

    ASSERT_EQ(s.groups.size(), 1u);
    EXPECT_EQ(s.groups[0].members, (std::vector<std::string>{"B.ECHO", "C.ECHO"}));
    EXPECT_EQ(s.keys[kEditorKeysFirst].vk, 114);  // from [EditKeys]
    EXPECT_EQ(s.keys[1].vk, 0);                   // removed in [Keys]
    EXPECT_EQ(s.keys[0].vk, 0x2D);                // default
}

TEST_F(SettingsAreasTest, SaveWritesCountsGroupsAndKeys)
{
    TSettings s;
    LoadSettings(s, strings, Env());
    s.groups[0].members.push_back("A.ECHO");
    ASSERT_TRUE(SaveSettings(s).Ok());

    platform::ProfileFile ini(dir.File("lorvanta.ini"));
    ASSERT_EQ(ini.Load(), platform::ProfileFile::LoadStatus::Read);
    for (const char* tag : {"A.ECHO", "B.ECHO", "C.ECHO"})
        EXPECT_EQ(ini.ReadString("NewMessages", tag, "missing"), "0") << tag;
    EXPECT_EQ(ini.ReadString("Common", "NGroups", ""), "1");
    EXPECT_EQ(ini.ReadString("Group.0", "Members", ""), "B.ECHO C.ECHO A.ECHO");
    EXPECT_EQ(ini.ReadString("Keys", "Key32785", ""), "114");
    EXPECT_EQ(ini.ReadString("Keys", "Key32775", ""), "0");
    EXPECT_EQ(ini.ReadString("EditKeys", "Key32785", ""), "114");
}

TEST_F(SettingsAreasTest, RecordNeverLoadedWritesNoGroupsOrKeys)
{
    TSettings s;
    s.iniPath = dir.File("lorvanta.ini");
    s.names = {"Sysop"};
    s.addresses = {{}};
    s.areaSortRules = {1};
    ASSERT_TRUE(SaveSettings(s).Ok());
    platform::ProfileFile ini(dir.File("lorvanta.ini"));
    ini.Load();
    EXPECT_EQ(ini.ReadString("Common", "NGroups", ""), "1");
    EXPECT_EQ(ini.ReadString("Keys", "Key32775", ""), "0");
    EXPECT_FALSE(ini.HasKey("Keys", "Key0"));
}
