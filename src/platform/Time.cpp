// Time helpers over the C library; the process's TZ is the local zone.

#include "platform/Time.h"

#include <chrono>
#include <cstdint>
#include <time.h>

namespace platform {

std::time_t Now() { return std::time(nullptr); }

uint64_t NowMilliseconds()
{
    using namespace std::chrono;
    return uint64_t(duration_cast<milliseconds>(system_clock::now().time_since_epoch()).count());
}

uint64_t MonotonicMilliseconds()
{
    // The coarse clock: a few milliseconds of resolution, read without a system call and at a
    // fraction of the cost of the precise one, which callers asking often do not need.
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC_COARSE, &ts);
    return uint64_t(ts.tv_sec) * 1000 + uint64_t(ts.tv_nsec) / 1000000;
}

std::tm LocalTime(std::time_t t)
{
    std::tm tm{};
    localtime_r(&t, &tm);
    return tm;
}

// Worked out here rather than by gmtime_r, which takes the C library's time-zone lock for a
// conversion that needs no zone: message lists convert two dates for every header they show.
// Days since 1970 become a civil date of the proleptic Gregorian calendar counted in years that
// begin on 1 March, so that the leap day ends the year; eras of 400 years repeat exactly.
std::tm UtcTime(std::time_t t)
{
    constexpr int64_t kDay = 86400;
    int64_t days = int64_t(t) / kDay;
    int64_t secs = int64_t(t) % kDay;
    if (secs < 0) {
        secs += kDay;
        --days;
    }
    std::tm tm{};
    tm.tm_hour = int(secs / 3600);
    tm.tm_min = int(secs / 60 % 60);
    tm.tm_sec = int(secs % 60);
    tm.tm_wday = int((days % 7 + 11) % 7);  // 1 January 1970 was a Thursday
    const int64_t z = days + 719468;          // days since 1 March of the year 0
    const int64_t era = (z >= 0 ? z : z - 146096) / 146097;
    const int64_t dayOfEra = z - era * 146097;
    const int64_t yearOfEra = (dayOfEra - dayOfEra / 1460 + dayOfEra / 36524 - dayOfEra / 146096) / 365;
    const int64_t dayOfYear = dayOfEra - (365 * yearOfEra + yearOfEra / 4 - yearOfEra / 100);  // from 1 March
    const int64_t monthFromMarch = (5 * dayOfYear + 2) / 153;
    const int month = int(monthFromMarch < 10 ? monthFromMarch + 3 : monthFromMarch - 9);
    const int64_t year = yearOfEra + era * 400 + (month <= 2 ? 1 : 0);
    const bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
    tm.tm_mday = int(dayOfYear - (153 * monthFromMarch + 2) / 5 + 1);
    tm.tm_mon = month - 1;
    tm.tm_year = int(year - 1900);
    // 1 January is day 306 of a year counted from 1 March.
    tm.tm_yday = int(month <= 2 ? dayOfYear - 306 : dayOfYear + 59 + (leap ? 1 : 0));
    tm.tm_isdst = 0;
    tm.tm_gmtoff = 0;
    tm.tm_zone = "GMT";
    return tm;
}

std::time_t MakeLocalTime(std::tm tm) { return std::mktime(&tm); }

long UtcOffsetSeconds(std::time_t t) { return LocalTime(t).tm_gmtoff; }

}  // namespace platform
