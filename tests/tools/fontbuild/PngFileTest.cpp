/*
 * Tests that the PNG writers give files the engine decodes back to the same data: ARGB pictures
 * through DecodePicture, one-bit pictures through aMask::Decode as masks. They also check the
 * colour type chosen, the byte-for-byte output for identical input, and the refusal of sizes that
 * do not match.
 */
#include "tools/fontbuild/PngFile.h"

#include "engine/graphics/pictures/ImageDecode.h"
#include "engine/graphics/pictures/aMask.h"

#include <gtest/gtest.h>

namespace vorn::tools
{
namespace
{

// A decode failure is only recorded, and the picture is still returned.
DecodedPicture Decode(const std::vector<uint8_t>& png)
{
    DecodedPicture picture;
    std::string reason;
    EXPECT_TRUE(DecodePicture(png.data(), png.size(), picture, reason)) << reason;
    return picture;
}

// The colour type is in the header: byte 25 of the file.
uint8_t ColourType(const std::vector<uint8_t>& png)
{
    // Eight signature bytes, a four-byte length, "IHDR", four bytes each of width and height, and
    // one byte of bit depth put the colour type at offset 25; a shorter file gives 0xFF.
    return png.size() > 25 ? png[25] : 0xFF;
}

TEST(PngFile, ColourPicturesDecodeToTheSamePixels)
{
    const std::vector<uint32_t> opaque = {0xFF102030, 0xFFFFFFFF, 0xFF000000,
                                          0xFFAB00CD, 0xFF010203, 0xFF808080};
    // Two pixels lose full alpha, which forces an alpha channel.
    std::vector<uint32_t> translucent = opaque;
    translucent[1] = 0x00FFFFFF;
    translucent[4] = 0x80102030;

    std::vector<uint8_t> png;
    std::string error;
    ASSERT_TRUE(EncodePngArgb(3, 2, opaque, png, error)) << error;
    // In the PNG standard, colour type 2 is RGB and 6 is RGBA.
    EXPECT_EQ(ColourType(png), 2) << "opaque pictures go without alpha";
    EXPECT_EQ(Decode(png).argb, opaque);

    ASSERT_TRUE(EncodePngArgb(3, 2, translucent, png, error)) << error;
    EXPECT_EQ(ColourType(png), 6);
    const DecodedPicture picture = Decode(png);
    EXPECT_EQ(picture.width, 3u);
    EXPECT_EQ(picture.height, 2u);
    EXPECT_EQ(picture.argb, translucent);

    std::vector<uint8_t> again;
    ASSERT_TRUE(EncodePngArgb(3, 2, translucent, again, error));
    EXPECT_EQ(again, png) << "the same pixels give the same bytes";
}

// Nine pixels a row: the second byte of each row carries seven pad bits.
TEST(PngFile, BitPicturesAreMasks)
{
    // At one bit a pixel, nine pixels fill one byte plus one bit, so each row takes two bytes.
    const uint32_t width = 9, height = 3;
    std::vector<uint8_t> bits(width * height, 0);
    const std::pair<int32_t, int32_t> set[] = {{0, 0}, {8, 0}, {4, 1}, {7, 2}, {8, 2}};
    for (const auto& [x, y] : set)
        bits[y * width + x] = 0xFF;
    std::vector<uint8_t> png;
    std::string error;
    ASSERT_TRUE(EncodePngBits(width, height, bits, png, error)) << error;

    aMask::BitSet decoded;
    uint32_t w = 0, h = 0;
    ASSERT_TRUE(aMask::Decode(png.data(), png.size(), decoded, w, h));
    ASSERT_EQ(w, width);
    ASSERT_EQ(h, height);
    for (uint32_t y = 0; y < height; ++y)
        for (uint32_t x = 0; x < width; ++x)
        {
            // The mask packs bits row after row into 64-bit words; for example, pixel (8, 2) is
            // bit 8 + 2 * 9 = 26 of word 0.
            const uint64_t bit = x + uint64_t(y) * width;
            EXPECT_EQ(((decoded[bit >> 6] >> (bit & 63)) & 1u) != 0, bits[y * width + x] != 0)
                << x << "," << y;
        }
}

TEST(PngFile, RefusesSizesThatDoNotMatch)
{
    std::vector<uint8_t> png = {1, 2, 3};
    std::string error;
    // A 2 by 2 picture needs four pixels, not three.
    EXPECT_FALSE(EncodePngArgb(2, 2, std::vector<uint32_t>(3), png, error));
    EXPECT_FALSE(EncodePngArgb(0, 0, {}, png, error));
    EXPECT_FALSE(EncodePngBits(20000, 1, std::vector<uint8_t>(20000), png, error));
    EXPECT_FALSE(error.empty());
}

} // namespace
} // namespace vorn::tools
