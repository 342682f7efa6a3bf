// Fault injection at the platform seam: makes the N-th write-side system call (write, ftruncate,
// fsync, rename, exchange, unlink, mkdir) fail with an errno, once or from then on, so a test can run
// an operation with the 1st, 2nd, 3rd ... call failing and check what the base holds afterwards.
#pragma once

#include <cerrno>

namespace testsupport {

class FaultInjector {
public:
    /// Fails the `nth` counted call (1-based) and, when `persistent`, every later one too.
    FaultInjector(int nth, bool persistent, int error = EIO);
    ~FaultInjector();
    FaultInjector(const FaultInjector&) = delete;
    FaultInjector& operator=(const FaultInjector&) = delete;

    /// How many counted calls were made so far.
    int Calls() const;
    /// True once a call was failed.
    bool Fired() const;
};

/// Counts the directory listings the platform layer starts (opendir) while it lives.
class ListingCounter {
public:
    ListingCounter();
    ~ListingCounter();
    ListingCounter(const ListingCounter&) = delete;
    ListingCounter& operator=(const ListingCounter&) = delete;
    int Listings() const;
};

}  // namespace testsupport
