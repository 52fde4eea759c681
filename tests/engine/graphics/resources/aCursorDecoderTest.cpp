/*
 * Tests aCursorDecoder on cursor files built by the CursorFiles.h helpers. DecodeCur turns a .cur
 * directory into one RGBA Frame with a hot spot. Decode and DecodeAni turn a RIFF animated cursor
 * into a list of frames plus a list of (frame, jiffies) steps. The cases cover each bitmap depth
 * and PNG images, which directory entry gets chosen and the fallback when it is broken, hot spot
 * placement, and refusal of damaged, truncated and oversized files. Several tests also check that
 * a refusal leaves the output empty.
 */
#include "engine/graphics/resources/aCursorDecoder.h"

#include "tests/engine/graphics/resources/CursorFiles.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

namespace vorn
{
namespace
{

using test::Bytes;
using test::CurEntry;

// RGBA pixels in byte order red, green, blue, alpha: black, white, fully transparent black, then
// the three primaries. All except T are opaque.
const Bytes K{0, 0, 0, 255};
const Bytes W{255, 255, 255, 255};
const Bytes T{0, 0, 0, 0};
const Bytes R{255, 0, 0, 255};
const Bytes G{0, 255, 0, 255};
const Bytes B{0, 0, 255, 255};

// Joins pixels into one RGBA buffer in the order given; the decoder fills its buffer top row
// first, so expectations list the top row first.
Bytes Pixels(std::initializer_list<Bytes> pixels)
{
    Bytes out;
    for (const Bytes& pixel : pixels)
        test::Append(out, pixel);
    return out;
}

// 2 x 1: opaque red, then blue at alpha 64.
const Bytes kPng2x1{0x89, 0x50, 0x4E, 0x47, 0x0D, 0x0A, 0x1A, 0x0A, 0x00, 0x00, 0x00, 0x0D, 0x49, 0x48, 0x44,
                    0x52, 0x00, 0x00, 0x00, 0x02, 0x00, 0x00, 0x00, 0x01, 0x08, 0x06, 0x00, 0x00, 0x00, 0xF4,
                    0x22, 0x7F, 0x8A, 0x00, 0x00, 0x00, 0x0E, 0x49, 0x44, 0x41, 0x54, 0x78, 0xDA, 0x63, 0xF8,
                    0xCF, 0xC0, 0x00, 0x42, 0x0E, 0x00, 0x0F, 0x3A, 0x03, 0x3E, 0xEA, 0x53, 0x8F, 0x1F, 0x00,
                    0x00, 0x00, 0x00, 0x49, 0x45, 0x4E, 0x44, 0xAE, 0x42, 0x60, 0x82};
// 300 x 1, transparent: wider than any cursor.
const Bytes kPng300x1{0x89, 0x50, 0x4E, 0x47, 0x0D, 0x0A, 0x1A, 0x0A, 0x00, 0x00, 0x00, 0x0D, 0x49,
                      0x48, 0x44, 0x52, 0x00, 0x00, 0x01, 0x2C, 0x00, 0x00, 0x00, 0x01, 0x08, 0x06,
                      0x00, 0x00, 0x00, 0x64, 0x38, 0x93, 0x29, 0x00, 0x00, 0x00, 0x12, 0x49, 0x44,
                      0x41, 0x54, 0x78, 0xDA, 0x63, 0x60, 0x18, 0x05, 0xA3, 0x60, 0x14, 0x8C, 0x82,
                      0x21, 0x02, 0x00, 0x04, 0xB1, 0x00, 0x01, 0x33, 0x29, 0xE7, 0xE5, 0x00, 0x00,
                      0x00, 0x00, 0x49, 0x45, 0x4E, 0x44, 0xAE, 0x42, 0x60, 0x82};

// One image to place alone in a .cur directory, the width and height the directory states for it,
// and the RGBA result expected.
struct ImageCase
{
    const char* name;
    Bytes image;
    uint8_t width;
    uint8_t height;
    Bytes expected; // top row first
};

// Gives each parameterised case its name in gtest output.
void PrintTo(const ImageCase& c, std::ostream* os)
{
    *os << c.name;
}

// Each image is 3 x 2 (rows bottom-up in the file, top-down in the result), so
// that row padding, row order and the bit order of each depth show.
const ImageCase kImages[] = {
    {"OneBitMaskedWhiteInvertsAndShowsBlack",
     test::Bitmap(3, 2, 1, 0, {0, 0, 0, 0, 255, 255, 255, 0}, {0x40, 0, 0, 0, 0xA0, 0, 0, 0},
                  {0x20, 0, 0, 0, 0x20, 0, 0, 0}),
     3, 2, Pixels({W, K, K, K, W, T})},
    {"FourBitWithShortPaletteAndIndexOutside",
     test::Bitmap(3, 2, 4, 3, {0, 0, 255, 0, 0, 255, 0, 0, 255, 0, 0, 0},
                  {0x21, 0x50, 0, 0, 0x01, 0x20, 0, 0}, Bytes(8, 0)),
     3, 2, Pixels({R, G, B, B, G, K})},
    {"EightBit",
     test::Bitmap(3, 2, 8, 2, {30, 20, 10, 0, 50, 100, 200, 0}, {1, 0, 0, 0, 0, 1, 1, 0},
                  {0x20, 0, 0, 0, 0, 0, 0, 0}),
     3, 2,
     Pixels({{10, 20, 30, 255},
             {200, 100, 50, 255},
             {200, 100, 50, 255},
             {200, 100, 50, 255},
             {10, 20, 30, 255},
             K})},
    {"TwentyFourBitPaddedRows",
     test::Bitmap(3, 2, 24, 0, {}, {0xFF, 0xFF, 0xFF, 0x1E, 0x14, 0x0A, 0xFF, 0, 0, 0, 0, 0,
                                    0,    0,    0xFF, 0,    0xFF, 0,    0,    0, 0, 0, 0, 0},
                  {0, 0, 0, 0, 0x20, 0, 0, 0}),
     3, 2, Pixels({R, G, T, W, {10, 20, 30, 255}, B})},
    {"ThirtyTwoBitAlphaIgnoresTheMask",
     test::Bitmap(3, 2, 32, 0, {},
                  {3, 2, 1, 4, 7, 6, 5, 8, 11, 10, 9, 12, 0, 0, 255, 128, 0, 255, 0, 0, 255, 0, 0, 255},
                  {0xE0, 0, 0, 0, 0xE0, 0, 0, 0}),
     3, 2,
     Pixels(
         {{255, 0, 0, 128}, {0, 255, 0, 0}, {0, 0, 255, 255}, {1, 2, 3, 4}, {5, 6, 7, 8}, {9, 10, 11, 12}})},
    {"ThirtyTwoBitWithoutAlphaTakesTheMask",
     test::Bitmap(3, 2, 32, 0, {},
                  {255, 255, 255, 0, 0, 0, 0, 0, 11, 10, 9, 0, 0, 0, 255, 0, 0, 255, 0, 0, 255, 0, 0, 0},
                  {0x40, 0, 0, 0, 0x40, 0, 0, 0}),
     3, 2, Pixels({R, K, B, W, T, {9, 10, 11, 255}})},
    {"Png", kPng2x1, 2, 1, Pixels({R, {0, 0, 255, 64}})},
};

class CursorImage : public testing::TestWithParam<ImageCase>
{
};

// Each image is wrapped in a one-entry file with hot spot (1, 0). That point lies inside every
// case's size, so it must come back unchanged.
TEST_P(CursorImage, DecodesToRgbaWithTheHotSpot)
{
    const ImageCase& c = GetParam();
    const Bytes file = test::CurFile({CurEntry{c.width, c.height, 1, 0, c.image}});
    aCursorDecoder::Frame frame;
    // ASSERT so that a refused file stops the test before the frame is read.
    ASSERT_TRUE(aCursorDecoder::DecodeCur(file.data(), file.size(), frame));
    EXPECT_EQ(frame.width, c.width);
    EXPECT_EQ(frame.height, c.height);
    EXPECT_EQ(frame.hotX, 1);
    EXPECT_EQ(frame.hotY, 0);
    EXPECT_EQ(frame.rgba, c.expected);
}

INSTANTIATE_TEST_SUITE_P(Depths, CursorImage, testing::ValuesIn(kImages));

// The 24-bit case of kImages, used below as a plain valid 3 x 2 image. This depends on the order
// of kImages.
const Bytes& Image3x2()
{
    return kImages[3].image;
}

TEST(CursorDecoder, HotSpotOfIconsIsTheCentreAndOutsideHotSpotsMoveToTheEdge)
{
    // type is the directory's file type, 1 for an icon and 2 for a cursor; x and y are the
    // expected hot spot. For the icon, the stated (0, 32) is ignored and the centre of 3 x 2 gives
    // (3 / 2, 2 / 2) = (1, 1). For the cursor, (40, 7) lies outside the image and moves to the
    // last column and row, (2, 1).
    struct Case
    {
        uint16_t type;
        uint16_t hotX;
        uint16_t hotY;
        int32_t x;
        int32_t y;
    } const cases[] = {
        {2, 2, 1, 2, 1},
        {2, 40, 7, 2, 1},
        {1, 0, 32, 1, 1},
    };
    for (const Case& c : cases)
    {
        // The type goes in as CurFile's second argument.
        const Bytes file = test::CurFile({CurEntry{3, 2, c.hotX, c.hotY, Image3x2()}}, c.type);
        aCursorDecoder::Frame frame;
        ASSERT_TRUE(aCursorDecoder::DecodeCur(file.data(), file.size(), frame)) << c.type;
        EXPECT_EQ(frame.hotX, c.x) << c.type << " " << c.hotX;
        EXPECT_EQ(frame.hotY, c.y) << c.type << " " << c.hotY;
    }
}

TEST(CursorDecoder, TakesTheImageNearestTheStandardSizeAndFallsBackWhenItIsBroken)
{
    const Bytes small = test::SolidBitmap(16, 255, 0, 0);
    const Bytes standard = test::SolidBitmap(32, 0, 255, 0);
    Bytes broken = standard;
    broken[14] = 16; // a depth icon files do not use

    aCursorDecoder::Frame frame;
    // The 32-pixel entry wins even though it is listed second, so the choice goes by size, not
    // order. Its hot spot of 5 and its green pixels show which image was decoded.
    const Bytes both = test::CurFile({CurEntry{16, 16, 0, 0, small}, CurEntry{32, 32, 5, 6, standard}});
    ASSERT_TRUE(aCursorDecoder::DecodeCur(both.data(), both.size(), frame));
    EXPECT_EQ(frame.width, 32);
    EXPECT_EQ(frame.hotX, 5);
    EXPECT_EQ(Bytes(frame.rgba.begin(), frame.rgba.begin() + 4), G);

    // With the nearer image unreadable, the decoder falls back to the 16-pixel image instead of
    // refusing the whole file.
    const Bytes withBroken = test::CurFile({CurEntry{16, 16, 0, 0, small}, CurEntry{32, 32, 5, 6, broken}});
    ASSERT_TRUE(aCursorDecoder::DecodeCur(withBroken.data(), withBroken.size(), frame));
    EXPECT_EQ(frame.width, 16);
    EXPECT_EQ(Bytes(frame.rgba.begin(), frame.rgba.begin() + 4), R);
}

// Bytes of a good file changed at one place.
struct Damage
{
    const char* name;
    size_t offset;
    Bytes bytes;
};

// Takes the file by value so the good file stays as it was. The offset plus the patch length must
// lie inside the file.
Bytes Damaged(Bytes file, const Damage& damage)
{
    std::copy(damage.bytes.begin(), damage.bytes.end(),
              file.begin() + static_cast<std::ptrdiff_t>(damage.offset));
    return file;
}

// Offsets into a one-entry file: the directory is 22 bytes, the bitmap header follows.
constexpr size_t kHeader = 22;

TEST(CursorDecoder, RefusesDamagedCursorFiles)
{
    const Bytes good = test::CurFile({CurEntry{3, 2, 0, 0, Image3x2()}});
    // Offsets follow the .cur layout: a 6-byte header (reserved, type, count), then 16-byte
    // entries with the image size at 8 and the image offset at 12, then the bitmap header with
    // size, width, height, bit count and compression at 0, 4, 8, 14 and 16. Values are
    // little-endian, so NegativeHeight writes -4. Icon bitmaps state twice the image height, for
    // the colour and mask halves, so an odd height is refused.
    const Damage damages[] = {
        {"Reserved", 0, {1}},
        {"TypeThree", 2, {3}},
        {"NoEntries", 4, {0, 0}},
        {"MoreEntriesThanBytes", 4, {0xFF, 0xFF}},
        {"ImageBeyondTheFile", 6 + 8, {0xFF, 0xFF, 0, 0}},
        {"ImageOffsetBeyondTheFile", 6 + 12, {0xFF, 0xFF, 0xFF, 0xFF}},
        {"ShortBitmapHeader", kHeader, {12}},
        {"BitmapHeaderLongerThanTheImage", kHeader, {0xFF, 0xFF}},
        {"NoWidth", kHeader + 4, {0}},
        {"WiderThanACursor", kHeader + 4, {1, 1}},
        {"NegativeHeight", kHeader + 8, {0xFC, 0xFF, 0xFF, 0xFF}},
        {"OddHeight", kHeader + 8, {3}},
        {"SixteenBits", kHeader + 14, {16}},
        {"Compressed", kHeader + 16, {1}},
    };
    for (const Damage& damage : damages)
    {
        const Bytes file = Damaged(good, damage);
        aCursorDecoder::Frame frame;
        EXPECT_FALSE(aCursorDecoder::DecodeCur(file.data(), file.size(), frame)) << damage.name;
        // A refused decode leaves the frame's pixels empty.
        EXPECT_TRUE(frame.rgba.empty()) << damage.name;
    }

    // kImages[0] is the one-bit image with a palette. Offset 32 of its bitmap header is the colour
    // count, and three colours are more than a one-bit index can name.
    const Bytes paletted = test::CurFile({CurEntry{3, 2, 0, 0, kImages[0].image}});
    const Bytes tooManyColours = Damaged(paletted, {"ThreeColoursInOneBit", kHeader + 32, {3}});
    aCursorDecoder::Frame frame;
    EXPECT_FALSE(aCursorDecoder::DecodeCur(tooManyColours.data(), tooManyColours.size(), frame));

    // A PNG wider than a cursor may be and a PNG cut 30 bytes short are both refused.
    for (const Bytes& png : {kPng300x1, Bytes(kPng2x1.begin(), kPng2x1.end() - 30)})
    {
        const Bytes file = test::CurFile({CurEntry{0, 1, 0, 0, png}});
        EXPECT_FALSE(aCursorDecoder::DecodeCur(file.data(), file.size(), frame)) << png.size();
    }
}

TEST(CursorDecoder, RefusesEveryTruncationOfACursorFile)
{
    for (const Bytes& image : {Image3x2(), kPng2x1})
    {
        const Bytes file = test::CurFile({CurEntry{3, 2, 0, 0, image}});
        // Every shorter prefix of each file is refused, from the empty file up to one byte short.
        for (size_t size = 0; size < file.size(); ++size)
        {
            // Shortened as it was, and (for the bitmap: a PNG needs nothing after
            // its pixel data) with the directory entry kept truthful.
            Bytes cut(file.begin(), file.begin() + static_cast<std::ptrdiff_t>(size));
            aCursorDecoder::Frame frame;
            EXPECT_FALSE(aCursorDecoder::DecodeCur(cut.data(), cut.size(), frame)) << size;
            // For the bitmap only, the low byte of the first entry's image size (offset 6 + 8) is
            // set to the bytes left after the 22-byte header. The directory then no longer
            // overstates the image, so the bitmap's own checks must catch the cut.
            if (size > kHeader && image != kPng2x1)
            {
                cut[14] = static_cast<uint8_t>(size - kHeader);
                EXPECT_FALSE(aCursorDecoder::DecodeCur(cut.data(), cut.size(), frame)) << size;
            }
        }
    }
}

// Animated cursors: two frames of 2 x 2, red with the hot spot at (1, 0) and
// green at (0, 1).
Bytes FrameFile(uint8_t red, uint8_t green, uint16_t hotX, uint16_t hotY)
{
    // Each frame is a solid 2 x 2 bitmap of the given red and green, with no blue.
    return test::CurFile({CurEntry{2, 2, hotX, hotY, test::SolidBitmap(2, red, green, 0)}});
}

const Bytes kRedFrame = FrameFile(255, 0, 1, 0);
const Bytes kGreenFrame = FrameFile(0, 255, 0, 1);

// Flattens the steps into (frame, jiffies) pairs so a whole sequence compares in one EXPECT.
std::vector<std::pair<uint32_t, uint32_t>> Steps(const aCursorDecoder::Cursor& cursor)
{
    std::vector<std::pair<uint32_t, uint32_t>> out;
    for (const aCursorDecoder::Step& step : cursor.steps)
        out.emplace_back(step.frame, step.jiffies);
    return out;
}

TEST(CursorDecoder, AnimatedCursorFollowsItsSequenceAndRates)
{
    // AniHeader takes the frame count, the step count and the default rate. Here the rate and seq
    // chunks, one word per step, override the default: step i shows frame seq[i] for rate[i]
    // jiffies. So seq {1, 0, 1} with rate {2, 0, 6} gives (1, 2), (0, 1), (1, 6), and the unknown
    // junk chunk is skipped.
    const Bytes file =
        test::AniFile({test::AniHeader(2, 3, 10), test::Chunk("rate", test::Words({2, 0, 6})),
                       test::Chunk("seq ", test::Words({1, 0, 1})), test::Chunk("junk", {1, 2, 3}),
                       test::FrameList({kRedFrame, kGreenFrame})});
    aCursorDecoder::Cursor cursor;
    // Decode tells a RIFF file from a .cur file by its content and takes the animated path here.
    ASSERT_TRUE(aCursorDecoder::Decode(file.data(), file.size(), cursor));
    ASSERT_EQ(cursor.frames.size(), 2u);
    EXPECT_TRUE(cursor.IsAnimated());
    // A rate of 0 would stall the animation: it becomes one jiffy.
    EXPECT_EQ(Steps(cursor), (std::vector<std::pair<uint32_t, uint32_t>>{{1, 2}, {0, 1}, {1, 6}}));
    EXPECT_EQ(cursor.frames[0].rgba, Pixels({R, R, R, R}));
    EXPECT_EQ(cursor.frames[0].hotX, 1);
    EXPECT_EQ(cursor.frames[0].hotY, 0);
    EXPECT_EQ(cursor.frames[1].rgba, Pixels({G, G, G, G}));
    EXPECT_EQ(cursor.frames[1].hotX, 0);
    EXPECT_EQ(cursor.frames[1].hotY, 1);
}

TEST(CursorDecoder, AnimatedCursorWithoutSequenceShowsFramesInOrderAtTheHeaderRate)
{
    const Bytes file = test::AniFile({test::AniHeader(2, 2, 7), test::FrameList({kRedFrame, kGreenFrame})});
    aCursorDecoder::Cursor cursor;
    ASSERT_TRUE(aCursorDecoder::DecodeAni(file.data(), file.size(), cursor));
    // With no seq or rate chunk, step i shows frame i at the header's rate of 7.
    EXPECT_EQ(Steps(cursor), (std::vector<std::pair<uint32_t, uint32_t>>{{0, 7}, {1, 7}}));
}

TEST(CursorDecoder, StaticCursorIsOneFrameShownForGood)
{
    aCursorDecoder::Cursor cursor;
    ASSERT_TRUE(aCursorDecoder::Decode(kRedFrame.data(), kRedFrame.size(), cursor));
    EXPECT_EQ(cursor.frames.size(), 1u);
    // A static cursor gets a single step of zero jiffies, meaning its one frame never changes, and
    // IsAnimated is false.
    EXPECT_EQ(Steps(cursor), (std::vector<std::pair<uint32_t, uint32_t>>{{0, 0}}));
    EXPECT_FALSE(cursor.IsAnimated());
}

// Many directory entries pointing at one broken image cost one decode each:
// only the nearest few are tried, so a good image listed after them is not reached.
TEST(CursorDecoder, TriesOnlyTheNearestImagesOfALongDirectory)
{
    const Bytes good = test::SolidBitmap(2, 1, 2, 3);
    // The broken image is the good one missing its last byte. All entries state 32 x 32, so none
    // is nearer the standard size than another.
    const Bytes broken(good.begin(), good.end() - 1);
    // With one broken entry fewer than the limit, the good image is the last one tried and
    // decoding succeeds. With as many broken entries as the limit, the good image is never
    // reached.
    for (const size_t brokenCount : {aCursorDecoder::MAX_TRIED_IMAGES - 1, aCursorDecoder::MAX_TRIED_IMAGES})
    {
        std::vector<test::CurEntry> entries(brokenCount, test::CurEntry{32, 32, 0, 0, broken});
        entries.push_back(test::CurEntry{32, 32, 0, 0, good});
        const Bytes file = test::CurFile(entries);
        aCursorDecoder::Frame frame;
        EXPECT_EQ(aCursorDecoder::DecodeCur(file.data(), file.size(), frame),
                  brokenCount < aCursorDecoder::MAX_TRIED_IMAGES)
            << brokenCount;
        aCursorDecoder::Cursor cursor;
        std::string reason;
        // Decode reports why it refused through the optional reason string. Its result is not
        // checked here, only the text, which names the limit of 16 only when the limit was hit.
        aCursorDecoder::Decode(file.data(), file.size(), cursor, &reason);
        EXPECT_EQ(reason.find("over the limit of 16 images tried") != std::string::npos,
                  brokenCount == aCursorDecoder::MAX_TRIED_IMAGES)
            << brokenCount << ": " << reason;
    }
}

TEST(CursorDecoder, RefusesBrokenAnimatedCursors)
{
    const Bytes frames = test::FrameList({kRedFrame, kGreenFrame});
    Bytes wrongForm = test::AniFile({test::AniHeader(2, 2, 7), frames});
    // Offset 8 holds the RIFF form type, so this breaks the form while every chunk stays intact.
    wrongForm[8] = 'X';
    struct Case
    {
        const char* name;
        Bytes file;
    } const cases[] = {
        {"WrongForm", wrongForm},
        {"NoHeader", test::AniFile({frames})},
        {"ShortHeader", test::AniFile({test::Chunk("anih", test::Words({36, 2, 2})), frames})},
        {"RawBitmapFrames", test::AniFile({test::AniHeader(2, 2, 7, 0), frames})},
        {"NoFrames", test::AniFile({test::AniHeader(0, 1, 7)})},
        {"MoreFramesThanIcons", test::AniFile({test::AniHeader(3, 3, 7), frames})},
        {"NoSteps", test::AniFile({test::AniHeader(2, 0, 7), frames})},
        {"MoreStepsThanFramesWithoutSequence", test::AniFile({test::AniHeader(2, 3, 7), frames})},
        {"SequenceShorterThanTheSteps",
         test::AniFile({test::AniHeader(2, 3, 7), test::Chunk("seq ", test::Words({0, 1})), frames})},
        {"SequenceNamesAMissingFrame",
         test::AniFile({test::AniHeader(2, 2, 7), test::Chunk("seq ", test::Words({0, 2})), frames})},
        {"RatesShorterThanTheSteps",
         test::AniFile({test::AniHeader(2, 2, 7), test::Chunk("rate", test::Words({3})), frames})},
        {"BrokenFrame",
         test::AniFile({test::AniHeader(2, 2, 7),
                        test::FrameList({kRedFrame, Bytes(kGreenFrame.begin(), kGreenFrame.end() - 1)})})},
        {"HugeCounts", test::AniFile({test::AniHeader(0xFFFFFFFF, 0xFFFFFFFF, 7), frames})},
    };
    // Each case breaks one rule of the header, sequence, rates or frames. Every refusal must leave
    // both the frames and the steps empty.
    for (const Case& c : cases)
    {
        aCursorDecoder::Cursor cursor;
        EXPECT_FALSE(aCursorDecoder::Decode(c.file.data(), c.file.size(), cursor)) << c.name;
        EXPECT_TRUE(cursor.frames.empty() && cursor.steps.empty()) << c.name;
    }
}

TEST(CursorDecoder, RefusesEveryTruncationOfAnAnimatedCursor)
{
    const Bytes file = test::AniFile({test::AniHeader(2, 2, 7), test::Chunk("seq ", test::Words({1, 0})),
                                      test::FrameList({kRedFrame, kGreenFrame})});
    // Every prefix of the file is refused.
    for (size_t size = 0; size < file.size(); ++size)
    {
        Bytes cut(file.begin(), file.begin() + static_cast<std::ptrdiff_t>(size));
        aCursorDecoder::Cursor cursor;
        EXPECT_FALSE(aCursorDecoder::Decode(cut.data(), cut.size(), cursor)) << size;
        // The same with the RIFF size made to fit, so that the chunks themselves are checked.
        if (size >= 8)
        {
            // The RIFF size at offset 4 counts the bytes after the first 8. Only its two low bytes
            // are rewritten, little-endian.
            const uint32_t body = static_cast<uint32_t>(size - 8);
            cut[4] = static_cast<uint8_t>(body);
            cut[5] = static_cast<uint8_t>(body >> 8);
            EXPECT_FALSE(aCursorDecoder::Decode(cut.data(), cut.size(), cursor)) << size;
        }
    }
}

} // namespace
} // namespace vorn
