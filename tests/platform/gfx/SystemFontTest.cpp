/*
 * Tests SystemFont's layout of wide strings into glyph quads inside a TextRect, and its built-in
 * atlas. Alignment flags put the text's extent at the rect's edges or centre, and newlines break
 * lines unless TextSingleLine is given. Missing characters fall back to '?', and Layout returns
 * the height used in whole lines of LineHeight.
 */
#include "platform/gfx/SystemFont.h"

#include <gtest/gtest.h>

namespace vorn::platform::gfx
{
namespace
{

// The left, top, right and bottom of what a layout covers.
TextRect Extent(const std::vector<GlyphQuad>& glyphs)
{
    // Starts inverted so the first glyph sets every side; with no glyphs it stays inverted.
    TextRect box{INT32_MAX, INT32_MAX, INT32_MIN, INT32_MIN};
    for (const GlyphQuad& g : glyphs)
    {
        box.left = std::min(box.left, g.x);
        box.top = std::min(box.top, g.y);
        box.right = std::max(box.right, g.x + g.width);
        box.bottom = std::max(box.bottom, g.y + g.height);
    }
    return box;
}

TEST(SystemFont, AlignsTextInItsRectangle)
{
    const TextRect rect{100, 200, 300, 300};
    std::vector<GlyphQuad> glyphs;
    const int32_t height = SystemFont::Layout(L"LOADING", -1, rect, TextLeft, glyphs);
    EXPECT_EQ(height, SystemFont::LineHeight());
    ASSERT_EQ(glyphs.size(), 7u);
    const TextRect left = Extent(glyphs);
    EXPECT_GE(left.left, 100);
    EXPECT_LT(left.left, 104);
    EXPECT_GE(left.top, 200);
    EXPECT_LE(left.bottom, 200 + height);
    const int32_t width = left.right - left.left;
    EXPECT_GT(width, 50); // seven bold capitals at 15 pixels

    SystemFont::Layout(L"LOADING", -1, rect, TextCenter | TextVCenter, glyphs);
    const TextRect centred = Extent(glyphs);
    EXPECT_NEAR((centred.left + centred.right) / 2, 200, 3);
    // Vertical centring moves the text down by half of what the 100-pixel rect height leaves over.
    EXPECT_NEAR(centred.top - 200, left.top - 200 + (100 - height) / 2, 1);

    SystemFont::Layout(L"LOADING", -1, rect, TextRight | TextBottom, glyphs);
    const TextRect corner = Extent(glyphs);
    EXPECT_LE(corner.right, 300);
    EXPECT_GT(corner.right, 296);
    EXPECT_LE(corner.bottom, 300);
}

TEST(SystemFont, BreaksLinesUnlessSingleLineAndStandsInForMissingCharacters)
{
    std::vector<GlyphQuad> glyphs;
    const TextRect rect{0, 0, 100, 100};
    // Two lines: twice the line height, with the second glyph one line lower.
    EXPECT_EQ(SystemFont::Layout(L"A\nB", -1, rect, TextLeft, glyphs), 2 * SystemFont::LineHeight());
    ASSERT_EQ(glyphs.size(), 2u);
    EXPECT_EQ(glyphs[1].y - glyphs[0].y, SystemFont::LineHeight());

    EXPECT_EQ(SystemFont::Layout(L"A\nB", -1, rect, TextSingleLine, glyphs), SystemFont::LineHeight());
    ASSERT_EQ(glyphs.size(), 2u);
    EXPECT_EQ(glyphs[1].y, glyphs[0].y);

    // A character the font lacks is drawn as '?'.
    std::vector<GlyphQuad> question;
    SystemFont::Layout(L"?", -1, rect, TextLeft, question);
    SystemFont::Layout(L"\u4E2D", -1, rect, TextLeft, glyphs);
    ASSERT_EQ(glyphs.size(), 1u);
    // The same atlas column as '?', so the same glyph is drawn.
    EXPECT_EQ(glyphs[0].atlasX, question[0].atlasX);

    // The length limits the text; blanks place no quads.
    EXPECT_EQ(SystemFont::Layout(L"AB", 1, rect, TextLeft, glyphs), SystemFont::LineHeight());
    EXPECT_EQ(glyphs.size(), 1u);
    // Empty text takes no height.
    EXPECT_EQ(SystemFont::Layout(L"", -1, rect, TextLeft, glyphs), 0);
    SystemFont::Layout(L"  ", -1, rect, TextLeft, glyphs);
    EXPECT_TRUE(glyphs.empty());
}

TEST(SystemFont, AtlasCarriesCoverageInAlphaOverWhite)
{
    const std::vector<uint32_t> atlas = SystemFont::AtlasArgb();
    ASSERT_EQ(atlas.size(), size_t(SystemFont::AtlasWidth()) * SystemFont::AtlasHeight());
    size_t opaque = 0;
    for (const uint32_t pixel : atlas)
    {
        // Every pixel is white in its colour bits; only alpha varies, carrying the coverage.
        ASSERT_EQ(pixel & 0xFFFFFFu, 0xFFFFFFu);
        opaque += (pixel >> 24) == 0xFF ? 1 : 0;
    }
    EXPECT_GT(opaque, 1000u);
}

} // namespace
} // namespace vorn::platform::gfx
