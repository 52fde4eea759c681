#pragma once

#include "engine/core/aColor.h"
#include "engine/core/aVector2.h"

#include <cstdint>

namespace vorn
{

// Anything the GUI, the visual objects and the game draw as a picture.
class IDrawable
{
public:
    virtual ~IDrawable() = default;

    // position: the top-left corner on the screen (null draws nothing); scale
    // null: (1, 1); param: free for the drawable's own use; angle in radians;
    // centre in source pixels, null: the middle of the picture; flip: a FlipMode.
    virtual void Draw(const aVector2* position, aColor colour, const aVector2* scale = nullptr,
                      uint32_t param = 0, float angle = 0.0f, const aVector2* centre = nullptr,
                      uint8_t flip = 0) const = 0;
};

} // namespace vorn
