#include "engine/core/FixedTexts.h"
#include "tests/engine/core/ShellFixture.h"

#include "engine/core/ILog.h"
#include "platform/instance/InstanceLock.h"
#include "platform/window/CloseWatch.h"

#include "tests/support/KilledChild.h"

#include <gtest/gtest.h>

#include <cstdlib>

#include <chrono>
#include <csignal>
#include <ctime>


namespace vorn::test
{
namespace
{

using platform::WindowEventKind;

TEST_F(ShellTest, StartOpensTheLogAndTheWindow)
{
    preferences.screenSize = {640, 480};
    windows.SetWorkArea(platform::WindowRect{0, 0, 1000, 800});
    WinApplication* const app = Start();
    ASSERT_NE(app, nullptr);

    const platform::HeadlessWindowSystem::State& window = windows.GetState();
    EXPECT_TRUE(window.exists);
    EXPECT_TRUE(window.visible);
    EXPECT_EQ(window.desc.title, L"Shell Title");
    EXPECT_FALSE(window.desc.fullScreen);
    EXPECT_TRUE(window.desc.allowScreenSaver);
    EXPECT_EQ(window.outerRect, (platform::WindowRect{180, 160, 640, 480}));
    EXPECT_EQ(app->GetHWnd(), windows.GetNativeHandle());
    EXPECT_TRUE(boxes.Shown().empty());

    const std::string log = LogText();
    EXPECT_EQ(Count(log, "<LOG/="), 1u);
    EXPECT_EQ(Count(log, "\tvorn Engine v2.5\r\n"), 1u);
    EXPECT_EQ(Count(log, "----------------- System configuration --------------------------"), 1u);
    EXPECT_LT(log.find("vorn Engine v2.5"), log.find("System configuration"));

    app->SetWindowTitle(L"Renamed");
    EXPECT_EQ(window.desc.title, L"Renamed");
}

// A window manager frames the window only once it is shown: on a desktop of the
// game's own size the window, title bar and all, still fits, scaled down.
TEST_F(ShellTest, AWindowFramedOnlyOnceShownStillFitsTheDesktop)
{
    preferences.screenSize = {1024, 768};
    windows.SetWorkArea(platform::WindowRect{0, 0, 1024, 768});
    windows.SetFrame(platform::WindowFrame{2, 30, 2, 2});
    windows.SetFrameOnceShown(true);
    ASSERT_NE(Start(), nullptr);
    const platform::WindowRect outer = windows.GetState().outerRect;
    EXPECT_GE(outer.x, 0);
    EXPECT_GE(outer.y, 0);
    EXPECT_LE(outer.x + outer.width, 1024);
    EXPECT_LE(outer.y + outer.height, 768);
    // The picture keeps its shape.
    const double width = outer.width - 4;
    const double height = outer.height - 32;
    EXPECT_NEAR(width / height, 1024.0 / 768.0, 0.01);
}

TEST_F(ShellTest, FullScreenWindowCoversTheDisplayAndKeepsTheMonitorOn)
{
    preferences.fullScreen = true;
    windows.SetDisplayRect(platform::WindowRect{0, 0, 1920, 1080});
    ASSERT_NE(Start(), nullptr);
    const platform::HeadlessWindowSystem::State& window = windows.GetState();
    EXPECT_TRUE(window.desc.fullScreen);
    EXPECT_TRUE(window.desc.topmost);
    EXPECT_FALSE(window.desc.allowScreenSaver);
    EXPECT_EQ(window.outerRect, (platform::WindowRect{0, 0, 1920, 1080}));
}

TEST_F(ShellTest, WithoutFileSystemStartFailsWithAnErrorBox)
{
    core.reset();
    EXPECT_EQ(Start(), nullptr);
    ASSERT_EQ(boxes.Shown().size(), 1u);
    EXPECT_EQ(boxes.Shown()[0].text, L"File system not created!");
    EXPECT_EQ(boxes.Shown()[0].caption, L"Shell Title Error!");
    EXPECT_EQ(boxes.Shown()[0].icon, platform::MessageBoxIcon::Error);
    EXPECT_FALSE(windows.GetState().exists);
    EXPECT_EQ(windows.GetState().created, 0);
}

TEST_F(ShellTest, WindowThatCannotBeMadeFailsTheStart)
{
    windows.FailNextCreate("no display");
    EXPECT_EQ(Start(), nullptr);
    ASSERT_EQ(boxes.Shown().size(), 1u);
    // The reason, and what the player can do.
    EXPECT_EQ(boxes.Shown()[0].text, texts::NoWindow(L"no display"));
    EXPECT_NE(boxes.Shown()[0].text.find(L"its window cannot be opened (no display)"), std::wstring::npos);
    EXPECT_EQ(boxes.Shown()[0].icon, platform::MessageBoxIcon::Error);
    EXPECT_NE(LogText().find("vorn::WinApplication::Init(). Unable create window: The game cannot start: its window "
                             "cannot be opened (no display)"),
              std::string::npos);
}

TEST_F(ShellTest, LogThatCannotBeCreatedWarnsAndStartGoesOn)
{
    // A folder where the log file belongs.
    dir.Write("appdata/vorn.log/x", "");
    WinApplication* const app = Start();
    ASSERT_NE(app, nullptr);
    ASSERT_EQ(boxes.Shown().size(), 1u);
    EXPECT_EQ(boxes.Shown()[0].text,
              L"Unable create log file: " + (dir.Path() / "appdata" / "vorn.log").wstring());
    EXPECT_EQ(boxes.Shown()[0].caption, L"Shell Title Warning!");
    EXPECT_EQ(boxes.Shown()[0].icon, platform::MessageBoxIcon::Warning);
    EXPECT_TRUE(windows.GetState().exists);
}

TEST_F(ShellTest, ShutdownTwiceStopsTheLogOnce)
{
    WinApplication* const app = Start();
    ASSERT_NE(app, nullptr);
    app->Shutdown();
    app->Shutdown();
    DestroyApplication();
    const std::string log = LogText();
    EXPECT_EQ(Count(log, "vorn Engine stopped"), 1u);
    EXPECT_EQ(Count(log, "=/LOG>"), 1u);
    EXPECT_FALSE(windows.GetState().exists);
    EXPECT_EQ(IApplication::GetInstance(), nullptr);
}

TEST_F(ShellTest, FirstStepIsZeroThenTheMeasuredFrame)
{
    ASSERT_NE(Start(), nullptr);
    game.updateCost = 12.0;
    game.renderCost = 8.0;
    game.updateResult = [](int frame) { return frame < 3; };
    EXPECT_EQ(RunApplication(), 1);
    ASSERT_EQ(game.steps.size(), 4u);
    EXPECT_EQ(game.steps[0], 0.0f);
    EXPECT_FLOAT_EQ(game.steps[1], 0.020f);
    EXPECT_FLOAT_EQ(game.steps[2], 0.020f);
    // The last frame ended the run in Update, so it drew nothing.
    EXPECT_FLOAT_EQ(game.steps[3], 0.020f);
    EXPECT_EQ(game.renders, 3);
    EXPECT_EQ(game.closeRequests, 1);
    EXPECT_FALSE(windows.GetState().exists);
}

TEST_F(ShellTest, RenderFailureEndsTheRunToo)
{
    ASSERT_NE(Start(), nullptr);
    game.renderResult = false;
    EXPECT_EQ(RunApplication(), 1);
    EXPECT_EQ(game.steps.size(), 1u);
    EXPECT_EQ(game.renders, 1);
}

TEST_F(ShellTest, RefusedCloseKeepsUpdatingWithoutDrawingAndAsksAgain)
{
    ASSERT_NE(Start(), nullptr);
    game.updateResult = [](int frame) { return frame < 2; };
    game.closeAnswer = [](int request) { return request >= 4; };
    EXPECT_EQ(RunApplication(), 1);
    // Frames 0 and 1 draw; frame 2 ends the run and is refused three times.
    EXPECT_EQ(game.steps.size(), 6u);
    EXPECT_EQ(game.renders, 2);
    EXPECT_EQ(game.closeRequests, 4);
    EXPECT_EQ(Count(LogText(), "vorn Engine stopped"), 1u);
}

TEST_F(ShellTest, WindowClosedByTheUserEndsWithZero)
{
    ASSERT_NE(Start(), nullptr);
    windows.Push(WindowEventKind::Close, 2);
    EXPECT_EQ(RunApplication(), 0);
    EXPECT_EQ(game.steps.size(), 2u);
    EXPECT_EQ(game.closeRequests, 1);
    EXPECT_FALSE(windows.GetState().exists);
}

TEST_F(ShellTest, CloseTheGameRefusesKeepsRunning)
{
    ASSERT_NE(Start(), nullptr);
    game.closeAnswer = [](int request) { return request >= 2; };
    windows.Push(WindowEventKind::Close, 1);
    windows.Push(WindowEventKind::Close, 3);
    EXPECT_EQ(RunApplication(), 0);
    EXPECT_EQ(game.steps.size(), 4u);
    EXPECT_EQ(game.closeRequests, 2);

    // Forced, the game is not asked.
    DestroyApplication();
    ShellGameLoop other;
    other.closeAnswer = [](int) { return false; };
    windows.Push(platform::WindowEvent{WindowEventKind::Close, true});
    ASSERT_NE(Start(), nullptr);
    EXPECT_EQ(RunApplication(), 0);
    EXPECT_EQ(other.closeRequests, 0);
}

// A termination request (a signal): the game saves and tells as at any close,
// but the box it shows is only logged and written out, nothing waits for an
// answer, and a refusal does not keep the window.
TEST_F(ShellTest, TerminationClosesWithoutWaitingForAnAnswer)
{
    ASSERT_NE(Start(), nullptr);
    game.closeAnswer = [](int) {
        IMsgBox::GetInstance()->Show(L"The game could not be saved.", MSGBOX_ERROR);
        return false;
    };
    platform::WindowEvent terminate{WindowEventKind::Close};
    terminate.terminate = true;
    windows.Push(terminate, 2);
    EXPECT_EQ(RunApplication(), 0);
    EXPECT_EQ(game.closeRequests, 1);
    EXPECT_FALSE(windows.GetState().exists);
    EXPECT_TRUE(boxes.Shown().empty()) << "no box that waits";
    EXPECT_EQ(Count(LogText(), "nobody is asked: Shell Title Error! The game could not be saved."), 1u) << LogText();
}

TEST_F(ShellTest, InactiveRunsNoFramesAndWaits)
{
    WinApplication* const app = Start();
    ASSERT_NE(app, nullptr);
    windows.Push(WindowEventKind::Deactivate, 2);
    windows.Push(WindowEventKind::SetCursor);
    windows.Push(WindowEventKind::Minimise);
    windows.Push(WindowEventKind::Restore);
    windows.Push(WindowEventKind::Close, 3);
    EXPECT_EQ(RunApplication(), 0);
    // Two frames before, three after; none while inactive.
    EXPECT_EQ(game.steps.size(), 5u);
    EXPECT_EQ(windows.Waits(), 3);
    EXPECT_EQ(game.activations, (std::vector<bool>{false, true}));
    EXPECT_EQ(windows.GetState().raised, 1);
}

// Without a window manager nothing gives the window the focus back: a press
// in the paused window resumes it and asks for the focus; a press while
// running changes nothing.
TEST_F(ShellTest, PressInThePausedWindowResumesIt)
{
    ASSERT_NE(Start(), nullptr);
    windows.Push(WindowEventKind::Press, 1);
    windows.Push(WindowEventKind::Deactivate, 1);
    windows.Push(WindowEventKind::Press);
    windows.Push(WindowEventKind::Close, 2);
    EXPECT_EQ(RunApplication(), 0);
    EXPECT_EQ(game.activations, (std::vector<bool>{false, true}));
    EXPECT_EQ(windows.GetState().raised, 1);
    // One wait, for the press; two frames before it, two after.
    EXPECT_EQ(windows.Waits(), 1);
    EXPECT_EQ(game.steps.size(), 4u);
}

// A window that loses the focus draws once more, with the pause on it; a
// full-screen one stays on the desktop when another window takes the focus,
// so it does too.
class ShellDeactivationTest : public ShellTest, public testing::WithParamInterface<bool>
{
};

TEST_P(ShellDeactivationTest, DrawsOnceMore)
{
    ShellGraphics graphics;
    graphics.fullScreen = GetParam();
    ASSERT_NE(Start(), nullptr);
    windows.Push(WindowEventKind::Deactivate, 1);
    windows.Push(WindowEventKind::Activate);
    windows.Push(WindowEventKind::Close, 1);
    EXPECT_EQ(RunApplication(), 0);
    EXPECT_EQ(windows.GetState().invalidated, 1);
    // Two frames and the repaint.
    EXPECT_EQ(game.steps.size(), 2u);
    EXPECT_EQ(game.renders, 3);
}

INSTANTIATE_TEST_SUITE_P(WindowedAndFullScreen, ShellDeactivationTest, testing::Bool(),
                         [](const testing::TestParamInfo<bool>& info)
                         { return info.param ? "FullScreen" : "Windowed"; });

// A close asked for while the game answers a window's event in work in C (a
// focus hook that does not end) is watched as a frame is: the process ends,
// unsaved, in the frame's bound. In a child of its own, since the watch ends it.
class ShellCloseWatchTest : public ShellTest
{
};

TEST_F(ShellCloseWatchTest, WorkBetweenFramesIsWatchedAsAFrame)
{
    constexpr int kEndedBusy = 7;
    const auto start = std::chrono::steady_clock::now();
    const int code = RunInChild([this] {
        platform::StartCloseWatch();
        platform::SetCloseBounds(platform::CloseBounds{0.3, 30.0, 30.0, 30.0});
        if (Start() == nullptr)
            std::_Exit(1);
        platform::SetBusyCloseHandler(nullptr, kEndedBusy);
        game.activated = [](bool active)
        {
            if (active)
                return;
            ::raise(SIGTERM);
            timespec now{};
            const auto seconds = [&now]
            {
                clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
                return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) * 1e-9;
            };
            const double end = seconds() + 60.0;
            while (seconds() < end)
            {
            }
        };
        windows.Push(WindowEventKind::Deactivate, 1);
        RunApplication();
    });
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    EXPECT_EQ(code, kEndedBusy);
    // Far below the minute the hook would take; the margin is for sanitizers and load.
    EXPECT_LT(seconds, 20.0);
}

TEST_F(ShellTest, FullScreenBehindOtherWindowsStartsInactive)
{
    ShellGraphics graphics;
    graphics.fullScreen = true;
    windows.SetForeground(false);
    ASSERT_NE(Start(), nullptr);
    windows.Push(WindowEventKind::Activate);
    windows.Push(WindowEventKind::Close, 1);
    EXPECT_EQ(RunApplication(), 0);
    EXPECT_EQ(game.activations, (std::vector<bool>{false, true}));
    // One wait for the repaint, one for the activation.
    EXPECT_EQ(windows.Waits(), 2);
    EXPECT_EQ(game.steps.size(), 1u);
    // The inactive start draws its pause once, as any focus loss does.
    EXPECT_EQ(windows.GetState().invalidated, 1);
}

TEST_F(ShellTest, WaitThatCanNeverEndStopsTheLoop)
{
    ASSERT_NE(Start(), nullptr);
    windows.Push(WindowEventKind::Deactivate);
    EXPECT_EQ(RunApplication(), 0);
    EXPECT_EQ(game.steps.size(), 0u);
}

TEST_F(ShellTest, PaintDrawsAndDestroyEndsTheRun)
{
    ASSERT_NE(Start(), nullptr);
    windows.Push(WindowEventKind::Paint);
    windows.Push(WindowEventKind::Destroy, 1);
    EXPECT_EQ(RunApplication(), 0);
    EXPECT_EQ(game.renders, 2);
    EXPECT_EQ(game.closeRequests, 0);
    EXPECT_EQ(Count(LogText(), "vorn Engine stopped"), 1u);
}

TEST_F(ShellTest, CursorFollowsTheGraphicsServer)
{
    int arrow = 0;
    struct
    {
        bool graphics;
        bool active;
        bool fullScreen;
        bool shown;
        bool hasCursor;
        int32_t x;
        int32_t y;
        bool result;
        bool visible; // what the window shows afterwards
        bool ours;    // the game's cursor, not the system's arrow
    } const cases[] = {
        {false, true, false, true, true, 10, 10, false, true, false},
        {true, false, false, true, true, 10, 10, false, true, false},
        {true, true, false, true, true, 10, 10, true, true, true},
        {true, true, false, true, true, 799, 599, true, true, true},
        {true, true, false, true, true, 800, 10, false, true, false},
        {true, true, false, true, true, 10, -1, false, true, false},
        {true, true, true, true, true, 800, 10, true, true, true},
        {true, true, false, true, false, 10, 10, false, true, false},
        {true, true, false, false, true, 10, 10, true, false, false},
    };
    WinApplication* const app = Start();
    ASSERT_NE(app, nullptr);
    for (const auto& c : cases)
    {
        std::unique_ptr<ShellGraphics> graphics;
        if (c.graphics)
        {
            graphics = std::make_unique<ShellGraphics>();
            graphics->fullScreen = c.fullScreen;
            graphics->cursorShown = c.shown;
            graphics->cursor = c.hasCursor ? &arrow : nullptr;
        }
        app->SetActive(c.active);
        windows.SetCursorPosition(c.x, c.y);
        windows.SetDefaultCursor();
        const int handled = app->WndProc(platform::WindowEvent{WindowEventKind::SetCursor});
        EXPECT_EQ(handled, c.result ? 1 : 0) << c.x << "," << c.y;
        EXPECT_EQ(windows.GetState().cursorShown, c.visible) << c.x << "," << c.y;
        EXPECT_EQ(windows.GetState().cursor == &arrow, c.ours) << c.x << "," << c.y;
        EXPECT_EQ(windows.GetState().defaultCursor, !c.result) << c.x << "," << c.y;
    }
}

// What the graphics server calls after a cursor change, knowing only the interface:
// handled as the window system's own cursor request.
TEST_F(ShellTest, RefreshCursorThroughTheInterfaceSetsTheGameOrTheDefaultCursor)
{
    int arrow = 0;
    ASSERT_NE(Start(), nullptr);
    ShellGraphics graphics;
    graphics.cursor = &arrow;
    IApplication* const shell = IApplication::GetInstance();
    ASSERT_NE(shell, nullptr);
    shell->SetActive(true);

    windows.SetCursorPosition(10, 10);
    windows.SetDefaultCursor();
    shell->RefreshCursor();
    EXPECT_EQ(windows.GetState().cursor, &arrow);
    EXPECT_FALSE(windows.GetState().defaultCursor);

    windows.SetCursorPosition(900, 10); // over the border: the window system's arrow
    shell->RefreshCursor();
    EXPECT_TRUE(windows.GetState().defaultCursor);
}

TEST_F(ShellTest, EntryPointAnswersOneWhenAStepFailsAndAlwaysCleansUp)
{
    struct
    {
        bool create;
        bool otherInstance;
        bool fileSystem;
        bool init;
        int exitCode;
        bool initCalled;
    } const cases[] = {
        {false, false, true, true, 1, false}, {true, true, true, true, 1, false},
        {true, false, false, true, 1, false}, {true, false, true, false, 1, true},
        {true, false, true, true, 1, true}, // the game ends the run
    };
    for (const auto& c : cases)
    {
        if (!c.fileSystem)
            core.reset();
        platform::InstanceLock other;
        if (c.otherInstance)
        {
            ASSERT_EQ(other.Acquire((dir.Path() / "xdg").wstring(), preferences.appName),
                      platform::InstanceLock::Result::Acquired);
        }
        game.updateResult = [](int) { return false; };

        bool initCalled = false;
        int destroyed = 0;
        GameStages stages;
        stages.create = [&]() { return c.create; };
        stages.init = [&]()
        {
            initCalled = true;
            return c.init;
        };
        stages.destroy = [&]() { ++destroyed; };
        EXPECT_EQ(ApplicationMain(stages, nullptr, "", SHOW_NORMAL), c.exitCode);
        EXPECT_EQ(initCalled, c.initCalled);
        EXPECT_EQ(destroyed, 1);
        EXPECT_EQ(IApplication::GetInstance(), nullptr);
        EXPECT_FALSE(windows.GetState().exists);
        if (!core)
            MakeFileSystem();
    }
    // Another instance running: no window was ever made, nothing was logged.
    EXPECT_EQ(Count(LogText(), "<LOG/="), 2u);
}

TEST_F(ShellTest, SecondStartRaisesTheFirstWindow)
{
    WinApplication* const app = Start();
    ASSERT_NE(app, nullptr);
    app->SetActive(false);
    windows.Minimise();
    const int raisedBefore = windows.GetState().raised;

    // The second start finds the lock taken and asks the first to come forward.
    windows.SetBlockingWaits(true);
    {
        platform::InstanceLock second;
        EXPECT_EQ(second.Acquire((dir.Path() / "xdg").wstring(), preferences.appName),
                  platform::InstanceLock::Result::HeldElsewhere);
    }
    EXPECT_TRUE(platform::InstanceLock::RequestRaise((dir.Path() / "xdg").wstring(), preferences.appName));
    platform::WindowEvent event;
    ASSERT_TRUE(windows.WaitEvent(event));
    ASSERT_EQ(event.kind, WindowEventKind::RaiseRequest);
    app->WndProc(event);
    EXPECT_FALSE(windows.GetState().minimised);
    EXPECT_EQ(windows.GetState().raised, raisedBefore + 1);

    // The lock goes with the application.
    DestroyApplication();
    platform::InstanceLock next;
    EXPECT_EQ(next.Acquire((dir.Path() / "xdg").wstring(), preferences.appName),
              platform::InstanceLock::Result::Acquired);
}

TEST(CalcWindowRectTest, ShrinksToTheWorkAreaAndCentres)
{
    struct
    {
        platform::WindowRect work;
        platform::WindowFrame frame;
        int32_t width;
        int32_t height;
        platform::WindowRect result;
    } const cases[] = {
        // Fits: the game size plus the frame, centred (odd halves truncated).
        {{0, 0, 1920, 1040}, {3, 26, 3, 3}, 1024, 768, {445, 122, 1030, 797}},
        {{100, 50, 1001, 701}, {0, 0, 0, 0}, 640, 480, {281, 161, 640, 480}},
        // Too wide and too high: one scale for both, the aspect kept, the frame within the work area.
        {{0, 0, 800, 600}, {1, 1, 0, 0}, 1024, 768, {1, 0, 799, 600}},
        {{0, 0, 100, 100}, {0, 0, 0, 0}, 1024, 768, {0, 13, 100, 75}},
        // Smaller than the frame: the frame alone; -1 / 2 rounds toward zero.
        {{0, 0, 4, 20}, {3, 26, 3, 3}, 640, 480, {0, -4, 6, 29}},
        // No game size: nothing to scale.
        {{0, 0, 800, 600}, {0, 0, 0, 0}, 0, 0, {400, 300, 0, 0}},
    };
    for (const auto& c : cases)
    {
        const platform::WindowRect r = platform::FitWindowToWorkArea(c.work, c.frame, c.width, c.height);
        EXPECT_EQ(r, c.result) << c.work.width << "x" << c.work.height << " -> " << r.x << "," << r.y << " "
                               << r.width << "x" << r.height;
    }
}

} // namespace
} // namespace vorn::test
