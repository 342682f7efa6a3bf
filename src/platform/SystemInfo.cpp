// Physical memory through sysconf, free space through statvfs, mount points from the kernel's
// list of the process's mounts.

#include "platform/SystemInfo.h"

#include <sys/statvfs.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>

namespace platform {

namespace {

// The mount table escapes blanks, tabs, newlines and backslashes as three octal digits.
std::string UnescapeMountField(const std::string& field)
{
    std::string out;
    for (size_t i = 0; i < field.size(); ++i) {
        if (field[i] == '\\' && i + 3 < field.size()) {
            const std::string digits = field.substr(i + 1, 3);
            if (digits.size() == 3 && digits.find_first_not_of("01234567") == std::string::npos) {
                out += char(std::stoi(digits, nullptr, 8));
                i += 3;
                continue;
            }
        }
        out += field[i];
    }
    return out;
}

bool IsAtOrBelow(const std::string& path, const std::string& mount)
{
    if (mount == "/")
        return !path.empty() && path[0] == '/';
    return path.compare(0, mount.size(), mount) == 0 && (path.size() == mount.size() || path[mount.size()] == '/');
}

}  // namespace

uint64_t PhysicalMemoryBytes()
{
    const long pages = sysconf(_SC_PHYS_PAGES);
    const long size = sysconf(_SC_PAGESIZE);
    if (pages <= 0 || size <= 0)
        return 0;
    return uint64_t(pages) * uint64_t(size);
}

std::string MountPointOf(const std::string& path, const std::string& mountsText)
{
    std::string best = "/";
    std::istringstream lines(mountsText);
    std::string line;
    while (std::getline(lines, line)) {
        std::istringstream fields(line);
        std::string device, mount;
        if (!(fields >> device >> mount))
            continue;
        mount = UnescapeMountField(mount);
        if (mount.size() > best.size() && IsAtOrBelow(path, mount))
            best = mount;
    }
    return best;
}

std::optional<TFreeSpace> FreeSpaceOf(const std::string& path)
{
    struct statvfs fs {};
    if (path.empty() || statvfs(path.c_str(), &fs) != 0)
        return std::nullopt;
    TFreeSpace result;
    result.bytes = uint64_t(fs.f_bavail) * uint64_t(fs.f_frsize ? fs.f_frsize : fs.f_bsize);
    std::error_code ec;
    const std::filesystem::path canonical = std::filesystem::canonical(path, ec);
    std::ifstream mounts("/proc/self/mounts");
    std::stringstream text;
    text << mounts.rdbuf();
    result.mountPoint = MountPointOf(ec ? path : canonical.string(), text.str());
    return result;
}

}  // namespace platform
