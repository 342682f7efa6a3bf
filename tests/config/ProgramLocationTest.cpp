// Which folder the program keeps its files in: the build folder's way (the working directory)
// and the installed program's way (the user's configuration folder, unless told otherwise).

#include "config/ProgramLocation.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "support/TempDir.h"

namespace {

using testsupport::TempDir;

struct LocationCase {
    const char* name;
    bool iniInWorkingDir;
    bool installed;
    const char* explicitDir;
    const char* configHome;
    const char* home;
    const char* expected;  // "$WD" stands for the working directory
};

const LocationCase kCases[] = {
    {"BuildFolderUsesWorkingDirectory", false, false, "", "/cfg", "/home/u", "$WD"},
    {"ExplicitDirWins", true, true, "/given", "/cfg", "/home/u", "/given"},
    {"InstalledBesideIniUsesWorkingDirectory", true, true, "", "/cfg", "/home/u", "$WD"},
    {"InstalledUsesXdgConfigHome", false, true, "", "/cfg", "/home/u", "/cfg/lorvanta"},
    {"InstalledWithoutXdgUsesDotConfig", false, true, "", "", "/home/u", "/home/u/.config/lorvanta"},
    {"RelativeXdgConfigHomeIsIgnored", false, true, "", "cfg", "/home/u", "/home/u/.config/lorvanta"},
    {"InstalledWithNeitherVariableHasNone", false, true, "", "", "", ""},
};

class ProgramLocationTest : public ::testing::TestWithParam<LocationCase> {};

TEST_P(ProgramLocationTest, ChoosesTheFolder)
{
    const LocationCase& c = GetParam();
    TempDir wd;
    if (c.iniInWorkingDir)
        std::ofstream(wd.File("lorvanta.ini")) << "[UserInfo]\n";
    TProgramLocationInputs in;
    in.explicitDir = c.explicitDir;
    in.workingDir = wd.Path();
    in.dataDir = c.installed ? "/usr/share/lorvanta" : "";
    in.configHome = c.configHome;
    in.home = c.home;
    const std::string expected = std::string(c.expected) == "$WD" ? wd.Path() : std::string(c.expected);
    EXPECT_EQ(ChooseProgramDirectory(in), expected);
}

INSTANTIATE_TEST_SUITE_P(Cases, ProgramLocationTest, ::testing::ValuesIn(kCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(InstalledDataDirectory, IsShareLorvantaBesideBinWhenItHoldsTheStringsFile)
{
    TempDir prefix;
    std::filesystem::create_directories(prefix.File("bin"));
    const std::string exe = prefix.File("bin/lorvanta");
    EXPECT_EQ(InstalledDataDirectory(exe), "");  // no data: a build folder
    std::filesystem::create_directories(prefix.File("share/lorvanta"));
    EXPECT_EQ(InstalledDataDirectory(exe), "");  // a folder without the strings file is not enough
    std::ofstream(prefix.File("share/lorvanta/lorvanta.str")) << "[Strings]\n";
    EXPECT_EQ(InstalledDataDirectory(exe), prefix.File("share/lorvanta"));
    EXPECT_EQ(InstalledDataDirectory(""), "");
}

}  // namespace
