/*
 * Checks the BMP writer's byte layout directly (header fields, row order, padding) and through the
 * test reader, then checks saving to disk: overwriting, an unwritable path and invalid sizes.
 */
#include "platform/gfx/BmpWriter.h"

#include "platform/fs/Files.h"
#include "tests/platform/gfx/BmpReader.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

namespace vorn::platform::gfx
{
namespace
{

TEST(BmpWriter, WritesTwentyFourBitRowsBottomUpPaddedToWords)
{
    // 3 x 2: rows of 9 bytes padded to 12.
    const uint32_t pixels[] = {0xFF112233, 0x80445566, 0x00778899, 0xFFAABBCC, 0xFFDDEEFF, 0xFF010203};
    const std::vector<uint8_t> bmp = EncodeBmp24(pixels, 3, 2, 0);
    // 54 header bytes plus 2 rows of 12: 9 pixel bytes padded to 12. The file size read at 654 is
    // 78.
    ASSERT_EQ(bmp.size(), 54u + 24u);
    EXPECT_EQ(bmp[0], 'B');
    EXPECT_EQ(bmp[1], 'M');
    EXPECT_EQ(test::ReadU32(bmp, 2), 78u);  // file size
    EXPECT_EQ(test::ReadU32(bmp, 10), 54u); // pixel data offset
    EXPECT_EQ(test::ReadU32(bmp, 18), 3u);
    EXPECT_EQ(test::ReadU32(bmp, 22), 2u); // positive height: bottom-up
    EXPECT_EQ(bmp[28], 24);
    // The bottom row comes first, blue-green-red, then the padding.
    const uint8_t firstRow[12] = {0xCC, 0xBB, 0xAA, 0xFF, 0xEE, 0xDD, 0x03, 0x02, 0x01, 0, 0, 0};
    EXPECT_TRUE(std::equal(firstRow, firstRow + 12, bmp.begin() + 54));
    // The stored second row is the image's top row. It starts at byte 66 with the blue byte 0x33
    // of 0xFF112233.
    EXPECT_EQ(bmp[54 + 12], 0x33);

    std::vector<uint32_t> back;
    uint32_t width = 0, height = 0;
    ASSERT_TRUE(test::DecodeBmp24(bmp, back, width, height));
    // Alpha is not stored: 0x80445566 and 0x00778899 come back with alpha 0xFF.
    const std::vector<uint32_t> opaque = {0xFF112233, 0xFF445566, 0xFF778899, 0xFFAABBCC, 0xFFDDEEFF, 0xFF010203};
    EXPECT_EQ(back, opaque);
}

TEST(BmpWriter, SavesOverAnEarlierFileAndRefusesWhatItCannotWrite)
{
    test::TempDir dir;
    const std::wstring path = (dir / "Shot.bmp").wstring();
    const uint32_t first[] = {0xFF000000, 0xFF000000, 0xFF000000, 0xFF000000};
    const uint32_t second[] = {0xFFFF0000};
    ASSERT_EQ(SaveBmp24(path, first, 2, 2, 0), Result::Ok);
    // A 1x1 save over the earlier 2x2 file must replace it entirely. A width of 1 and a single
    // pixel on reading show nothing of the old file remains.
    ASSERT_EQ(SaveBmp24(path, second, 1, 1, 0), Result::Ok);
    std::vector<uint32_t> back;
    uint32_t width = 0, height = 0;
    ASSERT_TRUE(test::LoadBmp24(path, back, width, height));
    EXPECT_EQ(width, 1u);
    EXPECT_EQ(back, std::vector<uint32_t>{0xFFFF0000});

    // A path inside a missing folder fails at the disk with Fail. A zero width is rejected
    // earlier, as InvalidCall.
    EXPECT_EQ(SaveBmp24((dir / "missing" / "Shot.bmp").wstring(), second, 1, 1, 0), Result::Fail);
    EXPECT_EQ(SaveBmp24(path, second, 0, 1, 0), Result::InvalidCall);
}

} // namespace
} // namespace vorn::platform::gfx
