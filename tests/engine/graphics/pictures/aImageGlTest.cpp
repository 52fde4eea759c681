#include "engine/graphics/pictures/aImage.h"

#include "engine/graphics/aGraphServer.h"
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

// Images loaded from files and drawn by the graphics server on the OpenGL
// device, on SDL's offscreen driver. Each test runs in a child process (SDL and
// the driver keep process-wide state) that reports what went wrong on stderr.
namespace vorn::test
{
namespace
{

constexpr uint32_t kRed = 0xFFFF0000, kGreen = 0xFF00FF00, kBlue = 0xFF0000FF, kWhite = 0xFFFFFFFF;
constexpr uint32_t kBlack = 0xFF000000;
constexpr float kQuarterTurn = 1.5707964f;

struct ImageRig
{
    std::unique_ptr<aGraphServer> server;
    TestFileSystem files;
    std::ostringstream failures;

    // A 4 x 4 PNG of four 2 x 2 quarters (red, green / blue, white), each pixel
    // with the given alpha.
    aImage Quarters(uint32_t alpha = 0xFF)
    {
        std::vector<uint32_t> argb(16);
        for (uint32_t y = 0; y < 4; ++y)
            for (uint32_t x = 0; x < 4; ++x)
                argb[y * 4 + x] =
                    ((y < 2 ? (x < 2 ? kRed : kGreen) : (x < 2 ? kBlue : kWhite)) & 0x00FFFFFF) | alpha << 24;
        const std::string name = "quarters" + std::to_string(alpha) + ".png";
        files.dir.Write(name, MakePng(4, 4, argb));
        aImage image;
        if (!image.Load(TestFileSystem::Path(StringToWString(name)), "g", nullptr, nullptr) ||
            !image.HasTexture())
            failures << "picture not loaded; ";
        return image;
    }
    void Frame(const std::function<void()>& draw)
    {
        if (!server->beginScene())
        {
            failures << "frame not begun; ";
            return;
        }
        draw();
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
                char text[160];
                std::snprintf(text, sizeof text, "%s at %u,%u: %08X, expected %08X; ", what.c_str(), x, y,
                              pixels[0], expected);
                failures << text;
                return;
            }
        }
    }
};

void OnOpenGL(const std::function<void(ImageRig&)>& body)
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
        desc.title = L"image test";
        if (!platform::WindowSystem().CreateWindow(desc))
            return "no window: " + platform::WindowSystem().LastError();
        ImageRig rig;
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

// The 4 x 4 picture drawn at (8, 8) eight times enlarged: each quarter covers
// 16 x 16 pixels. The pixels read lie where filtering only mixes texels of one
// quarter; they are read inside the frame, before the present.
TEST(aImageGl, DrawsFlippedTurnedAndTintedPictures)
{
    OnOpenGL(
        [](ImageRig& rig)
        {
            const aImage picture = rig.Quarters();
            const aVector2 eight(8.0f, 8.0f);
            struct Case
            {
                const char* name;
                float angle;
                uint8_t flip;
                uint32_t colour;
                // top-left, top-right, bottom-left, bottom-right
                uint32_t expected[4];
            };
            const Case cases[] = {
                {"plain", 0.0f, FLIP_NONE, kWhite, {kRed, kGreen, kBlue, kWhite}},
                {"horizontal", 0.0f, FLIP_HORZ, kWhite, {kGreen, kRed, kWhite, kBlue}},
                {"vertical", 0.0f, FLIP_VERT, kWhite, {kBlue, kWhite, kRed, kGreen}},
                {"both", 0.0f, FLIP_FULL, kWhite, {kWhite, kBlue, kGreen, kRed}},
                {"quarter turn", kQuarterTurn, FLIP_NONE, kWhite, {kBlue, kRed, kWhite, kGreen}},
                {"quarter turn, mirrored", kQuarterTurn, FLIP_HORZ, kWhite, {kWhite, kGreen, kBlue, kRed}},
                {"tinted", 0.0f, FLIP_NONE, 0xFF808080, {0xFF800000, 0xFF008000, 0xFF000080, 0xFF808080}},
            };
            for (const Case& c : cases)
            {
                rig.Frame(
                    [&]
                    {
                        picture.Draw(8.0f, 8.0f, nullptr, c.colour, &eight, c.angle, nullptr, c.flip);
                        const std::string name = c.name;
                        rig.ExpectPixel(16, 16, c.expected[0], name + " top-left");
                        rig.ExpectPixel(32, 16, c.expected[1], name + " top-right");
                        rig.ExpectPixel(16, 32, c.expected[2], name + " bottom-left");
                        rig.ExpectPixel(32, 32, c.expected[3], name + " bottom-right");
                        rig.ExpectPixel(4, 4, kBlack, name + " outside");
                        rig.ExpectPixel(44, 44, kBlack, name + " outside");
                    });
            }
        });
}

TEST(aImageGl, DrawsAPartAndBlendsTranslucentPixels)
{
    OnOpenGL(
        [](ImageRig& rig)
        {
            const aImage picture = rig.Quarters();
            const aImage half = rig.Quarters(0x80);
            const aVector2 eight(8.0f, 8.0f);
            const Rect rightHalf(2, 0, 2, 4);
            rig.Frame(
                [&]
                {
                    // The right half only, at the left of the screen.
                    picture.Draw(0.0f, 0.0f, &rightHalf, kWhite, &eight);
                    rig.ExpectPixel(8, 8, kGreen, "part top");
                    rig.ExpectPixel(8, 24, kWhite, "part bottom");
                    rig.ExpectPixel(20, 8, kBlack, "beyond the part");
                    // Half alpha over the black clear colour.
                    half.DrawAtPoint(32, 32, kWhite, &eight);
                    rig.ExpectPixel(40, 40, 0xFF800000, "translucent red");
                    rig.ExpectPixel(56, 56, 0xFF808080, "translucent white");
                });
        });
}

} // namespace
} // namespace vorn::test
