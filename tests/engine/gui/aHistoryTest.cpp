/*
 * Tests aHistory, an undo and redo list bounded by a capacity. Note steps append to a shared
 * string, and Meddler steps change the history from inside their own Undo or Redo. Each test
 * checks the string and the undo and redo counts after a series of calls.
 */
#include "engine/gui/aHistory.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace vorn::Utils
{
namespace
{

// Appends its letter on redo and "-" and its letter on undo.
class Note : public aHistory::aEvent
{
public:
    // The log is held by reference, so it must outlive the note.
    Note(std::string& log, char letter) : m_log(log), m_letter(letter) {}
    void Undo() override { m_log += std::string("-") + m_letter; }
    void Redo() override { m_log += m_letter; }

private:
    std::string& m_log;
    char m_letter;
};

TEST(aHistoryTest, StepsMoveBetweenTheListsWithinTheCapacity)
{
    std::string log;
    aHistory history(2);
    history.Add(nullptr);
    EXPECT_EQ(history.GetUndoCount(), 0u) << "a null step is ignored";
    for (const char c : {'a', 'b', 'c'})
        history.Add(std::make_unique<Note>(log, c));
    EXPECT_EQ(history.GetUndoCount(), 2u) << "the oldest step goes";
    // With capacity 2, a was dropped. The three undos write "-c" and "-b", and the third finds
    // nothing. The redo writes "b", leaving c to redo.
    history.Undo();
    history.Undo();
    history.Undo();
    history.Redo();
    EXPECT_EQ(log, "-c-bb");
    EXPECT_EQ(history.GetRedoCount(), 1u);

    history.Add(std::make_unique<aHistory::aEventReverser>(std::make_unique<Note>(log, 'd')));
    EXPECT_EQ(history.GetRedoCount(), 0u) << "a new step ends the redo list";
    log.clear();
    history.Undo();
    // The reverser's Undo runs the inner Redo ("d"), and its Redo runs the inner Undo ("-d").
    history.Redo();
    EXPECT_EQ(log, "d-d") << "a reverser runs its inner step backwards";

    history.SetCapacity(1);
    history.Add(std::make_unique<Note>(log, 'e'));
    EXPECT_EQ(history.GetUndoCount(), 1u) << "a smaller capacity holds at the next step";
    history.Clear();
    EXPECT_EQ(history.GetUndoCount() + history.GetRedoCount(), 0u);
    // Undo and Redo on empty lists do nothing.
    history.Undo();
    history.Redo();
}

// Runs an action on the history from inside its own Undo or Redo, then reads its
// own fields (a freed step is caught by the sanitizer).
class Meddler : public aHistory::aEvent
{
public:
    Meddler(aHistory& history, std::string& log, int action) : m_history(history), m_log(log), m_action(action) {}
    void Undo() override { PRun("u"); }
    void Redo() override { PRun("r"); }

private:
    // m_action picks the meddling: 0 clears, 1 adds a Note, and any other value undoes. The log is
    // written afterwards, so the step reads its own fields once the history call returns.
    void PRun(const char* what)
    {
        if (m_action == 0)
            m_history.Clear();
        else if (m_action == 1)
            m_history.Add(std::make_unique<Note>(m_log, 'n'));
        else
            m_history.Undo();
        m_log += what + std::to_string(m_action);
    }
    aHistory& m_history;
    std::string& m_log;
    int m_action;
};

TEST(aHistoryTest, AStepThatChangesTheHistoryWhileItRunsIsNotFreedUnderItself)
{
    struct Case
    {
        int action;
        const char* log;
        size_t undo, redo;
    };
    // Clearing or adding drops the running step afterwards; a nested undo does nothing.
    for (const Case& c : {Case{0, "u0", 0, 0}, Case{1, "u1", 2, 0}, Case{2, "u2", 1, 1}})
    {
        std::string log;
        aHistory history(8);
        history.Add(std::make_unique<Note>(log, 'a'));
        history.Add(std::make_unique<Meddler>(history, log, c.action));
        // Clearing leaves both lists empty. Adding leaves a and the new note to undo and drops the
        // meddler. The nested undo is ignored, so a stays to undo and the meddler moves to redo.
        history.Undo();
        EXPECT_EQ(log, c.log) << c.action;
        EXPECT_EQ(history.GetUndoCount(), c.undo) << c.action;
        EXPECT_EQ(history.GetRedoCount(), c.redo) << c.action;
        EXPECT_FALSE(history.IsRunning());
    }
    std::string log;
    aHistory history(8);
    history.Add(std::make_unique<Meddler>(history, log, 0));
    history.Undo();
    history.Redo();
    EXPECT_EQ(log, "u0") << "the dropped step is not redone";
}

} // namespace
} // namespace vorn::Utils
