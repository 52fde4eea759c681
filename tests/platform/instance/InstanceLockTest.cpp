#include "platform/instance/InstanceLock.h"

#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <condition_variable>
#include <mutex>

namespace vorn::platform
{
namespace
{

using Result = InstanceLock::Result;

TEST(InstanceLockTest, OneHolderAtATimeAndTheFolderIsMade)
{
    const test::TempDir dir;
    const std::wstring folder = (dir.Path() / "not" / "yet").wstring();

    InstanceLock first;
    ASSERT_EQ(first.Acquire(folder, L"Game"), Result::Acquired);
    EXPECT_TRUE(dir.Exists("not/yet/Game.lock"));
    EXPECT_EQ(first.Acquire(folder, L"Game"), Result::Acquired);

    // A second open of the file stands for a second start of the program.
    InstanceLock second;
    EXPECT_EQ(second.Acquire(folder, L"Game"), Result::HeldElsewhere);
    EXPECT_FALSE(second.IsHeld());
    EXPECT_EQ(second.Acquire(folder, L"Other"), Result::Acquired);

    first.Release();
    EXPECT_EQ(second.Acquire(folder, L"Game"), Result::Acquired);
}

TEST(InstanceLockTest, UnwritableFolderFails)
{
    InstanceLock lock;
    EXPECT_EQ(lock.Acquire(L"/proc/no-such-folder", L"Game"), Result::Failed);
}

TEST(InstanceLockTest, RaiseRequestReachesTheListeningHolder)
{
    const test::TempDir dir;
    const std::wstring folder = dir.Path().wstring();

    // Nobody holds the lock, nobody listens.
    EXPECT_FALSE(InstanceLock::RequestRaise(folder, L"Game"));

    std::mutex lock;
    std::condition_variable arrived;
    int requests = 0;
    {
        InstanceLock holder;
        ASSERT_EQ(holder.Acquire(folder, L"Game"), Result::Acquired);
        // Held but not listening yet.
        EXPECT_FALSE(InstanceLock::RequestRaise(folder, L"Game"));
        ASSERT_TRUE(holder.Listen(
            [&]()
            {
                const std::lock_guard<std::mutex> guard(lock);
                ++requests;
                arrived.notify_all();
            }));
        EXPECT_FALSE(holder.Listen([]() {}));

        ASSERT_TRUE(InstanceLock::RequestRaise(folder, L"Game"));
        ASSERT_TRUE(InstanceLock::RequestRaise(folder, L"Game"));
        std::unique_lock<std::mutex> guard(lock);
        arrived.wait(guard, [&]() { return requests == 2; });
    }
    // The holder is gone: its pipe with it.
    EXPECT_FALSE(InstanceLock::RequestRaise(folder, L"Game"));
    EXPECT_FALSE(dir.Exists("Game.raise"));
}

TEST(InstanceLockTest, StaleRequestFileIsReplaced)
{
    const test::TempDir dir;
    // A plain file where the pipe belongs must neither take requests nor stop the holder.
    dir.Write("Game.raise", "junk");
    EXPECT_FALSE(InstanceLock::RequestRaise(dir.Path().wstring(), L"Game"));

    InstanceLock holder;
    ASSERT_EQ(holder.Acquire(dir.Path().wstring(), L"Game"), Result::Acquired);
    EXPECT_TRUE(holder.Listen([]() {}));
    EXPECT_TRUE(InstanceLock::RequestRaise(dir.Path().wstring(), L"Game"));
}

} // namespace
} // namespace vorn::platform
