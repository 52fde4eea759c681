#include "platform/sdl/SdlWindowSystem.h"

#include "tests/support/OffscreenProcess.h"

#include <SDL.h>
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

// A window asked to stay on top does so only in full screen and while it has
// the focus: in a window, or once the player has switched to another window,
// that window must be able to come to the front.
TEST(SdlWindowSystemTest, OnlyAFocusedFullScreenWindowKeepsAboveTheOthers)
{
    const auto run = []() -> std::string
    {
        SdlWindowSystem windows;
        const auto focus = [&windows](const Uint8 change)
        {
            SDL_Event event{};
            event.type = SDL_WINDOWEVENT;
            event.window.event = change;
            event.window.windowID = SDL_GetWindowID(static_cast<SDL_Window*>(windows.GetNativeHandle()));
            SDL_PushEvent(&event);
            WindowEvent out;
            while (windows.PollEvent(out))
            {
            }
        };
        for (const bool fullScreen : {false, true})
        {
            WindowDesc desc;
            desc.openGL = false;
            desc.fullScreen = fullScreen;
            desc.topmost = true;
            if (!windows.CreateWindow(desc))
                return "no window: " + windows.LastError();
            windows.Show();
            windows.Restore();
            if (windows.IsKeptAbove() != fullScreen)
                return fullScreen ? "the full-screen window does not keep above" : "a window keeps above";
            focus(SDL_WINDOWEVENT_FOCUS_LOST);
            if (windows.IsKeptAbove())
                return "a window without the focus keeps above";
            focus(SDL_WINDOWEVENT_FOCUS_GAINED);
            if (windows.IsKeptAbove() != fullScreen)
                return "the focus back does not restore what was asked";
            windows.DestroyWindow();
        }
        // Switched out of full screen, the window lets go.
        WindowDesc desc;
        desc.openGL = false;
        desc.fullScreen = true;
        desc.topmost = true;
        if (!windows.CreateWindow(desc))
            return "no window: " + windows.LastError();
        SDL_SetWindowFullscreen(static_cast<SDL_Window*>(windows.GetNativeHandle()), 0);
        windows.Restore();
        if (windows.IsKeptAbove())
            return "a window switched out of full screen keeps above";
        windows.DestroyWindow();
        return "";
    };
    test::ExpectInOffscreenChild("kept above", run);
}

} // namespace
} // namespace vorn::platform
