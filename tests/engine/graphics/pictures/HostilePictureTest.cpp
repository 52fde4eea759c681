// Small files that claim pictures far larger than the engine takes: each is
// refused before its pixels are allocated, with a reason that names the limit.
#include "engine/graphics/pictures/DdsDecode.h"
#include "engine/graphics/pictures/ImageDecode.h"
#include "engine/graphics/pictures/JpegDecode.h"
#include "engine/graphics/pictures/aJng2Tga.h"

#include "tests/engine/graphics/pictures/JngFiles.h"
#include "tests/engine/graphics/pictures/PictureFiles.h"
#include "tests/support/LogCapture.h"
#include "tests/support/MemoryTotal.h"

#include <gtest/gtest.h>

#include <zlib.h>

#include <string>
#include <vector>

namespace vorn
{
namespace
{

void PutBe32(std::string& out, uint32_t value)
{
    for (int shift = 24; shift >= 0; shift -= 8)
        out.push_back(char(value >> shift));
}

void PutPngChunk(std::string& out, const char* type, const std::string& data)
{
    PutBe32(out, uint32_t(data.size()));
    const std::string typed = std::string(type, 4) + data;
    out += typed;
    PutBe32(out, uint32_t(crc32(0, reinterpret_cast<const Bytef*>(typed.data()), uInt(typed.size()))));
}

std::string Deflate(const std::string& raw)
{
    uLongf size = compressBound(uLong(raw.size()));
    std::string out(size, '\0');
    compress2(reinterpret_cast<Bytef*>(&out[0]), &size, reinterpret_cast<const Bytef*>(raw.data()),
              uLong(raw.size()), 9);
    out.resize(size);
    return out;
}

// A real 1-bit grey PNG of blank rows: a few KB for tens of millions of pixels.
std::string BlankPng(uint32_t side)
{
    std::string out("\x89PNG\r\n\x1a\n", 8);
    std::string header;
    PutBe32(header, side);
    PutBe32(header, side);
    header += std::string("\x01\x00\x00\x00\x00", 5);
    PutPngChunk(out, "IHDR", header);
    // Padding, so that the bytes-to-pixels bound alone lets the file by.
    PutPngChunk(out, "tEXt", "Comment" + std::string(1, '\0') + std::string(8192, 'x'));
    PutPngChunk(out, "IDAT", Deflate(std::string(size_t(side) * (1 + side / 8), '\0')));
    PutPngChunk(out, "IEND", "");
    return out;
}

// A JPEG whose frame header claims another size, with comment segments that
// make the file large enough for the bytes-to-pixels bound.
std::string JpegClaiming(const std::string& jpeg, uint16_t width, uint16_t height, size_t padding)
{
    std::string sized = test::WithJpegSize(jpeg, width, height);
    std::string comments;
    while (padding > 0)
    {
        const size_t length = std::min<size_t>(padding, 60000);
        comments += "\xFF\xFE";
        comments.push_back(char((length + 2) >> 8));
        comments.push_back(char(length + 2));
        comments.append(length, 'c');
        padding -= length;
    }
    return sized.insert(2, comments);
}

std::string ProgressiveJpeg(bool fullChroma)
{
    const std::vector<uint32_t> argb = test::MakePattern(16, 16);
    std::vector<uint8_t> samples;
    for (const uint32_t p : argb)
        samples.insert(samples.end(), {uint8_t(p >> 16), uint8_t(p >> 8), uint8_t(p)});
    return test::EncodeJpeg(16, 16, samples.data(), 3, JCS_RGB, 90, true, fullChroma);
}

// 8-bit grey, run-length coded: two bytes for each run of 128 pixels.
std::string RunLengthTga(uint32_t side)
{
    std::string out{0, 0, 11};
    out.append(9, '\0');
    test::PutLe16(out, side);
    test::PutLe16(out, side);
    out.push_back(8);
    out.push_back(0x20);
    for (uint64_t runs = uint64_t(side) * side / 128; runs > 0; --runs)
        out += std::string("\xFF\x40", 2);
    return out;
}

// DXT1 with zeroed blocks: half a byte per pixel.
std::string Dxt1(uint32_t width, uint32_t height)
{
    std::string out = "DDS ";
    // Size, flags, height, width, pitch, depth, mipmaps, 11 reserved; the pixel
    // format (size, flags: four-cc, "DXT1", bits, 4 masks); caps.
    const uint32_t header[31] = {124, 0x81007, height, width, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
                                 0,   0,       32,     4,     0x31545844, 0, 0, 0, 0, 0, 0x1000, 0, 0, 0, 0};
    for (const uint32_t value : header)
        test::PutLe32(out, value);
    out.append(size_t(width) * height / 2, '\0');
    return out;
}

// A JNG whose JPEG agrees with its header, padded past the bytes-to-pixels bound.
std::string Jng(uint16_t width, uint16_t height)
{
    const test::jng::Bytes small = test::jng::Jpeg(8, 8, test::jng::Bytes(8 * 8 * 3, 0x80));
    const std::string jpeg =
        JpegClaiming(std::string(small.begin(), small.end()), width, height, uint64_t(width) * height / 1000);
    const test::jng::Bytes file = test::jng::File(width, height, test::jng::Bytes(jpeg.begin(), jpeg.end()), {});
    return std::string(file.begin(), file.end());
}

struct HostileCase
{
    const char* name;
    std::string file;
    const char* reason;
};

TEST(HostilePicture, EachIsRefusedBeforeItsPixelsWithTheLimitNamed)
{
    const HostileCase cases[] = {
        {"png 8192 square in a few KB", BlankPng(8192), "PNG: picture 8192x8192 over the limit of 64 MiB"},
        {"progressive jpeg 16384 square", JpegClaiming(ProgressiveJpeg(false), 16384, 16384, 300000),
         "JPEG: picture 16384x16384 over the limit of 64 MiB"},
        {"run-length tga 8192 square", RunLengthTga(8192), "picture 8192x8192 over the limit of 64 MiB"},
        {"dxt1 dds 4608x4096", Dxt1(4608, 4096), "DDS picture 4608x4096 over the limit of 64 MiB"},
        {"jng 65500x4096", Jng(65500, 4096), "JNG picture size 65500x4096 out of range (sides 1 to 16384)"},
        {"jng 4608x4096", Jng(4608, 4096), "JNG picture 4608x4096 over the limit of 64 MiB"},
    };
    for (const HostileCase& c : cases)
    {
        SCOPED_TRACE(c.name);
        DecodedPicture picture;
        std::string reason;
        EXPECT_FALSE(DecodeImageFile(reinterpret_cast<const uint8_t*>(c.file.data()), c.file.size(), picture,
                                     reason));
        EXPECT_NE(reason.find(c.reason), std::string::npos) << reason;
        EXPECT_TRUE(picture.argb.empty());
    }
}

TEST(HostilePicture, TheConverterRefusesAJngOverTheLimitsAndSaysWhich)
{
    test::LogCapture log;
    aJng2Tga converter;
    const std::string files[] = {Jng(65500, 4096), Jng(4608, 4096)};
    for (const std::string& file : files)
    {
        size_t size = 1;
        EXPECT_EQ(converter.Processing(reinterpret_cast<const uint8_t*>(file.data()), file.size(), size), nullptr);
        EXPECT_EQ(size, 0u);
    }
    EXPECT_TRUE(log.Contains("vorn::aJng2Tga::Processing(). Error, picture size 65500x4096 out of range (sides 1 "
                             "to 16384)!"));
    EXPECT_TRUE(log.Contains("vorn::aJng2Tga::Processing(). Error, picture 4608x4096 over the limit of 64 MiB "
                             "per picture!"));
}

// The largest pictures the game uses still decode, in every format.
TEST(HostilePicture, PicturesWithinTheLimitStillDecode)
{
    const std::string files[] = {JpegClaiming(ProgressiveJpeg(false), 2048, 1536, 4000), Dxt1(2048, 1536),
                                 RunLengthTga(2048)};
    for (const std::string& file : files)
    {
        SCOPED_TRACE(file.substr(0, 4));
        DecodedPicture picture;
        std::string reason;
        EXPECT_TRUE(DecodeImageFile(reinterpret_cast<const uint8_t*>(file.data()), file.size(), picture, reason))
            << reason;
        EXPECT_GE(picture.width, 2048u);
    }
}

// A progressive picture keeps all its coefficients while it is read: 6 bytes a
// pixel without subsampling. Its working memory follows its own size, and is
// held against the memory account while it decodes.
TEST(HostilePicture, AProgressiveFullChromaJpegOf4096SquareIsRead)
{
    const uint32_t side = 4096;
    std::vector<uint8_t> samples(size_t(side) * side * 3);
    for (size_t i = 0; i < samples.size(); i += 3)
    {
        samples[i] = 0x40;
        samples[i + 1] = uint8_t(i / 3 / side);
        samples[i + 2] = 0xC0;
    }
    const std::string file = test::EncodeJpeg(side, side, samples.data(), 3, JCS_RGB, 90, true, true);
    std::vector<uint8_t>().swap(samples);

    {
        const uint64_t before = aMemoryAccount::GetUsed();
        test::MemoryTotal total(JpegWorkingBound(side, side) - 1);
        DecodedPicture picture;
        std::string reason;
        EXPECT_FALSE(DecodeImageFile(reinterpret_cast<const uint8_t*>(file.data()), file.size(), picture, reason));
        EXPECT_EQ(reason, "JPEG: its working memory does not fit the game's memory for data");
        EXPECT_EQ(aMemoryAccount::GetUsed(), before);
    }
    const uint64_t before = aMemoryAccount::GetUsed();
    test::MemoryTotal total(JpegWorkingBound(side, side));
    DecodedPicture picture;
    std::string reason;
    ASSERT_TRUE(DecodeImageFile(reinterpret_cast<const uint8_t*>(file.data()), file.size(), picture, reason))
        << reason;
    EXPECT_EQ(picture.width, side);
    EXPECT_EQ(picture.height, side);
    EXPECT_EQ(aMemoryAccount::GetUsed(), before);
    EXPECT_EQ(total.PeakGrowth(), JpegWorkingBound(side, side));
    EXPECT_NEAR(int(picture.argb[size_t(1000) * side + 5] >> 8 & 0xFF), 1000 & 0xFF, 3);
}

// libpng inflates and keeps every compressed text chunk (8 MB apiece): a few
// hundred KB of them cost a GB. Pictures are read without them, and still decode.
TEST(HostilePicture, TextChunksAreLeftOutAndThePictureStillDecodes)
{
    const std::string blank = BlankPng(64);
    const std::string bomb = Deflate(std::string(8 << 20, 'a'));
    std::string withText = blank.substr(0, 33);
    for (int i = 0; i < 3; ++i)
    {
        PutPngChunk(withText, "zTXt", "Comment" + std::string(2, '\0') + bomb);
        PutPngChunk(withText, "iTXt", "Comment" + std::string(1, '\0') + "\x01" + std::string(3, '\0') + bomb);
    }
    withText += blank.substr(33);
    // A text chunk cut short at the end is left for libpng to judge.
    std::string cut = withText;
    cut.resize(cut.size() - 12);
    PutBe32(cut, 1000);
    cut += "tEXtab";
    for (const std::string* file : {&withText, &cut})
    {
        DecodedPicture picture;
        std::string reason;
        EXPECT_TRUE(DecodeImageFile(reinterpret_cast<const uint8_t*>(file->data()), file->size(), picture, reason))
            << reason;
        EXPECT_EQ(picture.width, 64u);
        EXPECT_EQ(picture.height, 64u);
    }
}

} // namespace
} // namespace vorn
