/*
 * Chooses the input backend: a pointer installed by SetInputSystem wins, else one SDL backend made
 * on first use and kept for the process; the layout name is a string guarded by its own mutex.
 */
#include "platform/input/InputSystem.h"

#include "platform/sdl/SdlInputSystem.h"

#include <atomic>
#include <mutex>

namespace vorn::platform
{

namespace
{

std::atomic<IInputSystem*> g_installedInput{nullptr};

std::mutex g_layoutLock;
std::string g_layoutName = "00000409";

IInputSystem& PDefaultInput()
{
    // Never destroyed, like the SDL window system it reads through.
    static SdlInputSystem* const system = new SdlInputSystem();
    return *system;
}

} // namespace

IInputSystem& InputSystem()
{
    // Acquire pairs with the release store in SetInputSystem, so a backend built before it was
    // installed is seen whole.
    IInputSystem* const installed = g_installedInput.load(std::memory_order_acquire);
    return installed != nullptr ? *installed : PDefaultInput();
}

void SetInputSystem(IInputSystem* system)
{
    g_installedInput.store(system, std::memory_order_release);
}

std::string KeyboardLayoutName()
{
    const std::lock_guard<std::mutex> hold(g_layoutLock);
    return g_layoutName;
}

void SetKeyboardLayoutName(const std::string& name)
{
    const std::lock_guard<std::mutex> hold(g_layoutLock);
    g_layoutName = name;
}

} // namespace vorn::platform
