// ".font" descriptions of arbitrary bytes, read as the font loader reads them:
// no crash, no hang, and the glyph list agrees with itself.
#include "engine/core/fs/aOptionsFile.h"
#include "engine/graphics/FontDescriptionParser.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

using vorn::aFileSystem::aOptionsFile;
using vorn::aFontDetail::FontDescription;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string text(reinterpret_cast<const char*>(data), size);
    aOptionsFile ini;
    ini.Parse(text);
    FontDescription description;
    if (!vorn::aFontDetail::ParseFontDescription(ini, description))
        return 0;

    if (description.texture.find_first_of("\\/:") != std::string::npos)
        std::abort();
    for (const auto& [code, glyph] : description.glyphs)
    {
        if (glyph.code != code || glyph.image != nullptr)
            std::abort();
        if (glyph.height > 0 && static_cast<uint32_t>(glyph.height) > description.lineHeight)
            std::abort();
    }
    if (description.lineHeight > 0x7FFF)
        std::abort();
    return 0;
}
