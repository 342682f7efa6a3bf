// Loading and saving the settings record against a settings file in a temporary program directory.

#include <gtest/gtest.h>

#include <algorithm>
#include <sys/stat.h>
#include <unistd.h>

#include "config/Settings.h"
#include "msgbase/Control.h"
#include "platform/File.h"
#include "support/FaultInjection.h"
#include "support/TempDir.h"

using testsupport::ReadFileBytes;
using testsupport::TempDir;
using testsupport::WriteFileBytes;

namespace {

class SettingsTest : public testing::Test {
protected:
    TSettingsEnvironment Env()
    {
        TSettingsEnvironment env;
        env.programDir = dir.Path();
        env.systemColors = {0x111111, 0x222222, 0x333333, 0x444444};
        env.fixedFontFace = [this](bool oem) {
            ++fontQueries;
            return std::string(oem ? "Terminus OEM" : "Terminus");
        };
        return env;
    }

    TSettingsLoadResult Load(TSettings& s) { return LoadSettings(s, strings, Env()); }

    void WriteIni(const std::string& text) { WriteFileBytes(dir.File("lorvanta.ini"), text); }

    TempDir dir;
    TMessageStrings strings;
    int fontQueries = 0;
};

std::vector<std::string> AddressTexts(const TSettings& s)
{
    std::vector<std::string> out;
    for (const TFidoAddr& a : s.addresses)
        out.push_back(FormatAddress(a));
    return out;
}

}  // namespace

TEST_F(SettingsTest, TzutcIsWrittenBackOnlyWhenTheUserGaveOne)
{
    // Without a value of the user's the key stays out of the file, so every later run keeps
    // taking the clock's offset; a value of the user's, even an empty one, stays as given.
    TSettings s;
    Load(s);
    ASSERT_TRUE(SaveSettings(s).Ok());
    EXPECT_EQ(ReadFileBytes(dir.File("lorvanta.ini")).find("TZUTC"), std::string::npos);

    for (const char* given : {"-0500", ""}) {
        SCOPED_TRACE(given);
        WriteIni(std::string("[Common]\nTZUTC=") + given + "\n");
        TSettings u;
        Load(u);
        EXPECT_EQ(u.kludgeDefaults.tzutc, given);
        ASSERT_TRUE(SaveSettings(u).Ok());
        EXPECT_NE(ReadFileBytes(dir.File("lorvanta.ini")).find(std::string("TZUTC=") + given + "\n"), std::string::npos);
    }
}

TEST_F(SettingsTest, NoSettingsFileGivesEveryDefault)
{
    TSettings s;
    TSettingsLoadResult r = Load(s);
    EXPECT_EQ(r.settingsFile, platform::ProfileFile::LoadStatus::Missing);
    EXPECT_EQ(r.stringsFile, TMessageStrings::LoadStatus::Missing);

    EXPECT_EQ(s.programDir, dir.Path());
    EXPECT_EQ(s.iniPath, dir.File("lorvanta.ini"));
    EXPECT_EQ(s.names, std::vector<std::string>{"Sysop"});
    EXPECT_EQ(AddressTexts(s), std::vector<std::string>{"0:0/0.0"});
    EXPECT_EQ(s.areaSortRules, std::vector<int>{1});
    EXPECT_EQ(s.AreaCount(), 0u);
    EXPECT_EQ(s.tearlines.lines, std::vector<std::string>{"@pid@ @version@"});
    EXPECT_EQ(s.tearlines.use, kUseInEchomail | kUseInNetmail);
    EXPECT_TRUE(s.origins.lines.empty());
    EXPECT_EQ(s.origins.use, kUseInEchomail);
    EXPECT_EQ(s.taglines.use, kUseInEchomail | kUseInNetmail);
    EXPECT_TRUE(s.coolActive);
    EXPECT_TRUE(s.coolSetting);
    EXPECT_TRUE(s.replSlash);
    EXPECT_EQ(s.tosserType, -1);
    EXPECT_EQ(s.tosserPath, "");
    EXPECT_EQ(s.kludgeDefaults.pid, "Lorvanta");
    EXPECT_EQ(s.kludgeDefaults.tzutc, "");  // the clock's offset when a message is written
    EXPECT_EQ(s.kludgeDefaults.chrs, "CP866 2");
    EXPECT_EQ(s.kludgeDefaults.serialFile, dir.File("lorvanta.msgid"));
    EXPECT_EQ(s.charset, 25);
    EXPECT_EQ(s.vertSplitter, 150);
    EXPECT_EQ(s.horzSplitter, 150);
    EXPECT_EQ(s.editWidth, 0);
    EXPECT_EQ(s.nodelist.nodelistPath, dir.Path() + "/");
    EXPECT_EQ(s.nodelist.ndlPath, dir.File("lorvanta.ndl"));

    EXPECT_EQ(s.editor.tabSize, 4);
    EXPECT_FALSE(s.editor.showTabs);
    EXPECT_TRUE(s.editor.wordWrap);
    EXPECT_FALSE(s.editor.replaceTabs);
    EXPECT_FALSE(s.editor.autoIndent);
    EXPECT_TRUE(s.editor.equalTabs);
    EXPECT_TRUE(s.editor.autoAka);
    EXPECT_TRUE(s.editor.useStdKeys);
    EXPECT_EQ(s.editor.lineLen, 80);
    EXPECT_TRUE(s.editor.useDos);
    EXPECT_EQ(s.editor.fontFace, "Terminus OEM");  // UseDos on: the OEM list is asked
    EXPECT_EQ(s.editor.fontSize, 10);

    EXPECT_EQ(s.editColors[0], 0x111111u);
    EXPECT_EQ(s.editColors[2], 0x222222u);
    EXPECT_EQ(s.editColors[3], 0x333333u);
    EXPECT_EQ(s.editColors[4], 0x444444u);
    EXPECT_EQ(s.editColors[6], 0x00006Eu);
    EXPECT_EQ(s.editColors[20], 0x0000FFu);
    EXPECT_EQ(s.msgListColors,
              (std::array<TColorRef, 7>{0xF09696, 0xBE0000, 0xC0C0C0, 0x111111, 0x222222, 0x444444, 0x333333}));

    ASSERT_EQ(s.templates.size(), 6u);
    for (int k = 0; k < 6; ++k) {
        EXPECT_EQ(s.templates[size_t(k)].name, kStandardTemplateNames[size_t(k)]);
        EXPECT_EQ(s.templates[size_t(k)].text, "");
    }
    EXPECT_EQ(strings.Text("TEXTNOTFOUND"), "");
}

TEST_F(SettingsTest, UserNamesAndAddresses)
{
    struct Case {
        const char* name;
        const char* userInfo;
        std::vector<std::string> names;
        std::vector<std::string> addresses;
    } cases[] = {
        {"empty name skipped", "NNames=3\nName1=Ivan Petrov\nName2=\nName3=Vanya\n",
         {"Ivan Petrov", "Vanya"}, {"0:0/0.0"}},
        {"only empty names", "NNames=2\nName1=\n", {"Sysop"}, {"0:0/0.0"}},
        {"list sized to NAddrs", "NAddrs=3\nAddr1=2:5020/1234.5\n", {"Sysop"},
         {"2:5020/1234.5", "0:0/0.0", "0:0/0.0"}},
        {"three numbers give point 0", "NAddrs=1\nAddr1=2:5020/1234\n", {"Sysop"}, {"2:5020/1234.0"}},
        {"missing parts are 0", "NAddrs=1\nAddr1=2:5020\n", {"Sysop"}, {"2:5020/0.0"}},
        {"reading stops at an empty key", "NAddrs=3\nAddr1=2:5020/1\nAddr2=\nAddr3=2:5020/3\n", {"Sysop"},
         {"2:5020/1.0", "0:0/0.0", "0:0/0.0"}},
        {"keys above the count unread", "NAddrs=1\nAddr1=1:2/3.4\nAddr2=5:6/7.8\n", {"Sysop"}, {"1:2/3.4"}},
        {"negative count", "NAddrs=-4\nAddr1=1:2/3.4\n", {"Sysop"}, {"0:0/0.0"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        WriteIni(std::string("[UserInfo]\n") + c.userInfo);
        TSettings s;
        Load(s);
        EXPECT_EQ(s.names, c.names);
        EXPECT_EQ(AddressTexts(s), c.addresses);
    }
}

TEST_F(SettingsTest, ThreeNumberAddressIsWrittenBackWithThePoint)
{
    WriteIni("[UserInfo]\nNAddrs=1\nAddr1=2:5020/1234\n");
    TSettings s;
    Load(s);
    ASSERT_TRUE(SaveSettings(s).Ok());
    platform::ProfileFile ini(dir.File("lorvanta.ini"));
    ini.Load();
    EXPECT_EQ(ini.ReadString("UserInfo", "Addr1", ""), "2:5020/1234.0");
}

TEST_F(SettingsTest, AreaSortRules)
{
    struct Case {
        const char* name;
        const char* section;
        std::vector<int> rules;
    } cases[] = {
        {"no rules", "Count=0\n", {1}},
        {"rule outside -6..6 means no sorting by it", "Count=2\nRule1=9\nRule2=-7\n", {0, 0}},
        {"descending rules kept", "Count=3\nRule1=-6\nRule2=6\nRule3=-1\n", {-6, 6, -1}},
        {"missing rule reads 1", "Count=2\nRule1=3\n", {3, 1}},
        {"negative count", "Count=-1\nRule1=4\n", {1}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        WriteIni(std::string("[AreaSort]\n") + c.section);
        TSettings s;
        Load(s);
        EXPECT_EQ(s.areaSortRules, c.rules);
    }
}

TEST_F(SettingsTest, DamagedCountsStayBounded)
{
    WriteIni("[UserInfo]\nNNames=2000000000\nName7=Ivan\nNAddrs=2000000000\n"
             "[AreaSort]\nCount=2000000000\n[Templates]\nExtraTemplates=2000000000\n"
             "[Paths]\nNSubsts=2000000000\n");
    TSettings s;
    Load(s);
    EXPECT_EQ(s.names, std::vector<std::string>{"Ivan"});
    EXPECT_EQ(s.addresses.size(), size_t(kMaxListCount));
    EXPECT_EQ(s.areaSortRules.size(), size_t(kMaxListCount));
    EXPECT_EQ(s.templates.size(), size_t(6 + kMaxListCount));
    EXPECT_EQ(s.pathSubsts.size(), size_t(kMaxListCount));
}

TEST_F(SettingsTest, StringValuesAreCutAt254Characters)
{
    std::string longName(300, 'x');
    WriteIni("[UserInfo]\nNNames=1\nName1=" + longName + "\n[Common]\nPID=" + longName + "\n");
    TSettings s;
    Load(s);
    EXPECT_EQ(s.names, std::vector<std::string>{std::string(254, 'x')});
    EXPECT_EQ(s.kludgeDefaults.pid, std::string(254, 'x'));
}

TEST_F(SettingsTest, LineListsAndTheTearlineFallback)
{
    WriteIni("[Origins]\nCount=2\nLine1=Moscow, Russia\nLine2=Second origin\nUse=1\n"
             "[Tearlines]\nPath=/home/fido/tearlines.txt\n"
             "[Taglines]\nCount=1\nLine1=Tagline one\n");
    TSettings s;
    Load(s);
    EXPECT_EQ(s.origins.lines, (std::vector<std::string>{"Moscow, Russia", "Second origin"}));
    EXPECT_EQ(s.origins.use, kUseInNetmail);
    // A tearline file is given, so the built-in tearline is not added.
    EXPECT_TRUE(s.tearlines.lines.empty());
    EXPECT_EQ(s.tearlines.path, "/home/fido/tearlines.txt");
    EXPECT_EQ(s.taglines.lines, std::vector<std::string>{"Tagline one"});
    EXPECT_EQ(s.taglines.use, 3);
}

TEST_F(SettingsTest, NodelistFolderGetsItsTrailingSeparator)
{
    struct Case {
        const char* value;
        const char* expected;
    } cases[] = {{"/var/fido/nodelist", "/var/fido/nodelist/"}, {"/var/fido/nodelist/", "/var/fido/nodelist/"},
                 {"", ""}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.value);
        WriteIni(std::string("[Nodelists]\nPath=") + c.value + "\n");
        TSettings s;
        Load(s);
        EXPECT_EQ(s.nodelist.nodelistPath, c.expected);
    }
}

TEST_F(SettingsTest, FontFaceFromTheFileWinsWithoutAskingTheSystem)
{
    WriteIni("[Editor]\nUseDos=0\n");
    TSettings s;
    Load(s);
    EXPECT_EQ(s.editor.fontFace, "Terminus");  // UseDos off: the ANSI list is asked
    fontQueries = 0;
    WriteIni("[Editor]\nFont.Face=Fixedsys Excelsior\n");
    Load(s);
    EXPECT_EQ(s.editor.fontFace, "Fixedsys Excelsior");
    EXPECT_EQ(fontQueries, 0);
}

TEST_F(SettingsTest, ExtraTemplatesTakeNamesAndNumberedFiles)
{
    WriteIni("[Templates]\nExtraTemplates=2\nTemplate1=Netmail to the moderator\n");
    WriteFileBytes(dir.File("Template1.tpl"), "Hello @toname@!\r\n");
    WriteFileBytes(dir.File("answer.tpl"), "@qbody@\r\n");
    TSettings s;
    Load(s);
    ASSERT_EQ(s.templates.size(), 8u);
    EXPECT_EQ(s.templates[1].text, "@qbody@\r\n");
    EXPECT_EQ(s.templates[6].name, "Netmail to the moderator");
    EXPECT_EQ(s.templates[6].text, "Hello @toname@!\r\n");
    EXPECT_EQ(s.templates[7].name, "Template2");  // the key itself when no name is stored
    EXPECT_EQ(s.templates[7].text, "");

    s.templates.push_back({"Third", "x\r\n"});
    ASSERT_TRUE(SaveSettings(s).Ok());
    EXPECT_EQ(ReadFileBytes(dir.File("Template3.tpl")), "x\r\n");
    EXPECT_EQ(ReadFileBytes(dir.File("new.tpl")), "");
    TSettings again;
    Load(again);
    ASSERT_EQ(again.templates.size(), 9u);
    EXPECT_EQ(again.templates[8].name, "Third");
    EXPECT_EQ(again.templates[7].name, "Template2");
}

TEST_F(SettingsTest, SavedSettingsReadBackTheSame)
{
    TSettings s;
    Load(s);
    s.coolSetting = false;  // coolActive stays as read; only the setting is saved
    s.names = {"Ivan Petrov", "Vanya"};
    s.addresses = {ScanAddress("2:5020/1234.5"), ScanAddress("2:5020/2160")};
    s.pathSubsts = {{"D:\\fido", "/home/fido"}, {"E:\\", ""}};
    s.replSlash = false;
    s.areaDescrsPath = "/home/fido/echolist";
    s.tosserPath = "/etc/fido/config";
    s.tosserType = 2;
    s.kludgeDefaults = {"MyPID", "0300", "CP1251 2"};
    s.msgSearch = {true, true, false, "kludge"};
    s.textSearch.useRegexp = true;
    s.textSearch.caseSensitive = false;
    s.textSearch.text = "end\\nstart";
    s.textReplace.useRegexp = false;
    s.textReplace.caseSensitive = true;
    s.textReplace.text = "  colour ";
    s.textReplace.replacement = "color";
    s.vertSplitter = 320;
    s.horzSplitter = -5;
    s.editWidth = 820;
    s.editHeight = 610;
    s.nodelist.nodelistPath = "/var/fido/nodelist/";
    s.origins = {"/home/fido/origins", {"Moscow", " indented origin"}, 3};
    s.tearlines.lines = {"@pid@ @version@", "custom"};
    s.editColors[5] = 0xFFFFFFFF;
    s.msgListColors[6] = 0x123456;
    s.areaSortRules = {-1, 4, 0};
    s.editor.tabSize = 8;
    s.editor.useDos = false;
    s.editor.fontFace = "DejaVu Sans Mono";
    s.editor.fontSize = 12;
    s.editor.wordWrap = false;
    s.charset = 26;  // UTF-8
    s.charsetKludges = false;
    s.outCharset = 26;
    ASSERT_TRUE(SaveSettings(s).Ok());

    TSettings r;
    EXPECT_EQ(Load(r).settingsFile, platform::ProfileFile::LoadStatus::Read);
    EXPECT_FALSE(r.coolActive);
    EXPECT_EQ(r.names, s.names);
    EXPECT_EQ(AddressTexts(r), (std::vector<std::string>{"2:5020/1234.5", "2:5020/2160.0"}));
    EXPECT_EQ(r.pathSubsts, s.pathSubsts);
    EXPECT_FALSE(r.replSlash);
    EXPECT_EQ(r.areaDescrsPath, s.areaDescrsPath);
    EXPECT_EQ(r.tosserPath, s.tosserPath);
    EXPECT_EQ(r.tosserType, 2);
    EXPECT_EQ(r.kludgeDefaults.pid, "MyPID");
    EXPECT_EQ(r.kludgeDefaults.tzutc, "0300");
    EXPECT_EQ(r.kludgeDefaults.chrs, "CP1251 2");
    EXPECT_TRUE(r.msgSearch.useRegexp);
    EXPECT_TRUE(r.msgSearch.inBody);
    EXPECT_FALSE(r.msgSearch.caseSense);
    EXPECT_EQ(r.msgSearch.text, "kludge");
    EXPECT_TRUE(r.textSearch.useRegexp);
    EXPECT_FALSE(r.textSearch.caseSensitive);
    EXPECT_EQ(r.textSearch.text, "end\\nstart");
    EXPECT_FALSE(r.textReplace.useRegexp);
    EXPECT_TRUE(r.textReplace.caseSensitive);
    EXPECT_EQ(r.textReplace.text, "  colour ");
    EXPECT_EQ(r.textReplace.replacement, "color");
    EXPECT_EQ(r.vertSplitter, 320);
    EXPECT_EQ(r.horzSplitter, -5);
    EXPECT_EQ(r.editWidth, 820);
    EXPECT_EQ(r.editHeight, 610);
    EXPECT_EQ(r.nodelist.nodelistPath, "/var/fido/nodelist/");
    EXPECT_EQ(r.origins.path, s.origins.path);
    EXPECT_EQ(r.origins.lines, s.origins.lines);
    EXPECT_EQ(r.origins.use, 3);
    EXPECT_EQ(r.tearlines.lines, s.tearlines.lines);
    EXPECT_EQ(r.editColors, s.editColors);
    EXPECT_EQ(r.msgListColors, s.msgListColors);
    EXPECT_EQ(r.areaSortRules, s.areaSortRules);
    EXPECT_EQ(r.editor.tabSize, 8);
    EXPECT_FALSE(r.editor.useDos);
    EXPECT_FALSE(r.editor.wordWrap);
    EXPECT_EQ(r.editor.fontFace, "DejaVu Sans Mono");
    EXPECT_EQ(r.editor.fontSize, 12);
    EXPECT_EQ(r.charset, 26);
    EXPECT_FALSE(r.charsetKludges);
    EXPECT_EQ(r.outCharset, 26);

    // Booleans are written as 0 and 1, colours as signed numbers.
    platform::ProfileFile ini(dir.File("lorvanta.ini"));
    ini.Load();
    EXPECT_EQ(ini.ReadString("Interface", "Cool", ""), "0");
    EXPECT_EQ(ini.ReadString("MsgSearch", "InBody", ""), "1");
    EXPECT_EQ(ini.ReadString("Colors", "Edit6", ""), "-1");
    EXPECT_EQ(ini.ReadString("Common", "OutCharset", ""), "UTF-8");
}

TEST_F(SettingsTest, SaveKeepsWhatItDoesNotOwn)
{
    const std::string handEdited =
        "; My point's settings - do not lose this comment\r\n"
        "[UserInfo]\r\n"
        "NNames=1\r\n"
        "Name1=Ivan Petrov\r\n"
        "; the old name: Vanya\r\n"
        "Nickname=ivp\r\n"
        "\r\n"
        "[Common]\r\n"
        "NGroups=2\r\n"
        "Charset=25\r\n"
        "\r\n"
        "[Group.0]\r\n"
        "Name=Local\r\n"
        "Members=MY.LOCAL\r\n"
        "\r\n"
        "[Keys]\r\n"
        "Key32775=81\r\n"
        "\r\n"
        "[NewMessages]\r\n"
        "RU.LINUX=120\r\n"
        "\r\n"
        "[Nodelists]\r\n"
        "Count=1\r\n"
        "List1=NODELIST.*\r\n"
        "\r\n"
        "[MyTool]\r\n"
        "Option=keep\r\n";
    WriteIni(handEdited);
    TSettings s;
    Load(s);
    s.names.push_back("Vanya");
    s.charset = 14;
    ASSERT_TRUE(SaveSettings(s).Ok());
    std::string saved = ReadFileBytes(dir.File("lorvanta.ini"));

    EXPECT_EQ(saved.rfind("; My point's settings - do not lose this comment\r\n[UserInfo]\r\nNNames=2\r\n"
                          "Name1=Ivan Petrov\r\n; the old name: Vanya\r\nNickname=ivp\r\nName2=Vanya\r\n",
                          0),
              0u)
        << saved;
    for (const char* kept : {"\r\nNGroups=2\r\n", "[Group.0]\r\nName=Local\r\nMembers=MY.LOCAL\r\n",
                             "[Keys]\r\nKey32775=81\r\n", "[NewMessages]\r\nRU.LINUX=120\r\n",
                             "Count=1\r\nList1=NODELIST.*\r\n", "[MyTool]\r\nOption=keep\r\n"}) {
        SCOPED_TRACE(kept);
        EXPECT_NE(saved.find(kept), std::string::npos);
    }
    EXPECT_NE(saved.find("[Common]\r\nNGroups=2\r\nCharset=14\r\n"), std::string::npos);
    // The file's CR LF line ends are kept, also on the lines added.
    size_t lineFeeds = std::count(saved.begin(), saved.end(), '\n');
    size_t crLfs = 0;
    for (size_t at = saved.find("\r\n"); at != std::string::npos; at = saved.find("\r\n", at + 2))
        ++crLfs;
    EXPECT_EQ(lineFeeds, crLfs);
}

TEST_F(SettingsTest, HandEditsMadeWhileTheProgramRunsAreKept)
{
    WriteIni("[UserInfo]\nNNames=1\nName1=Sysop\n[Tosser]\nType=-1\nPath=\n[Common]\nCharset=25\n");
    TSettings s;
    Load(s);
    // The user edits the file while the program runs; the program changes a setting of its own.
    WriteIni("[UserInfo]\nNNames=1\nName1=Ivan Petrov\n[Tosser]\nType=2\nPath=/etc/fido/config\n"
             "[Common]\nCharset=25\n[Mine]\nNote=kept\n");
    s.charset = 14;
    platform::ProfileFile merged = ReloadSettingsFile(s);
    EXPECT_EQ(s.names, std::vector<std::string>{"Ivan Petrov"});
    EXPECT_EQ(s.tosserType, 2);
    EXPECT_EQ(s.tosserPath, "/etc/fido/config");
    EXPECT_EQ(merged.ReadInt("Common", "Charset", 0), 14);
    EXPECT_EQ(merged.ReadString("Tosser", "Path", ""), "/etc/fido/config");

    // A second edit after the rescan, not rescanned: it wins over the record at exit.
    WriteIni("[UserInfo]\nNNames=1\nName1=Ivan Petrov\n[Tosser]\nType=2\nPath=/home/ivan/fido/config\n"
             "[Common]\nCharset=25\n[Mine]\nNote=kept\n");
    ASSERT_TRUE(SaveSettings(s).Ok());
    platform::ProfileFile file(dir.File("lorvanta.ini"));
    ASSERT_EQ(file.Load(), platform::ProfileFile::LoadStatus::Read);
    EXPECT_EQ(file.ReadString("Tosser", "Path", ""), "/home/ivan/fido/config");
    EXPECT_EQ(file.ReadString("UserInfo", "Name1", ""), "Ivan Petrov");
    EXPECT_EQ(file.ReadInt("Common", "Charset", 0), 14);
    EXPECT_EQ(file.ReadString("Mine", "Note", ""), "kept");
    // What this save wrote is no hand edit for the next one.
    s.tosserPath = "/srv/fido/config";
    ASSERT_TRUE(SaveSettings(s).Ok());
    ASSERT_EQ(file.Load(), platform::ProfileFile::LoadStatus::Read);
    EXPECT_EQ(file.ReadString("Tosser", "Path", ""), "/srv/fido/config");
}

TEST_F(SettingsTest, FailedSaveReportsAndKeepsTheOldFile)
{
    WriteIni("[UserInfo]\nNNames=1\nName1=Ivan Petrov\n");
    const std::string before = ReadFileBytes(dir.File("lorvanta.ini"));
    TSettings s;
    Load(s);
    s.names = {"Somebody Else"};
    int settingsFileFailures = 0;
    for (bool persistent : {false, true}) {
        for (int nth = 1;; ++nth) {
            SCOPED_TRACE(testing::Message() << "call " << nth << (persistent ? " on" : " once"));
            WriteIni(before);
            s.fileAsRead.Parse(before);  // as if this run had read it
            TSettingsSaveResult r;
            bool fired;
            {
                testsupport::FaultInjector fault(nth, persistent);
                r = SaveSettings(s);
                fired = fault.Fired();
            }
            if (!fired)
                break;
            EXPECT_FALSE(r.Ok());
            bool iniFailed = std::find(r.failedFiles.begin(), r.failedFiles.end(), s.iniPath) != r.failedFiles.end();
            std::string now = ReadFileBytes(dir.File("lorvanta.ini"));
            if (iniFailed) {
                ++settingsFileFailures;
                EXPECT_EQ(now, before);
            } else {
                EXPECT_NE(now.find("Name1=Somebody Else"), std::string::npos);
            }
            for (const platform::DirEntry& e : platform::ListDirectory(dir.Path()))
                EXPECT_EQ(e.name.find(".tmp"), std::string::npos) << e.name;
        }
    }
    EXPECT_GT(settingsFileFailures, 0);
}

TEST_F(SettingsTest, SaveIntoReadOnlyDirectoryFails)
{
    if (::geteuid() == 0)
        GTEST_SKIP() << "permission bits do not stop root; the fault-injection test covers this";
    WriteIni("[UserInfo]\nNNames=1\nName1=Ivan Petrov\n");
    std::string before = ReadFileBytes(dir.File("lorvanta.ini"));
    TSettings s;
    Load(s);
    s.names = {"Somebody Else"};
    ASSERT_EQ(::chmod(dir.Path().c_str(), 0555), 0);
    TSettingsSaveResult r = SaveSettings(s);
    ::chmod(dir.Path().c_str(), 0755);
    ASSERT_FALSE(r.Ok());
    EXPECT_EQ(r.failedFiles.front(), s.iniPath);
    EXPECT_EQ(r.failedFiles.size(), 7u);  // the settings file and the six templates
    EXPECT_EQ(ReadFileBytes(dir.File("lorvanta.ini")), before);
}

TEST_F(SettingsTest, UnreadableSettingsFileIsNotOverwritten)
{
    if (::geteuid() == 0)
        GTEST_SKIP() << "root reads files whatever their permission bits";
    WriteIni("[MyTool]\nOption=keep\n");
    ASSERT_EQ(::chmod(dir.File("lorvanta.ini").c_str(), 0200), 0);
    TSettings s;
    EXPECT_EQ(Load(s).settingsFile, platform::ProfileFile::LoadStatus::Unreadable);
    EXPECT_EQ(s.names, std::vector<std::string>{"Sysop"});
    TSettingsSaveResult r = SaveSettings(s);
    ::chmod(dir.File("lorvanta.ini").c_str(), 0644);
    ASSERT_FALSE(r.Ok());
    EXPECT_EQ(r.failedFiles.front(), s.iniPath);
    EXPECT_EQ(ReadFileBytes(dir.File("lorvanta.ini")), "[MyTool]\nOption=keep\n");
}

TEST_F(SettingsTest, StringsFileIsReadFromTheProgramDirectory)
{
    WriteFileBytes(dir.File("lorvanta.str"), "TEXTNOTFOUND=Not found\n");
    TSettings s;
    EXPECT_EQ(Load(s).stringsFile, TMessageStrings::LoadStatus::Read);
    EXPECT_EQ(strings.Text("TEXTNOTFOUND"), "Not found");
}
