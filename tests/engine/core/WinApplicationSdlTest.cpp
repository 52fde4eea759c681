/*
 * Runs the shell on the real SDL window system in an offscreen child process. The game's update
 * counts the frames that see a window with a native handle and ends the run on the tenth. The
 * lambda then checks the exit code, the frame and draw counts, that the window is gone, that no
 * box was shown and that the log stopped once. It returns an empty string on success or text
 * naming the first failure, and that result is checked from the child.
 */
#include "tests/engine/core/ShellFixture.h"

#include "platform/window/WindowSystem.h"
#include "tests/support/OffscreenProcess.h"

#include <gtest/gtest.h>

#include <string>

namespace vorn::test
{
namespace
{

// The real window on SDL, on its offscreen driver, so that no display is needed,
// in a child process.
TEST_F(ShellTest, RealWindowRunsFrames)
{
    const auto run = [this]() -> std::string
    {
        platform::SetWindowSystem(nullptr);

        int framesWithWindow = 0;
        game.updateResult = [&](int frame)
        {
            if (platform::WindowSystem().HasWindow() && platform::WindowSystem().GetNativeHandle() != nullptr)
                ++framesWithWindow;
            // Frames 0 to 8 return true and frame 9 returns false, so there are ten steps; the
            // last ends the run in Update, so only nine are drawn.
            return frame < 9;
        };
        WinApplication* const app = Start();
        // The window system's last error is put in the message so a failed start shows its cause.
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
        // After the run the window must already be destroyed, not left for teardown.
        if (platform::WindowSystem().HasWindow())
            return "the window is still there";
        if (!boxes.Shown().empty())
            return "a message box was shown";
        if (Count(LogText(), "vorn Engine stopped") != 1u)
            return "the log was not stopped once";
        // Every check passed.
        return "";
    };
    ExpectInOffscreenChild("window ok", run);
}

} // namespace
} // namespace vorn::test
