#include "platform/cursor/CursorSystem.h"

#include "platform/sdl/SdlCursorSystem.h"

#include <atomic>

namespace vorn::platform
{

namespace
{

std::atomic<ICursorSystem*> g_installed{nullptr};

ICursorSystem& PDefault()
{
    // Never destroyed: the system cursors it holds die with SDL's video.
    static SdlCursorSystem* const system = new SdlCursorSystem();
    return *system;
}

} // namespace

ICursorSystem& CursorSystem()
{
    ICursorSystem* const installed = g_installed.load(std::memory_order_acquire);
    return installed != nullptr ? *installed : PDefault();
}

void SetCursorSystem(ICursorSystem* system)
{
    g_installed.store(system, std::memory_order_release);
}

} // namespace vorn::platform
