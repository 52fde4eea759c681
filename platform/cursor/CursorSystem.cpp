#include "platform/cursor/CursorSystem.h"

#include "platform/sdl/SdlCursorSystem.h"

#include <atomic>

namespace vorn::platform
{

namespace
{

std::atomic<ICursorSystem*> g_installedCursors{nullptr};

ICursorSystem& PDefaultCursors()
{
    // Never destroyed: the system cursors it holds die with SDL's video.
    static SdlCursorSystem* const system = new SdlCursorSystem();
    return *system;
}

} // namespace

ICursorSystem& CursorSystem()
{
    ICursorSystem* const installed = g_installedCursors.load(std::memory_order_acquire);
    return installed != nullptr ? *installed : PDefaultCursors();
}

void SetCursorSystem(ICursorSystem* system)
{
    g_installedCursors.store(system, std::memory_order_release);
}

} // namespace vorn::platform
