#pragma once

#include <cstdint>

// The device's own bitmap font, baked by tools/sysfont (SystemFontData.cpp).
namespace vorn::platform::gfx
{

struct SystemFontMetrics
{
    int32_t ascent;  // pixels above the baseline
    int32_t descent; // pixels below it
    int32_t atlasWidth;
    int32_t atlasHeight;
    int32_t glyphCount;
};

struct SystemGlyph
{
    uint16_t code;
    int16_t left; // from the pen to the bitmap's left edge
    int16_t top;  // from the baseline up to the bitmap's top edge
    uint16_t width;
    uint16_t height;
    uint16_t advance;
    uint16_t atlasX;
    uint16_t atlasY;
};

extern const SystemFontMetrics kSystemFontMetrics;
extern const SystemGlyph kSystemGlyphs[]; // ordered by code
// 8-bit coverage, atlasWidth x atlasHeight, top row first.
extern const unsigned char kSystemFontAtlas[];

} // namespace vorn::platform::gfx
