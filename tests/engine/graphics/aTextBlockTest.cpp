/*
 * Tests how aTextBlock lays text out into lines, measures it, sizes its box and places glyphs when
 * drawn, using a small font whose widths make every expected number easy to trace by hand. Each
 * test gives the block its own style values and marks them with override flags. It then calls
 * Update with a parent style, here root or a record chained to root, to resolve the font and lay
 * the text out. Finally it checks the lines and sizes, or the sprites that Recorded captures
 * around Draw. The last test watches allocations through sanitizer hooks while a block is copied.
 */
#include "engine/graphics/aTextBlock.h"

#include "engine/core/aMemoryAccount.h"
#include "engine/graphics/aFont.h"
#include "tests/engine/graphics/FontFixture.h"

#include <gtest/gtest.h>

#if defined(__has_feature)
#if __has_feature(address_sanitizer)
// Defined only when the address sanitizer is built in; this branch serves compilers with
// __has_feature, and the #elif serves those that define __SANITIZE_ADDRESS__ instead.
#define VORN_TEST_MALLOC_HOOKS 1
#endif
#elif defined(__SANITIZE_ADDRESS__)
#define VORN_TEST_MALLOC_HOOKS 1
#endif
#ifdef VORN_TEST_MALLOC_HOOKS
#include <sanitizer/allocator_interface.h>
#endif

#include <atomic>
#include <cstdint>
#include <ostream>
#include <string>
#include <vector>

namespace vorn
{

// Compares all four fields with ==, so expected widths and gaps must match exactly; this lets
// EXPECT_EQ compare whole vectors of lines.
bool operator==(const aTextLine& a, const aTextLine& b)
{
    return a.start == b.start && a.count == b.count && a.width == b.width && a.gap == b.gap;
}

// Lets gtest print a line as (start, count, width, gap) when an expectation fails.
void PrintTo(const aTextLine& line, std::ostream* out)
{
    *out << "(" << line.start << ", " << line.count << ", " << line.width << ", " << line.gap << ")";
}

namespace
{

using platform::gfx::HeadlessCall;

// Letters a to h 10 wide (each at x = 10 * its place in the texture), a space 5
// wide, "`" that steps 4 back, v with kerning a-v -2; line height 10, no spacing.
const char* const kLayoutFont = "[General]\n"
                                "Texture=lay.png\n"
                                "[Charlist]\n"
                                "61=0 0 10 10 0 0\n"
                                "62=10 0 10 10 0 0\n"
                                "63=20 0 10 10 0 0\n"
                                "64=30 0 10 10 0 0\n"
                                "65=40 0 10 10 0 0\n"
                                "66=50 0 10 10 0 0\n"
                                "67=60 0 10 10 0 0\n"
                                "68=70 0 10 10 0 0\n"
                                "20=80 0 5 10 0 0\n"
                                "60=85 0 0 10 -4 0\n"
                                "76=90 0 10 10 0 0\n"
                                "[KerningPairs]\n"
                                "av=61 76 -2\n";

// The fixture loads the layout font once per test and gives it to root, which most tests pass to
// Update as the parent style.
class aTextBlockTest : public test::FontTest
{
protected:
    aTextBlockTest()
    {
        font = Load("lay", kLayoutFont);
        root.font = font;
    }

    aFont* font = nullptr;
    aTextStyle root;
};

TEST_F(aTextBlockTest, LaysLinesOut)
{
    ASSERT_NE(font, nullptr);
    // Each case lists its lines as (start index, character count, width, gap), and scale,
    // charSpacing and padding fall back to 1, 0 and 0. For example, "ab cd" is 10 + 10 + 5 + 10 +
    // 10 = 45 wide. With padding 10 on each side, a box of 50 leaves 30, so "ab c" (35) cannot fit
    // and the text wraps after "ab".
    const struct
    {
        std::string what;
        std::wstring text;
        uint16_t boxWidth;
        bool wrap;
        std::vector<aTextLine> lines;
        float scale = 1.0f;
        float charSpacing = 0.0f;
        uint16_t padding = 0;
    } cases[] = {
        {"fits", L"ab cd", 100, true, {{0, 5, 45, 0}}},
        {"exactly fits", L"abc", 30, true, {{0, 3, 30, 0}}},
        {"empty", L"", 100, true, {}},
        // The words move whole; the space at the wrap point is dropped.
        {"two words, box too narrow", L"ab cd", 30, true, {{0, 2, 20, 0}, {3, 2, 20, 0}}},
        {"no word wrap", L"ab cd", 30, false, {{0, 5, 45, 0}}},
        {"auto width never wraps", L"ab cd", 0, true, {{0, 5, 45, 0}}},
        {"a word longer than the box", L"abcdef", 25, true, {{0, 2, 20, 0}, {2, 2, 20, 0}, {4, 2, 20, 0}}},
        {"a box narrower than a letter", L"abc", 5, true, {{0, 1, 10, 0}, {1, 1, 10, 0}, {2, 1, 10, 0}}},
        // Leading spaces take width but set no break point.
        {"leading spaces stay", L"  ab cd", 35, true, {{0, 4, 30, 0}, {5, 2, 20, 0}}},
        {"trailing spaces end the text", L"ab   ", 20, true, {{0, 2, 20, 0}}},
        // Two spaces share the 10 pixels left over; the last line is not stretched.
        {"justification gap", L"ab cd ef gh", 80, true, {{0, 8, 70, 5}, {9, 2, 20, 0}}},
        {"a line ended by a break gets no gap", L"ab cd\nef gh", 80, true, {{0, 5, 45, 0}, {6, 5, 45, 0}}},
        {"CR LF, CR and LF",
         L"ab\r\ncd\ref\ngh",
         0,
         false,
         {{0, 2, 20, 0}, {4, 2, 20, 0}, {7, 2, 20, 0}, {10, 2, 20, 0}}},
        {"two breaks make an empty line", L"a\n\n", 0, false, {{0, 1, 10, 0}, {2, 0, 0, 0}}},
        {"a final break opens no line", L"a\n", 0, false, {{0, 1, 10, 0}}},
        {"CR CR", L"a\r\rb", 0, false, {{0, 1, 10, 0}, {2, 0, 0, 0}, {3, 1, 10, 0}}},
        {"scaled", L"ab cd", 60, true, {{0, 2, 40, 0}, {3, 2, 40, 0}}, 2.0f},
        {"kerning", L"av", 100, true, {{0, 2, 18, 0}}},
        {"style character spacing", L"ab", 100, true, {{0, 2, 22, 0}}, 1.0f, 2.0f},
        // An advance of 0 or less is carried into the next glyph.
        {"carried advance", L"a`b", 100, true, {{0, 3, 16, 0}}},
        {"carried advance scaled", L"a`b", 100, true, {{0, 3, 32, 0}}, 2.0f},
        {"padding narrows the lines", L"ab cd", 50, true, {{0, 2, 20, 0}, {3, 2, 20, 0}}, 1.0f, 0.0f, 10},
    };
    for (const auto& c : cases)
    {
        aTextBlock block(c.text, c.boxWidth, 0, false);
        aTextStyle& own = block.GetStyle();
        own.wordWrap = c.wrap;
        own.scale = c.scale;
        own.charSpacing = c.charSpacing;
        // All three flags are set in every case, so the case's own values apply even where they
        // equal the defaults.
        own.overrides =
            aTextStyle::OVERRIDE_WORD_WRAP | aTextStyle::OVERRIDE_SCALE | aTextStyle::OVERRIDE_CHAR_SPACING;
        // Only horizontal padding is set, since vertical padding cannot change how lines break.
        block.SetPadding(c.padding, 0);
        block.Update(&root);
        EXPECT_EQ(block.GetLines(), c.lines) << c.what;
        // The count is checked on its own to confirm it agrees with the vector that GetLines
        // returns.
        EXPECT_EQ(block.GetLineCount(), c.lines.size()) << c.what;
    }
}

TEST_F(aTextBlockTest, MeasuredWidthIsTheLaidOutWidth)
{
    // "`" steps 4 back: a line is as wide as its glyphs reach, also when it
    // ends on steps back or they outweigh the glyph after them.
    const struct
    {
        std::wstring text;
        float width;
    } cases[] = {{L"a`", 10}, {L"ab````a", 20}, {L"a`b", 16}, {L"ab````a\na`", 20}, {L"`a", 10}};
    for (const auto& c : cases)
    {
        aTextBlock block(c.text, 0, 0, false);
        block.Update(&root);
        EXPECT_EQ(block.GetTextWidth(), c.width) << testing::PrintToString(c.text);
        // The font's own measurement must give the same width as the layout, so the two cannot
        // drift apart.
        EXPECT_EQ(font->GetTextSize(c.text).x, c.width) << testing::PrintToString(c.text);
    }
}

TEST_F(aTextBlockTest, EmptyTextMeasuresNothing)
{
    aTextBlock block;
    block.SetPadding(3, 4);
    block.Update(&root);
    EXPECT_EQ(block.GetLineCount(), 0u);
    EXPECT_EQ(block.GetTextWidth(), 0.0f);
    EXPECT_EQ(block.GetTextHeight(), 0.0f);
    // With no text the box is just the padding on both sides: 2 × 3 = 6 wide and 2 × 4 = 8 high.
    EXPECT_EQ(block.GetBoxWidth(), 6.0f);
    EXPECT_EQ(block.GetBoxHeight(), 8.0f);
    // -1 stands for "nothing overflows"; the case table in the next test shows the other values.
    EXPECT_EQ(block.GetOverflowPos(), -1);
    EXPECT_TRUE(block.FitsInBox());
}

TEST_F(aTextBlockTest, VisibleLinesAndOverflowIgnorePadding)
{
    // Lines start at 0, 2 and 4; each 10 high.
    const struct
    {
        uint16_t boxHeight;
        uint16_t padding;
        uint32_t visible;
        int32_t overflow;
    } cases[] = {{30, 0, 3, -1}, {20, 0, 2, 4}, {20, 5, 2, 4}, {19, 0, 1, 2}, {9, 0, 0, 0}};
    for (const auto& c : cases)
    {
        // A box 20 high holds the lines starting at 0 and 2, so the first hidden line starts at
        // index 4. At 9 high not even the first line fits, so the overflow position is 0. Vertical
        // padding 5 leaves the counts unchanged.
        aTextBlock block(L"a\nb\nc", 50, c.boxHeight, false);
        block.SetPadding(0, c.padding);
        block.Update(&root);
        EXPECT_EQ(block.GetVisibleLines(), c.visible) << c.boxHeight << " " << c.padding;
        EXPECT_EQ(block.GetOverflowPos(), c.overflow) << c.boxHeight << " " << c.padding;
    }
}

TEST_F(aTextBlockTest, TextSizeAndAutoBox)
{
    // Height: k h for the first line, k (s + e) + k h for every further one.
    aTextBlock spaced(L"a\nb\nc", 100, 100, false);
    spaced.GetStyle().scale = 2.0f;
    spaced.GetStyle().lineSpacing = 3.0f;
    spaced.GetStyle().overrides = aTextStyle::OVERRIDE_SCALE | aTextStyle::OVERRIDE_LINE_SPACING;
    spaced.Update(&root);
    EXPECT_EQ(spaced.GetTextWidth(), 20.0f);
    // With scale 2, line height 10, spacing 3 and no spacing from the font, the height is 20 + 2 ×
    // (2 × 3 + 20) = 72. The width is the 10-wide "a" doubled to 20.
    EXPECT_EQ(spaced.GetTextHeight(), 72.0f);

    aTextBlock block(L"ab\ncde", 0, 0, false);
    block.SetPadding(2, 3);
    block.Update(&root);
    EXPECT_EQ(block.GetTextWidth(), 30.0f);
    EXPECT_EQ(block.GetTextHeight(), 20.0f);
    // "cde" is 30 wide and two lines are 20 high, so padding (2, 3) on both sides gives 30 + 4 =
    // 34 by 20 + 6 = 26.
    EXPECT_EQ(block.GetBoxWidth(), 34.0f);
    EXPECT_EQ(block.GetBoxHeight(), 26.0f);
    EXPECT_EQ(block.GetVisibleLines(), 2u);
    EXPECT_TRUE(block.FitsInBox());

    // With an auto width a padding change resizes the box at once and needs no layout.
    block.SetPadding(5, 1);
    EXPECT_FALSE(block.IsDirty());
    EXPECT_EQ(block.GetBoxWidth(), 40.0f);
    EXPECT_EQ(block.GetBoxHeight(), 22.0f);

    // An auto dimension takes the text size until the next layout adds the padding.
    block.SetBoxSize(0, 50, false);
    EXPECT_TRUE(block.IsDirty());
    EXPECT_EQ(block.GetBoxWidth(), 30.0f);
    EXPECT_EQ(block.GetBoxHeight(), 50.0f);
    block.Update(&root);
    EXPECT_EQ(block.GetBoxWidth(), 40.0f);
    // Changing only the clip flag keeps the layout clean.
    block.SetBoxSize(0, 50, true);
    EXPECT_FALSE(block.IsDirty());
    EXPECT_TRUE(block.IsClipped());
}

TEST_F(aTextBlockTest, FitsInBox)
{
    const struct
    {
        uint16_t width, height, horzPadding, vertPadding;
        bool fits;
    } cases[] = {{30, 10, 0, 0, true}, {30, 20, 0, 5, true},  {30, 20, 1, 0, false},
                 {30, 9, 0, 0, false}, {30, 20, 0, 6, false}, {0, 0, 9, 9, true}};
    for (const auto& c : cases)
    {
        // The cases run as follows. A box 30 × 20 with vertical padding 5 leaves exactly the 10
        // the line needs. Horizontal padding 1 leaves 28, which is less than the 30 of "abc". An
        // auto-sized box (0, 0) fits whatever its padding.
        aTextBlock block(L"abc", c.width, c.height, false);
        block.SetPadding(c.horzPadding, c.vertPadding);
        block.Update(&root);
        EXPECT_EQ(block.FitsInBox(), c.fits)
            << c.width << "x" << c.height << " " << c.horzPadding << "/" << c.vertPadding;
    }
}

TEST_F(aTextBlockTest, LaysOutAgainOnlyWhenTheLinesCanChange)
{
    const std::string wide = "[General]\nTexture=wide.png\n[Charlist]\n61=0 0 20 10 0 0\n62=0 0 20 10 0 0\n";
    // Both glyphs are 20 wide, so "ab" measures 40 with this font against 20 with the layout font.
    aFont* const wideFont = Load("wide", wide);
    ASSERT_NE(wideFont, nullptr);

    // Nothing is set on parent itself, so the block reaches root's font through parent.parent.
    aTextStyle parent;
    parent.parent = &root;
    aTextBlock block(L"ab", 100, 100, false);
    EXPECT_TRUE(block.IsDirty());
    block.Update(&parent);
    EXPECT_FALSE(block.IsDirty());
    EXPECT_EQ(block.GetTextWidth(), 20.0f);

    // The colour is read when drawing.
    parent.color = aColor(0x80112233);
    parent.overrides |= aTextStyle::OVERRIDE_COLOR;
    block.Update(&parent);
    EXPECT_FALSE(block.IsDirty());
    const std::vector<HeadlessCall> drawn = Recorded([&] { block.Draw(aVector2(0, 0)); });
    ASSERT_EQ(drawn.size(), 2u);
    // Colour is compared as one packed 32-bit value, so it must come through unchanged from the
    // parent.
    EXPECT_EQ(drawn[0].sprite.color, 0x80112233u);

    parent.font = wideFont;
    parent.overrides |= aTextStyle::OVERRIDE_FONT;
    // Update itself notices the new font and lays the text out again, with no SetText needed.
    block.Update(&parent);
    EXPECT_EQ(block.GetTextWidth(), 40.0f);

    block.SetText(L"a");
    EXPECT_TRUE(block.IsDirty());
    block.Update(&parent);
    EXPECT_EQ(block.GetTextWidth(), 20.0f);

    // The own record as parent would loop for ever; it is taken as no parent.
    block.Update(&block.GetStyle());
    // The block's own record, with no parent, supplies no font, so nothing is laid out.
    EXPECT_EQ(block.GetStyle().GetFont(), nullptr);
    EXPECT_EQ(block.GetLineCount(), 0u);
}

// One recorded glyph: where, and which glyph by its place in the texture.
struct PlacedGlyph
{
    float x, y;
    // The glyph's left edge in the texture identifies it: a is 0, b 10, c 20, and so on, and the
    // space is 80.
    int32_t sourceLeft;
};

void ExpectPlaced(const std::vector<HeadlessCall>& drawn, const std::vector<PlacedGlyph>& expected,
                  const std::string& what)
{
    // An ASSERT here returns only from this helper. It stops the loop below from indexing past the
    // end of drawn when the counts differ.
    ASSERT_EQ(drawn.size(), expected.size()) << what;
    for (size_t i = 0; i < expected.size(); ++i)
    {
        EXPECT_FLOAT_EQ(drawn[i].sprite.x, expected[i].x) << what << " glyph " << i;
        EXPECT_FLOAT_EQ(drawn[i].sprite.y, expected[i].y) << what << " glyph " << i;
        EXPECT_EQ(drawn[i].sprite.sourceLeft, expected[i].sourceLeft) << what << " glyph " << i;
    }
}

TEST_F(aTextBlockTest, DrawsAlignedLinesInsideThePadding)
{
    // "ab" is 20 wide, "abc" 30; box 100 x 50, padding 5 and 4, at (10, 20).
    const struct
    {
        std::string what;
        int32_t horz, vert;
        std::vector<PlacedGlyph> placed;
    } cases[] = {
        {"left top", 0, 0, {{15, 24, 0}, {25, 24, 10}, {15, 34, 0}, {25, 34, 10}, {35, 34, 20}}},
        {"center center", 1, 1, {{50, 35, 0}, {60, 35, 10}, {45, 45, 0}, {55, 45, 10}, {65, 45, 20}}},
        {"right bottom", 2, 2, {{85, 46, 0}, {95, 46, 10}, {75, 56, 0}, {85, 56, 10}, {95, 56, 20}}},
        {"width top", 3, 0, {{15, 24, 0}, {25, 24, 10}, {15, 34, 0}, {25, 34, 10}, {35, 34, 20}}},
    };
    for (const auto& c : cases)
    {
        aTextBlock block(L"ab\nabc", 100, 50, false);
        block.SetPadding(5, 4);
        // Alignment 0, 1, 2 and 3 give left/top, centre, right/bottom and width. Width alignment
        // places lines like left here because no line is wrapped.
        block.GetStyle().horzAlign = c.horz;
        block.GetStyle().vertAlign = c.vert;
        block.GetStyle().overrides = aTextStyle::OVERRIDE_HORZ_ALIGN | aTextStyle::OVERRIDE_VERT_ALIGN;
        block.Update(&root);
        // Worked example for centre: the inner width is 100 − 10 = 90 starting at x 15, so "ab"
        // starts at 15 + (90 − 20) / 2 = 50. The inner height is 50 − 8 = 42 starting at y 24, so
        // the first line sits at 24 + (42 − 20) / 2 = 35.
        ExpectPlaced(Recorded([&] { block.Draw(aVector2(10, 20)); }), c.placed, c.what);
    }
}

TEST_F(aTextBlockTest, WidthAlignmentWidensTheSpacesOfWrappedLines)
{
    const aVector2 two(2, 2);
    const struct
    {
        std::string what;
        int32_t horz;
        std::vector<PlacedGlyph> placed;
    } cases[] = {
        // Gap 5 per space, times the draw scale 2; the last line is not stretched.
        {"width",
         3,
         {{0, 0, 0},
          {20, 0, 10},
          {40, 0, 80},
          {60, 0, 20},
          {80, 0, 30},
          {100, 0, 80},
          {120, 0, 40},
          {140, 0, 50},
          {0, 20, 60},
          {20, 20, 70}}},
        {"left",
         0,
         {{0, 0, 0},
          {20, 0, 10},
          {40, 0, 80},
          {50, 0, 20},
          {70, 0, 30},
          {90, 0, 80},
          {100, 0, 40},
          {120, 0, 50},
          {0, 20, 60},
          {20, 20, 70}}},
    };
    for (const auto& c : cases)
    {
        aTextBlock block(L"ab cd ef gh", 80, 0, false);
        block.GetStyle().wordWrap = true;
        block.GetStyle().horzAlign = c.horz;
        block.GetStyle().overrides = aTextStyle::OVERRIDE_WORD_WRAP | aTextStyle::OVERRIDE_HORZ_ALIGN;
        block.Update(&root);
        // The scale passed as the second argument doubles every advance. Under width alignment c
        // moves from 50 to 60: the space counts 10 plus the doubled gap of 10.
        ExpectPlaced(Recorded([&] { block.Draw(aVector2(0, 0), &two); }), c.placed, c.what);
    }
}

TEST_F(aTextBlockTest, ClippingKeepsGlyphsInsideTheBox)
{
    const struct
    {
        std::string what;
        std::wstring text;
        int32_t horz, vert;
        std::vector<PlacedGlyph> placed;
    } cases[] = {
        // d passes the right edge; the third line passes the bottom.
        {"right and bottom",
         L"abcd\nab\ncd",
         0,
         0,
         {{0, 0, 0}, {10, 0, 10}, {20, 0, 20}, {0, 10, 0}, {10, 10, 10}}},
        // Aligned to the bottom the first line lies above the top and is skipped.
        {"top", L"ab\nab\ncd", 0, 2, {{0, 0, 0}, {10, 0, 10}, {0, 10, 20}, {10, 10, 30}}},
        // Centred, "abcd" starts 5 left of the box: a is skipped but takes its place.
        {"left", L"abcd", 1, 0, {{5, 0, 10}, {15, 0, 20}}},
    };
    for (const auto& c : cases)
    {
        // The last constructor argument makes the block clip to its box of 30 × 20, so a glyph
        // crossing an edge is skipped instead of drawn.
        aTextBlock block(c.text, 30, 20, true);
        block.GetStyle().horzAlign = c.horz;
        block.GetStyle().vertAlign = c.vert;
        block.GetStyle().overrides = aTextStyle::OVERRIDE_HORZ_ALIGN | aTextStyle::OVERRIDE_VERT_ALIGN;
        block.Update(&root);
        ExpectPlaced(Recorded([&] { block.Draw(aVector2(0, 0)); }), c.placed, c.what);
    }
}

TEST_F(aTextBlockTest, RotatesEveryGlyphAboutOnePoint)
{
    const struct
    {
        std::string what;
        float scale;
        std::vector<aVector2> centres; // as the sprite got them: times the glyph scale
    } cases[] = {
        {"unscaled", 1.0f, {{50, 25}, {40, 25}, {50, 15}}},
        {"style scale 2", 2.0f, {{50, 25}, {30, 25}, {50, 5}}},
    };
    for (const auto& c : cases)
    {
        aTextBlock block(L"ab\na", 100, 50, false);
        block.GetStyle().scale = c.scale;
        block.GetStyle().overrides = aTextStyle::OVERRIDE_SCALE;
        block.Update(&root);
        // The third argument of Draw is the rotation, which every sprite must carry unchanged.
        const std::vector<HeadlessCall> drawn = Recorded([&] { block.Draw(aVector2(0, 0), nullptr, 0.5f); });
        // Each centre is the box centre (50, 25) less the glyph's position. With scale 2, b sits
        // at x 20 and the second line at y 20, which gives (30, 25) and (50, 5).
        ASSERT_EQ(drawn.size(), c.centres.size()) << c.what;
        for (size_t i = 0; i < drawn.size(); ++i)
        {
            EXPECT_FLOAT_EQ(drawn[i].sprite.centreX, c.centres[i].x) << c.what << " glyph " << i;
            EXPECT_FLOAT_EQ(drawn[i].sprite.centreY, c.centres[i].y) << c.what << " glyph " << i;
            EXPECT_FLOAT_EQ(drawn[i].sprite.scaleX, c.scale) << c.what << " glyph " << i;
            EXPECT_FLOAT_EQ(drawn[i].sprite.rotation, 0.5f) << c.what << " glyph " << i;
        }
    }
}

TEST_F(aTextBlockTest, AGlyphAfterAStepBackIsDrawnWhereTheStepPutIt)
{
    // b at 10 - 4; after two steps back and a, the third glyph is drawn at 20 - 8 + 10 - 8.
    aTextBlock block(L"a`b\nab``ab", 0, 0, false);
    block.Update(&root);
    // The zero-width "`" glyphs yield no sprite, so only six sprites are recorded. In "ab``ab" the
    // second a lands at 20 − 8 = 12 and its b at 22.
    ExpectPlaced(Recorded([&] { block.Draw(aVector2(0, 0)); }),
                 {{0, 0, 0}, {6, 0, 10}, {0, 10, 0}, {10, 10, 10}, {12, 10, 0}, {22, 10, 10}}, "steps back");
}

TEST_F(aTextBlockTest, ForceIntXYRoundsGlyphPositions)
{
    aTextBlock block(L"ab", 100, 20, false);
    block.Update(&root);
    ExpectPlaced(Recorded([&] { block.Draw(aVector2(0.4f, 0.6f)); }), {{0.4f, 0.6f, 0}, {10.4f, 0.6f, 10}},
                 "free");
    // forceIntXY is read when drawing, so no Update is needed. 0.4 rounds to 0 and 0.6 to 1.
    root.forceIntXY = true;
    ExpectPlaced(Recorded([&] { block.Draw(aVector2(0.4f, 0.6f)); }), {{0, 1, 0}, {10, 1, 10}}, "whole");

    aTextBlock fontless(L"ab", 100, 20, false);
    // With no parent the block has no font and Draw records no sprite.
    fontless.Update(nullptr);
    EXPECT_TRUE(Recorded([&] { fontless.Draw(aVector2(0, 0)); }).empty());
}

#ifdef VORN_TEST_MALLOC_HOOKS
// The largest block asked for while the hooks are on (the sanitizer's own hooks).
std::atomic<size_t> g_largestBlock{0};
// Allocations are noted only while this is true, so only those made during the copy count.
std::atomic<bool> g_watching{false};
// The store is not atomic with the check, which is enough here because the copy is made on this
// thread and the value is read only after watching stops.
void PNoteBlock(const volatile void*, size_t size)
{
    if (g_watching.load(std::memory_order_relaxed) && size > g_largestBlock.load(std::memory_order_relaxed))
        g_largestBlock.store(size, std::memory_order_relaxed);
}
// The install call takes a free hook too; frees play no part in this test.
void PNoteFree(const volatile void*) {}
#endif

// A copy of a laid-out text (a text object cloned) is held in the memory
// account, and one the account cannot take is never made: not even for the
// moment before it is refused.
TEST_F(aTextBlockTest, ACopyIsChargedBeforeItsTextIsMade)
{
#ifndef VORN_TEST_MALLOC_HOOKS
    GTEST_SKIP() << "the largest block asked for is seen through the address sanitizer's hooks";
#else
    // A return of 0 means the hooks could not be installed, and the test cannot observe
    // allocations without them.
    ASSERT_NE(__sanitizer_install_malloc_and_free_hooks(&PNoteBlock, &PNoteFree), 0);
    const std::wstring text(size_t{1} << 20, L'a');
    aTextBlock block(text, 0, 0, false);
    block.Update(&root);
    ASSERT_EQ(block.GetText(), text);
    const uint64_t total = aMemoryAccount::GetTotal();
    for (const bool fits : {true, false})
    {
        SCOPED_TRACE(fits ? "the account takes it" : "the account is full");
        const uint64_t before = aMemoryAccount::GetUsed();
        if (!fits)
            aMemoryAccount::SetTotal(before + 4096);
        g_largestBlock = 0;
        g_watching = true;
        {
            // The copy is scoped so it is destroyed, and its charge released, before usage is
            // compared.
            const aTextBlock copy(block);
            g_watching = false;
            if (fits)
            {
                EXPECT_EQ(copy.GetText(), text);
                // The copy must be charged at least the size of its text.
                EXPECT_GE(aMemoryAccount::GetUsed() - before, text.size() * sizeof(wchar_t));
                EXPECT_GE(g_largestBlock.load(), text.size() * sizeof(wchar_t));
            }
            else
            {
                EXPECT_TRUE(copy.GetText().empty());
                // When the account is full, no block of 64 KiB or more may appear, so the text
                // must be refused before any buffer for it is made.
                EXPECT_LT(g_largestBlock.load(), size_t{64} << 10) << "the refused text was copied first";
            }
        }
        // The total is restored before the check. Usage must return to its earlier value once the
        // copy is gone, in both the accepted and the refused case.
        aMemoryAccount::SetTotal(total);
        EXPECT_EQ(aMemoryAccount::GetUsed(), before);
    }
#endif
}

} // namespace
} // namespace vorn
