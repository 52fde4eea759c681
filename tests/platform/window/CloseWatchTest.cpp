// The watch that ends a close whose frame does not end, each case in a child
// process of its own (the watch ends the process it runs in): the main thread
// of the child is held as a frame can be, in work the watch cannot interrupt.
#include "platform/window/CloseWatch.h"

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <ctime>
#include <string>
#include <thread>

#include <sys/wait.h>
#include <unistd.h>

namespace vorn::platform
{
namespace
{

constexpr int kEndedBusy = 7;
constexpr int kEndedItself = 3;

int g_told = -1;

void TellWhy(const char* why)
{
    const std::string line = std::string(why) + "\n";
    if (::write(g_told, line.data(), line.size()) < 0)
        return;
}

double ThreadSeconds()
{
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) * 1e-9;
}

// Work in C that no check reaches.
void Spin(const double seconds)
{
    const double end = ThreadSeconds() + seconds;
    volatile unsigned sink = 0;
    while (ThreadSeconds() < end)
        sink = sink + 1;
}

struct WatchCase
{
    const char* name;
    CloseBounds bounds;
    void (*held)(); // the main thread after the request; returning ends the child itself
    int code;
    const char* told; // a part of what the handler and the child wrote; null: nothing was written
    int signal = SIGTERM; // the request
};

const WatchCase kCases[] = {
    // Processor time past the frame's bound.
    {"WorkInC", {0.3, 30.0, 30.0, 30.0}, [] { Spin(60.0); }, kEndedBusy, "processor time"},
    // A frame that waits uses no processor time: the wall-time bound ends it.
    {"Waiting", {30.0, 0.5, 30.0, 30.0}, [] { std::this_thread::sleep_for(std::chrono::seconds(60)); }, kEndedBusy,
     "within 0.5 seconds"},
    // A hangup (the terminal closed) asks for the close as a termination does.
    {"Hangup", {0.3, 30.0, 30.0, 30.0}, [] { Spin(60.0); }, kEndedBusy, "processor time", SIGHUP},
    // A file being written is finished before the end.
    {"WhileAFileIsWritten", {0.2, 30.0, 30.0, 30.0},
     []
     {
         {
             const FileWriteHold hold;
             Spin(0.6);
             TellWhy("written whole");
         }
         Spin(60.0);
     },
     kEndedBusy, "written whole\nthe frame went on"},
    // A frame that ends in time: the close runs and ends the process itself,
    // and a second request changes nothing.
    {"FrameEndsInTime", {0.5, 30.0, 3.0, 10.0},
     []
     {
         Spin(0.1);
         NoteFrameEnds();
         NoteCloseBegins();
         ::raise(SIGTERM);
         Spin(0.2);
         NoteCloseSaved();
         // After its save, the close may wait for the player as long as it likes.
         Spin(1.0);
         ::_exit(kEndedItself);
     },
     kEndedItself, nullptr},
    // The close's own save held in work in C, and a second request during it:
    // the save is bounded as a frame is, from the close's start.
    {"TheClosesSaveHeld", {30.0, 30.0, 0.5, 30.0},
     []
     {
         NoteFrameEnds();
         NoteCloseBegins();
         ::raise(SIGTERM);
         Spin(60.0);
     },
     kEndedBusy, "its save went on past"},
};

class CloseWatchTest : public testing::TestWithParam<WatchCase>
{
};

TEST_P(CloseWatchTest, TheProcessEndsOnlyPastTheFramesBound)
{
    const WatchCase& watch = GetParam();
    int told[2];
    ASSERT_EQ(::pipe(told), 0);
    const auto start = std::chrono::steady_clock::now();
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0)
    {
        ::close(told[0]);
        g_told = told[1];
        StartCloseWatch();
        SetCloseBounds(watch.bounds);
        SetBusyCloseHandler(&TellWhy, kEndedBusy);
        NoteFrameBegins();
        ::raise(watch.signal);
        watch.held();
        ::_exit(0);
    }
    ::close(told[1]);
    std::string text;
    char bytes[256];
    for (ssize_t got; (got = ::read(told[0], bytes, sizeof bytes)) > 0;)
        text.append(bytes, static_cast<size_t>(got));
    ::close(told[0]);
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    ASSERT_TRUE(WIFEXITED(status)) << status;
    EXPECT_EQ(WEXITSTATUS(status), watch.code);
    if (watch.told == nullptr)
        EXPECT_TRUE(text.empty()) << text;
    else
        EXPECT_NE(text.find(watch.told), std::string::npos) << text;
    // Far below the minute the held thread would take; the margin is for sanitizers and load.
    EXPECT_LT(seconds, 20.0);
}

INSTANTIATE_TEST_SUITE_P(Cases, CloseWatchTest, testing::ValuesIn(kCases),
                         [](const testing::TestParamInfo<WatchCase>& info) { return std::string(info.param.name); });

} // namespace
} // namespace vorn::platform
