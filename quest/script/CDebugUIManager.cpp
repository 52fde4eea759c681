/*
 * Keeps debug windows as entries in a list, whose nodes never move, so the raw entry pointers in
 * the draw order stay valid. Each window is connected back here, so its Shown and Hidden events
 * add it to or drop it from that draw order. Update reads each entry's hot key to toggle or hold
 * its window and updates the shown windows, telling each whether it is topmost. It then hit-tests
 * the mouse from the top of the draw order down, to raise a clicked window and set the arrow
 * cursor. Render draws a copy of the draw order from bottom to top.
 */
#include "quest/script/CDebugUIManager.h"

#include "engine/core/ILog.h"
#include "engine/graphics/aInputServer.h"
#include "quest/script/CDebugWindow.h"
#include "quest/world/CQeCursor.h"

#include <algorithm>

namespace qe
{

namespace
{

vorn::aKeyState HotKeyState(const vorn::aInputServer* input, const int32_t hotKey)
{
    // Key codes outside 1..255 (0 means no hot key) and a missing input server read as up, so such
    // a window never toggles by key; only the checked range is narrowed to uint8_t.
    if (input == nullptr || hotKey <= 0 || hotKey > 0xFF)
        return vorn::KEY_UP;
    return input->GetCommandKeyState(static_cast<uint8_t>(hotKey));
}

bool Contains(const vorn::Rect& rect, const vorn::Point& point)
{
    // Half-open bounds with the sums done in int32_t: for x = 10 and w = 5, columns 10 to 14 are
    // inside and 15 is not.
    return point.x >= rect.x && point.x < rect.x + int32_t{rect.w} && point.y >= rect.y &&
           point.y < rect.y + int32_t{rect.h};
}

} // namespace

CDebugUIManager::CDebugUIManager() = default;
CDebugUIManager::~CDebugUIManager() = default;

void CDebugUIManager::AddWindow(std::unique_ptr<CDebugWindow> window, const std::string& name, const int32_t hotKey)
{
    if (!window)
    {
        vorn::LogLine("qe::CDebugUIManager::AddWindow(). Invalid call, parameter 'window' is NULL!");
        return;
    }
    DebugWindowEntry entry;
    entry.name = name;
    entry.window = std::shared_ptr<CDebugWindow>(std::move(window));
    entry.hotKey = hotKey;
    // The window's events reach OnWindowEvent, which finds this entry by window pointer; the entry
    // pointer stored below stays valid because list nodes do not move.
    CDebugWindow::Connect(entry.window.get(), this, &CDebugUIManager::OnWindowEvent);
    m_entries.push_back(std::move(entry));
    // A window shown before it came here is drawn too.
    if (m_entries.back().window->IsVisible())
        m_drawOrder.push_back(&m_entries.back());
}

CDebugWindow* CDebugUIManager::GetWindow(const std::string& name) const
{
    for (const DebugWindowEntry& entry : m_entries)
    {
        if (entry.name == name)
            return entry.window.get();
    }
    return nullptr;
}

void CDebugUIManager::Update(const float dt)
{
    const vorn::aInputServer* const input = vorn::aInputServer::GetInstance();
    // Without an input server the mouse is the default point and every hot key reads up.
    const vorn::Point mouse = input != nullptr ? input->GetMousePos() : vorn::Point();

    // The last registered first: keys of one frame open the earlier registered window on top.
    for (auto it = m_entries.rbegin(); it != m_entries.rend(); ++it)
    {
        DebugWindowEntry& entry = *it;
        CDebugWindow& window = *entry.window;
        const vorn::aKeyState key = HotKeyState(input, entry.hotKey);
        // A press toggles; opening resets shownTime, so the hold timer counts from this frame.
        if (key == vorn::KEY_PRESSED)
        {
            if (window.IsVisible())
            {
                window.Hide();
            }
            else
            {
                window.Show();
                entry.shownTime = 0.0f;
            }
        }
        if (!window.IsVisible())
            continue;
        // Show above already pushed the entry to the back of the draw order through EVENT_Shown,
        // so a window just opened by key is topmost.
        window.Update(dt, !m_drawOrder.empty() && m_drawOrder.back() == &entry);
        // Counted after the update, so with dt = 0.1 the press frame gives 0.1; a release four
        // frames later sees 0.5 > 0.4 and closes, while a release two frames later sees 0.3 and
        // leaves the window open.
        entry.shownTime += dt;
        // Held rather than tapped: the window lasts as long as the key.
        if (key == vorn::KEY_RELEASED && entry.shownTime > kHoldSeconds)
            window.Hide();
    }

    if (m_drawOrder.empty())
    {
        m_mouseOver = false;
        return;
    }
    DebugWindowEntry* hit = nullptr;
    // Searching from the back lets the topmost of several overlapping windows under the mouse win.
    for (auto it = m_drawOrder.rbegin(); it != m_drawOrder.rend(); ++it)
    {
        if (Contains((*it)->window->GetRect(), mouse))
        {
            hit = *it;
            break;
        }
    }
    const bool released = input != nullptr && input->GetMouseButtonState(0) == vorn::KEY_RELEASED;
    // A window is raised only on the frame the left button comes up over it, and only if it is not
    // on top already.
    if (hit != nullptr && hit != m_drawOrder.back() && released)
        BringToFront(hit);
    // The arrow is set only on the frame the mouse enters a window, not on every frame it stays
    // there.
    if (hit != nullptr && !m_mouseOver)
    {
        if (CQeCursor* const cursor = CQeCursor::GetInstance())
            cursor->SetTypeArrow();
    }
    m_mouseOver = hit != nullptr;
}

void CDebugUIManager::Render()
{
    // A window may hide itself while it draws.
    const std::list<DebugWindowEntry*> order = m_drawOrder;
    // Looping over the copy keeps the loop valid when a Hide inside Draw removes a node from
    // m_drawOrder through OnWindowEvent.
    for (DebugWindowEntry* const entry : order)
        entry->window->Draw();
}

void CDebugUIManager::BringToFront(DebugWindowEntry* const entry)
{
    const auto found = std::find(m_drawOrder.begin(), m_drawOrder.end(), entry);
    if (found == m_drawOrder.end())
        return;
    // Splice relinks the node to the end without copying; an entry missing from the draw order,
    // that is a hidden window, is left alone.
    m_drawOrder.splice(m_drawOrder.end(), m_drawOrder, found);
}

int CDebugUIManager::OnWindowEvent(CDebugWindow* const window, const int32_t code, void*)
{
    DebugWindowEntry* const entry = PFindEntry(window);
    // Events of windows not registered here are ignored.
    if (entry == nullptr)
        return 0;
    if (code == CDebugWindow::EVENT_Shown)
    {
        // The check keeps each entry in the draw order at most once.
        if (std::find(m_drawOrder.begin(), m_drawOrder.end(), entry) == m_drawOrder.end())
            m_drawOrder.push_back(entry);
    }
    else if (code == CDebugWindow::EVENT_Hidden)
    {
        m_drawOrder.remove(entry);
    }
    return 0;
}

CDebugUIManager::DebugWindowEntry* CDebugUIManager::PFindEntry(const CDebugWindow* const window)
{
    for (DebugWindowEntry& entry : m_entries)
    {
        if (entry.window.get() == window)
            return &entry;
    }
    return nullptr;
}

} // namespace qe
