// Fault injection at the platform seam: makes the N-th write-side system call (write, ftruncate,
// fsync, rename, exchange, unlink, mkdir) fail with an errno, once or from then on, so a test can run
// an operation with the 1st, 2nd, 3rd ... call failing and check what the base holds afterwards.
#pragma once

#include <cerrno>
#include <functional>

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

/// One run of a write operation that met its injected fault.
struct FaultRun {
    int nth;          ///< the counted call that failed (1-based)
    bool persistent;  ///< every counted call from the nth on failed too
    bool ok;          ///< what the operation reported
};

/// The fault loop: runs a write operation with its 1st, 2nd, 3rd ... counted call failing, once
/// or (`persistent`) from then on, until a run meets no fault or `limit` runs were made. Before
/// each run `prepare` sets the base up afresh (no fault is injected there); `operation` runs under
/// the injector and says whether it succeeded; after a run that met the fault `check` looks at
/// what it left. The first run that meets no fault must succeed. Returns how many runs met the
/// fault; `mustFinish` makes it a test failure when every one of the `limit` runs did. The
/// failing calls fail with `error`.
int ForEachFault(bool persistent, int limit, const std::function<void()>& prepare,
                 const std::function<bool()>& operation, const std::function<void(const FaultRun&)>& check,
                 bool mustFinish = true, int error = EIO);

}  // namespace testsupport
