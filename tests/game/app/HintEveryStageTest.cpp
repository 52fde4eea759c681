// The hint button asked before every step of the bundled walk where a player
// could press it (a room at work, nothing modal over it, nothing on the
// cursor): it shows something each time, a glow on an item drawn in the room,
// an arrow drawn on the screen or, in a puzzle, the puzzle's next step, or
// else spends nothing and tells the player why.
#include "tests/game/app/Playthrough.h"

#include "game/app/CHintAnimManager.h"
#include "game/app/CHintSystem.h"
#include "game/ui/CGamePanel.h"
#include "game/ui/CGameSettings.h"
#include "engine/graphics/resources/aResManager.h"
#include "game/ui/CPersComment.h"
#include "quest/objects/CItemEffect.h"
#include "quest/objects/CItemEffectManager.h"
#include "quest/objects/CLogicItemManager.h"
#include "quest/objects/CVizObjText.h"
#include "quest/world/CQeCursor.h"
#include "engine/core/TextUtils.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <string>
#include <vector>

namespace vorn::test
{
namespace
{

using HintEveryStageTest = PlaythroughHeadless;

// What the hint must point at in a room while the band under its title shows
// a goal: the thing the goal names, or the way towards it.
struct GoalTarget
{
    const char* room;
    const char* aim;
    const char* target;
};
const GoalTarget kGoalTargets[] = {
    {"Gate", "AIM_WELL", "well"},         {"Gate", "AIM_GATE", "door"},
    {"Gate", "WAY_GATEHOUSE_Gate", "door"}, {"Gate", "WAY_SQUARE_Gate", "path"},
    {"Field", "WAY_SQUARE_Field", "lane"}, {"Field", "WAY_GATEHOUSE_Field", "path"},
    {"Square", "AIM_CHAPEL", "chapel"},   {"Square", "AIM_BOX", "tavern"},
    {"Square", "AIM_NEST", "tree"},       {"Square", "AIM_TRUNK", "trunk"},
    {"Square", "AIM_TOWER", "tower"},     {"Square", "AIM_MAZE", "stones"},
    {"Square", "AIM_TANK", "tank"},       {"Square", "WAY_GATEHOUSE_Square", "lane"},
    {"Gatehouse", "AIM_CABINET", "cabinet"},
};

// The goal id the room's band shows, empty without one.
std::string GoalShown(CGameRoom& room)
{
    const qe::CLogicItemManager* const items = room.GetItemManager();
    const qe::CLogicItem* const band = items != nullptr ? items->GetItem("aim", false) : nullptr;
    aResManager* const resources = aResManager::GetInstance();
    if (band == nullptr || !band->IsVisible() || resources == nullptr)
        return "";
    const auto* const text = dynamic_cast<const qe::CVizObjText*>(band->GetCurrentVizObject().get());
    if (text == nullptr)
        return "";
    for (const GoalTarget& row : kGoalTargets)
        if (resources->GetStringText(row.aim, room.GetName(), false) == text->GetText())
            return row.aim;
    return "";
}

// Empty when a press of the hint button here shows something (or spends
// nothing and says why), else what went wrong.
std::string AskHint(Playthrough& run, std::set<std::string>* goalsMet = nullptr)
{
    CGameChapter* const chapter = run.Chapter();
    CGameRoom* const room = run.Room();
    const qe::CQeCursor* const cursor = qe::CQeCursor::GetInstance();
    const qe::CDialogManager* const ui = qe::CDialogManager::GetInstance();
    if (chapter == nullptr || room == nullptr || chapter->GetTopState() != qe::CChapterBase::CS_Work ||
        (cursor != nullptr && cursor->IsItemExisting()) || (ui != nullptr && ui->IsModal()) ||
        run.Shown("HintMG") || run.Shown("PersSpeakTop") || run.Shown("VideoPlayer") || run.Shown("Journal"))
        return "";
    // Where the hint leads from here, checked against the goal the band shows.
    std::string misled;
    // An arrow's target is the last way out found visible on the way to it.
    std::string target;
    std::string lastVisible;
    const qe::CLogicItemManager* const items = room->GetItemManager();
    const CHintSystem::VisibleItemLookup visible = [items, &lastVisible](const std::string& name, RectF& rect)
    {
        const qe::CLogicItem* const found = items != nullptr ? items->GetItem(name, false) : nullptr;
        if (found == nullptr || !found->IsVisible())
            return false;
        rect = found->GetRect();
        lastVisible = name;
        return true;
    };
    if (chapter->GetHintSystem().ShowHint(room->GetName(), visible, target) == CHintSystem::RESULT_ARROW)
        target = lastVisible;
    chapter->GetHintSystem().ClearArrows();
    const std::string goal = GoalShown(*room);
    for (const GoalTarget& row : kGoalTargets)
        if (row.room == room->GetName() && row.aim == goal)
        {
            if (goalsMet != nullptr)
                goalsMet->insert(room->GetName() + " " + goal);
            if (!EqualNoCase(target, row.target))
                misled = "the goal is " + goal + " but the hint leads to \"" + target + "\", not \"" + row.target +
                         "\"";
        }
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
        else if (!item->IsVisible() || !item->GetCurrentVizObject() ||
                 item->GetCurrentVizObject()->GetTypeName() == "object" ||
                 item->GetCurrentVizObject()->GetTypeName() == "mask")
            shown = "the charge is spent on \"" + item->GetName() + "\", which has no picture to glow";
        else
        {
            // The glow runs on it, and it lies in the room where it is drawn.
            qe::CItemEffectManager& effects = *const_cast<qe::CLogicItem*>(item)->GetEffectManager();
            const auto hint = effects.FindEffect("Hint");
            const RectF rect = item->GetRect();
            const aVector2 size = room->GetRoomSize();
            if (hint == effects.GetEffects().end() || !(*hint)->IsPlaying())
                shown = "the charge is spent on \"" + item->GetName() + "\" and no glow runs on it";
            else if (rect.w <= 0.0f || rect.h <= 0.0f || rect.x + rect.w <= 0.0f || rect.y + rect.h <= 0.0f ||
                     rect.x >= size.x || rect.y >= size.y)
                shown = "the charge is spent on \"" + item->GetName() + "\", which lies outside the room";
        }
    }
    else if (kind == 2)
    {
        const std::vector<HintArrow>& arrows = chapter->GetHintSystem().GetArrows();
        if (arrows.empty() || (arrows.front().back ? arrows.front().backSprite == nullptr
                                                   : arrows.front().dirSprite == nullptr))
            shown = "an arrow is answered and none is drawn";
    }
    else if (run.Shown("HintMG"))
    {
        // A puzzle tells its own next step, more than the goal its band shows.
        aResManager* const resources = aResManager::GetInstance();
        if (resources == nullptr || resources->GetString("MG_Hint", room->GetName(), false) == nullptr)
            shown = "the puzzle's hint has no next step (MG_Hint) to tell";
        run.Dialog("HintMG")->Close();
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
    if (shown.empty())
        shown = misled;
    return shown.empty() ? "" : "in " + room->GetName() + ": " + shown;
}

} // namespace

TEST_F(HintEveryStageTest, TheHintShowsSomethingInEveryRoomAtEveryStageOfTheWalk)
{
    std::vector<PlayStep> steps = arrival::Steps();
    std::vector<std::string> faults;
    std::set<std::string> rooms;
    std::set<std::string> goals;
    for (PlayStep& step : steps)
    {
        const PlayAction act = step.action;
        const std::string name = step.name;
        step.action = [act, name, &faults, &rooms, &goals](Playthrough& run)
        {
            if (run.Room() != nullptr)
                rooms.insert(run.RoomName());
            const std::string fault = AskHint(run, &goals);
            if (!fault.empty())
                faults.push_back("before \"" + name + "\" " + fault);
            return act ? act(run) : std::string();
        };
    }
    Playthrough run(Device());
    EXPECT_EQ(run.Run(steps), "");
    EXPECT_EQ(faults, std::vector<std::string>());
    EXPECT_TRUE(rooms.count("Gate") != 0 && rooms.count("Square") != 0 && rooms.count("Gatehouse") != 0);
    // The walk asks at the stages players met pointing the wrong way or at nothing.
    for (const char* const stage : {"Gate WAY_GATEHOUSE_Gate", "Gate AIM_GATE", "Square AIM_TANK", "Square AIM_CHAPEL",
                                    "Gatehouse AIM_CABINET"})
        EXPECT_EQ(goals.count(stage), 1u) << stage;
}

// A press on the hint button before it has charged again is answered by the
// player's remark; the button keeps recharging.
TEST_F(HintEveryStageTest, APressWhileTheHintRechargesIsAnswered)
{
    std::vector<PlayStep> steps = arrival::Steps();
    const auto gate = std::find_if(steps.begin(), steps.end(),
                                   [](const PlayStep& step) { return step.name == "out to the field"; });
    ASSERT_NE(gate, steps.end());
    steps.erase(gate, steps.end());
    steps.push_back({"the recharge restarted", arrival::InRoom("Gate"),
                     [](Playthrough& run)
                     {
                         auto* const panel = run.DialogAs<CGamePanel>("GamePanel");
                         if (panel == nullptr)
                             return std::string("no game panel");
                         panel->OnChangeGameMode();
                         run.Frame();
                         return panel->GetHintState() == CGamePanel::HS_Recharging
                                    ? std::string()
                                    : std::string("the hint does not recharge");
                     }});
    steps.push_back({"the hint pressed while it recharges", arrival::Always(),
                     arrival::Then({arrival::ClickWidget("GamePanel", {"btn_hint"}), [](Playthrough& run)
                           {
                               const auto* const remarks = run.DialogAs<CPersComment>("PersComment");
                               const auto* const panel = run.DialogAs<CGamePanel>("GamePanel");
                               if (remarks == nullptr || remarks->GetQueue().empty() ||
                                   remarks->GetQueue().back().id != "HINT_RECHARGING")
                                   return std::string("the player is not told that the hint recharges");
                               return panel->GetHintState() == CGamePanel::HS_Recharging
                                          ? std::string()
                                          : std::string("the press changed the hint's state");
                           }})});
    // A mode without a hint time (or a profile's mode the data no longer has)
    // never charges the hint: the player is not told to wait for it.
    steps.push_back({"the hint pressed in a mode without hints", arrival::Always(),
                     [](Playthrough& run)
                     {
                         auto* const settings = CGameSettings::GetInstance();
                         const auto* const remarks = run.DialogAs<CPersComment>("PersComment");
                         if (settings == nullptr || remarks == nullptr)
                             return std::string("no game settings or remarks");
                         for (GameModeSettings& mode : settings->GameModes)
                             mode.HintTime = 0.0f;
                         for (int frame = 0; frame < 3000 && !remarks->GetQueue().empty(); ++frame)
                             run.Frame();
                         if (!remarks->GetQueue().empty())
                             return std::string("the earlier remarks never went");
                         const std::string clicked = arrival::ClickWidget("GamePanel", {"btn_hint"})(run);
                         if (!clicked.empty())
                             return clicked;
                         for (const CPersComment::Remark& remark : remarks->GetQueue())
                             if (remark.id == "HINT_RECHARGING")
                                 return std::string("the player is told to wait for a hint that never charges");
                         return std::string();
                     }});
    Playthrough run(Device());
    EXPECT_EQ(run.Run(steps), "");
}

} // namespace vorn::test
