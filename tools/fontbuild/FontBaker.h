#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace vorn::tools
{

// Where fonts-dejavu-core puts its faces.
constexpr const char* kDejaVuFolder = "/usr/share/fonts/truetype/dejavu";

struct CodeRange
{
    uint32_t first = 0;
    uint32_t last = 0;
};

// Latin-1 and Latin Extended-A (the letters of Central and Northern European
// names), Greek, Cyrillic, and the punctuation that game texts use (dashes, quotes,
// ellipsis, the euro and numero signs).
const std::vector<CodeRange>& DefaultCodeRanges();

// One character: its cell in the atlas and the offsets that place it. Every
// cell is a whole line high, with the glyph on a common baseline, because the
// engine draws each cell at the top of the line.
struct BakedGlyph
{
    uint16_t code = 0;
    int32_t x = 0;
    int32_t y = 0;
    int32_t width = 0;
    int32_t height = 0;
    int32_t left = 0;  // from the pen to the cell
    int32_t right = 0; // from the cell's right edge to the next pen position
};

struct KerningPair
{
    uint16_t first = 0;
    uint16_t second = 0;
    int32_t amount = 0;
};

struct BakedFont
{
    std::string faceName; // family and style, for the description's header
    int32_t pixelSize = 0;
    uint32_t atlasWidth = 0;
    uint32_t atlasHeight = 0;
    std::vector<uint32_t> argb; // white, coverage in alpha
    int32_t lineHeight = 0;
    int32_t lineSpacing = 0;        // brings the cells back to the face's own line distance
    std::vector<BakedGlyph> glyphs; // ascending codes
    std::vector<KerningPair> kerning;
};

// Renders every code of the ranges that the face has. False with a reason
// when the face cannot be opened or rendered at that size.
bool BakeFont(const std::filesystem::path& face, int32_t pixelSize, const std::vector<CodeRange>& ranges,
              BakedFont& out, std::string& error);

// The ".font" description: [General], [Charlist] and [KerningPairs], numbers in
// plain decimal and codes in hexadecimal.
std::string DescribeFont(const BakedFont& font, const std::string& textureName);

// Writes <folder>/<baseName>.font and its texture <folder>/<baseName>.png.
bool WriteFont(const BakedFont& font, const std::filesystem::path& folder, const std::string& baseName,
               std::string& error);

} // namespace vorn::tools
