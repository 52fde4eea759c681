#include "platform/instance/InstanceLock.h"

#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <condition_variable>
#include <cstdlib>
#include <filesystem>
#include <fcntl.h>
#include <mutex>
#include <optional>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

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

// Sets an environment variable (or clears it) for one test.
class ScopedEnv
{
public:
    ScopedEnv(const char* name, const char* value) : m_name(name)
    {
        if (const char* old = ::getenv(name))
            m_old = old;
        if (value != nullptr)
            ::setenv(name, value, 1);
        else
            ::unsetenv(name);
    }
    ~ScopedEnv()
    {
        if (m_old)
            ::setenv(m_name.c_str(), m_old->c_str(), 1);
        else
            ::unsetenv(m_name.c_str());
    }

private:
    std::string m_name;
    std::optional<std::string> m_old;
};

// A folder that cannot hold the lock must not let two copies run: both take it
// in the runtime folder, or else in a private folder in the temporary folder.
TEST(InstanceLockTest, AFolderThatCannotHoldTheLockFallsBackToTheRuntimeFolder)
{
    const test::TempDir dir;
    const test::TempDir runtime;
    const test::TempDir temp;
    // The lock's name taken by a folder, and a folder that cannot be made.
    ASSERT_TRUE(std::filesystem::create_directory(dir / "Game.lock"));
    const std::wstring unusable[] = {dir.Path().wstring(), L"/proc/no-such-folder"};
    struct
    {
        const char* runtime;
        std::string lockFolder;
    } const places[] = {
        {runtime.Path().c_str(), runtime.Path().string()},
        {nullptr, (temp / ("vorn-" + std::to_string(::geteuid()))).string()},
    };
    for (const auto& place : places)
    {
        const ScopedEnv runtimeEnv("XDG_RUNTIME_DIR", place.runtime);
        const ScopedEnv tempEnv("TMPDIR", temp.Path().c_str());
        for (const std::wstring& folder : unusable)
        {
            SCOPED_TRACE(place.lockFolder);
            InstanceLock first;
            ASSERT_EQ(first.Acquire(folder, L"Game"), Result::Acquired);
            EXPECT_TRUE(std::filesystem::is_regular_file(place.lockFolder + "/Game.lock"));
            InstanceLock second;
            EXPECT_EQ(second.Acquire(folder, L"Game"), Result::HeldElsewhere);

            // The holder is found there too.
            ASSERT_TRUE(first.Listen([]() {}));
            EXPECT_TRUE(InstanceLock::RequestRaise(folder, L"Game"));
        }
    }
    struct stat info;
    ASSERT_EQ(::stat(places[1].lockFolder.c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0700u);
}

// A copy took the lock in the runtime folder while the user's folder could not
// hold it; once the folder can, a later start must not run beside that copy.
TEST(InstanceLockTest, ALockHeldInTheRuntimeFolderStillCountsOnceTheFolderCanHoldIt)
{
    const test::TempDir dir;
    const test::TempDir runtime;
    const ScopedEnv runtimeEnv("XDG_RUNTIME_DIR", runtime.Path().c_str());
    ASSERT_TRUE(std::filesystem::create_directory(dir / "Game.lock"));
    InstanceLock first;
    ASSERT_EQ(first.Acquire(dir.Path().wstring(), L"Game"), Result::Acquired);
    ASSERT_TRUE(std::filesystem::is_regular_file(runtime / "Game.lock"));
    ASSERT_TRUE(std::filesystem::remove(dir / "Game.lock"));

    InstanceLock second;
    EXPECT_EQ(second.Acquire(dir.Path().wstring(), L"Game"), Result::HeldElsewhere);
    EXPECT_FALSE(second.IsHeld());
    first.Release();
    EXPECT_EQ(second.Acquire(dir.Path().wstring(), L"Game"), Result::Acquired);
    EXPECT_TRUE(std::filesystem::is_regular_file(dir / "Game.lock"));

    // The runtime folder may be the folder itself: the holder's own lock is no other copy.
    second.Release();
    const ScopedEnv sameEnv("XDG_RUNTIME_DIR", dir.Path().c_str());
    EXPECT_EQ(first.Acquire(dir.Path().wstring(), L"Game"), Result::Acquired);
    EXPECT_EQ(second.Acquire(dir.Path().wstring(), L"Game"), Result::HeldElsewhere);
}

// A copy holds the lock in the user's folder, then that folder (or its disk)
// can no longer be written: a later start must still find the lock there
// rather than take a second one in the runtime folder.
TEST(InstanceLockTest, ALockFileThatCanNoLongerBeWrittenStillHoldsTheLock)
{
    GTEST_FLAG_SET(death_test_style, "fast");
    EXPECT_EXIT(
        {
            // Permissions bind only a user other than root.
            if (::geteuid() == 0 && (::setgid(65534) != 0 || ::setuid(65534) != 0))
                std::_Exit(10);
            char folderName[] = "/tmp/vorn-lock-test-XXXXXX";
            char runtimeName[] = "/tmp/vorn-lock-runtime-XXXXXX";
            if (::mkdtemp(folderName) == nullptr || ::mkdtemp(runtimeName) == nullptr)
                std::_Exit(11);
            ::setenv("XDG_RUNTIME_DIR", runtimeName, 1);
            const std::wstring folder = std::filesystem::path(folderName).wstring();
            const std::string lockName = std::string(folderName) + "/Game.lock";
            int code = 0;
            {
                InstanceLock first;
                if (first.Acquire(folder, L"Game") != Result::Acquired)
                    code = 12;
                ::chmod(lockName.c_str(), 0400);
                ::chmod(folderName, 0500);
                InstanceLock second;
                if (code == 0 && second.Acquire(folder, L"Game") != Result::HeldElsewhere)
                    code = 1;
                // Once the first copy ends, the next takes the lock where it is.
                first.Release();
                if (code == 0 && second.Acquire(folder, L"Game") != Result::Acquired)
                    code = 2;
                InstanceLock third;
                if (code == 0 && third.Acquire(folder, L"Game") != Result::HeldElsewhere)
                    code = 3;
            }
            ::chmod(folderName, 0700);
            ::unlink(lockName.c_str());
            ::rmdir(folderName);
            ::unlink((std::string(runtimeName) + "/Game.lock").c_str());
            ::rmdir(runtimeName);
            std::_Exit(code);
        },
        ::testing::ExitedWithCode(0), "");
}

// The request pipe is opened by name: a link there (to another program's pipe,
// or to anything else) is not written through.
TEST(InstanceLockTest, ARaiseRequestDoesNotFollowALink)
{
    const test::TempDir dir;
    const test::TempDir elsewhere;
    ASSERT_TRUE(elsewhere.MakeFifo("pipe"));
    // Someone reading the pipe the link points to.
    const int reader = ::open((elsewhere / "pipe").c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    ASSERT_NE(reader, -1);
    std::filesystem::create_symlink(elsewhere / "pipe", dir / "Game.raise");
    const ScopedEnv runtimeEnv("XDG_RUNTIME_DIR", elsewhere.Path().c_str());
    EXPECT_FALSE(InstanceLock::RequestRaise(dir.Path().wstring(), L"Game"));
    char byte = 0;
    EXPECT_EQ(::read(reader, &byte, 1), 0);
    ::close(reader);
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
