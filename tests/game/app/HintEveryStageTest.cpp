// The hint button asked before every step of the bundled walk where a player
// could press it (a room at work, nothing modal over it, nothing on the
// cursor, not in a puzzle, which answers with its instruction): it shows
// something each time, a glow on an item drawn in the room or an arrow drawn
// on the screen, or else spends nothing and tells the player why.
#include "tests/game/app/Playthrough.h"

#include "game/app/CHintAnimManager.h"
#include "game/app/CHintSystem.h"
#include "game/ui/CGamePanel.h"
#include "game/ui/CPersComment.h"
#include "quest/world/CQeCursor.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

namespace vorn::test
{
namespace
{

using HintEveryStageTest = PlaythroughHeadless;

// Empty when a press of the hint button here shows something (or spends
// nothing and says why), else what went wrong.
std::string AskHint(Playthrough& run)
{
    CGameChapter* const chapter = run.Chapter();
    CGameRoom* const room = run.Room();
    const qe::CQeCursor* const cursor = qe::CQeCursor::GetInstance();
    const qe::CDialogManager* const ui = qe::CDialogManager::GetInstance();
    if (chapter == nullptr || room == nullptr || chapter->GetTopState() != qe::CChapterBase::CS_Work ||
        (cursor != nullptr && cursor->IsItemExisting()) || (ui != nullptr && ui->IsModal()) ||
        run.Shown("Solve") || run.Shown("PersSpeakTop") || run.Shown("VideoPlayer") || run.Shown("Journal"))
        return "";
    const int32_t kind = chapter->ShowHint();
    std::string shown;
    const CHintAnimManager* const anims = room->GetHintAnimManager();
    const bool glowing = anims != nullptr && !anims->GetEntries().empty();
    if (kind == 1 || kind == 3)
    {
        // A glow spends the charge: the item must be drawn where the player looks.
        const qe::CLogicItem* const item = glowing ? anims->GetEntries().front().item : nullptr;
        if (item == nullptr)
            shown = "the charge is spent and nothing glows";
        else if (!item->IsVisible() || !item->GetCurrentVizObject())
            shown = "the charge is spent on \"" + item->GetName() + "\", which has no picture to glow";
    }
    else if (kind == 2)
    {
        const std::vector<HintArrow>& arrows = chapter->GetHintSystem().GetArrows();
        if (arrows.empty() || (arrows.front().back ? arrows.front().backSprite == nullptr
                                                   : arrows.front().dirSprite == nullptr))
            shown = "an arrow is answered and none is drawn";
    }
    else
    {
        // Nothing to show: the charge is kept and the player's remark says so.
        auto* const remarks = run.DialogAs<CPersComment>("PersComment");
        if (remarks == nullptr || remarks->GetQueue().empty() ||
            remarks->GetQueue().back().id != "HINT_NOTHING")
            shown = "nothing is shown and the player is not told why";
        else
            remarks->Close();
    }
    chapter->StopRoomHints();
    chapter->GetHintSystem().ClearArrows();
    return shown.empty() ? "" : "in " + room->GetName() + ": " + shown;
}

} // namespace

TEST_F(HintEveryStageTest, TheHintShowsSomethingInEveryRoomAtEveryStageOfTheWalk)
{
    std::vector<PlayStep> steps = arrival::Steps();
    std::vector<std::string> faults;
    std::set<std::string> rooms;
    for (PlayStep& step : steps)
    {
        const PlayAction act = step.action;
        const std::string name = step.name;
        step.action = [act, name, &faults, &rooms](Playthrough& run)
        {
            if (run.Room() != nullptr)
                rooms.insert(run.RoomName());
            const std::string fault = AskHint(run);
            if (!fault.empty())
                faults.push_back("before \"" + name + "\" " + fault);
            return act ? act(run) : std::string();
        };
    }
    Playthrough run(Device());
    EXPECT_EQ(run.Run(steps), "");
    EXPECT_EQ(faults, std::vector<std::string>());
    EXPECT_TRUE(rooms.count("Gate") != 0 && rooms.count("Square") != 0 && rooms.count("Gatehouse") != 0);
}

} // namespace vorn::test
