#include "platform/crash/CrashHandler.h"

#include "tests/support/TempDir.h"
#include "tests/support/XScreen.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace vorn::platform
{
namespace
{

namespace fs = std::filesystem;

// Long enough for a loaded machine; a handler that hangs fails here.
constexpr auto kWatchdog = std::chrono::seconds(20);

struct Crash
{
    bool ended = false; // false: killed by the watchdog
    int signal = 0;     // the signal that ended it, 0 for an exit
    std::string errors;
};

std::string ReadAll(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// Runs the helper with no display, so that its box goes to stderr.
Crash RunHelper(const test::TempDir& dir, const std::vector<std::string>& extra, const fs::path& dumps = {})
{
    std::vector<std::string> arguments = {VORN_CRASH_HELPER, (dumps.empty() ? dir.Path() : dumps).string(),
                                          (dir / "game.log").string()};
    arguments.insert(arguments.end(), extra.begin(), extra.end());
    const std::string errors = (dir / "stderr.txt").string();
    const pid_t child = fork();
    if (child == 0)
    {
        // A group of its own, so that the watchdog ends a box with it.
        ::setpgid(0, 0);
        const int file = ::open(errors.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        if (file != -1)
            ::dup2(file, STDERR_FILENO);
        ::unsetenv("DISPLAY");
        ::unsetenv("WAYLAND_DISPLAY");
        std::vector<char*> argv;
        for (std::string& argument : arguments)
            argv.push_back(argument.data());
        argv.push_back(nullptr);
        ::execv(argv[0], argv.data());
        ::_exit(127);
    }
    Crash crash;
    if (child == -1)
        return crash;
    const auto deadline = std::chrono::steady_clock::now() + kWatchdog;
    int status = 0;
    for (;;)
    {
        if (::waitpid(child, &status, WNOHANG) == child)
        {
            crash.ended = true;
            break;
        }
        if (std::chrono::steady_clock::now() > deadline)
        {
            // The whole group: the helper and a box it started.
            ::kill(-child, SIGKILL);
            ::waitpid(child, &status, 0);
            break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    if (crash.ended && WIFSIGNALED(status))
        crash.signal = WTERMSIG(status);
    crash.errors = ReadAll(errors);
    return crash;
}

std::vector<fs::path> Dumps(const test::TempDir& dir)
{
    std::vector<fs::path> dumps;
    for (const fs::directory_entry& entry : fs::directory_iterator(dir.Path()))
    {
        if (entry.path().extension() == ".dmp")
            dumps.push_back(entry.path());
    }
    std::sort(dumps.begin(), dumps.end());
    return dumps;
}

// Each crash leaves a dump, the log lines and the box (on stderr here), and
// ends the process with its signal: a double free is caught inside malloc,
// where a fork would wait for ever for malloc's locks; a worker thread's
// overflow needs that thread's own alternate stack.
TEST(CrashHandlerTest, EachCrashLeavesADumpAndEnds)
{
    struct
    {
        const char* how;
        int signal;
    } const cases[] = {
        {"double-free", SIGABRT},
        {"abort", SIGABRT},
        {"fault", SIGSEGV},
        {"worker-overflow", SIGSEGV},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.how);
        test::TempDir dir;
        const Crash crash = RunHelper(dir, {c.how});
        ASSERT_TRUE(crash.ended) << "still running after the watchdog's time";
        EXPECT_EQ(crash.signal, c.signal) << crash.errors;
        const std::vector<fs::path> dumps = Dumps(dir);
        ASSERT_EQ(dumps.size(), 1u) << crash.errors;
        const std::string dump = ReadAll(dumps[0]);
        EXPECT_EQ(dump.rfind("Signal: " + std::to_string(c.signal) + " (", 0), 0u) << dump;
        EXPECT_NE(dump.find("Backtrace:\n"), std::string::npos) << dump;
        const std::string saved = "Crashdump saved to: " + dumps[0].string();
        EXPECT_NE(ReadAll(dir / "game.log").find("== !!! ==\r\n"), std::string::npos);
        EXPECT_NE(ReadAll(dir / "game.log").find(saved + "\r\n"), std::string::npos);
        EXPECT_NE(crash.errors.find("[Helper - Critical error] " + saved), std::string::npos) << crash.errors;
    }
}

// Naming the frames waits for the loader's lock, held here by a thread whose
// library never finishes loading: the backtrace is cut short and the rest goes on.
TEST(CrashHandlerTest, ACrashWhileALibraryLoadsStillEnds)
{
    test::TempDir dir;
    const Crash crash = RunHelper(dir, {"fault-while-loading"});
    ASSERT_TRUE(crash.ended) << "still running after the watchdog's time";
    EXPECT_EQ(crash.signal, SIGSEGV) << crash.errors;
    const std::vector<fs::path> dumps = Dumps(dir);
    ASSERT_EQ(dumps.size(), 1u) << crash.errors;
    const std::string dump = ReadAll(dumps[0]);
    EXPECT_NE(dump.find("Backtrace:\n"), std::string::npos) << dump;
    EXPECT_NE(dump.find("(backtrace cut short: not done within 5 s)\n"), std::string::npos) << dump;
    EXPECT_NE(ReadAll(dir / "game.log").find("Crashdump saved to: " + dumps[0].string() + "\r\n"),
              std::string::npos);
}

TEST(CrashHandlerTest, ASecondCrashTheSameDayKeepsTheFirstDump)
{
    test::TempDir dir;
    for (int run = 0; run < 2; ++run)
    {
        const Crash crash = RunHelper(dir, {"fault"});
        ASSERT_TRUE(crash.ended);
        EXPECT_EQ(crash.signal, SIGSEGV);
    }
    const std::vector<fs::path> dumps = Dumps(dir);
    ASSERT_EQ(dumps.size(), 2u);
    // The day's name first, then the same name with "_01".
    const std::string first = dumps[0].filename().string();
    const std::string second = dumps[1].filename().string();
    EXPECT_EQ(second, first.substr(0, first.size() - 4) + "_01.dmp");
}

// Past the day's "_99" the oldest dump of the day is written over, and the
// box and the log name it.
TEST(CrashHandlerTest, PastTheDaysLastNameTheOldestDumpIsWrittenOver)
{
    test::TempDir dir;
    const time_t now = time(nullptr);
    struct tm local;
    ASSERT_NE(localtime_r(&now, &local), nullptr);
    constexpr unsigned kOldest = 37;
    for (unsigned index = 0; index <= 99; ++index)
    {
        const fs::path path = dir / CrashDumpName("crash_", ".dmp", now, local.tm_gmtoff, index);
        dir.Write(path.filename().string(), "earlier");
        const auto age = std::chrono::hours(index == kOldest ? 20 : 10) - std::chrono::seconds(index);
        fs::last_write_time(path, fs::file_time_type::clock::now() - age);
    }
    const Crash crash = RunHelper(dir, {"fault"});
    ASSERT_TRUE(crash.ended);
    EXPECT_EQ(crash.signal, SIGSEGV);
    const std::vector<fs::path> dumps = Dumps(dir);
    ASSERT_EQ(dumps.size(), 100u);
    const fs::path written = dir / CrashDumpName("crash_", ".dmp", now, local.tm_gmtoff, kOldest);
    for (const fs::path& dump : dumps)
        EXPECT_EQ(ReadAll(dump).rfind("Signal: 11 (", 0) == 0, dump == written) << dump;
    const std::string saved = "Crashdump saved to: " + written.string();
    EXPECT_NE(ReadAll(dir / "game.log").find(saved + "\r\n"), std::string::npos);
    EXPECT_NE(crash.errors.find("[Helper - Critical error] " + saved), std::string::npos) << crash.errors;
}

// Past "_99" only a dump of the handler's own is written over: never a name
// that is a pipe (nobody reads it, the crash would wait for ever) nor another
// file's second name (that file would be emptied).
TEST(CrashHandlerTest, PastTheDaysLastNameOnlyADumpIsWrittenOver)
{
    test::TempDir dir;
    const time_t now = time(nullptr);
    struct tm local;
    ASSERT_NE(localtime_r(&now, &local), nullptr);
    const auto name = [&](unsigned index) { return dir / CrashDumpName("crash_", ".dmp", now, local.tm_gmtoff, index); };
    dir.Write("kept.sav", "a save");
    for (unsigned index = 0; index <= 99; ++index)
    {
        if (index == 0 || index > 2)
        {
            ASSERT_EQ(::mkfifo(name(index).c_str(), 0600), 0);
            continue;
        }
        if (index == 1)
            fs::create_hard_link(dir / "kept.sav", name(index));
        else
            dir.Write(name(index).filename().string(), "earlier");
        fs::last_write_time(name(index), fs::file_time_type::clock::now() - std::chrono::hours(10 - index));
    }
    Crash crash = RunHelper(dir, {"fault"});
    ASSERT_TRUE(crash.ended) << "still running after the watchdog's time";
    EXPECT_EQ(crash.signal, SIGSEGV);
    EXPECT_EQ(ReadAll(dir / "kept.sav"), "a save");
    EXPECT_EQ(ReadAll(name(2)).rfind("Signal: 11 (", 0), 0u);

    // Nothing of its own left to write over: no dump, and the box says so.
    fs::remove(name(2));
    ASSERT_EQ(::mkfifo(name(2).c_str(), 0600), 0);
    crash = RunHelper(dir, {"fault"});
    ASSERT_TRUE(crash.ended) << "still running after the watchdog's time";
    EXPECT_EQ(ReadAll(dir / "kept.sav"), "a save");
    EXPECT_NE(crash.errors.find("Its crash report could not be written to: "), std::string::npos) << crash.errors;
}

// No dump can be written (the folder is missing, or is a file): the box and the
// log still say what happened.
TEST(CrashHandlerTest, WithoutADumpTheBoxStillSaysWhatHappened)
{
    for (const char* folder : {"missing", "a-file"})
    {
        SCOPED_TRACE(folder);
        test::TempDir dir;
        dir.Write("a-file", "");
        const Crash crash = RunHelper(dir, {"fault"}, dir / folder);
        ASSERT_TRUE(crash.ended);
        EXPECT_EQ(crash.signal, SIGSEGV);
        const std::string said = "The game stopped at an error. Its crash report could not be written to: " +
                                 (dir / folder).string();
        EXPECT_NE(ReadAll(dir / "game.log").find("\t" + said + "/\r\n"), std::string::npos)
            << ReadAll(dir / "game.log");
        EXPECT_NE(crash.errors.find("[Helper - Critical error] " + said), std::string::npos) << crash.errors;
    }
}

// A log name that has become a pipe nobody reads: the handler must not wait for
// a reader, so the crash still ends with its dump.
TEST(CrashHandlerTest, ALogThatIsAPipeDoesNotHoldTheProcess)
{
    test::TempDir dir;
    ASSERT_EQ(::mkfifo((dir / "game.log").c_str(), 0600), 0);
    const Crash crash = RunHelper(dir, {"fault"});
    ASSERT_TRUE(crash.ended) << "still running after the watchdog's time";
    EXPECT_EQ(crash.signal, SIGSEGV);
    EXPECT_EQ(Dumps(dir).size(), 1u);
}

// A box that is never closed is ended after its time, with what it started,
// and so is the process.
TEST(CrashHandlerTest, ABoxLeftOpenDoesNotKeepTheProcess)
{
    test::TempDir dir;
    const std::string started = (dir / "started").string();
    dir.Write("box.sh", "#!/bin/sh\nsleep 600 &\necho $! > '" + started + "'\nwait\n");
    ASSERT_EQ(::chmod((dir / "box.sh").c_str(), 0700), 0);
    const Crash crash = RunHelper(dir, {"double-free", (dir / "box.sh").string(), "1"});
    ASSERT_TRUE(crash.ended);
    EXPECT_EQ(crash.signal, SIGABRT);
    EXPECT_EQ(Dumps(dir).size(), 1u);
    const pid_t sleeper = static_cast<pid_t>(std::atoi(ReadAll(started).c_str()));
    ASSERT_GT(sleeper, 0);
    // Gone, or a zombie left for its new parent to reap.
    const auto running = [&]
    {
        const std::string stat = ReadAll("/proc/" + std::to_string(sleeper) + "/stat");
        const size_t close = stat.rfind(')');
        return close != std::string::npos && close + 2 < stat.size() && stat[close + 2] != 'Z';
    };
    const auto deadline = std::chrono::steady_clock::now() + kWatchdog;
    while (running() && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    EXPECT_FALSE(running());
}

// On a real X server, a crash under a full-screen window kept on top (the
// helper's magenta one, as the game's): a second after the fault the box is
// what the screen shows where the box is, with a window manager and without.
constexpr const char* kBoxOnXVariable = "VORN_CRASH_BOX_ON_X";

std::string BoxOnX(const std::string& windowManager, const std::string& folder)
{
    pid_t manager = -1;
    if (windowManager == "openbox")
    {
        manager = fork();
        if (manager == 0)
        {
            ::execlp("openbox", "openbox", "--sm-disable", static_cast<char*>(nullptr));
            ::_exit(127);
        }
        std::this_thread::sleep_for(std::chrono::seconds(1));
    }
    const std::string out = folder + "/out.txt";
    const std::string command = std::string("'") + VORN_CRASH_HELPER + "' '" + folder + "' '" + folder +
                                "/game.log' fault-full-screen '' 5 > '" + out + "' 2>&1 &";
    if (std::system(command.c_str()) != 0)
        return "the helper did not start";
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(15);
    while (ReadAll(out).find("window up") == std::string::npos)
    {
        if (std::chrono::steady_clock::now() > deadline)
            return "the helper's window did not come up: " + ReadAll(out);
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    // A loaded machine may take a while to map and draw the box: looked at
    // until it shows or the time is up. A box kept under the game's window
    // never shows, however long it is looked at.
    const auto judge = [&]() -> std::string
    {
        std::string reason;
        test::XWindowPlace box;
        test::XScreenPicture screen;
        if (!test::FindXWindow("Helper - Critical error", box, reason) ||
            !test::ReadXScreen(folder + "/screen.xwd", screen, reason))
            return windowManager + ": " + reason;
        int compared = 0, magenta = 0;
        for (int32_t y = box.y + 2; y < box.y + box.height - 2; y += 4)
        {
            for (int32_t x = box.x + 2; x < box.x + box.width - 2; x += 4)
            {
                ++compared;
                magenta += screen.At(x, y) == 0xFFFF00FFu ? 1 : 0;
            }
        }
        if (compared < 20)
            return windowManager + ": a box of " + std::to_string(box.width) + "x" + std::to_string(box.height);
        if (magenta * 4 > compared)
            return windowManager + ": the game's window hides the box (" + std::to_string(magenta) + " of " +
                   std::to_string(compared) + " pixels of it are the game's)";
        return "";
    };
    std::this_thread::sleep_for(std::chrono::seconds(1));
    const auto shown = std::chrono::steady_clock::now() + std::chrono::seconds(15);
    std::string failure = judge();
    while (!failure.empty() && std::chrono::steady_clock::now() < shown)
    {
        std::this_thread::sleep_for(std::chrono::milliseconds(250));
        failure = judge();
    }
    if (manager > 0)
        ::kill(manager, SIGTERM);
    return failure;
}

TEST(CrashHandlerTest, TheBoxIsSeenOverAFullScreenWindow)
{
    if (const char* const manager = std::getenv(kBoxOnXVariable))
    {
        const std::string failure = BoxOnX(manager, std::getenv("VORN_CRASH_BOX_FOLDER"));
        std::fprintf(stderr, "%s\n", failure.empty() ? "box on X" : failure.c_str());
        std::fflush(stderr);
        std::_Exit(failure.empty() ? 0 : 1);
    }
    if (std::system("command -v xvfb-run >/dev/null 2>&1 && command -v xwd >/dev/null 2>&1 && "
                    "command -v xwininfo >/dev/null 2>&1 && command -v openbox >/dev/null 2>&1") != 0)
    {
        GTEST_SKIP() << "no xvfb-run, xwd, xwininfo or openbox here (scripts/deps installs them)";
    }
    const std::string self = fs::read_symlink("/proc/self/exe").string();
    for (const char* manager : {"none", "openbox"})
    {
        test::TempDir dir;
        const std::string command = std::string("xvfb-run -a -n 171 -s '-screen 0 800x600x24' env ") +
                                    kBoxOnXVariable + "=" + manager + " VORN_CRASH_BOX_FOLDER='" +
                                    dir.Path().string() + "' SDL_VIDEODRIVER=x11 timeout 60 '" + self +
                                    "' --gtest_filter=CrashHandlerTest.TheBoxIsSeenOverAFullScreenWindow > '" +
                                    (dir / "run.txt").string() + "' 2>&1";
        const int status = std::system(command.c_str());
        const std::string output = ReadAll(dir / "run.txt");
        EXPECT_TRUE(status == 0 && output.find("box on X") != std::string::npos) << manager << ":\n" << output;
        EXPECT_EQ(Dumps(dir).size(), 1u) << manager;
    }
}

TEST(CrashDumpNameTest, ATakenNameGetsAnIndexBeforeTheExtension)
{
    EXPECT_EQ(CrashDumpName("crash_", ".dmp", 1709164800, 0, 1), "crash_2024.02.29_01.dmp");
    EXPECT_EQ(CrashDumpName("crash_", ".dmp", 1709164800, 0, 99), "crash_2024.02.29_99.dmp");
}

// The per-thread stack goes and the one before comes back.
TEST(ThreadCrashStackTest, PutsBackTheThreadsStack)
{
    std::thread thread(
        []
        {
            stack_t before;
            ASSERT_EQ(::sigaltstack(nullptr, &before), 0);
            {
                ThreadCrashStack stack;
                stack_t during;
                ASSERT_EQ(::sigaltstack(nullptr, &during), 0);
                EXPECT_EQ(during.ss_flags & SS_DISABLE, 0);
                EXPECT_GE(during.ss_size, 64u * 1024u);
            }
            stack_t after;
            ASSERT_EQ(::sigaltstack(nullptr, &after), 0);
            EXPECT_EQ(after.ss_flags & SS_DISABLE, before.ss_flags & SS_DISABLE);
            if ((before.ss_flags & SS_DISABLE) == 0)
            {
                EXPECT_EQ(after.ss_sp, before.ss_sp);
            }
        });
    thread.join();
}

} // namespace
} // namespace vorn::platform
