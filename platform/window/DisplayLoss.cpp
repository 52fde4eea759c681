#include "platform/window/DisplayLoss.h"

#include <atomic>
#include <dlfcn.h>
#include <unistd.h>

namespace vorn::platform
{

namespace
{

std::atomic<DisplayLostHandler> g_handler{nullptr};
std::atomic<int> g_exitCode{1};
std::atomic<bool> g_lost{false};

// Xlib's I/O error handler, which must not return. Once only: a close that
// meets the display again comes back here and ends at once.
int PDisplayLost(void*)
{
    if (!g_lost.exchange(true))
    {
        if (const DisplayLostHandler handler = g_handler.load())
            handler();
    }
    _exit(g_exitCode.load());
}

} // namespace

void SetDisplayLostHandler(const DisplayLostHandler handler, const int exitCode)
{
    g_handler.store(handler);
    g_exitCode.store(exitCode);
}

void WatchDisplayConnection()
{
    // The library SDL loaded for its X11 driver; never loaded here.
    void* const library = dlopen("libX11.so.6", RTLD_LAZY | RTLD_NOLOAD);
    if (library == nullptr)
        return;
    using IOHandler = int (*)(void*);
    using SetIOHandler = IOHandler (*)(IOHandler);
    if (auto* const set = reinterpret_cast<SetIOHandler>(dlsym(library, "XSetIOErrorHandler")))
        set(&PDisplayLost);
    dlclose(library);
}

} // namespace vorn::platform
