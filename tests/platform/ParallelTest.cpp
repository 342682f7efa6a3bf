// Shared jobs: each task once, however the helpers come and go, and callers on several threads.

#include <gtest/gtest.h>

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
    if (std::thread::hardware_concurrency() < 2)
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
