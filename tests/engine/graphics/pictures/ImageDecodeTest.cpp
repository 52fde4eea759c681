/*
 * Tests the picture entry points on files built in memory. DecodePicture tells formats apart by
 * their content and refuses bad bytes with a reason and a cleared picture. DecodeImageFile sends
 * JNG files through the JNG converter and other files to the picture decoder. StatedImageSize
 * reads the sides from headers alone. The last test writes files into a test file system to check
 * how aImage and aMask size them, and that only a JPEG whose header lies deep in the file is kept
 * for its load.
 */
#include "engine/graphics/pictures/ImageDecode.h"

#include "engine/core/TextUtils.h"
#include "engine/core/fs/WholeFileCap.h"
#include "engine/graphics/pictures/aImage.h"
#include "engine/graphics/pictures/aMask.h"
#include "tests/engine/core/fs/TestFileSystem.h"
#include "tests/engine/graphics/pictures/JngFiles.h"
#include "tests/engine/graphics/pictures/MaskFiles.h"
#include "tests/engine/graphics/pictures/PictureFiles.h"
#include "tests/support/LogCapture.h"

#include <gtest/gtest.h>

#include <zlib.h>

#include <cstring>
#include <fstream>
#include <random>
#include <string>
#include <vector>

namespace vorn
{
namespace
{

// Passes a string's bytes to DecodePicture.
bool Decode(const std::string& bytes, DecodedPicture& out, std::string& reason)
{
    return DecodePicture(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size(), out, reason);
}

// Overwrites four bytes starting at at, most significant first, as PNG stores its fields. The
// string must already reach at + 4.
void PutBe32(std::string& bytes, size_t at, uint32_t value)
{
    for (int i = 0; i < 4; ++i)
        bytes[at + i] = char(value >> (24 - 8 * i));
}

// A PNG whose header claims another size (with its checksum mended).
std::string WithPngSize(std::string png, uint32_t width, uint32_t height)
{
    // The IHDR width and height sit at 16 and 20, after the eight signature bytes and the chunk's
    // length and type.
    PutBe32(png, 16, width);
    PutBe32(png, 20, height);
    // The CRC covers the chunk type and its 13 data bytes, 17 bytes starting at 12, and it is
    // stored at 29 right after them.
    const uint32_t crc = uint32_t(crc32(0, reinterpret_cast<const Bytef*>(png.data() + 12), 17));
    PutBe32(png, 29, crc);
    return png;
}

// Uncompressed 32-bit DDS with channel masks.
std::string MakeDds(uint32_t width, uint32_t height, const std::vector<uint32_t>& argb)
{
    std::string out = "DDS ";
    // Header fields in order: the pitch is width x 4, the pixel flags are 0x41 with 32 bits, and
    // the masks map each little-endian pixel straight back to its ARGB value.
    const uint32_t header[31] = {124,        0x100F,     height, width, width * 4, 0,  0,          0,
                                 0,          0,          0,      0,     0,         0,  0,          0,
                                 0,          0,          32,     0x41,  0,         32, 0x00FF0000, 0x0000FF00,
                                 0x000000FF, 0xFF000000, 0x1000, 0,     0,         0,  0};
    for (const uint32_t value : header)
        test::PutLe32(out, value);
    // Pixels are written as given, top row first, so the decode must return argb unchanged.
    for (const uint32_t pixel : argb)
        test::PutLe32(out, pixel);
    return out;
}

// No name or extension is passed, so each format can only be recognised from its bytes.
TEST(DecodePicture, ReadsEveryFormatByItsContent)
{
    const uint32_t w = 7, h = 5;
    const std::vector<uint32_t> opaque = test::MakePattern(w, h);
    const std::vector<uint32_t> translucent = test::MakePattern(w, h, 0x40);
    struct Case
    {
        const char* name;
        std::string bytes;
        // A reference into opaque or translucent, both of which outlive cases.
        const std::vector<uint32_t>& expected;
    };
    // The BMP is checked against the opaque pattern, and the other formats against one with
    // translucent alpha.
    const Case cases[] = {
        {"png", test::MakePng(w, h, translucent), translucent},
        {"bmp", test::MakeBmp(w, h, opaque), opaque},
        {"tga", test::MakeTga(w, h, translucent), translucent},
        {"dds", MakeDds(w, h, translucent), translucent},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        DecodedPicture picture;
        std::string reason;
        ASSERT_TRUE(Decode(c.bytes, picture, reason)) << reason;
        EXPECT_EQ(picture.width, w);
        EXPECT_EQ(picture.height, h);
        EXPECT_EQ(picture.argb, c.expected);
    }
}

// JPEG is lossy, so every channel of three sample pixels must land within 3 of the expected value.
TEST(DecodePicture, JpegKindsComeBackOpaqueAndClose)
{
    const uint32_t w = 24, h = 16;
    const std::vector<uint32_t> flat(w * h, 0xFF4080C0);
    struct Case
    {
        const char* name;
        std::string bytes;
        uint32_t expected;
    };
    // The grey case expects 80 in all three colour channels rather than the source's 40, 80 and
    // C0.
    const Case cases[] = {
        {"baseline", test::MakeJpeg(w, h, flat), 0xFF4080C0},
        {"progressive", test::MakeJpeg(w, h, flat, 90, false, true), 0xFF4080C0},
        {"grey", test::MakeJpeg(w, h, flat, 95, true), 0xFF808080},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        DecodedPicture picture;
        std::string reason;
        ASSERT_TRUE(Decode(c.bytes, picture, reason)) << reason;
        ASSERT_EQ(picture.width, w);
        ASSERT_EQ(picture.height, h);
        // Samples the first pixel, index 24 x 16 / 2 + 3 = 195, and the last pixel.
        for (const uint32_t pixel : {picture.argb.front(), picture.argb[w * h / 2 + 3], picture.argb.back()})
            for (const int shift : {24, 16, 8, 0})
                EXPECT_NEAR(double((pixel >> shift) & 0xFF), double((c.expected >> shift) & 0xFF), 3.0)
                    << shift;
    }
}

// A flat black 1024x768 picture compresses to very few bytes per pixel. In both baseline and
// progressive form it must still decode, and a failure prints the file size.
TEST(DecodePicture, AFlatScreenSizedJpegIsNotTakenForAnOversizedHeader)
{
    const std::vector<uint32_t> flat(1024 * 768, 0xFF000000);
    for (const bool progressive : {false, true})
    {
        const std::string jpeg = test::MakeJpeg(1024, 768, flat, 75, false, progressive);
        DecodedPicture picture;
        std::string reason;
        EXPECT_TRUE(Decode(jpeg, picture, reason)) << reason << " (" << jpeg.size() << " bytes)";
    }
}

TEST(DecodePicture, RefusesBadBytesWithAReasonAndNoPixels)
{
    const std::string png = test::MakePng(4, 4, test::MakePattern(4, 4));
    const std::string jpeg = test::MakeJpeg(16, 16, test::MakePattern(16, 16));
    std::string hugeBmp = test::MakeBmp(1, 1, {0});
    hugeBmp.replace(18, 8, "\x80\x3E\0\0\x80\x3E\0\0", 8); // 16000 x 16000 in 58 bytes
    std::string hugeTga = test::MakeTga(1, 1, {0});
    hugeTga.replace(12, 4, "\x10\x27\x10\x27", 4); // 10000 x 10000
    std::string wideTga = test::MakeTga(1, 1, {0});
    wideTga.replace(12, 2, "\x01\x40", 2); // 16385 wide
    // Four-component CMYK samples, which the case list expects to be refused.
    std::vector<uint8_t> cmykSamples(8 * 8 * 4, 0x40);
    const test::jng::Bytes cmyk = test::jng::Jpeg(8, 8, cmykSamples, 4, JCS_CMYK);

    struct Case
    {
        const char* name;
        std::string bytes;
    };
    // "png wider than the limit" is 16385 wide. "png larger than its data" stays within the side
    // limit at 16384 square, but its data is only that of a 4x4 picture.
    const Case cases[] = {
        {"empty", ""},
        {"text", "this is not a picture at all, only words"},
        {"png signature only", png.substr(0, 8)},
        {"truncated png", png.substr(0, png.size() / 2)},
        {"png wider than the limit", WithPngSize(png, 16385, 4)},
        {"png larger than its data", WithPngSize(png, 16384, 16384)},
        {"jpeg start only", jpeg.substr(0, 3)},
        {"truncated jpeg header", jpeg.substr(0, 100)},
        {"jpeg larger than its data", test::WithJpegSize(jpeg, 16000, 16000)},
        {"jpeg without size", test::WithJpegSize(jpeg, 0, 16)},
        {"cmyk jpeg", std::string(cmyk.begin(), cmyk.end())},
        {"bmp larger than its data", hugeBmp},
        {"tga larger than its data", hugeTga},
        {"tga wider than the limit", wideTga},
        {"truncated dds", MakeDds(4, 4, test::MakePattern(4, 4)).substr(0, 100)},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        DecodedPicture picture;
        // Stale contents that a refusal must clear.
        picture.width = 3;
        picture.argb.assign(9, 1);
        std::string reason;
        EXPECT_FALSE(Decode(c.bytes, picture, reason));
        EXPECT_FALSE(reason.empty());
        EXPECT_EQ(picture.width, 0u);
        EXPECT_EQ(picture.height, 0u);
        EXPECT_TRUE(picture.argb.empty());
    }
    DecodedPicture picture;
    std::string reason;
    // A null pointer with a non-zero size is refused as well.
    EXPECT_FALSE(DecodePicture(nullptr, 10, picture, reason));
}

TEST(DecodeImageFile, TurnsAJngIntoItsPixelsAndLeavesTheCauseOfARefusalToTheConverter)
{
    test::LogCapture log;
    // A 4x2 JNG with an alpha chunk: each pixel's alpha byte must match exactly, while the JPEG
    // grey of 80 may drift by 3.
    const uint32_t w = 4, h = 2;
    const test::jng::Bytes colour(w * h * 3, 0x80);
    const test::jng::Bytes alpha = {0, 64, 128, 255, 255, 128, 64, 0};
    const test::jng::Bytes jpeg = test::jng::Jpeg(w, h, colour);
    const test::jng::Bytes file = test::jng::File(w, h, jpeg, {test::jng::Alpha(w, h, alpha, {0, 0})});

    DecodedPicture picture;
    std::string reason;
    ASSERT_TRUE(DecodeImageFile(file.data(), file.size(), picture, reason)) << reason;
    ASSERT_EQ(picture.width, w);
    ASSERT_EQ(picture.height, h);
    for (uint32_t i = 0; i < w * h; ++i)
    {
        EXPECT_EQ(picture.argb[i] >> 24, alpha[i]) << i;
        EXPECT_NEAR(double((picture.argb[i] >> 8) & 0xFF), 0x80, 3.0) << i;
    }

    // An alpha chunk of five arbitrary bytes fails inside the converter, which logs the cause.
    // DecodeImageFile then returns false and leaves reason empty.
    test::jng::Bytes broken = test::jng::File(w, h, jpeg, {test::jng::Bytes{1, 2, 3, 4, 5}});
    EXPECT_FALSE(DecodeImageFile(broken.data(), broken.size(), picture, reason));
    EXPECT_TRUE(reason.empty());
    EXPECT_TRUE(picture.argb.empty());
    EXPECT_TRUE(log.Contains("vorn::aJng2Tga::Processing(). Error decode IDAT chunk!"));

    // Other files go straight to the picture decoder.
    const std::string png = test::MakePng(2, 2, test::MakePattern(2, 2));
    // picture and reason are reused after the refusal, and the PNG decode must fill them again.
    ASSERT_TRUE(DecodeImageFile(reinterpret_cast<const uint8_t*>(png.data()), png.size(), picture, reason));
    EXPECT_EQ(picture.argb, test::MakePattern(2, 2));
}

// A chunk of that type put right after the signature.
std::string PWithChunkFirst(const std::string& png, const char* type)
{
    // The chunk data is the keyword Comment, two zero bytes, then hello, 14 bytes in all.
    const std::string text("Comment\0\0hello", 14);
    // A big-endian length with only its low byte set, since 14 fits in it. Four zero bytes close
    // the chunk after the data.
    std::string chunk = {0, 0, 0, char(text.size())};
    chunk += type + text + std::string(4, '\0');
    return png.substr(0, 8) + chunk + png.substr(8);
}

// The sides a load is charged by, read from the header alone for every format
// the loader reads; bytes the decoder refuses before decoding state none.
TEST(StatedImageSize, ReadsTheSidesOfEveryFormatFromItsHeader)
{
    const uint32_t w = 7, h = 5;
    const std::vector<uint32_t> pattern = test::MakePattern(w, h);
    const test::jng::Bytes jng = test::jng::File(w, h, test::jng::Jpeg(w, h, test::jng::Bytes(w * h * 3, 0x80)), {});
    struct Case
    {
        const char* name;
        std::string bytes;
        uint32_t width;
        uint32_t height;
    };
    const std::string jpeg = test::MakeJpeg(w, h, pattern);
    // The decoder skips stray bytes between segments; a reader that stops at
    // them would charge nothing for the picture.
    const size_t firstSegmentEnd = 4 + (size_t(uint8_t(jpeg[4])) << 8 | uint8_t(jpeg[5]));
    const std::string strayBytes = jpeg.substr(0, firstSegmentEnd) + "stray" + jpeg.substr(firstSegmentEnd);
    // A case width of 0 means StatedImageSize must return false and set both sides to 0.
    // "truncated header" stops at byte 20, just before the IHDR height.
    const Case cases[] = {
        {"png", test::MakePng(w, h, pattern), w, h},
        // The decoder drops compressed text chunks, wherever they stand, and
        // passes over ancillary chunks it does not know.
        {"png with a text chunk before its header", PWithChunkFirst(test::MakePng(w, h, pattern), "zTXt"), w, h},
        {"png with an unknown chunk before its header", PWithChunkFirst(test::MakePng(w, h, pattern), "prVt"), w, h},
        {"jpeg", jpeg, w, h},
        {"jpeg with stray bytes between segments", strayBytes, w, h},
        {"progressive jpeg", test::MakeJpeg(w, h, pattern, 90, false, true), w, h},
        {"bmp", test::MakeBmp(w, h, pattern), w, h},
        {"tga", test::MakeTga(w, h, pattern), w, h},
        {"dds", MakeDds(w, h, pattern), w, h},
        {"jng", std::string(jng.begin(), jng.end()), w, h},
        // A few kilobytes for the most pixels a picture may have.
        {"blank 1-bit png", test::MakeBlankMaskPng(4096, 4096), 4096, 4096},
        {"over the pixels a picture may have", test::MakeBlankMaskPng(8192, 4097), 0, 0},
        {"truncated header", test::MakePng(w, h, pattern).substr(0, 20), 0, 0},
        {"not a picture", std::string(64, 'x'), 0, 0},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // Sides start at 1, so a refusal visibly sets them to 0.
        uint32_t width = 1, height = 1;
        EXPECT_EQ(StatedImageSize(reinterpret_cast<const uint8_t*>(c.bytes.data()), c.bytes.size(), width, height),
                  c.width != 0);
        EXPECT_EQ(width, c.width);
        EXPECT_EQ(height, c.height);
    }
}

// A picture or a mask is sized by its first bytes, not read whole to learn
// its header (a file past what is kept for its load was read twice); a JPEG
// whose header lies behind large metadata is read whole, and kept for its load.
TEST(StatedImageSize, AFileIsSizedByItsFirstBytes)
{
    test::TestFileSystem files;
    // A fixed seed keeps the noise the same on every run, so the PNG and the mask rows stay large
    // and the sizes stay reproducible.
    std::mt19937 random(66);
    std::vector<uint32_t> noise(256 * 256);
    for (uint32_t& pixel : noise)
        pixel = static_cast<uint32_t>(random());
    std::vector<std::vector<uint8_t>> rows(1024, std::vector<uint8_t>(128));
    for (std::vector<uint8_t>& row : rows)
        for (uint8_t& byte : row)
            byte = static_cast<uint8_t>(random());
    const std::string jpeg = test::MakeJpeg(32, 16, test::MakePattern(32, 16));
    std::string metadata;
    // Two APP1 segments, each with length FFF0 that counts its own two bytes, put 131044 bytes
    // ahead of the JPEG's frame header.
    for (int i = 0; i < 2; ++i)
        metadata += std::string("\xFF\xE1\xFF\xF0", 4) + std::string(0xFFF0 - 2, 'm');
    struct Case
    {
        const char* file;
        std::string bytes;
        bool mask;
        uint64_t decoded;
        bool kept;
    };
    // decoded is the size that GetDecodedBytes must report: 4 bytes a pixel for the pictures, 2048
    // for the 32x16 JPEG, and 128 bytes for each of the mask's 1024 rows.
    const Case cases[] = {
        {"photo.png", test::MakePng(256, 256, noise), false, 256 * 256 * 4, false},
        {"fine.mask", test::MakeRawPng(1024, 1024, rows), true, 128 * 1024, false},
        {"tagged.jpg", jpeg.substr(0, 2) + metadata + jpeg.substr(2), false, 32 * 16 * 4, true},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.file);
        // Every file must be over 64 KiB, which the noise and the metadata ensure.
        ASSERT_GT(c.bytes.size(), 64u << 10);
        std::ofstream(files.dir.Path() / c.file, std::ios::binary) << c.bytes;
        const aFileSystem::aPath path = test::TestFileSystem::Path(StringToWString(c.file));
        EXPECT_EQ(c.mask ? aMask().GetDecodedBytes(path, nullptr) : aImage().GetDecodedBytes(path, nullptr), c.decoded);
        aFileSystem::WholeFileBuffer kept;
        uint32_t size = 0;
        // Of the three files, only the JPEG, whose header lies behind the metadata, is expected to
        // remain kept for its load.
        EXPECT_EQ(aFileSystem::TakeKeptFile(path, kept, size), c.kept);
    }
    // Kept files outlive this test, so they are dropped here.
    aFileSystem::ForgetKeptFiles();
}

} // namespace
} // namespace vorn
