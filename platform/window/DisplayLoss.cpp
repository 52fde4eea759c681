#include "platform/window/DisplayLoss.h"

#include <SDL.h>
#include <SDL_syswm.h>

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

#if defined(SDL_VIDEO_DRIVER_X11)
using ErrorHandler = int (*)(Display*, XErrorEvent*);

std::atomic<XID> g_window{0};
std::atomic<bool> g_windowGone{false};
std::atomic<WindowLostHandler> g_windowLost{nullptr};
std::atomic<ErrorHandler> g_nextErrorHandler{nullptr};

int PWindowError(Display* display, XErrorEvent* error)
{
    const XID window = g_window.load();
    if (window != 0 && error->resourceid == window)
    {
        // A window that is there gives neither: it was destroyed under us.
        if (error->error_code == BadWindow || error->error_code == BadDrawable)
        {
            if (!g_windowGone.exchange(true))
            {
                if (const WindowLostHandler handler = g_windowLost.load())
                    handler();
            }
            return 0;
        }
        if (g_windowGone.load())
            return 0;
    }
    if (const ErrorHandler next = g_nextErrorHandler.load())
        return next(display, error);
    return 0;
}
#endif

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

void WatchWindow(void* const sdlWindow, const WindowLostHandler onLost)
{
#if defined(SDL_VIDEO_DRIVER_X11)
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (sdlWindow == nullptr || SDL_GetWindowWMInfo(static_cast<SDL_Window*>(sdlWindow), &info) != SDL_TRUE ||
        info.subsystem != SDL_SYSWM_X11)
        return;
    void* const library = dlopen("libX11.so.6", RTLD_LAZY | RTLD_NOLOAD);
    if (library == nullptr)
        return;
    using SetErrorHandler = ErrorHandler (*)(ErrorHandler);
    auto* const set = reinterpret_cast<SetErrorHandler>(dlsym(library, "XSetErrorHandler"));
    dlclose(library);
    if (set == nullptr)
        return;
    g_windowLost.store(onLost);
    g_windowGone.store(false);
    g_window.store(info.info.x11.window);
    // Once: SDL puts back whatever it found when it sets its own for a while.
    static std::atomic<bool> installed{false};
    if (!installed.exchange(true))
    {
        const ErrorHandler previous = set(&PWindowError);
        g_nextErrorHandler.store(previous != &PWindowError ? previous : nullptr);
    }
#else
    (void)sdlWindow;
    (void)onLost;
#endif
}

} // namespace vorn::platform
