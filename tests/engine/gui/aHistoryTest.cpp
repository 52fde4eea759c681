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
    history.Redo();
    EXPECT_EQ(log, "d-d") << "a reverser runs its inner step backwards";

    history.SetCapacity(1);
    history.Add(std::make_unique<Note>(log, 'e'));
    EXPECT_EQ(history.GetUndoCount(), 1u) << "a smaller capacity holds at the next step";
    history.Clear();
    EXPECT_EQ(history.GetUndoCount() + history.GetRedoCount(), 0u);
    history.Undo();
    history.Redo();
}

} // namespace
} // namespace vorn::Utils
