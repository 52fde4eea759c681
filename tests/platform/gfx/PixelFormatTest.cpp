/*
 * Checks conversion between 32-bit ARGB and the stored texel formats. Packing keeps only the high
 * bits of each channel, and unpacking shifts them back without filling the low bits. Formats
 * without alpha unpack as opaque. Compressed requests are stored as A8R8G8B8, and depth formats
 * have no stored colour format.
 */
#include "platform/gfx/PixelFormat.h"

#include <gtest/gtest.h>

namespace vorn::platform::gfx
{
namespace
{

TEST(PixelFormat, KeepsTheHighBitsOfEachChannel)
{
    struct Case
    {
        Format format;
        uint32_t argb;
        uint32_t expected;
    };
    // 0xFF in 5 bits unpacks as 0xF8. A1R5G5B5 reads alpha 0x80 and above as opaque and 0x7F as
    // clear, and A4R4G4B4 keeps 0x9A as 0x90.
    const Case cases[] = {
        {Format::A8R8G8B8, 0x12345678, 0x12345678},
        {Format::X8R8G8B8, 0x12345678, 0xFF345678}, // no alpha: opaque
        {Format::R8G8B8, 0x00345678, 0xFF345678},
        {Format::R5G6B5, 0x80FFFFFF, 0xFFF8FCF8},
        {Format::R5G6B5, 0xFF123456, 0xFF103450},
        {Format::A1R5G5B5, 0x80123456, 0xFF103050}, // alpha from its top bit
        {Format::A1R5G5B5, 0x7F123456, 0x00103050},
        {Format::X1R5G5B5, 0x00FFFFFF, 0xFFF8F8F8},
        {Format::A4R4G4B4, 0x9A123456, 0x90103050},
    };
    for (const Case& c : cases)
    {
        uint8_t packed[4] = {};
        PackPixel(c.format, c.argb, packed);
        EXPECT_EQ(UnpackPixel(c.format, packed), c.expected) << int(c.format) << " " << std::hex << c.argb;
    }
}

TEST(PixelFormat, PacksSixteenBitTexelsInTheirBitOrder)
{
    uint16_t texel = 0;
    // Red sits in the top 5 bits: 0x1F shifted left 11 is 0xF800.
    PackPixel(Format::R5G6B5, 0xFFFF0000, reinterpret_cast<uint8_t*>(&texel));
    EXPECT_EQ(texel, 0xF800);
    PackPixel(Format::A1R5G5B5, 0xFF0000FF, reinterpret_cast<uint8_t*>(&texel));
    EXPECT_EQ(texel, 0x801F);
    // Each channel's high nibble in order A, R, G, B: 8, F, A, 5.
    PackPixel(Format::A4R4G4B4, 0x80F0A050, reinterpret_cast<uint8_t*>(&texel));
    EXPECT_EQ(texel, 0x8FA5);
}

TEST(PixelFormat, StoresCompressedRequestsInThirtyTwoBits)
{
    EXPECT_EQ(StoredFormat(Format::DXT1), Format::A8R8G8B8);
    EXPECT_EQ(StoredFormat(Format::DXT5), Format::A8R8G8B8);
    EXPECT_EQ(StoredFormat(Format::A4R4G4B4), Format::A4R4G4B4);
    EXPECT_EQ(StoredFormat(Format::D24S8), Format::Unknown);
    EXPECT_EQ(BytesPerPixel(Format::R8G8B8), 3u);
    EXPECT_EQ(BytesPerPixel(Format::R5G6B5), 2u);
}

} // namespace
} // namespace vorn::platform::gfx
