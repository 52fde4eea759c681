/*
 * Stands in for a real window: window calls only edit a State record and its counters, and PTake
 * hands out events from two queues, the program's posts before the test's script. The queues and
 * the poll, wait and delivery records change under m_lock, and each push or post notifies
 * m_arrived, so another thread may feed a WaitEvent that sleeps; the window record, cursor and
 * clipboard are plain fields.
 */
#include "platform/headless/HeadlessWindowSystem.h"

namespace vorn::platform
{

HeadlessWindowSystem::HeadlessWindowSystem() = default;

void HeadlessWindowSystem::Push(const WindowEvent& event, int afterEmptyPolls)
{
    {
        const std::lock_guard<std::mutex> guard(m_lock);
        // A negative count is taken as zero: Push(e, -3) delivers e at the next poll.
        m_script.push_back(PScripted{event, afterEmptyPolls < 0 ? 0 : afterEmptyPolls});
    }
    // Notified after the lock is released; this wakes a WaitEvent sleeping in PTake so it takes
    // the new event.
    m_arrived.notify_all();
}

void HeadlessWindowSystem::Push(WindowEventKind kind, int afterEmptyPolls)
{
    Push(WindowEvent{kind}, afterEmptyPolls);
}

size_t HeadlessWindowSystem::Pending() const
{
    const std::lock_guard<std::mutex> guard(m_lock);
    return m_posted.size() + m_script.size();
}

void HeadlessWindowSystem::SetBlockingWaits(bool block)
{
    {
        const std::lock_guard<std::mutex> guard(m_lock);
        m_blockingWaits = block;
    }
    // Wakes a sleeping wait so it sees the new setting: switched off, the wait finds nothing and
    // returns false.
    m_arrived.notify_all();
}

void HeadlessWindowSystem::SetCursorPosition(int32_t x, int32_t y)
{
    m_cursorX = x;
    m_cursorY = y;
}

void HeadlessWindowSystem::FailNextCreate(const std::string& reason)
{
    m_failNextCreate = reason;
}

bool HeadlessWindowSystem::CreateWindow(const WindowDesc& desc)
{
    // Any earlier window goes first, even when this create fails, so destroyed equals created
    // while no window exists and is one less while one does.
    DestroyWindow();
    if (!m_failNextCreate.empty())
    {
        m_lastError = m_failNextCreate;
        m_failNextCreate.clear();
        return false;
    }
    m_state.exists = true;
    m_state.visible = false;
    m_state.minimised = false;
    m_state.desc = desc;
    m_state.outerRect = WindowRect{};
    ++m_state.created;
    return true;
}

void HeadlessWindowSystem::DestroyWindow()
{
    if (!m_state.exists)
        return;
    m_state.exists = false;
    m_state.visible = false;
    ++m_state.destroyed;
}

void HeadlessWindowSystem::SetOuterRect(const WindowRect& rect)
{
    if (m_state.exists)
        m_state.outerRect = rect;
}

void HeadlessWindowSystem::Show()
{
    if (m_state.exists)
        m_state.visible = true;
}

void HeadlessWindowSystem::Minimise()
{
    if (m_state.exists)
        m_state.minimised = true;
}

void HeadlessWindowSystem::Restore()
{
    if (!m_state.exists)
        return;
    m_state.visible = true;
    m_state.minimised = false;
}

void HeadlessWindowSystem::Raise()
{
    if (m_state.exists)
        ++m_state.raised;
}

void HeadlessWindowSystem::SetTitle(const std::wstring& title)
{
    if (m_state.exists)
        m_state.desc.title = title;
}

void HeadlessWindowSystem::Invalidate()
{
    if (!m_state.exists)
        return;
    ++m_state.invalidated;
    // The Paint goes to the posted queue, so the next poll delivers it before any scripted event.
    PostEvent(WindowEvent{WindowEventKind::Paint});
}

bool HeadlessWindowSystem::GetWorkArea(WindowRect& out) const
{
    if (!m_hasDisplay)
        return false;
    out = m_workArea;
    return true;
}

bool HeadlessWindowSystem::GetDisplayRect(WindowRect& out) const
{
    if (!m_hasDisplay)
        return false;
    out = m_display;
    return true;
}

bool HeadlessWindowSystem::GetCursorPosition(int32_t& x, int32_t& y) const
{
    if (!m_state.exists)
        return false;
    x = m_cursorX;
    y = m_cursorY;
    return true;
}

void HeadlessWindowSystem::SetCursor(CursorHandle cursor)
{
    m_state.cursor = cursor;
    m_state.cursorShown = cursor != nullptr;
    m_state.defaultCursor = false;
}

void HeadlessWindowSystem::SetDefaultCursor()
{
    m_state.cursor = nullptr;
    m_state.cursorShown = true;
    m_state.defaultCursor = true;
}

void HeadlessWindowSystem::SetClipboardText(const std::wstring& text)
{
    m_clipboard = text;
}

std::wstring HeadlessWindowSystem::GetClipboardText() const
{
    return m_clipboard;
}

bool HeadlessWindowSystem::PTake(WindowEvent& out, bool waiting)
{
    std::unique_lock<std::mutex> guard(m_lock);
    for (;;)
    {
        // Posted events come first and leave the scripted counts alone: a Paint from Invalidate is
        // taken even while the next scripted event still waits.
        if (!m_posted.empty())
        {
            out = m_posted.front();
            m_posted.pop_front();
            break;
        }
        if (!m_script.empty())
        {
            // Time passes while the program waits, so a wait takes the next
            // scripted event however many polls it still wanted.
            PScripted& next = m_script.front();
            if (waiting || next.afterEmptyPolls == 0)
            {
                out = next.event;
                m_script.pop_front();
                break;
            }
            // Example: an event pushed with 2 fails two polls and is taken by the third, and each
            // failed poll adds to m_emptyPolls.
            --next.afterEmptyPolls;
            ++m_emptyPolls;
            return false;
        }
        if (!waiting || !m_blockingWaits)
        {
            // A wait that finds both queues empty returns false without counting as an empty poll.
            if (!waiting)
                ++m_emptyPolls;
            return false;
        }
        // Releases the lock while asleep; any wake-up, spurious or not, goes round the loop to
        // look at the queues again.
        m_arrived.wait(guard);
    }
    m_delivered.push_back(out.kind);
    return true;
}

bool HeadlessWindowSystem::PollEvent(WindowEvent& out)
{
    return PTake(out, false);
}

bool HeadlessWindowSystem::WaitEvent(WindowEvent& out)
{
    {
        const std::lock_guard<std::mutex> guard(m_lock);
        ++m_waits;
    }
    return PTake(out, true);
}

void HeadlessWindowSystem::PostEvent(const WindowEvent& event)
{
    {
        const std::lock_guard<std::mutex> guard(m_lock);
        m_posted.push_back(event);
    }
    m_arrived.notify_all();
}

void* HeadlessWindowSystem::GetNativeHandle() const
{
    // The handle is the State record itself, null without a window; const_cast only because the
    // method is const.
    return m_state.exists ? const_cast<State*>(&m_state) : nullptr;
}

} // namespace vorn::platform
