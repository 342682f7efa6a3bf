// Choosing the program directory.

#include "config/ProgramLocation.h"

#include <cstdlib>
#include <filesystem>
#include <system_error>

#include "platform/File.h"

namespace {

std::string Environment(const char* name)
{
    const char* value = std::getenv(name);
    return value ? std::string(value) : std::string();
}

}  // namespace

std::string InstalledDataDirectory(const std::string& executablePath)
{
    if (executablePath.empty())
        return {};
    namespace fs = std::filesystem;
    std::error_code ec;
    const fs::path bin = fs::path(executablePath).parent_path();
    const fs::path data = (bin / ".." / "share" / "lorvanta").lexically_normal();
    if (!fs::is_regular_file(data / "lorvanta.str", ec))
        return {};
    return data.string();
}

std::string RunningExecutablePath()
{
    std::error_code ec;
    const std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe", ec);
    return ec ? std::string() : self.string();
}

std::string ChooseProgramDirectory(const TProgramLocationInputs& in)
{
    if (!in.explicitDir.empty())
        return in.explicitDir;
    if (in.dataDir.empty() || platform::FileExists(platform::JoinPath(in.workingDir, "lorvanta.ini")))
        return in.workingDir;
    // An absolute XDG_CONFIG_HOME only: a relative one is to be ignored.
    if (!in.configHome.empty() && in.configHome.front() == '/')
        return platform::JoinPath(in.configHome, "lorvanta");
    if (!in.home.empty())
        return platform::JoinPath(platform::JoinPath(in.home, ".config"), "lorvanta");
    return {};
}

TProgramLocationInputs CurrentProgramLocationInputs(const std::string& explicitDir)
{
    TProgramLocationInputs in;
    in.explicitDir = explicitDir;
    std::error_code ec;
    const std::filesystem::path cwd = std::filesystem::current_path(ec);
    if (!ec)
        in.workingDir = cwd.string();
    in.dataDir = InstalledDataDirectory(RunningExecutablePath());
    in.configHome = Environment("XDG_CONFIG_HOME");
    in.home = Environment("HOME");
    return in;
}
