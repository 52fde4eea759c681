/*
 * Maps between window pixels and game points by copying the placement into the device's present
 * rectangle and letting its WindowToFrame and FrameToWindow do the integer conversion. Both
 * directions refuse an empty placement, so a minimised window or a missing game size answers false
 * and leaves out unchanged.
 */
#include "engine/graphics/aFramePlacement.h"

#include "platform/gfx/DeviceTypes.h"

namespace vorn
{

namespace
{

// The same placement as the device describes where it shows the frame.
platform::gfx::PresentRect PAsPresentRect(const aFramePlacement& placement)
{
    platform::gfx::PresentRect rect;
    rect.x = placement.x;
    rect.y = placement.y;
    rect.width = placement.width;
    rect.height = placement.height;
    // The game size is the frame the device maps onto the placed rectangle, so each game point
    // covers width / gameWidth window pixels.
    rect.frameWidth = placement.gameWidth;
    rect.frameHeight = placement.gameHeight;
    return rect;
}

} // namespace

aFramePlacement aFramePlacement::Unscaled(uint16_t gameWidth, uint16_t gameHeight)
{
    aFramePlacement placement;
    placement.gameWidth = gameWidth;
    placement.gameHeight = gameHeight;
    placement.width = gameWidth;
    placement.height = gameHeight;
    return placement;
}

bool aFramePlacement::WindowToGame(int32_t windowX, int32_t windowY, Point& out) const
{
    if (IsEmpty())
        return false;
    PAsPresentRect(*this).WindowToFrame(windowX, windowY, out.x, out.y);
    return true;
}

bool aFramePlacement::GameToWindow(int32_t gameX, int32_t gameY, Point& out) const
{
    if (IsEmpty())
        return false;
    PAsPresentRect(*this).FrameToWindow(gameX, gameY, out.x, out.y);
    return true;
}

} // namespace vorn
