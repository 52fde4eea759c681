#include "engine/core/aMemoryAccount.h"

#include "tests/support/LogCapture.h"
#include "tests/support/MemoryTotal.h"

#include <gtest/gtest.h>

#include <thread>
#include <vector>

namespace vorn
{
namespace
{

TEST(aMemoryAccount, ChargesHoldTheirBytesUntilTheyGoAndARefusalNamesTheFile)
{
    test::MemoryTotal total(1000);
    test::LogCapture log;
    const uint64_t before = aMemoryAccount::GetUsed();
    {
        aMemoryCharge first;
        EXPECT_TRUE(first.Grow(600, L"a.png", L"a picture's pixels", L"Caller()."));
        aMemoryCharge moved = std::move(first);
        EXPECT_EQ(first.GetBytes(), 0u);
        EXPECT_FALSE(moved.Grow(401, L"b.png", L"a picture's pixels", L"Caller()."));
        EXPECT_EQ(moved.GetBytes(), 600u);
        EXPECT_TRUE(moved.TryGrow(400));
        EXPECT_EQ(aMemoryAccount::GetUsed(), before + 1000);
        moved.Shrink(5000);
        EXPECT_EQ(moved.GetBytes(), 0u);
        EXPECT_TRUE(moved.TryGrow(300));
    }
    EXPECT_EQ(aMemoryAccount::GetUsed(), before);
    ASSERT_EQ(log.Lines().size(), 1u);
    EXPECT_EQ(log.Lines()[0].rfind(L"Caller(). \"b.png\": a picture's pixels of 401 bytes refused", 0), 0u)
        << log.Lines()[0];
}

// A charge that grows a step at a time takes what fits exactly when its step
// does not: Cover asked for its whole MiB near the total and refused bytes
// that fit. Only the exact bytes' refusal is told, and its name is made then.
TEST(aMemoryAccount, AChargeInStepsTakesWhatFitsWhenItsStepDoesNot)
{
    test::MemoryTotal total(3000);
    test::LogCapture log;
    aMemoryCharge charge;
    int named = 0;
    const auto what = [&named]
    {
        ++named;
        return std::wstring(L"a store's values");
    };
    EXPECT_TRUE(charge.CoverInSteps(10, 1000, L"s.dat", what, L"Caller()."));
    EXPECT_EQ(charge.GetBytes(), 1000u);
    EXPECT_TRUE(charge.CoverInSteps(900, 1000, L"s.dat", what, L"Caller()."));
    EXPECT_EQ(charge.GetBytes(), 1000u);
    EXPECT_EQ(named, 0);
    // The step of 1000 does not fit past 2000; the 500 asked for do.
    EXPECT_TRUE(charge.CoverInSteps(2500, 1000, L"s.dat", what, L"Caller()."));
    EXPECT_EQ(charge.GetBytes(), 2500u);
    EXPECT_FALSE(charge.CoverInSteps(3001, 1000, L"s.dat", what, L"Caller()."));
    EXPECT_EQ(charge.GetBytes(), 2500u);
    ASSERT_EQ(log.Lines().size(), 1u);
    EXPECT_EQ(log.Lines()[0].rfind(L"Caller(). \"s.dat\": a store's values of 501 bytes refused", 0), 0u)
        << log.Lines()[0];
    // Given back past a step over what is held, not at each small change.
    charge.TrimTo(1200, 1000);
    EXPECT_EQ(charge.GetBytes(), 2500u);
    charge.TrimTo(400, 1000);
    EXPECT_EQ(charge.GetBytes(), 1400u);
    // Cover is the same in steps of a MiB: bytes that fit are taken.
    aMemoryCharge covered;
    EXPECT_TRUE(covered.Cover(1000, L"s.dat", L"subtitles", L"Caller()."));
    EXPECT_EQ(covered.GetBytes(), 1000u);
}

TEST(aMemoryAccount, ThreadsNeverTakeMoreThanTheTotal)
{
    test::MemoryTotal total(64 * 1000);
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t)
        threads.emplace_back(
            []
            {
                for (int i = 0; i < 20000; ++i)
                    if (aMemoryAccount::TryReserve(1000))
                        aMemoryAccount::Release(1000);
            });
    for (std::thread& thread : threads)
        thread.join();
    EXPECT_LE(total.PeakGrowth(), 64u * 1000);
}

} // namespace
} // namespace vorn
