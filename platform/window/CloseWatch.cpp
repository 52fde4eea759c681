#include "platform/window/CloseWatch.h"

#include "platform/window/WindowSystem.h"

#include <atomic>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <ctime>
#include <functional>
#include <iterator>
#include <thread>

#include <fcntl.h>
#include <poll.h>
#include <pthread.h>
#include <unistd.h>

namespace vorn::platform
{

namespace
{

// A hangup (the terminal the game was started from closed) asks for a close as
// a termination does, not for an end without saving.
constexpr int kWatchedSignals[] = {SIGTERM, SIGINT, SIGHUP};
// How often the watch looks at the frame once a close waits for it.
constexpr int kLookMs = 5;

int g_wake[2] = {-1, -1};
std::atomic<int> g_signals{0};
std::atomic<bool> g_asked{false};
std::atomic<bool> g_requested{false};
std::atomic<bool> g_closeBegun{false};
// The main thread's processor time when its frame began, in nanoseconds; -1 between frames.
std::atomic<int64_t> g_frameCpuStart{-1};
int g_frameDepth = 0;
clockid_t g_mainClock = CLOCK_THREAD_CPUTIME_ID;
std::atomic<double> g_frameCpuBound{CloseBounds{}.frameCpuSeconds};
std::atomic<double> g_wallBound{CloseBounds{}.wallSeconds};
std::atomic<double> g_saveCpuBound{CloseBounds{}.saveCpuSeconds};
std::atomic<double> g_saveWallBound{CloseBounds{}.saveWallSeconds};
// The close's own save, watched as a frame from the close's start until it has saved.
std::atomic<bool> g_saveWatched{false};
std::atomic<int64_t> g_closeCpuStart{-1};
std::atomic<int64_t> g_closeWallStart{0};
std::atomic<BusyCloseHandler> g_busyHandler{nullptr};
std::atomic<int> g_busyExitCode{0};
std::atomic<int> g_stateWork{0};

std::recursive_mutex& PWriteGate()
{
    static std::recursive_mutex gate;
    return gate;
}

int64_t PNanoseconds(const clockid_t clock)
{
    timespec now{};
    if (::clock_gettime(clock, &now) != 0)
        return -1;
    return static_cast<int64_t>(now.tv_sec) * 1'000'000'000 + now.tv_nsec;
}

extern "C" void PNoteCloseSignal(int)
{
    const int saved = errno;
    g_signals.fetch_add(1);
    const char byte = 1;
    if (::write(g_wake[1], &byte, 1) < 0)
    {
        // The watch also looks at the count each time it wakes.
    }
    errno = saved;
}

// Why the frame a close waits for is past its bound; null while it is within it.
const char* PPastBound(const std::chrono::steady_clock::time_point requested, char (&text)[160])
{
    const int64_t start = g_frameCpuStart.load();
    if (start < 0)
        return nullptr;
    const int64_t now = PNanoseconds(g_mainClock);
    const double cpu = now >= start ? static_cast<double>(now - start) * 1e-9 : 0.0;
    const double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - requested).count();
    if (cpu > g_frameCpuBound.load())
        std::snprintf(text, sizeof text, "the frame went on past %g seconds of processor time",
                      g_frameCpuBound.load());
    else if (wall > g_wallBound.load())
        std::snprintf(text, sizeof text, "the frame did not end within %g seconds of the request",
                      g_wallBound.load());
    else
        return nullptr;
    return text;
}

int64_t PWallNanoseconds()
{
    return std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

// Why the close's own save is past the bound of a frame; null while it is within it.
const char* PSavePastBound(char (&text)[160])
{
    if (!g_saveWatched.load())
        return nullptr;
    const int64_t start = g_closeCpuStart.load();
    const int64_t now = PNanoseconds(g_mainClock);
    const double cpu = start >= 0 && now >= start ? static_cast<double>(now - start) * 1e-9 : 0.0;
    const double wall = static_cast<double>(PWallNanoseconds() - g_closeWallStart.load()) * 1e-9;
    if (cpu > g_saveCpuBound.load())
        std::snprintf(text, sizeof text, "its save went on past %g seconds of processor time",
                      g_saveCpuBound.load());
    else if (wall > g_saveWallBound.load())
        std::snprintf(text, sizeof text, "its save did not end within %g seconds", g_saveWallBound.load());
    else
        return nullptr;
    return text;
}

// Takes the write gate (a file being written is finished first; none is begun
// after) and ends the process, unless the bound no longer holds.
void PEndIfStillPast(const std::function<const char*(char (&)[160])>& past)
{
    char text[160];
    if (past(text) == nullptr)
        return;
    PWriteGate().lock();
    if (past(text) == nullptr)
    {
        PWriteGate().unlock();
        return;
    }
    if (const BusyCloseHandler handler = g_busyHandler.load())
        handler(text);
    // No flush of the standard streams here: the main thread, stuck in its
    // frame, may hold one's lock or be blocked writing it, and the log the
    // handler closed is all that had to reach the disk.
    ::_exit(g_busyExitCode.load());
}

void PWatch()
{
    std::chrono::steady_clock::time_point requested;
    for (;;)
    {
        const bool waiting = (g_requested.load() && !g_closeBegun.load()) || g_saveWatched.load();
        pollfd wake = {g_wake[0], POLLIN, 0};
        if (::poll(&wake, 1, waiting ? kLookMs : -1) > 0)
        {
            char bytes[64];
            if (::read(g_wake[0], bytes, sizeof bytes) < 0)
                continue;
        }
        // Only the first request counts: later ones change nothing. One asked
        // by other means has posted its close itself.
        const bool signalled = g_signals.load() > 0;
        if ((signalled || g_asked.load()) && !g_requested.exchange(true))
        {
            requested = std::chrono::steady_clock::now();
            if (signalled && !g_closeBegun.load())
                WindowSystem().PostEvent(WindowEvent{WindowEventKind::Close, false, true});
        }
        if (g_saveWatched.load())
            PEndIfStillPast([](char (&text)[160]) { return PSavePastBound(text); });
        else if (g_requested.load() && !g_closeBegun.load())
            PEndIfStillPast([&requested](char (&text)[160])
                            { return g_closeBegun.load() ? nullptr : PPastBound(requested, text); });
    }
}

} // namespace

void StartCloseWatch()
{
    // A copy made by fork has no watch thread: it starts one of its own.
    static pid_t watched = 0;
    if (watched == ::getpid())
        return;
    watched = ::getpid();
    g_signals.store(0);
    g_asked.store(false);
    g_requested.store(false);
    g_closeBegun.store(false);
    g_saveWatched.store(false);
    g_frameDepth = 0;
    g_frameCpuStart.store(-1);
    {
        if (::pipe2(g_wake, O_CLOEXEC | O_NONBLOCK) != 0)
            return;
        pthread_getcpuclockid(pthread_self(), &g_mainClock);
        for (const int signal : kWatchedSignals)
        {
            // A signal the starter chose to ignore (nohup, a background job) stays ignored.
            struct sigaction before = {};
            if (sigaction(signal, nullptr, &before) == 0 && before.sa_handler == SIG_IGN)
                continue;
            struct sigaction action = {};
            action.sa_handler = PNoteCloseSignal;
            sigemptyset(&action.sa_mask);
            action.sa_flags = SA_RESTART;
            sigaction(signal, &action, nullptr);
        }
        std::thread(PWatch).detach();
    }
}

void SetCloseBounds(const CloseBounds& bounds)
{
    g_frameCpuBound.store(bounds.frameCpuSeconds);
    g_wallBound.store(bounds.wallSeconds);
    g_saveCpuBound.store(bounds.saveCpuSeconds);
    g_saveWallBound.store(bounds.saveWallSeconds);
}

CloseBounds GetCloseBounds()
{
    return CloseBounds{g_frameCpuBound.load(), g_wallBound.load(), g_saveCpuBound.load(), g_saveWallBound.load()};
}

void SetBusyCloseHandler(const BusyCloseHandler handler, const int exitCode)
{
    g_busyExitCode.store(exitCode);
    g_busyHandler.store(handler);
}

void NoteFrameBegins()
{
    if (g_frameDepth++ == 0)
        g_frameCpuStart.store(PNanoseconds(CLOCK_THREAD_CPUTIME_ID));
}

void NoteFrameEnds()
{
    if (g_frameDepth > 0 && --g_frameDepth == 0)
        g_frameCpuStart.store(-1);
}

void NoteCloseBegins()
{
    if (g_closeBegun.exchange(true))
        return;
    g_closeCpuStart.store(PNanoseconds(CLOCK_THREAD_CPUTIME_ID));
    g_closeWallStart.store(PWallNanoseconds());
    g_saveWatched.store(true);
    // The watch may sleep until a request: it looks at the save from now on.
    const char byte = 1;
    if (g_wake[1] >= 0 && ::write(g_wake[1], &byte, 1) < 0)
    {
        // It looks again at its next wake.
    }
}

void NoteCloseSaved()
{
    g_saveWatched.store(false);
}

bool CloseRequestedBySignal()
{
    return g_requested.load();
}

void NoteCloseAsked()
{
    if (g_asked.exchange(true))
        return;
    const char byte = 1;
    if (g_wake[1] >= 0 && ::write(g_wake[1], &byte, 1) < 0)
    {
        // It looks again at its next wake.
    }
}

StateWork::StateWork()
{
    g_stateWork.fetch_add(1);
}

StateWork::~StateWork()
{
    g_stateWork.fetch_sub(1);
}

bool StateWorkUnderWay()
{
    return g_stateWork.load() > 0;
}

FileWriteHold::FileWriteHold()
{
    PWriteGate().lock();
}

FileWriteHold::~FileWriteHold()
{
    PWriteGate().unlock();
}

void EndProcessNow(const int code)
{
    std::fflush(nullptr);
    ::_exit(code);
}

} // namespace vorn::platform
