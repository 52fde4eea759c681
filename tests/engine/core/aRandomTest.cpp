/*
 * Checks the seeded random functions: a seed must replay its sequence, plain draws must stay
 * within 0 and kRandomMax, and RandomFloat must stay within its bounds.
 */
#include "engine/core/aRandom.h"

#include <gtest/gtest.h>

namespace vorn
{
namespace
{

TEST(aRandomTest, SeededSequenceIsTheClassicFifteenBitOne)
{
    // The classic generator seeded with 1 starts 41, 18467, 6334, 26500.
    SeedRandom(1);
    EXPECT_EQ(Random(), 41);
    EXPECT_EQ(Random(), 18467);
    EXPECT_EQ(Random(), 6334);
    EXPECT_EQ(Random(), 26500);

    // Seeding again with the same value restarts the sequence, so its first draw repeats.
    SeedRandom(12345);
    const int32_t first = Random();
    SeedRandom(12345);
    EXPECT_EQ(Random(), first);
}

TEST(aRandomTest, DrawsStayInRangeAndFloatsSpanTheirBounds)
{
    SeedRandom(7);
    for (int i = 0; i < 10000; ++i)
    {
        const int32_t value = Random();
        ASSERT_GE(value, 0);
        ASSERT_LE(value, kRandomMax);
        const float f = RandomFloat(-2.0f, 3.0f);
        ASSERT_GE(f, -2.0f);
        ASSERT_LE(f, 3.0f);
    }
    // Equal bounds give that bound back exactly.
    EXPECT_EQ(RandomFloat(4.5f, 4.5f), 4.5f);
}

} // namespace
} // namespace vorn
