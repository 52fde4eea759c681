// Crashes on purpose under the crash handler, for the crash handler's tests:
//   vorn_crash_helper <dump folder> <log file> <how> [box program] [box seconds]
// how: double-free, abort, worker-overflow, fault, fault-while-loading (a
// thread holds the loader's lock for ever), fault-full-screen (a magenta
// full-screen window kept on top, as the game's, is up when it faults; the
// helper writes "window up" to stdout first). With no box program the
// helper shows the box itself (to stderr when there is no display).

#include "platform/crash/CrashHandler.h"
#include "platform/fs/Files.h"

#include <chrono>
#include <condition_variable>
#include <fcntl.h>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dlfcn.h>
#include <mutex>
#include <string>
#include <thread>
#include <unistd.h>

#include <SDL.h>

namespace
{

using vorn::platform::FromNativeName;

// Kept out of reach of the optimiser, so that each fault happens as written.
void* volatile g_pointer = nullptr;
void* volatile g_neighbour = nullptr;
volatile int g_depth = 0;

int Recurse(int depth)
{
    volatile char frame[1024];
    frame[0] = static_cast<char>(depth);
    g_depth = depth;
    if (g_depth >= 0)
        return Recurse(depth + 1) + frame[0];
    return frame[0];
}

// A chunk too large for malloc's per-thread caches, with a neighbour so that
// it is not merged away: the second free is caught inside malloc, under the
// arena's lock.
void DoubleFree()
{
    g_pointer = std::malloc(4000);
    g_neighbour = std::malloc(4000);
    std::free(g_pointer);
    std::free(g_pointer);
    std::free(g_neighbour);
}

} // namespace

int main(int argc, char** argv)
{
    if (argc < 4)
    {
        std::fputs("usage: vorn_crash_helper <dump folder> <log file> <how> [box program] [box seconds]\n",
                   stderr);
        return 2;
    }
    vorn::platform::CrashSetup setup;
    setup.dumpFolder = FromNativeName(argv[1]);
    setup.dumpPrefix = "crash_";
    setup.dumpExtension = ".dmp";
    setup.banner = "== !!! ==";
    setup.savedText = "Crashdump saved to: ";
    setup.boxCaption = L"Helper - Critical error";
    if (argc > 4)
        setup.boxProgram = FromNativeName(argv[4]);
    if (argc > 5)
        setup.boxSeconds = static_cast<unsigned>(std::strtoul(argv[5], nullptr, 10));
    if (!vorn::platform::InstallCrashHandler(setup))
        return 3;
    // The log file exists: the handler only appends. Whatever is there already
    // (a pipe, in a test) stays, and is not waited on.
    const int log = ::open(argv[2], O_WRONLY | O_CREAT | O_NONBLOCK | O_CLOEXEC, 0600);
    if (log != -1)
        ::close(log);
    vorn::platform::SetCrashLog(FromNativeName(argv[2]), 0.0);

    // A second thread, as in the game: malloc and fork behave as in a threaded process.
    std::mutex mutex;
    std::condition_variable wake;
    bool done = false;
    std::thread idle(
        [&]
        {
            std::unique_lock<std::mutex> lock(mutex);
            wake.wait(lock, [&] { return done; });
        });
    idle.detach();

    const std::string how = argv[3];
    if (how == "double-free")
    {
        DoubleFree();
    }
    else if (how == "abort")
    {
        std::abort();
    }
    else if (how == "fault")
    {
        *static_cast<volatile int*>(g_pointer) = 1;
    }
    else if (how == "fault-while-loading")
    {
        int held[2];
        if (::pipe(held) != 0)
            return 5;
        ::setenv("VORN_CRASH_HOLD_FD", std::to_string(held[1]).c_str(), 1);
        std::thread loader([] { ::dlopen(VORN_CRASH_HOLD_MODULE, RTLD_NOW); });
        loader.detach();
        char byte = 0;
        if (::read(held[0], &byte, 1) != 1)
            return 5;
        *static_cast<volatile int*>(g_pointer) = 1;
    }
    else if (how == "fault-full-screen")
    {
        if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0)
            return 6;
        SDL_Window* const window =
            SDL_CreateWindow("Crash helper window", 0, 0, 640, 480,
                             SDL_WINDOW_FULLSCREEN_DESKTOP | SDL_WINDOW_ALWAYS_ON_TOP | SDL_WINDOW_SHOWN);
        SDL_Renderer* const renderer =
            window != nullptr ? SDL_CreateRenderer(window, -1, SDL_RENDERER_SOFTWARE) : nullptr;
        if (renderer == nullptr)
            return 6;
        vorn::platform::SetCrashWindow(window);
        // Drawn for a while: the window manager has placed it by then.
        for (int frame = 0; frame < 40; ++frame)
        {
            SDL_Event event;
            while (SDL_PollEvent(&event) != 0)
            {
            }
            SDL_SetRenderDrawColor(renderer, 255, 0, 255, 255);
            SDL_RenderClear(renderer);
            SDL_RenderPresent(renderer);
            SDL_Delay(25);
        }
        std::puts("window up");
        std::fflush(stdout);
        *static_cast<volatile int*>(g_pointer) = 1;
    }
    else if (how == "worker-overflow")
    {
        std::thread worker(
            []
            {
                vorn::platform::ThreadCrashStack stack;
                Recurse(0);
            });
        worker.join();
    }
    else
    {
        std::fprintf(stderr, "unknown crash: %s\n", how.c_str());
        return 2;
    }
    return 4; // did not crash
}
