// Helper threads that copy queued positioned reads.
//
// Queued reads form a short list under one lock. A helper takes the read at its head, marks it
// copying and reads; its owner, when it comes for the result, takes it back out of the list if
// no helper got to it and reads itself. Both ways out of the list go through the lock, so each
// read is done exactly once. After a read a helper keeps looking for the next one for a moment
// before it sleeps: a reader going through a file hands over the next stretch every few tens of
// microseconds, and a helper that slept would be too late for most of them. The helpers live as
// long as the process, so no exit path waits for a thread.

#include "platform/BackgroundRead.h"

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <pthread.h>

#include "platform/File.h"
#include "platform/Parallel.h"

namespace platform {

namespace {

constexpr unsigned kMaxHelpers = 2;
constexpr auto kLinger = std::chrono::microseconds(200);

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

    // Queues `r`; false when there is no helper to take it.
    bool Queue(BackgroundRead* r)
    {
        if (m_helpers.load(std::memory_order_relaxed) == 0)
            return false;
        bool wake = false;
        {
            std::lock_guard<std::mutex> guard(m_lock);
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
        for (int spins = 0; spins < 20000; ++spins) {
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
            r->m_result = PreadAt(r->m_fd, r->m_offset, r->m_out, r->m_size);
            r->m_state.store(BackgroundRead::kDone, std::memory_order_release);
            m_finished.fetch_add(1, std::memory_order_release);
            m_finished.notify_all();
        }
    }

    // The read at the head of the queue, marked copying; waits for one.
    BackgroundRead* Take()
    {
        auto lingerUntil = std::chrono::steady_clock::now() + kLinger;
        for (unsigned spins = 0;; ++spins) {
            if (m_queued.load(std::memory_order_acquire) > 0) {
                std::lock_guard<std::mutex> guard(m_lock);
                if (BackgroundRead* r = PopLocked())
                    return r;
            } else if (spins % 64 == 0 && std::chrono::steady_clock::now() >= lingerUntil) {
                std::unique_lock<std::mutex> guard(m_lock);
                ++m_sleeping;
                m_wake.wait(guard, [this] { return m_head != nullptr; });
                --m_sleeping;
                if (BackgroundRead* r = PopLocked())
                    return r;
            } else {
                Pause();
                continue;
            }
            lingerUntil = std::chrono::steady_clock::now() + kLinger;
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

    std::atomic<unsigned> m_helpers{0};
    std::mutex m_lock;
    std::condition_variable m_wake;
    BackgroundRead* m_head = nullptr;  // guarded by m_lock, as are the links and m_sleeping
    BackgroundRead* m_tail = nullptr;
    int m_sleeping = 0;
    std::atomic<int> m_queued{0};  // reads in the queue, looked at without the lock
    std::atomic<unsigned> m_finished{0};  // reads copied by the helpers so far
};

void BackgroundRead::Start(int fd, uint64_t offset, void* out, size_t n)
{
    Cancel();
    m_fd = fd;
    m_offset = offset;
    m_out = out;
    m_size = n;
    m_result = -1;
    m_started = true;
    if (!BackgroundReadHelpers::Get().Queue(this))
        m_state.store(kIdle, std::memory_order_relaxed);  // read by Collect
}

ssize_t BackgroundRead::Collect()
{
    if (!m_started)
        return -1;
    m_started = false;
    if (BackgroundReadHelpers::Get().Withdraw(this) || m_state.load(std::memory_order_acquire) == kIdle)
        return PreadAt(m_fd, m_offset, m_out, m_size);
    BackgroundReadHelpers::Get().WaitWhileCopying(this);
    m_state.store(kIdle, std::memory_order_relaxed);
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
