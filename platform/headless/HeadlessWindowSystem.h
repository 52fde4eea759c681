#pragma once

#include "platform/window/WindowSystem.h"

#include <condition_variable>
#include <deque>
#include <mutex>
#include <vector>

namespace vorn::platform
{

// The window system without a display: the window is a record of what was asked
// of it, and events come from a script. A scripted event may wait for a number
// of empty polls first (one empty poll is one frame of the shell). Events the
// program posts itself come before scripted ones. When nothing is left, a wait
// ends with false instead of blocking, unless waits are set to block (then an
// event posted from another thread ends the wait).
class HeadlessWindowSystem : public IWindowSystem
{
public:
    struct State
    {
        bool exists = false;
        bool visible = false;
        bool minimised = false;
        WindowDesc desc;
        WindowRect outerRect;
        int created = 0;
        int destroyed = 0;
        int raised = 0;
        int invalidated = 0;
        // The cursor last set; shown false after SetCursor(null).
        CursorHandle cursor = nullptr;
        bool cursorShown = true;
        bool defaultCursor = true;
    };

    HeadlessWindowSystem();

    // The script.
    void Push(const WindowEvent& event, int afterEmptyPolls = 0);
    void Push(WindowEventKind kind, int afterEmptyPolls = 0);
    size_t Pending() const;
    void SetBlockingWaits(bool block);

    // The machine as the test wants it.
    void SetWorkArea(const WindowRect& area) { m_workArea = area; }
    void SetDisplayRect(const WindowRect& rect) { m_display = rect; }
    void SetHasDisplay(bool has) { m_hasDisplay = has; }
    void SetFrame(const WindowFrame& frame) { m_frame = frame; }
    // As a window manager frames a window only once it is shown: no frame before.
    void SetFrameOnceShown(bool once) { m_frameOnceShown = once; }
    void SetForeground(bool foreground) { m_foreground = foreground; }
    void SetCursorPosition(int32_t x, int32_t y);
    // The next CreateWindow fails with this reason.
    void FailNextCreate(const std::string& reason);

    // What the program did.
    const State& GetState() const { return m_state; }
    int EmptyPolls() const { return m_emptyPolls; }
    int Waits() const { return m_waits; }
    const std::vector<WindowEventKind>& Delivered() const { return m_delivered; }

    bool CreateWindow(const WindowDesc& desc) override;
    void DestroyWindow() override;
    bool HasWindow() const override { return m_state.exists; }
    WindowFrame GetFrame() const override
    {
        return m_frameOnceShown && !m_state.visible ? WindowFrame{} : m_frame;
    }
    void SetOuterRect(const WindowRect& rect) override;
    void Show() override;
    void Minimise() override;
    void Restore() override;
    void Raise() override;
    bool IsForeground() const override { return m_state.exists && m_foreground; }
    void SetTitle(const std::wstring& title) override;
    void Invalidate() override;

    bool GetWorkArea(WindowRect& out) const override;
    bool GetDisplayRect(WindowRect& out) const override;

    bool GetCursorPosition(int32_t& x, int32_t& y) const override;
    void SetCursor(CursorHandle cursor) override;
    void SetDefaultCursor() override;

    // The clipboard is a text held in memory.
    void SetClipboardText(const std::wstring& text) override;
    std::wstring GetClipboardText() const override;

    bool PollEvent(WindowEvent& out) override;
    bool WaitEvent(WindowEvent& out) override;
    void PostEvent(const WindowEvent& event) override;

    void* GetNativeHandle() const override;
    std::string LastError() const override { return m_lastError; }

private:
    struct PScripted
    {
        WindowEvent event;
        int afterEmptyPolls = 0;
    };

    bool PTake(WindowEvent& out, bool waiting);

    mutable std::mutex m_lock;
    std::condition_variable m_arrived;
    std::deque<WindowEvent> m_posted;
    std::deque<PScripted> m_script;
    bool m_blockingWaits = false;

    State m_state;
    WindowRect m_workArea{0, 0, 1280, 1024};
    WindowRect m_display{0, 0, 1280, 1024};
    bool m_hasDisplay = true;
    WindowFrame m_frame;
    bool m_frameOnceShown = false;
    bool m_foreground = true;
    int32_t m_cursorX = 0;
    int32_t m_cursorY = 0;
    std::wstring m_clipboard;
    std::string m_failNextCreate;
    std::string m_lastError;

    int m_emptyPolls = 0;
    int m_waits = 0;
    std::vector<WindowEventKind> m_delivered;
};

} // namespace vorn::platform
