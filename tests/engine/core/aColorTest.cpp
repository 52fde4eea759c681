/*
 * Tests the packed 32-bit ARGB colour aColor and the float colour aFColor. Float inputs are
 * multiplied by 255 and truncated, and an out-of-range result keeps only its low byte. Modulate
 * and the setters work byte by byte on the packed value. 565 import spreads each channel over 0 to
 * 255, and ToHexString writes the value without padding. The aFColor checks cover the round trip
 * between packed bytes and floats and the scaling of alpha and of RGB on their own.
 */
#include "engine/core/aColor.h"

#include <gtest/gtest.h>

#include <cmath>

namespace vorn
{
namespace
{

// Worked values: 0.5 × 255 = 127.5 truncates to 0x7F; 0.999 × 255 = 254.745 gives 0xFE; -0.5 × 255
// = -127.5 truncates toward zero to -127.
TEST(aColorTest, FromFloatsTruncatesAndWraps)
{
    const struct
    {
        float a, r, g, b;
        uint32_t expected;
    } cases[] = {
        {1.0f, 1.0f, 0.5f, 0.0f, 0xFFFF7F00u},
        {1.1f, 0.0f, 0.0f, 0.0f, 0x18000000u}, // 280 keeps its low byte
        {0.0f, 0.0f, 0.0f, 0.999f, 0x000000FEu},
        {0.0f, -0.5f, 0.0f, 0.0f, 0x00810000u}, // -127 as a byte
        {std::nanf(""), 1e30f, 0.0f, 1.0f, 0x000000FFu},
    };
    for (const auto& c : cases)
        EXPECT_EQ(aColor(c.a, c.r, c.g, c.b).argb, c.expected) << std::hex << c.expected;

    // The getters read bytes from the top down: alpha is the most significant byte, blue the
    // least.
    const aColor color(0x80FF4020u);
    EXPECT_EQ(color.GetAlpha(), 0x80);
    EXPECT_EQ(color.GetRed(), 0xFF);
    EXPECT_EQ(color.GetGreen(), 0x40);
    EXPECT_EQ(color.GetBlue(), 0x20);
}

TEST(aColorTest, Modulate)
{
    // Each channel becomes this × other / 255, truncated: 0xFF × 0x80 / 255 = 0x80, 0x80 × 0x80 /
    // 255 = 64.25 → 0x40, 0x40 × 0x80 / 255 = 32.1 → 0x20. With false the alpha 0x80 is left
    // alone; with true it becomes 0x80 × 0x40 / 255 → 0x20.
    aColor c(0x80FF8040u);
    c.Modulate(aColor(0xFF808080u), false);
    EXPECT_EQ(c.argb, 0x80804020u);

    aColor d(0x80FF8040u);
    d.Modulate(aColor(0x40808080u), true);
    EXPECT_EQ(d.argb, 0x20804020u);

    // White times any colour gives that colour exactly, since 255 × x / 255 = x for every byte,
    // alpha included.
    aColor white(0xFFFFFFFFu);
    white.Modulate(aColor(0x12345678u), true);
    EXPECT_EQ(white.argb, 0x12345678u);
}

TEST(aColorTest, AlphaAndChannelSetters)
{
    aColor c(0xFF102030u);
    // 255 × 0.5 = 127.5 → 0x7F; then 0xC8 = 200 doubled is 400, whose low byte is 144. SetAlpha
    // follows the same rule: 1.1 × 255 → 280 → 24.
    c.ScaleAlpha(0.5f);
    EXPECT_EQ(c.argb, 0x7F102030u);
    c = aColor(0xC8000000u);
    c.ScaleAlpha(2.0f); // 400 keeps its low byte
    EXPECT_EQ(c.GetAlpha(), 144);
    c.SetAlpha(0.5f);
    EXPECT_EQ(c.GetAlpha(), 127);
    c.SetAlpha(1.1f);
    EXPECT_EQ(c.GetAlpha(), 24);

    // Each setter replaces one byte and leaves the other three as they were.
    aColor s(0x11223344u);
    s.SetRed(0xAA);
    EXPECT_EQ(s.argb, 0x11AA3344u);
    s.SetGreen(0xBB);
    EXPECT_EQ(s.argb, 0x11AABB44u);
    s.SetBlue(0xCC);
    EXPECT_EQ(s.argb, 0x11AABBCCu);
}

// Each field is scaled as value × 255 / max and truncated, and alpha is always set to 0xFF. Full
// red, 31 of 31, gives 31 × 255 / 31 = 0xFF.
TEST(aColorTest, ImportFrom565)
{
    const struct
    {
        uint16_t in;
        uint32_t expected;
    } cases[] = {
        {0xFFFF, 0xFFFFFFFFu}, {0x0000, 0xFF000000u}, {0xF800, 0xFFFF0000u},
        {0x0400, 0xFF008100u}, // green 32 of 63: 8160 / 63 truncates to 129
        {0x0010, 0xFF000083u}, // blue 16 of 31: 4080 / 31 truncates to 131
    };
    for (const auto& c : cases)
    {
        // Starting from a colour with every byte set shows that the import overwrites all four
        // bytes, alpha included.
        aColor color(0x12345678u);
        color.ImportFrom16Bit565(c.in);
        EXPECT_EQ(color.argb, c.expected) << std::hex << c.in;
    }
}

TEST(aColorTest, HexText)
{
    // Lower-case hex after "0x" with no leading zeros, so zero prints as "0x0".
    EXPECT_EQ(aColor(0x00000AB0u).ToHexString(), "0xab0");
    EXPECT_EQ(aColor(0u).ToHexString(), "0x0");
    EXPECT_EQ(aColor(0xFF00FF00u).ToHexString(), "0xff00ff00");
}

TEST(aFColorTest, FromPackedArgbAndBack)
{
    // Each byte is divided by 255. The loop asks ToColor to give back every byte exactly, so
    // converting 128 / 255 back must yield 128, not 127.
    const aFColor f(0x80FF4000u);
    EXPECT_EQ(f.a, 128.0f / 255.0f);
    EXPECT_EQ(f.r, 1.0f);
    EXPECT_EQ(f.g, 64.0f / 255.0f);
    EXPECT_EQ(f.b, 0.0f);
    for (const uint32_t argb : {0x00000000u, 0xFFFFFFFFu, 0x80FF4000u, 0x12345678u, 0xFE01807Fu})
        EXPECT_EQ(aFColor(argb).ToColor().argb, argb) << std::hex << argb;
}

TEST(aFColorTest, ScaleAndConvert)
{
    // Unlike aColor's float constructor, the expected 0xFFFF7F00 shows this one takes red, green,
    // blue, then alpha.
    aFColor f(1.0f, 0.5f, 0.0f, 1.0f);
    EXPECT_EQ(f.ToColor().argb, 0xFFFF7F00u);
    f.ScaleAlpha(0.5f);
    EXPECT_EQ(f.a, 0.5f);
    f.ScaleRGB(0.5f);
    EXPECT_EQ(f.r, 0.5f);
    EXPECT_EQ(f.g, 0.25f);
    EXPECT_EQ(f.b, 0.0f);
    // 0.5 × 255 = 127.5 → 0x7F for alpha and red, and 0.25 × 255 = 63.75 → 0x3F for green.
    EXPECT_EQ(f.ToColor().argb, 0x7F7F3F00u);
}

} // namespace
} // namespace vorn
