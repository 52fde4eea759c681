// Apart from the crash handler and out of the unity build: the display
// libraries' headers define macros (None, Bool, Status) that break other files.
#include "platform/crash/CrashHandler.h"

#include <SDL.h>
#include <SDL_syswm.h>

#include <dlfcn.h>

namespace vorn::platform
{

namespace
{

// A function of a display library SDL loaded already; null when it did not.
void* PLoadedFunction(const char* library, const char* name)
{
    void* const handle = dlopen(library, RTLD_LAZY | RTLD_NOLOAD);
    if (handle == nullptr)
        return nullptr;
    void* const function = dlsym(handle, name);
    dlclose(handle);
    return function;
}

} // namespace

void SetCrashWindow(void* sdlWindow)
{
    int connection = -1;
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (sdlWindow != nullptr && SDL_GetWindowWMInfo(static_cast<SDL_Window*>(sdlWindow), &info) == SDL_TRUE)
    {
#if defined(SDL_VIDEO_DRIVER_X11)
        if (info.subsystem == SDL_SYSWM_X11)
        {
            using Number = int (*)(Display*);
            if (auto* const number = reinterpret_cast<Number>(PLoadedFunction("libX11.so.6", "XConnectionNumber")))
                connection = number(info.info.x11.display);
        }
#endif
#if defined(SDL_VIDEO_DRIVER_WAYLAND)
        if (info.subsystem == SDL_SYSWM_WAYLAND)
        {
            using Fd = int (*)(struct wl_display*);
            if (auto* const fd = reinterpret_cast<Fd>(PLoadedFunction("libwayland-client.so.0", "wl_display_get_fd")))
                connection = fd(info.info.wl.display);
        }
#endif
    }
    SetCrashWindowConnection(connection);
}

} // namespace vorn::platform
