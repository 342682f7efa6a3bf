// Shared jobs: each task once, however the helpers come and go, and callers on several threads.

#include <gtest/gtest.h>

#include <sched.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <thread>
#include <vector>

#include "platform/Parallel.h"

namespace {

// Runs `jobs` jobs of each size one after another (so helpers that linger after one job meet
// the next) and checks that every task of every job ran exactly once before the call returned.
void RunJobsAndCount(const std::vector<size_t>& sizes, int jobs)
{
    for (size_t count : sizes) {
        for (int j = 0; j < jobs; ++j) {
            std::vector<std::atomic<int>> runs(count);
            platform::RunShared(count, [&](size_t i) { runs[i].fetch_add(1, std::memory_order_relaxed); });
            for (size_t i = 0; i < count; ++i)
                ASSERT_EQ(runs[i].load(), 1) << "job of " << count << ", task " << i;
        }
    }
}

TEST(StartHelperThreads, CountsTheProcessorsThisProcessMayRunOn)
{
    cpu_set_t mine;
    CPU_ZERO(&mine);
    ASSERT_EQ(sched_getaffinity(0, sizeof mine, &mine), 0);
    EXPECT_EQ(platform::UsableProcessors(), unsigned(CPU_COUNT(&mine)));
    // Bound to one processor (taskset -c 0), a process gets no helpers beside its own thread.
    const pid_t child = fork();
    if (child == 0) {
        cpu_set_t one;
        CPU_ZERO(&one);
        for (int c = 0; c < CPU_SETSIZE; ++c)
            if (CPU_ISSET(c, &mine)) {
                CPU_SET(c, &one);
                break;
            }
        if (sched_setaffinity(0, sizeof one, &one) != 0)
            _exit(2);
        const bool none = platform::UsableProcessors() == 1 && platform::StartHelperThreads(3, [] {}) == 0;
        _exit(none ? 0 : 1);
    }
    int status = -1;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
}

}  // namespace

TEST(RunShared, EveryTaskRunsOnceBeforeTheCallReturns)
{
    RunJobsAndCount({0, 1, 2, 4, 7, 64}, 200);
}

TEST(RunShared, CallersOnSeveralThreadsEachGetTheirWholeJob)
{
    std::vector<std::thread> callers;
    for (int t = 0; t < 4; ++t)
        callers.emplace_back([] { RunJobsAndCount({3, 16}, 300); });
    for (std::thread& c : callers)
        c.join();
}

TEST(RunShared, TasksOfAJobRunSideBySideWhenHelpersAreFree)
{
    // Each task waits, for at most a second, until the other one has started; done one after the
    // other, the first waits in vain and the second starts after it finished. Helpers may be slow
    // to come, so only the overlap is asked for, not how soon it came.
    if (platform::UsableProcessors() < 2)
        GTEST_SKIP() << "one processor: no helpers";
    std::atomic<int> started{0};
    std::atomic<int> finished{0};
    std::atomic<bool> overlapped{false};
    platform::RunShared(2, [&](size_t) {
        started.fetch_add(1);
        for (int wait = 0; wait < 1000 && started.load() < 2; ++wait)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        if (started.load() == 2 && finished.load() == 0)
            overlapped = true;  // the other task started while neither had finished
        finished.fetch_add(1);
    });
    EXPECT_TRUE(overlapped.load());
}
