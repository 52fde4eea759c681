#pragma once

#include "platform/window/WindowSystem.h"

#include <cstdint>

// Mouse cursors: colour cursors made from pixels, and the system's own shapes.
// The handles are those the window system shows (IWindowSystem::SetCursor).
// Every call belongs to the main thread: loader threads decode pixels and leave
// the making of cursors to it.
namespace vorn::platform
{

// The shapes every platform offers.
enum class SystemCursor
{
    Arrow,
    IBeam,
    Wait,
    Crosshair,
    WaitArrow, // busy in the background: an arrow with an hourglass
    SizeNWSE,
    SizeNESW,
    SizeWE,
    SizeNS,
    SizeAll,
    No,
    Hand,
};

constexpr int SYSTEM_CURSOR_COUNT = static_cast<int>(SystemCursor::Hand) + 1;

class ICursorSystem
{
public:
    virtual ~ICursorSystem() = default;

    // A cursor of width x height pixels, 4 bytes each (red, green, blue, alpha),
    // rows top to bottom; the hot spot lies inside. Null when the platform
    // cannot make one (no display, no cursor support). Freed with FreeCursor.
    virtual CursorHandle CreateColorCursor(const uint8_t* rgba, int32_t width, int32_t height, int32_t hotX,
                                           int32_t hotY) = 0;
    // The system's cursor of that shape: made once, shared, and never freed by
    // the caller. Null when the platform has none.
    virtual CursorHandle GetSystemCursor(SystemCursor kind) = 0;
    // Shows the cursor; a null handle changes nothing.
    virtual void SetCursor(CursorHandle cursor) = 0;
    // Frees a cursor made by CreateColorCursor; null is ignored.
    virtual void FreeCursor(CursorHandle cursor) = 0;
};

// The cursor system the process uses: the SDL one unless another was installed.
ICursorSystem& CursorSystem();
// Installs a backend (tests install the headless one); null goes back to SDL.
void SetCursorSystem(ICursorSystem* system);

} // namespace vorn::platform
