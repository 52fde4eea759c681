/*
 * Tests aJng2Tga, which turns a JNG file held in memory into an uncompressed 32-bit TGA. Each test
 * builds a file from a known picture with the test::jng helpers, runs Processing and compares the
 * output with the picture: colours within a JPEG tolerance, alpha exactly. The alpha path is
 * probed three ways: through the static Processing_PNG_Filters on single rows, through IDAT
 * streams that are split or too long, and through truncation at every byte. Damaged files must
 * return null, set the size to zero and log a line naming the cause. A converter object is reused
 * across calls.
 */
#include "engine/graphics/pictures/aJng2Tga.h"

#include "tests/engine/graphics/pictures/JngFiles.h"
#include "tests/support/LogCapture.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <ostream>
#include <string>
#include <vector>

namespace vorn
{
namespace
{

using test::jng::Bytes;

// These are the log lines the bad-file cases look for. The first is for an alpha stream zlib
// cannot inflate. The second is for colour data the JPEG decoder rejects, or whose size or colour
// space the converter does not accept.
const char* const kIdatError = "vorn::aJng2Tga::Processing(). Error decode IDAT chunk!";
const char* const kJpegError = "vorn::aJng2Tga::Processing(). Error decode JPEG chunk!";

// A picture and the JNG made of it: colours from a JPEG, so they come back
// within a few levels; alpha exactly.
struct Picture
{
    uint32_t width = 0;
    uint32_t height = 0;
    // This holds three bytes per pixel, R G B. Both rgb and alpha must hold width * height pixels,
    // since ExpectTga indexes them that way.
    Bytes rgb;   // top row first
    Bytes alpha; // top row first
};

// Colours change slowly across the picture, so JPEG error stays inside ExpectTga's tolerance of 3.
// Alpha varies from pixel to pixel, so a wrongly unfiltered byte shows up.
Picture MakePicture(uint32_t width, uint32_t height)
{
    Picture picture;
    picture.width = width;
    picture.height = height;
    for (uint32_t y = 0; y < height; ++y)
    {
        for (uint32_t x = 0; x < width; ++x)
        {
            // Smooth ramps survive JPEG at quality 100 almost unchanged.
            picture.rgb.push_back(static_cast<uint8_t>(40 + 150 * x / width));
            // Green is 200 on the top row and falls by less than 120 towards the bottom.
            picture.rgb.push_back(static_cast<uint8_t>(200 - 120 * y / height));
            picture.rgb.push_back(static_cast<uint8_t>(90 + 60 * (x + y) / (width + height)));
            // For example, x = 1, y = 1 gives 37 + 101 + 13 = 151. The mask keeps larger sums
            // within a byte.
            picture.alpha.push_back(static_cast<uint8_t>((x * 37 + y * 101 + x * y * 13) & 0xFF));
        }
    }
    return picture;
}

// filters lists the PNG filter types used to write the alpha rows; the default is type 0, no
// filtering. The JNG gets the JPEG as its colour data and one alpha chunk.
Bytes MakeJng(const Picture& picture, const Bytes& filters = {0})
{
    const Bytes jpeg = test::jng::Jpeg(picture.width, picture.height, picture.rgb);
    return test::jng::File(picture.width, picture.height, jpeg,
                           {test::jng::Alpha(picture.width, picture.height, picture.alpha, filters)});
}

// Checks the TGA header and every pixel: rows bottom to top, B G R A.
void ExpectTga(const uint8_t* tga, size_t size, const Picture& picture)
{
    ASSERT_NE(tga, nullptr);
    // The size is the header plus four bytes per pixel: a 2 x 2 picture gives 18 + 16 = 34.
    ASSERT_EQ(size, 18 + picture.width * picture.height * 4);
    // In this TGA header, image type 2 is uncompressed true colour, and width and height are
    // little-endian in bytes 12 to 15. 0x20 is 32 bits per pixel. 0x08 declares eight alpha bits
    // with the origin bit clear, so rows run bottom up.
    const uint8_t header[18] = {0,
                                0,
                                2,
                                0,
                                0,
                                0,
                                0,
                                0,
                                0,
                                0,
                                0,
                                0,
                                static_cast<uint8_t>(picture.width),
                                static_cast<uint8_t>(picture.width >> 8),
                                static_cast<uint8_t>(picture.height),
                                static_cast<uint8_t>(picture.height >> 8),
                                0x20,
                                0x08};
    EXPECT_EQ(Bytes(tga, tga + 18), Bytes(header, header + 18));
    for (uint32_t y = 0; y < picture.height; ++y)
    {
        // Picture row y sits at TGA row height - 1 - y. In a 2 x 2 picture the top row, y = 0,
        // starts at 18 + 1 * 2 * 4 = 26.
        const uint8_t* row = tga + 18 + (picture.height - 1 - y) * picture.width * 4;
        for (uint32_t x = 0; x < picture.width; ++x)
        {
            const uint8_t* pixel = row + x * 4;
            const uint8_t* rgb = picture.rgb.data() + (y * picture.width + x) * 3;
            SCOPED_TRACE("pixel " + std::to_string(x) + "," + std::to_string(y));
            // Pixels are stored B G R A, so byte 2 is red. The tolerance of 3 absorbs JPEG
            // rounding.
            EXPECT_NEAR(pixel[2], rgb[0], 3);
            EXPECT_NEAR(pixel[1], rgb[1], 3);
            EXPECT_NEAR(pixel[0], rgb[2], 3);
            // Alpha passes through the PNG-style stream without loss, so it must match exactly.
            EXPECT_EQ(pixel[3], picture.alpha[y * picture.width + x]);
        }
    }
}

TEST(aJng2TgaTest, TwoByTwoGivesA34ByteTgaStartingWithTheBottomLeftPixel)
{
    Picture picture;
    picture.width = 2;
    picture.height = 2;
    // Top left red, top right green, bottom left blue, bottom right white.
    picture.rgb = {255, 0, 0, 0, 255, 0, 0, 0, 255, 255, 255, 255};
    // Alpha is in reading order: top left 10, top right 20, bottom left 30, bottom right 40.
    picture.alpha = {10, 20, 30, 40};
    const Bytes file = MakeJng(picture);
    aJng2Tga converter;
    size_t size = 0;
    const uint8_t* tga = converter.Processing(file.data(), file.size(), size);
    ExpectTga(tga, size, picture);
    ASSERT_EQ(size, 34u);
    // First pixel in the file: bottom left, blue, alpha 30.
    EXPECT_GE(tga[18], 240);
    EXPECT_LE(tga[19], 15);
    EXPECT_LE(tga[20], 15);
    EXPECT_EQ(tga[21], 30);
}

TEST(aJng2TgaTest, EachFilterTypeUnfiltersTheAlphaRows)
{
    const Picture picture = MakePicture(13, 7);
    // Types 0 to 4 are PNG's None, Sub, Up, Average and Paeth. The last list holds seven types, as
    // many as the 13 x 7 picture has rows.
    for (const Bytes& filters :
         {Bytes{0}, Bytes{1}, Bytes{2}, Bytes{3}, Bytes{4}, Bytes{4, 3, 2, 1, 0, 1, 3}})
    {
        SCOPED_TRACE("first filter " + std::to_string(filters[0]));
        test::LogCapture log;
        aJng2Tga converter;
        size_t size = 0;
        const Bytes file = MakeJng(picture, filters);
        const uint8_t* const tga = converter.Processing(file.data(), file.size(), size);
        ExpectTga(tga, size, picture);
        // Any logged line fails the pass, even if the decoded pixels came out right.
        EXPECT_TRUE(log.Lines().empty());
    }
}

// Each case is one row for Processing_PNG_Filters: the type, the filtered bytes, the already
// unfiltered row above, and the bytes expected back.
struct FilterCase
{
    const char* name;
    uint8_t type;
    Bytes row;
    Bytes previous; // empty: the first row
    Bytes expected;
};

// This lets gtest print a case by its name instead of its raw bytes.
void PrintTo(const FilterCase& c, std::ostream* os)
{
    *os << c.name;
}

class aJng2TgaFilterTest : public testing::TestWithParam<FilterCase>
{
};

TEST_P(aJng2TgaFilterTest, UndoesTheFilterInPlace)
{
    const FilterCase& c = GetParam();
    test::LogCapture log;
    Bytes row = c.row;
    // A null previous row stands for the first row, where the bytes above count as zero. As the
    // Sub case shows, the left neighbour is simply the byte just before.
    aJng2Tga::Processing_PNG_Filters(c.type, row.data(), c.previous.empty() ? nullptr : c.previous.data(),
                                     row.size());
    EXPECT_EQ(row, c.expected);
    EXPECT_TRUE(log.Lines().empty());
}

// Sub turns {200, 100, 7} into 200, then 300 mod 256 = 44, then 7 + 44 = 51. Average on a first
// row gives 10, then 20 + 10 / 2 = 25, then 30 + 25 / 2 = 42, with the half rounded down. Paeth on
// a first row acts as Sub: its last byte is 250 + 15 = 265, which wraps to 9.
INSTANTIATE_TEST_SUITE_P(
    Filters, aJng2TgaFilterTest,
    testing::Values(FilterCase{"NoneLeavesTheRow", 0, {5, 250, 7}, {1, 2, 3}, {5, 250, 7}},
                    FilterCase{"SubAddsTheLeftByteModulo256", 1, {200, 100, 7}, {9, 9, 9}, {200, 44, 51}},
                    FilterCase{"UpAddsTheUpperByteModulo256", 2, {10, 200, 0}, {5, 100, 255}, {15, 44, 255}},
                    FilterCase{"UpOnTheFirstRowAddsZero", 2, {10, 200, 0}, {}, {10, 200, 0}},
                    // x1: 1 + (100 + 200) / 2 = 151; the wrapped sum would give 1 + 44 / 2.
                    FilterCase{"AverageUsesTheUnwrappedSum", 3, {0, 1}, {200, 200}, {100, 151}},
                    FilterCase{"AverageOnTheFirstRowHalvesTheLeftByte", 3, {10, 20, 30}, {}, {10, 25, 42}},
                    // x0: a = c = 0, b = 50 -> b; x1: a = 60, b = c = 50 -> a.
                    FilterCase{"PaethPicksUpperThenLeft", 4, {10, 1}, {50, 50}, {60, 61}},
                    // x1: a = 10, b = 20, c = 15 -> p = 15, pc = 0 -> c.
                    FilterCase{"PaethPicksUpperLeftWhenNearest", 4, {251, 0}, {15, 20}, {10, 15}},
                    // x1: a = 30, b = 0, c = 10 -> p = 20, pa = pc = 10 -> a.
                    FilterCase{"PaethTieOfLeftAndUpperLeftGoesLeft", 4, {20, 3}, {10, 0}, {30, 33}},
                    // x1: a = 0, b = 30, c = 10 -> p = 20, pb = pc = 10 -> b.
                    FilterCase{"PaethTieOfUpperAndUpperLeftGoesUp", 4, {246, 5}, {10, 30}, {0, 35}},
                    FilterCase{"PaethOnTheFirstRowIsSub", 4, {7, 8, 250}, {}, {7, 15, 9}}),
    [](const testing::TestParamInfo<FilterCase>& info) { return std::string(info.param.name); });

TEST(aJng2TgaTest, UnknownFilterTypeLogsAndLeavesTheRow)
{
    test::LogCapture log;
    Bytes row = {1, 2, 3};
    const Bytes previous = {4, 5, 6};
    // Type 5 lies past the five PNG filter types. The row must come back untouched, and the call
    // must log.
    aJng2Tga::Processing_PNG_Filters(5, row.data(), previous.data(), row.size());
    EXPECT_EQ(row, (Bytes{1, 2, 3}));
    EXPECT_TRUE(log.Contains("vorn::aJng2Tga::Processing_PNG_Filters(). Unknow filter type!"));
}

TEST(aJng2TgaTest, AlphaSplitOverSeveralIdatChunksIsOneStream)
{
    const Picture picture = MakePicture(9, 5);
    const Bytes alpha = test::jng::Alpha(picture.width, picture.height, picture.alpha, {4});
    // Requiring more than six bytes keeps the slices below in range and leaves data in the last
    // one.
    ASSERT_GT(alpha.size(), 6u);
    // The chunks are one byte, an empty chunk, four bytes and the rest. The inflater must carry
    // its state across chunk boundaries and pass over a chunk with no data.
    const std::vector<Bytes> chunks = {Bytes(alpha.begin(), alpha.begin() + 1), Bytes(),
                                       Bytes(alpha.begin() + 1, alpha.begin() + 5),
                                       Bytes(alpha.begin() + 5, alpha.end())};
    const Bytes file = test::jng::File(picture.width, picture.height,
                                       test::jng::Jpeg(picture.width, picture.height, picture.rgb), chunks);
    aJng2Tga converter;
    size_t size = 0;
    const uint8_t* const tga = converter.Processing(file.data(), file.size(), size);
    ExpectTga(tga, size, picture);
}

// Rows past the picture are not needed: the stream is read only until the
// picture's rows are full, wherever the chunks split it.
TEST(aJng2TgaTest, AlphaStreamLongerThanThePictureIsCutAtTheLastRow)
{
    const Picture picture = MakePicture(6, 3);
    Picture taller = picture;
    taller.height = 40;
    // Rows 3 to 39 are filler the converter should not need; the JHDR and the JPEG still say 6 x
    // 3.
    taller.alpha.resize(6 * 40, 0x5A);
    const Bytes alpha = test::jng::Alpha(6, 40, taller.alpha, {2});
    const Bytes jpeg = test::jng::Jpeg(6, 3, picture.rgb);
    // The split falls one byte past zlib's two-byte header, at the middle, or two bytes before the
    // end. This places the stop after row three at different points relative to the chunk
    // boundary.
    for (const size_t split : {size_t{3}, alpha.size() / 2, alpha.size() - 2})
    {
        const Bytes file = test::jng::File(
            6, 3, jpeg,
            {Bytes(alpha.begin(), alpha.begin() + split), Bytes(alpha.begin() + split, alpha.end())});
        aJng2Tga converter;
        size_t size = 0;
        const uint8_t* const tga = converter.Processing(file.data(), file.size(), size);
        ExpectTga(tga, size, picture);
    }
}

TEST(aJng2TgaTest, WithoutAlphaChunksThePictureIsOpaque)
{
    Picture picture = MakePicture(6, 4);
    // With no alpha chunk, every pixel is expected at alpha 255.
    picture.alpha.assign(picture.alpha.size(), 255);
    const Bytes file = test::jng::File(picture.width, picture.height,
                                       test::jng::Jpeg(picture.width, picture.height, picture.rgb), {});
    aJng2Tga converter;
    size_t size = 0;
    const uint8_t* const tga = converter.Processing(file.data(), file.size(), size);
    ExpectTga(tga, size, picture);
}

TEST(aJng2TgaTest, PngSignatureIsNotConvertedAndNotLogged)
{
    Bytes file = MakeJng(MakePicture(2, 2));
    const uint8_t png[8] = {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A};
    std::copy(png, png + 8, file.begin());
    test::LogCapture log;
    aJng2Tga converter;
    // Starting at 99 shows that Processing writes zero when it refuses.
    size_t size = 99;
    EXPECT_EQ(converter.Processing(file.data(), file.size(), size), nullptr);
    EXPECT_EQ(size, 0u);
    // A foreign signature is refused without a log line, unlike a damaged JNG.
    EXPECT_TRUE(log.Lines().empty());
    EXPECT_FALSE(aJng2Tga::IsJng(file.data(), file.size()));
    // IsJng needs all eight signature bytes; seven bytes of a valid file are not enough.
    EXPECT_FALSE(aJng2Tga::IsJng(MakeJng(MakePicture(2, 2)).data(), 7));
    EXPECT_TRUE(aJng2Tga::IsJng(MakeJng(MakePicture(2, 2)).data(), 8));
}

TEST(aJng2TgaTest, FailedConversionDropsThePreviousOutput)
{
    const Bytes good = MakeJng(MakePicture(3, 3));
    Bytes bad = good;
    // Zeroing the first byte breaks the signature.
    bad[0] = 0;
    aJng2Tga converter;
    size_t size = 0;
    ASSERT_NE(converter.Processing(good.data(), good.size(), size), nullptr);
    // After a success, a failing call still returns null and zeroes size. The same converter then
    // converts the good file again.
    EXPECT_EQ(converter.Processing(bad.data(), bad.size(), size), nullptr);
    EXPECT_EQ(size, 0u);
    ASSERT_NE(converter.Processing(good.data(), good.size(), size), nullptr);
    converter.Clear();
}

// Offsets in a file made by test::jng::File: the colour chunk starts at 36.
constexpr size_t COLOUR_CHUNK = 36;

// Each case is a damaged file plus part of the log line its refusal must produce.
struct BadFileCase
{
    const char* name;
    Bytes file;
    const char* line; // part of the expected log line
};

void PrintTo(const BadFileCase& c, std::ostream* os)
{
    *os << c.name;
}

// This overwrites JHDR's big-endian width and height. After the 8-byte signature and the chunk's
// length and type fields, width starts at byte 16 and height at byte 20.
Bytes WithJhdrSize(Bytes file, uint32_t width, uint32_t height)
{
    for (int i = 0; i < 4; ++i)
    {
        file[16 + i] = static_cast<uint8_t>(width >> (24 - 8 * i));
        file[20 + i] = static_cast<uint8_t>(height >> (24 - 8 * i));
    }
    return file;
}

// Builds a 4 x 4 JNG whose alpha stream starts with a byte zlib does not accept as a header, so
// inflating fails.
Bytes WithCorruptIdat()
{
    const Picture picture = MakePicture(4, 4);
    Bytes alpha = test::jng::Alpha(4, 4, picture.alpha, {0});
    alpha[0] = 0x12; // not a zlib header
    return test::jng::File(4, 4, test::jng::Jpeg(4, 4, picture.rgb), {alpha});
}

// Wraps any JPEG bytes in a JNG of the given size with a valid alpha chunk, so only the colour
// data can fail.
Bytes WithJpeg(const Bytes& jpeg, uint32_t width, uint32_t height)
{
    const Picture picture = MakePicture(width, height);
    return test::jng::File(width, height, jpeg, {test::jng::Alpha(width, height, picture.alpha, {0})});
}

// The grey stream has one channel, 16 bytes for 4 x 4. The CMYK stream below has 4 bytes per
// pixel. Both are expected to fail with the JPEG error.
Bytes GreyJpeg()
{
    return test::jng::Jpeg(4, 4, Bytes(16, 128), 1, JCS_GRAYSCALE);
}

Bytes CmykJpeg()
{
    return test::jng::Jpeg(4, 4, Bytes(64, 128), 4, JCS_CMYK);
}

// A JPEG whose Huffman table holds more codes than a table can.
Bytes DamagedJpeg()
{
    Bytes jpeg = test::jng::Jpeg(4, 4, MakePicture(4, 4).rgb);
    for (size_t i = 0; i + 4 < jpeg.size(); ++i)
    {
        // FF C4 starts a Huffman table segment. Two length bytes and a class-and-index byte
        // follow, so the 16 counts sit at i + 5 to i + 20 and here sum to 4080 codes.
        if (jpeg[i] == 0xFF && jpeg[i + 1] == 0xC4)
        {
            // All 16 code-length counts at 255: more codes than a table can hold.
            for (size_t j = i + 5; j < i + 21; ++j)
                jpeg[j] = 0xFF;
            break;
        }
    }
    return jpeg;
}

// A second frame header after the scan: libjpeg fails while finishing.
Bytes JpegWithLateSof()
{
    Bytes jpeg = test::jng::Jpeg(4, 4, MakePicture(4, 4).rgb);
    // The search starts at 2 to step past the start-of-image marker.
    for (size_t i = 2; i + 4 < jpeg.size(); ++i)
    {
        // FF C0 is a baseline frame header. Its length counts the two length bytes, so the segment
        // with its marker spans 2 + length bytes.
        if (jpeg[i] == 0xFF && jpeg[i + 1] == 0xC0)
        {
            const size_t length = (size_t{jpeg[i + 2]} << 8) | jpeg[i + 3];
            const Bytes sof(jpeg.begin() + i, jpeg.begin() + i + 2 + length);
            // The copy goes before the last two bytes, the end-of-image marker, so it follows the
            // scan.
            jpeg.insert(jpeg.end() - 2, sof.begin(), sof.end());
            break;
        }
    }
    return jpeg;
}

// A 4 x 4 stream whose frame header claims 20000 x 20000, in a JNG that agrees:
// a few hundred bytes asking for gigabytes and 20000 rows.
Bytes JpegClaimingAHugePicture()
{
    Bytes jpeg = test::jng::Jpeg(4, 4, MakePicture(4, 4).rgb);
    for (size_t i = 0; i + 8 < jpeg.size(); ++i)
    {
        // The search accepts C0 or C2, baseline or progressive, whichever the encoder wrote.
        if (jpeg[i] == 0xFF && (jpeg[i + 1] == 0xC0 || jpeg[i + 1] == 0xC2))
        {
            // Marker, length (2), precision (1), height (2), width (2).
            for (const size_t at : {i + 5, i + 7})
            {
                // Height and width both become 20000, written big-endian.
                jpeg[at] = 20000 >> 8;
                jpeg[at + 1] = 20000 & 0xFF;
            }
            break;
        }
    }
    return test::jng::File(20000, 20000, jpeg, {});
}

Bytes CutJpeg()
{
    const Bytes jpeg = test::jng::Jpeg(4, 4, MakePicture(4, 4).rgb);
    // Thirty bytes keep the start of the stream and end inside its headers.
    return Bytes(jpeg.begin(), jpeg.begin() + 30);
}

// Overwrites the colour chunk's big-endian length. Offset 36 is the 8-byte signature plus JHDR's 4
// length, 4 type, 16 data and 4 CRC bytes.
Bytes WithColourLength(uint32_t length)
{
    Bytes file = MakeJng(MakePicture(4, 4));
    for (int i = 0; i < 4; ++i)
        file[COLOUR_CHUNK + i] = static_cast<uint8_t>(length >> (24 - 8 * i));
    return file;
}

Bytes WithIdatLength(uint32_t length)
{
    Bytes file = MakeJng(MakePicture(4, 4));
    const size_t colourLength = (size_t{file[COLOUR_CHUNK]} << 24) | (size_t{file[COLOUR_CHUNK + 1]} << 16) |
                                (size_t{file[COLOUR_CHUNK + 2]} << 8) | file[COLOUR_CHUNK + 3];
    // Each chunk is 4 length + 4 type + data + 4 CRC bytes, so the chunk after the colour chunk
    // starts 12 + colourLength past it.
    const size_t idat = COLOUR_CHUNK + 12 + colourLength;
    for (int i = 0; i < 4; ++i)
        file[idat + i] = static_cast<uint8_t>(length >> (24 - 8 * i));
    return file;
}

class aJng2TgaBadFileTest : public testing::TestWithParam<BadFileCase>
{
};

TEST_P(aJng2TgaBadFileTest, GivesNoImageAndLogsWhy)
{
    const BadFileCase& c = GetParam();
    test::LogCapture log;
    aJng2Tga converter;
    // 99 again, to show the size is zeroed on every refusal.
    size_t size = 99;
    EXPECT_EQ(converter.Processing(c.file.data(), c.file.size(), size), nullptr);
    EXPECT_EQ(size, 0u);
    // The message tells a silent refusal apart from one that logged some other line.
    EXPECT_TRUE(log.Contains(std::string(c.line))) << (log.Lines().empty() ? "no line" : "other line");
}

// Only the start of the line is matched.
const std::string kSizeError = "vorn::aJng2Tga::Processing(). Error, picture size";
const std::string kChunkError = "vorn::aJng2Tga::Processing(). Error, JNG chunk outside the file!";

// 60000 x 60000 x 4 is about 14.4 billion bytes. 65536 does not fit the TGA's 16-bit width field.
// A lone eight-byte signature leaves no room for a JHDR chunk.
INSTANTIATE_TEST_SUITE_P(
    BadFiles, aJng2TgaBadFileTest,
    testing::Values(
        BadFileCase{"CorruptIdat", WithCorruptIdat(), kIdatError},
        BadFileCase{"JpegNotAJpeg", WithJpeg(Bytes(40, 0x55), 4, 4), kJpegError},
        BadFileCase{"JpegDamagedTables", WithJpeg(DamagedJpeg(), 4, 4), kJpegError},
        BadFileCase{"JpegCutInItsHeader", WithJpeg(CutJpeg(), 4, 4), kJpegError},
        BadFileCase{"JpegWithASecondFrameHeader", WithJpeg(JpegWithLateSof(), 4, 4), kJpegError},
        BadFileCase{"JpegGrey", WithJpeg(GreyJpeg(), 4, 4), kJpegError},
        BadFileCase{"JpegCmyk", WithJpeg(CmykJpeg(), 4, 4), kJpegError},
        BadFileCase{"JpegNarrowerThanJhdr", WithJhdrSize(MakeJng(MakePicture(4, 4)), 5, 4), kJpegError},
        BadFileCase{"JpegShorterThanJhdr", WithJhdrSize(MakeJng(MakePicture(4, 4)), 4, 3), kJpegError},
        // Refused before the 14-gigabyte picture would be allocated.
        BadFileCase{"HugeJhdrWithSmallJpeg", WithJhdrSize(MakeJng(MakePicture(4, 4)), 60000, 60000),
                    kSizeError.c_str()},
        BadFileCase{"JpegClaimingMorePixelsThanItsBytesHold", JpegClaimingAHugePicture(), kSizeError.c_str()},
        BadFileCase{"JhdrWiderThanATga", WithJhdrSize(MakeJng(MakePicture(4, 4)), 65536, 4),
                    kSizeError.c_str()},
        BadFileCase{"JhdrHeightFFFFFFFF", WithJhdrSize(MakeJng(MakePicture(4, 4)), 4, 0xFFFFFFFF),
                    kSizeError.c_str()},
        BadFileCase{"JhdrWidthZero", WithJhdrSize(MakeJng(MakePicture(4, 4)), 0, 4), kSizeError.c_str()},
        BadFileCase{"ColourChunkPastTheEnd", WithColourLength(100000), kChunkError.c_str()},
        BadFileCase{"ColourChunkLength4G", WithColourLength(0xFFFFFFFF), kChunkError.c_str()},
        BadFileCase{"IdatPastTheEnd", WithIdatLength(100000), kChunkError.c_str()},
        BadFileCase{"IdatLength4G", WithIdatLength(0xFFFFFFFF), kChunkError.c_str()},
        BadFileCase{"OnlyTheSignature", Bytes{0x8B, 0x4A, 0x4E, 0x47, 0x0D, 0x0A, 0x1A, 0x0A},
                    kChunkError.c_str()}),
    [](const testing::TestParamInfo<BadFileCase>& info) { return std::string(info.param.name); });

// Every cut is refused until the header of the chunk after the last IDAT is
// in; only a cut in IEND's CRC still converts.
TEST(aJng2TgaTest, EveryTruncationIsRefusedUntilTheAlphaIsComplete)
{
    const Picture picture = MakePicture(5, 3);
    // The alpha rows use the Sub filter.
    const Bytes file = MakeJng(picture, {1});
    // IEND carries no data, so its last four bytes are its CRC, and cuts inside them still
    // convert.
    const size_t iendCrc = 4;
    test::LogCapture log;
    // One converter serves every cut, so each call follows earlier calls on the same object.
    aJng2Tga converter;
    // The loop starts at zero, so an empty input is one of the cases.
    for (size_t cut = 0; cut < file.size(); ++cut)
    {
        const Bytes part(file.begin(), file.begin() + cut);
        size_t size = 0;
        const uint8_t* tga = converter.Processing(part.data(), part.size(), size);
        if (cut < file.size() - iendCrc)
        {
            EXPECT_EQ(tga, nullptr) << "cut at " << cut;
        }
        else
        {
            EXPECT_NE(tga, nullptr) << "cut at " << cut;
        }
    }
}

} // namespace
} // namespace vorn
