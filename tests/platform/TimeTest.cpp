// The broken-down UTC time against the C library's, over the dates that matter to message bases
// (DOS dates from 1980, 32-bit seconds to 2106) and the turns of months, leap days and centuries.

#include <gtest/gtest.h>

#include <cstdint>
#include <ctime>

#include "platform/Time.h"

namespace {

void ExpectSameAsGmtime(std::time_t t)
{
    std::tm want{};
    gmtime_r(&t, &want);
    const std::tm got = platform::UtcTime(t);
    SCOPED_TRACE(testing::Message() << "t = " << int64_t(t));
    EXPECT_EQ(got.tm_year, want.tm_year);
    EXPECT_EQ(got.tm_mon, want.tm_mon);
    EXPECT_EQ(got.tm_mday, want.tm_mday);
    EXPECT_EQ(got.tm_hour, want.tm_hour);
    EXPECT_EQ(got.tm_min, want.tm_min);
    EXPECT_EQ(got.tm_sec, want.tm_sec);
    EXPECT_EQ(got.tm_wday, want.tm_wday);
    EXPECT_EQ(got.tm_yday, want.tm_yday);
    EXPECT_EQ(got.tm_isdst, 0);
}

TEST(Time, UtcTimeAgreesWithTheCLibrary)
{
    // Every day from 1960 to 2110 at a time that moves through the day, another time of the
    // same day, and the second on either side of each midnight.
    const int64_t kDay = 86400;
    for (int64_t day = -3653; day <= 51500; ++day) {
        const int64_t midnight = day * kDay;
        ExpectSameAsGmtime(std::time_t(midnight + (day * 7919) % kDay));
        ExpectSameAsGmtime(std::time_t(midnight + (day * 104729) % kDay));
        ExpectSameAsGmtime(std::time_t(midnight - 1));
        if (testing::Test::HasFailure())
            return;
    }
    for (std::time_t t : {std::time_t(0), std::time_t(951782400) /* 29 Feb 2000 */, std::time_t(4107542400) /* 1 Mar 2100 */,
                          std::time_t(0xFFFFFFFF), std::time_t(-1)})
        ExpectSameAsGmtime(t);
}

}  // namespace
