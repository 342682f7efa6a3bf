// Facts about the machine the program runs on, for the About box: the physical memory and the
// free space of the file system that holds a given folder, with that file system's mount point.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace platform {

/// Total physical memory in bytes; 0 when the system does not tell.
uint64_t PhysicalMemoryBytes();

struct TFreeSpace {
    uint64_t bytes = 0;      ///< free to an unprivileged user
    std::string mountPoint;  ///< where the file system holding the folder is mounted ("/" at worst)
};

/// The free space of the file system holding `path`; nothing when it cannot be read.
std::optional<TFreeSpace> FreeSpaceOf(const std::string& path);

/// The mount point of the file system holding `path`: the longest mount point in `mountsText`
/// (the text of /proc/self/mounts) that is `path` itself or one of its parent folders. "/" when
/// none matches. `path` should be absolute and free of symbolic links.
std::string MountPointOf(const std::string& path, const std::string& mountsText);

}  // namespace platform
