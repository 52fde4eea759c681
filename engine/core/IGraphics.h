#pragma once

#include "engine/core/aSingleton.h"

#include <cstdint>

namespace vorn
{

// The renderer as the application shell, the message box and the options screen
// see it. The instance is null while no graphics server exists, so every caller
// asks for it first.
class IGraphics : public aSingleton<IGraphics>
{
public:
    struct ScreenRect
    {
        int32_t x = 0;
        int32_t y = 0;
        int32_t w = 0;
        int32_t h = 0;
    };
    // A platform cursor (what the window system shows).
    using CursorHandle = void*;

    virtual ~IGraphics() = default;

    virtual bool IsFullscreen() const = 0;
    virtual bool CanSwitchFullscreen() const = 0;
    // A device exists and can draw.
    virtual bool IsDeviceReady() const { return false; }
    // {0, 0, game width, game height}.
    virtual ScreenRect GetScreenRect() const = 0;
    virtual void GetCursorHandle(CursorHandle& out) const = 0;
    virtual bool IsCursorShown() const = 0;
    virtual bool IsPortraitMode() const = 0;
    virtual void SetFullscreen(bool on) = 0;
    virtual void SetVSync(bool on) = 0;
    virtual void SetAlternateCursor(bool on) = 0;
};

} // namespace vorn
