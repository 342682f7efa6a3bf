// File access over POSIX descriptors, routed through the replaceable system-call table.

#include "platform/File.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <strings.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

namespace platform {

namespace {

int RealOpen(const char* path, int flags, mode_t mode) { return ::open(path, flags, mode); }
int RealFcntl(int fd, int cmd, void* arg) { return ::fcntl(fd, cmd, arg); }
int RealExchange(const char* a, const char* b) { return ::renameat2(AT_FDCWD, a, AT_FDCWD, b, RENAME_EXCHANGE); }

const SyscallTable kReal = {
    RealOpen, ::close, ::read, ::write, ::lseek, ::ftruncate, ::fsync, RealFcntl, ::rename, ::unlink,
    ::mkdir, ::pread, RealExchange,
};

SyscallTable g_table = kReal;

bool Exists(const std::string& path, struct stat* st = nullptr)
{
    struct stat s;
    if (::stat(path.c_str(), &s) != 0)
        return false;
    if (st)
        *st = s;
    return true;
}

// The entry of `dir` whose name equals `name` ignoring ASCII case, or "" when there is none.
std::string FindIgnoringCase(const std::string& dir, const std::string& name)
{
    DIR* d = ::opendir(dir.empty() ? "." : dir.c_str());
    if (!d)
        return {};
    std::string found;
    while (dirent* e = ::readdir(d)) {
        if (::strcasecmp(e->d_name, name.c_str()) == 0) {
            found = e->d_name;
            break;
        }
    }
    ::closedir(d);
    return found;
}

bool LockCommand(int fd, int cmd, short type)
{
    struct flock fl;
    std::memset(&fl, 0, sizeof fl);
    fl.l_type = type;
    fl.l_whence = SEEK_SET;
    fl.l_start = 0;
    fl.l_len = 1;
    fl.l_pid = 0;  // required by open-file-description locks
    return g_table.fcntl(fd, cmd, &fl) == 0;
}

// Reads up to `n` bytes through `chunk(dest, wanted, doneSoFar)`, retrying interrupted and short
// reads until end of file. Returns the bytes read, or -1.
template <typename ReadChunk>
ssize_t ReadFully(void* buf, size_t n, ReadChunk chunk)
{
    size_t done = 0;
    auto* p = static_cast<char*>(buf);
    while (done < n) {
        ssize_t r = chunk(p + done, n - done, done);
        if (r < 0) {
            if (errno == EINTR)
                continue;
            return -1;
        }
        if (r == 0)
            break;
        done += size_t(r);
    }
    return ssize_t(done);
}

}  // namespace

SyscallTable& Syscalls() { return g_table; }
const SyscallTable& DefaultSyscalls() { return kReal; }

std::string ResolvePath(const std::string& path)
{
    if (path.empty() || Exists(path))
        return path;
    // Walk the components, keeping each one that exists as spelt and looking the others up.
    std::string out;
    size_t pos = 0;
    if (path[0] == '/') {
        out = "/";
        pos = 1;
    }
    while (pos <= path.size()) {
        size_t slash = path.find('/', pos);
        std::string part = path.substr(pos, slash == std::string::npos ? std::string::npos : slash - pos);
        if (!part.empty()) {
            std::string candidate = out + part;
            if (!Exists(candidate)) {
                std::string dir = out.empty() ? std::string(".") : out;
                std::string match = FindIgnoringCase(dir, part);
                if (match.empty()) {
                    // The rest does not exist yet: keep the found prefix, the rest as spelt.
                    return slash == std::string::npos ? candidate : candidate + path.substr(slash);
                }
                candidate = out + match;
            }
            out = candidate;
        }
        if (slash == std::string::npos)
            break;
        out += '/';
        pos = slash + 1;
    }
    return out;
}

namespace {

int OpenFlags(FileMode mode)
{
    int flags = O_CLOEXEC;
    switch (mode) {
    case FileMode::Read: flags |= O_RDONLY; break;
    case FileMode::Write: flags |= O_WRONLY; break;
    case FileMode::ReadWrite: flags |= O_RDWR; break;
    case FileMode::Create: flags |= O_RDWR | O_CREAT | O_TRUNC; break;
    case FileMode::OpenOrCreate: flags |= O_RDWR | O_CREAT; break;
    case FileMode::CreateNew: flags |= O_RDWR | O_CREAT | O_EXCL; break;
    }
    return flags;
}

}  // namespace

int OpenFile(const std::string& path, FileMode mode)
{
    std::string resolved = ResolvePath(path);
    return g_table.open(resolved.c_str(), OpenFlags(mode), 0666);
}

int OpenFileExact(const std::string& path, FileMode mode)
{
    return g_table.open(path.c_str(), OpenFlags(mode), 0666);
}

int CloseFile(int fd) { return fd < 0 ? 0 : g_table.close(fd); }

ssize_t ReadFile(int fd, void* buf, size_t n)
{
    return ReadFully(buf, n, [fd](char* p, size_t want, size_t) { return g_table.read(fd, p, want); });
}

bool WriteFile(int fd, const void* buf, size_t n)
{
    size_t done = 0;
    auto* p = static_cast<const char*>(buf);
    while (done < n) {
        ssize_t r = g_table.write(fd, p + done, n - done);
        if (r < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        if (r == 0)
            return false;
        done += size_t(r);
    }
    return true;
}

ssize_t ReadAt(int fd, uint64_t offset, void* buf, size_t n)
{
    if (g_table.lseek(fd, off_t(offset), SEEK_SET) < 0)
        return -1;
    return ReadFile(fd, buf, n);
}

ssize_t PreadAt(int fd, uint64_t offset, void* buf, size_t n)
{
    return ReadFully(buf, n, [fd, offset](char* p, size_t want, size_t done) {
        return g_table.pread(fd, p, want, off_t(offset + done));
    });
}

bool WriteAt(int fd, uint64_t offset, const void* buf, size_t n)
{
    if (g_table.lseek(fd, off_t(offset), SEEK_SET) < 0)
        return false;
    return WriteFile(fd, buf, n);
}

int64_t SeekFile(int fd, int64_t offset, int whence) { return g_table.lseek(fd, off_t(offset), whence); }

int64_t FileSize(int fd)
{
    struct stat st;
    if (::fstat(fd, &st) != 0)
        return -1;
    return st.st_size;
}

bool TruncateFile(int fd, uint64_t size) { return g_table.ftruncate(fd, off_t(size)) == 0; }
bool SyncFile(int fd) { return g_table.fsync(fd) == 0; }

bool TryLockByte0(int fd) { return LockCommand(fd, F_OFD_SETLK, F_WRLCK); }

namespace {

void SleepOnThisThread(std::chrono::milliseconds delay) { std::this_thread::sleep_for(delay); }

std::atomic<LockSleep> g_lockSleep{&SleepOnThisThread};

}  // namespace

LockSleep SetLockSleep(LockSleep sleep)
{
    const LockSleep old = g_lockSleep.exchange(sleep ? sleep : &SleepOnThisThread);
    return old == &SleepOnThisThread ? nullptr : old;
}

bool WaitLockByte0(int fd, int tries, std::chrono::milliseconds delay)
{
    for (int i = 0; i < tries; ++i) {
        if (TryLockByte0(fd))
            return true;
        if (i + 1 < tries)
            g_lockSleep.load()(delay);
    }
    return false;
}

bool LockByte0(int fd, bool blocking) { return WaitLockByte0(fd, blocking ? 10 : 1, std::chrono::seconds(1)); }

bool LockByte0Within(int fd, int milliseconds)
{
    constexpr int kStep = 2;
    return WaitLockByte0(fd, std::max(milliseconds, 0) / kStep + 1, std::chrono::milliseconds(kStep));
}

bool UnlockByte0(int fd) { return LockCommand(fd, F_OFD_SETLK, F_UNLCK); }

bool FileExists(const std::string& path)
{
    struct stat st;
    return Exists(ResolvePath(path), &st) && S_ISREG(st.st_mode);
}

bool DirectoryExists(const std::string& path)
{
    struct stat st;
    std::string p = path;
    while (p.size() > 1 && p.back() == '/')
        p.pop_back();
    return Exists(ResolvePath(p), &st) && S_ISDIR(st.st_mode);
}

int64_t FileSizeOf(const std::string& path)
{
    struct stat st;
    if (!Exists(ResolvePath(path), &st))
        return -1;
    return st.st_size;
}

int64_t ModifiedTimeOf(const std::string& path)
{
    struct stat st;
    if (!Exists(ResolvePath(path), &st))
        return -1;
    return int64_t(st.st_mtime);
}

bool MakeDirectories(const std::string& path)
{
    if (path.empty())
        return false;
    size_t pos = path[0] == '/' ? 1 : 0;
    while (true) {
        size_t slash = path.find('/', pos);
        std::string level = path.substr(0, slash);
        if (!level.empty() && level != "/") {
            struct stat st;
            std::string resolved = ResolvePath(level);
            if (Exists(resolved, &st)) {
                if (!S_ISDIR(st.st_mode))
                    return false;
            } else if (g_table.mkdir(resolved.c_str(), 0777) != 0 && errno != EEXIST) {
                return false;
            }
        }
        if (slash == std::string::npos || slash + 1 >= path.size())
            return true;
        pos = slash + 1;
    }
}

bool RemoveFile(const std::string& path) { return g_table.unlink(ResolvePath(path).c_str()) == 0; }

bool RenameFile(const std::string& from, const std::string& to)
{
    return g_table.rename(ResolvePath(from).c_str(), to.c_str()) == 0;
}

bool ExchangeFiles(const std::string& a, const std::string& b)
{
    return g_table.exchange(ResolvePath(a).c_str(), ResolvePath(b).c_str()) == 0;
}

bool StartWriteback(int fd) { return ::sync_file_range(fd, 0, 0, SYNC_FILE_RANGE_WRITE) == 0; }

std::vector<DirEntry> ListDirectory(const std::string& path)
{
    std::vector<DirEntry> out;
    std::string dir = ResolvePath(path.empty() ? std::string(".") : path);
    DIR* d = ::opendir(dir.c_str());
    if (!d)
        return out;
    while (dirent* e = ::readdir(d)) {
        if (std::strcmp(e->d_name, ".") == 0 || std::strcmp(e->d_name, "..") == 0)
            continue;
        DirEntry entry;
        entry.name = e->d_name;
        struct stat st;
        // Relative to the open directory: the path is not walked again for every entry.
        if (::fstatat(::dirfd(d), e->d_name, &st, 0) == 0) {
            entry.isDirectory = S_ISDIR(st.st_mode);
            entry.size = uint64_t(st.st_size);
        }
        out.push_back(std::move(entry));
    }
    ::closedir(d);
    return out;
}

bool WriteFileAtomically(const std::string& path, const std::string& data)
{
    std::string target = ResolvePath(path);
    std::string temp = target + ".tmp" + std::to_string(::getpid());
    int fd = g_table.open(temp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
    if (fd < 0)
        return false;
    bool ok = WriteFile(fd, data.data(), data.size()) && SyncFile(fd);
    ok = (g_table.close(fd) == 0) && ok;
    if (ok)
        ok = g_table.rename(temp.c_str(), target.c_str()) == 0;
    if (!ok)
        ::unlink(temp.c_str());
    return ok;
}

bool ReadWholeFile(const std::string& path, std::string& out)
{
    int fd = OpenFile(path, FileMode::Read);
    if (fd < 0)
        return false;
    out.clear();
    char buf[65536];
    bool ok = true;
    while (true) {
        ssize_t r = g_table.read(fd, buf, sizeof buf);
        if (r < 0) {
            if (errno == EINTR)
                continue;
            ok = false;
            break;
        }
        if (r == 0)
            break;
        out.append(buf, size_t(r));
    }
    g_table.close(fd);
    return ok;
}

std::string DirectoryOf(const std::string& path)
{
    size_t slash = path.rfind('/');
    return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

std::string FileNameOf(const std::string& path)
{
    size_t slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

std::string JoinPath(const std::string& dir, const std::string& name)
{
    if (dir.empty())
        return name;
    if (dir.back() == '/')
        return dir + name;
    return dir + "/" + name;
}

}  // namespace platform
