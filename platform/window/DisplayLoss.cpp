#include "platform/window/DisplayLoss.h"

#include <SDL.h>
#include <SDL_syswm.h>

#include <atomic>
#include <cstring>
#include <dlfcn.h>
#include <unistd.h>

namespace vorn::platform
{

namespace
{

std::atomic<DisplayLostHandler> g_handler{nullptr};
std::atomic<int> g_exitCode{1};
std::atomic<bool> g_lost{false};
// The game's own process: a message box shows from a forked copy, on its own
// connection, which must never run the game's close a second time.
std::atomic<pid_t> g_gamePid{0};

// Xlib's I/O error handler, which must not return. Once only: a close that
// meets the display again comes back here and ends at once.
int PDisplayLost(void*)
{
    if (::getpid() != g_gamePid.load())
        _exit(g_exitCode.load());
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
// The first error code of the GL extension on the window's display; 0 without it.
std::atomic<int> g_glErrorBase{0};

// The GL extension's errors that name a drawable: its drawing meets a window
// destroyed under it as these, not as the core protocol's.
bool PIsGlDrawableError(const int code)
{
    const int base = g_glErrorBase.load();
    if (base == 0 || code < base)
        return false;
    switch (code - base)
    {
    case 2:  // bad drawable
    case 5:  // bad current window
    case 11: // bad current drawable
    case 12: // bad window
        return true;
    default:
        return false;
    }
}

int PWindowError(Display* display, XErrorEvent* error)
{
    if (::getpid() != g_gamePid.load())
    {
        const ErrorHandler next = g_nextErrorHandler.load();
        return next != nullptr ? next(display, error) : 0;
    }
    // Once the window is gone, every error that follows is about it (its
    // drawing, its context, its place): none may end the game before its close.
    if (g_windowGone.load())
        return 0;
    if (error->error_code == BadWindow || error->error_code == BadDrawable ||
        PIsGlDrawableError(error->error_code))
    {
        const XID window = g_window.load();
        // A window that is there gives none of these: it was destroyed under
        // us. The game draws to no other, so a GL drawable error is about it.
        if (window != 0 && (error->resourceid == window || PIsGlDrawableError(error->error_code)))
        {
            if (!g_windowGone.exchange(true))
            {
                if (const WindowLostHandler handler = g_windowLost.load())
                    handler();
            }
            return 0;
        }
        // A window not ours that went away (a stale child, a parent a window
        // manager dropped) costs nothing; the display library's handler would
        // end the game unsaved for it.
        if (window != 0)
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
    g_gamePid.store(::getpid());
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
    using QueryExtension = int (*)(Display*, const char*, int*, int*, int*);
    auto* const set = reinterpret_cast<SetErrorHandler>(dlsym(library, "XSetErrorHandler"));
    auto* const query = reinterpret_cast<QueryExtension>(dlsym(library, "XQueryExtension"));
    dlclose(library);
    if (set == nullptr)
        return;
    int glOpcode = 0;
    int glEvent = 0;
    int glError = 0;
    if (query != nullptr && query(info.info.x11.display, "GLX", &glOpcode, &glEvent, &glError) != 0)
        g_glErrorBase.store(glError);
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

int DisplayConnectionOf(void* const sdlWindow)
{
#if defined(SDL_VIDEO_DRIVER_X11)
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (sdlWindow == nullptr || SDL_GetWindowWMInfo(static_cast<SDL_Window*>(sdlWindow), &info) != SDL_TRUE ||
        info.subsystem != SDL_SYSWM_X11)
        return -1;
    void* const library = dlopen("libX11.so.6", RTLD_LAZY | RTLD_NOLOAD);
    if (library == nullptr)
        return -1;
    using ConnectionNumber = int (*)(Display*);
    auto* const number = reinterpret_cast<ConnectionNumber>(dlsym(library, "XConnectionNumber"));
    dlclose(library);
    return number != nullptr ? number(info.info.x11.display) : -1;
#else
    (void)sdlWindow;
    return -1;
#endif
}

void BeforeLostWindowIsDestroyed(void* const sdlWindow)
{
#if defined(SDL_VIDEO_DRIVER_X11)
    if (sdlWindow == nullptr || !g_windowGone.load())
        return;
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (SDL_GetWindowWMInfo(static_cast<SDL_Window*>(sdlWindow), &info) != SDL_TRUE ||
        info.subsystem != SDL_SYSWM_X11 || info.info.x11.window != g_window.load())
        return;
    void* const library = dlopen("libX11.so.6", RTLD_LAZY | RTLD_NOLOAD);
    if (library == nullptr)
        return;
    using PutBackEvent = int (*)(Display*, XEvent*);
    auto* const putBack = reinterpret_cast<PutBackEvent>(dlsym(library, "XPutBackEvent"));
    dlclose(library);
    if (putBack == nullptr)
        return;
    // SDL hides a window before destroying it and waits for the unmap it is
    // told of; a window destroyed under us tells of none any more, and the
    // wait would never end. The unmap it waits for is handed to it.
    XEvent unmap;
    std::memset(&unmap, 0, sizeof(unmap));
    unmap.xunmap.type = UnmapNotify;
    unmap.xunmap.display = info.info.x11.display;
    unmap.xunmap.event = info.info.x11.window;
    unmap.xunmap.window = info.info.x11.window;
    putBack(info.info.x11.display, &unmap);
#else
    (void)sdlWindow;
#endif
}

} // namespace vorn::platform
