#include "platform/sdl/SdlWindowSystem.h"

#include "platform/crash/CrashHandler.h"
#include "platform/fs/Files.h"
#include "platform/window/CloseWatch.h"
#include "platform/window/DisplayLoss.h"

#include <SDL.h>

#include <cstring>

namespace vorn::platform
{

namespace
{

// The size a window has between its creation and its placement (a window;
// full screen starts on the whole display).
constexpr int kInitialWidth = 640;
constexpr int kInitialHeight = 480;

// Lone surrogates and the file layer's escapes of stray bytes have no place in
// clipboard text: they become U+FFFD both ways.
bool PIsSurrogate(const wchar_t c)
{
    return c >= 0xD800 && c <= 0xDFFF;
}

std::string PClipboardToUtf8(std::wstring text)
{
    for (wchar_t& c : text)
        if (PIsSurrogate(c))
            c = 0xFFFD;
    return ToNativeName(text);
}

std::wstring PClipboardFromUtf8(const char* bytes)
{
    std::wstring text = FromNativeName(bytes);
    for (wchar_t& c : text)
        if (PIsSurrogate(c))
            c = 0xFFFD;
    return text;
}

// The drivers that show nothing to anyone.
bool PIsScreenless(const char* driver)
{
    return SDL_strcasecmp(driver, "offscreen") == 0 || SDL_strcasecmp(driver, "dummy") == 0;
}

// Named in SDL_VIDEODRIVER (one name or a list separated by commas).
bool PAskedFor(const char* driver)
{
    const char* const asked = SDL_GetHint(SDL_HINT_VIDEODRIVER);
    if (asked == nullptr)
        return false;
    const size_t length = std::strlen(driver);
    for (const char* at = asked; *at != '\0';)
    {
        const char* end = std::strchr(at, ',');
        const size_t size = end != nullptr ? static_cast<size_t>(end - at) : std::strlen(at);
        if (size == length && SDL_strncasecmp(at, driver, length) == 0)
            return true;
        if (end == nullptr)
            break;
        at = end + 1;
    }
    return false;
}

} // namespace

SdlWindowSystem::~SdlWindowSystem()
{
    DestroyWindow();
}

bool SdlWindowSystem::PStartVideo() const
{
    if (m_videoStarted.load())
        return true;
    // The shell ends the run itself when its window is closed.
    SDL_SetHint(SDL_HINT_QUIT_ON_LAST_WINDOW_CLOSE, "0");
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0)
    {
        m_noDisplay = true;
        return false;
    }
    // SDL falls back to a driver with no screen when the display cannot be
    // reached: a game nobody sees would hold the one-copy lock for ever.
    const char* const driver = SDL_GetCurrentVideoDriver();
    if (driver != nullptr && PIsScreenless(driver) && !PAskedFor(driver))
    {
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
        const char* const display = SDL_getenv("DISPLAY");
        const char* const wayland = SDL_getenv("WAYLAND_DISPLAY");
        std::string reason = "no display can be reached";
        if (display != nullptr && display[0] != '\0')
            reason += std::string(" at DISPLAY=") + display;
        if (wayland != nullptr && wayland[0] != '\0')
            reason += std::string(" at WAYLAND_DISPLAY=") + wayland;
        if ((display == nullptr || display[0] == '\0') && (wayland == nullptr || wayland[0] == '\0'))
            reason += " (neither DISPLAY nor WAYLAND_DISPLAY is set)";
        SDL_SetError("%s", reason.c_str());
        m_noDisplay = true;
        return false;
    }
    if (m_wakeEvent == 0)
    {
        const Uint32 type = SDL_RegisterEvents(1);
        m_wakeEvent = type == static_cast<Uint32>(-1) ? 0 : type;
    }
    m_videoStarted.store(true);
    return true;
}

void SdlWindowSystem::PStopVideo()
{
    if (!m_videoStarted.exchange(false))
        return;
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
}

bool SdlWindowSystem::CreateWindow(const WindowDesc& desc)
{
    DestroyWindow();
    m_noDisplay = false;
    if (!PStartVideo())
    {
        m_lastError = SDL_GetError();
        return false;
    }
    Uint32 flags = SDL_WINDOW_HIDDEN;
    if (desc.openGL)
        flags |= SDL_WINDOW_OPENGL;
    if (desc.fullScreen)
        flags |= SDL_WINDOW_FULLSCREEN_DESKTOP;
    // Only a full-screen window may keep above the others, and only while it
    // has the focus: a window the player switches to must come to the front.
    m_topmostAsked = desc.topmost;
    m_focused = true;
    if (desc.topmost && desc.fullScreen)
        flags |= SDL_WINDOW_ALWAYS_ON_TOP;
    // Full screen is made at the display's size and place: without a window
    // manager (or with one that ignores the request) nothing else resizes the
    // window, while SDL would scale the frame for the whole display.
    WindowRect place{SDL_WINDOWPOS_UNDEFINED, SDL_WINDOWPOS_UNDEFINED, kInitialWidth, kInitialHeight};
    if (desc.fullScreen && !GetDisplayRect(place))
        place = WindowRect{SDL_WINDOWPOS_UNDEFINED, SDL_WINDOWPOS_UNDEFINED, kInitialWidth, kInitialHeight};
    const std::string title = ToNativeName(desc.title);
    m_window = SDL_CreateWindow(title.c_str(), place.x, place.y, place.width, place.height, flags);
    if (m_window == nullptr)
    {
        m_lastError = SDL_GetError();
        PStopVideo();
        return false;
    }
    SetCrashWindow(m_window);
    WatchDisplayConnection();
    WatchWindow(m_window,
                []()
                {
                    // Closed as at a signal: the save is written without asking, and the
                    // frame in hand ends first.
                    WindowEvent close{WindowEventKind::Close};
                    close.terminate = true;
                    close.windowLost = true;
                    WindowSystem().PostEvent(close);
                    // A frame that met the loss in its middle gets a close's bounds.
                    NoteCloseAsked();
                });
    if (desc.allowScreenSaver)
        SDL_EnableScreenSaver();
    else
        SDL_DisableScreenSaver();
    m_keptAbove = desc.topmost && desc.fullScreen;
    return true;
}

void SdlWindowSystem::DestroyWindow()
{
    if (m_window != nullptr)
    {
        SetCrashWindow(nullptr);
        BeforeLostWindowIsDestroyed(m_window);
        SDL_DestroyWindow(m_window);
        m_window = nullptr;
    }
    PStopVideo();
}

WindowFrame SdlWindowSystem::GetFrame() const
{
    WindowFrame frame;
    if (m_window == nullptr)
        return frame;
    int top = 0, left = 0, bottom = 0, right = 0;
    // Unsupported by some drivers (and before the window manager has framed the
    // window): no frame then.
    if (SDL_GetWindowBordersSize(m_window, &top, &left, &bottom, &right) == 0)
        frame = WindowFrame{left, top, right, bottom};
    return frame;
}

void SdlWindowSystem::SetOuterRect(const WindowRect& rect)
{
    if (m_window == nullptr)
        return;
    const WindowFrame frame = GetFrame();
    const int width = rect.width - frame.left - frame.right;
    const int height = rect.height - frame.top - frame.bottom;
    SDL_SetWindowPosition(m_window, rect.x + frame.left, rect.y + frame.top);
    SDL_SetWindowSize(m_window, width > 0 ? width : 1, height > 0 ? height : 1);
}

void SdlWindowSystem::Show()
{
    if (m_window != nullptr)
        SDL_ShowWindow(m_window);
}

void SdlWindowSystem::Minimise()
{
    if (m_window != nullptr)
        SDL_MinimizeWindow(m_window);
}

void SdlWindowSystem::Restore()
{
    if (m_window == nullptr)
        return;
    SDL_ShowWindow(m_window);
    SDL_RestoreWindow(m_window);
    // Called after every switch between full screen and a window.
    PApplyKeepAbove();
}

bool SdlWindowSystem::IsKeptAbove() const
{
    return m_window != nullptr && m_keptAbove;
}

void SdlWindowSystem::PApplyKeepAbove()
{
    if (m_window == nullptr)
        return;
    const Uint32 flags = SDL_GetWindowFlags(m_window);
    const bool wanted = m_topmostAsked && (flags & SDL_WINDOW_FULLSCREEN) != 0 && m_focused;
    m_keptAbove = wanted;
    if (wanted != ((flags & SDL_WINDOW_ALWAYS_ON_TOP) != 0))
        SDL_SetWindowAlwaysOnTop(m_window, wanted ? SDL_TRUE : SDL_FALSE);
}

void SdlWindowSystem::PNoteFocus(const WindowEvent& event)
{
    if (event.kind != WindowEventKind::Activate && event.kind != WindowEventKind::Deactivate)
        return;
    m_focused = event.kind == WindowEventKind::Activate;
    PApplyKeepAbove();
}

void SdlWindowSystem::Raise()
{
    if (m_window == nullptr)
        return;
    SDL_RaiseWindow(m_window);
    // Without a window manager raising gives no focus: it is asked for.
    if ((SDL_GetWindowFlags(m_window) & SDL_WINDOW_SHOWN) != 0)
        SDL_SetWindowInputFocus(m_window);
}

bool SdlWindowSystem::IsForeground() const
{
    if (m_window == nullptr)
        return false;
    // The offscreen driver has no desktop and never gives the focus: its window
    // is in front of nothing, and a full-screen start would wait for ever.
    const char* const driver = SDL_GetCurrentVideoDriver();
    if (driver != nullptr && std::strcmp(driver, "offscreen") == 0)
        return true;
    // The focus flag follows the events SDL has read so far.
    SDL_PumpEvents();
    return (SDL_GetWindowFlags(m_window) & SDL_WINDOW_INPUT_FOCUS) != 0;
}

void SdlWindowSystem::SetTitle(const std::wstring& title)
{
    if (m_window != nullptr)
        SDL_SetWindowTitle(m_window, ToNativeName(title).c_str());
}

void SdlWindowSystem::Invalidate()
{
    if (m_window != nullptr)
        PostEvent(WindowEvent{WindowEventKind::Paint});
}

bool SdlWindowSystem::GetWorkArea(WindowRect& out) const
{
    SDL_Rect area;
    if (!PStartVideo() || SDL_GetDisplayUsableBounds(0, &area) != 0)
        return false;
    out = WindowRect{area.x, area.y, area.w, area.h};
    return true;
}

bool SdlWindowSystem::GetDisplayRect(WindowRect& out) const
{
    if (!PStartVideo())
        return false;
    const int count = SDL_GetNumVideoDisplays();
    if (count <= 0)
        return false;
    // The display that holds the origin, else the first one.
    SDL_Rect chosen;
    if (SDL_GetDisplayBounds(0, &chosen) != 0)
        return false;
    for (int i = 0; i < count; ++i)
    {
        SDL_Rect bounds;
        if (SDL_GetDisplayBounds(i, &bounds) == 0 && bounds.x <= 0 && bounds.y <= 0 &&
            bounds.x + bounds.w > 0 && bounds.y + bounds.h > 0)
        {
            chosen = bounds;
            break;
        }
    }
    out = WindowRect{chosen.x, chosen.y, chosen.w, chosen.h};
    return true;
}

bool SdlWindowSystem::GetCursorPosition(int32_t& x, int32_t& y) const
{
    if (m_window == nullptr)
        return false;
    int globalX = 0, globalY = 0, windowX = 0, windowY = 0;
    SDL_GetGlobalMouseState(&globalX, &globalY);
    SDL_GetWindowPosition(m_window, &windowX, &windowY);
    x = globalX - windowX;
    y = globalY - windowY;
    return true;
}

void SdlWindowSystem::SetCursor(CursorHandle cursor)
{
    if (!m_videoStarted.load())
        return;
    if (cursor == nullptr)
    {
        SDL_ShowCursor(SDL_DISABLE);
        return;
    }
    SDL_SetCursor(static_cast<SDL_Cursor*>(cursor));
    SDL_ShowCursor(SDL_ENABLE);
}

void SdlWindowSystem::SetDefaultCursor()
{
    if (!m_videoStarted.load())
        return;
    SDL_SetCursor(SDL_GetDefaultCursor());
    SDL_ShowCursor(SDL_ENABLE);
}

void SdlWindowSystem::SetClipboardText(const std::wstring& text)
{
    if (PStartVideo())
        SDL_SetClipboardText(PClipboardToUtf8(text).c_str());
}

std::wstring SdlWindowSystem::GetClipboardText() const
{
    if (!PStartVideo() || SDL_HasClipboardText() != SDL_TRUE)
        return std::wstring();
    char* const bytes = SDL_GetClipboardText();
    if (bytes == nullptr)
        return std::wstring();
    std::wstring text = PClipboardFromUtf8(bytes);
    SDL_free(bytes);
    return text;
}

bool SdlWindowSystem::PTakePosted(WindowEvent& out)
{
    const std::lock_guard<std::mutex> guard(m_postedLock);
    if (m_posted.empty())
        return false;
    out = m_posted.front();
    m_posted.pop_front();
    return true;
}

bool SdlWindowSystem::PTranslate(const SDL_Event& event, WindowEvent& out) const
{
    out = WindowEvent{};
    switch (event.type)
    {
    case SDL_QUIT:
        // A termination request (a signal, the session ending).
        out.kind = WindowEventKind::Close;
        out.terminate = true;
        return true;
    case SDL_MOUSEMOTION:
        out.kind = WindowEventKind::SetCursor;
        return true;
    case SDL_MOUSEBUTTONDOWN:
    case SDL_KEYDOWN:
        // Also read as states by the input server; here it wakes a paused window.
        if (m_window == nullptr)
            return false;
        if ((event.type == SDL_MOUSEBUTTONDOWN ? event.button.windowID : event.key.windowID) !=
            SDL_GetWindowID(m_window))
            return false;
        out.kind = WindowEventKind::Press;
        return true;
    case SDL_WINDOWEVENT:
        if (m_window == nullptr || event.window.windowID != SDL_GetWindowID(m_window))
            return false;
        switch (event.window.event)
        {
        case SDL_WINDOWEVENT_FOCUS_GAINED:
            out.kind = WindowEventKind::Activate;
            return true;
        case SDL_WINDOWEVENT_FOCUS_LOST:
            out.kind = WindowEventKind::Deactivate;
            return true;
        case SDL_WINDOWEVENT_MINIMIZED:
            out.kind = WindowEventKind::Minimise;
            return true;
        case SDL_WINDOWEVENT_RESTORED:
            out.kind = WindowEventKind::Restore;
            return true;
        case SDL_WINDOWEVENT_CLOSE:
            out.kind = WindowEventKind::Close;
            return true;
        case SDL_WINDOWEVENT_EXPOSED:
            out.kind = WindowEventKind::Paint;
            return true;
        case SDL_WINDOWEVENT_ENTER:
            out.kind = WindowEventKind::SetCursor;
            return true;
        default:
            return false;
        }
    default:
        // Keyboard, mouse buttons and the rest are read as states by the input server.
        return false;
    }
}

bool SdlWindowSystem::PollEvent(WindowEvent& out)
{
    if (PTakePosted(out))
        return true;
    if (!m_videoStarted.load())
        return false;
    SDL_Event event;
    while (SDL_PollEvent(&event) != 0)
    {
        if (event.type == m_wakeEvent && m_wakeEvent != 0)
        {
            if (PTakePosted(out))
                return true;
            continue;
        }
        if (PTranslate(event, out))
        {
            PNoteFocus(out);
            return true;
        }
    }
    return PTakePosted(out);
}

bool SdlWindowSystem::WaitEvent(WindowEvent& out)
{
    for (;;)
    {
        if (PTakePosted(out))
            return true;
        if (!m_videoStarted.load())
            return false;
        SDL_Event event;
        if (SDL_WaitEvent(&event) == 0)
        {
            m_lastError = SDL_GetError();
            return false;
        }
        if (event.type == m_wakeEvent && m_wakeEvent != 0)
            continue;
        if (PTranslate(event, out))
        {
            PNoteFocus(out);
            return true;
        }
    }
}

void SdlWindowSystem::PostEvent(const WindowEvent& event)
{
    {
        const std::lock_guard<std::mutex> guard(m_postedLock);
        m_posted.push_back(event);
    }
    // Wakes a thread that waits in SDL; the posted queue is read first.
    if (m_videoStarted.load() && m_wakeEvent != 0)
    {
        SDL_Event wake;
        SDL_zero(wake);
        wake.type = m_wakeEvent;
        SDL_PushEvent(&wake);
    }
}

} // namespace vorn::platform
