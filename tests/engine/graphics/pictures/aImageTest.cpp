/*
 * Tests for aImage on the recording graphics device: pictures are written as file bytes into the
 * test folder, loaded, read back pixel by pixel in several texture formats, shared between
 * handles, and drawn as recorded sprite calls. The aImageTest fixture gets its set-up from Make in
 * its constructor. Write stores the bytes and hands back a "testdir:" path, and LoadPattern joins
 * it to MakePng and MakePattern. SpriteDraws picks the sprite calls out of the device's call log.
 * Tests that need another colour depth, or no server at all, reset `server` before they load.
 * Expected pixels come from PatternAt, which indexes the same generated pattern that the files
 * were made from.
 */
#include "engine/graphics/pictures/aImage.h"

#include "engine/core/fs/aFileSystem.h"
#include "engine/graphics/GraphicsClasses.h"
#include "engine/graphics/resources/aResManager.h"
#include "tests/engine/core/fs/TestFileSystem.h"
#include "tests/engine/graphics/GraphicsFixture.h"
#include "tests/engine/graphics/pictures/JngFiles.h"
#include "tests/engine/graphics/pictures/PictureFiles.h"
#include "tests/support/MemoryTotal.h"
#include "tests/support/ZipWriter.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace vorn
{
namespace
{

using aFileSystem::aPath;
using platform::gfx::Format;
using platform::gfx::HeadlessCall;
using platform::gfx::HeadlessOp;
using platform::gfx::SpriteDraw;

// The graphics server on the recording device (32-bit colour) and a folder
// "testdir:" for picture files.
class aImageTest : public test::GraphicsTest
{
protected:
    // Make runs in the constructor, so its set-up is finished before any test body runs.
    aImageTest() { Make(); }

    // Names may carry a subfolder, as in "pics/Hero.PNG". Tests rely on a second write to the same
    // name replacing the file's bytes: the reload test damages "pattern.png" this way.
    aPath Write(const std::string& name, const std::string& bytes) const
    {
        files.dir.Write(name, bytes);
        return test::TestFileSystem::Path(StringToWString(name));
    }

    // A PNG of the pattern, loaded with the given folder properties.
    bool LoadPattern(aImage& image, uint32_t width, uint32_t height,
                     const ResourceProperties* properties = nullptr, const std::string& name = "pattern.png")
    {
        // Every call with the default name rewrites "pattern.png". An image loaded earlier from
        // that name therefore reloads whatever was written last.
        return image.Load(Write(name, test::MakePng(width, height, test::MakePattern(width, height))), "g",
                          properties, nullptr);
    }

    // Keeps the sprite data of each recorded SpriteDraw call, in call order. Tests clear the call
    // log first, so only the draws of their own frame are counted.
    std::vector<SpriteDraw> SpriteDraws() const
    {
        std::vector<SpriteDraw> draws;
        for (const HeadlessCall& call : machine->Calls())
            if (call.op == HeadlessOp::SpriteDraw)
                draws.push_back(call.sprite);
        return draws;
    }

    // This test file system supplies the "testdir:" folder that Write fills. Its `core` member
    // also takes assigns, as in the archive test.
    test::TestFileSystem files;
};

uint32_t PatternAt(uint32_t width, uint32_t height, uint32_t x, uint32_t y)
{
    // The pattern is stored row by row, so (2, 1) in a 3 x 3 picture is index 1 * 3 + 2 = 5. The
    // index is computed in size_t.
    return test::MakePattern(width, height)[size_t(y) * width + x];
}

TEST_F(aImageTest, EveryFileFormatLoadsItsPixelsAndSizes)
{
    // At 5 x 3, the texture sizes are expected to equal the picture sizes, with no enlarged
    // texture.
    const uint32_t w = 5, h = 3;
    const std::vector<uint32_t> pattern = test::MakePattern(w, h);
    std::vector<uint32_t> translucent = pattern;
    // Index 1 is pixel (1, 0), so one half-alpha pixel is checked in the PNG and TGA cases. The
    // BMP case is written and checked with the opaque pattern.
    translucent[1] = 0x80123456;
    struct Case
    {
        const char* name;
        std::string bytes;
        std::vector<uint32_t> expected;
    };
    const Case cases[] = {
        {"a.png", test::MakePng(w, h, translucent), translucent},
        {"a.bmp", test::MakeBmp(w, h, pattern), pattern},
        {"a.tga", test::MakeTga(w, h, translucent), translucent},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        aImage image;
        ASSERT_TRUE(image.Load(Write(c.name, c.bytes), "g", nullptr, nullptr));
        ASSERT_TRUE(image.HasTexture());
        EXPECT_EQ(image.GetWidth(), w);
        EXPECT_EQ(image.GetHeight(), h);
        EXPECT_EQ(image.GetTexWidth(), w);
        EXPECT_EQ(image.GetTexHeight(), h);
        for (uint32_t y = 0; y < h; ++y)
            for (uint32_t x = 0; x < w; ++x)
                EXPECT_EQ(image.GetPixel(int32_t(x), int32_t(y)), c.expected[y * w + x]) << x << "," << y;
    }

    // JNG: JPEG colour with its own alpha rows.
    const test::jng::Bytes jngJpeg = test::jng::Jpeg(2, 1, test::jng::Bytes(6, 0xFF));
    // This is a 2 x 1 JNG whose JPEG bytes are all 0xFF, with an alpha row of 0x20 and 0xE0. Only
    // the top byte (alpha) of each pixel is checked.
    const test::jng::Bytes jng = test::jng::File(2, 1, jngJpeg, {test::jng::Alpha(2, 1, {0x20, 0xE0}, {1})});
    aImage withAlpha;
    ASSERT_TRUE(withAlpha.Load(Write("a.jng", std::string(jng.begin(), jng.end())), "g", nullptr, nullptr));
    ASSERT_TRUE(withAlpha.HasTexture());
    EXPECT_EQ(withAlpha.GetPixel(0, 0) >> 24, 0x20u);
    EXPECT_EQ(withAlpha.GetPixel(1, 0) >> 24, 0xE0u);

    // JPEG is lossy: a flat picture comes back close to its colour and opaque.
    const std::vector<uint32_t> flat(16 * 8, 0xFF3080C0);
    aImage jpeg;
    ASSERT_TRUE(jpeg.Load(Write("a.jpg", test::MakeJpeg(16, 8, flat)), "g", nullptr, nullptr));
    ASSERT_TRUE(jpeg.HasTexture());
    EXPECT_EQ(jpeg.GetWidth(), 16);
    // The pixel at (7, 3) lies inside the flat 16 x 8 picture. Each colour channel must be within
    // 3 of the source, and alpha must be fully opaque.
    const uint32_t got = jpeg.GetPixel(7, 3);
    EXPECT_EQ(got >> 24, 0xFFu);
    EXPECT_NEAR(double((got >> 16) & 0xFF), 0x30, 3);
    EXPECT_NEAR(double((got >> 8) & 0xFF), 0x80, 3);
    EXPECT_NEAR(double(got & 0xFF), 0xC0, 3);
}

// Each format keeps the top bits of each channel and reads them back with the low bits zero. In
// 0565, red 0xAB keeps 10101 and becomes 0xA8, green 0xCD keeps 110011 and becomes 0xCC, and alpha
// reads 0xFF. In 4444, 0x80 stays 0x80 and 0xAB becomes 0xA0. The compressed formats and 0888
// answer 0.
TEST_F(aImageTest, GetPixelAnswersInTheRequestedFormat)
{
    struct Case
    {
        const char* format;
        uint32_t expected;
    };
    // 0x80 alpha, red 0xAB, green 0xCD, blue 0xEF.
    const Case cases[] = {
        {"8888", 0x80ABCDEF}, {"0565", 0xFFA8CCE8}, {"1555", 0xFFA8C8E8}, {"4444", 0x80A0C0E0},
        {"DXT1", 0},          {"DXT5", 0},          {"0888", 0},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.format);
        const ResourceProperties properties{{"Format32", c.format}};
        aImage image;
        ASSERT_TRUE(
            image.Load(Write("one.png", test::MakePng(1, 1, {0x80ABCDEF})), "g", &properties, nullptr));
        EXPECT_TRUE(image.HasTexture());
        EXPECT_EQ(image.GetPixel(0, 0), c.expected);
    }
    // 1555 keeps alpha only as its top bit.
    const ResourceProperties properties{{"Format32", "1555"}};
    aImage image;
    ASSERT_TRUE(image.Load(Write("low.png", test::MakePng(1, 1, {0x7FABCDEF})), "g", &properties, nullptr));
    // Alpha 0x7F has its top bit clear, so in 1555 the alpha reads back as 0.
    EXPECT_EQ(image.GetPixel(0, 0), 0x00A8C8E8u);
    // The 16-bit property does not count in 32-bit colour.
    const ResourceProperties other{{"Format16", "0565"}};
    // Only Format16 is given here, and the test expects the A8R8G8B8 pixel unchanged.
    ASSERT_TRUE(image.Load(Write("one.png", test::MakePng(1, 1, {0x80ABCDEF})), "g", &other, nullptr));
    EXPECT_EQ(image.GetPixel(0, 0), 0x80ABCDEFu);
}

TEST_F(aImageTest, SixteenBitColourUsesTheSixteenBitProperty)
{
    // The old server is released before the replacement is built, so only one server exists at a
    // time.
    server.reset();
    // The test expects this server to take its texture format from Format16 rather than Format32.
    server = std::make_unique<aGraphServer>(1024, 768, false, false, false, false, true);
    const ResourceProperties properties{{"Format16", "4444"}, {"Format32", "0565"}};
    aImage image;
    ASSERT_TRUE(image.Load(Write("one.png", test::MakePng(1, 1, {0x80ABCDEF})), "g", &properties, nullptr));
    // Format16=4444 applies, giving the same 0x80A0C0E0 as the 4444 row of the earlier table.
    EXPECT_EQ(image.GetPixel(0, 0), 0x80A0C0E0u);
    ImageLockInfo info;
    // The 4444 texture is not A8R8G8B8, so Lock refuses it. The next load, with no properties, can
    // be locked.
    EXPECT_FALSE(image.Lock(info, nullptr, true));
    // Images loaded without properties stay A8R8G8B8 in either depth.
    ASSERT_TRUE(image.Load(Write("one.png", test::MakePng(1, 1, {0x80ABCDEF})), "g", nullptr, nullptr));
    EXPECT_EQ(image.GetPixel(0, 0), 0x80ABCDEFu);
    EXPECT_TRUE(image.Lock(info, nullptr, true));
    image.Unlock();
}

TEST_F(aImageTest, GetPixelMirrorsForFlipsAndAnswersZeroOutside)
{
    aImage image;
    ASSERT_TRUE(LoadPattern(image, 200, 100));
    struct Case
    {
        int32_t x, y;
        uint8_t flip;
        uint32_t sourceX, sourceY;
    };
    // FLIP_HORZ reads column 199 - x and FLIP_VERT reads row 99 - y. For example, (10, 20) with
    // FLIP_HORZ reads source (189, 20).
    const Case cases[] = {
        {199, 0, FLIP_HORZ, 0, 0}, {0, 0, FLIP_VERT, 0, 99},     {0, 0, FLIP_FULL, 199, 99},
        {3, 4, FLIP_NONE, 3, 4},   {10, 20, FLIP_HORZ, 189, 20},
    };
    for (const Case& c : cases)
        EXPECT_EQ(image.GetPixel(c.x, c.y, c.flip), PatternAt(200, 100, c.sourceX, c.sourceY))
            << c.x << "," << c.y << " flip " << int(c.flip);
    // Coordinates outside 0..199 by 0..99 answer 0 even with a flip applied, because mirroring
    // does not bring them inside.
    for (const auto& outside : {std::pair<int32_t, int32_t>{-1, 0}, {0, -1}, {200, 0}, {0, 100}})
        EXPECT_EQ(image.GetPixel(outside.first, outside.second, FLIP_FULL), 0u);

    aImage empty;
    EXPECT_EQ(empty.GetPixel(0, 0), 0u);
}

TEST_F(aImageTest, FolderPropertiesAreCheckedAndLogged)
{
    // Property names are case-sensitive, so "format16" counts as unknown. A value that is refused
    // is logged and leaves the format as it was. Of the two Format16 entries, "4444" is taken and
    // lowercase "dxt1" is refused, so the format ends as A4R4G4B4. Format32 stays A8R8G8B8.
    const ResourceProperties properties{
        {"Format32", "argb"}, {"Mip", "1"}, {"format16", "0565"}, {"Format16", "4444"}, {"Format16", "dxt1"}};
    aImage image;
    ASSERT_TRUE(LoadPattern(image, 2, 2, &properties));
    EXPECT_TRUE(log.Contains("vorn::aImage::Load(). Error in property value: Format32=argb"));
    EXPECT_TRUE(log.Contains("vorn::aImage::Load(). Unknown property: Mip"));
    EXPECT_TRUE(log.Contains("vorn::aImage::Load(). Unknown property: format16"));
    EXPECT_TRUE(log.Contains("vorn::aImage::Load(). Error in property value: Format16=dxt1"));
    EXPECT_EQ(image.GetData()->format32, Format::A8R8G8B8);
    EXPECT_EQ(image.GetData()->format16, Format::A4R4G4B4);

    // Uppercase "DXT3" is accepted, unlike "dxt1" above.
    const ResourceProperties good{{"Format32", "8888"}, {"Format16", "DXT3"}};
    ASSERT_TRUE(LoadPattern(image, 2, 2, &good));
    EXPECT_EQ(image.GetData()->format32, Format::A8R8G8B8);
    EXPECT_EQ(image.GetData()->format16, Format::DXT3);
}

TEST_F(aImageTest, ExtensionWeightsCompareExactly)
{
    const aImage image;
    // Extensions match case-sensitively. Uppercase "PNG" and the unknown "gif" both fall back to
    // 200, and the PNG case is logged.
    const std::pair<const wchar_t*, uint32_t> cases[] = {
        {L"jng", 2150},  {L"jpg", 1560}, {L"png", 2160}, {L"dds", 7800},
        {L"bmp", 48000}, {L"tga", 7478}, {L"PNG", 200},  {L"gif", 200},
    };
    for (const auto& c : cases)
        EXPECT_EQ(image.GetAvgCreationSpeed(c.first), c.second) << std::string(c.first, c.first + 3);
    EXPECT_TRUE(
        log.Contains("vorn::aResource::GetAvgCreationSpeed(). Not defined creation speed for type [PNG] !"));
    EXPECT_EQ(std::wstring(image.GetExtensions()), L"png|jng|jpg|bmp|tga|dds");
}

TEST_F(aImageTest, LoadingIntoASharedImageLeavesTheCopyOnTheFirstPicture)
{
    aImage first;
    ASSERT_TRUE(first.Load(Write("red.png", test::MakePng(1, 1, {0xFFFF0000})), "g", nullptr, nullptr));
    // The copy and the assignment share first's record, which makes three handles on it.
    const aImage copy(first);
    aImage assigned;
    assigned = first;
    EXPECT_EQ(copy.GetData(), first.GetData());
    EXPECT_EQ(first.GetData()->refCount, 3u);

    // first still shares its record, so it loads into a new record. The copy and the assigned
    // handle keep the red picture, which drops their count to 2, and first's new record has a
    // count of 1.
    ASSERT_TRUE(first.Load(Write("blue.png", test::MakePng(1, 1, {0xFF0000FF})), "g", nullptr, nullptr));
    EXPECT_NE(first.GetData(), copy.GetData());
    EXPECT_EQ(first.GetPixel(0, 0), 0xFF0000FFu);
    EXPECT_EQ(copy.GetPixel(0, 0), 0xFFFF0000u);
    EXPECT_EQ(assigned.GetPixel(0, 0), 0xFFFF0000u);
    EXPECT_EQ(copy.GetData()->refCount, 2u);
    EXPECT_EQ(first.GetData()->refCount, 1u);
}

TEST_F(aImageTest, LoadingARecordWithoutTextureFillsEveryHandleOnIt)
{
    aImage empty;
    const aImage copy(empty);
    // The clone made by CloneInstance shares the empty image's record, just as the copy does.
    std::unique_ptr<aResource> clone(aImage::CloneInstance(&empty));
    // A record without a texture is filled in place, so the copy and the clone see the new picture
    // too. Compare this with the shared, loaded record above, which splits off.
    ASSERT_TRUE(LoadPattern(empty, 4, 4));
    EXPECT_EQ(copy.GetData(), empty.GetData());
    EXPECT_TRUE(copy.HasTexture());
    EXPECT_EQ(copy.GetPixel(1, 2), PatternAt(4, 4, 1, 2));
    EXPECT_EQ(static_cast<aImage*>(clone.get())->GetData(), empty.GetData());
}

TEST_F(aImageTest, AFailedTextureStillLoadsWithTheCauseInTheLog)
{
    aImage image;
    // A file that opens but does not decode still counts as a loaded resource. It has no texture,
    // width 0 and pixels of 0, and its cause is logged.
    EXPECT_TRUE(image.Load(Write("broken.png", "\x89PNG\r\n\x1a\n not really"), "g", nullptr, nullptr));
    EXPECT_FALSE(image.HasTexture());
    EXPECT_EQ(image.GetWidth(), 0);
    EXPECT_EQ(image.GetPixel(0, 0), 0u);
    EXPECT_TRUE(log.Contains(L"Texture \"testdir:broken.png\" load failed D3DXERR_INVALIDDATA"));

    // A device failure is named by its result.
    machine->FailNext(HeadlessOp::CreateTexture, platform::gfx::Result::OutOfVideoMemory);
    EXPECT_TRUE(LoadPattern(image, 2, 2));
    EXPECT_FALSE(image.HasTexture());
    EXPECT_TRUE(log.Contains(L"Texture \"testdir:pattern.png\" load failed D3DERR_OUTOFVIDEOMEMORY"));

    // A JNG the converter refuses makes no texture; the converter says why.
    log.Clear();
    const test::jng::Bytes jpeg = test::jng::Jpeg(2, 2, test::jng::Bytes(12, 0x80));
    // The alpha chunk here is three arbitrary bytes, which the JNG converter refuses. Only the
    // converter's message appears, with no "load failed" line.
    const test::jng::Bytes jng = test::jng::File(2, 2, jpeg, {test::jng::Bytes{1, 2, 3}});
    aImage refused;
    EXPECT_TRUE(
        refused.Load(Write("refused.jng", std::string(jng.begin(), jng.end())), "g", nullptr, nullptr));
    EXPECT_FALSE(refused.HasTexture());
    EXPECT_TRUE(log.Contains("vorn::aJng2Tga::Processing(). Error decode IDAT chunk!"));
    EXPECT_FALSE(log.Contains("load failed"));

    // A file that cannot be opened is a failed load and leaves the image as it was.
    ASSERT_TRUE(LoadPattern(image, 2, 2));
    // A file that cannot be opened makes Load return false and keeps the texture from the earlier
    // load.
    EXPECT_FALSE(image.Load(test::TestFileSystem::Path(L"missing.png"), "g", nullptr, nullptr));
    EXPECT_TRUE(image.HasTexture());
}

// An archive of a few KB may hold pictures of 64 MiB each: their pixels, and
// each file while it is read, count against one total, here a small one.
TEST_F(aImageTest, TwentyBigPicturesInAnArchiveStayWithinTheMemoryAccount)
{
    // 512 * 512 pixels of 4 bytes make 1,048,576 bytes, the amount the log names. The pixels are
    // all zero.
    const uint32_t side = 512; // 1 MiB of pixels
    test::ZipWriter zip;
    for (int i = 0; i < 20; ++i)
        zip.Deflated("Pic" + std::to_string(i) + ".png", test::MakePng(side, side, std::vector<uint32_t>(side * side)));
    // "gamedata:" points into testdir:GameData. The archive is then added as a container on that
    // name, so the pictures are read from inside lang.pak.
    files.core.SetAssign(L"gamedata", aPath(L"testdir:GameData"));
    files.dir.Write("lang.pak", zip.Bytes());
    ASSERT_TRUE(aFileSystem::AddContainer(L"gamedata:", test::TestFileSystem::Path(L"lang.pak")));

    const uint64_t before = aMemoryAccount::GetUsed();
    {
        // This caps the total at 4 MiB while the scope lasts. With 1 MiB of pixels per picture,
        // plus the file being read, only 2 or 3 pictures fit. The images live inside the scope, so
        // their memory is freed before the check after it.
        test::MemoryTotal total(uint64_t{4} << 20);
        std::vector<aImage> images(20);
        int made = 0;
        for (int i = 0; i < 20; ++i)
        {
            images[size_t(i)].Load(aPath(L"gamedata:Pic" + std::to_wstring(i) + L".png"), "g", nullptr, nullptr);
            made += images[size_t(i)].HasTexture() ? 1 : 0;
        }
        EXPECT_GE(made, 2);
        EXPECT_LT(made, 4);
        EXPECT_LE(total.PeakGrowth(), uint64_t{4} << 20);
        EXPECT_TRUE(log.Contains(L"vorn::aImageData::LoadTexture(). \"gamedata:Pic19.png\": a picture's pixels of "
                                 L"1048576 bytes refused"));
    }
    // Once the images are gone, the account is back to its starting amount.
    EXPECT_EQ(aMemoryAccount::GetUsed(), before);
}

TEST_F(aImageTest, WithoutAGraphicsServerNothingIsMade)
{
    // With no server, Load still succeeds but makes no texture. Draw and GetPixel then do nothing
    // and answer 0.
    server.reset();
    aImage image;
    EXPECT_TRUE(LoadPattern(image, 2, 2));
    EXPECT_FALSE(image.HasTexture());
    EXPECT_TRUE(log.Contains("aImage. Error, aGraphServer object not created!"));
    image.Draw(0, 0);
    EXPECT_EQ(image.GetPixel(0, 0), 0u);
}

// What one Draw call sends to the sprite.
struct DrawCase
{
    const char* name;
    std::function<void(const aImage&)> draw;
    SpriteDraw expected;
};

// This builds the expected sprite draw. The defaults are the full 40 x 20 source, opaque white,
// and a source rectangle that is always used.
SpriteDraw Expected(float x, float y, float scaleX, float scaleY, float centreX, float centreY,
                    float rotation, int32_t left = 0, int32_t top = 0, int32_t right = 40,
                    int32_t bottom = 20, uint32_t color = 0xFFFFFFFF)
{
    SpriteDraw draw;
    draw.useSource = true;
    draw.sourceLeft = left;
    draw.sourceTop = top;
    draw.sourceRight = right;
    draw.sourceBottom = bottom;
    draw.scaleX = scaleX;
    draw.scaleY = scaleY;
    draw.centreX = centreX;
    draw.centreY = centreY;
    draw.rotation = rotation;
    draw.x = x;
    draw.y = y;
    draw.color = color;
    return draw;
}

TEST_F(aImageTest, DrawSendsOneSpriteDrawWithFlipsFoldedIntoScaleAndCentre)
{
    aImage image;
    ASSERT_TRUE(LoadPattern(image, 40, 20));
    const aVector2 twice(2.0f, 3.0f);
    const aVector2 corner(0.0f, 0.0f);
    const Rect part(4, 2, 10, 6);
    // Worked numbers for the 40 x 20 picture at (10, 5). Plain centres on (20, 10). FLIP_HORZ
    // negates scaleX and the centre, and moves x by the width: 10 + 40 = 50. With scale (2, 3), a
    // (0, 0) centre and both flips, x is 10 + 40 * 2 = 90, y is 5 + 20 * 3 = 65, and the centre is
    // (-80, -60). A part Rect(4, 2, 10, 6) becomes the source 4, 2, 14, 8 with its centre at (5,
    // 3).
    const std::vector<DrawCase> cases = {
        {"plain", [](const aImage& i) { i.Draw(10, 5); }, Expected(10, 5, 1, 1, 20, 10, 0)},
        {"horizontal",
         [](const aImage& i) { i.Draw(10, 5, nullptr, 0xFFFFFFFF, nullptr, 0, nullptr, FLIP_HORZ); },
         Expected(50, 5, -1, 1, -20, 10, 0)},
        {"vertical",
         [](const aImage& i) { i.Draw(10, 5, nullptr, 0xFFFFFFFF, nullptr, 0, nullptr, FLIP_VERT); },
         Expected(10, 25, 1, -1, 20, -10, 0)},
        {"both, scaled, about a corner",
         [&](const aImage& i) { i.Draw(10, 5, nullptr, 0x80FF0000, &twice, 0.5f, &corner, FLIP_FULL); },
         Expected(90, 65, -2, -3, -80, -60, 0.5f, 0, 0, 40, 20, 0x80FF0000)},
        {"mirror of a negative scale",
         [](const aImage& i)
         {
             // A negative scale and FLIP_HORZ cancel to scaleX 1. The position moves left by the
             // width, 10 - 40 = -30, and centreX becomes 60.
             const aVector2 negative(-1.0f, 1.0f);
             i.Draw(10, 5, nullptr, 0xFFFFFFFF, &negative, 0, nullptr, FLIP_HORZ);
         },
         Expected(-30, 5, 1, 1, 60, 10, 0)},
        {"part", [&](const aImage& i) { i.Draw(1, 2, &part); }, Expected(1, 2, 1, 1, 5, 3, 0, 4, 2, 14, 8)},
        {"at a point", [](const aImage& i) { i.DrawAtPoint(-3, 7, 0xFF00FF00); },
         Expected(-3, 7, 1, 1, 20, 10, 0, 0, 0, 40, 20, 0xFF00FF00)},
    };
    for (const DrawCase& c : cases)
    {
        SCOPED_TRACE(c.name);
        machine->ClearCalls();
        ASSERT_TRUE(Frame([&] { c.draw(image); }));
        const std::vector<SpriteDraw> draws = SpriteDraws();
        ASSERT_EQ(draws.size(), 1u);
        const SpriteDraw& d = draws[0];
        const SpriteDraw& e = c.expected;
        EXPECT_TRUE(d.useSource);
        EXPECT_EQ(d.sourceLeft, e.sourceLeft);
        EXPECT_EQ(d.sourceTop, e.sourceTop);
        EXPECT_EQ(d.sourceRight, e.sourceRight);
        EXPECT_EQ(d.sourceBottom, e.sourceBottom);
        EXPECT_FLOAT_EQ(d.scaleX, e.scaleX);
        EXPECT_FLOAT_EQ(d.scaleY, e.scaleY);
        EXPECT_FLOAT_EQ(d.centreX, e.centreX);
        EXPECT_FLOAT_EQ(d.centreY, e.centreY);
        EXPECT_FLOAT_EQ(d.rotation, e.rotation);
        EXPECT_FLOAT_EQ(d.x, e.x);
        EXPECT_FLOAT_EQ(d.y, e.y);
        EXPECT_EQ(d.color, e.color);
        // The sprite is drawn with this image's own texture.
        EXPECT_EQ(LastCall(HeadlessOp::SpriteDraw).textureId, image.GetTexture()->GetId());
    }
}

// The corners of a draw on the screen, as the device places them.
platform::gfx::SpriteQuad Corners(SpriteDraw draw)
{
    platform::gfx::SpriteQuad quad;
    // The quad is computed for a 40 x 20 texture. If it cannot be computed, the test fails.
    EXPECT_TRUE(platform::gfx::ComputeSpriteQuad(draw, 40, 20, quad));
    return quad;
}

TEST_F(aImageTest, AMirroredDrawCoversThePlainOneAndTurnsAboutTheMiddle)
{
    aImage image;
    ASSERT_TRUE(LoadPattern(image, 40, 20));
    for (const float angle : {0.0f, 0.7f})
    {
        SCOPED_TRACE(angle);
        machine->ClearCalls();
        ASSERT_TRUE(Frame(
            [&]
            {
                // Drawn at (100, 50), the 40 x 20 picture has its middle at (120, 60). Corners 0
                // and 3 lie on one diagonal, and their average is checked below.
                image.Draw(100, 50, nullptr, 0xFFFFFFFF, nullptr, angle);
                image.Draw(100, 50, nullptr, 0xFFFFFFFF, nullptr, angle, nullptr, FLIP_HORZ);
            }));
        const std::vector<SpriteDraw> draws = SpriteDraws();
        ASSERT_EQ(draws.size(), 2u);
        const platform::gfx::SpriteQuad plain = Corners(draws[0]);
        const platform::gfx::SpriteQuad mirrored = Corners(draws[1]);
        // Same corners, left and right exchanged (texture mirrored).
        const int swapped[4] = {1, 0, 3, 2};
        // swapped pairs each corner with its left-right partner. The u coordinates must match
        // index for index, so the texture is mirrored while the screen area stays the same.
        for (int i = 0; i < 4; ++i)
        {
            EXPECT_NEAR(mirrored.x[i], plain.x[swapped[i]], 1e-3);
            EXPECT_NEAR(mirrored.y[i], plain.y[swapped[i]], 1e-3);
            EXPECT_FLOAT_EQ(mirrored.u[i], plain.u[i]);
        }
        // The middle of the picture stays at (120, 60) whatever the angle.
        EXPECT_NEAR((plain.x[0] + plain.x[3]) / 2, 120.0f, 1e-3);
        EXPECT_NEAR((plain.y[0] + plain.y[3]) / 2, 60.0f, 1e-3);
    }
}

TEST_F(aImageTest, DrawSkipsEmptySourcesAndImagesWithoutTexture)
{
    aImage image;
    ASSERT_TRUE(LoadPattern(image, 8, 8));
    // Rect takes x, y, width and height, so these two have zero width and zero height.
    const Rect noWidth(0, 0, 0, 4);
    const Rect noHeight(1, 1, 4, 0);
    const aImage empty;
    machine->ClearCalls();
    ASSERT_TRUE(Frame(
        [&]
        {
            image.Draw(0, 0, &noWidth);
            image.Draw(0, 0, &noHeight);
            empty.Draw(0, 0);
            empty.DrawAtPoint(0, 0);
        }));
    // None of the four calls reaches the sprite: an empty source rectangle and an image without a
    // texture are both skipped.
    EXPECT_TRUE(SpriteDraws().empty());
}

TEST_F(aImageTest, CreateMakesAnEmptyPictureToWriteThroughLock)
{
    aImage image;
    ASSERT_TRUE(LoadPattern(image, 2, 2));
    const aImage keeper(image);
    // image is shared with keeper, so Create makes a new record. The keeper keeps the loaded
    // texture.
    image.Create(6, 4);
    EXPECT_NE(image.GetData(), keeper.GetData());
    EXPECT_TRUE(keeper.HasTexture());
    ASSERT_TRUE(image.HasTexture());
    EXPECT_TRUE(image.GetData()->created);
    EXPECT_TRUE(image.GetData()->path.IsEmpty());
    EXPECT_EQ(image.GetWidth(), 6);
    EXPECT_EQ(image.GetHeight(), 4);
    // A created picture starts with every pixel 0.
    EXPECT_EQ(image.GetPixel(5, 3), 0u);

    ImageLockInfo info;
    const Rect area(2, 1, 3, 2);
    // pixels points at the area's top-left (2, 1), and pitch is counted in pixels, equal to the
    // width of 6. So pixels[0] is (2, 1) and pixels[pitch + 2] is (4, 2).
    ASSERT_TRUE(image.Lock(info, &area, false));
    EXPECT_EQ(info.pitch, 6u);
    EXPECT_EQ(info.rect, area);
    info.pixels[0] = 0xFF112233;
    info.pixels[info.pitch + 2] = 0x80445566;
    image.Unlock();
    EXPECT_EQ(image.GetPixel(2, 1), 0xFF112233u);
    EXPECT_EQ(image.GetPixel(4, 2), 0x80445566u);

    ASSERT_TRUE(image.Lock(info, nullptr, true));
    EXPECT_EQ(info.rect, Rect(0, 0, 6, 4));
    // Locked whole, (2, 1) lies at index 1 * 6 + 2 = 8.
    EXPECT_EQ(info.pixels[6 + 2], 0xFF112233u);
    image.Unlock();

    // An area outside the picture is refused.
    const Rect outside(4, 0, 3, 1);
    EXPECT_FALSE(image.Lock(info, &outside, true));
    EXPECT_TRUE(log.Contains("Image lock failed!"));
}

TEST_F(aImageTest, LockRefusesOtherFormatsAndMissingTextures)
{
    const ResourceProperties properties{{"Format32", "0565"}};
    aImage image;
    ASSERT_TRUE(LoadPattern(image, 2, 2, &properties));
    ImageLockInfo info;
    // Only A8R8G8B8 textures can be locked. 0565 and DXT1 are refused with the format message.
    EXPECT_FALSE(image.Lock(info, nullptr, true));
    EXPECT_TRUE(log.Contains("Image format != A8R8G8B8, lock failed!"));

    const ResourceProperties dxt{{"Format32", "DXT1"}};
    ASSERT_TRUE(LoadPattern(image, 2, 2, &dxt));
    log.Clear();
    EXPECT_FALSE(image.Lock(info, nullptr, true));
    EXPECT_TRUE(log.Contains("Image format != A8R8G8B8, lock failed!"));

    aImage empty;
    log.Clear();
    // An image without a texture fails with the general message. Unlock on it is called without a
    // prior successful lock.
    EXPECT_FALSE(empty.Lock(info, nullptr, true));
    EXPECT_TRUE(log.Contains("Image lock failed!"));
    empty.Unlock();
}

TEST_F(aImageTest, LoadImageByNameTakesTheFirstFileOfThatName)
{
    Write("pics/Hero.PNG", test::MakePng(1, 1, {0xFF00FF00}));
    Write("pics/heroine.png", test::MakePng(1, 1, {0xFFFF0000}));
    Write("pics/hero.txt", "not a picture");
    Write("pics/broken.jpg", "xx");
    const aPath folder = test::TestFileSystem::Path(L"pics");

    // The name matches case-insensitively, so "HERO" finds Hero.PNG and not heroine.png. The
    // caller owns the returned image.
    std::unique_ptr<aImage> hero(aImage::LoadImageByName(folder, "HERO"));
    ASSERT_NE(hero, nullptr);
    EXPECT_EQ(hero->GetPixel(0, 0), 0xFF00FF00u);
    // An unknown name, or a folder that does not exist, answers nullptr.
    EXPECT_EQ(aImage::LoadImageByName(folder, "villain"), nullptr);
    EXPECT_EQ(aImage::LoadImageByName(test::TestFileSystem::Path(L"nowhere"), "hero"), nullptr);
    // A file that opens but does not decode still gives an image (without texture).
    std::unique_ptr<aImage> broken(aImage::LoadImageByName(folder, "broken"));
    ASSERT_NE(broken, nullptr);
    EXPECT_FALSE(broken->HasTexture());
}

TEST_F(aImageTest, ReleasedTexturesOfLoadedImagesComeBackOnReload)
{
    aImage loaded;
    ASSERT_TRUE(LoadPattern(loaded, 3, 3));
    aImage created;
    created.Create(2, 2);
    ImageLockInfo info;
    ASSERT_TRUE(created.Lock(info, nullptr, false));
    info.pixels[0] = 0xFF0A0B0C;
    created.Unlock();

    // Releasing drops the texture of the loaded image, but the created image keeps its texture.
    aImageData::ForEach([](aImageData& record) { record.ReleaseTextures(); });
    EXPECT_FALSE(loaded.HasTexture());
    EXPECT_TRUE(created.HasTexture());

    // Reload reads the loaded image back from its file. The created image still holds the pixel
    // written through Lock.
    aImageData::ForEach([](aImageData& record) { record.Reload(); });
    ASSERT_TRUE(loaded.HasTexture());
    EXPECT_EQ(loaded.GetPixel(2, 1), PatternAt(3, 3, 2, 1));
    EXPECT_EQ(created.GetPixel(0, 0), 0xFF0A0B0Cu);

    // A file that no longer decodes leaves an empty picture behind.
    Write("pattern.png", "damaged");
    // Only the loaded image's record is released and reloaded, so that the damaged file affects no
    // other record.
    aImageData::ForEach(
        [&](aImageData& record)
        {
            if (&record != loaded.GetData())
                return;
            record.ReleaseTextures();
            record.Reload();
        });
    EXPECT_FALSE(loaded.HasTexture());
    EXPECT_EQ(loaded.GetWidth(), 0);
    EXPECT_EQ(loaded.GetTexWidth(), 0);
}

TEST_F(aImageTest, EveryLiveRecordIsListedOnceUntilItsLastHandleGoes)
{
    auto count = []
    {
        size_t n = 0;
        // ForEach visits each live record once, so this counts them.
        aImageData::ForEach([&](aImageData&) { ++n; });
        return n;
    };
    const size_t before = count();
    {
        // A default-constructed image already has a record of its own, and b shares it, so the
        // count goes up by one.
        aImage a;
        aImage b(a);
        EXPECT_EQ(count(), before + 1);
        aImage c;
        EXPECT_EQ(count(), before + 2);
        // c leaves its own record, which then goes away, and shares a's record instead.
        c = a;
        EXPECT_EQ(count(), before + 1);
        const aImage& same = c;
        // Self-assignment leaves the count unchanged, at a, b and c, which is 3.
        c = same;
        EXPECT_EQ(a.GetData()->refCount, 3u);
    }
    EXPECT_EQ(count(), before);
}

TEST_F(aImageTest, ManyCopiesNeverWrapTheShareCount)
{
    aImage image;
    ASSERT_TRUE(LoadPattern(image, 2, 2));
    {
        // 70,000 copies is more than 65,535. A share count of 70,001 shows the count did not wrap.
        std::vector<aImage> copies(70000, image);
        EXPECT_EQ(image.GetData()->refCount, 70001u);
    }
    EXPECT_EQ(image.GetData()->refCount, 1u);
    EXPECT_EQ(image.GetPixel(1, 1), PatternAt(2, 2, 1, 1));
}

TEST_F(aImageTest, HandlesOnManyThreadsKeepTheShareCountExact)
{
    aImage image;
    ASSERT_TRUE(LoadPattern(image, 2, 2));
    size_t before = 0;
    aImageData::ForEach([&](aImageData&) { ++before; });
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t)
        threads.emplace_back(
            [&image]
            {
                // Each iteration makes a copy, plus another image that first has a record of its
                // own and then shares. After the joins, the count is back to 1 and the number of
                // records is unchanged.
                for (int i = 0; i < 5000; ++i)
                {
                    aImage copy(image);
                    aImage other;
                    other = copy;
                }
            });
    for (std::thread& thread : threads)
        thread.join();
    size_t after = 0;
    aImageData::ForEach([&](aImageData&) { ++after; });
    EXPECT_EQ(image.GetData()->refCount, 1u);
    EXPECT_EQ(after, before);
}

TEST(aImageFlipMode, WordsInAnyCase)
{
    const std::pair<const char*, uint8_t> cases[] = {{"none", 0}, {"VERT", 1}, {"Horz", 2}, {"full", 3}};
    for (const auto& c : cases)
    {
        // 9 is not a flip mode, so a failed parse can be seen to leave the value untouched.
        uint8_t mode = 9;
        EXPECT_TRUE(StringToFlipMode(c.first, mode)) << c.first;
        EXPECT_EQ(mode, c.second) << c.first;
    }
    uint8_t mode = 9;
    EXPECT_FALSE(StringToFlipMode("both", mode));
    EXPECT_FALSE(StringToFlipMode("", mode));
    EXPECT_EQ(mode, 9);
}

TEST_F(aImageTest, TheResourceManagerLoadsImagesWithTheirFolderProperties)
{
    RegisterGraphicsClasses();
    // The descript.ion line gives Format32=0565 to low.png only. Its pixel reads 0xFFA8CCE8, as in
    // the 0565 row above, while plain.png keeps 0x80ABCDEF.
    Write("art/descript.ion", "low.png Format32=0565\n");
    Write("art/low.png", test::MakePng(1, 1, {0x80ABCDEF}));
    Write("art/plain.png", test::MakePng(1, 1, {0x80ABCDEF}));
    Write("art/bad.png", "garbage");
    aResManager manager;
    const aPath folder = test::TestFileSystem::Path(L"art");
    for (const wchar_t* name : {L"low.png", L"plain.png", L"bad.png"})
        ASSERT_TRUE(manager.AddImageToTask(folder, name, "g", nullptr, nullptr, true, true));
    manager.EnableLoadOnMultiThreads(true);
    // The processor count is fixed at 4 for multi-threaded loading.
    manager.SetProcessorCountSource([] { return 4u; });
    manager.LoadTasks(0);

    // Images are looked up by name without the extension.
    aImage* const low = manager.GetImage("low", "g", true);
    aImage* const plain = manager.GetImage("plain", "g", true);
    aImage* const bad = manager.GetImage("bad", "g", true);
    ASSERT_NE(low, nullptr);
    ASSERT_NE(plain, nullptr);
    ASSERT_NE(bad, nullptr);
    EXPECT_EQ(low->GetPixel(0, 0), 0xFFA8CCE8u);
    EXPECT_EQ(plain->GetPixel(0, 0), 0x80ABCDEFu);
    EXPECT_FALSE(bad->HasTexture());
}

} // namespace
} // namespace vorn
