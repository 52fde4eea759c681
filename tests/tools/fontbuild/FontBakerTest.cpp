/*
 * Tests that turn TrueType faces into baked bitmap fonts: a BakedFont holds glyph cells cut from
 * one ARGB atlas, plus kerning pairs taken from the face. The baked font is then written out as
 * description text, read back through the engine's own parser, written as a .font and .png pair,
 * and finally loaded through the resource manager. BakedSans bakes a single face once and shares
 * it across its tests through static members. The other tests bake their own fonts from
 * fixed-pitch faces, from narrow code ranges, or from inputs that are meant to fail.
 */
#include "tools/fontbuild/FontBaker.h"

#include "engine/core/fs/aOptionsFile.h"
#include "engine/graphics/FontDescriptionParser.h"
#include "engine/graphics/GraphicsClasses.h"
#include "engine/graphics/aFont.h"
#include "engine/graphics/pictures/ImageDecode.h"
#include "engine/graphics/pictures/aImage.h"
#include "engine/graphics/resources/aResManager.h"
#include "tests/engine/core/fs/TestFileSystem.h"
#include "tests/engine/graphics/GraphicsFixture.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <iterator>
#include <map>

namespace vorn::tools
{
namespace
{

namespace fs = std::filesystem;

// The proportional face gives kerning to test against; the fixed-pitch face gives one advance
// shared by every glyph.
const fs::path kSans = fs::path(kDejaVuFolder) / "DejaVuSans.ttf";
const fs::path kMono = fs::path(kDejaVuFolder) / "DejaVuSansMono.ttf";

// DejaVu Sans at 16 pixels, baked once for the whole suite.
class BakedSans : public testing::Test
{
protected:
    // The font is heap-allocated so it lives across every test in the suite and is freed in
    // TearDownTestSuite. EXPECT only records a failed bake, so the suite still runs and the tests
    // rely on SetUp to stop.
    static void SetUpTestSuite()
    {
        std::string error;
        s_font = new BakedFont;
        s_baked = BakeFont(kSans, 16, DefaultCodeRanges(), *s_font, error);
        EXPECT_TRUE(s_baked) << error;
    }
    static void TearDownTestSuite()
    {
        delete s_font;
        s_font = nullptr;
    }
    // Stops each test before it reads the glyphs or atlas of a font whose bake failed.
    void SetUp() override { ASSERT_TRUE(s_baked); }

    // Linear search by code; returns nullptr when the code was not baked, and some callers
    // dereference it assuming the glyph exists.
    static const BakedGlyph* Glyph(uint16_t code)
    {
        const auto found = std::find_if(s_font->glyphs.begin(), s_font->glyphs.end(),
                                        [code](const BakedGlyph& g) { return g.code == code; });
        return found != s_font->glyphs.end() ? &*found : nullptr;
    }
    // The atlas is row-major with atlasWidth pixels a row, and alpha is the top byte of each ARGB
    // word; for example, (3, 2) reads index 2 * 512 + 3 = 1027.
    static uint32_t Alpha(int32_t x, int32_t y)
    {
        return s_font->argb[size_t(y) * s_font->atlasWidth + x] >> 24;
    }
    // The lowest row of the cell that holds ink, relative to the cell; -1 for none.
    static int32_t LowestInk(const BakedGlyph& g)
    {
        // Scans from the cell's bottom row upward and stops at the first row with any pixel above
        // alpha 128, so faint edge pixels do not count as ink.
        for (int32_t y = g.height - 1; y >= 0; --y)
            for (int32_t x = 0; x < g.width; ++x)
                if (Alpha(g.x + x, g.y + y) > 128)
                    return y;
        return -1;
    }

    static inline BakedFont* s_font = nullptr;
    static inline bool s_baked = false;
};

TEST_F(BakedSans, CoversLatin1AndCyrillic)
{
    // Printable ASCII 0x20 to 0x7E, the Latin-1 letters and signs 0xA0 to 0xFF, the Cyrillic block
    // 0x400 to 0x45F, and five single codes beyond them.
    std::vector<uint16_t> wanted;
    for (uint16_t c = 0x20; c <= 0x7E; ++c)
        wanted.push_back(c);
    for (uint16_t c = 0xA0; c <= 0xFF; ++c)
        wanted.push_back(c);
    for (uint16_t c = 0x400; c <= 0x45F; ++c)
        wanted.push_back(c);
    wanted.insert(wanted.end(), {0x2014, 0x201C, 0x2026, 0x20AC, 0x2116});
    for (const uint16_t code : wanted)
        EXPECT_NE(Glyph(code), nullptr) << std::hex << code;
    // The control code 0x1F is outside every default range and so has no glyph.
    EXPECT_EQ(Glyph(0x1F), nullptr);
    EXPECT_TRUE(std::is_sorted(s_font->glyphs.begin(), s_font->glyphs.end(),
                               [](const BakedGlyph& a, const BakedGlyph& b) { return a.code < b.code; }));
}

// The description read back by the engine's own parser gives every number the
// baker holds: decimal numbers that "%i" reads unchanged, hexadecimal codes.
TEST_F(BakedSans, DescriptionReadsBackThroughTheEngineParser)
{
    aFileSystem::aOptionsFile ini;
    // The texture is named with its extension here, yet the parser yields it as "Sans16", without
    // the extension.
    ini.Parse(DescribeFont(*s_font, "Sans16.png"));
    aFontDetail::FontDescription read;
    ASSERT_TRUE(aFontDetail::ParseFontDescription(ini, read));

    EXPECT_EQ(read.texture, "Sans16");
    EXPECT_EQ(read.lineHeight, uint32_t(s_font->lineHeight));
    EXPECT_EQ(read.lineSpacing, float(s_font->lineSpacing));
    EXPECT_EQ(read.charSpacing, 0.0f);
    ASSERT_EQ(read.glyphs.size(), s_font->glyphs.size());
    for (const BakedGlyph& g : s_font->glyphs)
    {
        // Glyphs are keyed by code, and at() throws if the parser dropped one.
        const auto& r = read.glyphs.at(g.code);
        EXPECT_EQ(std::vector<int32_t>({r.x, r.y, r.width, r.height, r.left, r.right}),
                  std::vector<int32_t>({g.x, g.y, g.width, g.height, g.left, g.right}))
            << std::hex << g.code;
    }
    // Without at least one pair the loop below would check nothing; each amount is stored on the
    // second glyph and keyed by the first.
    ASSERT_FALSE(s_font->kerning.empty());
    for (const KerningPair& pair : s_font->kerning)
        EXPECT_EQ(read.glyphs.at(pair.second).GetKerning(pair.first), pair.amount)
            << std::hex << pair.first << " " << pair.second;
}

TEST_F(BakedSans, KerningComesFromTheFace)
{
    // emplace returns false for a pair already seen, so a duplicate pair fails the test, just as a
    // stored zero amount does.
    std::map<std::pair<uint16_t, uint16_t>, int32_t> pairs;
    for (const KerningPair& pair : s_font->kerning)
    {
        EXPECT_NE(pair.amount, 0);
        EXPECT_TRUE(pairs.emplace(std::make_pair(pair.first, pair.second), pair.amount).second);
    }
    const auto amount = [&pairs](uint16_t first, uint16_t second)
    {
        const auto found = pairs.find({first, second});
        return found != pairs.end() ? found->second : 0;
    };
    EXPECT_LT(amount('A', 'V'), 0);
    EXPECT_LT(amount('T', 'o'), 0);
    EXPECT_EQ(amount('o', 'o'), 0);
}

// Every cell is a whole line high and lies alone in the atlas; letters stand
// on one baseline, descenders go below it, and nothing is drawn between cells.
TEST_F(BakedSans, CellsShareOneBaselineAndLieApart)
{
    // Every pixel in the atlas is one ARGB word, so the buffer size is its width times its height.
    EXPECT_EQ(s_font->atlasWidth, 512u);
    EXPECT_EQ(s_font->argb.size(), size_t(s_font->atlasWidth) * s_font->atlasHeight);
    // Counts how many cells cover each atlas pixel; the post-increment yields the earlier count,
    // so a second cell on the same pixel fails the check.
    std::vector<uint8_t> owner(s_font->argb.size(), 0);
    for (const BakedGlyph& g : s_font->glyphs)
    {
        EXPECT_EQ(g.height, s_font->lineHeight);
        EXPECT_GE(g.width, 1);
        ASSERT_TRUE(g.x >= 0 && g.y >= 0 && g.x + g.width <= int32_t(s_font->atlasWidth) &&
                    g.y + g.height <= int32_t(s_font->atlasHeight))
            << std::hex << g.code;
        for (int32_t y = g.y; y < g.y + g.height; ++y)
            for (int32_t x = g.x; x < g.x + g.width; ++x)
                EXPECT_EQ(owner[size_t(y) * s_font->atlasWidth + x]++, 0) << std::hex << g.code;
    }
    // Ink on a pixel that no cell covers.
    size_t strayInk = 0;
    for (size_t i = 0; i < owner.size(); ++i)
        strayInk += owner[i] == 0 && (s_font->argb[i] >> 24) != 0;
    EXPECT_EQ(strayInk, 0u);

    // Rows grow downward, so the same lowest row means one shared baseline and a larger row means
    // a descender, as with 'g'.
    const int32_t baseline = LowestInk(*Glyph('H'));
    EXPECT_GT(baseline, 0);
    for (const uint16_t code : {uint16_t('A'), uint16_t('x'), uint16_t('1'), uint16_t(0x416), uint16_t(0xC5)})
        EXPECT_EQ(LowestInk(*Glyph(code)), baseline) << std::hex << code;
    EXPECT_GT(LowestInk(*Glyph('g')), baseline);
    EXPECT_EQ(LowestInk(*Glyph(' ')), -1);
    // The ring of A ring and the accent of capital E acute are not cut off.
    for (const uint16_t code : {uint16_t(0xC5), uint16_t(0xC9)})
    {
        // Any alpha in the cell's top row would mean the mark above the letter was clipped.
        const BakedGlyph& g = *Glyph(code);
        int32_t ink = 0;
        for (int32_t x = g.x; x < g.x + g.width; ++x)
            ink += Alpha(x, g.y) > 0;
        EXPECT_EQ(ink, 0) << "ink touches the top of the cell of " << std::hex << code;
    }
}

// A fixed-pitch face shows that a glyph's offsets and width add up to its advance.
TEST(FontBaker, KeepsTheAdvanceOfEveryGlyph)
{
    BakedFont mono;
    std::string error;
    // 0x20 to 0x7E inclusive is 0x7E - 0x20 + 1 = 95 glyphs.
    ASSERT_TRUE(BakeFont(kMono, 14, {{0x20, 0x7E}}, mono, error)) << error;
    ASSERT_EQ(mono.glyphs.size(), 95u);
    // The first glyph is the space; its left offset plus width plus right offset is the advance
    // every other glyph must match.
    const int32_t advance = mono.glyphs[0].left + mono.glyphs[0].width + mono.glyphs[0].right;
    EXPECT_GT(advance, 5);
    for (const BakedGlyph& g : mono.glyphs)
        EXPECT_EQ(g.left + g.width + g.right, advance) << char(g.code);
    EXPECT_TRUE(mono.kerning.empty());
}

TEST(FontBaker, RefusesWhatItCannotBake)
{
    // In turn: a missing file, a zero, negative or huge pixel size, a size too large for one
    // texture, a range holding only control codes, and no ranges at all. Each must fail, fill the
    // error text and leave the glyphs empty.
    const struct
    {
        fs::path face;
        int32_t size;
        std::vector<CodeRange> ranges;
    } cases[] = {
        {fs::path(kDejaVuFolder) / "no-such-face.ttf", 16, DefaultCodeRanges()},
        {kSans, 0, DefaultCodeRanges()},
        {kSans, -3, DefaultCodeRanges()},
        {kSans, 100000, DefaultCodeRanges()},
        {kSans, 256, DefaultCodeRanges()}, // more than one texture holds
        {kSans, 16, {{0x1, 0x1F}}},
        {kSans, 16, {}},
    };
    for (const auto& c : cases)
    {
        BakedFont font;
        std::string error;
        EXPECT_FALSE(BakeFont(c.face, c.size, c.ranges, font, error)) << c.face << " " << c.size;
        EXPECT_FALSE(error.empty());
        EXPECT_TRUE(font.glyphs.empty());
    }
}

TEST(FontBaker, WritesTheDescriptionAndItsTextureUnderOneBaseName)
{
    BakedFont font;
    std::string error;
    // 0x41 to 0x5A are the 26 capitals, so the written description holds 26 glyphs.
    ASSERT_TRUE(BakeFont(kSans, 12, {{0x41, 0x5A}}, font, error)) << error;
    test::TempDir dir;
    // WriteFont puts Small.font and Small.png together in the fonts folder.
    ASSERT_TRUE(WriteFont(font, dir / "fonts", "Small", error)) << error;

    aFileSystem::aOptionsFile ini;
    ini.Parse(dir.Read("fonts/Small.font"));
    aFontDetail::FontDescription read;
    ASSERT_TRUE(aFontDetail::ParseFontDescription(ini, read));
    EXPECT_EQ(read.texture, "Small");
    EXPECT_EQ(read.glyphs.size(), 26u);

    const std::string png = dir.Read("fonts/Small.png");
    DecodedPicture picture;
    std::string reason;
    ASSERT_TRUE(DecodePicture(reinterpret_cast<const uint8_t*>(png.data()), png.size(), picture, reason))
        << reason;
    EXPECT_EQ(picture.width, font.atlasWidth);
    EXPECT_EQ(picture.height, font.atlasHeight);
    EXPECT_EQ(picture.argb, font.argb);

    // The target is an existing file, so the fonts cannot be written beneath it.
    EXPECT_FALSE(WriteFont(font, dir / "fonts" / "Small.png", "Nested", error));
}

// The baked font as the game meets it: queued with the resource manager, loaded
// on workers after its texture, measured with the face's kerning.
class BakedFontInTheEngine : public test::GraphicsTest
{
protected:
    BakedFontInTheEngine() { Make(); }

    test::TestFileSystem files;
    aResManager manager;
};

TEST_F(BakedFontInTheEngine, LoadsWithItsTextureAndMeasuresWithKerning)
{
    // Registration comes before queueing so the manager can create an aFont.
    RegisterGraphicsClasses();
    aFont::RegisterInFactory();
    BakedFont baked;
    std::string error;
    ASSERT_TRUE(BakeFont(kSans, 16, DefaultCodeRanges(), baked, error)) << error;
    ASSERT_TRUE(WriteFont(baked, files.dir / "fonts", "Sans16", error)) << error;

    manager.SetProcessorCountSource([] { return 4u; });
    manager.EnableLoadOnMultiThreads(true);
    ASSERT_TRUE(manager.AddOneResourceToTask<aFont>(test::TestFileSystem::Path(L"fonts"), L"Sans16.font",
                                                    "ui", nullptr, nullptr, true, true));
    manager.LoadTasks(LOAD_MODE_AT_ONCE);

    // Both resources are found by base name in the "ui" group; the texture is loaded as an image
    // of the same name.
    aFont* const font = manager.GetTyped<aFont>("Sans16", "ui", true);
    aImage* const texture = manager.GetImage("Sans16", "ui", true);
    ASSERT_TRUE(font != nullptr && font->GetData() != nullptr && texture != nullptr);
    EXPECT_EQ(texture->GetWidth(), baked.atlasWidth);
    EXPECT_EQ(texture->GetHeight(), baked.atlasHeight);
    auto& data = *font->GetData();
    EXPECT_EQ(data.GetLineHeight(), uint32_t(baked.lineHeight));
    EXPECT_EQ(data.GetGlyphs().size(), baked.glyphs.size());
    EXPECT_EQ(data.GetGlyphs().at(0x416).image, texture);

    const auto& a = data.GetGlyph('A');
    const auto& v = data.GetGlyph('V');
    ASSERT_LT(v.GetKerning('A'), 0);
    // Traced from the code: A's width and right offset, then V's kerning against the A before it,
    // then V's left offset and width.
    EXPECT_EQ(font->GetTextSize(L"AV").x, float(a.width + a.right + v.GetKerning('A') + v.left + v.width));
    // Two lines of text measure two line heights plus one line spacing between them.
    EXPECT_EQ(font->GetTextSize(L"\u0416\n\u0436").y, float(2 * baked.lineHeight + baked.lineSpacing));
    EXPECT_EQ(data.GetMissingCount(), 0u);
}

} // namespace
} // namespace vorn::tools
