#include "platform/sdl/SdlWindowSystem.h"

#include "tests/support/OffscreenProcess.h"

#include <gtest/gtest.h>

#include <string>

namespace vorn::platform
{
namespace
{

// A full-screen start waits while its window is not in front; on SDL's
// offscreen driver nothing ever gives the focus, so its window is in front.
TEST(SdlWindowSystemTest, TheOffscreenWindowIsInFrontInAWindowAndOnTheWholeScreen)
{
    const auto run = []() -> std::string
    {
        SdlWindowSystem windows;
        if (windows.IsForeground())
            return "in front without a window";
        for (const bool fullScreen : {false, true})
        {
            WindowDesc desc;
            desc.openGL = false;
            desc.fullScreen = fullScreen;
            if (!windows.CreateWindow(desc))
                return "no window: " + windows.LastError();
            windows.Show();
            if (!windows.IsForeground())
                return fullScreen ? "the full-screen window is not in front" : "the window is not in front";
            windows.DestroyWindow();
        }
        return "";
    };
    test::ExpectInOffscreenChild("in front", run);
}

} // namespace
} // namespace vorn::platform
