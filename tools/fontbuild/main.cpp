// vorn-fontbuild: renders a TrueType face into a glyph texture and writes the
// engine's ".font" description beside it (Latin-1, Cyrillic and common
// punctuation, with the face's kerning pairs).
//
//   vorn-fontbuild <face.ttf> <pixel size> <output folder> <base name>
//
// Writes <output folder>/<base name>.font and <output folder>/<base name>.png.

#include "tools/common/ToolSupport.h"
#include "tools/fontbuild/FontBaker.h"

#include <cstdio>
#include <cstdlib>
#include <string>

namespace
{

const char* const kUsage = "usage: vorn-fontbuild <face.ttf> <pixel size> <output folder> <base name>\n"
                           "Writes <output folder>/<base name>.font and <base name>.png.\n"
                           "Exit status: 0 written, 1 failed, 2 wrong use.\n";

} // namespace

int main(int argc, char** argv)
{
    if (const int help = vorn::tools::AnswerHelp(argc, argv, kUsage); help >= 0)
        return help;
    if (argc != 5)
    {
        std::fputs(kUsage, stderr);
        return 2;
    }
    char* end = nullptr;
    const long size = std::strtol(argv[2], &end, 10);
    if (end == argv[2] || *end != '\0' || size < 1 || size > 65536)
    {
        std::fprintf(stderr, "vorn-fontbuild: the pixel size must be a positive number\n");
        return 2;
    }
    vorn::tools::BakedFont font;
    std::string error;
    if (!vorn::tools::BakeFont(argv[1], int32_t(size), vorn::tools::DefaultCodeRanges(), font, error) ||
        !vorn::tools::WriteFont(font, argv[3], argv[4], error))
    {
        std::fprintf(stderr, "vorn-fontbuild: %s\n", error.c_str());
        return 1;
    }
    std::printf("%s: %zu glyphs, %zu kerning pairs, line height %d, texture %ux%u\n", argv[4],
                font.glyphs.size(), font.kerning.size(), int(font.lineHeight), font.atlasWidth,
                font.atlasHeight);
    return 0;
}
