#include "platform/sdl/SdlCursorSystem.h"

#include "platform/sdl/SdlWindowSystem.h"
#include "tests/support/OffscreenProcess.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

namespace vorn::platform
{
namespace
{

const uint8_t kPixels[2 * 2 * 4] = {255, 0, 0, 255, 0, 255, 0, 255, 0, 0, 255, 255, 0, 0, 0, 0};

// SDL keeps process-wide state, so each case runs in a process of its own that
// ends at once: the display libraries keep blocks the leak checker would report.

TEST(SdlCursorSystem, WithoutCursorSupportEveryCursorIsNull)
{
    const auto run = []() -> std::string
    {
        SdlWindowSystem windows;
        WindowDesc desc;
        desc.openGL = false;
        bool ok = windows.CreateWindow(desc);
        {
            SdlCursorSystem cursors;
            ok = ok && cursors.CreateColorCursor(kPixels, 2, 2, 1, 1) == nullptr &&
                 cursors.GetSystemCursor(SystemCursor::Hand) == nullptr;
            cursors.SetCursor(nullptr);
            cursors.FreeCursor(nullptr);
        }
        windows.DestroyWindow();
        return ok ? "" : "cursors wrong";
    };
    test::ExpectInOffscreenChild("cursors ok", run);
}

// On a real X server (Xvfb): cursors are made, the system's are shared, and the
// cursor system stays usable after the window is gone.
// The test runs itself again under xvfb-run; that second run does the work.
TEST(SdlCursorSystem, OnXCursorsOutliveTheWindow)
{
    if (std::getenv("VORN_CURSOR_TEST_ON_X") == nullptr)
    {
        const std::string self = std::filesystem::read_symlink("/proc/self/exe").string();
        const std::string command = "xvfb-run -a env VORN_CURSOR_TEST_ON_X=1 SDL_VIDEODRIVER=x11 '" + self +
                                    "' --gtest_filter=SdlCursorSystem.OnXCursorsOutliveTheWindow";
        ASSERT_EQ(std::system(command.c_str()), 0) << "needs xvfb-run (scripts/deps installs it)";
        return;
    }

    const char* failure = nullptr;
    {
        SdlWindowSystem windows;
        WindowDesc desc;
        desc.openGL = false;
        SdlCursorSystem cursors;
        if (!windows.CreateWindow(desc))
            failure = "no window";
        const CursorHandle colour = cursors.CreateColorCursor(kPixels, 2, 2, 1, 0);
        const CursorHandle hand = cursors.GetSystemCursor(SystemCursor::Hand);
        if (failure == nullptr && colour == nullptr)
            failure = "no colour cursor";
        else if (failure == nullptr &&
                 (hand == nullptr || cursors.GetSystemCursor(SystemCursor::Hand) != hand))
            failure = "the hand is not one shared cursor";
        else if (failure == nullptr && cursors.CreateColorCursor(kPixels, 2, 2, 2, 0) != nullptr)
            failure = "a hot spot outside the image was taken";
        windows.SetCursor(colour);
        windows.DestroyWindow();
        // The window stopped its use of SDL's video; the cursor system holds its
        // own, so its cursors live on and it can still make more.
        const CursorHandle later = cursors.CreateColorCursor(kPixels, 2, 2, 0, 0);
        if (failure == nullptr && later == nullptr)
            failure = "no cursor without the window";
        cursors.SetCursor(colour);
        cursors.SetCursor(hand);
        cursors.FreeCursor(colour);
        cursors.FreeCursor(later);
    }
    test::ExitWithReport(failure == nullptr ? "" : failure, "cursors ok");
}

} // namespace
} // namespace vorn::platform
