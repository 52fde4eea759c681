/*
 * Tests how TextureBase turns 32-bit ARGB colours into stored pixels, checked in seven formats
 * against PackPixel and UnpackPixel. The first test fills a texture from source rows wider than
 * the texture. It reads the pixels back with ReadArgb and compares them with a pack-then-unpack of
 * each source pixel, then locks the texture to compare one pixel's raw bytes. The second test
 * seeds every byte through a write lock and fills one area. It then checks the bytes inside that
 * area against the packed colour and the bytes outside it against the seed.
 */
#include "platform/gfx/PixelFormat.h"
#include "platform/gfx/TextureBase.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

namespace vorn::platform::gfx
{
namespace
{

// Filling from rows longer than the texture packs each pixel as PackPixel
// does, in every format, and reads nothing past a row's width.
TEST(TextureBase, FillsFromArgbRowsOfAnyPitchAsEachPixelPacks)
{
    // A pitch of 5 against a width of 3 leaves two unused source pixels per row, so row 1 must
    // start at source[5]; stepping by the width would start it at source[3].
    constexpr uint32_t kWidth = 3, kHeight = 2, kPitch = 5;
    std::vector<uint32_t> source(kPitch * kHeight);
    for (uint32_t i = 0; i < source.size(); ++i)
        source[i] = 0x12345678u * (i + 1) ^ 0x9E3779B9u;
    const Format formats[] = {Format::A8R8G8B8, Format::X8R8G8B8, Format::R8G8B8, Format::R5G6B5,
                              Format::X1R5G5B5, Format::A1R5G5B5, Format::A4R4G4B4};
    for (const Format format : formats)
    {
        TextureBase texture(0, TextureDesc{kWidth, kHeight, format, TextureUsage::None}, false);
        texture.FillFromArgb(source.data(), kPitch);
        std::vector<uint32_t> read;
        texture.ReadArgb(LockArea{0, 0, kWidth, kHeight}, read);
        ASSERT_EQ(read.size(), size_t(kWidth * kHeight));
        for (uint32_t y = 0; y < kHeight; ++y)
        {
            for (uint32_t x = 0; x < kWidth; ++x)
            {
                uint8_t packed[4] = {};
                // The expected value is a pack followed by an unpack rather than the source word,
                // because narrow formats such as R5G6B5 drop low bits and the read-back can only
                // return what survived.
                PackPixel(format, source[y * kPitch + x], packed);
                EXPECT_EQ(read[y * kWidth + x], UnpackPixel(format, packed))
                    << "format " << int(format) << " at " << x << "," << y;
            }
        }
        // The texture keeps the packed bytes, the unused byte of X8R8G8B8 too.
        LockedRect locked;
        ASSERT_EQ(texture.Lock(nullptr, true, locked), Result::Ok);
        uint8_t expected[4] = {};
        // This is pixel (2,1), the last of the second row: source[kPitch + 2] = source[7].
        PackPixel(format, source[kPitch + 2], expected);
        const uint8_t* const bytes =
            static_cast<const uint8_t*>(locked.bits) + locked.pitch + 2 * BytesPerPixel(format);
        EXPECT_TRUE(std::equal(expected, expected + BytesPerPixel(format), bytes)) << "format " << int(format);
        texture.Unlock();
    }
}

// Filling an area packs the colour into exactly that area, in every format, and
// leaves every byte around it as it was.
TEST(TextureBase, FillsAnAreaWithThePackedColourAndNothingAroundIt)
{
    constexpr uint32_t kWidth = 5, kHeight = 4;
    constexpr uint32_t kColour = 0xC0FFEE42u;
    // The area covers columns 1..3 and rows 1..2 of the 5x4 texture, so column 0, column 4, row 0
    // and row 3 must stay as seeded.
    const LockArea area{1, 1, 3, 2};
    const Format formats[] = {Format::A8R8G8B8, Format::X8R8G8B8, Format::R8G8B8, Format::R5G6B5,
                              Format::X1R5G5B5, Format::A1R5G5B5, Format::A4R4G4B4};
    for (const Format format : formats)
    {
        TextureBase texture(0, TextureDesc{kWidth, kHeight, format, TextureUsage::None}, false);
        const uint32_t bytesPerPixel = BytesPerPixel(format);
        std::vector<uint8_t> before(size_t(kWidth) * kHeight * bytesPerPixel);
        // The bytes i * 37 + 11 (mod 256) differ from their neighbours, so a stray write into the
        // border changes a byte the check compares.
        for (size_t i = 0; i < before.size(); ++i)
            before[i] = uint8_t(i * 37 + 11);
        LockedRect locked;
        ASSERT_EQ(texture.Lock(nullptr, false, locked), Result::Ok);
        // The seed is copied as tightly packed rows of kWidth * bytesPerPixel bytes, the same
        // layout the check below indexes with `at`.
        std::copy(before.begin(), before.end(), static_cast<uint8_t*>(locked.bits));
        texture.Unlock();

        texture.FillArea(area, kColour);
        // An area reaching past the texture changes nothing.
        texture.FillArea(LockArea{3, 3, 3, 1}, 0u);

        uint8_t packed[4] = {};
        PackPixel(format, kColour, packed);
        ASSERT_EQ(texture.Lock(nullptr, true, locked), Result::Ok);
        const uint8_t* const bytes = static_cast<const uint8_t*>(locked.bits);
        for (uint32_t y = 0; y < kHeight; ++y)
        {
            for (uint32_t x = 0; x < kWidth; ++x)
            {
                const bool inside = x >= area.x && x < area.x + area.width && y >= area.y && y < area.y + area.height;
                const size_t at = (size_t(y) * kWidth + x) * bytesPerPixel;
                // Pixels inside the area must hold the packed colour, and pixels outside must hold
                // the seed's bytes at the same offset.
                const uint8_t* const expected = inside ? packed : before.data() + at;
                EXPECT_TRUE(std::equal(expected, expected + bytesPerPixel, bytes + at))
                    << "format " << int(format) << " at " << x << "," << y;
            }
        }
        texture.Unlock();
    }
}

} // namespace
} // namespace vorn::platform::gfx
