// Files, directories and byte-0 locks: the one place where the message bases and the configuration
// readers reach the operating system. Every call goes through a table of system calls that only
// the tests replace (fault injection), so "the N-th write fails" can be staged for any operation.
//
// Names are resolved the way a Windows program expects on a case-insensitive file system: when a
// path does not exist as spelt, each missing component is looked up ignoring letter case in its
// directory (`base.JLR` finds `base.jlr`). New files keep the name as given.
#pragma once

#include <chrono>
#include <cstdint>
#include <string>
#include <dirent.h>
#include <sys/types.h>
#include <vector>

namespace platform {

/// The system calls that file access goes through. Tests swap entries to inject failures.
struct SyscallTable {
    int (*open)(const char* path, int flags, mode_t mode);
    int (*close)(int fd);
    ssize_t (*read)(int fd, void* buf, size_t n);
    ssize_t (*write)(int fd, const void* buf, size_t n);
    off_t (*lseek)(int fd, off_t off, int whence);
    int (*ftruncate)(int fd, off_t size);
    int (*fsync)(int fd);
    int (*fcntl)(int fd, int cmd, void* arg);
    int (*rename)(const char* from, const char* to);
    int (*unlink)(const char* path);
    int (*mkdir)(const char* path, mode_t mode);
    ssize_t (*pread)(int fd, void* buf, size_t n, off_t off);
    int (*exchange)(const char* a, const char* b);  ///< swaps two existing names atomically
    int (*publish)(const char* from, const char* to);  ///< renames `from` to the free name `to`
    DIR* (*opendir)(const char* path);               ///< every directory listing starts here
};

/// The table in use. Only tests assign to it; `DefaultSyscalls()` gives the real one back.
SyscallTable& Syscalls();
const SyscallTable& DefaultSyscalls();

enum class FileMode {
    Read,          ///< existing file, read only
    Write,         ///< existing file, write only
    ReadWrite,     ///< existing file, read and write
    Create,        ///< read and write, created if missing, truncated if present
    OpenOrCreate,  ///< read and write, created if missing, kept if present
    CreateNew,     ///< read and write, created; fails with EEXIST when the name is taken
};

/// While an object of this class lives, the look-ups ignoring letter case of this thread list each
/// directory once and answer from that listing: loading thousands of areas kept in one folder
/// then lists the folder once, not once per area. For a stretch of work (a configuration load)
/// in which the names looked up are not being created; names created meanwhile may be missed.
class ScopedListingCache {
public:
    ScopedListingCache();
    ~ScopedListingCache();
    ScopedListingCache(const ScopedListingCache&) = delete;
    ScopedListingCache& operator=(const ScopedListingCache&) = delete;
};

/// The path of an existing file or directory, found ignoring letter case component by component
/// when the exact spelling does not exist. Components from the first that matches nothing on are
/// kept as spelt, so a new file under an existing folder spelt in another case lands in that folder.
std::string ResolvePath(const std::string& path);

/// Opens a file (binary, shared). Returns a descriptor, or -1 with errno set. Existing names are
/// resolved ignoring case; a created file gets the name as given.
int OpenFile(const std::string& path, FileMode mode);
/// As OpenFile, but the name is used exactly as spelt, without the lookup ignoring case: for names
/// taken from a directory listing, and for new files whose name must not be resolved first.
int OpenFileExact(const std::string& path, FileMode mode);
int CloseFile(int fd);

/// Reads up to `n` bytes, retrying short reads until end of file. Returns bytes read or -1.
ssize_t ReadFile(int fd, void* buf, size_t n);
/// Writes all `n` bytes. Returns true only when every byte was written.
bool WriteFile(int fd, const void* buf, size_t n);
/// Positioned forms of the two above (they move the file position).
ssize_t ReadAt(int fd, uint64_t offset, void* buf, size_t n);
bool WriteAt(int fd, uint64_t offset, const void* buf, size_t n);
/// As ReadAt in one positioned read per piece (pread): the file position stays where it was.
ssize_t PreadAt(int fd, uint64_t offset, void* buf, size_t n);
/// Returns the new position or -1.
int64_t SeekFile(int fd, int64_t offset, int whence);
/// Size of an open file, or -1.
int64_t FileSize(int fd);
bool TruncateFile(int fd, uint64_t size);
bool SyncFile(int fd);

/// Write lock on byte 0 (an open-file-description lock: two descriptors of one process exclude
/// each other, and other processes' locks conflict). Non-blocking: one try. Blocking: up to 10
/// tries one second apart. Returns true when the lock is held.
bool LockByte0(int fd, bool blocking);
/// Up to `tries` non-blocking tries, `delay` apart (the wait between them goes through the lock
/// clock, below); for formats with a wait of their own. With `readLock`, a read lock (see
/// TryReadLockByte0). Returns true when the lock is held.
bool WaitLockByte0(int fd, int tries, std::chrono::milliseconds delay, bool readLock = false);
/// One non-blocking try.
bool TryLockByte0(int fd);
/// One non-blocking try for a read lock on byte 0 (shared with other readers, excluding writers):
/// what a descriptor opened for reading only can hold.
bool TryReadLockByte0(int fd);
/// For small files whose lock is held only for a moment (a counter read and written back): tries
/// every few milliseconds for up to `milliseconds`. Returns true when the lock is held.
bool LockByte0Within(int fd, int milliseconds);

/// How a lock wait passes the time between tries: sleeps on the calling thread unless a test put
/// a clock of its own in place. Returns the one it replaces; null puts the sleep back.
using LockSleep = void (*)(std::chrono::milliseconds);
LockSleep SetLockSleep(LockSleep sleep);
bool UnlockByte0(int fd);

/// False when this process may not write into the directory `path` (its permissions, read-only
/// media); true otherwise, also when it cannot tell.
bool DirectoryWritable(const std::string& path);
bool FileExists(const std::string& path);       ///< a regular file (case resolved)
bool ExistsAsSpelt(const std::string& path);    ///< anything of exactly that name (no case lookup)
bool DirectoryExists(const std::string& path);  ///< a directory (case resolved)
int64_t FileSizeOf(const std::string& path);    ///< -1 when missing
/// The last modification time of a file in seconds since 1970 (UTC), or -1 when it is missing.
int64_t ModifiedTimeOf(const std::string& path);
/// Creates every missing level of `path`. False when a level exists as a file or cannot be made.
bool MakeDirectories(const std::string& path);
bool RemoveFile(const std::string& path);
bool RenameFile(const std::string& from, const std::string& to);
/// Swaps two existing names in one step: `a` then names the file `b` named, and the reverse;
/// nobody ever finds either name missing. False with errno set (EINVAL where the file system
/// cannot swap names).
bool ExchangeFiles(const std::string& a, const std::string& b);
/// Renames the file `from` to `to` only when no file has that name, in one step: a rename that
/// replaces nothing, or where the file system cannot do that a hard link and the removal of
/// `from`. False with errno EEXIST when `to` is taken (nothing is replaced, `from` stays), with
/// another errno on other failures (`from` stays).
bool PublishFile(const std::string& from, const std::string& to);
/// Starts writing the file's changed pages to disk and returns without waiting for them.
bool StartWriteback(int fd);

struct DirEntry {
    std::string name;
    bool isDirectory = false;
    uint64_t size = 0;
};
/// The entries of a directory (not "." and ".."), in no particular order. Empty when unreadable.
std::vector<DirEntry> ListDirectory(const std::string& path);

/// Writes `data` to `path` atomically: a temporary file in the same directory, synced, then renamed
/// over the target. On failure the old file is untouched and the temporary file is removed.
/// A symbolic link is followed (the file it names is written, the link stays), and a file that is
/// replaced keeps its permission bits. A target that is no regular file is written into directly
/// when it is a pipe or a character device (/dev/stdout, /dev/null; a pipe nobody reads fails with
/// ENXIO rather than waiting) and refused otherwise (a folder: EISDIR, a block device: EINVAL),
/// so that no such file is ever replaced by a regular one.
bool WriteFileAtomically(const std::string& path, const std::string& data);
/// The most ReadWholeFile takes: far beyond any configuration, template or message text.
constexpr uint64_t kMaxWholeFileBytes = 64ull << 20;

/// Opens an existing regular file for reading, without ever waiting: a FIFO, a device
/// (/dev/zero, /dev/urandom) or a directory is refused (-1 with errno EINVAL, or EISDIR for a
/// directory), so that no reader hangs on a file that never ends.
int OpenRegularFile(const std::string& path);
/// Reads a whole regular file (opened with OpenRegularFile). False when it cannot be opened or
/// read, with errno EFBIG when it holds more than `maxBytes`.
bool ReadWholeFile(const std::string& path, std::string& out, uint64_t maxBytes = kMaxWholeFileBytes);
/// Why ReadWholeFile refuses `path` although it exists, in words for the user ("is not a regular
/// file", "is larger than 64 MiB"); "" when it does not refuse it for such a reason.
std::string WholeFileProblem(const std::string& path, uint64_t maxBytes = kMaxWholeFileBytes);

/// The directory part of a path with its trailing separator ("" for a bare name).
std::string DirectoryOf(const std::string& path);
/// The last component of a path.
std::string FileNameOf(const std::string& path);
/// Joins a directory and a name with one separator.
std::string JoinPath(const std::string& dir, const std::string& name);

}  // namespace platform
