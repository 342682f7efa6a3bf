#include "support/FaultInjection.h"

#include <gtest/gtest.h>
#include <string>

#include "platform/File.h"

namespace testsupport {

namespace {

int g_nth = 0;
bool g_persistent = false;
int g_error = EIO;
int g_calls = 0;
bool g_fired = false;

bool ShouldFail()
{
    ++g_calls;
    if (g_calls == g_nth || (g_persistent && g_calls > g_nth)) {
        g_fired = true;
        errno = g_error;
        return true;
    }
    return false;
}

ssize_t FaultyWrite(int fd, const void* buf, size_t n)
{
    return ShouldFail() ? -1 : platform::DefaultSyscalls().write(fd, buf, n);
}
int FaultyTruncate(int fd, off_t size)
{
    return ShouldFail() ? -1 : platform::DefaultSyscalls().ftruncate(fd, size);
}
int FaultySync(int fd) { return ShouldFail() ? -1 : platform::DefaultSyscalls().fsync(fd); }
int FaultyRename(const char* a, const char* b)
{
    return ShouldFail() ? -1 : platform::DefaultSyscalls().rename(a, b);
}
int FaultyExchange(const char* a, const char* b)
{
    return ShouldFail() ? -1 : platform::DefaultSyscalls().exchange(a, b);
}
int FaultyPublish(const char* a, const char* b)
{
    return ShouldFail() ? -1 : platform::DefaultSyscalls().publish(a, b);
}
int FaultyUnlink(const char* p) { return ShouldFail() ? -1 : platform::DefaultSyscalls().unlink(p); }
int FaultyMkdir(const char* p, mode_t m) { return ShouldFail() ? -1 : platform::DefaultSyscalls().mkdir(p, m); }

}  // namespace

FaultInjector::FaultInjector(int nth, bool persistent, int error)
{
    g_nth = nth;
    g_persistent = persistent;
    g_error = error;
    g_calls = 0;
    g_fired = false;
    auto& t = platform::Syscalls();
    t.write = FaultyWrite;
    t.ftruncate = FaultyTruncate;
    t.fsync = FaultySync;
    t.rename = FaultyRename;
    t.exchange = FaultyExchange;
    t.publish = FaultyPublish;
    t.unlink = FaultyUnlink;
    t.mkdir = FaultyMkdir;
}

FaultInjector::~FaultInjector() { platform::Syscalls() = platform::DefaultSyscalls(); }

namespace {

int g_listings = 0;

DIR* CountingOpendir(const char* path)
{
    ++g_listings;
    return platform::DefaultSyscalls().opendir(path);
}

}  // namespace

ListingCounter::ListingCounter()
{
    g_listings = 0;
    platform::Syscalls().opendir = CountingOpendir;
}

ListingCounter::~ListingCounter() { platform::Syscalls().opendir = platform::DefaultSyscalls().opendir; }

int ListingCounter::Listings() const { return g_listings; }

int FaultInjector::Calls() const { return g_calls; }
bool FaultInjector::Fired() const { return g_fired; }

int ForEachFault(bool persistent, int limit, const std::function<void()>& prepare,
                 const std::function<bool()>& operation, const std::function<void(const FaultRun&)>& check,
                 bool mustFinish, int error)
{
    for (int nth = 1; nth <= limit; ++nth) {
        SCOPED_TRACE(std::string(persistent ? "from call " : "only call ") + std::to_string(nth));
        if (prepare)
            prepare();
        if (::testing::Test::HasFatalFailure())
            return nth - 1;
        bool ok = false;
        bool fired = false;
        {
            FaultInjector fault(nth, persistent, error);
            ok = operation();
            fired = fault.Fired();
        }
        if (!fired) {
            EXPECT_TRUE(ok) << "the run without a fault failed";
            return nth - 1;
        }
        check(FaultRun{nth, persistent, ok});
        if (::testing::Test::HasFatalFailure())
            return nth;
    }
    if (mustFinish)
        ADD_FAILURE() << "the operation met a fault in every one of " << limit << " runs";
    return limit;
}

}  // namespace testsupport
