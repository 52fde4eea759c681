/*
 * These tests feed font description text through the options-file parser and check the
 * FontDescription it yields. They cover the required sections, the General values, how the
 * texture's base name is found, Charlist lines read as scanf numbers, codes that appear twice, and
 * kerning pairs. Each test builds its text in memory and sends it through Parse, so no file is
 * touched.
 */
#include "engine/graphics/FontDescriptionParser.h"

#include "engine/core/fs/aOptionsFile.h"

#include <gtest/gtest.h>

#include <string>

namespace vorn::aFontDetail
{
namespace
{

// Parses the text into an options file first, then hands that to ParseFontDescription and returns
// its result unchanged.
bool Parse(const std::string& text, FontDescription& out)
{
    aFileSystem::aOptionsFile ini;
    ini.Parse(text);
    return ParseFontDescription(ini, out);
}

TEST(FontDescriptionParser, SectionsGeneralAndCharlistAreRequired)
{
    // Section names match in any case. Both General and Charlist must be present, but either may
    // be empty; missing either one fails the whole parse.
    const struct
    {
        std::string text;
        bool result;
    } cases[] = {
        {"[General]\n[Charlist]\n", true},
        {"[general]\n[CHARLIST]\n", true},
        {"[Charlist]\n41=0 0 1 1 0 0\n", false},
        {"[General]\nTexture=a\n", false},
        {"", false},
    };
    for (const auto& c : cases)
    {
        FontDescription description;
        EXPECT_EQ(Parse(c.text, description), c.result) << c.text;
    }
}

TEST(FontDescriptionParser, GeneralValues)
{
    FontDescription description;
    // Only the base name of the texture is kept, and the text after the semicolon does not reach
    // it.
    ASSERT_TRUE(Parse("[General]\nTexture = fonts\\Big.Face.png ; the face\nCharSpacing=1.5\nLineSpacing=-2\n"
                      "[Charlist]\n",
                      description));
    EXPECT_EQ(description.texture, "Big.Face");
    EXPECT_FLOAT_EQ(description.charSpacing, 1.5f);
    EXPECT_FLOAT_EQ(description.lineSpacing, -2.0f);

    // This reuses the description filled above. Texture and spacings come back empty and zero, so
    // a parse does not keep earlier values.
    ASSERT_TRUE(Parse("[General]\n[Charlist]\n", description));
    EXPECT_EQ(description.texture, "");
    EXPECT_EQ(description.charSpacing, 0.0f);
    EXPECT_EQ(description.lineSpacing, 0.0f);
}

TEST(FontDescriptionParser, TextureBaseNameDropsFolderAssignAndExtension)
{
    // A folder is dropped whether it uses a forward or back slash, and so is everything up to a
    // colon. Only the last extension goes, so "x.y.png" keeps "x.y".
    const struct
    {
        std::string value;
        std::string name;
    } cases[] = {
        {"plain", "plain"},
        {"face.png", "face"},
        {"art\\face.png", "face"},
        {"art/sub/face.tga", "face"},
        {"gamedata:fonts\\x.y.png", "x.y"},
        {"gamedata:face", "face"},
        {"", ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(TextureBaseName(c.value), c.name) << c.value;
}

TEST(FontDescriptionParser, CharlistReadsScanfNumbers)
{
    const struct
    {
        std::string line;
        uint16_t code;
        // For example, 70000 kept in 16 bits is 70000 - 65536 = 4464. 99999999999 is first held at
        // INT32_MAX (0x7FFFFFFF), whose low 16 bits give -1; INT32_MIN's low 16 bits give 0.
        int16_t x, y, width, height;
        int32_t left, right;
    } cases[] = {
        {"41=1 2 3 4 5 6", 0x41, 1, 2, 3, 4, 5, 6},
        // %i: hexadecimal with 0x, octal with a leading 0, signs.
        {"42=0x10 010 +7 12 -1 -0x2", 0x42, 16, 8, 7, 12, -1, -2},
        // The rectangle is kept as 16-bit values; the offsets are not cut.
        {"43=70000 -40000 1 1 100000 0", 0x43, 4464, 25536, 1, 1, 100000, 0},
        // Numbers beyond 32 bits are held at its ends, then cut as above.
        {"46=99999999999 -99999999999 1 1 99999999999 -99999999999", 0x46, -1, 0, 1, 1, INT32_MAX, INT32_MIN},
        // Numbers a short line lacks stay 0.
        {"44=5 6", 0x44, 5, 6, 0, 0, 0, 0},
        {"45=junk", 0x45, 0, 0, 0, 0, 0, 0},
        // The key is hexadecimal, cut to 16 bits.
        {"0410=1 1 9 11 0 0", 0x410, 1, 1, 9, 11, 0, 0},
        {"1ffff=1 1 1 1 1 1", 0xFFFF, 1, 1, 1, 1, 1, 1},
    };
    for (const auto& c : cases)
    {
        FontDescription description;
        ASSERT_TRUE(Parse("[General]\n[Charlist]\n" + c.line + "\n", description)) << c.line;
        // Each line makes one glyph. The map key and the glyph's own code must agree, and no image
        // is attached because parsing loads no texture.
        ASSERT_EQ(description.glyphs.size(), 1u) << c.line;
        const aFontGlyph& glyph = description.glyphs.begin()->second;
        EXPECT_EQ(description.glyphs.begin()->first, c.code) << c.line;
        EXPECT_EQ(glyph.code, c.code) << c.line;
        EXPECT_EQ(glyph.x, c.x) << c.line;
        EXPECT_EQ(glyph.y, c.y) << c.line;
        EXPECT_EQ(glyph.width, c.width) << c.line;
        EXPECT_EQ(glyph.height, c.height) << c.line;
        EXPECT_EQ(glyph.left, c.left) << c.line;
        EXPECT_EQ(glyph.right, c.right) << c.line;
        EXPECT_EQ(glyph.image, nullptr) << c.line;
    }
}

TEST(FontDescriptionParser, SameCodeTwiceKeepsTheLaterLineAndTheTallestHeight)
{
    FontDescription description;
    // "41" and "0041" name the same code, so the second line replaces the first. lineHeight still
    // ends at 20, from the replaced line. So it is taken over every line read, and the height -30
    // does not lower it.
    ASSERT_TRUE(
        Parse("[General]\n[Charlist]\n41=1 1 5 20 0 0\n0041=2 2 6 7 1 1\n42=0 0 1 -30 0 0\n", description));
    ASSERT_EQ(description.glyphs.size(), 2u);
    EXPECT_EQ(description.glyphs.at(0x41).x, 2);
    EXPECT_EQ(description.glyphs.at(0x41).height, 7);
    EXPECT_EQ(description.lineHeight, 20u);
}

TEST(FontDescriptionParser, KerningIsKeptOnTheSecondGlyph)
{
    FontDescription description;
    // A pair "first second amount" is stored on the second glyph, keyed by the first code. For
    // example, "c=10043 42 5" puts key 0x43 on glyph 0x42, even though no glyph 0x43 exists. Pairs
    // whose second code names no glyph are dropped.
    ASSERT_TRUE(Parse("[General]\n[Charlist]\n41=0 0 1 1 0 0\n42=0 0 1 1 0 0\n"
                      "[KerningPairs]\n"
                      "a=41 42 -3\n"
                      "b=42 41 0x4\n"
                      "c=10043 42 5\n"   // the first code's low 16 bits
                      "d=41 99 7\n"      // no glyph 99: ignored
                      "e=41 1000042 7\n" // beyond 16 bits: no glyph
                      "f=41 42\n"        // incomplete: ignored
                      "g=41 41 2\n"
                      "h=FFFFFFFFFFFFFFFFFF 41 99999999999\n", // held at the ends of the ranges
                      description));
    const aFontGlyph& a = description.glyphs.at(0x41);
    const aFontGlyph& b = description.glyphs.at(0x42);
    EXPECT_EQ(b.kerning, (std::map<uint16_t, int32_t>{{0x41, -3}, {0x43, 5}}));
    EXPECT_EQ(a.kerning, (std::map<uint16_t, int32_t>{{0x41, 2}, {0x42, 4}, {0xFFFF, INT32_MAX}}));
    // A code missing from the kerning map gives 0.
    EXPECT_EQ(b.GetKerning(0x41), -3);
    EXPECT_EQ(b.GetKerning(0x42), 0);
    EXPECT_EQ(description.glyphs.size(), 2u);
}

} // namespace
} // namespace vorn::aFontDetail
