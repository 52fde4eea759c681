// The bundled chapter "Arrival" in process on the recording device: every room
// of its list visited and every dialog it uses shown with nothing missing in
// the log, and the whole chapter walked by the scripted mouse to its end.
#include "engine/core/TextUtils.h"
#include "engine/core/fs/AnsiFile.h"
#include "engine/core/fs/aFileSystem.h"
#include "game/app/CHintSystem.h"
#include "tests/game/app/ArrivalWalk.h"
#include "tests/game/app/GateQuest.h"
#include "tests/game/app/StartUpRun.h"

#include <gtest/gtest.h>

#include <algorithm>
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

} // namespace vorn::test
