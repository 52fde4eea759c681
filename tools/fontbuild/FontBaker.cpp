/*
 * Bakes a TrueType face into a bitmap font for the engine. BakeFont opens the face with FreeType
 * at the asked pixel size, renders each wanted code once, and grows the line's ascent and descent
 * so that no glyph is cut. It then sorts the glyphs by code, packs them into shelves one line high
 * across a 512-pixel-wide atlas of power-of-two height, paints white pixels whose alpha is the
 * glyph's coverage, and gathers the face's non-zero kerning pairs. DescribeFont turns the result
 * into the text of a ".font" file, and WriteFont encodes the atlas as a PNG and writes both files,
 * the texture first.
 */
#include "tools/fontbuild/FontBaker.h"

#include "tools/fontbuild/PngFile.h"

#include <ft2build.h>
#include FT_FREETYPE_H

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <memory>
#include <set>

namespace vorn::tools
{
namespace
{

// The atlas is always this wide and grows only in height.
constexpr uint32_t kAtlasWidth = 512;
constexpr uint32_t kMaxAtlasHeight = 16384;
// Larger sizes are refused before FreeType is started.
constexpr int32_t kMaxPixelSize = 256;

// One glyph between rendering and packing; its coverage is copied here because FreeType's glyph
// slot is reused by the next render.
struct PRendered
{
    BakedGlyph glyph;
    // The face's glyph index, kept for the kerning lookups, which take indices rather than codes.
    FT_UInt index = 0;
    int32_t top = 0; // rows above the baseline
    int32_t rows = 0;
    int32_t bitmapWidth = 0;
    std::vector<uint8_t> coverage;
};

struct PLibraryDeleter
{
    void operator()(FT_Library library) const { FT_Done_FreeType(library); }
};
struct PFaceDeleter
{
    void operator()(FT_Face face) const { FT_Done_Face(face); }
};
using PLibrary = std::unique_ptr<std::remove_pointer_t<FT_Library>, PLibraryDeleter>;
using PFace = std::unique_ptr<std::remove_pointer_t<FT_Face>, PFaceDeleter>;

// FreeType measures in 26.6 fixed point, 64 units to a pixel; this rounds to the nearest pixel,
// halves away from zero, so 608 (9.5 pixels) gives 10 and -608 gives -10.
int32_t PRound26(FT_Pos value)
{
    return int32_t(std::lround(double(value) / 64.0));
}

// The smallest power of two not below value: 74 gives 128, 128 stays 128, and 0 gives 1.
uint32_t PNextPowerOfTwo(uint32_t value)
{
    uint32_t result = 1;
    while (result < value)
        result <<= 1;
    return result;
}

bool PRender(FT_Face face, uint32_t code, PRendered& out)
{
    // Index 0 is FreeType's missing glyph, so a code the face lacks is skipped instead of baked.
    out.index = FT_Get_Char_Index(face, code);
    if (out.index == 0 || FT_Load_Glyph(face, out.index, FT_LOAD_RENDER | FT_LOAD_TARGET_NORMAL) != 0)
        return false;
    const FT_GlyphSlot slot = face->glyph;
    // Only 8-bit grey coverage is copied; a bitmap in another mode is refused unless it has no
    // rows.
    if (slot->bitmap.pixel_mode != FT_PIXEL_MODE_GRAY && slot->bitmap.rows != 0)
        return false;
    out.glyph.code = uint16_t(code);
    out.bitmapWidth = int32_t(slot->bitmap.width);
    out.rows = int32_t(slot->bitmap.rows);
    out.top = slot->bitmap_top;
    // An empty picture (a space) still gets a cell one pixel wide, so that every
    // glyph has a rectangle; its advance stays the face's.
    out.glyph.width = std::max(out.bitmapWidth, 1);
    out.glyph.left = slot->bitmap_left;
    // What remains of the advance after the cell: an advance of 7 pixels with left 1 and width 5
    // gives right 1; it goes negative when the ink overhangs the advance.
    out.glyph.right = PRound26(slot->advance.x) - out.glyph.left - out.glyph.width;
    out.coverage.resize(size_t(out.bitmapWidth) * size_t(out.rows));
    for (int32_t y = 0; y < out.rows; ++y)
    {
        // Rows are read through the pitch, which can exceed the width, and packed tightly into
        // coverage.
        const uint8_t* row = slot->bitmap.buffer + ptrdiff_t(y) * slot->bitmap.pitch;
        std::copy(row, row + out.bitmapWidth, out.coverage.begin() + ptrdiff_t(y) * out.bitmapWidth);
    }
    return true;
}

} // namespace

const std::vector<CodeRange>& DefaultCodeRanges()
{
    static const std::vector<CodeRange> ranges = {
        {0x20, 0x7E},     {0xA0, 0xFF},     {0x100, 0x17F},   {0x370, 0x3FF},
        {0x400, 0x4FF},   {0x2013, 0x2014}, {0x2018, 0x201E}, {0x2022, 0x2022},
        {0x2026, 0x2026}, {0x20AC, 0x20AC}, {0x2116, 0x2116},
    };
    return ranges;
}

bool BakeFont(const std::filesystem::path& facePath, int32_t pixelSize, const std::vector<CodeRange>& ranges,
              BakedFont& out, std::string& error)
{
    out = BakedFont{};
    if (pixelSize <= 0 || pixelSize > kMaxPixelSize)
    {
        error = "pixel size must lie between 1 and " + std::to_string(kMaxPixelSize);
        return false;
    }
    FT_Library rawLibrary = nullptr;
    if (FT_Init_FreeType(&rawLibrary) != 0)
    {
        error = "FreeType could not start";
        return false;
    }
    const PLibrary library(rawLibrary);
    FT_Face rawFace = nullptr;
    if (FT_New_Face(library.get(), facePath.string().c_str(), 0, &rawFace) != 0)
    {
        error = "cannot open the face " + facePath.string();
        return false;
    }
    const PFace face(rawFace);
    if (FT_Set_Pixel_Sizes(face.get(), 0, FT_UInt(pixelSize)) != 0)
    {
        error = "the face has no size of " + std::to_string(pixelSize) + " pixels";
        return false;
    }

    std::vector<PRendered> rendered;
    std::set<uint32_t> seen;
    // Starts from the face's own metrics rounded up to whole pixels: an ascender of 750 units
    // gives (750 + 63) >> 6 = 12. FreeType's descender is negative, hence the sign.
    int32_t ascent = int32_t((face->size->metrics.ascender + 63) >> 6);
    int32_t descent = int32_t((-face->size->metrics.descender + 63) >> 6);
    for (const CodeRange& range : ranges)
    {
        // Codes above 0xFFFF are skipped because BakedGlyph keeps a 16-bit code; the bound also
        // stops the loop before code could wrap past a last of 0xFFFFFFFF.
        for (uint32_t code = range.first; code <= range.last && code <= 0xFFFF; ++code)
        {
            PRendered glyph;
            // The set marks a code before it is rendered, so a code met in an earlier range is
            // skipped, and one the face cannot render is not tried again.
            if (!seen.insert(code).second || !PRender(face.get(), code, glyph))
                continue;
            // Tall accents and deep descenders widen the line instead of being cut.
            if (glyph.rows > 0)
            {
                ascent = std::max(ascent, glyph.top);
                descent = std::max(descent, glyph.rows - glyph.top);
            }
            rendered.push_back(std::move(glyph));
        }
    }
    if (rendered.empty())
    {
        error = "the face has none of the characters asked for";
        return false;
    }
    // Ranges may overlap or come in any order; sorting gives the ascending codes that the glyph
    // list promises and orders the kerning pairs by first code.
    std::sort(rendered.begin(), rendered.end(),
              [](const PRendered& a, const PRendered& b) { return a.glyph.code < b.glyph.code; });

    out.lineHeight = ascent + descent;
    // The face's line distance minus the cells' height; negative when tall glyphs made the cells
    // higher than the face's line.
    out.lineSpacing = PRound26(face->size->metrics.height) - out.lineHeight;
    out.pixelSize = pixelSize;
    out.faceName = std::string(face->family_name != nullptr ? face->family_name : "") + " " +
                   (face->style_name != nullptr ? face->style_name : "");

    // Shelves of one line height with a pixel of air around every cell, so
    // that filtering never reaches into a neighbour.
    int32_t penX = 1, penY = 1;
    for (PRendered& r : rendered)
    {
        // A cell needs its width plus a pixel on each side, so the widest glyph that fits is 510
        // pixels.
        if (r.glyph.width + 2 > int32_t(kAtlasWidth))
        {
            error = "the glyph of code " + std::to_string(r.glyph.code) + " is wider than the texture";
            return false;
        }
        // Shelf break: at penX 500, a glyph 12 wide needs 500 + 12 + 1 = 513 > 512 columns, so it
        // starts the next shelf at x 1, one line height plus a pixel lower.
        if (penX + r.glyph.width + 1 > int32_t(kAtlasWidth))
        {
            penX = 1;
            penY += out.lineHeight + 1;
        }
        r.glyph.x = penX;
        r.glyph.y = penY;
        r.glyph.height = out.lineHeight;
        penX += r.glyph.width + 1;
    }
    // Checked on the last shelf only, as penY never decreases.
    if (penY + out.lineHeight + 1 > int32_t(kMaxAtlasHeight))
    {
        error = "the glyphs do not fit a texture of " + std::to_string(kAtlasWidth) + " x " +
                std::to_string(kMaxAtlasHeight) + " pixels";
        return false;
    }
    out.atlasWidth = kAtlasWidth;
    // The last shelf plus its air, rounded up: penY 55 and line height 18 give 74, so the texture
    // is 128 rows.
    out.atlasHeight = PNextPowerOfTwo(uint32_t(penY + out.lineHeight + 1));
    // Transparent white everywhere, so filtering around a glyph blends toward white and never
    // darkens its edge.
    out.argb.assign(size_t(out.atlasWidth) * out.atlasHeight, 0x00FFFFFF);
    for (const PRendered& r : rendered)
    {
        // The baseline lies ascent rows below the cell's top, and the bitmap starts top rows above
        // it: cell y 1, ascent 12 and glyph top 9 give row 4. Since ascent and descent cover every
        // glyph, the bitmap stays inside its cell.
        const int32_t top = r.glyph.y + ascent - r.top;
        for (int32_t y = 0; y < r.rows; ++y)
            for (int32_t x = 0; x < r.bitmapWidth; ++x)
            {
                const uint32_t alpha = r.coverage[size_t(y) * r.bitmapWidth + x];
                out.argb[size_t(top + y) * out.atlasWidth + size_t(r.glyph.x + x)] =
                    (alpha << 24) | 0x00FFFFFF;
            }
        out.glyphs.push_back(r.glyph);
    }

    // Every ordered pair of baked glyphs is looked up, n squared lookups, and only pairs that
    // round to a non-zero number of pixels are kept.
    if (FT_HAS_KERNING(face.get()))
    {
        for (const PRendered& first : rendered)
            for (const PRendered& second : rendered)
            {
                FT_Vector delta{0, 0};
                if (FT_Get_Kerning(face.get(), first.index, second.index, FT_KERNING_DEFAULT, &delta) != 0)
                    continue;
                const int32_t amount = PRound26(delta.x);
                if (amount != 0)
                    out.kerning.push_back(KerningPair{first.glyph.code, second.glyph.code, amount});
            }
    }
    return true;
}

std::string DescribeFont(const BakedFont& font, const std::string& textureName)
{
    std::string text;
    // snprintf cuts any line longer than this buffer, such as a header with a very long face name.
    char line[160];
    std::snprintf(line, sizeof line, "; Made by vorn-fontbuild from %s at %d pixels.\n",
                  font.faceName.c_str(), int(font.pixelSize));
    text += line;
    text += "[General]\nTexture=" + textureName + "\nCharSpacing=0\n";
    text += "LineSpacing=" + std::to_string(font.lineSpacing) + "\n\n[Charlist]\n";
    for (const BakedGlyph& g : font.glyphs)
    {
        // The code in hexadecimal, then x, y, width, height, left and right in decimal: code 0x41
        // in a cell at 1,1 gives a line starting "41=1 1".
        std::snprintf(line, sizeof line, "%X=%d %d %d %d %d %d\n", unsigned(g.code), int(g.x), int(g.y),
                      int(g.width), int(g.height), int(g.left), int(g.right));
        text += line;
    }
    if (!font.kerning.empty())
    {
        text += "\n[KerningPairs]\n";
        // Pairs are numbered from 1, the number being each entry's key.
        size_t number = 0;
        for (const KerningPair& pair : font.kerning)
        {
            std::snprintf(line, sizeof line, "%zu=%X %X %d\n", ++number, unsigned(pair.first),
                          unsigned(pair.second), int(pair.amount));
            text += line;
        }
    }
    return text;
}

bool WriteFont(const BakedFont& font, const std::filesystem::path& folder, const std::string& baseName,
               std::string& error)
{
    std::vector<uint8_t> png;
    // Stops at the first failure, so the .font is written only after its PNG; it names the texture
    // by file name alone.
    return EncodePngArgb(font.atlasWidth, font.atlasHeight, font.argb, png, error) &&
           WriteBytes(folder / (baseName + ".png"), png, error) &&
           WriteText(folder / (baseName + ".font"), DescribeFont(font, baseName + ".png"), error);
}

} // namespace vorn::tools
