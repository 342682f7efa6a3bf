// Helper threads that copy queued positioned reads.
//
// Queued reads form a short list under one lock. A helper takes the read at its head, marks it
// copying and reads; its owner, when it comes for the result, takes it back out of the list if
// no helper got to it and reads itself. Both ways out of the list go through the lock, so each
// read is done exactly once. A helper with nothing queued sleeps at once, never spinning: a helper
// that kept looking burned a processor beside the reader (half of all the time a read took was
// spent so), and on a machine with few processors took it from the reader itself. A helper woken
// too late for a read finds it withdrawn and the reader copying it. The helpers live as long as
// the process, so no exit path waits for a thread.

#include "platform/BackgroundRead.h"

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <pthread.h>

#include "platform/File.h"
#include "platform/Parallel.h"

namespace platform {

namespace {

constexpr unsigned kMaxHelpers = 2;
// How often the owner of a read looks whether the helper copying it is done before it sleeps:
// a copy under way takes a few microseconds.
constexpr int kCopySpins = 2000;
// A read is kept by its owner while the owner's work on a stretch takes this many times as long
// as copying one; every kProbeEvery-th is handed over all the same, to measure again.
constexpr uint64_t kKeepFactor = 3;
constexpr unsigned kProbeEvery = 16;
// Bounds the score of helpers coming in time, so that a change is seen within a few reads.
constexpr int kScoreLimit = 8;
// The helpers of the process copy for at most one nanosecond in kShareDivisor of the time that
// passes (beyond a starting credit of kCreditCap): a read handed over costs processor time on top
// of the reader's, never in place of it, so without a bound a reader whose helpers keep up takes
// nearly twice its wall time in processor time. Each read handed over is charged its copy and
// kWakeCost for the helper's wake and sleep.
constexpr uint64_t kShareDivisor = 8;
constexpr int64_t kCreditCap = 2'000'000;
constexpr int64_t kWakeCost = 20'000;

uint64_t NowNanos()
{
    return uint64_t(std::chrono::duration_cast<std::chrono::nanoseconds>(
                        std::chrono::steady_clock::now().time_since_epoch())
                        .count());
}

// A running mean that follows changes within a few samples.
void Follow(uint64_t& mean, uint64_t sample) { mean = mean == 0 ? sample : (3 * mean + sample) / 4; }

void Pause()
{
#if defined(__x86_64__) || defined(__i386__)
    __builtin_ia32_pause();
#endif
}

}  // namespace

class BackgroundReadHelpers {
public:
    static BackgroundReadHelpers& Get()
    {
        static BackgroundReadHelpers* helpers = new BackgroundReadHelpers;  // never destroyed
        return *helpers;
    }

    // Queues `r`; false when there is no helper to take it, or the helpers have used up their
    // share of processor time for now.
    bool Queue(BackgroundRead* r)
    {
        if (m_helpers.load(std::memory_order_relaxed) == 0)
            return false;
        bool wake = false;
        {
            std::lock_guard<std::mutex> guard(m_lock);
            if (!SpendLocked())
                return false;
            r->m_nextQueued = nullptr;
            (m_tail ? m_tail->m_nextQueued : m_head) = r;
            m_tail = r;
            r->m_state.store(BackgroundRead::kQueued, std::memory_order_relaxed);
            m_queued.fetch_add(1, std::memory_order_release);
            wake = m_sleeping > 0;
        }
        if (wake)
            m_wake.notify_one();
        return true;
    }

    // Takes `r` back out of the queue; false when it is not queued (a helper took it, or it
    // never was).
    bool Withdraw(BackgroundRead* r)
    {
        if (m_helpers.load(std::memory_order_relaxed) == 0)
            return false;
        std::lock_guard<std::mutex> guard(m_lock);
        if (r->m_state.load(std::memory_order_relaxed) != BackgroundRead::kQueued)
            return false;
        BackgroundRead* before = nullptr;
        for (BackgroundRead* q = m_head; q != r; q = q->m_nextQueued)
            before = q;
        (before ? before->m_nextQueued : m_head) = r->m_nextQueued;
        if (m_tail == r)
            m_tail = before;
        m_queued.fetch_sub(1, std::memory_order_relaxed);
        r->m_state.store(BackgroundRead::kIdle, std::memory_order_relaxed);
        return true;
    }

    // Waits while a helper copies into the buffer of `r`'s read; the copy is under way, so a
    // short spin nearly always sees it end. A helper that is done touches `r` no more (its owner
    // may free it at once): it announces the end on the helpers' own counter, which the owner
    // sleeps on.
    void WaitWhileCopying(const BackgroundRead* r)
    {
        for (int spins = 0; spins < kCopySpins; ++spins) {
            if (r->m_state.load(std::memory_order_acquire) != BackgroundRead::kCopying)
                return;
            Pause();
        }
        for (;;) {
            const unsigned seen = m_finished.load(std::memory_order_acquire);
            if (r->m_state.load(std::memory_order_acquire) != BackgroundRead::kCopying)
                return;
            m_finished.wait(seen, std::memory_order_acquire);
        }
    }

private:
    BackgroundReadHelpers()
    {
        m_helpers.store(StartHelperThreads(kMaxHelpers, [this] { Serve(); }), std::memory_order_relaxed);
        // A child process has none of the threads, and perhaps a copy of the lock as a helper
        // held it: it reads on its own and never touches the lock.
        pthread_atfork(nullptr, nullptr, [] { Get().m_helpers.store(0, std::memory_order_relaxed); });
    }

    void Serve()
    {
        for (;;) {
            BackgroundRead* r = Take();
            const uint64_t start = NowNanos();
            r->m_result = PreadAt(r->m_fd, r->m_offset, r->m_out, r->m_size);
            r->m_copyNanos = NowNanos() - start;
            m_copiedNanos.fetch_add(r->m_copyNanos, std::memory_order_relaxed);
            r->m_state.store(BackgroundRead::kDone, std::memory_order_release);
            m_finished.fetch_add(1, std::memory_order_release);
            m_finished.notify_all();
        }
    }

    // The read at the head of the queue, marked copying; sleeps until there is one.
    BackgroundRead* Take()
    {
        std::unique_lock<std::mutex> guard(m_lock);
        for (;;) {
            if (BackgroundRead* r = PopLocked())
                return r;
            ++m_sleeping;
            m_wake.wait(guard, [this] { return m_head != nullptr; });
            --m_sleeping;
        }
    }

    BackgroundRead* PopLocked()
    {
        BackgroundRead* r = m_head;
        if (!r)
            return nullptr;
        m_head = r->m_nextQueued;
        if (!m_head)
            m_tail = nullptr;
        m_queued.fetch_sub(1, std::memory_order_relaxed);
        r->m_state.store(BackgroundRead::kCopying, std::memory_order_relaxed);
        return r;
    }

    // Charges a read to be handed over to the helpers' credit, which grows with the time passed
    // and shrinks by the time their copies took; false, and nothing charged, when it is spent.
    bool SpendLocked()
    {
        const uint64_t now = NowNanos();
        const uint64_t copied = m_copiedNanos.load(std::memory_order_relaxed);
        m_credit += int64_t((now - m_creditAt) / kShareDivisor);
        m_credit -= int64_t(copied - m_copiedSeen);
        m_credit = std::min(m_credit, kCreditCap);
        m_creditAt = now;
        m_copiedSeen = copied;
        if (m_credit <= 0)
            return false;
        m_credit -= kWakeCost;
        return true;
    }

    std::atomic<unsigned> m_helpers{0};
    std::mutex m_lock;
    std::condition_variable m_wake;
    BackgroundRead* m_head = nullptr;  // guarded by m_lock, as are the links and m_sleeping
    BackgroundRead* m_tail = nullptr;
    int m_sleeping = 0;
    std::atomic<int> m_queued{0};  // reads in the queue, looked at without the lock
    std::atomic<uint64_t> m_copiedNanos{0};  // time the helpers spent copying so far
    int64_t m_credit = kCreditCap;  // guarded by m_lock, as are the two below
    uint64_t m_creditAt = NowNanos();
    uint64_t m_copiedSeen = 0;
    std::atomic<unsigned> m_finished{0};  // reads copied by the helpers so far
};

bool BackgroundRead::Start(int fd, uint64_t offset, void* out, size_t n)
{
    Cancel();
    m_fd = fd;
    m_offset = offset;
    m_out = out;
    m_size = n;
    m_result = -1;
    m_started = true;
    m_startedAt = NowNanos();
    const bool notWorthIt = (m_copyMean > 0 && m_workMean > kKeepFactor * m_copyMean) || m_helperScore < 0;
    const bool keep = notWorthIt && ++m_keptOwn % kProbeEvery != 0;
    if (keep || !BackgroundReadHelpers::Get().Queue(this)) {
        m_state.store(kIdle, std::memory_order_relaxed);  // read by Collect
        return false;
    }
    return true;
}

ssize_t BackgroundRead::Collect()
{
    if (!m_started)
        return -1;
    m_started = false;
    const uint64_t now = NowNanos();
    Follow(m_workMean, now - m_startedAt);
    const bool withdrawn = BackgroundReadHelpers::Get().Withdraw(this);
    if (withdrawn || m_state.load(std::memory_order_acquire) == kIdle) {
        if (withdrawn)
            m_helperScore = std::max(m_helperScore - 2, -kScoreLimit);  // no helper came in time
        const ssize_t got = PreadAt(m_fd, m_offset, m_out, m_size);
        Follow(m_copyMean, NowNanos() - now);
        return got;
    }
    if (m_state.load(std::memory_order_acquire) == kDone)
        m_helperScore = std::min(m_helperScore + 1, kScoreLimit);
    BackgroundReadHelpers::Get().WaitWhileCopying(this);
    m_state.store(kIdle, std::memory_order_relaxed);
    Follow(m_copyMean, m_copyNanos);
    return m_result;
}

void BackgroundRead::Cancel()
{
    if (!m_started)
        return;
    m_started = false;
    if (!BackgroundReadHelpers::Get().Withdraw(this))
        BackgroundReadHelpers::Get().WaitWhileCopying(this);
    m_state.store(kIdle, std::memory_order_relaxed);
}

}  // namespace platform
