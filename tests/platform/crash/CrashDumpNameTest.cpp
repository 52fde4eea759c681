#include "platform/crash/CrashHandler.h"

#include <gtest/gtest.h>

namespace vorn::platform
{
namespace
{

TEST(CrashDumpNameTest, LocalDateOfTheCrash)
{
    struct
    {
        long long unixSeconds;
        long offset;
        const char* name;
    } const cases[] = {
        {0, 0, "crash_1970.01.01.dmp"},
        {1709164800, 0, "crash_2024.02.29.dmp"},     // leap day, midnight UTC
        {1709164799, 0, "crash_2024.02.28.dmp"},     // a second before
        {1709164799, 3600, "crash_2024.02.29.dmp"},  // east of UTC it is the next day already
        {1709164800, -3600, "crash_2024.02.28.dmp"}, // west of UTC still the day before
        {1735689599, 0, "crash_2024.12.31.dmp"},
        {1735689600, 0, "crash_2025.01.01.dmp"},
        {4107542400, 0, "crash_2100.03.01.dmp"}, // 2100 is no leap year
        {-1, 0, "crash_1969.12.31.dmp"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(CrashDumpName("crash_", ".dmp", c.unixSeconds, c.offset), c.name) << c.unixSeconds;
}

} // namespace
} // namespace vorn::platform
