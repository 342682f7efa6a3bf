// Positioned reads copied by a helper thread while the caller goes on with its work.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <sys/types.h>

namespace platform {

/// One read of a reader going through a file in order: it hands the stretch after the one it is
/// working on to a helper thread (Start), and collects it when it gets there (Collect). A helper
/// takes the read only if it comes for it before the reader does; otherwise the reader withdraws
/// it and reads itself. So collecting never waits for a helper to wake, which the idle processors
/// of a virtual machine can take milliseconds to do, only, at worst, for one already copying, and
/// the worst case is the time of reading on the calling thread.
///
/// A read is handed over only while that pays. An owner that spends far longer on each stretch
/// than copying it takes (a list going through headers) gains a few percent from a helper and
/// pays for it with a helper's wake and sleep per stretch, more processor time than the copy
/// itself. And helpers sleep while idle, so one may wake too late to be of use (the idle
/// processors of a virtual machine can take longer to wake than an owner takes over a stretch):
/// once most reads handed over were found not yet taken, the owner copies them itself. Either
/// way the owner copies each stretch itself when it gets there, and hands one over now and then
/// to see whether that is still so.
///
/// And the helpers of the process together copy for at most an eighth of the time that passes:
/// what they copy adds to the reader's processor time instead of replacing it, so a read handed
/// over past that share is read by its owner, and a read takes at most about 1.2 times its wall
/// time in processor time however many stretches the helpers could take.
///
/// The helpers (a few, started on first use) live as long as the process. An object is used by
/// one thread at a time; its destructor waits for a read a helper is copying.
class BackgroundRead {
public:
    BackgroundRead() = default;
    BackgroundRead(const BackgroundRead&) = delete;
    BackgroundRead& operator=(const BackgroundRead&) = delete;
    ~BackgroundRead() { Cancel(); }

    /// Hands the read of `n` bytes at `offset` of `fd` into `out` to a helper. Any read started
    /// before is cancelled first. `out` and `fd` must stay valid until Collect or Cancel returns.
    /// Returns false when the read was not handed over (it does not pay, or the helpers are out of
    /// time): Collect then reads it on the calling thread, and a caller that would rather read
    /// it elsewhere may Cancel it at once.
    bool Start(int fd, uint64_t offset, void* out, size_t n);

    /// Whether a read was started and not yet collected or cancelled.
    bool Started() const { return m_started; }

    /// The result of the read started last, as PreadAt gives it (the bytes read, or -1): copied
    /// by a helper, or now by the caller when no helper had taken it yet.
    ssize_t Collect();

    /// Forgets the read started last; returns once no helper writes into its buffer any more.
    void Cancel();

private:
    friend class BackgroundReadHelpers;
    enum State : int { kIdle, kQueued, kCopying, kDone };

    // The read is queued when m_state is kQueued; a helper that takes it sets kCopying and, when
    // it is done, m_result and kDone. Both changes away from kQueued happen under the helpers'
    // lock, so a read is taken once, by a helper or by its owner.
    std::atomic<int> m_state{kIdle};
    bool m_started = false;
    int m_fd = -1;
    uint64_t m_offset = 0;
    void* m_out = nullptr;
    size_t m_size = 0;
    ssize_t m_result = -1;
    uint64_t m_copyNanos = 0;  ///< how long the last copy took, on whichever thread did it
    BackgroundRead* m_nextQueued = nullptr;  ///< the helpers' queue; guarded by their lock
    // What decides whether the next read is handed over: running means of the owner's time
    // from one Start to its Collect and of a copy, in nanoseconds (0: none seen yet).
    uint64_t m_startedAt = 0;
    uint64_t m_workMean = 0;
    uint64_t m_copyMean = 0;
    unsigned m_keptOwn = 0;  ///< reads kept by the owner since the last one handed over
    int m_helperScore = 0;   ///< up for a read a helper had copied when collected, down for one not taken
};

}  // namespace platform
