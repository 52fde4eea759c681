#include "engine/graphics/pictures/aDistortionGrid.h"

#include "engine/graphics/aGraphServer.h"
#include "engine/graphics/pictures/aImage.h"
#include "platform/headless/HeadlessCursorSystem.h"
#include "platform/window/WindowSystem.h"
#include "tests/support/LogCapture.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <functional>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

// A grid drawn by the graphics server on the OpenGL device, on SDL's offscreen
// driver. Each test runs in a child process (SDL and the driver keep
// process-wide state) that reports what went wrong on stderr.
namespace vorn::test
{
namespace
{

constexpr uint32_t kRed = 0xFFFF0000, kGreen = 0xFF00FF00, kBlue = 0xFF0000FF, kWhite = 0xFFFFFFFF;
constexpr uint32_t kBlack = 0xFF000000;

struct GlRig
{
    std::unique_ptr<aGraphServer> server;
    std::ostringstream failures;

    // A 4 x 4 picture of four 2 x 2 quarters: red, green / blue, white.
    aImage Quarters()
    {
        aImage image;
        image.Create(4, 4);
        ImageLockInfo info;
        if (!image.Lock(info, nullptr, false))
        {
            failures << "picture not locked; ";
            return image;
        }
        for (uint32_t y = 0; y < 4; ++y)
        {
            for (uint32_t x = 0; x < 4; ++x)
                info.pixels[y * info.pitch + x] = y < 2 ? (x < 2 ? kRed : kGreen) : (x < 2 ? kBlue : kWhite);
        }
        image.Unlock();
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
        desc.title = L"grid test";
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

// The 4 x 4 picture on a 3 x 3 grid drawn at (8, 8) eight times enlarged: each
// quarter covers 16 x 16 pixels. The pixels read lie where filtering only mixes
// texels of one quarter. They are read inside the frame, before the present.
TEST(DistortionGridGl, DrawsThePictureOverItsNodes)
{
    OnOpenGL(
        [](GlRig& rig)
        {
            const aImage picture = rig.Quarters();
            aDistortionGrid grid(3, 3);
            grid.SetImage(&picture);

            rig.Frame(
                [&]
                {
                    grid.Draw(8.0f, 8.0f, 8.0f);
                    rig.ExpectPixel(16, 16, kRed, "rest top-left");
                    rig.ExpectPixel(32, 16, kGreen, "rest top-right");
                    rig.ExpectPixel(16, 32, kBlue, "rest bottom-left");
                    rig.ExpectPixel(32, 32, kWhite, "rest bottom-right");
                    rig.ExpectPixel(4, 16, kBlack, "left of the grid");
                    rig.ExpectPixel(44, 32, kBlack, "right of the grid");
                });

            // The right column two grid units further right: the right half stretches
            // from 16 to 32 pixels wide, the left half stays.
            for (uint32_t row = 0; row < 3; ++row)
                grid.SetNode(2, row, 2.0f, 0.0f, 0);
            rig.Frame(
                [&]
                {
                    grid.Draw(8.0f, 8.0f, 8.0f);
                    rig.ExpectPixel(16, 16, kRed, "stretched top-left");
                    rig.ExpectPixel(44, 16, kGreen, "stretched top-right");
                    rig.ExpectPixel(44, 30, kWhite, "stretched bottom-right");
                    rig.ExpectPixel(60, 36, kBlack, "right of the stretched grid");
                });

            // Node colours modulate the picture; the scale applies to both axes.
            grid.ResetNodes(0xFF808080);
            rig.Frame(
                [&]
                {
                    grid.Draw(0.0f, 0.0f, 4.0f);
                    rig.ExpectPixel(4, 4, 0xFF800000, "grey top-left");
                    rig.ExpectPixel(12, 12, 0xFF808080, "grey bottom-right");
                    rig.ExpectPixel(20, 4, kBlack, "right of the small grid");
                    rig.ExpectPixel(4, 20, kBlack, "below the small grid");
                });
        });
}

} // namespace
} // namespace vorn::test
