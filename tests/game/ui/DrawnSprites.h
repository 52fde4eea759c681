#pragma once

#include "platform/headless/HeadlessGraphics.h"

#include <cstdint>
#include <vector>

namespace vorn::test
{

// One sprite draw the recording device saw: where, how large (source size
// times scale), in which colour and rotation.
struct DrawnSprite
{
    float x = 0.0f;
    float y = 0.0f;
    float w = 0.0f;
    float h = 0.0f;
    uint32_t color = 0;
    float rotation = 0.0f;
};

inline std::vector<DrawnSprite> DrawnSprites(const platform::gfx::HeadlessGraphics& machine)
{
    std::vector<DrawnSprite> out;
    for (const platform::gfx::HeadlessCall& call : machine.Calls())
    {
        if (call.op != platform::gfx::HeadlessOp::SpriteDraw)
            continue;
        const platform::gfx::SpriteDraw& s = call.sprite;
        out.push_back(DrawnSprite{s.x, s.y, float(s.sourceRight - s.sourceLeft) * s.scaleX,
                                  float(s.sourceBottom - s.sourceTop) * s.scaleY, s.color, s.rotation});
    }
    return out;
}

// Whether a sprite of w x h was drawn with its corner at (x, y).
inline bool DrewSprite(const platform::gfx::HeadlessGraphics& machine, float x, float y, float w, float h)
{
    for (const DrawnSprite& s : DrawnSprites(machine))
        if (s.x == x && s.y == y && s.w == w && s.h == h)
            return true;
    return false;
}

} // namespace vorn::test
