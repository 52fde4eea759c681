#include "tests/engine/core/ShellFixture.h"

#include "platform/window/WindowSystem.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>

namespace vorn::test
{
namespace
{

// The real window on SDL, on its offscreen driver, so that no display is needed.
// It runs in a child process: SDL and the OpenGL driver it loads keep process-wide
// state (and the driver a block it never frees), none of which should reach the
// other tests. The child reports what went wrong on stderr and in its exit code.
TEST_F(ShellTest, RealWindowRunsFrames)
{
    GTEST_FLAG_SET(death_test_style, "fast");
    const auto run = [this]() -> std::string
    {
        setenv("SDL_VIDEODRIVER", "offscreen", 1);
        platform::SetWindowSystem(nullptr);

        int framesWithWindow = 0;
        game.updateResult = [&](int frame)
        {
            if (platform::WindowSystem().HasWindow() && platform::WindowSystem().GetNativeHandle() != nullptr)
                ++framesWithWindow;
            return frame < 9;
        };
        WinApplication* const app = Start();
        if (app == nullptr)
            return "no application: " + platform::WindowSystem().LastError();
        if (app->GetHWnd() == nullptr)
            return "no window";
        app->SetWindowTitle(L"Marrowfield \u00C9");

        if (RunApplication() != 1)
            return "the run did not end with 1";
        if (game.steps.size() != 10u || framesWithWindow != 10 || game.renders != 9)
            return "frames: " + std::to_string(game.steps.size()) + " with window " +
                   std::to_string(framesWithWindow) + ", drawn " + std::to_string(game.renders);
        if (platform::WindowSystem().HasWindow())
            return "the window is still there";
        if (!boxes.Shown().empty())
            return "a message box was shown";
        if (Count(LogText(), "vorn Engine stopped") != 1u)
            return "the log was not stopped once";
        return "";
    };
    EXPECT_EXIT(
        {
            const std::string failure = run();
            std::fprintf(stderr, "%s\n", failure.empty() ? "window ok" : failure.c_str());
            std::fflush(stderr);
            std::_Exit(failure.empty() ? 0 : 1);
        },
        testing::ExitedWithCode(0), "window ok");
}

} // namespace
} // namespace vorn::test
