#pragma once

#include <cstdint>
#include <deque>
#include <memory>

namespace vorn::Utils
{

// A bounded undo and redo list of steps that know how to take themselves back
// and do themselves again. Steps run by Undo and Redo change their subject
// directly and add nothing to the history.
class aHistory
{
public:
    class aEvent
    {
    public:
        virtual ~aEvent() = default;
        virtual void Undo() = 0;
        virtual void Redo() = 0;
    };

    // The inverse of another step: undoing it redoes the inner one.
    class aEventReverser : public aEvent
    {
    public:
        explicit aEventReverser(std::unique_ptr<aEvent> inner) : m_inner(std::move(inner)) {}
        void Undo() override { m_inner->Redo(); }
        void Redo() override { m_inner->Undo(); }

    private:
        std::unique_ptr<aEvent> m_inner;
    };

    explicit aHistory(uint32_t capacity) : m_capacity(capacity) {}
    virtual ~aHistory();
    aHistory(const aHistory&) = delete;
    aHistory& operator=(const aHistory&) = delete;

    // The newest undo step; the oldest go beyond the capacity, and every redo
    // step goes. A null step is ignored.
    void Add(std::unique_ptr<aEvent> event);
    // Nothing when there is no step to take, or while a step runs. A step that
    // runs may add or clear: it is then dropped once it returns, since the steps
    // around it no longer follow from it.
    void Undo();
    void Redo();
    void Clear();
    bool IsRunning() const { return m_running; }

    void SetCapacity(uint32_t capacity) { m_capacity = capacity; }
    uint32_t GetCapacity() const { return m_capacity; }
    size_t GetUndoCount() const { return m_undo.size(); }
    size_t GetRedoCount() const { return m_redo.size(); }

private:
    void PRun(std::unique_ptr<aEvent> step, bool undo);

    // Newest first.
    std::deque<std::unique_ptr<aEvent>> m_undo;
    std::deque<std::unique_ptr<aEvent>> m_redo;
    uint32_t m_capacity;
    bool m_running = false;
    // Cleared when the running step must not go back into a list.
    bool m_keepRunning = false;
};

} // namespace vorn::Utils
