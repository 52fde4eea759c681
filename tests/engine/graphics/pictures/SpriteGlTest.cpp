#include "engine/graphics/aGraphServer.h"
#include "engine/graphics/pictures/Sprite.h"
#include "engine/graphics/pictures/aImage.h"
#include "engine/graphics/pictures/aTiledSprite.h"
#include "engine/graphics/resources/aResManager.h"
#include "platform/headless/HeadlessCursorSystem.h"
#include "platform/window/WindowSystem.h"
#include "tests/engine/core/fs/TestFileSystem.h"
#include "tests/engine/graphics/pictures/PictureFiles.h"
#include "tests/support/LogCapture.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <functional>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

// Sprites and tiled sprites drawn by the graphics server on the OpenGL device,
// on SDL's offscreen driver. Each test runs in a child process (SDL and the
// driver keep process-wide state) that reports what went wrong on stderr.
namespace vorn::test
{
namespace
{

constexpr uint32_t kRed = 0xFFFF0000, kGreen = 0xFF00FF00, kBlue = 0xFF0000FF, kWhite = 0xFFFFFFFF;
constexpr uint32_t kBlack = 0xFF000000;

// An 8 x 8 picture of four 4 x 4 quarters: red, green / blue, white.
std::vector<uint32_t> Quarters()
{
    std::vector<uint32_t> argb(64);
    for (uint32_t y = 0; y < 8; ++y)
    {
        for (uint32_t x = 0; x < 8; ++x)
            argb[y * 8 + x] = y < 4 ? (x < 4 ? kRed : kGreen) : (x < 4 ? kBlue : kWhite);
    }
    return argb;
}

struct GlRig
{
    std::unique_ptr<aGraphServer> server;
    std::ostringstream failures;

    // The quarters as a picture made in memory.
    aImage Picture()
    {
        aImage image;
        image.Create(8, 8);
        ImageLockInfo info;
        if (!image.Lock(info, nullptr, false))
        {
            failures << "picture not locked; ";
            return image;
        }
        const std::vector<uint32_t> argb = Quarters();
        for (uint32_t y = 0; y < 8; ++y)
        {
            for (uint32_t x = 0; x < 8; ++x)
                info.pixels[y * info.pitch + x] = argb[y * 8 + x];
        }
        image.Unlock();
        return image;
    }
    // Draws a frame and runs check on it before the frame ends (reading flushes
    // the waiting draws).
    void Frame(const std::function<void()>& draw, const std::function<void()>& check)
    {
        if (!server->beginScene())
        {
            failures << "frame not begun; ";
            return;
        }
        draw();
        check();
        server->endScene();
    }
    void ExpectPixel(uint32_t x, uint32_t y, uint32_t expected, const std::string& what)
    {
        std::vector<uint32_t> pixels;
        if (platform::gfx::Failed(
                server->GetDevice()->ReadPixels(nullptr, platform::gfx::LockArea{x, y, 1, 1}, pixels)) ||
            pixels.size() != 1)
        {
            failures << what << ": not read; ";
            return;
        }
        for (int shift = 0; shift < 32; shift += 8)
        {
            if (std::abs(int((pixels[0] >> shift) & 0xFF) - int((expected >> shift) & 0xFF)) > 2)
            {
                char text[128];
                std::snprintf(text, sizeof text, "%s at %u,%u: %08X, expected %08X; ", what.c_str(), x, y,
                              pixels[0], expected);
                failures << text;
                return;
            }
        }
    }
};

void OnOpenGL(const std::function<void(GlRig&)>& body)
{
    GTEST_FLAG_SET(death_test_style, "fast");
    const auto run = [&]() -> std::string
    {
        setenv("SDL_VIDEODRIVER", "offscreen", 1);
        LogCapture log;
        platform::HeadlessCursorSystem cursors;
        platform::SetCursorSystem(&cursors);
        platform::SetWindowSystem(nullptr);
        platform::WindowDesc desc;
        desc.title = L"sprite test";
        if (!platform::WindowSystem().CreateWindow(desc))
            return "no window: " + platform::WindowSystem().LastError();
        GlRig rig;
        try
        {
            rig.server = std::make_unique<aGraphServer>(64, 64, false, false, true, false, false);
        }
        catch (int32_t code)
        {
            return "no graphics server: " + std::to_string(code);
        }
        body(rig);
        return rig.failures.str();
    };
    EXPECT_EXIT(
        {
            const std::string failure = run();
            std::fprintf(stderr, "%s\n", failure.empty() ? "pixels ok" : failure.c_str());
            std::fflush(stderr);
            std::_Exit(failure.empty() ? 0 : 1);
        },
        testing::ExitedWithCode(0), "pixels ok");
}

// The green quarter of a PNG, named in a sheet beside it and loaded through the
// resource manager, drawn four times enlarged at (8, 8).
TEST(SpriteGl, DrawsASheetSprite)
{
    OnOpenGL(
        [](GlRig& rig)
        {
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
        [](GlRig& rig)
        {
            const aImage picture = rig.Picture();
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
        [](GlRig& rig)
        {
            const aImage picture = rig.Picture();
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
