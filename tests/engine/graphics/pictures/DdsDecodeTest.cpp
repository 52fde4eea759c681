/*
 * Checks DecodeDds against DDS files built here byte by byte. Dds wraps a pixel format and raw
 * data in the 128-byte header, and helpers build DXT colour and alpha blocks whose indices are
 * known. Each decode case lists the expected ARGB pixels with the top row first. Each refusal case
 * must fail with a non-empty reason and leave the picture with zero sides and no pixels. The
 * expected block colours follow from interpolating the two ends, and the constants below work
 * through the numbers.
 */
#include "engine/graphics/pictures/DdsDecode.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

namespace vorn
{
namespace
{

using Bytes = std::vector<uint8_t>;
using Pixels = std::vector<uint32_t>;

// Appends the lowest bytes of value, least significant first. For example, Put(out, 124, 4) adds
// 7C 00 00 00.
void Put(Bytes& out, uint64_t value, int bytes)
{
    for (int i = 0; i < bytes; ++i)
        out.push_back(static_cast<uint8_t>(value >> (8 * i)));
}

// The pixel-format part of the header: flags, four-character code, bits per pixel and the four
// channel masks, which Dds writes in this order.
struct DdsFormat
{
    uint32_t flags;
    uint32_t fourCc;
    uint32_t bitCount;
    uint32_t red, green, blue, alpha;
};

// Packs the first character into the lowest byte, so Put writes the characters back in reading
// order. "DXT1" appears in the file as D, X, T, 1.
constexpr uint32_t FourCc(const char (&code)[5])
{
    return static_cast<uint32_t>(code[0]) | (static_cast<uint32_t>(code[1]) << 8) |
           (static_cast<uint32_t>(code[2]) << 16) | (static_cast<uint32_t>(code[3]) << 24);
}

// A compressed format has flag 0x4, the code, and zero bit count and masks. Dds tests the same 0x4
// bit to choose its header flags.
DdsFormat Compressed(const char (&code)[5])
{
    return {0x4, FourCc(code), 0, 0, 0, 0, 0};
}

// For uncompressed formats, the masks pick each channel out of a little-endian pixel. Formats with
// an alpha mask carry flags 0x41, and the others carry 0x40 with a zero alpha mask.
const DdsFormat kA8R8G8B8{0x41, 0, 32, 0xFF0000, 0xFF00, 0xFF, 0xFF000000};
const DdsFormat kX8R8G8B8{0x40, 0, 32, 0xFF0000, 0xFF00, 0xFF, 0};
const DdsFormat kR8G8B8{0x40, 0, 24, 0xFF0000, 0xFF00, 0xFF, 0};
const DdsFormat kR5G6B5{0x40, 0, 16, 0xF800, 0x7E0, 0x1F, 0};
const DdsFormat kA1R5G5B5{0x41, 0, 16, 0x7C00, 0x3E0, 0x1F, 0x8000};
const DdsFormat kA4R4G4B4{0x41, 0, 16, 0xF00, 0xF0, 0xF, 0xF000};

// The 128-byte header as the DirectX tools write it, then the data.
Bytes Dds(uint32_t width, uint32_t height, const DdsFormat& format, const Bytes& data)
{
    // The magic comes first, then the header size 124, which together with the 4 magic bytes makes
    // the 128-byte header.
    Bytes out = {'D', 'D', 'S', ' '};
    Put(out, 124, 4);
    Put(out, 0x1007 | (format.flags & 0x4 ? 0x80000 : 0x8), 4); // caps, height, width, pixel format, size
    Put(out, height, 4);
    Put(out, width, 4);
    Put(out, 0, 4); // pitch or linear size: not relied upon
    Put(out, 0, 4); // depth
    Put(out, 1, 4); // levels
    // The 44 reserved bytes bring the offset to 76, where the pixel format's size 32 goes. The
    // refusal cases patch fields at offsets taken from this layout: 12 height, 16 width, 80 flags,
    // 84 code, 88 bit count, and 92, 96 and 100 for the colour masks.
    out.resize(out.size() + 44, 0);
    Put(out, 32, 4);
    Put(out, format.flags, 4);
    Put(out, format.fourCc, 4);
    Put(out, format.bitCount, 4);
    Put(out, format.red, 4);
    Put(out, format.green, 4);
    Put(out, format.blue, 4);
    Put(out, format.alpha, 4);
    Put(out, 0x1000, 4); // texture
    // Caps ends at offset 112, and 16 zero bytes fill the header out to 128 before the data.
    out.resize(out.size() + 16, 0);
    out.insert(out.end(), data.begin(), data.end());
    return out;
}

// A colour block: two 5:6:5 ends and 2-bit indices, pixel 0 in the lowest bits.
Bytes ColourBlock(uint16_t c0, uint16_t c1, const std::vector<int>& indices)
{
    Bytes out;
    Put(out, c0, 2);
    Put(out, c1, 2);
    // Pixel i takes the index at bits 2i, and the index list repeats. {0, 1, 2, 3} gives the byte
    // E4 four times, so every row of four reads indices 0 to 3.
    uint32_t bits = 0;
    for (size_t i = 0; i < 16; ++i)
        bits |= static_cast<uint32_t>(indices[i % indices.size()]) << (2 * i);
    Put(out, bits, 4);
    return out;
}

// Concatenates blocks in order, for example an alpha block followed by its colour block.
Bytes Join(std::initializer_list<Bytes> parts)
{
    Bytes out;
    for (const Bytes& part : parts)
        out.insert(out.end(), part.begin(), part.end());
    return out;
}

// RED and BLUE are 5:6:5 ends. As uint16 values RED is above BLUE, and the end order is what
// selects four-colour or three-colour DXT1.
constexpr uint16_t RED = 0xF800;
constexpr uint16_t BLUE = 0x001F;
// Red to blue in thirds (rounded) and halves.
constexpr uint32_t THIRD_BLUE = 0x00AA0055;
// Between c0 = RED and c1 = BLUE, index 2 is two thirds red and one third blue: 255 x 2/3 = 170 =
// AA and 255 / 3 = 85 = 55. Index 3 swaps the two. HALF is 255 / 2 = 127.5, which appears as 80 in
// both channels.
constexpr uint32_t TWO_THIRDS_BLUE = 0x005500AA;
constexpr uint32_t HALF = 0x00800080;

// Cycles pattern out to count pixels. A four-entry pattern over 16 pixels makes every row of a 4x4
// block the same.
Pixels Repeat(const Pixels& pattern, size_t count)
{
    Pixels out;
    for (size_t i = 0; i < count; ++i)
        out.push_back(pattern[i % pattern.size()]);
    return out;
}

// DXT3 alpha is 16 nibbles: byte i holds pixel 2i in its low nibble and pixel 2i+1 in its high
// nibble, so pixel p gets nibble p. The expected 0, 17, ..., 255 are those nibbles times 17.
Bytes ExplicitAlpha()
{
    Bytes out;
    for (int i = 0; i < 8; ++i)
        out.push_back(static_cast<uint8_t>((2 * i) | ((2 * i + 1) << 4)));
    return out;
}

// Two alpha ends and 3-bit indices 0..7, 0..7.
Bytes RampAlpha(uint8_t a0, uint8_t a1)
{
    // Pixel i gets index i % 8 in 3 bits. The 48 bits fill six bytes, so the 16 pixels run through
    // indices 0 to 7 twice.
    Bytes out = {a0, a1};
    uint64_t bits = 0;
    for (int i = 0; i < 16; ++i)
        bits |= static_cast<uint64_t>(i % 8) << (3 * i);
    Put(out, bits, 6);
    return out;
}

// Replaces the alpha byte of each colour, cycling through alpha when alpha is shorter than
// colours.
Pixels WithAlpha(const Pixels& colours, const std::vector<uint32_t>& alpha)
{
    Pixels out;
    for (size_t i = 0; i < colours.size(); ++i)
        out.push_back((colours[i] & 0x00FFFFFF) | (alpha[i % alpha.size()] << 24));
    return out;
}

// The expected pixels for ends RED over BLUE with indices 0 to 3 in every row.
const Pixels kFourColours =
    Repeat({0xFFFF0000, 0xFF0000FF, 0xFF000000 | THIRD_BLUE, 0xFF000000 | TWO_THIRDS_BLUE}, 16);
// With ends 255 and 0, the first end is above the second, so indices 2 to 7 step down in sevenths:
// 255 x 6/7 = 218.6 rounds to 219, and so on down to 255 x 1/7 = 36.4, which rounds to 36.
const std::vector<uint32_t> kEightSteps = {255, 0, 219, 182, 146, 109, 73, 36};
// With ends 0 and 255, the first end is not above the second, so indices 2 to 5 are fifths from 51
// to 204, and indices 6 and 7 are fixed at 0 and 255.
const std::vector<uint32_t> kSixSteps = {0, 255, 51, 102, 153, 204, 0, 255};

// One decode case: a name, the file bytes, the sides the decoder must report, and the expected
// pixels.
struct DecodeCase
{
    const char* name;
    Bytes file;
    uint32_t width;
    uint32_t height;
    Pixels expected; // top row first
};

// Lets gtest print a case by its name instead of dumping its bytes.
void PrintTo(const DecodeCase& c, std::ostream* os)
{
    *os << c.name;
}

class DdsDecodeTest : public testing::TestWithParam<DecodeCase>
{
};

// Level zero is the only level these files hold, since Dds writes a level count of 1.
TEST_P(DdsDecodeTest, DecodesLevelZero)
{
    const DecodeCase& c = GetParam();
    DecodedPicture picture;
    std::string reason;
    ASSERT_TRUE(DecodeDds(c.file.data(), c.file.size(), picture, reason)) << reason;
    EXPECT_EQ(picture.width, c.width);
    EXPECT_EQ(picture.height, c.height);
    // The size is asserted first so that the pixel loop cannot index past the decoded vector.
    ASSERT_EQ(picture.argb.size(), c.expected.size());
    for (size_t i = 0; i < c.expected.size(); ++i)
        EXPECT_EQ(picture.argb[i], c.expected[i]) << std::hex << "pixel " << i << ": " << picture.argb[i];
}

// In the DXT3 case, ends BLUE then RED with indices {1, 0, 3, 2} still decode as four colours;
// index 3 = (BLUE + 2 RED) / 3 = THIRD_BLUE. In the 5x2 case, each row ends with x = 4 of block
// two, which is index 0 = BLUE, so its transparent index 3 never shows. In R5G6B5 the third pixel
// 0x0821 holds 1 in every field, and 255/31 rounds to 08 while 255/63 rounds to 04.
INSTANTIATE_TEST_SUITE_P(
    Files, DdsDecodeTest,
    testing::Values(
        DecodeCase{"Dxt1FourColours", Dds(4, 4, Compressed("DXT1"), ColourBlock(RED, BLUE, {0, 1, 2, 3})), 4,
                   4, kFourColours},
        // First end not above the second: three colours and transparent black.
        DecodeCase{"Dxt1ThreeColoursAndTransparent",
                   Dds(4, 4, Compressed("DXT1"), ColourBlock(BLUE, RED, {0, 1, 2, 3})), 4, 4,
                   Repeat({0xFF0000FF, 0xFFFF0000, 0xFF000000 | HALF, 0x00000000}, 16)},
        // Equal ends are the three-colour case as well.
        DecodeCase{"Dxt1EqualEndsHaveTransparentIndex3",
                   Dds(4, 4, Compressed("DXT1"), ColourBlock(0xFFFF, 0xFFFF, {3, 0})), 4, 4,
                   Repeat({0x00000000, 0xFFFFFFFF}, 16)},
        // The other kinds always use four colours, whatever the order of the ends.
        DecodeCase{
            "Dxt3ExplicitAlpha",
            Dds(4, 4, Compressed("DXT3"), Join({ExplicitAlpha(), ColourBlock(BLUE, RED, {1, 0, 3, 2})})), 4,
            4,
            WithAlpha(Repeat({0xFFFF0000, 0xFF0000FF, 0xFF000000 | THIRD_BLUE, 0xFF000000 | TWO_THIRDS_BLUE},
                             16),
                      {0, 17, 34, 51, 68, 85, 102, 119, 136, 153, 170, 187, 204, 221, 238, 255})},
        DecodeCase{
            "Dxt2KeepsTheStoredValues",
            Dds(4, 4, Compressed("DXT2"), Join({ExplicitAlpha(), ColourBlock(RED, BLUE, {0, 1, 2, 3})})), 4,
            4,
            WithAlpha(kFourColours,
                      {0, 17, 34, 51, 68, 85, 102, 119, 136, 153, 170, 187, 204, 221, 238, 255})},
        DecodeCase{
            "Dxt5EightStepRamp",
            Dds(4, 4, Compressed("DXT5"), Join({RampAlpha(255, 0), ColourBlock(RED, BLUE, {0, 1, 2, 3})})), 4,
            4, WithAlpha(kFourColours, kEightSteps)},
        DecodeCase{
            "Dxt5SixStepRampWithZeroAnd255",
            Dds(4, 4, Compressed("DXT5"), Join({RampAlpha(0, 255), ColourBlock(RED, BLUE, {0, 1, 2, 3})})), 4,
            4, WithAlpha(kFourColours, kSixSteps)},
        DecodeCase{
            "Dxt4KeepsTheStoredValues",
            Dds(4, 4, Compressed("DXT4"), Join({RampAlpha(255, 0), ColourBlock(RED, BLUE, {0, 1, 2, 3})})), 4,
            4, WithAlpha(kFourColours, kEightSteps)},
        // 5 x 2: two blocks across; the second block's first column is x = 4,
        // its other columns and the bottom rows of both blocks lie outside.
        DecodeCase{"Dxt1BlocksCutAtTheRightAndBottomEdges",
                   Dds(5, 2, Compressed("DXT1"),
                       Join({ColourBlock(RED, BLUE, {0, 1, 2, 3}), ColourBlock(BLUE, RED, {0, 3, 3, 3})})),
                   5,
                   2,
                   {0xFFFF0000, 0xFF0000FF, 0xFF000000 | THIRD_BLUE, 0xFF000000 | TWO_THIRDS_BLUE, 0xFF0000FF,
                    0xFFFF0000, 0xFF0000FF, 0xFF000000 | THIRD_BLUE, 0xFF000000 | TWO_THIRDS_BLUE,
                    0xFF0000FF}},
        DecodeCase{"A8R8G8B8",
                   Dds(2, 1, kA8R8G8B8, {0x10, 0x20, 0x30, 0x40, 0xFF, 0xEE, 0xDD, 0x00}),
                   2,
                   1,
                   {0x40302010, 0x00DDEEFF}},
        DecodeCase{"X8R8G8B8IsOpaque",
                   Dds(1, 2, kX8R8G8B8, {0x10, 0x20, 0x30, 0x40, 0xFF, 0xEE, 0xDD, 0x00}),
                   1,
                   2,
                   {0xFF302010, 0xFFDDEEFF}},
        // Rows are packed without padding: 3 pixels of 3 bytes per row.
        DecodeCase{"R8G8B8",
                   Dds(3, 2, kR8G8B8, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18}),
                   3,
                   2,
                   {0xFF030201, 0xFF060504, 0xFF090807, 0xFF0C0B0A, 0xFF0F0E0D, 0xFF121110}},
        // 5- and 6-bit values are scaled to the full byte range.
        DecodeCase{"R5G6B5",
                   Dds(3, 1, kR5G6B5, {0x1F, 0xF8, 0xE0, 0x07, 0x21, 0x08}),
                   3,
                   1,
                   {0xFFFF00FF, 0xFF00FF00, 0xFF080408}},
        DecodeCase{
            "A1R5G5B5", Dds(2, 1, kA1R5G5B5, {0x1F, 0xFC, 0xE0, 0x03}), 2, 1, {0xFFFF00FF, 0x0000FF00}},
        DecodeCase{
            "A4R4G4B4", Dds(2, 1, kA4R4G4B4, {0x21, 0x43, 0xF0, 0x0F}), 2, 1, {0x44332211, 0x00FFFF00}}),
    [](const testing::TestParamInfo<DecodeCase>& info) { return std::string(info.param.name); });

// A refusal case carries only a name and the bytes, since any failure must look the same.
struct RefusalCase
{
    const char* name;
    Bytes file;
};

void PrintTo(const RefusalCase& c, std::ostream* os)
{
    *os << c.name;
}

// Drops bytes from the end. The header is 128 bytes, so cutting kDxt1's 16 data bytes leaves a
// header only, and cutting 17 bytes cuts into the header.
Bytes Cut(Bytes file, size_t bytes)
{
    file.resize(file.size() - bytes);
    return file;
}

// Overwrites a little-endian 32-bit field at offset, stopping at the end of the file.
Bytes Patched(Bytes file, size_t offset, uint32_t value)
{
    for (size_t i = 0; i < 4 && offset + i < file.size(); ++i)
        file[offset + i] = static_cast<uint8_t>(value >> (8 * i));
    return file;
}

// Each file holds exactly the data it needs: 8x4 DXT1 is two 8-byte blocks, 4x8 DXT5 is two
// 16-byte blocks, and 3x3 ARGB is nine 4-byte pixels. One byte short must therefore be refused.
const Bytes kDxt1 = Dds(8, 4, Compressed("DXT1"), Bytes(16, 0x55));
const Bytes kDxt5 = Dds(4, 8, Compressed("DXT5"), Bytes(32, 0x55));
const Bytes kArgb = Dds(3, 3, kA8R8G8B8, Bytes(36, 0x55));

class DdsRefusalTest : public testing::TestWithParam<RefusalCase>
{
};

TEST_P(DdsRefusalTest, RefusesWithAReasonAndNoPixels)
{
    const RefusalCase& c = GetParam();
    DecodedPicture picture;
    // Stale sides and pixels are preset, so the test shows that a refusal clears them.
    picture.width = 7;
    picture.argb.assign(3, 1);
    std::string reason;
    EXPECT_FALSE(DecodeDds(c.file.data(), c.file.size(), picture, reason));
    EXPECT_FALSE(reason.empty());
    EXPECT_EQ(picture.width, 0u);
    EXPECT_EQ(picture.height, 0u);
    EXPECT_TRUE(picture.argb.empty());
}

// HugeDxtClaimOnSmallData stays within the 16384 side limit but needs far more blocks than its 32
// bytes. NoColourMasks zeroes the red, green and blue masks and leaves the alpha mask alone.
INSTANTIATE_TEST_SUITE_P(
    Files, DdsRefusalTest,
    testing::Values(
        RefusalCase{"Dxt1OneByteShort", Cut(kDxt1, 1)}, RefusalCase{"Dxt5OneByteShort", Cut(kDxt5, 1)},
        RefusalCase{"ArgbOneByteShort", Cut(kArgb, 1)}, RefusalCase{"HeaderOnly", Cut(kDxt1, 16)},
        RefusalCase{"HeaderCut", Cut(kDxt1, 17)}, RefusalCase{"MagicOnly", Bytes{'D', 'D', 'S', ' '}},
        RefusalCase{"Empty", Bytes{}}, RefusalCase{"NotDds", Patched(kDxt1, 0, FourCc("DDT "))},
        RefusalCase{"HeaderSizeWrong", Patched(kDxt1, 4, 120)},
        RefusalCase{"PixelFormatSizeWrong", Patched(kDxt1, 76, 24)},
        RefusalCase{"WidthZero", Patched(kDxt1, 16, 0)}, RefusalCase{"HeightZero", Patched(kDxt1, 12, 0)},
        // Over the side limit, with the bytes present for it.
        RefusalCase{"Wider16384", Dds(16385, 1, kR8G8B8, Bytes(16385 * 3, 0))},
        RefusalCase{"Height4G", Patched(kArgb, 12, 0xFFFFFFFF)},
        RefusalCase{"HugeDxtClaimOnSmallData", Patched(Patched(kDxt5, 12, 16384), 16, 16384)},
        RefusalCase{"OtherCompression", Patched(kDxt1, 84, FourCc("DX10"))},
        RefusalCase{"EightBitPixels", Patched(kArgb, 88, 8)},
        RefusalCase{"NoColourMasks", Patched(Patched(Patched(kArgb, 92, 0), 96, 0), 100, 0)},
        RefusalCase{"NeitherCompressedNorRgb", Patched(kArgb, 80, 0x20000)}),
    [](const testing::TestParamInfo<RefusalCase>& info) { return std::string(info.param.name); });

TEST(DdsDecodeTest, Width16384IsTheLargestAccepted)
{
    // One row of 4096 blocks at 8 bytes each is exactly the data a 16384x4 DXT1 picture needs.
    const Bytes file = Dds(16384, 4, Compressed("DXT1"), Bytes(4096 * 8, 0));
    DecodedPicture picture;
    std::string reason;
    ASSERT_TRUE(DecodeDds(file.data(), file.size(), picture, reason)) << reason;
    EXPECT_EQ(picture.argb.size(), 16384u * 4);
}

} // namespace
} // namespace vorn
