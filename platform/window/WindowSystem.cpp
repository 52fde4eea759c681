/*
 * Chooses the window system the process uses and works out where a window goes in the work area.
 * WindowSystem answers the installed backend, else an SDL one made on first use; SetWindowSystem
 * swaps it with a release store that pairs with the acquire load, so a backend installed on one
 * thread is seen fully built on another.
 */
#include "platform/window/WindowSystem.h"

#include "platform/sdl/SdlWindowSystem.h"

#include <algorithm>
#include <atomic>

namespace vorn::platform
{

namespace
{

std::atomic<IWindowSystem*> g_installedWindows{nullptr};

IWindowSystem& PDefaultWindows()
{
    // Never destroyed: SDL is shut down when the window goes, not at exit.
    static SdlWindowSystem* const system = new SdlWindowSystem();
    return *system;
}

} // namespace

WindowRect FitWindowToWorkArea(const WindowRect& workArea, const WindowFrame& frame, int32_t width,
                               int32_t height)
{
    // The frame around the rectangle {0, 0, -1, -1}.
    int32_t left = -frame.left;
    int32_t top = -frame.top;
    int32_t right = -1 + frame.right;
    int32_t bottom = -1 + frame.bottom;
    // The frame's own pixels: the empty rectangle's edges are both inside it.
    const int32_t frameWidth = right - left + 1;
    const int32_t frameHeight = bottom - top + 1;

    float scale = 1.0f;
    if (width > 0 && height > 0)
    {
        // Example: a frame of 4, 30, 4, 4 is 8 x 34 pixels; a 1920 x 1040 work area and a 2000 x
        // 1000 client give min(1912 / 2000, 1006 / 1000) = 0.956.
        scale = std::min(static_cast<float>(workArea.width - frameWidth) / static_cast<float>(width),
                         static_cast<float>(workArea.height - frameHeight) / static_cast<float>(height));
        // A work area smaller than the frame gives a negative scale, clamped to 0, so only the
        // frame is left.
        scale = std::max(0.0f, std::min(scale, 1.0f));
    }
    right += static_cast<int32_t>(static_cast<float>(width) * scale);
    bottom += static_cast<int32_t>(static_cast<float>(height) * scale);

    const int32_t newLeft = workArea.x + (workArea.width - (right - left)) / 2;
    const int32_t newTop = workArea.y + (workArea.height - (bottom - top)) / 2;
    right += newLeft - left;
    bottom += newTop - top;
    left = newLeft;
    top = newTop;
    // The edges are inclusive, hence the added 1 for width and height.
    return WindowRect{left, top, right - left + 1, bottom - top + 1};
}

IWindowSystem& WindowSystem()
{
    IWindowSystem* const installed = g_installedWindows.load(std::memory_order_acquire);
    return installed != nullptr ? *installed : PDefaultWindows();
}

void SetWindowSystem(IWindowSystem* system)
{
    g_installedWindows.store(system, std::memory_order_release);
}

} // namespace vorn::platform
