// A lock clock for tests: while one lives, a lock wait that must give up does so at once, and the
// test can see how long it would have waited.
#pragma once

#include <chrono>

namespace testsupport {

class FakeLockClock {
public:
    FakeLockClock();
    ~FakeLockClock();
    FakeLockClock(const FakeLockClock&) = delete;
    FakeLockClock& operator=(const FakeLockClock&) = delete;

    /// The time the waits since construction would have slept.
    std::chrono::milliseconds Waited() const;
};

}  // namespace testsupport
