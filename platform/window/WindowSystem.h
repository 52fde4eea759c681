#pragma once

#include <cstdint>
#include <string>

// The application's one top-level window and its event queue. The shell asks
// for events one at a time: without waiting while it runs frames, waiting while
// it is inactive. Which backend serves them (SDL, or the scripted headless one)
// is decided here and nowhere else.
namespace vorn::platform
{

// What the shell consumes of the window system.
enum class WindowEventKind
{
    None,
    Activate,     // the application came to the front
    Deactivate,   // it lost the front
    Minimise,     // the window was minimised
    Restore,      // the window was restored
    Close,        // a request to close the window
    Destroy,      // the window is gone
    Paint,        // the window's contents must be drawn again
    SetCursor,    // the cursor is to be set again (it moved, or entered the window)
    RaiseRequest, // another start of the program asks this one to come to the front
    Press,        // a mouse button or a key went down in the window
    Quit,         // the last event of a run: the loop ends
};

struct WindowEvent
{
    WindowEventKind kind = WindowEventKind::None;
    // Close: true closes without asking the game.
    bool forced = false;
    // Close: a termination request (a signal, the session ending). The game
    // still saves and tells, but nobody answers and the window goes.
    bool terminate = false;
    // Close: the window was destroyed under the game; nothing more shows.
    bool windowLost = false;
};

struct WindowRect
{
    int32_t x = 0;
    int32_t y = 0;
    int32_t width = 0;
    int32_t height = 0;

    bool operator==(const WindowRect& o) const
    {
        return x == o.x && y == o.y && width == o.width && height == o.height;
    }
};

// The window decorations around the client area, in pixels.
struct WindowFrame
{
    int32_t left = 0;
    int32_t top = 0;
    int32_t right = 0;
    int32_t bottom = 0;

    bool operator==(const WindowFrame& o) const
    {
        return left == o.left && top == o.top && right == o.right && bottom == o.bottom;
    }
    bool operator!=(const WindowFrame& o) const { return !(*this == o); }
};

// The outer rectangle of a window whose client is width x height: shrunk to fit
// the work area with its frame (one scale for both sides, never enlarged) and
// centred in it. A work area smaller than the frame leaves the frame alone.
WindowRect FitWindowToWorkArea(const WindowRect& workArea, const WindowFrame& frame, int32_t width,
                               int32_t height);

struct WindowDesc
{
    std::wstring title;
    bool fullScreen = false;
    // Kept in front of other windows while in full screen and focused.
    bool topmost = false;
    // Whether the screen saver and monitor power saving may start while the window exists.
    bool allowScreenSaver = true;
    // Made able to carry an OpenGL context.
    bool openGL = true;
};

// The cursor the window shows.
using CursorHandle = void*;

class IWindowSystem
{
public:
    virtual ~IWindowSystem() = default;

    // Creates the window hidden, at the system's choice of place; false (with
    // the reason in LastError) when no window can be made.
    virtual bool CreateWindow(const WindowDesc& desc) = 0;
    // Destroys the window; nothing when there is none.
    virtual void DestroyWindow() = 0;
    virtual bool HasWindow() const = 0;
    // The decorations the system puts around the window: known only once it exists.
    virtual WindowFrame GetFrame() const = 0;
    // Places the window so that its outer rectangle (decorations included) is rect.
    virtual void SetOuterRect(const WindowRect& rect) = 0;
    virtual void Show() = 0;
    virtual void Minimise() = 0;
    // Shows the window normally (restored from minimised).
    virtual void Restore() = 0;
    // Brings the window to the front and gives it the input focus.
    virtual void Raise() = 0;
    virtual bool IsForeground() const = 0;
    virtual void SetTitle(const std::wstring& title) = 0;
    // The window's contents are to be drawn again: a Paint event follows.
    virtual void Invalidate() = 0;

    // The desktop without task bars and panels, and the whole display that holds
    // the point (0, 0); false when there is no display.
    virtual bool GetWorkArea(WindowRect& out) const = 0;
    virtual bool GetDisplayRect(WindowRect& out) const = 0;

    // The cursor position relative to the window's client area.
    virtual bool GetCursorPosition(int32_t& x, int32_t& y) const = 0;
    // Shows the given cursor; a null handle hides the cursor.
    virtual void SetCursor(CursorHandle cursor) = 0;
    // Shows the system's arrow.
    virtual void SetDefaultCursor() = 0;

    // The clipboard's text. Setting replaces what it held (an empty text leaves
    // it empty); reading answers empty when it holds no text or cannot be read.
    virtual void SetClipboardText(const std::wstring& text) = 0;
    virtual std::wstring GetClipboardText() const = 0;

    // Takes the next event without waiting; false when there is none.
    virtual bool PollEvent(WindowEvent& out) = 0;
    // Waits for the next event.
    virtual bool WaitEvent(WindowEvent& out) = 0;
    // Queues an event behind those already waiting. Safe from any thread.
    virtual void PostEvent(const WindowEvent& event) = 0;

    // The native window (an SDL_Window* for the SDL backend); null when there is none.
    virtual void* GetNativeHandle() const = 0;
    virtual std::string LastError() const = 0;
    // The last CreateWindow failed for want of a display anyone can see.
    virtual bool NoDisplay() const { return false; }
};

// The window system the process uses: the SDL one unless another was installed.
IWindowSystem& WindowSystem();
// Installs a backend (tests install the headless one); null goes back to SDL.
void SetWindowSystem(IWindowSystem* system);

} // namespace vorn::platform
