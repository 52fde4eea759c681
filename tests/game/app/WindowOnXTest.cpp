// The game's window on a real X server with no window manager, as a player
// sees it: on two screen sizes, full screen and in a window, and after
// switching between them, what X shows (read with xwd) holds the title's
// buttons whole where the frame says they are. Nothing on such a display
// resizes a window but the program itself.
#include "engine/core/WinApplication.h"
#include "game/app/CGameLoop.h"
#include "game/app/GameProfile.h"
#include "platform/headless/HeadlessCursorSystem.h"
#include "platform/headless/ManualAudioOutput.h"
#include "platform/window/WindowSystem.h"
#include "quest/script/CProfileManager.h"
#include "tests/game/app/StartUpRun.h"
#include "tests/support/ClassesUpToGame.h"
#include "tests/support/LogCapture.h"
#include "tests/support/OffscreenProcess.h"
#include "tests/support/PixelCheck.h"
#include "tests/support/TempDir.h"
#include "tests/support/XScreen.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

namespace vorn::test
{
namespace
{

constexpr const char* kTitle = "Marrowfield on X";
constexpr const char* kRunVariable = "VORN_WINDOW_ON_X";

// The title's buttons (tools/demodata/DemoTitle.cpp): 200 x 40 at x 412.
struct Button
{
    const char* name;
    int32_t y;
};
constexpr Button kButtons[] = {{"Play", 300}, {"Exit", 500}};

// Each window event taken, as the shell's loop takes them between frames:
// SDL learns the window's real size from them.
void DrainWindowEvents()
{
    platform::WindowEvent event;
    while (platform::WindowSystem().PollEvent(event))
    {
    }
}

// The window made and placed as the shell does before the game starts.
std::string OpenGameWindow(bool fullScreen, int32_t gameWidth, int32_t gameHeight)
{
    platform::IWindowSystem& windows = platform::WindowSystem();
    platform::WindowDesc desc;
    desc.title = std::wstring(kTitle, kTitle + std::char_traits<char>::length(kTitle));
    desc.fullScreen = fullScreen;
    desc.topmost = fullScreen;
    if (!windows.CreateWindow(desc))
        return "no window: " + windows.LastError();
    platform::WindowRect rect;
    if (fullScreen)
    {
        if (!windows.GetDisplayRect(rect))
            return "no display";
    }
    else
    {
        platform::WindowRect area;
        if (!windows.GetWorkArea(area))
            return "no work area";
        rect = platform::FitWindowToWorkArea(area, windows.GetFrame(), gameWidth, gameHeight);
    }
    windows.SetOuterRect(rect);
    windows.Show();
    return "";
}

// The back buffer as the last frame left it, and where the game's frame lies
// in it (scaled with a letterbox in wide full screen).
struct BackBuffer
{
    std::vector<uint32_t> argb;
    uint32_t width = 0;
    uint32_t height = 0;
    double x = 0.0, y = 0.0, scaleX = 1.0, scaleY = 1.0;

    // The pixel under the game's pixel (gx, gy), moved by (dx, dy) back-buffer pixels.
    uint32_t At(int32_t gx, int32_t gy, int32_t dx = 0, int32_t dy = 0) const
    {
        const int64_t bx = int64_t(x + (gx + 0.5) * scaleX) + dx, by = int64_t(y + (gy + 0.5) * scaleY) + dy;
        if (bx < 0 || by < 0 || bx >= int64_t(width) || by >= int64_t(height))
            return 0;
        return argb[size_t(by) * width + size_t(bx)];
    }
};

bool ReadBackBuffer(aGraphServer& server, BackBuffer& out, std::string& reason)
{
    const platform::gfx::PresentParameters& params = server.GetDevice()->GetPresentParameters();
    out.width = params.backBufferWidth;
    out.height = params.backBufferHeight;
    if (server.IsWideFullscreen())
    {
        out.x = server.GetWideOffsetX();
        out.y = server.GetWideOffsetY();
        out.scaleX = server.GetWideScaleX();
        out.scaleY = server.GetWideScaleY();
    }
    if (platform::gfx::Failed(server.GetDevice()->ReadPixels(
            nullptr, platform::gfx::LockArea{0, 0, out.width, out.height}, out.argb)) ||
        out.argb.size() != size_t(out.width) * out.height)
    {
        reason = "the back buffer is not read";
        return false;
    }
    return true;
}

// Compares the buttons of the frame with the screen at the places the frame
// takes in the window that X placed at window.
void CompareButtons(const BackBuffer& frame, const aFramePlacement& placed, const XWindowPlace& window,
                    const XScreenPicture& screen, std::ostream& failures)
{
    for (const Button& button : kButtons)
    {
        int compared = 0, wrong = 0;
        std::string first;
        for (int32_t gy = button.y + 3; gy < button.y + 38; gy += 4)
        {
            for (int32_t gx = 415; gx < 610; gx += 6)
            {
                // Only where the frame is even around the pixel: scaling blends edges.
                const uint32_t expected = frame.At(gx, gy);
                bool even = true;
                for (int32_t dy = -1; dy <= 1; ++dy)
                {
                    for (int32_t dx = -1; dx <= 1; ++dx)
                        even = even && ChannelsNear(frame.At(gx, gy, dx, dy), expected, 6, 3);
                }
                if (!even)
                    continue;
                const int64_t sx = window.x + placed.x +
                                   int64_t((gx + 0.5) * placed.width / double(placed.gameWidth));
                const int64_t sy = window.y + placed.y +
                                   int64_t((gy + 0.5) * placed.height / double(placed.gameHeight));
                const uint32_t got = screen.At(sx, sy);
                ++compared;
                if (!ChannelsNear(got, expected, 16, 3))
                {
                    if (wrong++ == 0)
                        first = PixelMismatch(std::string(button.name) + " (game " + std::to_string(gx) + "," +
                                                  std::to_string(gy) + ") on screen",
                                              sx, sy, got, expected);
                }
            }
        }
        if (compared < 40)
            failures << button.name << ": only " << compared << " even pixels to compare; ";
        if (wrong > 0)
            failures << button.name << ": " << wrong << " of " << compared << " pixels differ, first " << first;
    }
}

// One run in this process, on $DISPLAY: the start to the title, then what X
// shows. Empty when all went well.
std::string TitleOnX(bool fullScreen, const std::string& dumpFolder)
{
    std::ostringstream failures;
    RegisterClassesUpToGame();
    LogCapture log;
    platform::HeadlessCursorSystem cursors;
    platform::audio::ManualAudioOutput output{48000};
    platform::HeadlessInputSystem devices;
    platform::SetCursorSystem(&cursors);
    platform::SetWindowSystem(nullptr);
    platform::audio::SetAudioOutput(&output);
    platform::SetInputSystem(&devices);
    const std::string opened = OpenGameWindow(fullScreen, 1024, 768);
    if (!opened.empty())
        return opened;

    TempDir quest;
    if (!CreateGameLoop())
        return "no game loop";
    auto* const loop = dynamic_cast<CGameLoop*>(IGameLoop::GetInstance());
    loop->SetSleepFunction([](uint32_t) {});
    loop->GetProfileManager()->GetCurrentProfile().SetProperty("FullScreen", fullScreen ? "1" : "0");
    if (!UseTitleStart(*loop, quest) || !InitGameLoop())
        return "the second stage failed";
    if (loop->GetGraphServer()->IsFullscreen() != fullScreen)
        failures << "full screen is not " << fullScreen << "; ";

    const auto frames = PlacedFrames(*loop, devices);
    StartUpRun run(
        *loop,
        [&](float dt, bool down, int32_t x, int32_t y, const std::vector<uint8_t>& keys)
        {
            DrainWindowEvents();
            frames(dt, down, x, y, keys);
        },
        [](const std::string&) {}, failures);
    run.Step(0.0f);
    if (!run.Until([&] { return run.Shown("Title") && !run.Shown("Loading"); }, 900))
        return failures.str() + "the title does not come";
    for (int i = 0; i < 30; ++i)
        run.Step();

    // What X shows, checked in the mode expected; stage names the check and its capture.
    const auto look = [&](bool full, const std::string& stage)
    {
        // Shown twice: the title at rest, and X holds the last frame presented.
        run.Step();
        run.Step();
        std::ostringstream found;
        BackBuffer frame;
        std::string reason;
        XWindowPlace window;
        XScreenPicture screen;
        if (!ReadBackBuffer(*loop->GetGraphServer(), frame, reason) || !FindXWindow(kTitle, window, reason) ||
            !ReadXScreen((std::filesystem::path(dumpFolder) / (stage + ".xwd")).string(), screen, reason))
        {
            failures << stage << ": " << reason << "; ";
            return;
        }
        WritePpm((std::filesystem::path(dumpFolder) / (stage + ".ppm")).string(), screen);
        const aFramePlacement placed = loop->GetGraphServer()->GetFramePlacement();
        if (full && (window.x != 0 || window.y != 0 || window.width != int32_t(screen.width) ||
                     window.height != int32_t(screen.height)))
            found << "full screen covers " << window.width << "x" << window.height << "+" << window.x << "+"
                  << window.y << " of a " << screen.width << "x" << screen.height << " screen; ";
        // A window is the frame's size (shrunk to fit the screen when it must).
        if (!full && (std::abs(placed.width - window.width) > 1 || std::abs(placed.height - window.height) > 1))
            found << "a window of " << window.width << "x" << window.height << " shows a frame of "
                  << placed.width << "x" << placed.height << "; ";
        if (placed.x + placed.width > window.width || placed.y + placed.height > window.height)
            found << "the frame is placed at " << placed.width << "x" << placed.height << "+" << placed.x << "+"
                  << placed.y << " in a window of " << window.width << "x" << window.height << "; ";
        CompareButtons(frame, placed, window, screen, found);
        if (!found.str().empty())
            failures << stage << ": " << found.str();
    };
    look(fullScreen, fullScreen ? "full" : "window");
    // Alt+Enter there and back again.
    loop->GetGraphServer()->SetFullscreen(!fullScreen);
    look(!fullScreen, fullScreen ? "switched-to-window" : "switched-to-full");
    loop->GetGraphServer()->SetFullscreen(fullScreen);
    look(fullScreen, fullScreen ? "full-again" : "window-again");
    DestroyGameLoop();
    return failures.str();
}

struct ScreenCase
{
    int width;
    int height;
    bool fullScreen;
};

// Each case runs this program again under its own Xvfb screen, with no window
// manager; that run does the work.
TEST(WindowOnX, TheTitlesButtonsAreWholeWhereTheFrameSaysOnEveryScreen)
{
    if (const char* const wanted = std::getenv(kRunVariable))
        ExitWithReport(TitleOnX(std::string(wanted) == "full", std::getenv("VORN_WINDOW_DUMP")), "title on X");
    if (std::system("command -v xvfb-run >/dev/null 2>&1 && command -v xwd >/dev/null 2>&1 && "
                    "command -v xwininfo >/dev/null 2>&1") != 0)
    {
        GTEST_SKIP() << "no xvfb-run, xwd or xwininfo here (scripts/deps installs them)";
    }
    const std::string self = std::filesystem::read_symlink("/proc/self/exe").string();
    const char* const keep = std::getenv("VORN_WINDOW_KEEP");
    for (const ScreenCase& c : {ScreenCase{1280, 1024, true}, ScreenCase{1280, 1024, false},
                                ScreenCase{1024, 768, true}, ScreenCase{1024, 768, false}})
    {
        TempDir user;
        const std::string screen = std::to_string(c.width) + "x" + std::to_string(c.height);
        const std::string label = screen + (c.fullScreen ? " full screen" : " in a window");
        std::string dump = user.Path().string();
        if (keep != nullptr)
        {
            dump = (std::filesystem::path(keep) / (screen + (c.fullScreen ? "-full" : "-window"))).string();
            std::filesystem::create_directories(dump);
        }
        const std::string command = "xvfb-run -a -n 151 -s '-screen 0 " + screen + "x24' env " + kRunVariable +
                                    "=" + (c.fullScreen ? "full" : "window") +
                                    " SDL_VIDEODRIVER=x11 SDL_AUDIODRIVER=dummy VORN_WINDOW_DUMP='" + dump +
                                    "' XDG_DATA_HOME='" + (user.Path() / "xdg").string() + "' '" + self +
                                    "' --gtest_filter=WindowOnX.* > '" + (user.Path() / "run.txt").string() +
                                    "' 2>&1";
        const int status = std::system(command.c_str());
        const std::string output = user.Read("run.txt");
        EXPECT_TRUE(status == 0 && output.find("title on X") != std::string::npos) << label << ":\n" << output;
    }
}

} // namespace
} // namespace vorn::test
