#include "platform/window/WindowSystem.h"

#include "platform/sdl/SdlWindowSystem.h"

#include <atomic>

namespace vorn::platform
{

namespace
{

std::atomic<IWindowSystem*> g_installedWindows{nullptr};

IWindowSystem& PDefaultWindows()
{
    // Never destroyed: SDL is shut down when the window goes, not at exit.
    static SdlWindowSystem* const system = new SdlWindowSystem();
    return *system;
}

} // namespace

IWindowSystem& WindowSystem()
{
    IWindowSystem* const installed = g_installedWindows.load(std::memory_order_acquire);
    return installed != nullptr ? *installed : PDefaultWindows();
}

void SetWindowSystem(IWindowSystem* system)
{
    g_installedWindows.store(system, std::memory_order_release);
}

} // namespace vorn::platform
