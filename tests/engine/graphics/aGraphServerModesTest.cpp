/*
 * Tests aGraphServer's choice of display modes and window placement, in two halves. First, the
 * static steps (mode selection, mode listing, window rectangle, wide fit, present parameters) are
 * checked as tables of inputs and expected outputs. Second, start-up runs on the scripted machine:
 * the desktop, modes, work area, window frame, depth formats and adapter are set before Make(),
 * and the server's choices are read back from its state, its CreateDevice call and the log. Table
 * loops stream each case's text into failures. Start-up loops reset the server at the end of each
 * case, so the next Make builds a new one.
 */
#include "engine/graphics/aGraphServer.h"

#include "engine/core/FixedTexts.h"
#include "tests/engine/graphics/GraphicsFixture.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

namespace vorn
{
namespace
{

using platform::gfx::DisplayMode;
using platform::gfx::Format;
using platform::gfx::HeadlessOp;
using platform::gfx::PresentInterval;
using platform::gfx::SwapEffect;
using ModeMap = aGraphServer::ModeMap;

// Every mode built here is X8R8G8B8; the start-up cases show an R5G6B5-only machine falls back to
// windowed.
DisplayMode M(uint32_t width, uint32_t height, uint32_t rate)
{
    return DisplayMode{width, height, rate, Format::X8R8G8B8};
}

// ---- The steps as functions of their inputs

TEST(aGraphServerModes, SelectFullscreenModes)
{
    // These two ratios print as 1.3333 and 1.7786 in the mode listing.
    const float aspect43 = 1024.0f / 768.0f;
    const float aspect169 = 1366.0f / 768.0f;
    const struct
    {
        const char* what;
        ModeMap modes;
        float desktopAspect;
        int32_t normal;
        int32_t wide;
    } cases[] = {
        {"4:3 desktop: no wide mode at all", {{0, M(1024, 768, 60)}, {1, M(1280, 960, 60)}}, aspect43, 0, -1},
        {"wide: aspect near the desktop's, best rate",
         {{0, M(1024, 768, 60)}, {1, M(1366, 768, 60)}, {2, M(1366, 768, 75)}, {3, M(1920, 1080, 60)}},
         aspect169,
         0,
         2},
        {"ties keep the lower key", {{4, M(1024, 768, 60)}, {5, M(1024, 768, 60)}, {6, M(1366, 768, 60)},
                                     {7, M(1366, 768, 60)}}, aspect169, 4, 6},
        {"a rate not told (0) still gives a mode", {{0, M(1024, 768, 0)}, {1, M(1366, 768, 0)}}, aspect169, 0, 1},
        {"a told rate beats one not told",
         {{0, M(1024, 768, 0)}, {1, M(1024, 768, 60)}, {2, M(1366, 768, 0)}, {3, M(1366, 768, 60)},
          {4, M(1024, 768, 0)}},
         aspect169,
         1,
         3},
        {"no exact size: only wide", {{0, M(1366, 768, 60)}}, aspect169, -1, 0},
        {"wide modes must hold the game", {{0, M(1280, 720, 60)}}, 1280.0f / 720.0f, -1, -1},
        {"16:10 is too far from 16:9", {{0, M(1440, 900, 60)}}, aspect169, -1, -1},
        {"5:4 desktop takes 5:4 modes as wide", {{0, M(1280, 1024, 60)}, {1, M(1024, 768, 60)}}, 1.25f, 1, 0},
    };
    for (const auto& c : cases)
    {
        // normal is the key of an exact 1024x768 mode and wide the key of a mode that holds the
        // game at an aspect near the desktop's; -1 means none. In the second case, key 2 wins with
        // 75 Hz over the 60 Hz 16:9 modes. 1280x720 is too short for 768 rows. A 16:10 mode (1.6)
        // is too far from 1.7786. On a 5:4 desktop, 1280x1024 counts as wide.
        const aGraphServer::FullscreenModes chosen =
            aGraphServer::SelectFullscreenModes(c.modes, 1024, 768, c.desktopAspect);
        EXPECT_EQ(chosen.normal, c.normal) << c.what;
        EXPECT_EQ(chosen.wide, c.wide) << c.what;
    }
}

TEST(aGraphServerModes, DescribeDisplayModesListsSizesLargestFirstWithRatesInModeOrder)
{
    const ModeMap modes{{0, M(1024, 768, 60)}, {1, M(1366, 768, 60)}, {2, M(1024, 768, 75)},
                        {3, M(1366, 768, 50)}, {4, M(1366, 1024, 60)}};
    // Sizes come largest first (1366x1024, then 1366x768, then 1024x768), while the rates keep
    // mode order, so 60, 50 stays unsorted. The aspect has four decimals: 1366 / 1024 = 1.33398
    // prints as 1.3340.
    EXPECT_EQ(aGraphServer::DescribeDisplayModes(modes),
              (std::vector<std::string>{"* 1366 x 1024 <1.3340> (60 Hz)", "* 1366 x  768 <1.7786> (60, 50 Hz)",
                                        "* 1024 x  768 <1.3333> (60, 75 Hz)"}));
}

TEST(aGraphServerModes, ComputeWindowRectFitsAndCentresInTheWorkArea)
{
    // The frame adds 6 columns and 25 rows around the client.
    const platform::WindowFrame frame{3, 22, 3, 3};
    const struct
    {
        const char* what;
        platform::WindowRect work;
        platform::WindowFrame frame;
        uint16_t windowWidth, windowHeight;
        platform::WindowRect outer;
    } cases[] = {
        {"fits: game size, centred", {0, 0, 1280, 1024}, frame, 1024, 768, {125, 116, 1030, 793}},
        // s = min(1018 / 1024, 743 / 768): the frame is 6 x 25 pixels, and the window stays within the work area.
        {"too small: shrunk by the factor, truncated", {0, 0, 1024, 768}, frame, 990, 743, {14, 0, 996, 768}},
        {"work area not at the origin", {200, 40, 1280, 1024}, frame, 1024, 768, {325, 156, 1030, 793}},
        {"no frame", {0, 0, 1024, 768}, {0, 0, 0, 0}, 1024, 768, {0, 0, 1024, 768}},
        {"smaller than the frame: no client", {0, 0, 4, 10}, frame, 0, 0, {0, -7, 6, 25}},
    };
    for (const auto& c : cases)
    {
        // The outer rectangle is x, y, width, height. In the first case the outer size is 1024 + 6
        // = 1030 by 768 + 25 = 793, and x = (1280 - 1030) / 2 = 125. The offset work area moves
        // the result by its own 200,40. The last case leaves no client area but keeps the frame's
        // size.
        const aGraphServer::WindowRectangle rect =
            aGraphServer::ComputeWindowRect(c.work, c.frame, 1024, 768);
        EXPECT_EQ(rect.windowWidth, c.windowWidth) << c.what;
        EXPECT_EQ(rect.windowHeight, c.windowHeight) << c.what;
        EXPECT_EQ(rect.Outer(), c.outer) << c.what << ": " << rect.left << "," << rect.top << " "
                                         << rect.right << "," << rect.bottom;
    }
}

TEST(aGraphServerModes, WideFitScalesUniformlyAndCentres)
{
    const struct
    {
        uint32_t width, height;
        float scale, offsetX, offsetY;
    } cases[] = {
        {1366, 768, 1.0f, 171.0f, 0.0f},   {1365, 768, 1.0f, 171.0f, 0.0f},   {1920, 1080, 1.40625f, 240.0f, 0.0f},
        {1280, 1024, 1.25f, 0.0f, 32.0f}, {1024, 768, 1.0f, 0.0f, 0.0f},
    };
    for (const auto& c : cases)
    {
        // Scale is the smaller of width/1024 and height/768. For 1920x1080 that is 1.40625, giving
        // 1440 columns and offsetX (1920 - 1440) / 2 = 240. For 1280x1024 it is 1.25, giving 960
        // rows and offsetY 32. 1365 gives 170.5, which comes out as 171.
        const aGraphServer::WideFit fit = aGraphServer::ComputeWideFit(c.width, c.height, 1024, 768);
        EXPECT_EQ(fit.scaleX, c.scale) << c.width << "x" << c.height;
        EXPECT_EQ(fit.scaleY, c.scale) << c.width << "x" << c.height;
        EXPECT_EQ(fit.offsetX, c.offsetX) << c.width << "x" << c.height;
        EXPECT_EQ(fit.offsetY, c.offsetY) << c.width << "x" << c.height;
    }
}

TEST(aGraphServerModes, PresentParameters)
{
    const DisplayMode wide{1366, 768, 75, Format::X8R8G8B8};
    const struct
    {
        bool fullScreen, vsync;
        uint32_t width, height;
        Format format;
        SwapEffect swap;
        PresentInterval interval;
    } cases[] = {
        {false, false, 1024, 768, Format::R5G6B5, SwapEffect::Copy, PresentInterval::Default},
        {false, true, 1024, 768, Format::R5G6B5, SwapEffect::CopyVSync, PresentInterval::Default},
        {true, false, 1366, 768, Format::X8R8G8B8, SwapEffect::Copy, PresentInterval::Immediate},
        {true, true, 1366, 768, Format::X8R8G8B8, SwapEffect::CopyVSync, PresentInterval::One},
    };
    for (const auto& c : cases)
    {
        // Windowed parameters take the game size and the passed desktop format. Full screen takes
        // the mode's size and format. VSync picks CopyVSync, and in full screen it also picks
        // interval One. The refresh rate stays 0 even though the mode has 75 Hz.
        const platform::gfx::PresentParameters params =
            aGraphServer::MakePresentParameters(c.fullScreen, c.vsync, wide, 1024, 768, Format::R5G6B5);
        EXPECT_EQ(params.backBufferWidth, c.width);
        EXPECT_EQ(params.backBufferHeight, c.height);
        EXPECT_EQ(params.backBufferFormat, c.format);
        EXPECT_EQ(params.swapEffect, c.swap);
        EXPECT_EQ(params.presentationInterval, c.interval);
        EXPECT_EQ(params.windowed, !c.fullScreen);
        EXPECT_EQ(params.fullScreenRefreshRate, 0u);
        EXPECT_EQ(params.backBufferCount, 1u);
        EXPECT_TRUE(params.enableAutoDepthStencil);
        EXPECT_TRUE(params.lockableBackBuffer);
    }
}

// ---- Start-up on a scripted machine

using aGraphServerStart = test::GraphicsTest;

TEST_F(aGraphServerStart, ModeChoiceAtStart)
{
    const struct
    {
        const char* what;
        uint32_t desktopWidth, desktopHeight;
        std::vector<DisplayMode> modes;
        bool fullScreen, wide;
        // What the server ended with.
        bool isFull, isWide, portrait;
        uint32_t backWidth, backHeight;
    } cases[] = {
        {"4:3 desktop: wide is cleared, the exact mode is used", 1024, 768,
         {M(1024, 768, 60), M(1280, 960, 60)}, true, true, true, false, false, 1024, 768},
        {"16:9 desktop: wide full screen in the wide mode", 1366, 768,
         {M(1024, 768, 60), M(1366, 768, 60)}, true, true, true, true, false, 1366, 768},
        {"only a wide mode, wide on", 1366, 768, {M(1366, 768, 60)}, true, true, true, true, false, 1366, 768},
        {"only a wide mode, wide off: the one mode all the same", 1366, 768, {M(1366, 768, 60)}, true, false, true,
         true, false, 1366, 768},
        {"no mode of the right format: windowed", 1366, 768, {DisplayMode{1366, 768, 60, Format::R5G6B5}}, true,
         true, false, true, false, 1024, 768},
        {"no mode at all: windowed", 1366, 768, {}, true, false, false, false, false, 1024, 768},
        {"a display that tells no rates (Xvfb): full screen all the same", 1024, 768, {M(1024, 768, 0)}, true,
         false, true, false, false, 1024, 768},
        {"portrait desktop: windowed whatever was asked", 768, 1024, {M(1024, 768, 60)}, true, false, false,
         false, true, 1024, 768},
    };
    for (const auto& c : cases)
    {
        SetDesktop(c.desktopWidth, c.desktopHeight);
        machine->modes = c.modes;
        // A window that fits, so that the low-resolution switch stays out of it.
        windows.SetWorkArea(platform::WindowRect{0, 0, 1600, 1200});
        // Outcomes: a wide request with no wide mode ends non-wide. A machine with only a wide
        // mode ends wide even when wide was off. A mode in the wrong format leaves a windowed
        // device at game size but keeps the wide preference.
        aGraphServer& graphics = Make(c.fullScreen, c.wide);
        EXPECT_EQ(graphics.IsFullscreen(), c.isFull) << c.what;
        EXPECT_EQ(graphics.IsWideModePreferred(), c.isWide) << c.what;
        EXPECT_EQ(graphics.IsPortraitMode(), c.portrait) << c.what;
        // The CreateDevice call is the record of the back-buffer size and windowed flag that
        // start-up actually used.
        const platform::gfx::PresentParameters& created = LastCall(HeadlessOp::CreateDevice).params;
        EXPECT_EQ(created.backBufferWidth, c.backWidth) << c.what;
        EXPECT_EQ(created.backBufferHeight, c.backHeight) << c.what;
        EXPECT_EQ(created.windowed, !c.isFull) << c.what;
        server.reset();
    }
}

TEST_F(aGraphServerStart, PortraitRefusesEveryWayIntoFullScreen)
{
    test::TestPreferences preferences;
    SetDesktop(768, 1024);
    machine->modes = {M(1024, 768, 60)};
    // Too small for the game: the low-resolution switch would go to full screen.
    windows.SetWorkArea(platform::WindowRect{0, 0, 768, 994});
    aGraphServer& graphics = Make(false);
    EXPECT_FALSE(graphics.IsFullscreen());
    // A portrait desktop denies switching, and the later SetFullscreen(true) is refused with a log
    // line, even though a usable mode exists.
    EXPECT_FALSE(graphics.CanSwitchFullscreen());
    graphics.SetFullscreen(true);
    EXPECT_FALSE(graphics.IsFullscreen());
    EXPECT_TRUE(log.Contains("aGraphServer: Detected use portrait mode. Fullscreen not available!"));
    // Placed at the shrunk, centred rectangle, within the work area's 768 columns.
    EXPECT_EQ(windows.GetState().outerRect, (platform::WindowRect{0, 199, 768, 596}));
}

TEST_F(aGraphServerStart, LowResolutionStartsInFullScreenWhenAModeExists)
{
    windows.SetWorkArea(platform::WindowRect{0, 0, 1024, 740});
    machine->modes = {M(1024, 768, 60)};
    // A 740-row work area cannot hold 768 rows plus a frame; with a mode present, start-up goes
    // full screen over a 1280x1024 rectangle.
    EXPECT_TRUE(Make(false).IsFullscreen());
    EXPECT_TRUE(log.Contains("aGraphServer: To low resolution, switch to fullscreen."));
    EXPECT_EQ(windows.GetState().outerRect, (platform::WindowRect{0, 0, 1280, 1024}));
    server.reset();

    // Without a mode the window is shrunk to fit instead.
    machine->modes.clear();
    aGraphServer& graphics = Make(false);
    EXPECT_FALSE(graphics.IsFullscreen());
    // Shrunk to fit: 715 is the 740-row work area less the frame's 25 rows, and 953 is 1024 x 715
    // / 768, truncated.
    EXPECT_EQ(graphics.GetWindowWidth(), 953);
    EXPECT_EQ(graphics.GetWindowHeight(), 715);
}

// A window manager frames the window only some time after it is shown: the
// window placed without a frame is placed again with it, and a game that no
// longer fits the desktop goes full screen (or, without a mode, shrinks).
TEST_F(aGraphServerStart, AFrameThatComesLateIsFollowed)
{
    test::TestPreferences preferences;
    // The frame appears only once the window is shown, so Make places the window without it.
    windows.SetFrameOnceShown(true);
    windows.SetFrame(platform::WindowFrame{1, 20, 1, 1});
    const struct
    {
        const char* what;
        int32_t workHeight;
        std::vector<DisplayMode> modes;
        bool full;
        platform::WindowRect outer;
    } cases[] = {
        {"a tall desktop: the frame finds room", 1000, {M(1024, 768, 60)}, false, {127, 106, 1026, 789}},
        {"the game's own height: full screen", 768, {M(1024, 768, 60)}, true, {0, 0, 1280, 1024}},
        {"the game's own height, no mode: shrunk", 768, {}, false, {141, 0, 998, 768}},
    };
    for (const auto& c : cases)
    {
        machine->modes = c.modes;
        windows.SetWorkArea(platform::WindowRect{0, 0, 1280, c.workHeight});
        ASSERT_TRUE(windows.CreateWindow(platform::WindowDesc{}));
        aGraphServer& graphics = Make(false);
        ASSERT_FALSE(graphics.IsFullscreen()) << c.what << ": placed while hidden, without a frame";
        EXPECT_FALSE(graphics.FollowWindowFrame()) << c.what << ": the frame is not there yet";
        windows.Show();
        // FollowWindowFrame returns true only when following the frame sent the game to full
        // screen. On the tall desktop, the outer 1026x789 centres at 127,106. With no mode, the
        // scale min(1278/1024, 747/768) gives a 996-column client and a 998-wide outer at x 141.
        EXPECT_EQ(graphics.FollowWindowFrame(), c.full) << c.what;
        EXPECT_EQ(graphics.IsFullscreen(), c.full) << c.what;
        EXPECT_EQ(windows.GetState().outerRect, c.outer) << c.what;
        // Switching is offered only when the work area has rows beyond the game's 768.
        EXPECT_EQ(graphics.CanSwitchFullscreen(), c.workHeight > 768) << c.what;
        EXPECT_FALSE(graphics.FollowWindowFrame()) << c.what << ": once only";
        server.reset();
    }
}

// A window manager that frames each placement anew (one that drops the
// borders of a window filling the desktop, then gives them back once it is
// smaller) would have the window placed again in every frame, for ever.
TEST_F(aGraphServerStart, AFrameThatKeepsChangingIsFollowedAFewTimesOnly)
{
    test::TestPreferences preferences;
    machine->modes = {M(1024, 768, 60)};
    windows.SetWorkArea(platform::WindowRect{0, 0, 1280, 1000});
    const platform::WindowFrame frames[] = {{1, 20, 1, 1}, {0, 0, 0, 0}};
    windows.SetFrame(frames[0]);
    ASSERT_TRUE(windows.CreateWindow(platform::WindowDesc{}));
    aGraphServer& graphics = Make(false);
    windows.Show();
    // The sentinel rectangle shows whether a call placed the window: any other value afterwards
    // counts as a placement.
    const platform::WindowRect untouched{3, 3, 3, 3};
    int placed = 0;
    for (int frame = 1; frame <= 50; ++frame)
    {
        // The frame flips between bordered and borderless on every call, as such a window manager
        // would after each placement.
        windows.SetFrame(frames[frame % 2]);
        windows.SetOuterRect(untouched);
        EXPECT_FALSE(graphics.FollowWindowFrame());
        placed += windows.GetState().outerRect == untouched ? 0 : 1;
    }
    EXPECT_GE(placed, 1) << "a frame that came late is followed";
    // Following stops after at most four placements instead of going on for all 50 calls.
    EXPECT_LE(placed, 4);
    EXPECT_FALSE(graphics.IsFullscreen());

    // A placement of its own (back from full screen) follows its frame again.
    graphics.SetFullscreen(true);
    graphics.SetFullscreen(false);
    windows.SetFrame(frames[1]);
    windows.SetOuterRect(untouched);
    graphics.FollowWindowFrame();
    windows.SetFrame(frames[0]);
    windows.SetOuterRect(untouched);
    graphics.FollowWindowFrame();
    // Leaving full screen is a new placement, so a frame change after it is followed again.
    EXPECT_FALSE(windows.GetState().outerRect == untouched);
}

TEST_F(aGraphServerStart, CanSwitchFullscreenNeedsTheWindowToHoldThePreferredSize)
{
    machine->modes = {M(1024, 768, 60)};
    // With no preferences, switching is denied. The default test preferences allow it, and a
    // preferred size of 1280x768 denies it again.
    EXPECT_FALSE(Make(false).CanSwitchFullscreen()) << "no preferences";
    test::TestPreferences preferences;
    EXPECT_TRUE(server->CanSwitchFullscreen());
    preferences.screenSize = {1280, 768};
    EXPECT_FALSE(server->CanSwitchFullscreen());
}

// No window manager (Xvfb, the offscreen driver) or one that does not tell
// gives a window without a frame: on a work area of exactly the game size it
// fits; on a narrower one it does not.
TEST_F(aGraphServerStart, AFramelessWindowFitsAWorkAreaOfItsOwnSize)
{
    test::TestPreferences preferences;
    windows.SetFrame(platform::WindowFrame{0, 0, 0, 0});
    machine->modes = {M(1024, 768, 60)};
    const struct
    {
        const char* what;
        int32_t workWidth;
        bool fits;
    } cases[] = {{"the game size", 1024, true}, {"narrower", 1000, false}};
    for (const auto& c : cases)
    {
        log.Clear();
        windows.SetWorkArea(platform::WindowRect{0, 0, c.workWidth, 768});
        aGraphServer& graphics = Make(false);
        // A frameless window of exactly the game width fits; 1000 columns do not, which makes
        // start-up go full screen and log why.
        EXPECT_EQ(graphics.CanSwitchFullscreen(), c.fits) << c.what;
        // A window that does not fit starts in full screen when a mode exists.
        EXPECT_EQ(graphics.IsFullscreen(), !c.fits) << c.what;
        EXPECT_EQ(log.Contains("aGraphServer: To low resolution, switch to fullscreen."), !c.fits) << c.what;
        server.reset();
    }
}

TEST_F(aGraphServerStart, DepthFormatFallsBack)
{
    const struct
    {
        std::set<Format> supported;
        Format chosen;
        int failureLines;
    } cases[] = {
        {{Format::D24S8, Format::D15S1}, Format::D24S8, 0},
        {{Format::D15S1}, Format::D15S1, 1},
        {{}, Format::Unknown, 2},
    };
    for (const auto& c : cases)
    {
        machine->depthFormats = c.supported;
        log.Clear();
        Make();
        const platform::gfx::PresentParameters& created = LastCall(HeadlessOp::CreateDevice).params;
        EXPECT_TRUE(created.enableAutoDepthStencil);
        // D24S8 is tried first and then D15S1, each refusal adding a log line. With neither, the
        // format is Unknown, while the auto depth stencil stays enabled.
        EXPECT_EQ(created.autoDepthStencilFormat, c.chosen);
        EXPECT_EQ(log.Contains("aGraphServer. StencilBuffer not support format D3DFMT_D24S8(D3DERR_NOTAVAILABLE)"),
                  c.failureLines >= 1);
        EXPECT_EQ(log.Contains("aGraphServer. StencilBuffer not support format D3DFMT_D15S1(D3DERR_NOTAVAILABLE)"),
                  c.failureLines >= 2);
        server.reset();
    }
}

TEST_F(aGraphServerStart, DeviceTypeAndBehaviour)
{
    machine->caps.hwTransformAndLight = true;
    machine->caps.pureDevice = true;
    Make();
    // With hardware transform and lighting and a pure device, start-up makes a Hal device and logs
    // hardware vertex processing.
    EXPECT_EQ(Texts({HeadlessOp::CreateDevice}).back(), "CreateDevice Hal 0x54 1024x768 X8R8G8B8 windowed");
    EXPECT_TRUE(log.Contains("aGraphServer: HARDWARE_VERTEXPROCESSING, PUREDEVICE"));
    server.reset();

    // No hardware capabilities: the reference device, software vertex processing.
    machine->capsFail = {platform::gfx::DeviceType::Hal};
    machine->caps.hwTransformAndLight = false;
    log.Clear();
    Make();
    EXPECT_EQ(Texts({HeadlessOp::CreateDevice}).back(), "CreateDevice Ref 0x24 1024x768 X8R8G8B8 windowed");
    EXPECT_TRUE(log.Contains("Failed (D3DERR_NOTAVAILABLE)"));
    EXPECT_TRUE(log.Contains("aGraphServer: SOFTWARE_VERTEXPROCESSING"));
    EXPECT_TRUE(log.Contains("        Can render windowed: yes"));
}

TEST_F(aGraphServerStart, StartUpReportGoesToTheLog)
{
    machine->identifier.description = "Card";
    machine->identifier.driver = "drv";
    // 256 << 20 bytes is reported as 256MB, and the four version words are joined with dots.
    machine->identifier.videoMemory = 256ull << 20;
    const uint16_t version[4] = {6, 14, 10, 1234};
    std::copy(version, version + 4, machine->identifier.driverVersion);
    SetDesktop(1366, 768);
    machine->modes = {M(1024, 768, 60), M(1366, 768, 60), M(1366, 768, 75)};
    Make(false, true);
    for (const char* line :
         {"Adapter: Card 256MB", "Driver:  drv, version 6.14.10.1234",
          "aGraphServer. Detected  windowed  mode: 1366x 768  60Hz 22", "Desktop: 1366 x 768 <1.7786>",
          "aGraphServer: Detect display modes:", "* 1366 x  768 <1.7786> (60, 75 Hz)",
          "aGraphServer: Selected fullscreen modes:", ">> Normal: [0] 1024 x  768 (60 Hz)",
          ">>   Wide: [2] 1366 x  768 (75 Hz)"})
        EXPECT_TRUE(log.Contains(line)) << line;
}

TEST_F(aGraphServerStart, FatalFailuresShowTheCriticalBoxAndThrow)
{
    // Names the size asked for and the settings that set it; nothing of a library the program does not use.
    const std::wstring noDevice = texts::NoDrawingDevice(1024, 768);
    EXPECT_NE(noDevice.find(L"1024 x 768"), std::wstring::npos);
    EXPECT_NE(noDevice.find(L"ScrWidth"), std::wstring::npos);
    EXPECT_EQ(noDevice.find(L"DirectX"), std::wstring::npos);
    const std::wstring driver = L"A serious problem occurred with the display driver.\nPlease install latest drivers.";
    const auto thrown = [this]() -> int32_t
    {
        try
        {
            Make();
        }
        catch (const int32_t code)
        {
            return code;
        }
        ADD_FAILURE() << "no exception";
        return -1;
    };

    // An adapter maker that returns no adapter makes Make throw 0 after the no-device box; the
    // next statement brings back the headless adapter that shares the machine.
    platform::gfx::SetAdapterMaker([] { return std::unique_ptr<platform::gfx::IAdapter>(); });
    EXPECT_EQ(thrown(), 0);
    EXPECT_TRUE(log.Contains("aGraphServer. Error create D3D object"));
    platform::gfx::SetAdapterMaker([m = machine]() -> std::unique_ptr<platform::gfx::IAdapter>
                                   { return std::make_unique<platform::gfx::HeadlessAdapter>(m); });

    machine->FailNext(HeadlessOp::CreateDevice, Result::DriverInternalError);
    // DriverInternalError from CreateDevice throws its own code and shows the driver box, while
    // OutOfVideoMemory throws 0 and shows the no-device box.
    EXPECT_EQ(thrown(), static_cast<int32_t>(Result::DriverInternalError));
    EXPECT_TRUE(log.Contains("aGraphServer. Error create device object (D3DERR_DRIVERINTERNALERROR)"));

    machine->FailNext(HeadlessOp::CreateDevice, Result::OutOfVideoMemory);
    EXPECT_EQ(thrown(), 0);

    ASSERT_EQ(boxes.shown.size(), 3u);
    EXPECT_EQ(boxes.shown[0], std::make_pair(noDevice, int(MSGBOX_CRITICAL)));
    EXPECT_EQ(boxes.shown[1], std::make_pair(driver, int(MSGBOX_CRITICAL)));
    EXPECT_EQ(boxes.shown[2], std::make_pair(noDevice, int(MSGBOX_CRITICAL)));
    // Each failed start leaves no global graphics instance behind.
    EXPECT_EQ(IGraphics::GetInstance(), nullptr);
}

} // namespace
} // namespace vorn
