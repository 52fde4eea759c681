/*
 * Flips the visible flag first, then sends the matching event, so listeners already read the new
 * state.
 */
#include "quest/script/CDebugWindow.h"

namespace qe
{

void CDebugWindow::Show()
{
    if (m_visible)
        return;
    m_visible = true;
    SendEvent(EVENT_Shown, nullptr);
}

void CDebugWindow::Hide()
{
    if (!m_visible)
        return;
    m_visible = false;
    SendEvent(EVENT_Hidden, nullptr);
}

} // namespace qe
