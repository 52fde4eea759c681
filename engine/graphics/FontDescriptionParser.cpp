#include "engine/graphics/FontDescriptionParser.h"

#include "engine/core/ClampTo.h"
#include "engine/core/TextUtils.h"
#include "engine/core/fs/aOptionsFile.h"

#include <cstdint>
#include <cstdlib>

namespace vorn::aFontDetail
{

namespace
{

// Reads one number at `at` as "%i" reads it (decimal, 0x hexadecimal, 0 octal,
// a sign) or, with base 16, as "%X" does, and moves past it; false when none
// is there. A number beyond 64 bits is held at the end of the range, where the
// scanf forms would be undefined.
bool PScanNumber(const char*& at, int base, int64_t& out)
{
    char* end = nullptr;
    out = base == 16 ? static_cast<int64_t>(std::strtoull(at, &end, 16)) : std::strtoll(at, &end, 0);
    if (end == at)
        return false;
    at = end;
    return true;
}

} // namespace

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
        // Numbers a short value does not give stay 0; each is held to 32 bits,
        // and the rectangle's then wrap to the 16 bits it is kept in.
        int64_t values[6] = {0, 0, 0, 0, 0, 0};
        const std::string line = ini.GetKeyValue();
        const char* at = line.c_str();
        for (int64_t& value : values)
            if (!PScanNumber(at, 0, value))
                break;
        aFontGlyph& glyph = out.glyphs[code];
        glyph.code = code;
        glyph.x = static_cast<int16_t>(ClampTo<int32_t>(values[0]));
        glyph.y = static_cast<int16_t>(ClampTo<int32_t>(values[1]));
        glyph.width = static_cast<int16_t>(ClampTo<int32_t>(values[2]));
        glyph.height = static_cast<int16_t>(ClampTo<int32_t>(values[3]));
        glyph.left = ClampTo<int32_t>(values[4]);
        glyph.right = ClampTo<int32_t>(values[5]);
        if (glyph.height > 0 && static_cast<uint32_t>(glyph.height) > out.lineHeight)
            out.lineHeight = static_cast<uint32_t>(glyph.height);
    }

    if (ini.SetSection("KerningPairs"))
    {
        for (bool more = ini.FirstKey(); more; more = ini.NextKey())
        {
            // Two hexadecimal codes and an amount; a pair that does not read
            // whole would carry made-up numbers.
            int64_t first = 0;
            int64_t second = 0;
            int64_t amount = 0;
            const std::string line = ini.GetKeyValue();
            const char* at = line.c_str();
            if (!PScanNumber(at, 16, first) || !PScanNumber(at, 16, second) || !PScanNumber(at, 0, amount) ||
                static_cast<uint64_t>(second) > 0xFFFF)
                continue;
            const auto found = out.glyphs.find(static_cast<uint16_t>(second));
            if (found != out.glyphs.end())
                found->second.kerning[static_cast<uint16_t>(first)] = ClampTo<int32_t>(amount);
        }
    }
    return true;
}

} // namespace vorn::aFontDetail
