#include "engine/graphics/pictures/Sprite.h"
#include "engine/graphics/pictures/aImage.h"
#include "engine/graphics/pictures/aTiledSprite.h"
#include "engine/graphics/resources/aResManager.h"
#include "tests/engine/core/fs/TestFileSystem.h"
#include "tests/engine/graphics/GlServerRig.h"
#include "tests/engine/graphics/pictures/PictureFiles.h"
#include "tests/support/ClassesUpToGraphics.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <vector>

// Sprites and tiled sprites drawn by the graphics server on the OpenGL device,
// on SDL's offscreen driver, each test in a child process.
namespace vorn::test
{
namespace
{

// An 8 x 8 picture of four 4 x 4 quarters: red, green / blue, white.
std::vector<uint32_t> Quarters()
{
    return QuarterPixels(8);
}

void OnOpenGL(const std::function<void(GlServerRig&)>& body)
{
    OnGlServer(L"sprite test", 64, body);
}

// The green quarter of a PNG, named in a sheet beside it and loaded through the
// resource manager, drawn four times enlarged at (8, 8).
TEST(SpriteGl, DrawsASheetSprite)
{
    OnOpenGL(
        [](GlServerRig& rig)
        {
            RegisterClassesUpToGraphics();
            TestFileSystem files;
            aResManager manager;
            files.dir.Write("gl/quarters.png", MakePng(8, 8, Quarters()));
            files.dir.Write("gl/quarters.sprites", "green {Rect=4 0 4 4}\r\nwhite {Rect=4 4 4 4}\r\n");
            manager.AddDirToTask<Sprite>(TestFileSystem::Path(L"gl"), "g", nullptr, nullptr, true, true);
            manager.LoadTasks(LOAD_MODE_AT_ONCE);
            const Sprite* const green = manager.GetTyped<Sprite>("green", "g", false);
            const Sprite* const white = manager.GetTyped<Sprite>("white", "g", false);
            if (green == nullptr || white == nullptr)
            {
                rig.failures << "sheet sprites not loaded; ";
                return;
            }

            const aVector2 at(8, 8), below(8, 40), scale(4, 4);
            // Filtering mixes in the picture's texels next to the sprite only at its edges.
            rig.Frame(
                [&]
                {
                    green->Draw(&at, aColor(kWhite), &scale);
                    white->Draw(&below, aColor(0xFF808080), &scale);
                },
                [&]
                {
                    rig.ExpectPixel(13, 13, kGreen, "green top-left");
                    rig.ExpectPixel(18, 18, kGreen, "green bottom-right");
                    rig.ExpectPixel(26, 16, kBlack, "right of the sprite");
                    rig.ExpectPixel(16, 26, kBlack, "below the sprite");
                    rig.ExpectPixel(16, 48, 0xFF808080, "tinted white");
                });
        });
}

// Turned half round and mirrored left to right, the quarters end up mirrored top
// to bottom, in the same place.
TEST(SpriteGl, DrawsARotatedAndFlippedSprite)
{
    OnOpenGL(
        [](GlServerRig& rig)
        {
            const aImage picture = rig.Picture(8, 8, Quarters());
            const Sprite sprite(picture, Rect(0, 0, 8, 8));
            const aVector2 at(16, 16), scale(2, 2);

            rig.Frame([&] { sprite.Draw(&at, aColor(kWhite), &scale, 0, 0.0f, nullptr, FLIP_HORZ); },
                      [&]
                      {
                          rig.ExpectPixel(20, 20, kGreen, "mirrored top-left");
                          rig.ExpectPixel(28, 20, kRed, "mirrored top-right");
                          rig.ExpectPixel(20, 28, kWhite, "mirrored bottom-left");
                          rig.ExpectPixel(28, 28, kBlue, "mirrored bottom-right");
                      });
            rig.Frame([&] { sprite.Draw(&at, aColor(kWhite), &scale, 0, 3.14159265f, nullptr, FLIP_HORZ); },
                      [&]
                      {
                          rig.ExpectPixel(20, 20, kBlue, "turned top-left");
                          rig.ExpectPixel(28, 20, kWhite, "turned top-right");
                          rig.ExpectPixel(20, 28, kRed, "turned bottom-left");
                          rig.ExpectPixel(28, 28, kGreen, "turned bottom-right");
                          rig.ExpectPixel(14, 20, kBlack, "left of the sprite");
                          rig.ExpectPixel(34, 28, kBlack, "right of the sprite");
                      });
            // A quarter turn about a corner: the picture swings down to the left of it.
            const aVector2 corner(0, 0);
            rig.Frame([&] { sprite.Draw(&at, aColor(kWhite), &scale, 0, 1.5707964f, &corner, FLIP_NONE); },
                      [&]
                      {
                          rig.ExpectPixel(12, 20, kRed, "quarter turn, red");
                          rig.ExpectPixel(4, 20, kBlue, "quarter turn, blue");
                          rig.ExpectPixel(12, 28, kGreen, "quarter turn, green");
                          rig.ExpectPixel(4, 28, kWhite, "quarter turn, white");
                          rig.ExpectPixel(20, 20, kBlack, "where the picture was");
                      });
        });
}

// The quarters tiled over 20 x 12 pixels at (4, 4), scrolled by two pixels, and
// three times enlarged over 20 x 12 at (40, 40), where the clip cuts the tile
// that reaches past the area.
TEST(SpriteGl, FillsAnAreaWithTiles)
{
    OnOpenGL(
        [](GlServerRig& rig)
        {
            const aImage picture = rig.Picture(8, 8, Quarters());
            aTiledSprite scrolled(picture, Rect(0, 0, 8, 8));
            scrolled.SetFillSize(20, 12);
            scrolled.SetScrollOffset(2, 0);
            aTiledSprite zoomed(picture, Rect(0, 0, 8, 8));
            zoomed.SetFillSize(20, 12);
            zoomed.SetTileZoom(aVector2(3, 3));
            const aVector2 first(4, 4), second(40, 40);

            const struct
            {
                uint32_t x, y, colour;
                const char* what;
            } pixels[] = {
                {4, 4, kRed, "first tile starts two columns in"},
                {6, 4, kGreen, "first tile, right quarter"},
                {10, 5, kRed, "second tile"},
                {14, 5, kGreen, "second tile, right quarter"},
                {18, 9, kBlue, "third tile, bottom"},
                {23, 5, kGreen, "last column of the area"},
                {24, 5, kBlack, "right of the area"},
                {5, 13, kRed, "second row"},
                {5, 16, kBlack, "below the area"},
                {41, 41, kRed, "zoomed tile"},
                {59, 41, kGreen, "zoomed tile at the clip"},
                {60, 41, kBlack, "cut by the clip"},
                {59, 49, kGreen, "zoomed tile, last row"},
                {59, 52, kBlack, "below the zoomed area"},
            };
            rig.Frame(
                [&]
                {
                    scrolled.Draw(&first, aColor(kWhite));
                    zoomed.Draw(&second, aColor(kWhite));
                },
                [&]
                {
                    for (const auto& p : pixels)
                        rig.ExpectPixel(p.x, p.y, p.colour, p.what);
                });
        });
}

} // namespace
} // namespace vorn::test
