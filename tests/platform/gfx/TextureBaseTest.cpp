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
                PackPixel(format, source[y * kPitch + x], packed);
                EXPECT_EQ(read[y * kWidth + x], UnpackPixel(format, packed))
                    << "format " << int(format) << " at " << x << "," << y;
            }
        }
        // The texture keeps the packed bytes, the unused byte of X8R8G8B8 too.
        LockedRect locked;
        ASSERT_EQ(texture.Lock(nullptr, true, locked), Result::Ok);
        uint8_t expected[4] = {};
        PackPixel(format, source[kPitch + 2], expected);
        const uint8_t* const bytes =
            static_cast<const uint8_t*>(locked.bits) + locked.pitch + 2 * BytesPerPixel(format);
        EXPECT_TRUE(std::equal(expected, expected + BytesPerPixel(format), bytes)) << "format " << int(format);
        texture.Unlock();
    }
}

} // namespace
} // namespace vorn::platform::gfx
