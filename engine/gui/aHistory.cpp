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
}

void aHistory::Undo()
{
    if (m_undo.empty())
        return;
    m_redo.push_front(std::move(m_undo.front()));
    m_undo.pop_front();
    m_redo.front()->Undo();
}

void aHistory::Redo()
{
    if (m_redo.empty())
        return;
    m_undo.push_front(std::move(m_redo.front()));
    m_redo.pop_front();
    m_undo.front()->Redo();
}

void aHistory::Clear()
{
    m_redo.clear();
    m_undo.clear();
}

} // namespace vorn::Utils
