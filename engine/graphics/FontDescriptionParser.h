#pragma once

#include "engine/graphics/aFontData.h"

#include <cstdint>
#include <map>
#include <string>

namespace vorn
{

namespace aFileSystem
{
class aOptionsFile;
}

namespace aFontDetail
{

// A ".font" description as read, before its texture is looked up.
struct FontDescription
{
    std::string texture; // base name of the "Texture" value: no folder, no extension
    float charSpacing = 0.0f;
    float lineSpacing = 0.0f;
    uint32_t lineHeight = 0; // the largest glyph height
    std::map<uint16_t, aFontGlyph> glyphs;
};

// Reads an ini document already parsed. False when [General] or [Charlist] is
// missing. Glyphs get no image here.
bool ParseFontDescription(aFileSystem::aOptionsFile& ini, FontDescription& out);

// "fonts\big.png" -> "big": the text after the last separator or assign colon, up to its last dot.
std::string TextureBaseName(const std::string& value);

} // namespace aFontDetail
} // namespace vorn
