#include "engine/graphics/FontDescriptionParser.h"

#include "engine/core/TextUtils.h"
#include "engine/core/fs/aOptionsFile.h"

#include <cstdio>

namespace vorn::aFontDetail
{

std::string TextureBaseName(const std::string& value)
{
    const size_t slash = value.find_last_of("\\/:");
    std::string name = slash == std::string::npos ? value : value.substr(slash + 1);
    const size_t dot = name.rfind('.');
    if (dot != std::string::npos)
        name.erase(dot);
    return name;
}

bool ParseFontDescription(aFileSystem::aOptionsFile& ini, FontDescription& out)
{
    if (!ini.SetSection("General"))
        return false;
    out.lineHeight = 0;
    out.glyphs.clear();
    out.texture = TextureBaseName(ini.GetKeyDefault("Texture", ""));
    out.charSpacing = ini.GetFloat("CharSpacing", 0.0f);
    out.lineSpacing = ini.GetFloat("LineSpacing", 0.0f);

    if (!ini.SetSection("Charlist"))
        return false;
    for (bool more = ini.FirstKey(); more; more = ini.NextKey())
    {
        const uint16_t code = static_cast<uint16_t>(HexStrToUInt(ini.GetKeyName()));
        // Numbers a short value does not give stay 0.
        int values[6] = {0, 0, 0, 0, 0, 0};
        std::sscanf(ini.GetKeyValue().c_str(), "%i %i %i %i %i %i", &values[0], &values[1], &values[2],
                    &values[3], &values[4], &values[5]);
        aFontGlyph& glyph = out.glyphs[code];
        glyph.code = code;
        glyph.x = static_cast<int16_t>(values[0]);
        glyph.y = static_cast<int16_t>(values[1]);
        glyph.width = static_cast<int16_t>(values[2]);
        glyph.height = static_cast<int16_t>(values[3]);
        glyph.left = values[4];
        glyph.right = values[5];
        if (glyph.height > 0 && static_cast<uint32_t>(glyph.height) > out.lineHeight)
            out.lineHeight = static_cast<uint32_t>(glyph.height);
    }

    if (ini.SetSection("KerningPairs"))
    {
        for (bool more = ini.FirstKey(); more; more = ini.NextKey())
        {
            unsigned first = 0;
            unsigned second = 0;
            int amount = 0;
            // A pair that does not read whole would carry made-up numbers.
            if (std::sscanf(ini.GetKeyValue().c_str(), "%X %X %i", &first, &second, &amount) != 3 ||
                second > 0xFFFF)
                continue;
            const auto found = out.glyphs.find(static_cast<uint16_t>(second));
            if (found != out.glyphs.end())
                found->second.kerning[static_cast<uint16_t>(first)] = amount;
        }
    }
    return true;
}

} // namespace vorn::aFontDetail
