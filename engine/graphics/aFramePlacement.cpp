#include "engine/graphics/aFramePlacement.h"

namespace vorn
{

namespace
{

// Floor, not truncation: the pixel just left of the frame is -1, not 0.
int64_t PFloorDiv(int64_t a, int64_t b)
{
    const int64_t q = a / b;
    return (a % b != 0 && (a < 0) != (b < 0)) ? q - 1 : q;
}

int32_t PClamp(int64_t value)
{
    if (value < INT32_MIN)
        return INT32_MIN;
    if (value > INT32_MAX)
        return INT32_MAX;
    return static_cast<int32_t>(value);
}

// The game coordinate under the centre of window pixel p of a span of `extent`
// pixels showing `game` points: floor((p + 1/2) * game / extent).
int32_t PWindowToGame(int64_t p, int64_t extent, int64_t game)
{
    return PClamp(PFloorDiv((2 * p + 1) * game, 2 * extent));
}

// The window pixel under the centre of game point g: floor((g + 1/2) * extent / game).
int32_t PGameToWindow(int64_t g, int64_t extent, int64_t game)
{
    return PClamp(PFloorDiv((2 * g + 1) * extent, 2 * game));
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
    out.x = PWindowToGame(int64_t{windowX} - x, width, gameWidth);
    out.y = PWindowToGame(int64_t{windowY} - y, height, gameHeight);
    return true;
}

bool aFramePlacement::GameToWindow(int32_t gameX, int32_t gameY, Point& out) const
{
    if (IsEmpty())
        return false;
    out.x = PClamp(x + int64_t{PGameToWindow(gameX, width, gameWidth)});
    out.y = PClamp(y + int64_t{PGameToWindow(gameY, height, gameHeight)});
    return true;
}

} // namespace vorn
