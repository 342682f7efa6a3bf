// Time helpers over the C library; the process's TZ is the local zone.

#include "platform/Time.h"

#include <chrono>

namespace platform {

std::time_t Now() { return std::time(nullptr); }

uint64_t NowMilliseconds()
{
    using namespace std::chrono;
    return uint64_t(duration_cast<milliseconds>(system_clock::now().time_since_epoch()).count());
}

std::tm LocalTime(std::time_t t)
{
    std::tm tm{};
    localtime_r(&t, &tm);
    return tm;
}

std::tm UtcTime(std::time_t t)
{
    std::tm tm{};
    gmtime_r(&t, &tm);
    return tm;
}

std::time_t MakeLocalTime(std::tm tm) { return std::mktime(&tm); }
std::time_t MakeUtcTime(std::tm tm) { return timegm(&tm); }

long UtcOffsetSeconds(std::time_t t)
{
    std::tm tm = LocalTime(t);
    return tm.tm_gmtoff;
}

}  // namespace platform
