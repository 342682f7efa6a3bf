// Local and UTC time and the millisecond clock. The local time zone is the process's TZ.
#pragma once

#include <cstdint>
#include <ctime>

namespace platform {

std::time_t Now();
/// Milliseconds of a monotonic-enough wall clock (CLOCK_REALTIME), for serial numbers and timing.
uint64_t NowMilliseconds();
/// Milliseconds of a clock that never goes back (CLOCK_MONOTONIC_COARSE: cheap, with a resolution
/// of a few milliseconds), for measuring intervals.
uint64_t MonotonicMilliseconds();
std::tm LocalTime(std::time_t t);
std::tm UtcTime(std::time_t t);
/// Local broken-down time to seconds since 1970 (mktime; tm_isdst as given, -1 lets it decide).
std::time_t MakeLocalTime(std::tm tm);
/// Seconds east of UTC of the local zone at time `t` (daylight saving as in force then).
long UtcOffsetSeconds(std::time_t t);

}  // namespace platform
