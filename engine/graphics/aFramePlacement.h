#pragma once

#include "engine/core/Rect.h"

#include <cstdint>

namespace vorn
{

// Where the game's frame lies in the window: the logical screen of game size is
// stretched onto a rectangle of window pixels (the whole client area, or a
// centred one with bars beside or above it). Window pixel p shows the game point
// under p's centre, as the scaled picture samples it; the two mappings below are
// that correspondence both ways, in exact integer steps, so a point the cursor
// is put on reads back as the same point.
struct aFramePlacement
{
    uint16_t gameWidth = 0;
    uint16_t gameHeight = 0;
    // The rectangle the frame occupies, in window pixels.
    int32_t x = 0;
    int32_t y = 0;
    int32_t width = 0;
    int32_t height = 0;

    // The frame drawn unscaled at the window's origin.
    static aFramePlacement Unscaled(uint16_t gameWidth, uint16_t gameHeight);

    // Nothing can be mapped: no game size or no area (a minimised window).
    bool IsEmpty() const { return gameWidth == 0 || gameHeight == 0 || width <= 0 || height <= 0; }

    // The game point shown at a window pixel; pixels beside the frame map
    // outside the game screen. False when the placement is empty.
    bool WindowToGame(int32_t windowX, int32_t windowY, Point& out) const;
    // The window pixel that shows the centre of the game point. False when empty.
    bool GameToWindow(int32_t gameX, int32_t gameY, Point& out) const;
};

} // namespace vorn
