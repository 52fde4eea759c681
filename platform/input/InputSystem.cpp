#include "platform/input/InputSystem.h"

#include "platform/sdl/SdlInputSystem.h"

#include <atomic>

namespace vorn::platform
{

namespace
{

std::atomic<IInputSystem*> g_installed{nullptr};

IInputSystem& PDefault()
{
    // Never destroyed, like the SDL window system it reads through.
    static SdlInputSystem* const system = new SdlInputSystem();
    return *system;
}

} // namespace

IInputSystem& InputSystem()
{
    IInputSystem* const installed = g_installed.load(std::memory_order_acquire);
    return installed != nullptr ? *installed : PDefault();
}

void SetInputSystem(IInputSystem* system)
{
    g_installed.store(system, std::memory_order_release);
}

} // namespace vorn::platform
