// Fixed-width values in the tossers' last-read files.

#include "model/ModelInternal.h"

#include "platform/Bytes.h"
#include "platform/File.h"

namespace model_internal {

bool ReadLittleEndianAt(const std::string& path, uint64_t offset, size_t n, uint32_t& value)
{
    const int fd = platform::OpenFile(path, platform::FileMode::Read);
    if (fd < 0)
        return false;
    unsigned char buf[4] = {};
    const bool ok = platform::ReadAt(fd, offset, buf, n) == ssize_t(n);
    platform::CloseFile(fd);
    if (ok)
        value = n == 2 ? platform::Get16LE(buf) : platform::Get32LE(buf);
    return ok;
}

bool WriteLittleEndianAt(const std::string& path, uint64_t offset, size_t n, uint32_t value)
{
    const int fd = platform::OpenFile(path, platform::FileMode::OpenOrCreate);
    if (fd < 0)
        return false;
    unsigned char buf[4] = {};
    if (n == 2)
        platform::Put16LE(buf, uint16_t(value));
    else
        platform::Put32LE(buf, value);
    const bool ok = platform::WriteAt(fd, offset, buf, n);
    return platform::CloseFile(fd) == 0 && ok;
}

}  // namespace model_internal
