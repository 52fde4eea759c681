#include "platform/window/CloseWatch.h"

#include "platform/window/WindowSystem.h"

#include <atomic>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <ctime>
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

constexpr int kCloseSignals[] = {SIGTERM, SIGINT};
// How often the watch looks at the frame once a close waits for it.
constexpr int kLookMs = 5;

int g_wake[2] = {-1, -1};
std::atomic<int> g_signals{0};
std::atomic<bool> g_requested{false};
std::atomic<bool> g_closeBegun{false};
// The main thread's processor time when its frame began, in nanoseconds; -1 between frames.
std::atomic<int64_t> g_frameCpuStart{-1};
int g_frameDepth = 0;
clockid_t g_mainClock = CLOCK_THREAD_CPUTIME_ID;
std::atomic<double> g_frameCpuBound{CloseBounds{}.frameCpuSeconds};
std::atomic<double> g_wallBound{CloseBounds{}.wallSeconds};
std::atomic<BusyCloseHandler> g_handler{nullptr};
std::atomic<int> g_exitCode{0};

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

void PWatch()
{
    std::chrono::steady_clock::time_point requested;
    for (;;)
    {
        const bool waiting = g_requested.load() && !g_closeBegun.load();
        pollfd wake = {g_wake[0], POLLIN, 0};
        if (::poll(&wake, 1, waiting ? kLookMs : -1) > 0)
        {
            char bytes[64];
            if (::read(g_wake[0], bytes, sizeof bytes) < 0)
                continue;
        }
        // Only the first request counts: later ones change nothing.
        if (g_signals.load() > 0 && !g_requested.exchange(true))
        {
            requested = std::chrono::steady_clock::now();
            if (!g_closeBegun.load())
                WindowSystem().PostEvent(WindowEvent{WindowEventKind::Close, false, true});
        }
        if (!g_requested.load() || g_closeBegun.load())
            continue;
        char text[160];
        if (PPastBound(requested, text) == nullptr)
            continue;
        // A file being written is finished first; none is begun after.
        PWriteGate().lock();
        if (g_closeBegun.load() || PPastBound(requested, text) == nullptr)
        {
            PWriteGate().unlock();
            continue;
        }
        if (const BusyCloseHandler handler = g_handler.load())
            handler(text);
        EndProcessNow(g_exitCode.load());
    }
}

} // namespace

void StartCloseWatch()
{
    static const bool started = []
    {
        if (::pipe2(g_wake, O_CLOEXEC | O_NONBLOCK) != 0)
            return false;
        pthread_getcpuclockid(pthread_self(), &g_mainClock);
        for (const int signal : kCloseSignals)
        {
            struct sigaction action = {};
            action.sa_handler = PNoteCloseSignal;
            sigemptyset(&action.sa_mask);
            action.sa_flags = SA_RESTART;
            sigaction(signal, &action, nullptr);
        }
        std::thread(PWatch).detach();
        return true;
    }();
    (void)started;
}

void SetCloseBounds(const CloseBounds& bounds)
{
    g_frameCpuBound.store(bounds.frameCpuSeconds);
    g_wallBound.store(bounds.wallSeconds);
}

CloseBounds GetCloseBounds()
{
    return CloseBounds{g_frameCpuBound.load(), g_wallBound.load()};
}

void SetBusyCloseHandler(const BusyCloseHandler handler, const int exitCode)
{
    g_exitCode.store(exitCode);
    g_handler.store(handler);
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
    g_closeBegun.store(true);
}

bool CloseRequestedBySignal()
{
    return g_requested.load();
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
