// vorn-sysfont: bakes the device's own bitmap font from a TrueType face into a
// C++ source file: one atlas of 8-bit coverage and the metrics of each glyph.
//
//   vorn-sysfont <font.ttf> <pixel size> <output.cpp>
//
// The committed platform/gfx/SystemFontData.cpp is made from DejaVu Sans Bold
// (fonts-dejavu-core) at 15 pixels.

#include <ft2build.h>
#include FT_FREETYPE_H

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace
{

struct Glyph
{
    unsigned code = 0;
    int left = 0;
    int top = 0;
    int width = 0;
    int height = 0;
    int advance = 0;
    int atlasX = 0;
    int atlasY = 0;
    std::vector<unsigned char> coverage;
};

constexpr int kAtlasWidth = 256;

std::vector<unsigned> CodePoints()
{
    std::vector<unsigned> codes;
    for (unsigned c = 32; c < 127; ++c)
        codes.push_back(c);
    for (unsigned c = 160; c < 256; ++c)
        codes.push_back(c);
    return codes;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 4)
    {
        std::fprintf(stderr, "usage: vorn-sysfont <font.ttf> <pixel size> <output.cpp>\n");
        return 2;
    }
    const int pixelSize = std::atoi(argv[2]);
    FT_Library library = nullptr;
    FT_Face face = nullptr;
    if (pixelSize <= 0 || FT_Init_FreeType(&library) != 0 || FT_New_Face(library, argv[1], 0, &face) != 0 ||
        FT_Set_Pixel_Sizes(face, 0, FT_UInt(pixelSize)) != 0)
    {
        std::fprintf(stderr, "vorn-sysfont: cannot open %s at %s pixels\n", argv[1], argv[2]);
        return 1;
    }

    std::vector<Glyph> glyphs;
    int penX = 1, penY = 1, shelf = 0;
    for (const unsigned code : CodePoints())
    {
        const FT_UInt index = FT_Get_Char_Index(face, code);
        if (index == 0 || FT_Load_Glyph(face, index, FT_LOAD_RENDER | FT_LOAD_TARGET_NORMAL) != 0)
            continue;
        const FT_GlyphSlot slot = face->glyph;
        Glyph glyph;
        glyph.code = code;
        glyph.left = slot->bitmap_left;
        glyph.top = slot->bitmap_top;
        glyph.width = int(slot->bitmap.width);
        glyph.height = int(slot->bitmap.rows);
        glyph.advance = int((slot->advance.x + 32) >> 6);
        if (penX + glyph.width + 1 > kAtlasWidth)
        {
            penX = 1;
            penY += shelf + 1;
            shelf = 0;
        }
        glyph.atlasX = penX;
        glyph.atlasY = penY;
        penX += glyph.width + 1;
        if (glyph.height > shelf)
            shelf = glyph.height;
        for (int y = 0; y < glyph.height; ++y)
        {
            const unsigned char* row = slot->bitmap.buffer + y * slot->bitmap.pitch;
            glyph.coverage.insert(glyph.coverage.end(), row, row + glyph.width);
        }
        glyphs.push_back(std::move(glyph));
    }
    const int atlasHeight = penY + shelf + 1;
    std::vector<unsigned char> atlas(size_t(kAtlasWidth) * atlasHeight, 0);
    for (const Glyph& glyph : glyphs)
    {
        for (int y = 0; y < glyph.height; ++y)
        {
            for (int x = 0; x < glyph.width; ++x)
                atlas[size_t(glyph.atlasY + y) * kAtlasWidth + glyph.atlasX + x] = glyph.coverage[y * glyph.width + x];
        }
    }
    const int ascent = int((face->size->metrics.ascender + 63) >> 6);
    const int descent = int((-face->size->metrics.descender + 63) >> 6);

    FILE* out = std::fopen(argv[3], "w");
    if (out == nullptr)
    {
        std::fprintf(stderr, "vorn-sysfont: cannot write %s\n", argv[3]);
        return 1;
    }
    std::fprintf(out, "// Made by tools/sysfont from %s %s at %d pixels; do not edit.\n\n", face->family_name,
                 face->style_name, pixelSize);
    std::fprintf(out, "#include \"platform/gfx/SystemFontData.h\"\n\nnamespace vorn::platform::gfx\n{\n\n");
    std::fprintf(out, "const SystemFontMetrics kSystemFontMetrics = {%d, %d, %d, %d, %d};\n\n", ascent, descent,
                 kAtlasWidth, atlasHeight, int(glyphs.size()));
    std::fprintf(out, "const SystemGlyph kSystemGlyphs[] = {\n");
    for (const Glyph& g : glyphs)
        std::fprintf(out, "    {%u, %d, %d, %d, %d, %d, %d, %d},\n", g.code, g.left, g.top, g.width, g.height,
                     g.advance, g.atlasX, g.atlasY);
    std::fprintf(out, "};\n\nconst unsigned char kSystemFontAtlas[] = {\n");
    for (size_t i = 0; i < atlas.size(); ++i)
        std::fprintf(out, "%s%u,%s", i % 24 == 0 ? "    " : "", atlas[i], i % 24 == 23 ? "\n" : "");
    std::fprintf(out, "\n};\n\n} // namespace vorn::platform::gfx\n");
    std::fclose(out);
    FT_Done_Face(face);
    FT_Done_FreeType(library);
    return 0;
}
