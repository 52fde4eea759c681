// The bundled chapter "Arrival" in process on the recording device: every room
// of its list visited and every dialog it uses shown with nothing missing in
// the log, and the whole chapter walked by the scripted mouse to its end.
#include "engine/core/TextUtils.h"
#include "engine/core/fs/AnsiFile.h"
#include "engine/core/fs/aFileSystem.h"
#include "game/app/CHintSystem.h"
#include "game/ui/CPersComment.h"
#include "engine/graphics/resources/aResManager.h"
#include "engine/graphics/resources/aStringResource.h"
#include "engine/gui/StaticText.h"
#include "quest/script/CDialogManager.h"
#include "tests/game/app/ArrivalWalk.h"
#include "tests/game/app/GateQuest.h"
#include "tests/game/app/StartUpRun.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <sstream>
#include <string>
#include <vector>

namespace vorn::test
{
namespace
{

// What the code base writes when something is wrong or missing.
const wchar_t* const kErrorWords[] = {L"rror",    L"cannot",   L"Cannot",  L"missing", L"Missing",
                                      L"lacks",   L"failed",   L"Failed",  L"not find", L"not found",
                                      L"Not found", L"not exist", L"Not exist", L"Invalid", L"bad argument"};

// The logged lines that hold one of the error words. The test program's own
// "Game.ini" is not the bundle's, and the test gives none.
std::vector<std::wstring> ErrorLines(const LogCapture& log)
{
    std::vector<std::wstring> found;
    for (const std::wstring& line : log.Lines())
        for (const wchar_t* word : kErrorWords)
            if (line.find(word) != std::wstring::npos && line.find(L"Game.ini") == std::wstring::npos)
            {
                found.push_back(line);
                break;
            }
    return found;
}

// The game on the courtyard, frames of 0.04 s with the audio output drained
// as a device would.
class ArrivalChapterTest : public GateQuestTest
{
protected:
    ArrivalView View()
    {
        return ArrivalView(*loop,
                           [this, placed = PlacedFrames(*loop, devices)](float dt, bool down, int32_t x, int32_t y)
                           {
                               placed(dt, down, x, y, {});
                               output.Pull(uint32_t(48000 * dt));
                           });
    }
};

} // namespace

TEST_F(ArrivalChapterTest, EveryRoomAndDialogOfTheChapterLoadsWithNoErrorLine)
{
    GateQuest gate = Reach();
    ArrivalView view = View();
    const auto until = [&](const std::function<bool()>& done, const char* what)
    {
        for (int i = 0; i < 750 && !done(); ++i)
            view.Frame();
        EXPECT_TRUE(done()) << what;
    };

    // Every room of the chapter's list, the close-ups opened over a room.
    aFileSystem::AnsiFile rooms;
    ASSERT_TRUE(rooms.Load(aFileSystem::aPath(L"gamedata:_Chapters\\Arrival\\_rooms.list"), true));
    std::vector<std::string> visited;
    for (const std::string& name : rooms.GetLines())
    {
        // The rooms a player walks into; every other is a close-up (the square's puzzles open over it).
        const bool closeup = name != "Gate" && name != "Field" && name != "Gatehouse" && name != "Square";
        if (view.Chapter()->IsInCloseup())
        {
            ASSERT_TRUE(view.Chapter()->ExitCloseup());
        }
        until([&] { return !view.Chapter()->IsInCloseup() && !view.Shown().empty(); }, "a room to open from");
        ASSERT_TRUE(closeup ? view.Chapter()->JumpCloseup(name) : view.Chapter()->JumpRoom(name)) << name;
        until([&] { return view.Shown() == name; }, name.c_str());
        // The gatehouse's conversation, line by line, then its cut-scene, as its first visit brings them.
        for (int k = 0; k < 4 && view.DialogShown("PersSpeakTop"); ++k)
            view.ClickWidget("PersSpeakTop",
                             view.PartShown("PersSpeakTop", "PS_BtnNext") ? "PS_BtnNext" : "PS_BtnClose");
        until([&] { return !view.DialogShown("PersSpeakTop") && !view.DialogShown("VideoPlayer"); },
              "the conversation and the cut-scene end");
        visited.push_back(name);
    }
    EXPECT_EQ(visited, (std::vector<std::string>{"Gate", "Field", "Stone", "Well", "Gatehouse", "HutCabinet", "Square",
                                                 "Chapel", "TavernBox", "Slingshot", "JiggleTrunk", "TowerExt",
                                                 "TowerMaze", "TowerTank"}));

    // The journal with the keeper's record the gatehouse's visit brought and a
    // record of the chapter's, each on its page.
    auto* const journal = view.Dialog<CJournal>("Journal");
    ASSERT_NE(journal, nullptr);
    EXPECT_EQ(journal->GetHistory(), std::vector<std::string>{"add:keeper_tank"});
    journal->Add("well_key");
    journal->Show();
    view.Frame();
    EXPECT_EQ(journal->GetPageCount(), 2);
    journal->Close();
    view.Frame();

    EXPECT_EQ(ErrorLines(log), std::vector<std::wstring>());
}

// Every room of the chapter has its place in the hint map, and from each the
// way to every hint target's room is found: the hint button answers in every
// room (the square once lacked a place, and its hints found nothing).
TEST_F(ArrivalChapterTest, EveryRoomHasItsPlaceInTheHintMapAndAWayToEveryTarget)
{
    GateQuest gate = Reach();
    ArrivalView view = View();
    const CHintSystem& hints = view.Chapter()->GetHintSystem();
    aFileSystem::AnsiFile rooms;
    ASSERT_TRUE(rooms.Load(aFileSystem::aPath(L"gamedata:_Chapters\\Arrival\\_rooms.list"), true));
    ASSERT_FALSE(rooms.GetLines().empty());
    std::vector<std::string> targets;
    for (const auto& item : hints.GetHintItems().GetItems())
        targets.insert(targets.end(), item.second.locations.begin(), item.second.locations.end());
    // The square's seven puzzles and the cabinet are on the way.
    for (const char* const target : {"Square", "Gatehouse"})
        EXPECT_NE(std::find(targets.begin(), targets.end(), target), targets.end()) << target;
    for (const std::string& room : rooms.GetLines())
    {
        EXPECT_NE(hints.GetHintMap().FindLocation(room), nullptr) << room;
        for (const std::string& target : targets)
            EXPECT_FALSE(hints.GetHintMap().CalcPath(room, target).empty()) << room << " -> " << target;
    }
    EXPECT_EQ(ErrorLines(log), std::vector<std::wstring>());
}

TEST_F(ArrivalChapterTest, TheChapterIsPlayedByTheMouseFromTheCourtyardToItsEnd)
{
    GateQuest gate = Reach();
    ArrivalView view = View();
    std::ostringstream failures;
    EXPECT_TRUE(WalkArrival(view, ArrivalSteps(), log, failures));
    EXPECT_EQ(failures.str(), "");
    EXPECT_EQ(ErrorLines(log), std::vector<std::wstring>());
}

// The cabinet left by its way out the moment it is solved, before its solved
// moment has run: the chapter still ends, from the gatehouse.
TEST_F(ArrivalChapterTest, TheCabinetLeftInItsSolvedMomentStillEndsTheChapter)
{
    GateQuest gate = Reach();
    ArrivalView view = View();
    const auto store = [](ArrivalView& at, std::initializer_list<const char*> keys)
    {
        for (const char* const key : keys)
        {
            aVariant one;
            one.SetInt(1);
            at.Chapter()->GetChapterStore().SetValue(key, one);
        }
    };
    const std::vector<ArrivalStep> steps = {
        {"to the gatehouse, its talk over and the tank drained",
         [](const ArrivalView& at) { return at.Shown() == "Gate"; },
         [store](ArrivalView& at)
         {
             store(at, {"gate_open", "keeper_spoke", "cutscene_seen", "tank_drained"});
             at.Chapter()->JumpRoom("Gatehouse");
         }},
        {"the cabinet opened", [](const ArrivalView& at) { return at.Shown() == "Gatehouse"; },
         [](ArrivalView& at) { at.ClickItem("cabinet"); }},
        {"the cabinet's puzzle solved", [](const ArrivalView& at) { return at.Shown() == "HutCabinet"; },
         [](ArrivalView& at)
         {
             const aVector2 figure = at.ItemCentre("FIGURE_A");
             at.Drag(int32_t(figure.x), int32_t(figure.y), int32_t(figure.x) + ArrivalPlaces::kCabinetDrag,
                     int32_t(figure.y));
         }},
        {"left by its way out at once",
         [](const ArrivalView& at)
         {
             const auto* const hut = dynamic_cast<const CHutCabinetMG*>(at.Room());
             return hut != nullptr && hut->IsSolved() && at.Stored("hut_open") == "1";
         },
         [](ArrivalView& at) { at.ClickItem("EXIT"); }, 1.0f},
        {"back in the gatehouse", [](const ArrivalView& at) { return at.Shown() == "Gatehouse"; }, nullptr, 3.0f},
        {"the chapter over all the same",
         [](const ArrivalView& at)
         {
             CGameEngine* const engine = at.Loop().GetEngine();
             return engine == nullptr ||
                    (!engine->GetCurrentChapter() && engine->GetTopState() != qe::QES_Playing);
         },
         nullptr, 20.0f},
    };
    std::ostringstream failures;
    EXPECT_TRUE(WalkArrival(view, steps, log, failures));
    EXPECT_EQ(failures.str(), "");
}

// A remark (the hint's "recharging" answer, say) rests where it covers the
// fewest of the room's things: in the courtyard the data's place lies over the
// horseshoe, so the box moves up off it. Over the box the pointer still reaches
// the room, and a click there ends the remark as before.
TEST_F(ArrivalChapterTest, ARemarkRestsOffTheRoomsThingsAndLetsTheMouseThroughToTheRoom)
{
    GateQuest gate = Reach();
    ArrivalView view = View();
    auto* const remarks = view.Dialog<CPersComment>("PersComment");
    ASSERT_NE(remarks, nullptr);
    const aVector2 horseshoe = view.ItemCentre("horseshoe");
    const Rect placed = remarks->GetWindow()->GetAbsoluteRect();
    remarks->AddDirect("HINT_RECHARGING", "PersComment");
    for (int i = 0; i < 200 && (remarks->GetQueue().empty() ||
                                remarks->GetQueue().front().state != CPersComment::RS_Showing);
         ++i)
        view.Frame();
    ASSERT_FALSE(remarks->GetQueue().empty());
    ASSERT_EQ(remarks->GetQueue().front().state, CPersComment::RS_Showing);
    const Rect box = remarks->GetWindow()->GetAbsoluteRect();
    EXPECT_TRUE(Rect(placed.x, placed.y + placed.h - box.h, box.w, box.h).Contains(int32_t(horseshoe.x), int32_t(horseshoe.y)))
        << "the data's place covers the horseshoe";
    EXPECT_FALSE(box.Contains(int32_t(horseshoe.x), int32_t(horseshoe.y))) << box.y;
    EXPECT_GE(box.y, 384) << "it stays low, clear of the title and the aim";

    const int32_t x = box.x + box.w / 2, y = box.y + box.h / 2;
    view.Frame(false, x, y);
    view.Frame(false, x, y);
    EXPECT_EQ(view.Loop().GetEngine()->GetDialogManager().GetGuiServer().GetMouseWidget(), nullptr);
    EXPECT_FALSE(view.Chapter()->IsInputBlocked()) << "the room hears the mouse over the remark";
    view.Click(x, y);
    EXPECT_NE(remarks->GetQueue().front().state, CPersComment::RS_Showing) << "the click ends the remark";
}

// The hint asked at each stage of the hut's cabinet gives the step that comes
// next there: locked until the tank is drained, it shows the way out to the
// square, not the cabinet; once the tank is dry, the cabinet; inside its
// puzzle, the puzzle's own next step; solved, nothing more to do there.
TEST_F(ArrivalChapterTest, TheCabinetsHintGivesItsNextStepAtEachStage)
{
    GateQuest gate = Reach();
    ArrivalView view = View();
    const auto ask = [](ArrivalView& at)
    {
        CGameChapter* const chapter = at.Chapter();
        if (chapter == nullptr || at.Room() == nullptr)
            return std::string("no room");
        const int32_t kind = chapter->ShowHint();
        std::string told;
        if (kind == 1 || kind == 3)
            told = "glow " + arrival_detail::HintedItem(at);
        else if (kind == 2)
        {
            const std::vector<HintArrow>& arrows = chapter->GetHintSystem().GetArrows();
            // The tip on the way out, in room coordinates.
            const qe::CLogicItem* const doorway = at.Item("doorway");
            const RectF way = doorway != nullptr ? doorway->GetRect() : RectF();
            const aVector2 tip = arrows.empty() ? aVector2() : arrows.front().position;
            told = arrows.empty()                                               ? "no arrow"
                   : arrows.front().back                                        ? "back arrow"
                   : tip.x >= way.x && tip.x <= way.x + way.w && tip.y >= way.y && tip.y <= way.y + way.h
                       ? "arrow doorway"
                       : "arrow elsewhere";
        }
        else if (at.DialogShown("HintMG"))
        {
            const auto* const info = dynamic_cast<const GUI::StaticText*>(at.Part("HintMG", "HintInfo"));
            const aStringResource* const hint =
                aResManager::GetInstance()->GetString("MG_Hint", at.Room()->GetName(), false);
            told = info != nullptr && hint != nullptr && info->GetText() == hint->GetText() ? "puzzle MG_Hint"
                                                                                            : "puzzle other";
            at.Dialog<qe::CDialogBase>("HintMG")->Close();
        }
        else
        {
            auto* const remarks = at.Dialog<CPersComment>("PersComment");
            told = remarks != nullptr && !remarks->GetQueue().empty() ? "remark " + remarks->GetQueue().back().id
                                                                       : "nothing";
            if (remarks != nullptr)
                remarks->Close();
        }
        chapter->StopRoomHints();
        chapter->GetHintSystem().ClearArrows();
        return told;
    };
    const std::map<std::string, std::string> stages = {
        {"the cabinet locked until the tower's tank is drained", "arrow doorway"},
        {"the hint on the cabinet", "glow cabinet"},
        {"the cabinet's puzzle", "puzzle MG_Hint"},
        {"the puzzle solved", "remark HINT_NOTHING"},
    };
    std::map<std::string, std::string> told;
    std::vector<ArrivalStep> steps = ArrivalSteps();
    for (ArrivalStep& step : steps)
    {
        if (stages.count(step.name) == 0)
            continue;
        const std::string name = step.name;
        const auto act = step.action;
        step.action = [&told, &ask, act, name](ArrivalView& at)
        {
            // The glow on the cabinet is the walk's own ask; the others ask here.
            told[name] = name == "the hint on the cabinet" ? "glow " + arrival_detail::HintedItem(at) : ask(at);
            if (act)
                act(at);
        };
    }
    std::ostringstream failures;
    EXPECT_TRUE(WalkArrival(view, steps, log, failures));
    EXPECT_EQ(failures.str(), "");
    EXPECT_EQ(told, stages);
}

// A puzzle's solved moment (the scripts ask four seconds) lasts four seconds of
// game time from the solve to the close-up's zoom-out, whatever the frames:
// a long stall right after the solve (a save, a slow first frame) counts as one
// capped step, not as seconds of the moment.
TEST_F(ArrivalChapterTest, ASolvedMomentLastsItsFourSecondsOfGameTime)
{
    GateQuest gate = Reach();
    ArrivalView view = View();
    for (const char* name : {"Chapel", "TavernBox", "Slingshot", "JiggleTrunk"})
    {
        for (int i = 0; i < 750 && (view.Chapter()->IsInCloseup() || view.Shown().empty()); ++i)
            view.Frame();
        if (view.Shown() != "Square")
        {
            ASSERT_TRUE(view.Chapter()->JumpRoom("Square")) << name;
            for (int i = 0; i < 750 && view.Shown() != "Square"; ++i)
                view.Frame();
        }
        ASSERT_TRUE(view.Chapter()->JumpCloseup(name)) << name;
        for (int i = 0; i < 750 && view.Shown() != name; ++i)
            view.Frame();
        ASSERT_EQ(view.Shown(), name);
        view.Room()->Solve();
        // The frame after the solve took two seconds of the clock.
        gate.frame(2.0f);
        float moment = CGameLoop::kMaxStep;
        while (moment < 10.0f && view.Chapter()->GetTopState() == qe::CChapterBase::CS_Work)
        {
            view.Frame();
            moment += ArrivalView::kFrame;
        }
        EXPECT_EQ(view.Chapter()->GetTopState(), qe::CChapterBase::CS_ExitCloseup) << name;
        EXPECT_NEAR(moment, 4.0f, 0.1f) << name;
    }
}

} // namespace vorn::test
