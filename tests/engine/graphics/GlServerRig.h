#pragma once

#include "engine/graphics/aGraphServer.h"
#include "engine/graphics/pictures/aImage.h"
#include "platform/headless/HeadlessCursorSystem.h"
#include "platform/window/WindowSystem.h"
#include "tests/support/LogCapture.h"
#include "tests/support/OffscreenProcess.h"
#include "tests/support/PixelCheck.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

// The graphics server on the OpenGL device, on SDL's offscreen driver, for
// tests that read back what it drew. Each test body runs in a child process
// (see OffscreenProcess.h) and collects its failures as text.
namespace vorn::test
{

constexpr uint32_t kRed = 0xFFFF0000, kGreen = 0xFF00FF00, kBlue = 0xFF0000FF, kWhite = 0xFFFFFFFF;
constexpr uint32_t kBlack = 0xFF000000;

// A side x side picture of four quarters, red, green / blue, white, each pixel
// with the given alpha; top row first.
inline std::vector<uint32_t> QuarterPixels(uint32_t side, uint32_t alpha = 0xFF)
{
    std::vector<uint32_t> argb(size_t(side) * side);
    const uint32_t half = side / 2;
    for (uint32_t y = 0; y < side; ++y)
    {
        for (uint32_t x = 0; x < side; ++x)
            argb[size_t(y) * side + x] =
                ((y < half ? (x < half ? kRed : kGreen) : (x < half ? kBlue : kWhite)) & 0x00FFFFFF) |
                alpha << 24;
    }
    return argb;
}

// A window on the offscreen driver with the log captured and cursors recorded;
// both stay for the life of the object.
struct OffscreenWindow
{
    LogCapture log;
    platform::HeadlessCursorSystem cursors;

    // Empty when the window is open, else why not.
    std::string Open(const wchar_t* title)
    {
        platform::SetCursorSystem(&cursors);
        platform::SetWindowSystem(nullptr);
        platform::WindowDesc desc;
        desc.title = title;
        if (!platform::WindowSystem().CreateWindow(desc))
            return "no window: " + platform::WindowSystem().LastError();
        return "";
    }
};

// Empty when server holds a new graphics server of width x height, else why not.
inline std::string MakeGlServer(std::unique_ptr<aGraphServer>& server, uint16_t width, uint16_t height,
                                bool multithreaded = false)
{
    try
    {
        server = std::make_unique<aGraphServer>(width, height, false, false, true, false, multithreaded);
    }
    catch (int32_t code)
    {
        return "no graphics server: " + std::to_string(code);
    }
    return "";
}

struct GlServerRig
{
    std::unique_ptr<aGraphServer> server;
    std::ostringstream failures;

    // A picture made in memory from width x height ARGB pixels.
    aImage Picture(uint32_t width, uint32_t height, const std::vector<uint32_t>& argb)
    {
        aImage image;
        image.Create(width, height);
        ImageLockInfo info;
        if (!image.Lock(info, nullptr, false))
        {
            failures << "picture not locked; ";
            return image;
        }
        for (uint32_t y = 0; y < height; ++y)
        {
            for (uint32_t x = 0; x < width; ++x)
                info.pixels[y * info.pitch + x] = argb[size_t(y) * width + x];
        }
        image.Unlock();
        return image;
    }
    // Draws a frame and runs check on it, when given, before the frame ends
    // (reading flushes the waiting draws).
    void Frame(const std::function<void()>& draw, const std::function<void()>& check = nullptr)
    {
        if (!server->beginScene())
        {
            failures << "frame not begun; ";
            return;
        }
        draw();
        if (check)
            check();
        server->endScene();
    }
    // The back buffer's pixel within two levels in every channel.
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
        if (!ChannelsNear(pixels[0], expected, 2))
            failures << PixelMismatch(what, x, y, pixels[0], expected);
    }
};

// Runs body on a rig (GlServerRig or a type made from it) whose server draws a
// size x size frame in a window of the given title, in a child process.
template <typename Rig = GlServerRig, typename Body>
void OnGlServer(const wchar_t* title, uint16_t size, const Body& body)
{
    const auto run = [&]() -> std::string
    {
        OffscreenWindow window;
        std::string failure = window.Open(title);
        if (!failure.empty())
            return failure;
        Rig rig;
        failure = MakeGlServer(rig.server, size, size);
        if (!failure.empty())
            return failure;
        body(rig);
        return rig.failures.str();
    };
    ExpectInOffscreenChild("pixels ok", run);
}

} // namespace vorn::test
