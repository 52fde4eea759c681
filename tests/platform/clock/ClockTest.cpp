/*
 * Checks that MonotonicMilliseconds is positive and never decreases over a thousand reads, and
 * that LocalDate fills each date field within its calendar range.
 */
#include "platform/clock/Clock.h"

#include <gtest/gtest.h>

namespace vorn::platform
{
namespace
{

TEST(ClockTest, MonotonicClockNeverGoesBack)
{
    double previous = MonotonicMilliseconds();
    EXPECT_GT(previous, 0.0);
    for (int i = 0; i < 1000; ++i)
    {
        const double now = MonotonicMilliseconds();
        ASSERT_GE(now, previous);
        previous = now;
    }
}

TEST(ClockTest, LocalDateFieldsAreInRange)
{
    LocalDateFields date;
    ASSERT_TRUE(LocalDate(date));
    EXPECT_GE(date.year, 2000);
    EXPECT_GE(date.month, 1);
    EXPECT_LE(date.month, 12);
    EXPECT_GE(date.day, 1);
    EXPECT_LE(date.day, 31);
    EXPECT_GE(date.hour, 0);
    EXPECT_LE(date.hour, 23);
    EXPECT_LE(date.minute, 59);
    // 60 leaves room for a leap second.
    EXPECT_LE(date.second, 60);
    EXPECT_LE(date.weekDay, 6);
    // 365 allows a leap year's last day when days are counted from zero.
    EXPECT_LE(date.yearDay, 365);
}

} // namespace
} // namespace vorn::platform
