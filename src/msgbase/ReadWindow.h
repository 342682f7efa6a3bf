// The read-ahead window of the JAM and Squish readers: a stretch of one base file held in memory
// for a reader going through the file in order, so that a base costs a few large reads, not one
// per message. What makes the window's bytes stale (a write, another program's change) is the
// format's to know; it tells the window, which then reads from the file again.
#pragma once

/*
** NOTES ON THE DESIGN
**
** The window holds the file's bytes [start, start + size) in a page-aligned buffer of
** lead + stretch bytes. A stretch is read into the buffer at `lead`, page-aligned, where the
** system copies fastest. A read is served from the window when it lies in it whole; a read that
** starts at or a little after where the last one ended (at most one stretch further) but runs past
** the window's end moves the window on:
**
**     old window:   [ ........ read ......|tail]
**     new buffer:   [       lead    |tail][ stretch read from the old end  ]
**
** the unread tail of the old window (shorter than the read, so within the lead) is copied in front
** of the next stretch, which is read from the old window's end: a message running on past one
** stretch lies whole in the next, and no byte of the file is read twice. Any other read (out of
** order, or longer than the lead) is not the window's: the reader reads it from the file itself and
** tells the window where it ended (NoteRead), so that reading in order can start from there.
**
** With a helper (Options::readAhead), the stretch after the window is read by a helper thread
** while the reader works on this one, into a second buffer; moving on then copies the tail in front
** of it and swaps the two. The helper's stretch is used only by the window it was started for: once
** the window is invalidated, a stretch still coming is dropped with it. A stretch no helper is
** given (it would not pay, or the helpers are out of time) is read as without a helper, into the
** window's own buffer, so that a reader mostly reading on its own keeps one buffer warm, not two.
**
** Messages may view the window's bytes instead of copying them (Buffer() shares the block). A
** block still shared when the window is to be filled again is replaced by a new one, so what a
** message views never changes under it.
**
** Invariants:
**  (1) The bytes of [start, start + size) are what the file held when they were read, unless the
**      owner has written since or another program changed the file; the owner invalidates the
**      window on each of those before the next read through it.
**  (2) A read through the window never reaches past `limit`, the end of the part of the file that
**      the format reads (Squish: the frame area).
**  (3) No helper writes into a buffer once Stop() has returned or the window is gone, and a
**      buffer a helper may still write into is never handed out.
*/

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <new>
#include <sys/types.h>
#include <utility>

#include "platform/BackgroundRead.h"

/// A page-aligned block of file bytes read ahead, shared by the window that reads into it and the
/// messages that view its bytes: a shared pointer whose count is a plain integer, as the handles
/// of an area are used by one thread at a time and the count changes twice a message. A window
/// reads into its block again only while no message shares it.
class WindowBuffer {
public:
    static constexpr size_t kPage = 4096;

    WindowBuffer() = default;
    WindowBuffer(const WindowBuffer& other) : m_block(other.m_block)
    {
        if (m_block)
            ++m_block->users;
    }
    WindowBuffer(WindowBuffer&& other) noexcept : m_block(std::exchange(other.m_block, nullptr)) {}
    WindowBuffer& operator=(WindowBuffer other) noexcept
    {
        std::swap(m_block, other.m_block);
        return *this;
    }
    ~WindowBuffer() { reset(); }

    /// A block of its own of at least `bytes` bytes; empty when there is no memory for one.
    static WindowBuffer Allocate(size_t bytes)
    {
        WindowBuffer b;
        auto* block = static_cast<unsigned char*>(std::aligned_alloc(kPage, (bytes + kPage - 1) & ~(kPage - 1)));
        if (!block)
            return b;
        b.m_block = new (std::nothrow) Block{1, block};
        if (!b.m_block)
            std::free(block);
        return b;
    }
    void reset()
    {
        if (m_block && --m_block->users == 0) {
            std::free(m_block->bytes);
            delete m_block;
        }
        m_block = nullptr;
    }
    unsigned char* get() const { return m_block ? m_block->bytes : nullptr; }
    bool Shared() const { return m_block && m_block->users > 1; }
    explicit operator bool() const { return m_block != nullptr; }

private:
    struct Block {
        unsigned users;
        unsigned char* bytes;
    };
    Block* m_block = nullptr;
};

/// The window over one file. Used by one thread at a time, like the handle that owns it.
class ReadWindow {
public:
    struct Options {
        size_t stretch;          ///< bytes read at a time
        size_t lead;             ///< room for the tail of the last stretch; the longest read served
        bool alignStart;         ///< a stretch not running on starts on the file page of its read
        bool readAhead;          ///< a helper thread reads the next stretch in the background
    };

    explicit ReadWindow(const Options& options) : m_options(options) {}
    ReadWindow(const ReadWindow&) = delete;
    ReadWindow& operator=(const ReadWindow&) = delete;
    ~ReadWindow() { Stop(); }

    /// For a read of up to `n` bytes at `offset` of `fd` by a reader going through the file in
    /// order, never past `limit`: where the bytes start in the window, which moves on when the read
    /// runs past its end. `got` is how many of the `n` the window holds (fewer only at `limit` or
    /// the file's end). Returns nullptr when the read is not one for the window (out of order, too
    /// long, or no memory for a buffer; `got` 0), or the window could not be filled (`got` -1).
    const unsigned char* Bytes(int fd, uint64_t offset, size_t n, ssize_t& got, uint64_t limit = UINT64_MAX)
    {
        // A read in the window is the common case: every message read in order but a few a stretch.
        if (m_size > 0 && offset >= m_start && offset - m_start <= m_size && n <= m_size - size_t(offset - m_start)) {
            m_lastReadEnd = offset + n;
            got = ssize_t(n);
            return m_data + (offset - m_start);
        }
        return BytesMovingOn(fd, offset, n, got, limit);
    }

    /// Reads up to `n` bytes at `offset` into `out`: from the window when Bytes serves them, else
    /// from the file. Returns the bytes read or -1, like a positioned read; `fromWindow` tells
    /// where they came from.
    ssize_t Read(int fd, uint64_t offset, void* out, size_t n, bool& fromWindow)
    {
        ssize_t got = 0;
        const unsigned char* bytes = Bytes(fd, offset, n, got);
        fromWindow = bytes != nullptr;
        if (bytes) {
            std::memcpy(out, bytes, size_t(got));
            return got;
        }
        return got < 0 ? -1 : ReadFromFile(fd, offset, out, n);
    }

    /// The reader read [offset, offset + got) from the file itself (`got` -1: a failed read).
    void NoteRead(uint64_t offset, ssize_t got) { m_lastReadEnd = got > 0 ? offset + uint64_t(got) : 0; }

    /// The block the bytes last given by Bytes lie in, to be shared by a message that views them.
    const WindowBuffer& Buffer() const { return m_bytes; }

    /// The window's bytes may no longer be what the file holds; where the last read ended stays,
    /// so that reading on in order fills the window again.
    void Invalidate() { m_size = 0; }
    /// Invalidates the window and forgets where the last read ended.
    void Reset()
    {
        m_size = 0;
        m_lastReadEnd = 0;
    }
    /// Invalidates the window when `version` (what the format reads to see whether the file
    /// changed, such as a modification counter) is not the one its bytes were read under.
    void CheckVersion(uint64_t version)
    {
        if (version != m_version) {
            Invalidate();
            m_version = version;
        }
    }
    /// Waits for a helper's read: after it no thread reads into the window's buffers or from the
    /// file for it, so the file may be closed.
    void Stop() { m_ahead.Cancel(); }

    /// Bytes held, for tests.
    size_t Size() const { return m_size; }
    uint64_t Start() const { return m_start; }

private:
    ssize_t ReadFromFile(int fd, uint64_t offset, void* out, size_t n);
    const unsigned char* BytesMovingOn(int fd, uint64_t offset, size_t n, ssize_t& got, uint64_t limit);
    bool MoveOn(int fd, uint64_t offset, uint64_t limit, bool& failed);
    void StartAhead(int fd, uint64_t limit);

    // What every read looks at first, together.
    const unsigned char* m_data = nullptr;  // the byte at m_start, inside m_bytes
    uint64_t m_start = 0;
    size_t m_size = 0;                      // bytes from m_data that hold file data; 0: empty
    uint64_t m_lastReadEnd = 0;             // where the last read ended; 0: none yet
    WindowBuffer m_bytes;
    Options m_options;
    uint64_t m_version = 0;
    // The stretch from m_nextStart (the end of the window it was started for), read into m_next
    // at `lead` by m_ahead.
    WindowBuffer m_next;
    uint64_t m_nextStart = 0;
    // Declared last: gone before the buffers it fills. On a cache line of its own, as the helper
    // writes into it while the reader reads the fields above.
    alignas(64) platform::BackgroundRead m_ahead;
};

/// When a reader looks again at what tells it whether its windows are still good (a modification
/// counter; the look is a system call): at every open of a message, unless the last look is less
/// than kTrustMs old and no handle of this process has written to the base kind since. A reader
/// that opens messages one by one, as a person does, looks at every open; one that runs through
/// thousands looks a few times a second, not once a message. What another program writes in
/// between shows at the latest this much later, as it would had the reader come a moment earlier;
/// what this program writes shows at once.
class WindowCheck {
public:
    static constexpr uint64_t kTrustMs = 10;

    /// Whether to look now, `writes` being the writes of this process so far.
    bool Due(uint64_t writes) const;
    /// A look was made (or it failed: then it is due at the next open).
    void Looked(uint64_t writes);
    void Forget() { m_writes = ~uint64_t(0); }

private:
    uint64_t m_at = 0;                // monotonic milliseconds of the last look
    uint64_t m_writes = ~uint64_t(0);  // the writes at that look; none yet
};
