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
