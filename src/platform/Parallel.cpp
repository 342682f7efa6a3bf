// Helper threads that take waiting tasks of a shared job.
//
// A job is a count of tasks and a counter of the next task to take; the caller and every helper
// that joins take tasks by incrementing the counter, so each task runs once and nobody is handed
// a task it might be late for. The caller, when the counter has run past the end, withdraws the
// job (a helper that wakes later finds none) and waits only for the helpers that joined it, which
// are working. The helpers live as long as the process: the pool is never destroyed, so no exit
// path waits for a thread.

#include "platform/Parallel.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <system_error>
#include <sched.h>
#include <thread>

namespace platform {

namespace {

constexpr unsigned kMaxHelpers = 3;

struct Job {
    const std::function<void(size_t)>* task = nullptr;
    size_t count = 0;
    std::atomic<size_t> next{0};
    int helpers = 0;  ///< helpers working on the job; guarded by the pool's mutex
};

void TakeTasks(Job& job)
{
    for (size_t i; (i = job.next.fetch_add(1, std::memory_order_relaxed)) < job.count;)
        (*job.task)(i);
}

class HelperPool {
public:
    HelperPool()
    {
        m_helpers = StartHelperThreads(kMaxHelpers, [this] { Serve(); });
    }

    void Run(size_t count, const std::function<void(size_t)>& task)
    {
        std::unique_lock<std::mutex> alone(m_running, std::try_to_lock);
        if (!alone || m_helpers == 0 || count < 2) {
            for (size_t i = 0; i < count; ++i)
                task(i);
            return;
        }
        Job job;
        job.task = &task;
        job.count = count;
        {
            std::lock_guard<std::mutex> guard(m_lock);
            m_job = &job;
            m_generation.fetch_add(1, std::memory_order_release);
        }
        m_wake.notify_all();
        TakeTasks(job);
        std::unique_lock<std::mutex> guard(m_lock);
        m_job = nullptr;
        m_done.wait(guard, [&] { return job.helpers == 0; });
    }

private:
    void Serve()
    {
        uint64_t seen = 0;
        std::unique_lock<std::mutex> guard(m_lock);
        while (true) {
            // Sleeps until a job is posted, without spinning: the caller never waits for a helper
            // to wake, and a helper that kept looking would burn a processor for nothing.
            m_wake.wait(guard, [&] { return m_generation.load(std::memory_order_relaxed) != seen; });
            seen = m_generation.load(std::memory_order_relaxed);
            Job* job = m_job;
            if (!job)
                continue;  // came too late: the job is withdrawn
            ++job->helpers;
            guard.unlock();
            TakeTasks(*job);
            guard.lock();
            if (--job->helpers == 0)
                m_done.notify_all();
        }
    }

    std::mutex m_running;  ///< held by the caller whose job the helpers serve
    std::mutex m_lock;     ///< guards m_job and the jobs' helper counts
    std::condition_variable m_wake;
    std::condition_variable m_done;
    std::atomic<uint64_t> m_generation{0};  ///< changed (under m_lock) whenever a job is posted
    Job* m_job = nullptr;
    unsigned m_helpers = 0;
};

}  // namespace

unsigned UsableProcessors()
{
    // The processors this process may run on (taskset, cgroup cpusets), not those of the machine.
    cpu_set_t set;
    CPU_ZERO(&set);
    if (sched_getaffinity(0, sizeof set, &set) == 0) {
        const int n = CPU_COUNT(&set);
        if (n > 0)
            return unsigned(n);
    }
    return std::max(1u, std::thread::hardware_concurrency());
}

unsigned StartHelperThreads(unsigned most, const std::function<void()>& serve)
{
    const unsigned processors = UsableProcessors();
    const unsigned wanted = processors > 1 ? std::min(processors - 1, most) : 0;
    unsigned started = 0;
    for (; started < wanted; ++started) {
        try {
            std::thread(serve).detach();
        } catch (const std::system_error&) {
            break;  // as many helpers as could be had
        }
    }
    return started;
}

void RunShared(size_t count, const std::function<void(size_t)>& task)
{
    static HelperPool* const pool = new HelperPool;  // never destroyed: see the notes at the top
    pool->Run(count, task);
}

}  // namespace platform
