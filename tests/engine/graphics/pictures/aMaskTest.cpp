/*
 * Tests aMask, which loads a 1-bit grey PNG into a bit set read through IsSet, GetWidth and
 * GetHeight. The MaskTest fixture registers the type with the resource factory, writes each file's
 * bytes into a test directory and loads them from there. It captures the log so silent refusals
 * can be checked. The static Decode and SetBounds are called directly too; Decode's outputs must
 * stay untouched when it fails. Further tests cover the side limit, clones sharing one bit set,
 * and the bits' charge to the memory account.
 */
#include "engine/graphics/pictures/aMask.h"

#include "tests/engine/core/fs/TestFileSystem.h"
#include "tests/engine/graphics/pictures/MaskFiles.h"
#include "tests/engine/graphics/pictures/PictureFiles.h"
#include "tests/support/LogCapture.h"
#include "tests/support/MemoryTotal.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

namespace vorn
{
namespace
{

using test::MakeMaskPng;
using test::MakeRawPng;

// The mask as rows of '1' and '0', read back through IsSet.
std::vector<std::string> Rows(const aMask& mask)
{
    std::vector<std::string> rows;
    for (uint32_t y = 0; y < mask.GetHeight(); ++y)
    {
        std::string row;
        for (uint32_t x = 0; x < mask.GetWidth(); ++x)
            row += mask.IsSet(static_cast<int32_t>(x), static_cast<int32_t>(y)) ? '1' : '0';
        rows.push_back(row);
    }
    return rows;
}

class MaskTest : public testing::Test
{
protected:
    // Registering in the constructor lets aResource::Create find "Mask" in any test.
    MaskTest() { aMask::RegisterInFactory(); }

    aFileSystem::aPath Write(const std::string& name, const std::string& bytes)
    {
        files.dir.Write(name, bytes);
        return test::TestFileSystem::Path(StringToWString(name));
    }

    // Every load goes through m.mask, so each call replaces that file before reading it.
    bool LoadBytes(aMask& mask, const std::string& bytes)
    {
        return mask.Load(Write("m.mask", bytes), "", nullptr, nullptr);
    }

    test::TestFileSystem files;
    test::LogCapture log;
};

TEST_F(MaskTest, TypeExtensionAndWeights)
{
    const aMask mask;
    EXPECT_EQ(mask.GetTypeName(), "Mask");
    EXPECT_EQ(std::wstring(mask.GetExtensions()), L"mask");
    // The exact lower-case extension is weighted 400; the upper-case spelling gets 200.
    EXPECT_EQ(mask.GetAvgCreationSpeed(L"mask"), 400u);
    EXPECT_EQ(mask.GetAvgCreationSpeed(L"MASK"), 200u);
    EXPECT_EQ(mask.GetWidth(), 0u);
    // An unloaded mask is 0 wide and reports no pixel as set.
    EXPECT_FALSE(mask.IsSet(0, 0));
}

TEST_F(MaskTest, BitsFollowTheRowsOfThePicture)
{
    // Bits are read most significant first. In "9 wide, last pixel", byte 0x01 sets pixel 7 and
    // byte 0x80 sets pixel 8, giving 000000011. The interlaced 5 x 9 case spreads its pixels over
    // Adam7 passes that must be put back in place.
    const struct
    {
        const char* name;
        std::string file;
        std::vector<std::string> rows;
    } cases[] = {
        // Rows 0xA0 and 0x40: bits 101 and 010.
        {"3 x 2", MakeRawPng(3, 2, {{0xA0}, {0x40}}), {"101", "010"}},
        // Nine pixels take two bytes; the pad bits of the second one are set here and
        // must reach neither the row nor the next one.
        {"9 wide", MakeRawPng(9, 2, {{0x00, 0x7F}, {0x80, 0x00}}), {"000000000", "100000000"}},
        {"9 wide, last pixel", MakeRawPng(9, 1, {{0x01, 0x80}}), {"000000011"}},
        // Neither mirrored nor upside down: the top-left corner is pixel (0, 0).
        {"corner", MakeMaskPng({"1100", "1000", "0000"}), {"1100", "1000", "0000"}},
        {"interlaced",
         MakeMaskPng({"10110", "01001", "11100", "00011", "10101", "01110", "11011", "00100", "10001"}, true),
         {"10110", "01001", "11100", "00011", "10101", "01110", "11011", "00100", "10001"}},
        {"one pixel", MakeMaskPng({"1"}), {"1"}},
    };
    for (const auto& c : cases)
    {
        aMask mask;
        ASSERT_TRUE(LoadBytes(mask, c.file)) << c.name;
        EXPECT_EQ(mask.GetHeight(), c.rows.size()) << c.name;
        EXPECT_EQ(mask.GetWidth(), c.rows[0].size()) << c.name;
        EXPECT_EQ(Rows(mask), c.rows) << c.name;
    }
    // None of these loads may log.
    EXPECT_TRUE(log.Lines().empty());
}

TEST_F(MaskTest, PointsOutsideTheMaskAreNotSet)
{
    aMask mask;
    ASSERT_TRUE(LoadBytes(mask, MakeMaskPng({"111", "111"})));
    // Both coordinates are signed. Negatives, one past each edge and the int32 extremes must all
    // read as unset rather than wrap into the mask.
    const struct
    {
        int32_t x, y;
        bool set;
    } points[] = {{0, 0, true},   {2, 1, true},  {3, 0, false}, {0, 2, false},         {-1, 0, false},
                  {0, -1, false}, {3, 1, false}, {2, 2, false}, {INT32_MIN, 0, false}, {0, INT32_MAX, false}};
    for (const auto& p : points)
        EXPECT_EQ(mask.IsSet(p.x, p.y), p.set) << p.x << ", " << p.y;
}

TEST_F(MaskTest, RefusesWhatIsNotAWholeOneBitGreyPngSilently)
{
    const std::string good = MakeMaskPng({"101", "010"});
    std::string badCrc = good;
    // The IDAT type starts at the found offset and its data 4 bytes later. Flipping a data byte
    // leaves the CRC stale.
    badCrc[badCrc.find("IDAT") + 6] ^= 0x55;
    const std::vector<std::vector<uint8_t>> twoRows = {{0, 255, 0}, {255, 0, 255}};
    // "no end chunk" drops IEND's 12 bytes; "cut in the pixels" stops four bytes into the IDAT
    // data.
    const struct
    {
        const char* name;
        std::string file;
    } cases[] = {
        {"empty", ""},
        {"signature only", good.substr(0, 8)},
        {"not a png", "GIF89a, nothing like a mask"},
        {"8-bit grey", MakeRawPng(3, 2, twoRows, 8)},
        {"2-bit grey", MakeRawPng(3, 2, {{0x40}, {0x10}}, 2)},
        {"rgba", test::MakePng(2, 1, {0xFFFFFFFF, 0xFF000000})},
        {"1-bit palette", MakeRawPng(3, 2, {{0xA0}, {0x40}}, 1, PNG_COLOR_TYPE_PALETTE)},
        {"cut in the header", good.substr(0, 20)},
        {"cut in the pixels", good.substr(0, good.find("IDAT") + 8)},
        {"no end chunk", good.substr(0, good.size() - 12)},
        {"pixel data damaged", badCrc},
        {"too wide", test::MakeBlankMaskPng(aMask::MAX_SIDE + 1, 1)},
        {"too high", test::MakeBlankMaskPng(1, aMask::MAX_SIDE + 1)},
    };
    for (const auto& c : cases)
    {
        aMask mask;
        // Loading a mask first shows a failed decode emptying it. When the file cannot be opened,
        // as in a test below, the old mask stays instead.
        ASSERT_TRUE(LoadBytes(mask, MakeMaskPng({"1"})));
        EXPECT_FALSE(LoadBytes(mask, c.file)) << c.name;
        EXPECT_EQ(mask.GetWidth(), 0u) << c.name;
        EXPECT_EQ(mask.GetHeight(), 0u) << c.name;
        EXPECT_FALSE(mask.IsSet(0, 0)) << c.name;

        // These are sentinel outputs: a refusing Decode must leave all three as they were.
        aMask::BitSet bits = {7};
        uint32_t width = 5;
        uint32_t height = 6;
        EXPECT_FALSE(aMask::Decode(reinterpret_cast<const uint8_t*>(c.file.data()), c.file.size(), bits,
                                   width, height))
            << c.name;
        EXPECT_EQ(bits, aMask::BitSet{7}) << c.name;
        EXPECT_EQ(width, 5u) << c.name;
        EXPECT_EQ(height, 6u) << c.name;
    }
    EXPECT_TRUE(log.Lines().empty());
}

TEST_F(MaskTest, TheLargestSidesAreRead)
{
    const struct
    {
        uint32_t width, height;
    } sizes[] = {{aMask::MAX_SIDE, 1}, {1, aMask::MAX_SIDE}};
    for (const auto& s : sizes)
    {
        aMask mask;
        ASSERT_TRUE(LoadBytes(mask, test::MakeBlankMaskPng(s.width, s.height)))
            << s.width << " x " << s.height;
        EXPECT_EQ(mask.GetWidth(), s.width);
        EXPECT_EQ(mask.GetHeight(), s.height);
        // The mask is blank, so IsSet at the far corner stays in range and reads as clear.
        EXPECT_FALSE(mask.IsSet(static_cast<int32_t>(s.width - 1), static_cast<int32_t>(s.height - 1)));
    }
}

TEST_F(MaskTest, AFileThatCannotBeOpenedKeepsTheMask)
{
    aMask mask;
    ASSERT_TRUE(LoadBytes(mask, MakeMaskPng({"01"})));
    // Opening fails before any decode, so the earlier mask is kept.
    EXPECT_FALSE(mask.Load(test::TestFileSystem::Path(L"missing.mask"), "", nullptr, nullptr));
    EXPECT_EQ(Rows(mask), (std::vector<std::string>{"01"}));
}

TEST_F(MaskTest, ClonesShareBitsUntilOneIsLoadedAgain)
{
    aMask original;
    ASSERT_TRUE(LoadBytes(original, MakeMaskPng({"10", "01"})));
    // The factory builds an aMask from its type name.
    const std::unique_ptr<aResource> made(aResource::Create("Mask"));
    ASSERT_NE(dynamic_cast<aMask*>(made.get()), nullptr);
    const std::unique_ptr<aMask> copy(dynamic_cast<aMask*>(aResource::Clone(&original)));
    EXPECT_EQ(Rows(*copy), Rows(original));

    // Loading the original again gives it new bits, while the copy keeps the old ones.
    ASSERT_TRUE(LoadBytes(original, MakeMaskPng({"111"})));
    EXPECT_EQ(Rows(original), (std::vector<std::string>{"111"}));
    EXPECT_EQ(Rows(*copy), (std::vector<std::string>{"10", "01"}));
    // A failed reload empties only the mask that was reloaded.
    EXPECT_FALSE(LoadBytes(*copy, "not a png"));
    EXPECT_EQ(copy->GetWidth(), 0u);
    EXPECT_EQ(Rows(original), (std::vector<std::string>{"111"}));
}

// A few kilobytes of file make megabytes of bits: they are held in the memory
// account before they are made, refused past it with the file named, and given
// back when the last clone sharing them goes.
TEST_F(MaskTest, BitsAreHeldInTheMemoryAccount)
{
    // 4096 x 4096 pixels make 4096 * 4096 / 8 = 2,097,152 bytes of bits, from a file under 64 KiB.
    constexpr uint32_t kSide = 4096;
    const std::string bytes = test::MakeBlankMaskPng(kSide, kSide);
    ASSERT_LT(bytes.size(), 64u << 10);
    const uint64_t bits = uint64_t{kSide} * kSide / 8;
    const uint64_t before = aMemoryAccount::GetUsed();
    {
        // With a total of half the bits, the load must be refused before anything is charged, and
        // the log must name the file.
        const test::MemoryTotal total(bits / 2);
        aMask refused;
        EXPECT_FALSE(LoadBytes(refused, bytes));
        EXPECT_EQ(refused.GetWidth(), 0u);
        EXPECT_TRUE(log.Contains(L"vorn::aMask::Load(). \"testdir:m.mask\": a mask's bits of"));
        EXPECT_EQ(aMemoryAccount::GetUsed(), before);
    }
    std::unique_ptr<aMask> copy;
    {
        // Room for four times the bits.
        const test::MemoryTotal total(4 * bits);
        aMask held;
        ASSERT_TRUE(LoadBytes(held, bytes));
        // The charge is the bit set alone, nothing more.
        EXPECT_EQ(aMemoryAccount::GetUsed() - before, bits) << "the bits, not the rows they were made from";
        EXPECT_EQ(held.GetHeldBytes(), bits);
        copy.reset(dynamic_cast<aMask*>(aResource::Clone(&held)));
    }
    // held is gone, but the clone keeps the shared bits charged.
    EXPECT_EQ(aMemoryAccount::GetUsed() - before, bits) << "shared by the clone";
    copy.reset();
    // Dropping the last sharer gives the bytes back.
    EXPECT_EQ(aMemoryAccount::GetUsed(), before);
}

} // namespace
} // namespace vorn

namespace vorn
{
namespace
{

// The bounds of the set pixels, word by word, against a walk over every pixel:
// widths that put rows across words, single pixels in corners, none at all.
TEST(MaskBoundsTest, SetBoundsMatchAWalkOverEveryPixel)
{
    // A linear congruential generator with a fixed seed sets the same pixels on every run.
    uint32_t seed = 12345;
    const auto next = [&seed] { return seed = seed * 1103515245u + 12345u; };
    // Widths 63, 64 and 65 put row ends on either side of a 64-bit word boundary; width 130 makes
    // rows span three words.
    for (const uint32_t width : {1u, 3u, 63u, 64u, 65u, 130u})
        for (const uint32_t height : {1u, 2u, 7u})
            for (int fill = 0; fill < 6; ++fill)
            {
                // One bit per pixel, rows packed with no padding, rounded up to whole words: 65 x
                // 7 = 455 bits need 8 words.
                aMask::BitSet bits((static_cast<size_t>(width) * height + 63) / 64);
                bool any = false;
                // left and top start at the maximum so min pulls them in; right and bottom start
                // at 0.
                aMask::Bounds walk{width, height, 0, 0};
                for (uint32_t y = 0; y < height; ++y)
                    for (uint32_t x = 0; x < width; ++x)
                    {
                        // Fill 0 sets nothing, 1 one pixel, the rest a few at random.
                        const bool set = fill == 1 ? (x == width - 1 && y == height / 2) : fill > 1 && next() % 97 < 3;
                        if (!set)
                            continue;
                        // Pixel (0, 1) in a 65-wide mask is bit 65: word 1 (65 >> 6), bit 1 (65 &
                        // 63), counted from the low end.
                        const uint64_t bit = x + static_cast<uint64_t>(y) * width;
                        bits[bit >> 6] |= uint64_t(1) << (bit & 63);
                        any = true;
                        walk = aMask::Bounds{std::min(walk.left, x), std::min(walk.top, y), std::max(walk.right, x),
                                             std::max(walk.bottom, y)};
                    }
                aMask::Bounds bounds;
                // SetBounds returns whether any pixel is set; with none, bounds is not compared.
                ASSERT_EQ(aMask::SetBounds(bits, width, height, bounds), any) << width << "x" << height;
                if (!any)
                    continue;
                EXPECT_EQ(bounds.left, walk.left) << width << "x" << height << " fill " << fill;
                EXPECT_EQ(bounds.top, walk.top) << width << "x" << height << " fill " << fill;
                EXPECT_EQ(bounds.right, walk.right) << width << "x" << height << " fill " << fill;
                EXPECT_EQ(bounds.bottom, walk.bottom) << width << "x" << height << " fill " << fill;
            }
    // Bits past the last pixel (the last word's padding) are not pixels.
    aMask::BitSet padded{~uint64_t(0) << 6};
    aMask::Bounds bounds;
    EXPECT_FALSE(aMask::SetBounds(padded, 3, 2, bounds));
}

} // namespace
} // namespace vorn
