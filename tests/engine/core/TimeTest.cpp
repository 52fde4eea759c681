/*
 * Checks the time service and the stopwatch. WinTime reduces a processor mask to its lowest set
 * bit, with an empty mask mapped to the first processor, and is the ITime instance only while it
 * lives. Its millisecond clock never goes back, and its local date stays in range. The aStopwatch
 * cases drive a manual clock to check rounding, a clock that goes back, 32-bit wrap, and running
 * with no time service at all.
 */
#include "engine/core/ITime.h"
#include "engine/core/WinTime.h"
#include "engine/core/aStopwatch.h"
#include "tests/support/Doubles.h"

#include <gtest/gtest.h>

namespace vorn
{
namespace
{

TEST(WinTimeTest, AffinityIsTheLowestAllowedProcessor)
{
    const struct
    {
        uint32_t mask;
        // Worked values: 0x0C has bits 2 and 3 set, so 0x4 is expected; 0x30 gives 0x10; an empty
        // mask still gives 0x1.
        uint32_t expected;
    } cases[] = {
        {0x0Cu, 0x4u}, {0x0u, 0x1u}, {0x1u, 0x1u}, {0xFFFFFFFFu, 0x1u}, {0x80000000u, 0x80000000u}, {0x30u, 0x10u},
    };
    for (const auto& c : cases)
        EXPECT_EQ(WinTime::LowestProcessor(c.mask), c.expected) << std::hex << c.mask;
}

TEST(WinTimeTest, IsTheTimeServiceWhileItLives)
{
    EXPECT_EQ(ITime::GetInstance(), nullptr);
    {
        WinTime time;
        EXPECT_EQ(ITime::GetInstance(), &time);
        const uint32_t affinity = time.GetAffinity();
        EXPECT_NE(affinity, 0u);
        // x & (x - 1) clears the lowest set bit, so zero means exactly one bit: 0x4 & 0x3 = 0, but
        // 0xC & 0xB = 0x8.
        EXPECT_EQ(affinity & (affinity - 1), 0u); // one bit

        const double first = time.GetMilliseconds();
        const double second = time.GetMilliseconds();
        EXPECT_GE(second, first);

        aDate date;
        // An impossible month, so the range checks below prove GetLocalDate wrote the field.
        date.month = -1;
        time.GetLocalDate(date);
        EXPECT_GE(date.month, 1);
        EXPECT_LE(date.month, 12);
        EXPECT_GE(date.year, 2000);
        EXPECT_GE(date.day, 1);
        EXPECT_LE(date.day, 31);
        EXPECT_LE(date.hour, 23);
        EXPECT_LE(date.weekDay, 6);
        EXPECT_LE(date.yearDay, 365);
    }
    EXPECT_EQ(ITime::GetInstance(), nullptr);
}

TEST(aStopwatchTest, RoundsElapsedMillisecondsToNearest)
{
    test::ManualClock clock;
    aStopwatch watch;
    clock.Set(100.0);
    watch.Start();
    // Measured from the start at 100.0: 101.4 is 1.4 ms and rounds to 1, 101.5 rounds to 2, and
    // 99.0 lies before the start and gives 0 rather than a huge unsigned count.
    const struct
    {
        double now;
        uint32_t ms;
    } cases[] = {
        {101.4, 1}, {101.5, 2}, {100.0, 0}, {100.49, 0}, {1100.0, 1000}, {99.0, 0}, // a clock that went back
    };
    for (const auto& c : cases)
    {
        clock.Set(c.now);
        EXPECT_EQ(watch.GetElapsedMs(), c.ms) << c.now;
    }
    clock.Set(1600.0);
    // 1600.0 - 100.0 = 1500 ms, that is 1.5 s.
    EXPECT_FLOAT_EQ(watch.GetElapsedSeconds(), 1.5f);
}

TEST(aStopwatchTest, NeverStartedMeasuresFromTheClockOrigin)
{
    test::ManualClock clock;
    clock.Set(5000.4);
    aStopwatch watch;
    // With no Start the origin is 0, so 5000.4 rounds to 5000.
    EXPECT_EQ(watch.GetElapsedMs(), 5000u);
    clock.Set(10.0);
    watch.Start();
    // Reset after Start measures from the origin again, so the clock's 10.0 reads as 10.
    watch.Reset();
    EXPECT_EQ(watch.GetElapsedMs(), 10u);
    // Past 32 bits the count wraps instead of being undefined.
    clock.Set(4294967296.0 + 7.0);
    EXPECT_EQ(watch.GetElapsedMs(), 7u);
}

TEST(aStopwatchTest, WorksWithoutATimeService)
{
    // The WinTime test above must already have dropped its instance.
    ASSERT_EQ(ITime::GetInstance(), nullptr);
    aStopwatch watch;
    watch.Start();
    // The real clock gives no exact value; an hour only rules out garbage.
    EXPECT_LT(watch.GetElapsedMs(), 60u * 60u * 1000u);
    EXPECT_GE(watch.GetElapsedSeconds(), 0.0f);
}

} // namespace
} // namespace vorn
