#pragma once

#include "engine/graphics/aFramePlacement.h"

namespace vorn::test
{

// Where a 1024 x 768 game frame lies in a window.
inline aFramePlacement Placed(int32_t x, int32_t y, int32_t width, int32_t height)
{
    aFramePlacement placement;
    placement.gameWidth = 1024;
    placement.gameHeight = 768;
    placement.x = x;
    placement.y = y;
    placement.width = width;
    placement.height = height;
    return placement;
}

} // namespace vorn::test
