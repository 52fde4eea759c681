/*
 * Tests aGraphServer's frame path on the scripted headless device of test::GraphicsTest. Each test
 * shapes the desktop and modes if needed, builds the server with Make(), then drives Frame() or
 * beginScene()/endScene() and checks the recorded device calls, the log lines and the message
 * boxes. ClearCalls() is called before the part under test, so counts and orders cover only those
 * frames. The screenshot fixture adds a file system rooted in a temporary folder and a fixed date,
 * so each saved BMP has a known name and can be read back.
 */
#include "engine/graphics/aGraphServer.h"

#include "engine/core/CoreClasses.h"
#include "engine/core/fs/aFSCore.h"
#include "engine/graphics/Paint.h"
#include "tests/engine/graphics/GraphicsFixture.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace vorn
{
namespace
{

using platform::gfx::HeadlessOp;
using platform::gfx::Result;

// Fixture that adds a 16:9 machine to the shared graphics fixture; each test that uses WideMachine
// calls it before Make.
class aGraphServerFrame : public test::GraphicsTest
{
protected:
    // A 16:9 desktop with a game-size mode and a wide one.
    void WideMachine()
    {
        SetDesktop(1366, 768);
        windows.SetDisplayRect(platform::WindowRect{0, 0, 1366, 768});
        // The 1024x768 mode is the game size and the 1366x768 one matches the desktop's shape, so
        // start-up finds both a normal and a wide full-screen mode.
        machine->modes = {Mode(1024, 768), Mode(1366, 768)};
    }
};

TEST_F(aGraphServerFrame, AFrameClearsDrawsAndPresents)
{
    Make();
    machine->ClearCalls();
    ASSERT_TRUE(Frame());
    // Texts keeps only the listed ops, in call order. The viewport is set to the 1024x768 game
    // size before the clear and twice more inside the sprite batch. The clear is opaque black with
    // depth 1 and stencil 0.
    EXPECT_EQ(Texts({HeadlessOp::TestCooperativeLevel, HeadlessOp::Clear, HeadlessOp::BeginScene,
                     HeadlessOp::SpriteBegin, HeadlessOp::SpriteEnd, HeadlessOp::EndScene, HeadlessOp::Present,
                     HeadlessOp::SetViewport}),
              (std::vector<std::string>{"TestCooperativeLevel", "SetViewport 0 0 1024 768",
                                        "Clear Target|Stencil FF000000 1 0", "BeginScene", "Sprite.Begin",
                                        "SetViewport 0 0 1024 768", "SetViewport 0 0 1024 768", "Sprite.End",
                                        "EndScene", "Present"}));

    // A clear colour of 0 means no clearing.
    server->SetClearColor(0);
    // The calls are cleared again so that the count below covers only the frame with colour 0.
    machine->ClearCalls();
    ASSERT_TRUE(Frame());
    EXPECT_EQ(machine->Count(HeadlessOp::Clear), 0u);
}

TEST_F(aGraphServerFrame, BeginForcesTheNormalDrawMode)
{
    Make();
    // Whatever the device holds, the frame starts in the normal blend mode.
    server->GetDevice()->SetRenderState(platform::gfx::RenderState::SrcBlend, platform::gfx::Blend::One);
    ASSERT_TRUE(server->beginScene());
    // Draw mode 0 is the normal mode: alpha blending with SrcAlpha/InvSrcAlpha, and linear
    // minification.
    EXPECT_EQ(server->GetDrawMode(), 0u);
    platform::gfx::IDevice& device = *server->GetDevice();
    using platform::gfx::RenderState;
    EXPECT_EQ(device.GetRenderState(RenderState::AlphaBlendEnable), 1u);
    EXPECT_EQ(device.GetRenderState(RenderState::SrcBlend), uint32_t(platform::gfx::Blend::SrcAlpha));
    EXPECT_EQ(device.GetRenderState(RenderState::DestBlend), uint32_t(platform::gfx::Blend::InvSrcAlpha));
    EXPECT_EQ(device.GetTextureStageState(platform::gfx::TextureStageState::MinFilter),
              uint32_t(platform::gfx::TextureFilter::Linear));
    EXPECT_TRUE(server->endScene());
}

TEST_F(aGraphServerFrame, ScenesDoNotNest)
{
    Make();
    // endScene without a scene fails and logs the error, but it does not leave the server broken.
    EXPECT_FALSE(server->endScene());
    EXPECT_TRUE(log.Contains("aGraphServer::endScene() - scene not started"));
    ASSERT_TRUE(server->beginScene());
    // A second beginScene fails while the first scene stays open, so the endScene that follows
    // still succeeds and a whole Frame works afterwards.
    EXPECT_FALSE(server->beginScene());
    EXPECT_TRUE(log.Contains("aGraphServer::beginScene() - previous scene not finished"));
    EXPECT_TRUE(server->endScene());
    EXPECT_TRUE(Frame());
}

TEST_F(aGraphServerFrame, LostDeviceSkipsFramesUntilItCanBeReset)
{
    aGraphServer& graphics = Make();
    const platform::gfx::IFont* const fontBefore = graphics.GetSystemFont().get();
    machine->ClearCalls();
    // Script: the next cooperative-level check reports DeviceLost, the level after it is
    // DeviceNotReset, and the next Reset fails with DeviceLost.
    machine->QueueCooperativeLevel(Result::DeviceLost);
    machine->SetCooperativeLevel(Result::DeviceNotReset);
    machine->FailNext(HeadlessOp::Reset, Result::DeviceLost);

    // Frame 1 sees the lost device and makes no reset. Frames 2 and 3 each try a Reset: the first
    // fails, the second works, but that frame is still skipped. Only frame 4 reaches BeginScene,
    // hence the counts of 1 and 2 below.
    EXPECT_FALSE(Frame()) << "lost";
    EXPECT_FALSE(Frame()) << "not reset: the reset fails";
    EXPECT_FALSE(Frame()) << "not reset: the reset works, the frame is still skipped";
    EXPECT_TRUE(Frame()) << "ready";
    EXPECT_EQ(machine->Count(HeadlessOp::BeginScene), 1u);
    EXPECT_EQ(machine->Count(HeadlessOp::Reset), 2u);
    EXPECT_TRUE(log.Contains("aGraphServer::beginScene() - D3DERR_DEVICELOST"));
    EXPECT_TRUE(log.Contains("aGraphServer::beginScene() - D3DERR_DEVICENOTRESET"));
    EXPECT_TRUE(log.Contains("aGraphServer. Device reset failed(D3DERR_DEVICELOST)"));

    // The reset cleared everything and made the sprite and the fonts again.
    EXPECT_EQ(Texts({HeadlessOp::Clear})[0], "Clear Target|ZBuffer|Stencil 00000000 1 0");
    // After the reset, the first clear covers target, depth buffer and stencil with colour 0. The
    // sprite is made once more, and the system font is a new object, so a font pointer taken
    // before the reset no longer matches it.
    EXPECT_EQ(machine->Count(HeadlessOp::CreateSprite), 1u);
    ASSERT_NE(graphics.GetSystemFont(), nullptr);
    EXPECT_NE(graphics.GetSystemFont().get(), fontBefore);
    EXPECT_TRUE(graphics.IsDeviceReady());
}

TEST_F(aGraphServerFrame, DriverFailureAtTheStartOfAFrameIsFatal)
{
    Make();
    machine->QueueCooperativeLevel(Result::DriverInternalError);
    // DriverInternalError from the cooperative-level check is not skipped like a lost device:
    // beginScene throws an int32_t after showing one critical box.
    EXPECT_THROW(server->beginScene(), int32_t);
    ASSERT_EQ(boxes.shown.size(), 1u);
    EXPECT_EQ(boxes.shown[0].first,
              L"A serious problem occurred with the display driver.\nPlease install latest drivers.");
}

TEST_F(aGraphServerFrame, AFrameThatFailsToBeginLeavesTheNextOneWorking)
{
    WideMachine();
    Make(true, true);
    // Each of the two begin steps fails once in turn; with wide full screen on, the failed begin
    // must have left the off-screen target.
    for (const HeadlessOp op : {HeadlessOp::BeginScene, HeadlessOp::SpriteBegin})
    {
        machine->FailNext(op, Result::InvalidCall);
        EXPECT_FALSE(server->beginScene());
        // Back on the back buffer, with no scene left open.
        EXPECT_EQ(server->GetDevice()->GetRenderTarget(), nullptr);
        // The frame after a failed begin must succeed, so a failed begin leaves no state that
        // blocks the next one.
        EXPECT_TRUE(Frame());
    }
    EXPECT_TRUE(log.Contains("aGraphServer. BeginScene failed(D3DERR_INVALIDCALL)"));
    EXPECT_TRUE(log.Contains("aGraphServer. BeginSprite failed(D3DERR_INVALIDCALL)"));
}

TEST_F(aGraphServerFrame, WideFullScreenDrawsOffScreenAndPlacesTheFrameWithBars)
{
    WideMachine();
    aGraphServer& graphics = Make(true, true);
    ASSERT_TRUE(graphics.IsWideFullscreen());
    // Height 768 matches the game, so the scale is 1; the offset is (1366 - 1024) / 2 = 171, which
    // centres the frame between side bars.
    EXPECT_EQ(graphics.GetWideScaleX(), 1.0f);
    EXPECT_EQ(graphics.GetWideOffsetX(), 171.0f);
    EXPECT_EQ(graphics.GetWideOffsetY(), 0.0f);
    // In wide full screen the window covers the whole 1366x768 display.
    EXPECT_EQ(windows.GetState().outerRect, (platform::WindowRect{0, 0, 1366, 768}));

    machine->ClearCalls();
    ASSERT_TRUE(Frame());
    const std::vector<std::string> texts =
        Texts({HeadlessOp::SetRenderTarget, HeadlessOp::SpriteDraw, HeadlessOp::SetTextureStageState,
               HeadlessOp::Clear});
    const std::vector<platform::gfx::HeadlessCall> calls = machine->Calls();
    ASSERT_GE(texts.size(), 8u);
    // The back buffer is cleared first. Then the target switches to an off-screen texture (shown
    // as "#..."), and that texture is cleared for the game's drawing.
    EXPECT_EQ(texts[0], "Clear Target|Stencil FF000000 1 0");
    EXPECT_EQ(texts[1].rfind("SetRenderTarget #", 0), 0u) << texts[1];
    EXPECT_EQ(texts[2], "Clear Target|Stencil FF000000 1 0");
    // The frame ends on the back buffer: point sampling for the unscaled copy,
    // then the filtering as it was.
    const size_t end = texts.size();
    EXPECT_EQ(texts[end - 6], "SetRenderTarget backbuffer");
    EXPECT_EQ(texts[end - 5], "SetTextureStageState MinFilter Point");
    EXPECT_EQ(texts[end - 4], "SetTextureStageState MagFilter Point");
    EXPECT_EQ(texts[end - 3].substr(0, 12), "Sprite.Draw ");
    // The off-screen frame is copied at the 171,0 offset, in opaque white, so its colours pass
    // through unchanged.
    EXPECT_NE(texts[end - 3].find(" at 171,0 FFFFFFFF"), std::string::npos) << texts[end - 3];
    EXPECT_EQ(texts[end - 2], "SetTextureStageState MinFilter Linear");
    EXPECT_EQ(texts[end - 1], "SetTextureStageState MagFilter Linear");

    // The mouse sees the game where the picture shows it.
    const aFramePlacement placement = graphics.GetFramePlacement();
    // The placement gives mouse input the game's 1024x768 rectangle at the same 171,0 offset as
    // the picture.
    EXPECT_EQ(placement.x, 171);
    EXPECT_EQ(placement.y, 0);
    EXPECT_EQ(placement.width, 1024);
    EXPECT_EQ(placement.height, 768);
}

TEST_F(aGraphServerFrame, FrameRateIsFirstMeasuredAfterThreeTenthsOfASecond)
{
    aGraphServer& graphics = Make();
    graphics.SetShowFps(true);
    // The text rectangle starts at 992,0; the checks below show it is 120 wide (992 to 1112) and
    // 20 high.
    graphics.SetFpsPosition(992, 0);
    std::vector<float> figures;
    // Frames end at 0, 0.1 .. 0.4, then every 0.02 s.
    for (int frame = 0; frame < 30; ++frame)
    {
        ASSERT_TRUE(Frame());
        figures.push_back(graphics.GetFps());
        // Four 100 ms steps put frame ends at 0, 0.1 .. 0.4 s; the 20 ms steps after them give 50
        // frames per second.
        time.Advance(frame < 4 ? 100.0 : 20.0);
    }
    // At 0.3 the interval is not yet over 0.3 s; at 0.4 it is: 4 frames in 0.4 s.
    EXPECT_EQ(figures[3], 0.0f);
    EXPECT_FLOAT_EQ(figures[4], 10.0f);
    // A figure holds between measurements, so the frame right after a measurement reports the same
    // 10.0.
    EXPECT_EQ(figures[5], figures[4]);
    EXPECT_NEAR(figures.back(), 50.0f, 0.01f);

    // Drawn in the next frame: red below 30, white from 30 on.
    const std::vector<platform::gfx::HeadlessCall> calls = machine->Calls();
    std::vector<std::pair<std::wstring, uint32_t>> drawn;
    for (const platform::gfx::HeadlessCall& call : calls)
        if (call.op == HeadlessOp::DrawText)
            drawn.emplace_back(call.drawnText, call.color);
    // One DrawText per frame, each showing the figure from before that frame, so drawn[5] shows
    // figures[4].
    ASSERT_EQ(drawn.size(), figures.size());
    EXPECT_EQ(drawn[0], std::make_pair(std::wstring(L" 0.0"), 0xFFFF0000u));
    EXPECT_EQ(drawn[5], std::make_pair(std::wstring(L"10.0"), 0xFFFF0000u));
    EXPECT_EQ(drawn.back(), std::make_pair(std::wstring(L"50.0"), 0xFFFFFFFFu));
    EXPECT_EQ(LastCall(HeadlessOp::DrawText).rect.left, 992);
    EXPECT_EQ(LastCall(HeadlessOp::DrawText).rect.right, 1112);
    EXPECT_EQ(LastCall(HeadlessOp::DrawText).rect.bottom, 20);

    // Destroying the server writes the average frame rate to the log.
    server.reset();
    EXPECT_TRUE(log.Contains("aGraphServer. Average fps "));
}

TEST_F(aGraphServerFrame, AverageWithoutSamplesIsZero)
{
    Make();
    ASSERT_TRUE(Frame());
    server.reset();
    // With only one frame no interval is ever measured, and the average comes out as 0.0.
    EXPECT_TRUE(log.Contains("aGraphServer. Average fps  0.0"));
}

TEST_F(aGraphServerFrame, SwitchingFullScreenAndVSyncResetsTheDevice)
{
    machine->modes = {Mode(1024, 768)};
    aGraphServer& graphics = Make();
    machine->ClearCalls();

    graphics.SetFullscreen(true);
    // Repeating a setting that already holds makes no reset, so the five calls give only three
    // Reset calls.
    graphics.SetFullscreen(true);
    graphics.SetVSync(true);
    graphics.SetVSync(true);
    graphics.SetFullscreen(false);
    EXPECT_EQ(Texts({HeadlessOp::Reset}),
              (std::vector<std::string>{"Reset 1024x768 X8R8G8B8 fullscreen", "Reset 1024x768 X8R8G8B8 fullscreen vsync",
                                        "Reset 1024x768 X8R8G8B8 windowed vsync"}));
    EXPECT_FALSE(graphics.IsFullscreen());
    EXPECT_TRUE(graphics.GetVSync());
    // Back at the centred window.
    EXPECT_EQ(windows.GetState().outerRect, (platform::WindowRect{125, 101, 1030, 793}));
    EXPECT_TRUE(Frame());
}

TEST_F(aGraphServerFrame, WideSelectionReentersFullScreen)
{
    WideMachine();
    aGraphServer& graphics = Make(true, false);
    ASSERT_TRUE(graphics.HasWideMode());
    machine->ClearCalls();
    // Asking for wide while already full screen resets the device at once to the 1366x768 mode.
    graphics.SetWideModePreferred(true);
    EXPECT_TRUE(graphics.IsWideFullscreen());
    EXPECT_EQ(Texts({HeadlessOp::Reset}), (std::vector<std::string>{"Reset 1366x768 X8R8G8B8 fullscreen"}));
    EXPECT_TRUE(Frame());

    // Without a game-size mode the wide one is the only full screen: leaving
    // it is ignored, and full screen stays.
    server.reset();
    machine->modes = {Mode(1366, 768)};
    Make(true, true);
    machine->ClearCalls();
    // With a wide mode only, turning wide off would leave no full-screen mode, so the request is
    // dropped and no Reset is made.
    server->SetWideModePreferred(false);
    EXPECT_TRUE(server->IsFullscreen());
    EXPECT_TRUE(server->IsWideModePreferred());
    EXPECT_TRUE(Texts({HeadlessOp::Reset}).empty());

    // Without a wide mode the wish is ignored.
    server.reset();
    machine->modes = {Mode(1024, 768)};
    SetDesktop(1024, 768);
    Make(true, false);
    server->SetWideModePreferred(true);
    // Without any wide mode the preference stays false.
    EXPECT_FALSE(server->IsWideModePreferred());
}

class aGraphServerScreenshot : public aGraphServerFrame
{
protected:
    // Registers the core classes and file-system plugins, maps "shots" to the temporary folder,
    // and fixes the clock, so every shot is named "Shot 2013.05.06 07-08-09.bmp".
    aGraphServerScreenshot()
    {
        RegisterCoreClasses();
        fs.RegisterPlugins();
        fs.SetAssign(L"shots", aFileSystem::aPath(dir.Path().wstring()));
        time.date.year = 2013;
        time.date.month = 5;
        time.date.day = 6;
        time.date.hour = 7;
        time.date.minute = 8;
        time.date.second = 9;
    }

    // Width, height and bits per pixel of a BMP file, and its first pixel (blue, green, red).
    struct PBmp
    {
        int32_t width = 0, height = 0;
        uint16_t bits = 0;
        uint32_t firstPixel = 0;
    };
    // Reads the standard BMP header fields: pixel-data offset at byte 10, width at 18, height at
    // 22 and bits per pixel at 28. A file shorter than the 54-byte header, or without the "BM"
    // tag, gives all zeros.
    PBmp ReadBmp(const std::string& name) const
    {
        const std::string bytes = dir.Read(name);
        PBmp bmp;
        if (bytes.size() < 54 || bytes.compare(0, 2, "BM") != 0)
            return bmp;
        uint32_t offset = 0;
        std::memcpy(&offset, bytes.data() + 10, 4);
        std::memcpy(&bmp.width, bytes.data() + 18, 4);
        std::memcpy(&bmp.height, bytes.data() + 22, 4);
        std::memcpy(&bmp.bits, bytes.data() + 28, 2);
        // The first stored pixel is blue, green, red, packed so that a clear colour of 0x336699
        // reads back as 0x336699. The tests clear to a single colour, so which row is stored first
        // does not matter.
        if (offset + 3 <= bytes.size())
            bmp.firstPixel = uint8_t(bytes[offset]) | uint32_t(uint8_t(bytes[offset + 1])) << 8 |
                             uint32_t(uint8_t(bytes[offset + 2])) << 16;
        return bmp;
    }

    // Declared before fs, so the file system is destroyed before the folder it maps.
    test::TempDir dir;
    aFileSystem::aFSCore fs;
};

TEST_F(aGraphServerScreenshot, TheGameFrameAtGameSizeNamedAfterTheTime)
{
    Make();
    server->SetClearColor(0xFF336699);
    ASSERT_TRUE(Frame());
    server->SaveScreenshot(aFileSystem::aPath(L"shots:ScreenShots"));
    // Both saves fall in the same fixed second and share one name, so the folder holds one file,
    // as counted below.
    server->SaveScreenshot(aFileSystem::aPath(L"shots:ScreenShots"));

    const std::string name = "ScreenShots/Shot 2013.05.06 07-08-09.bmp";
    ASSERT_TRUE(dir.Exists(name));
    const PBmp bmp = ReadBmp(name);
    EXPECT_EQ(bmp.width, 1024);
    EXPECT_EQ(bmp.height, 768);
    EXPECT_EQ(bmp.bits, 24);
    // The clear colour 0xFF336699 loses its alpha in the 24-bit file.
    EXPECT_EQ(bmp.firstPixel, 0x336699u);
    // The same second: one file.
    size_t files = 0;
    for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator(dir.Path() / "ScreenShots"))
        ++files;
    EXPECT_EQ(files, 1u);
    EXPECT_TRUE(log.Contains(L"Screenshot saved: \"" + (dir.Path() / name).wstring() + L"\""));
}

TEST_F(aGraphServerScreenshot, WideFullScreenShotIsTheOffScreenFrame)
{
    WideMachine();
    Make(true, true);
    server->SetClearColor(0xFF102030);
    ASSERT_TRUE(Frame());
    server->SaveScreenshot(aFileSystem::aPath(L"shots:"));
    const PBmp bmp = ReadBmp("Shot 2013.05.06 07-08-09.bmp");
    EXPECT_EQ(bmp.width, 1024);
    EXPECT_EQ(bmp.height, 768);
    // In wide full screen the shot reads the off-screen texture (shown as "#..."), so it is
    // 1024x768 and not the 1366-wide back buffer.
    EXPECT_EQ(Texts({HeadlessOp::ReadPixels}).back().rfind("ReadPixels #", 0), 0u);
}

TEST_F(aGraphServerScreenshot, AFailedReadIsLoggedWithItsCode)
{
    Make();
    // A failed pixel read writes no file; the log names the path and the failure's hex code.
    machine->FailNext(HeadlessOp::ReadPixels, Result::InvalidCall);
    server->SaveScreenshot(aFileSystem::aPath(L"shots:"));
    EXPECT_FALSE(dir.Exists("Shot 2013.05.06 07-08-09.bmp"));
    EXPECT_TRUE(log.Contains("Screenshot save failed: \"" + (dir.Path() / "Shot 2013.05.06 07-08-09.bmp").string() +
                             "\" (0x8876086c)"));
}

} // namespace
} // namespace vorn
