#pragma once

#include "platform/window/WindowSystem.h"

#include <atomic>
#include <deque>
#include <mutex>

struct SDL_Window;
union SDL_Event;

namespace vorn::platform
{

// The window system on SDL2. The video subsystem is started with the window and
// stopped with it, so a process may open and close its window more than once.
class SdlWindowSystem : public IWindowSystem
{
public:
    SdlWindowSystem() = default;
    ~SdlWindowSystem() override;

    bool CreateWindow(const WindowDesc& desc) override;
    void DestroyWindow() override;
    bool HasWindow() const override { return m_window != nullptr; }
    WindowFrame GetFrame() const override;
    void SetOuterRect(const WindowRect& rect) override;
    void Show() override;
    void Minimise() override;
    void Restore() override;
    void Raise() override;
    bool IsForeground() const override;
    void SetTitle(const std::wstring& title) override;
    void Invalidate() override;

    bool GetWorkArea(WindowRect& out) const override;
    bool GetDisplayRect(WindowRect& out) const override;

    bool GetCursorPosition(int32_t& x, int32_t& y) const override;
    void SetCursor(CursorHandle cursor) override;
    void SetDefaultCursor() override;

    // UTF-8 on SDL's side; works without a window once video has started.
    void SetClipboardText(const std::wstring& text) override;
    std::wstring GetClipboardText() const override;

    bool PollEvent(WindowEvent& out) override;
    bool WaitEvent(WindowEvent& out) override;
    void PostEvent(const WindowEvent& event) override;

    void* GetNativeHandle() const override { return m_window; }
    std::string LastError() const override { return m_lastError; }
    bool NoDisplay() const override { return m_noDisplay; }
    // Whether the window asks to stay above the others now: only when asked
    // for (WindowDesc::topmost), in full screen and while it has the focus.
    bool IsKeptAbove() const;

private:
    bool PStartVideo() const;
    void PStopVideo();
    bool PTakePosted(WindowEvent& out);
    bool PTranslate(const SDL_Event& event, WindowEvent& out) const;
    void PApplyKeepAbove();
    void PNoteFocus(const WindowEvent& event);

    SDL_Window* m_window = nullptr;
    bool m_topmostAsked = false;
    bool m_focused = true;
    bool m_keptAbove = false;
    // Started on demand by the display queries too, hence mutable.
    mutable std::atomic<bool> m_videoStarted{false};
    mutable uint32_t m_wakeEvent = 0;
    std::string m_lastError;
    mutable bool m_noDisplay = false;

    std::mutex m_postedLock;
    std::deque<WindowEvent> m_posted;
};

} // namespace vorn::platform
