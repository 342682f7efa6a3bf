// The fake lock clock: lock waits count the time they would sleep instead of sleeping.

#include "support/LockClock.h"

#include <atomic>

#include "platform/File.h"

namespace testsupport {

namespace {

std::atomic<long long> g_waitedMs{0};

void CountSleep(std::chrono::milliseconds delay) { g_waitedMs += delay.count(); }

}  // namespace

FakeLockClock::FakeLockClock()
{
    g_waitedMs = 0;
    platform::SetLockSleep(&CountSleep);
}

FakeLockClock::~FakeLockClock() { platform::SetLockSleep(nullptr); }

std::chrono::milliseconds FakeLockClock::Waited() const { return std::chrono::milliseconds(g_waitedMs.load()); }

}  // namespace testsupport
