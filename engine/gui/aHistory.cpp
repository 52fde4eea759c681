#include "engine/gui/aHistory.h"

namespace vorn::Utils
{

aHistory::~aHistory()
{
    Clear();
}

void aHistory::Add(std::unique_ptr<aEvent> event)
{
    if (!event)
        return;
    m_undo.push_front(std::move(event));
    while (m_undo.size() > m_capacity)
        m_undo.pop_back();
    m_redo.clear();
    m_keepRunning = false;
}

void aHistory::PRun(std::unique_ptr<aEvent> step, const bool undo)
{
    // The running step is held here, out of both lists: whatever it does to
    // the history cannot free it under itself.
    m_running = true;
    m_keepRunning = true;
    if (undo)
        step->Undo();
    else
        step->Redo();
    m_running = false;
    if (m_keepRunning)
        (undo ? m_redo : m_undo).push_front(std::move(step));
}

void aHistory::Undo()
{
    if (m_running || m_undo.empty())
        return;
    std::unique_ptr<aEvent> step = std::move(m_undo.front());
    m_undo.pop_front();
    PRun(std::move(step), true);
}

void aHistory::Redo()
{
    if (m_running || m_redo.empty())
        return;
    std::unique_ptr<aEvent> step = std::move(m_redo.front());
    m_redo.pop_front();
    PRun(std::move(step), false);
}

void aHistory::Clear()
{
    m_redo.clear();
    m_undo.clear();
    m_keepRunning = false;
}

} // namespace vorn::Utils
