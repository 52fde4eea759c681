#pragma once

#include "engine/core/Rect.h"
#include "engine/core/aEventSender.h"

#include <cstdint>

namespace qe
{

// An overlay window of the debug mode. Showing and hiding are events to the
// class-wide listeners, then to the window's own (the debug window manager).
class CDebugWindow : public vorn::Utils::aEventSender<CDebugWindow>
{
public:
    enum Event : int32_t
    {
        EVENT_Shown = 0,
        EVENT_Hidden = 1,
    };

    CDebugWindow() = default;
    virtual ~CDebugWindow() = default;
    CDebugWindow(const CDebugWindow&) = delete;
    CDebugWindow& operator=(const CDebugWindow&) = delete;

    // Only a change of the flag sends an event.
    virtual void Show();
    virtual void Hide();
    virtual bool IsVisible() const { return m_visible; }
    // Where the window lies on the screen.
    virtual vorn::Rect GetRect() const = 0;
    virtual void Update(float dt, bool topmost) = 0;
    virtual void Draw() = 0;

private:
    bool m_visible = false;
};

} // namespace qe
