#pragma once

#include "platform/gfx/DeviceTypes.h"

#include <cstdint>
#include <vector>

namespace vorn::platform::gfx
{

// One glyph placed on the screen: a part of the atlas at a pixel position.
struct GlyphQuad
{
    int32_t x = 0;
    int32_t y = 0;
    int32_t width = 0;
    int32_t height = 0;
    int32_t atlasX = 0;
    int32_t atlasY = 0;
};

// The device's one font (DejaVu Sans Bold, 15 pixels), as the backends lay it out.
class SystemFont
{
public:
    static int32_t LineHeight();
    static uint32_t AtlasWidth();
    static uint32_t AtlasHeight();
    // The atlas as ARGB: white, the coverage in alpha.
    static std::vector<uint32_t> AtlasArgb();

    // Places the text (length -1: up to the terminating zero) in the rectangle
    // as the TextFormat flags say; lines break at '\n' unless TextSingleLine.
    // Characters the font lacks are drawn as '?'. Returns the height of the
    // text, 0 when there is none.
    static int32_t Layout(const wchar_t* text, int32_t length, const TextRect& rect, uint32_t format,
                          std::vector<GlyphQuad>& out);
};

} // namespace vorn::platform::gfx
