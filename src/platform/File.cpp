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
#include <string_view>
#include <thread>
#include <unordered_map>
#include <unistd.h>

namespace platform {

namespace {

int RealOpen(const char* path, int flags, mode_t mode) { return ::open(path, flags, mode); }
int RealFcntl(int fd, int cmd, void* arg) { return ::fcntl(fd, cmd, arg); }
int RealExchange(const char* a, const char* b) { return ::renameat2(AT_FDCWD, a, AT_FDCWD, b, RENAME_EXCHANGE); }
int RealPublish(const char* from, const char* to)
{
    if (::renameat2(AT_FDCWD, from, AT_FDCWD, to, RENAME_NOREPLACE) == 0)
        return 0;
    if (errno != EINVAL && errno != ENOSYS)
        return -1;
    // A file system that cannot rename without replacing: a hard link refuses a name that is
    // taken just the same; the first name goes after it.
    if (::link(from, to) != 0)
        return -1;
    ::unlink(from);
    return 0;
}

const SyscallTable kReal = {
    RealOpen, ::close, ::read, ::write, ::lseek, ::ftruncate, ::fsync, RealFcntl, ::rename, ::unlink,
    ::mkdir, ::pread, RealExchange, RealPublish, ::opendir,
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

// Lower-cases ASCII letters, as strcasecmp compares.
std::string FoldCase(std::string_view s)
{
    std::string out(s);
    for (char& c : out)
        if (c >= 'A' && c <= 'Z')
            c = char(c - 'A' + 'a');
    return out;
}

// The listings kept while a ScopedListingCache lives: per directory, each folded name with the
// first spelling the directory gave for it and its type as readdir gave it (DT_UNKNOWN when the
// file system does not say).
struct CachedEntry {
    std::string name;
    unsigned char type = DT_UNKNOWN;
};
struct Listing {
    bool listed = false;  // the directory could be listed
    std::unordered_map<std::string, CachedEntry> entries;
};
thread_local std::unordered_map<std::string, Listing>* t_listings = nullptr;
thread_local int t_cacheDepth = 0;

// The listing of `dir` while a cache is active (made at the first question), else null.
const Listing* CachedListing(const std::string& dir)
{
    if (!t_listings)
        return nullptr;
    auto [it, fresh] = t_listings->try_emplace(dir);
    if (fresh) {
        if (DIR* d = g_table.opendir(dir.empty() ? "." : dir.c_str())) {
            it->second.listed = true;
            while (dirent* e = ::readdir(d))
                it->second.entries.try_emplace(FoldCase(e->d_name), CachedEntry{e->d_name, e->d_type});
            ::closedir(d);
        }
    }
    return &it->second;
}

// The entry of `dir` whose name equals `name` ignoring ASCII case, or "" when there is none.
std::string FindIgnoringCase(const std::string& dir, const std::string& name)
{
    if (const Listing* listing = CachedListing(dir)) {
        auto found = listing->entries.find(FoldCase(name));
        return found == listing->entries.end() ? std::string() : found->second.name;
    }
    DIR* d = g_table.opendir(dir.empty() ? "." : dir.c_str());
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

// While a cache is active: the entry a path's last component names in its folder's listing.
// False when no cache is active or the folder could not be listed (the caller asks the system);
// true with `entry` null when the folder has no such name.
bool CachedEntryOf(const std::string& path, const CachedEntry*& entry)
{
    entry = nullptr;
    if (!t_listings)
        return false;
    const size_t slash = path.rfind('/');
    if (slash + 1 >= path.size() && slash != std::string::npos)
        return false;
    const std::string dir = slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
    const Listing* listing = CachedListing(dir);
    if (!listing || !listing->listed)
        return false;
    auto found = listing->entries.find(FoldCase(std::string_view(path).substr(slash + 1)));
    if (found != listing->entries.end())
        entry = &found->second;
    return true;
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

ScopedListingCache::ScopedListingCache()
{
    if (t_cacheDepth++ == 0)
        t_listings = new std::unordered_map<std::string, Listing>;
}

ScopedListingCache::~ScopedListingCache()
{
    if (--t_cacheDepth == 0) {
        delete t_listings;
        t_listings = nullptr;
    }
}
const SyscallTable& DefaultSyscalls() { return kReal; }

std::string ResolvePath(const std::string& path)
{
    if (path.empty())
        return path;
    // While a configuration is loaded, the listing of the folder answers without asking the system.
    if (const CachedEntry* entry = nullptr; CachedEntryOf(path, entry)) {
        if (!entry)
            return path;
        const size_t slash = path.rfind('/');
        if (entry->name == std::string_view(path).substr(slash == std::string::npos ? 0 : slash + 1))
            return path;
        if (Exists(path))  // spelt both ways in the folder
            return path;
        return path.substr(0, slash == std::string::npos ? 0 : slash + 1) + entry->name;
    }
    if (Exists(path))
        return path;
    // Most often only the last component is spelt otherwise (a base name without its extension,
    // 17.MSG): when the folder exists as spelt, that one is looked up and nothing else.
    const size_t lastSlash = path.rfind('/');
    if (lastSlash != std::string::npos && lastSlash + 1 < path.size()) {
        const std::string dir = path.substr(0, lastSlash + 1);
        struct stat st;
        if (Exists(dir, &st) && S_ISDIR(st.st_mode)) {
            const std::string match = FindIgnoringCase(dir, path.substr(lastSlash + 1));
            return match.empty() ? path : dir + match;
        }
    }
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
bool TryReadLockByte0(int fd) { return LockCommand(fd, F_OFD_SETLK, F_RDLCK); }

namespace {

void SleepOnThisThread(std::chrono::milliseconds delay) { std::this_thread::sleep_for(delay); }

std::atomic<LockSleep> g_lockSleep{&SleepOnThisThread};

}  // namespace

LockSleep SetLockSleep(LockSleep sleep)
{
    const LockSleep old = g_lockSleep.exchange(sleep ? sleep : &SleepOnThisThread);
    return old == &SleepOnThisThread ? nullptr : old;
}

bool WaitLockByte0(int fd, int tries, std::chrono::milliseconds delay, bool readLock)
{
    for (int i = 0; i < tries; ++i) {
        if (readLock ? TryReadLockByte0(fd) : TryLockByte0(fd))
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

bool DirectoryWritable(const std::string& path)
{
    if (::faccessat(AT_FDCWD, path.c_str(), W_OK, AT_EACCESS) == 0)
        return true;
    return errno != EACCES && errno != EROFS && errno != EPERM;
}

bool ExistsAsSpelt(const std::string& path) { return Exists(path); }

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
    // A cached listing tells a missing name and a plain file from a folder without a look-up.
    if (const CachedEntry* entry = nullptr; CachedEntryOf(p, entry)) {
        if (!entry)
            return false;
        if (entry->type != DT_DIR && entry->type != DT_LNK && entry->type != DT_UNKNOWN)
            return false;
    }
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

bool PublishFile(const std::string& from, const std::string& to) { return g_table.publish(from.c_str(), to.c_str()) == 0; }

bool StartWriteback(int fd) { return ::sync_file_range(fd, 0, 0, SYNC_FILE_RANGE_WRITE) == 0; }

std::vector<DirEntry> ListDirectory(const std::string& path)
{
    std::vector<DirEntry> out;
    std::string dir = ResolvePath(path.empty() ? std::string(".") : path);
    DIR* d = g_table.opendir(dir.c_str());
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

namespace {

// The file a path finally names: symbolic links of its last component followed (a link to a file
// not yet there gives that file's path).
std::string FollowLinks(std::string path)
{
    for (int hops = 0; hops < 40; ++hops) {
        struct stat st;
        if (::lstat(path.c_str(), &st) != 0 || !S_ISLNK(st.st_mode))
            return path;
        std::vector<char> target(size_t(st.st_size > 0 ? st.st_size : 255) + 1);
        const ssize_t n = ::readlink(path.c_str(), target.data(), target.size());
        if (n < 0 || size_t(n) >= target.size())
            return path;
        const std::string to(target.data(), size_t(n));
        path = !to.empty() && to[0] == '/' ? to : DirectoryOf(path) + to;
    }
    return path;
}

// Writes into a pipe or a character device as it stands.
bool WriteIntoSpecialFile(const std::string& path, const std::string& data)
{
    const int fd = g_table.open(path.c_str(), O_WRONLY | O_CLOEXEC | O_NONBLOCK, 0);
    if (fd < 0)
        return false;
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    const bool ok = WriteFile(fd, data.data(), data.size());
    const int why = errno;
    g_table.close(fd);
    errno = why;
    return ok;
}

}  // namespace

bool WriteFileAtomically(const std::string& path, const std::string& data)
{
    std::string target = FollowLinks(ResolvePath(path));
    struct stat old;
    const bool exists = ::stat(target.c_str(), &old) == 0;
    if (exists && !S_ISREG(old.st_mode)) {
        if (S_ISFIFO(old.st_mode) || S_ISCHR(old.st_mode))
            return WriteIntoSpecialFile(target, data);
        errno = S_ISDIR(old.st_mode) ? EISDIR : EINVAL;
        return false;
    }
    std::string temp = target + ".tmp" + std::to_string(::getpid());
    int fd = g_table.open(temp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
    if (fd < 0)
        return false;
    if (exists) {
        // The replacement is the same file to everybody else: same permissions, same owner where
        // we may give it (root writing another user's file).
        ::fchmod(fd, old.st_mode & 07777);
        if (::geteuid() == 0)
            (void)!::fchown(fd, old.st_uid, old.st_gid);
    }
    bool ok = WriteFile(fd, data.data(), data.size()) && SyncFile(fd);
    ok = (g_table.close(fd) == 0) && ok;
    if (ok)
        ok = g_table.rename(temp.c_str(), target.c_str()) == 0;
    if (!ok) {
        const int why = errno;
        ::unlink(temp.c_str());
        errno = why;
    }
    return ok;
}

int OpenRegularFile(const std::string& path)
{
    const std::string resolved = ResolvePath(path);
    // Non-blocking, so that opening a FIFO nobody writes does not wait for a writer.
    const int fd = g_table.open(resolved.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK, 0);
    if (fd < 0)
        return -1;
    struct stat st;
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        const int why = S_ISDIR(st.st_mode) ? EISDIR : EINVAL;
        g_table.close(fd);
        errno = why;
        return -1;
    }
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    return fd;
}

bool ReadWholeFile(const std::string& path, std::string& out, uint64_t maxBytes)
{
    int fd = OpenRegularFile(path);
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
        // A file that keeps growing (a log being written) is cut off here rather than read on.
        if (out.size() + size_t(r) > maxBytes) {
            ok = false;
            errno = EFBIG;
            break;
        }
        out.append(buf, size_t(r));
    }
    const int why = errno;
    g_table.close(fd);
    if (!ok) {
        out.clear();
        errno = why;
    }
    return ok;
}

std::string WholeFileProblem(const std::string& path, uint64_t maxBytes)
{
    struct stat st;
    if (::stat(ResolvePath(path).c_str(), &st) != 0)
        return {};
    if (!S_ISREG(st.st_mode))
        return S_ISDIR(st.st_mode) ? "is a folder, not a file" : "is not a regular file (a pipe or a device)";
    if (uint64_t(st.st_size) > maxBytes)
        return "is larger than " + std::to_string(maxBytes >> 20) + " MiB";
    return {};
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
