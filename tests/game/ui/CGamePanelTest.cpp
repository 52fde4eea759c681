#include "tests/game/ui/CGamePanelFixture.h"

#include "engine/core/serialize/SerializeStrings.h"
#include "engine/core/serialize/SerializeValues.h"
#include "engine/core/serialize/aSerializeException.h"
#include "engine/core/serialize/aSerializeUnit.h"
#include "engine/core/fs/AnsiFile.h"
#include "engine/media/effects/aParticleSystem.h"
#include "quest/objects/CGameTask.h"
#include "quest/objects/CTaskManager.h"
#include "quest/script/CLuaScript.h"
#include "quest/script/LuaBind.h"
#include "quest/script/LuaBudget.h"
#include "engine/core/aMemoryAccount.h"
#include "tests/support/ThreadTime.h"

#include <cmath>
#include <limits>
#include <set>
#include <string>
#include <vector>

using panel_test::PanelTest;
using vorn::aSerialize::aSerializeException;
using vorn::aSerialize::aSerializeUnit;

namespace
{

// Visibility of the widgets that the modes switch, as "name=1 name=0 ...".
std::string Looks(const CGamePanel& panel)
{
    std::string out;
    for (const char* name : {"Inventory", "InvCaption", "ItemsTask", "ObjCaption", "btn_bookopen",
                             "btn_bookclose", "s_claspopen", "btn_claspopen", "Clasp", "btn_claspclose"})
    {
        const vorn::GUI::Widget* const widget = panel.GetPanelWidget(name);
        out += std::string(out.empty() ? "" : " ") + (widget->IsVisible(true) ? "1" : "0");
    }
    return out;
}

} // namespace

TEST_F(PanelTest, GuiWithoutTheNamedWidgetsIsLoggedOnceAndTheRestStillWorks)
{
    // "ItemsTask" is a plain widget, most of the others are missing.
    LoadPanel("window GamePanel\n{\n  AreaRect 0 600 1024 168\n"
              "  widget Panel_CENTER\n  {\n    AreaRect 200 20 600 148\n"
              "    widget ItemsTask\n    {\n      AreaRect 0 0 10 10\n    }\n  }\n}\n");
    ASSERT_NE(panel, nullptr);
    EXPECT_EQ(
        LogCount("CGamePanel::Init(). Dialog \"GamePanel\" lacks Panel_LEFT, btn_menu, btn_bookopen, "
                 "btn_bookclose, Clasp, Inventory, ArrowL, ArrowR, InvCaption, ObjCaption, Panel_RIGHT, "
                 "s_claspopen, btn_claspopen, btn_claspclose, btn_hint, btn_close_closeup, "
                 "ItemsTask (not a static text)."),
        1);
    Start();
    room->GetTaskManager()->AddSingle("lamp");
    panel->SetRoom(SharedRoom());
    panel->ShowTask();
    for (int32_t code = 0; code <= 9; ++code)
        panel->SetUserAction(code);
    for (int frame = 0; frame < 5; ++frame)
        Tick(0.4f, 300, 300);
    ui->Render();
    panel->ShowCloseupCloseButton(true);
    EXPECT_EQ(panel->GetTaskList().GetRowCount(), 0u) << "no rows without a static text to draw them";
    EXPECT_EQ(panel->GetCentralMode(), CGamePanel::CM_Tasks);
}

TEST_F(PanelTest, PanelModesSwitchTheirWidgets)
{
    ASSERT_NE(LoadPanel(), nullptr);
    struct Case
    {
        int32_t central, book, clasp;
        const char* looks; // inventory invcaption tasks objcaption bookopen bookclose s_clasp
                           // claspopen clasp claspclose
    };
    const Case cases[] = {
        {1, 5, 8, "1 1 0 0 0 1 1 1 1 0"},
        {2, 3, 7, "0 0 1 1 1 0 0 0 0 0"},  // the task list never hides: no clasp to show
        {1, 4, 8, "1 1 0 0 0 0 1 1 1 0"},  // the video plays in place of both buttons
        {1, 9, 99, "1 1 0 0 0 0 1 1 1 0"}, // unknown values: no book, clasps as they were
    };
    for (const Case& c : cases)
    {
        panel->SetPanelModes(c.central, c.book, c.clasp);
        EXPECT_EQ(Looks(*panel), c.looks) << c.central << " " << c.book << " " << c.clasp;
        if (c.central == 2)
        {
            EXPECT_FALSE(Visible("ArrowL") || Visible("ArrowR")) << "the strip's arrows go with it";
        }
        EXPECT_EQ(Enabled("btn_claspopen"), c.central != 2);
        EXPECT_EQ(panel->GetPanelWidget("Panel_CENTER")->GetCursorName(),
                  c.central == 2 ? "dir_bottom" : "arrow");
    }
}

TEST_F(PanelTest, ClicksReachTheScriptsAndThePanel)
{
    ASSERT_NE(LoadPanel(), nullptr);
    panel->SetChapter(nullptr, nullptr);
    std::vector<int32_t> codes;
    struct Listener : vorn::Utils::aEventReceiver
    {
        std::vector<int32_t>* codes;
        int On(qe::CDialogBase*, int32_t code, void* data)
        {
            if (code == qe::DE_UserAction)
                codes->push_back(*static_cast<int32_t*>(data));
            return 0;
        }
    } listener;
    listener.codes = &codes;
    qe::CDialogBase::Connect(&listener, &Listener::On);
    for (const char* name : {"btn_menu", "btn_hint", "btn_bookopen", "btn_bookclose", "btn_claspopen",
                             "btn_claspclose", "Panel_CENTER", "ArrowL", "ArrowR", "btn_close_closeup"})
    {
        vorn::GUI::Widget* const widget = panel->GetPanelWidget(name);
        vorn::GUI::MouseEventArgs args(widget);
        args.button = vorn::GUI::MOUSE_LEFT;
        widget->OnClick(args);
    }
    EXPECT_EQ(codes, (std::vector<int32_t>{0, 1, 2, 3, 4, 5, 6, 7, 8, 9}));
    EXPECT_EQ(panel->GetClaspMode(), CGamePanel::CL_Closed) << "the clasp opened (4) and closed (5) again";
    EXPECT_EQ(panel->GetSlideState(), CGamePanel::SL_SlidingOut) << "closing the clasp slides the strip away";
    panel->ShowCentralPanelAtOnce();
    panel->SetUserAction(CGamePanel::CC_ClaspOpen);
    EXPECT_EQ(panel->GetClaspMode(), CGamePanel::CL_Open);
    EXPECT_FALSE(Visible("btn_claspopen"));
    EXPECT_TRUE(Visible("btn_claspclose"));
}

// The hint button over frames: (mode's hint time, in-game menu shown, dt) ->
// state and timer after the frame.
TEST_F(PanelTest, HintButtonRechargesOverTheModesHintTime)
{
    ASSERT_NE(LoadPanel(), nullptr);
    struct Step
    {
        float hintTime;
        bool menu;
        float dt;
        int32_t state;
        float timer;
        bool enabled;
    };
    const Step steps[] = {
        {2.0f, false, 0.1f, 14, 0.0f, false}, // restart: the recharge begins
        {2.0f, false, 1.5f, 14, 1.5f, false},
        {2.0f, true, 5.0f, 14, 1.5f, false}, // stands still under the in-game menu
        {2.0f, false, 0.4f, 14, 1.9f, false},
        {2.0f, false, 0.2f, 15, 0.0f, true}, // charged
        {2.0f, false, 0.3f, 15, 0.3f, true},
        {2.0f, false, 0.9f, 15, 0.5f, true}, // the particles' fade stops at 0.5
    };
    for (const Step& step : steps)
    {
        settings.GameModes[0].HintTime = step.hintTime;
        if (step.menu)
            ui->ShowDialog("InGameMenu");
        else
            ui->CloseDialog("InGameMenu");
        panel->Update(step.dt);
        EXPECT_EQ(panel->GetHintState(), step.state) << step.dt;
        EXPECT_NEAR(panel->GetHintTimer(), step.timer, 1e-5f) << step.dt;
        EXPECT_EQ(Enabled("btn_hint"), step.enabled) << step.dt;
    }

    // A new game mode restarts the recharge; with no hint time it never ends.
    panel->OnChangeGameMode();
    settings.GameModes[0].HintTime = 0.0f;
    for (int frame = 0; frame < 20; ++frame)
        panel->Update(10.0f);
    EXPECT_EQ(panel->GetHintState(), CGamePanel::HS_Recharging);
    EXPECT_FALSE(Enabled("btn_hint"));
    panel->SetHintReady();
    EXPECT_EQ(panel->GetHintState(), CGamePanel::HS_Recharging) << "no hint time: never ready";
    settings.GameModes[0].HintTime = 1.0f;
    panel->SetHintReady();
    EXPECT_EQ(panel->GetHintState(), CGamePanel::HS_Ready);
    EXPECT_TRUE(Enabled("btn_hint"));
    panel->SetUserAction(CGamePanel::CC_Hint);
    EXPECT_EQ(panel->GetHintState(), CGamePanel::HS_Ready)
        << "no working chapter: the click keeps the charge";
}

// The central area hides after the idle time and comes back when the mouse
// comes near: shown y 620, hidden y 760 (only its 8-pixel top stays).
TEST_F(PanelTest, CentralAreaSlidesAwayWhenIdleAndBackOnTheMouse)
{
    ASSERT_NE(LoadPanel(), nullptr);
    panel->SetChapter(nullptr, nullptr);
    EXPECT_EQ(panel->GetSlideState(), CGamePanel::SL_Shown);
    EXPECT_EQ(CentralY(), 620);

    Tick(0.1f, 500, 300); // the mouse moved: the idle time starts again
    Tick(0.6f, 500, 300);
    EXPECT_EQ(panel->GetSlideState(), CGamePanel::SL_Shown);
    Tick(0.6f, 500, 300);
    EXPECT_EQ(panel->GetSlideState(), CGamePanel::SL_SlidingOut);
    Tick(0.25f, 500, 300);
    EXPECT_EQ(CentralY(), 690) << "half way along the smooth step";
    Tick(0.3f, 500, 300);
    EXPECT_EQ(panel->GetSlideState(), CGamePanel::SL_Hidden);
    EXPECT_EQ(CentralY(), 760);

    // The mouse on its visible top brings it back.
    Tick(0.0f, 500, 765);
    EXPECT_EQ(panel->GetSlideState(), CGamePanel::SL_SlidingIn);
    Tick(0.6f, 500, 765);
    EXPECT_EQ(panel->GetSlideState(), CGamePanel::SL_Shown);
    EXPECT_EQ(CentralY(), 620);
    Tick(0.1f, 500, 300);
    Tick(1.1f, 500, 300);
    Tick(0.1f, 500, 300);
    EXPECT_EQ(panel->GetSlideState(), CGamePanel::SL_SlidingOut);
    // Reversal: the mouse comes in while it slides out.
    Tick(0.1f, 500, 300);
    const int32_t before = CentralY();
    ASSERT_EQ(before, 669);
    Tick(0.0f, 300, 700);
    EXPECT_EQ(panel->GetSlideState(), CGamePanel::SL_SlidingIn);
    EXPECT_NEAR(panel->GetSlideTimer(), 0.3f, 1e-5f) << "it turns back from where it was";
    EXPECT_EQ(CentralY(), before);
}

TEST_F(PanelTest, FastMouseCrossingsOfEitherEdgeBringTheHiddenAreaBack)
{
    ASSERT_NE(LoadPanel(), nullptr);
    settings.GamePanel.CP_ScrollTime = 0.0f;
    panel->SetChapter(nullptr, nullptr);
    struct Case
    {
        int32_t fromX, fromY, toX, toY;
        bool enters;
    };
    // The hidden area spans x 200..800 and y 760..908 (its full height below the top).
    const Case cases[] = {
        {500, 300, 500, 1000, true},  // over the top edge and out below in one frame
        {100, 300, 900, 1000, true},  // slanting through the top edge
        {100, 300, 150, 1000, false}, // beside it
        {500, 300, 500, 740, false},  // stops short of the top
        {500, 1000, 500, 950, false}, // below the area, not crossing
        {500, 1000, 500, 100, true},  // up through the bottom edge
    };
    for (const Case& c : cases)
    {
        Tick(0.0f, c.fromX, c.fromY);
        Tick(2.0f, c.fromX, c.fromY);
        Tick(0.1f, c.fromX, c.fromY);
        ASSERT_EQ(panel->GetSlideState(), CGamePanel::SL_Hidden) << c.fromX << "," << c.fromY;
        EXPECT_EQ(CentralY(), 760) << "no scroll time: hidden in one frame";
        Tick(0.1f, c.toX, c.toY);
        EXPECT_EQ(panel->GetSlideState() == CGamePanel::SL_SlidingIn ||
                      panel->GetSlideState() == CGamePanel::SL_Shown,
                  c.enters)
            << c.toX << "," << c.toY;
        Tick(0.1f, c.toX, c.toY);
        if (c.enters)
        {
            EXPECT_EQ(CentralY(), 620);
        }
        panel->ShowCentralPanelAtOnce();
    }
}

TEST_F(PanelTest, OpenClaspTaskModeOrNoAutoHideKeepTheAreaShown)
{
    ASSERT_NE(LoadPanel(), nullptr);
    panel->SetChapter(nullptr, nullptr);
    const auto idle = [this]
    {
        for (int frame = 0; frame < 10; ++frame)
            Tick(0.5f, 500, 300);
        return panel->GetSlideState();
    };
    panel->SetUserAction(CGamePanel::CC_ClaspOpen);
    EXPECT_EQ(idle(), CGamePanel::SL_Shown);
    panel->SetCentralPanelAutoHide(false);
    panel->SetUserAction(CGamePanel::CC_ClaspClose);
    EXPECT_EQ(idle(), CGamePanel::SL_Shown);
    panel->SetCentralPanelAutoHide(true);
    panel->SetPanelModes(CGamePanel::CM_Tasks, CGamePanel::BM_Closed, CGamePanel::CL_Closed);
    EXPECT_EQ(idle(), CGamePanel::SL_Shown);
    panel->SetPanelModes(CGamePanel::CM_Inventory, CGamePanel::BM_Closed, CGamePanel::CL_Closed);
    EXPECT_EQ(idle(), CGamePanel::SL_Hidden);
}

// A press on the clasp that lets the strip hide shows its effect at once: the
// strip slides away without the idle wait, and a press on the other brings it back.
TEST_F(PanelTest, ClosingTheClaspSlidesTheStripAwayAtOnce)
{
    ASSERT_NE(LoadPanel(), nullptr);
    panel->SetChapter(nullptr, nullptr);
    panel->SetUserAction(CGamePanel::CC_ClaspOpen);
    Tick(0.1f, 950, 700);
    ASSERT_EQ(panel->GetSlideState(), CGamePanel::SL_Shown);
    panel->SetUserAction(CGamePanel::CC_ClaspClose);
    EXPECT_EQ(panel->GetSlideState(), CGamePanel::SL_SlidingOut);
    for (int frame = 0; frame < 4; ++frame)
        Tick(0.2f, 950, 700);
    EXPECT_EQ(panel->GetSlideState(), CGamePanel::SL_Hidden);
    panel->SetUserAction(CGamePanel::CC_ClaspOpen);
    for (int frame = 0; frame < 4; ++frame)
        Tick(0.2f, 950, 700);
    EXPECT_EQ(panel->GetSlideState(), CGamePanel::SL_Shown);
    EXPECT_EQ(panel->GetClaspMode(), CGamePanel::CL_Open);
}

TEST_F(PanelTest, ShowTaskWhileHiddenOpensTheClaspOnArrivalAndShowInventoryRestoresIt)
{
    ASSERT_NE(LoadPanel(), nullptr);
    Start();
    room->GetTaskManager()->AddSingle("lamp");
    panel->SetChapter(nullptr, nullptr);
    panel->SetRoom(SharedRoom());
    for (int frame = 0; frame < 6; ++frame)
        Tick(0.5f, 500, 300);
    ASSERT_EQ(panel->GetSlideState(), CGamePanel::SL_Hidden);

    panel->ShowTask();
    EXPECT_EQ(panel->GetCentralMode(), CGamePanel::CM_Tasks);
    EXPECT_EQ(panel->GetTaskRoomName(), qe::test::kRoom);
    EXPECT_EQ(panel->GetSlideState(), CGamePanel::SL_SlidingIn);
    EXPECT_EQ(panel->GetClaspMode(), CGamePanel::CL_Closed) << "not before it arrives";
    EXPECT_EQ(panel->GetTaskList().GetRowCount(), 1u);
    Tick(0.3f, 500, 300);
    EXPECT_EQ(panel->GetClaspMode(), CGamePanel::CL_Closed);
    Tick(0.3f, 500, 300);
    EXPECT_EQ(panel->GetSlideState(), CGamePanel::SL_Shown);
    EXPECT_EQ(panel->GetClaspMode(), CGamePanel::CL_Open);
    EXPECT_EQ(panel->GetPendingClaspMode(), 0);

    panel->ShowInventory();
    EXPECT_EQ(panel->GetCentralMode(), CGamePanel::CM_Inventory);
    EXPECT_EQ(panel->GetClaspMode(), CGamePanel::CL_Closed);
    EXPECT_EQ(panel->GetSavedClaspMode(), 0);
    EXPECT_EQ(panel->GetTaskList().GetRowCount(), 0u);
    EXPECT_TRUE(panel->GetTaskRoomName().empty());

    // Shown already: the clasp opens at once.
    panel->ShowTask();
    EXPECT_EQ(panel->GetClaspMode(), CGamePanel::CL_Open);
}

TEST_F(PanelTest, TaskManagerEventsReachTheRows)
{
    ASSERT_NE(LoadPanel(), nullptr);
    Start();
    qe::CTaskManager& tasks = *room->GetTaskManager();
    tasks.AddSingle("lamp");
    tasks.AddGroup("coin", 3);
    panel->SetRoom(SharedRoom());
    panel->ShowTask();
    const auto rows = [this]
    {
        std::string out;
        CRoomTaskPanel& list = panel->GetTaskList();
        for (uint32_t index = 0; index < list.GetRowCount(); ++index)
            out += (index ? " " : "") +
                   std::string(list.GetRow(index)->GetText().begin(), list.GetRow(index)->GetText().end()) +
                   ":" + std::to_string(list.GetRow(index)->GetState());
        return out;
    };
    EXPECT_EQ(rows(), "@lamp:0 @coin_3:0");
    tasks.GetTask("coin")->IncCounter();
    EXPECT_EQ(rows(), "@lamp:0 @coin_2:0");
    tasks.AddSingle("key");
    EXPECT_EQ(rows(), "@lamp:0 @coin_2:0 @key:0");
    tasks.GetTask("lamp")->MarkCompleted();
    EXPECT_EQ(rows(), "@lamp:3 @coin_2:0 @key:0") << "completed: the effect waits for the next draw";
    ui->Render();
    EXPECT_NE(panel->GetTaskList().GetRow(0)->GetState(), 3);
    tasks.Erase("key");
    EXPECT_EQ(rows(), "@lamp:2 @coin_2:0") << "a removed task loses its row; the others' effects play on";
    // A completed task replaced by a new one, as the generator draws them.
    tasks.GetTask("lamp")->ReplaceByGroup("cup", 2);
    EXPECT_EQ(rows(), "@cup_2:0 @coin_2:0");
    tasks.GetTask("cup")->IncCounter();
    EXPECT_EQ(rows(), "@cup_1:0 @coin_2:0");
    tasks.ClearAll();
    EXPECT_EQ(rows(), "");

    // Leaving the room empties the list and stops hearing the old room's tasks.
    tasks.AddSingle("vase");
    EXPECT_EQ(rows(), "@vase:0");
    panel->SetRoom(nullptr);
    EXPECT_EQ(rows(), "");
    tasks.AddSingle("lamp");
    EXPECT_EQ(rows(), "");
}

// A loaded list is taken as it stands, a name twice included: each row shows its own task's state.
TEST_F(PanelTest, RowsOfALoadedListShowEachTasksOwnState)
{
    ASSERT_NE(LoadPanel(), nullptr);
    Start();
    using vorn::aSerialize::aSerializeUnit;
    aSerializeUnit unit(aSerializeUnit::ModeWrite);
    qe::CGameTask open("lamp", ""), done("lamp", ""), key("key", "");
    done.MarkCompleted();
    uint32_t count = 3;
    unit.SerializeSize(count);
    for (qe::CGameTask* const task : {&open, &done, &key})
    {
        unit.SerializeChild(*task);
    }
    unit.Finish();
    unit.Rewind();
    qe::CTaskManager& tasks = *room->GetTaskManager();
    tasks.Serialize(unit, 0);
    ASSERT_EQ(tasks.GetCount(), 3);

    panel->SetRoom(SharedRoom());
    panel->ShowTask();
    const CRoomTaskPanel& list = panel->GetTaskList();
    ASSERT_EQ(list.GetRowCount(), 3u);
    EXPECT_EQ(list.GetRow(0)->GetState(), CTaskItem::TI_Open);
    EXPECT_EQ(list.GetRow(1)->GetState(), CTaskItem::TI_Completed);
    EXPECT_EQ(list.GetRow(2)->GetState(), CTaskItem::TI_Open);
}

// A replaced task may take a name already shown: the counts and the completion of each task
// still reach its own row, not the first row of that name.
TEST_F(PanelTest, EventsOfARepeatedNameReachTheTasksOwnRow)
{
    ASSERT_NE(LoadPanel(), nullptr);
    Start();
    qe::CTaskManager& tasks = *room->GetTaskManager();
    tasks.AddGroup("coin", 3);
    tasks.AddSingle("key");
    panel->SetRoom(SharedRoom());
    panel->ShowTask();
    tasks.GetTask("key")->ReplaceByGroup("coin", 3);
    const CRoomTaskPanel& list = panel->GetTaskList();
    ASSERT_EQ(list.GetRowCount(), 2u);
    const auto text = [&list](uint32_t index)
    {
        const std::wstring& wide = list.GetRow(index)->GetText();
        return std::string(wide.begin(), wide.end());
    };
    qe::CGameTask* const second = tasks.GetTaskByNum(1);
    ASSERT_NE(second, nullptr);
    second->IncCounter();
    EXPECT_EQ(text(0), "@coin_3");
    EXPECT_EQ(text(1), "@coin_2");
    second->MarkCompleted();
    EXPECT_EQ(list.GetRow(0)->GetState(), CTaskItem::TI_Open);
    EXPECT_EQ(list.GetRow(1)->GetState(), CTaskItem::TI_EffectWaiting);

    // A shuffle of the list keeps each row with its task, an effect yet to play included.
    tasks.Shuffle();
    ASSERT_EQ(list.GetRowCount(), 2u);
    EXPECT_EQ(tasks.GetTaskByNum(0), second);
    EXPECT_EQ(list.GetRow(0)->GetState(), CTaskItem::TI_EffectWaiting);
    EXPECT_EQ(list.GetRow(1)->GetState(), CTaskItem::TI_Open);
}

namespace
{

// Each row of the panel's list as "text:state", in order.
std::string RowLooks(CGamePanel& panel)
{
    std::string out;
    CRoomTaskPanel& list = panel.GetTaskList();
    for (uint32_t index = 0; index < list.GetRowCount(); ++index)
    {
        const std::wstring& text = list.GetRow(index)->GetText();
        out += (index ? " " : "") + std::string(text.begin(), text.end()) + ":" +
               std::to_string(list.GetRow(index)->GetState());
    }
    return out;
}

} // namespace

// Tasks erased in one pass, first, middle (one of a repeated name) and last among them: the
// rows that stay are the same rows, in the manager's order, each with its own state, a
// completion effect under way included.
TEST_F(PanelTest, RowsThatStayAfterAnEraseOfSeveralKeepTheirState)
{
    ASSERT_NE(LoadPanel(), nullptr);
    Start();
    qe::CTaskManager& tasks = *room->GetTaskManager();
    for (const char* name : {"lamp", "key", "vase", "cup", "box", "pen"})
    {
        tasks.AddSingle(name);
    }
    tasks.GetTask("vase")->ReplaceByGroup("coin", 3);
    tasks.GetTask("box")->ReplaceByGroup("coin", 3);
    panel->SetRoom(SharedRoom());
    panel->ShowTask();
    qe::CGameTask* const secondCoin = tasks.GetTaskByNum(4);
    secondCoin->IncCounter();
    tasks.GetTask("key")->MarkCompleted();
    ui->Render();
    EXPECT_EQ(RowLooks(*panel), "@lamp:0 @key:2 @coin_3:0 @cup:0 @coin_2:0 @pen:0");
    const CTaskItem* const keyRow = panel->GetTaskList().GetRow(1);
    const CTaskItem* const coinRow = panel->GetTaskList().GetRow(4);

    const qe::CGameTask* const firstCoin = tasks.GetTaskByNum(2);
    EXPECT_EQ(tasks.EraseWhere(
                  [&](const qe::CGameTask& task)
                  { return task.GetName() == "lamp" || &task == firstCoin || task.GetName() == "pen"; }),
              3);
    EXPECT_EQ(RowLooks(*panel), "@key:2 @cup:0 @coin_2:0");
    EXPECT_EQ(panel->GetTaskList().GetRow(0), keyRow) << "the playing effect's row is not made again";
    EXPECT_EQ(panel->GetTaskList().GetRow(2), coinRow);

    // Later events still reach each task's own row.
    secondCoin->MarkCompleted();
    tasks.AddSingle("lamp");
    EXPECT_EQ(RowLooks(*panel), "@key:2 @cup:0 @coin_1:3 @lamp:0");
}

namespace
{

// The panel over "lamp", "key" and "cup" with "cup" just completed and drawn once, its
// completion sparks (the resource "ho_task") made from the given lines; the cup's row
// with its effect playing, or null.
class PanelSparksTest : public PanelTest
{
protected:
    CTaskItem* ShowCupCompletedWithSparks(const char* settings)
    {
        vorn::aFileSystem::AnsiFile lines;
        lines.AddText(settings, true);
        auto sparks = std::make_shared<vorn::aParticleSystem>();
        sparks->ReadSettings(lines, "");
        dialogResources.AddResource("ho_task", "", sparks);
        if (LoadPanel() == nullptr)
            return nullptr;
        Start();
        qe::CTaskManager& tasks = *room->GetTaskManager();
        for (const char* name : {"lamp", "key", "cup"})
            tasks.AddSingle(name);
        panel->SetRoom(SharedRoom());
        panel->ShowTask();
        tasks.GetTask("cup")->MarkCompleted();
        ui->Render();
        CTaskItem* const row = panel->GetTaskList().GetRow(2);
        return row != nullptr && row->GetEffect() != nullptr && row->GetState() == CTaskItem::TI_EffectPlaying
                   ? row
                   : nullptr;
    }
};

} // namespace

// A row whose completion sparks play when a change above moves it takes them along.
TEST_F(PanelSparksTest, ACompletionEffectFollowsItsRowWhenTheListMoves)
{
    CTaskItem* const cupRow = ShowCupCompletedWithSparks("fps 10\nemitter_life 5 5\nemit_per_sec 10 10\n"
                                                         "velocity 0 0\nsize_min 4 4\n");
    ASSERT_NE(cupRow, nullptr);
    qe::CTaskManager& tasks = *room->GetTaskManager();
    const vorn::Rect placed = cupRow->GetRect();
    const vorn::aVector2 started = cupRow->GetEffect()->GetEmitterPosition();

    tasks.Erase("lamp");
    ui->Render();
    ASSERT_EQ(panel->GetTaskList().GetRow(1), cupRow);
    const vorn::Rect moved = cupRow->GetRect();
    ASSERT_NE(moved.x * 10000 + moved.y, placed.x * 10000 + placed.y) << "the row did not move";
    const vorn::aVector2 now = cupRow->GetEffect()->GetEmitterPosition();
    // The sparks are centred on the row.
    EXPECT_FLOAT_EQ(now.x - started.x, (moved.x + moved.w * 0.5f) - (placed.x + placed.w * 0.5f));
    EXPECT_FLOAT_EQ(now.y - started.y, (moved.y + moved.h * 0.5f) - (placed.y + placed.h * 0.5f));
}

// Sparks that spread against the emitter's motion do not take the row's move for one:
// they keep flying the way they flew before the row moved.
TEST_F(PanelSparksTest, ARowsMoveDoesNotTurnItsSparks)
{
    CTaskItem* const cupRow =
        ShowCupCompletedWithSparks("fps 10\nemitter_life 5 5\nemit_per_sec 10 10\nparticle_life 5 5\n"
                                   "velocity 10 10\nspread 0 0\nspread_relative 1\nsize_min 4 4\n");
    ASSERT_NE(cupRow, nullptr);
    qe::CTaskManager& tasks = *room->GetTaskManager();
    vorn::aParticleSystem& effect = *cupRow->GetEffect();
    effect.Update(0.1f);
    ASSERT_NE(effect.GetLiveCount(), 0u);
    const vorn::aVector2 before = effect.GetParticles()->direction;

    tasks.Erase("lamp");
    ui->Render();
    ASSERT_EQ(panel->GetTaskList().GetRow(1), cupRow);
    const uint32_t earlier = effect.GetLiveCount();
    effect.Update(0.1f);
    ASSERT_GT(effect.GetLiveCount(), earlier);
    for (const vorn::aParticleSystem::Particle* p = effect.GetParticles(); p != nullptr; p = p->next)
    {
        EXPECT_NEAR(p->direction.x, before.x, 1e-4f);
        EXPECT_NEAR(p->direction.y, before.y, 1e-4f);
    }
}

// A replaced task gets a new row in its place, also under a name already shown; the
// other rows keep theirs. The list is drawn as the manager now holds it.
TEST_F(PanelTest, ReplacedTasksGetNewRowsInTheirPlacesWhileTheOthersKeepTheirs)
{
    ASSERT_NE(LoadPanel(), nullptr);
    Start();
    ShowLampDoneAndKeyOpen(SharedRoom());
    qe::CTaskManager& tasks = *room->GetTaskManager();
    tasks.AddGroup("coin", 2);
    tasks.GetTask("coin")->IncCounter();
    tasks.GetTask("key")->MarkCompleted();
    ui->Render();
    EXPECT_EQ(RowLooks(*panel), "AAA:1 BBB:2 @coin_1:0");
    const CTaskItem* const keyRow = panel->GetTaskList().GetRow(1);

    tasks.GetTask("coin")->ReplaceBySingle("lamp");
    tasks.GetTask("lamp")->ReplaceByGroup("cup", 2);
    EXPECT_EQ(RowLooks(*panel), "@cup_2:0 BBB:2 AAA:0");
    EXPECT_EQ(panel->GetTaskList().GetRow(1), keyRow);
    tasks.GetTaskByNum(2)->MarkCompleted();
    EXPECT_EQ(RowLooks(*panel), "@cup_2:0 BBB:2 AAA:3");

    // Without a read of the list in between, the next frame draws it in order: the
    // completed rows gone, nothing is left in the done colour.
    tasks.AddSingle("vase");
    tasks.ClearCompleted();
    tasks.EraseAt(1);
    const std::set<uint32_t> colours = DrawnColours();
    EXPECT_EQ(colours.count(0xFF808080u), 0u);
    EXPECT_EQ(RowLooks(*panel), "@cup_2:0");
}

// A group marked completed at once (no count reached it) shows its last count like one
// counted to the end, in the row it keeps through later removals and shuffles as in a
// list filled again.
TEST_F(PanelTest, AGroupMarkedCompletedShowsItsLastCountInTheRowItKeeps)
{
    ASSERT_NE(LoadPanel(), nullptr);
    Start();
    qe::CTaskManager& tasks = *room->GetTaskManager();
    tasks.AddGroup("coin", 3);
    tasks.AddSingle("key");
    tasks.AddSingle("lamp");
    panel->SetRoom(SharedRoom());
    panel->ShowTask();
    tasks.GetTask("coin")->MarkCompleted();
    EXPECT_EQ(RowLooks(*panel), "@coin_1:3 @key:0 @lamp:0");
    tasks.Erase("key");
    EXPECT_EQ(RowLooks(*panel), "@coin_1:3 @lamp:0");
    panel->ShowTask();
    EXPECT_EQ(RowLooks(*panel), "@coin_1:1 @lamp:0");
}

// A save of the panel over another room (here one not loaded) leaves the panel's room:
// its rows go with it, as on leaving the room, and no longer show tasks the panel
// stopped hearing.
TEST_F(PanelTest, ALoadThatLeavesTheRoomTakesItsRowsAlong)
{
    ASSERT_NE(LoadPanel(), nullptr);
    Start();
    qe::CTaskManager& tasks = *room->GetTaskManager();
    tasks.AddSingle("lamp");
    tasks.AddSingle("key");
    panel->SetRoom(SharedRoom());
    panel->ShowTask();
    aSerializeUnit unit(aSerializeUnit::ModeWrite);
    panel->Serialize(unit, 0);
    unit.Finish();
    unit.Rewind();
    tasks.Erase("lamp");
    panel->Serialize(unit, 0);
    ASSERT_EQ(panel->GetRoom(), nullptr) << "no room manager holds the saved room";
    ASSERT_EQ(panel->GetCentralMode(), CGamePanel::CM_Tasks);
    EXPECT_EQ(RowLooks(*panel), "");
    tasks.Erase("key");
    ui->Render();
    EXPECT_EQ(RowLooks(*panel), "");
    EXPECT_TRUE(panel->GetTaskList().GetStringGroup().empty());
}

TEST_F(PanelTest, CloseupButtonSitsOffTheCloseupsCornerButNeverOverAFullScreenOne)
{
    ASSERT_NE(LoadPanel(), nullptr);
    Start("[Room]\n", vorn::Rect(100, 50, 400, 300));
    panel->SetRoom(SharedRoom());
    panel->ShowCloseupCloseButton(true);
    ASSERT_TRUE(Visible("btn_close_closeup"));
    // On the screen, wherever the panel's window stands (here 600 down).
    const vorn::Rect rect = panel->GetPanelWidget("btn_close_closeup")->GetAbsoluteRect();
    const vorn::aVector2& at = room->GetPosition();
    EXPECT_EQ(rect.y, static_cast<int32_t>(at.y) - 23);
    EXPECT_EQ(rect.x, static_cast<int32_t>(at.x + room->GetWidth() * room->GetZoom().x) - 40 + 23);
    panel->ShowCloseupCloseButton(false);
    EXPECT_FALSE(Visible("btn_close_closeup"));
}

TEST_F(PanelTest, BookButtonCentreAndIconScaleFollowTheBookMode)
{
    ASSERT_NE(LoadPanel(), nullptr);
    panel->SetChapter(nullptr, nullptr);
    // Both buttons at (80, 610), 100 x 80.
    EXPECT_FLOAT_EQ(panel->GetBookButtonCenter().x, 130.0f);
    EXPECT_FLOAT_EQ(panel->GetBookButtonCenter().y, 650.0f);
    EXPECT_FLOAT_EQ(panel->GetBookIconScale(200.0f, 40.0f), 0.25f);
    EXPECT_FLOAT_EQ(panel->GetBookIconScale(10.0f, 10.0f), 1.0f) << "never enlarged";
    EXPECT_FLOAT_EQ(panel->GetBookIconScale(0.0f, 10.0f), 1.0f);

    panel->SetBookOpen();
    EXPECT_EQ(panel->GetBookMode(), CGamePanel::BM_Opening);
    panel->Update(0.1f);
    EXPECT_EQ(panel->GetBookMode(), CGamePanel::BM_Open) << "no video: the book is open at once";
    EXPECT_TRUE(Visible("btn_bookopen"));
    panel->SetBookClose();
    panel->Update(0.1f);
    EXPECT_EQ(panel->GetBookMode(), CGamePanel::BM_Closed);
    EXPECT_TRUE(Visible("btn_bookclose"));
}

// ---- The save part

namespace
{

struct SavedPanel
{
    int32_t central = 2, book = 4, clasp = 7, pending = 0, saved = 8;
    bool autoHide = false;
    std::string room;
    std::string taskRoom = "Hall";
    int32_t hintState = 14;
    float hintTimer = 1.0f;
    bool closeup = true;
    std::string hintItem = "coin";
};

// A panel section as a saved game holds it.
void WriteSection(aSerializeUnit& unit, qe::CDialogBase& dialog, SavedPanel s)
{
    using namespace vorn::aSerialize;
    aSerializeUnit* const child = unit.OpenChild("<GamePanel>", 0);
    uint8_t version = 0;
    child->SerializeBytes(&version, 1);
    qe::SerializeDialogBase(*child, dialog);
    for (int32_t* value : {&s.central, &s.book, &s.clasp, &s.pending, &s.saved})
        SerializeInteger(*child, *value);
    SerializeBool(*child, s.autoHide);
    SerializeString(*child, s.room);
    SerializeString(*child, s.taskRoom);
    SerializeInteger(*child, s.hintState);
    SerializeFloat(*child, s.hintTimer);
    SerializeBool(*child, s.closeup);
    SerializeString(*child, s.hintItem);
    child->Finish();
}

} // namespace

TEST_F(PanelTest, SaveRoundTripShowsTheFinalBookAndKeepsTheRecharge)
{
    ASSERT_NE(LoadPanel(), nullptr);
    panel->SetChapter(nullptr, nullptr);
    panel->SetPanelModes(CGamePanel::CM_Inventory, CGamePanel::BM_Closing, CGamePanel::CL_Open);
    panel->OnChangeGameMode();
    panel->Update(0.5f);
    panel->Update(0.25f);
    ASSERT_EQ(panel->GetHintState(), CGamePanel::HS_Recharging);
    for (int frame = 0; frame < 3; ++frame)
        Tick(0.0f, 500, 300);

    aSerializeUnit unit(aSerializeUnit::ModeWrite);
    unit.SerializeChild(*panel);
    unit.Finish();
    panel->SetPanelModes(CGamePanel::CM_Tasks, CGamePanel::BM_Open, CGamePanel::CL_Closed);
    panel->OnChangeGameMode();
    unit.Rewind();
    unit.SerializeChild(*panel);
    unit.Finish();
    EXPECT_EQ(panel->GetCentralMode(), CGamePanel::CM_Inventory);
    EXPECT_EQ(panel->GetBookMode(), CGamePanel::BM_Closed) << "the closing video's end at once";
    EXPECT_TRUE(Visible("btn_bookclose"));
    EXPECT_EQ(panel->GetClaspMode(), CGamePanel::CL_Open);
    EXPECT_EQ(panel->GetHintState(), CGamePanel::HS_Recharging);
    EXPECT_FLOAT_EQ(panel->GetHintTimer(), 0.25f);
    EXPECT_FALSE(Enabled("btn_hint"));
    EXPECT_EQ(panel->GetSlideState(), CGamePanel::SL_Shown);
    EXPECT_TRUE(panel->IsAutoHideAllowed());
}

TEST_F(PanelTest, SavedHintStateOutsideItsCycleOrNonFiniteTimerIsArchiveError4)
{
    ASSERT_NE(LoadPanel(), nullptr);
    panel->SetChapter(nullptr, nullptr);
    struct Case
    {
        int32_t state;
        float timer;
        int32_t code; // -1: read
    };
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    const Case cases[] = {{12, 0.0f, 4}, {18, 0.0f, 4},  {-1, 0.0f, 4}, {14, nan, 4},
                          {15, inf, 4},  {13, 0.0f, -1}, {17, 3.0f, -1}};
    for (const Case& c : cases)
    {
        SavedPanel saved;
        saved.hintState = c.state;
        saved.hintTimer = c.timer;
        aSerializeUnit unit(aSerializeUnit::ModeWrite);
        WriteSection(unit, *panel, saved);
        unit.Finish();
        unit.Rewind();
        int32_t code = -1;
        try
        {
            unit.SerializeChild(*panel);
            unit.Finish();
        }
        catch (const aSerializeException& error)
        {
            code = error.GetCode();
            unit.Abort();
        }
        EXPECT_EQ(code, c.code) << c.state << " " << c.timer;
        if (code == -1)
        {
            EXPECT_EQ(panel->GetHintState(), c.state);
        }
    }
}

TEST_F(PanelTest, RestoreInRechargeWithoutHintTimeStartsTheVideoAtItsBeginning)
{
    ASSERT_NE(LoadPanel(), nullptr);
    panel->SetChapter(nullptr, nullptr);
    for (const bool withMode : {true, false})
    {
        settings.GameModes.assign(withMode ? 1 : 0, GameModeSettings());
        if (withMode)
            settings.GameModes[0].HintTime = 0.0f;
        SavedPanel saved;
        saved.hintTimer = 1.5f;
        aSerializeUnit unit(aSerializeUnit::ModeWrite);
        WriteSection(unit, *panel, saved);
        unit.Finish();
        unit.Rewind();
        unit.SerializeChild(*panel);
        unit.Finish();
        EXPECT_EQ(panel->GetHintState(), CGamePanel::HS_Recharging);
        EXPECT_FALSE(Enabled("btn_hint"));
        EXPECT_EQ(panel->GetBookMode(), CGamePanel::BM_Open);
        EXPECT_TRUE(panel->GetHintItem().empty()) << "a saved hint item is dropped";
        EXPECT_TRUE(Visible("btn_close_closeup"));
        panel->Update(1.0f);
        EXPECT_EQ(panel->GetHintState(), CGamePanel::HS_Recharging);
    }
}

// A saved recharge far below zero would never reach the charge time: the hint
// button would stay dead for the rest of the game, and be saved so again.
TEST_F(PanelTest, ARestoredRechargeBelowZeroChargesWithinTheHintTime)
{
    ASSERT_NE(LoadPanel(), nullptr);
    panel->SetChapter(nullptr, nullptr);
    settings.GameModes.assign(1, GameModeSettings());
    settings.GameModes[0].HintTime = 2.0f;
    for (const float timer : {-1e30f, -std::numeric_limits<float>::max()})
    {
        SavedPanel saved;
        saved.hintTimer = timer;
        aSerializeUnit unit(aSerializeUnit::ModeWrite);
        WriteSection(unit, *panel, saved);
        unit.Finish();
        unit.Rewind();
        unit.SerializeChild(*panel);
        unit.Finish();
        ASSERT_EQ(panel->GetHintState(), CGamePanel::HS_Recharging) << timer;
        for (int frame = 0; frame < 3; ++frame)
            panel->Update(1.0f);
        EXPECT_EQ(panel->GetHintState(), CGamePanel::HS_Ready) << timer;
        EXPECT_TRUE(Enabled("btn_hint")) << timer;
    }
}

TEST_F(PanelTest, UsedHintFinishesItsVideoInTheDrawBeforeRestarting)
{
    ASSERT_NE(LoadPanel(), nullptr);
    // Without the "ui_web_set" video the used state ends at once; the draw
    // then restarts the recharge.
    panel->SetChapter(nullptr, nullptr);
    SavedPanel saved;
    saved.hintState = CGamePanel::HS_Used;
    aSerializeUnit unit(aSerializeUnit::ModeWrite);
    WriteSection(unit, *panel, saved);
    unit.Finish();
    unit.Rewind();
    unit.SerializeChild(*panel);
    unit.Finish();
    panel->Update(0.1f);
    EXPECT_EQ(panel->GetHintState(), CGamePanel::HS_UsedDone);
    panel->Update(0.1f);
    EXPECT_EQ(panel->GetHintState(), CGamePanel::HS_UsedDone) << "only the draw restarts";
    ui->Render();
    EXPECT_EQ(panel->GetHintState(), CGamePanel::HS_Restart);
}

TEST_F(PanelTest, ScriptsSeeTheCGamePanelClass)
{
    ASSERT_NE(LoadPanel(), nullptr);
    Start();
    panel->SetRoom(SharedRoom());
    qe::CLuaScript script;
    script.Init();
    script.SetGlobalObject(panel, "panel");
    EXPECT_EQ(qe::test::RunLuaChecked(script.GetState(),
                                      "panel:ShowTask() panel:SetBookOpen() "
                                      "return panel.STATE_OnClickMenu, panel.STATE_OnClickBookOpen, "
                                      "panel.STATE_OnClickBookClose, panel:GetName()"),
              "0,2,3,GamePanel");
    EXPECT_EQ(panel->GetCentralMode(), CGamePanel::CM_Tasks);
    EXPECT_EQ(panel->GetBookMode(), CGamePanel::BM_Opening);
}

// A script's count or completion of a task makes its row lay out the wording of
// the new count: a long wording is paid for before the change, so a frame with
// little left refuses it whole (count and row as they were), spending a small
// share of the work, and one that can pay makes it.
TEST_F(PanelTest, AScriptsCountOfATaskPaysForTheWordingItsRowLaysOut)
{
    ASSERT_NE(LoadPanel(), nullptr);
    Start();
    panel->SetRoom(SharedRoom());
    panel->ShowTask();
    // Its charge is twice the 10 ms left; a sanitizer build under load spends
    // several times the charge, still far within a frame.
    const std::wstring wording(size_t{256} << 10, L'x');
    AddText("coin_2", wording);
    AddText("cup_1", wording);
    qe::CTaskManager& tasks = *room->GetTaskManager();
    tasks.AddGroup("coin", 3);
    tasks.AddGroup("cup", 2);
    qe::CLuaScript script;
    script.Init();
    lua_State* const L = script.GetState();
    script.SetGlobalObject(tasks.GetTask("coin"), "coin");
    script.SetGlobalObject(tasks.GetTask("cup"), "cup");
    ASSERT_EQ(qe::test::RunLuaChecked(L, "function Count() coin:IncCounter() end\n"
                                         "function Complete() cup:MarkCompleted() end"),
              "");
    const auto text = [this](const uint32_t row) { return panel->GetTaskList().GetRow(row)->GetText().size(); };
    const struct
    {
        const char* function;
        uint32_t row;
        const char* task;
        uint16_t counter;
    } rows[] = {{"Count", 0, "coin", 1}, {"Complete", 1, "cup", 2}};
    for (const auto& row : rows)
    {
        SCOPED_TRACE(row.function);
        constexpr double kLeft = 0.01;
        qe::LuaStartFrame(kLeft);
        const double start = vorn::test::ThreadSeconds();
        EXPECT_FALSE(qe::CallLuaFunction(L, row.function));
        const double spent = vorn::test::ThreadSeconds() - start;
        EXPECT_TRUE(qe::LuaStoppedByBudget(L));
        qe::LuaEndFrames();
        EXPECT_EQ(tasks.GetTask(row.task)->GetCurrCounter(), 0);
        EXPECT_LT(text(row.row), 10u) << "laid out past its charge";

        qe::LuaStartFrame(qe::kScriptSecondsPerFrame);
        const double paid = vorn::test::ThreadSeconds();
        EXPECT_TRUE(qe::CallLuaFunction(L, row.function));
        const double whole = vorn::test::ThreadSeconds() - paid;
        qe::LuaEndFrames();
        EXPECT_LT(spent * 4, whole) << "stopped only after its work";
        EXPECT_EQ(tasks.GetTask(row.task)->GetCurrCounter(), row.counter);
        EXPECT_EQ(text(row.row), wording.size());
    }
}

// Strings changed since a row measured its wordings: the script's next count
// makes the row measure again every wording within reach, which is paid for
// with the wording shown, so a frame that cannot pay refuses the count whole.
TEST_F(PanelTest, ACountAfterTheStringsChangedPaysForTheWordingsItsRowMeasuresAgain)
{
    ASSERT_NE(LoadPanel(), nullptr);
    Start();
    panel->SetRoom(SharedRoom());
    panel->ShowTask();
    // Each wording's charge is about half the 10 ms left; the three measured again are not.
    const std::wstring wording(size_t{64} << 10, L'x');
    for (const char* const id : {"coin_1", "coin_2", "coin_3"})
        AddText(id, wording);
    qe::CTaskManager& tasks = *room->GetTaskManager();
    tasks.AddGroup("coin", 3);
    ASSERT_EQ(panel->GetTaskList().GetRow(0)->GetText().size(), wording.size());
    AddText("bell", L"B");
    qe::CLuaScript script;
    script.Init();
    lua_State* const L = script.GetState();
    script.SetGlobalObject(tasks.GetTask("coin"), "coin");
    ASSERT_EQ(qe::test::RunLuaChecked(L, "function Count() coin:IncCounter() end"), "");
    qe::LuaStartFrame(0.01);
    EXPECT_FALSE(qe::CallLuaFunction(L, "Count"));
    EXPECT_TRUE(qe::LuaStoppedByBudget(L));
    qe::LuaEndFrames();
    EXPECT_EQ(tasks.GetTask("coin")->GetCurrCounter(), 0);

    qe::LuaStartFrame(qe::kScriptSecondsPerFrame);
    EXPECT_TRUE(qe::CallLuaFunction(L, "Count"));
    qe::LuaEndFrames();
    EXPECT_EQ(tasks.GetTask("coin")->GetCurrCounter(), 1);
}

// A group's row is made in the time of its name, whatever count the group names.
// Fails: the row looks up a text for every count below the group's, copying the name
// for each, so one CTaskManager:AddGroup (a constant row of the call bounds) of a
// 1 MiB name and 65,535 counts worked 8.6 s inside one call in the game.
TEST_F(PanelTest, AGroupsRowIsMadeInTheTimeOfItsNameWhateverItsCount)
{
    ASSERT_NE(LoadPanel(), nullptr);
    Start();
    panel->SetRoom(SharedRoom());
    panel->ShowTask();
    qe::CTaskManager& tasks = *room->GetTaskManager();
    const std::string name(16u << 10, 'x');
    const auto timed = [&](const std::string& id, const int32_t total)
    {
        const double before = vorn::test::ThreadSeconds();
        tasks.AddGroup(id, total);
        EXPECT_NE(panel->GetTaskList().GetRowCount(), 0u);
        return vorn::test::ThreadSeconds() - before;
    };
    const double one = timed(name + "a", 1);
    const double many = timed(name + "b", 65535);
    ASSERT_EQ(panel->GetTaskList().GetRowCount(), 2u);
    EXPECT_LT(many, 20 * one + 0.05) << "one count " << one << " s, 65,535 counts " << many << " s";
}

// What a task's row holds for its text is in the memory account, or the row is
// refused with a line: in the game three tasks of 8 MiB names took the resident
// size to 550 MB, none of it in the account. A script's name past a task's bound
// is refused as it is given; a save's is read, so its row is charged.
TEST_F(PanelTest, ARowsTextIsHeldInTheMemoryAccount)
{
    ASSERT_NE(LoadPanel(), nullptr);
    Start();
    panel->SetRoom(SharedRoom());
    panel->ShowTask();
    qe::CTaskManager& tasks = *room->GetTaskManager();
    EXPECT_FALSE(tasks.AddSingle(std::string(qe::CGameTask::kMostNameBytes + 1, 'x')));
    EXPECT_EQ(LogCount("qe::CTaskManager::AddSingleWithTag(). Task"), 1);
    EXPECT_EQ(panel->GetTaskList().GetRowCount(), 0u);

    qe::CGameTask saved(std::string(4u << 20, 'x'), "");
    aSerializeUnit unit(aSerializeUnit::ModeWrite);
    uint32_t one = 1;
    unit.SerializeSize(one);
    unit.SerializeChild(saved);
    unit.Finish();
    unit.Rewind();
    const uint64_t before = vorn::aMemoryAccount::GetUsed();
    tasks.Serialize(unit, 0);
    panel->FillTaskList();
    ASSERT_EQ(panel->GetTaskList().GetRowCount(), 1u);
    EXPECT_GE(vorn::aMemoryAccount::GetUsed() - before, uint64_t{16} << 20);

    // Past the account the row is refused with the account's line, and the panel goes on.
    tasks.ClearAll();
    panel->FillTaskList();
    vorn::aMemoryAccount::SetTotal(vorn::aMemoryAccount::GetUsed() + (1u << 20));
    unit.Rewind();
    tasks.Serialize(unit, 0);
    panel->FillTaskList();
    vorn::aMemoryAccount::SetTotal(vorn::aMemoryAccount::kDefaultTotal);
    EXPECT_EQ(panel->GetTaskList().GetRowCount(), 0u);
    EXPECT_EQ(LogCount("CTaskItem::OnChangeTask()."), 1);
}
