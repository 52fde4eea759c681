// The bundled chapter played through by its player's input, in process on the
// game's own loop: first start, the title, a profile typed by keys, the story,
// the rooms, the close-up, the cut-scene with its subtitle; the window closed
// half way (the game saved), a new loop on the same folders continuing from
// the title to the same game; the title's Exit. One table of steps on the
// recording device, then on OpenGL with its screenshots checked and the
// README's pictures taken.
#include "tests/game/app/Playthrough.h"
#include "tests/game/app/ReadmePictures.h"

#include "engine/core/aVariant.h"
#include "engine/graphics/resources/aResManager.h"
#include "engine/graphics/resources/aStringResource.h"
#include "engine/gui/Shape.h"

#include "game/minigames/CTavernBoxMG.h"
#include "game/ui/CGamePanel.h"
#include "game/ui/CPersComment.h"
#include "game/ui/CPersSpeakTop.h"
#include "game/ui/CRoomTaskPanel.h"
#include "quest/objects/CVizObjAnimation.h"
#include "quest/script/CGameDataStore.h"
#include "platform/input/KeyCodes.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <limits>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

namespace vorn::test
{

using PlaythroughTest = PlaythroughHeadless;

namespace
{

// The walk's steps up to and with the one named (all of them when none is).
std::vector<PlayStep> StepsUpTo(const std::string& name)
{
    std::vector<PlayStep> steps = arrival::Steps();
    const auto found =
        std::find_if(steps.begin(), steps.end(), [&name](const PlayStep& step) { return step.name == name; });
    steps.erase(found == steps.end() ? found : found + 1, steps.end());
    return steps;
}

} // namespace

TEST_F(PlaythroughTest, TheChapterPlaysThroughAWindowClosedAndContinuedHeadless)
{
    Playthrough run(Device());
    EXPECT_EQ(run.Run(arrival::Steps()), "");
    // Every room, dialog and resource on the way loads without a complaint.
    EXPECT_EQ(play::FaultLines(log.Lines(), arrival::kKnownLogLines), std::vector<std::string>());
}

// A player who missed the keeper's directions clicks him again and hears the way in a short line.
TEST_F(PlaythroughTest, TheKeeperRepeatsTheWayWhenClickedAgain)
{
    const std::string last = "the cut-scene's second subtitle";
    std::vector<PlayStep> steps = StepsUpTo(last);
    ASSERT_EQ(steps.back().name, last);
    steps.push_back({"the keeper clicked again",
                     play::All({play::InRoom("Gatehouse"), play::Hidden("PersSpeakTop"), play::Hidden("VideoPlayer")}),
                     play::ClickOn("keeper")});
    steps.push_back({"the keeper repeats the way",
                     [](Playthrough& run)
                     {
                         const auto* const speak = run.DialogAs<CPersSpeakTop>("PersSpeakTop");
                         return speak != nullptr && speak->IsShown() &&
                                speak->GetCurrentTextId() == "Arrival_04_Keeper";
                     },
                     play::Nothing()});
    Playthrough run(Device());
    EXPECT_EQ(run.Run(steps), "");
}

// A data update between two sessions takes the saved room off the chapter: the
// next Play tells the player so and offers a new game, which keeps the old save
// aside as ".save.bad"; here the update took the first room off too, so the new
// game says it cannot start and the title comes back.
TEST_F(PlaythroughTest, DataChangedSinceTheSaveIsToldAndANewGameKeepsTheOldSave)
{
    TempDir update;
    update.Write("_Chapters/Arrival/_rooms.list", "Field\r\nWell\r\nGatehouse\r\nHutCabinet\r\n");
    bool updated = false;
    PlayDevice device = Device();
    device.start = [this, &update, &updated]() -> CGameLoop*
    {
        Create();
        Profile().SetProperty("FullScreen", "0");
        // The update's loose files stand before the archive's.
        if (updated)
            aFileSystem::AddContainer(L"gamedata:", aFileSystem::aPath(update.Path().wstring()));
        if (!UseTitleStart(*loop, quest) || !InitGameLoop())
            return nullptr;
        return loop;
    };
    std::filesystem::path save;
    const auto saveFile = [&save](Playthrough& run)
    {
        save = aFileSystem::GetRealName(run.Engine()->GetSaveFilePath());
        return std::string();
    };
    // Up to the first room (the title's dialogs before it).
    std::vector<PlayStep> steps = StepsUpTo("the first room");
    ASSERT_EQ(steps.back().name, "the first room");
    const std::vector<PlayStep> more = {
        {"the window closed in the first room, the data updated", arrival::InRoom("Gate"),
         play::Then({saveFile, play::CloseWindow(), play::ExpectExitCode(0),
                     [&updated](Playthrough&)
                     {
                         updated = true;
                         return std::string();
                     },
                     play::Restart()})},
        {"the title again", play::All({play::Shown("Title"), play::Hidden("Loading")}), play::Nothing(), 30},
        {"Play", play::Always(), play::ClickAt(arrival::kPlayX, arrival::kPlayY)},
        {"the player is told the save no longer fits", play::Shown("Question"),
         play::Then({play::Check(
                         [&save](Playthrough& run)
                         {
                             const GUI::Widget* const caption =
                                 run.Dialog("Question")->GetWindow()->FindChild("Caption", true);
                             const std::wstring expected =
                                 aResManager::GetInstance()->GetStringText("save_incompatible", "_Common", true);
                             if (caption == nullptr || expected.empty() || caption->GetText() != expected)
                                 return std::string("the question does not tell of the changed data");
                             if (!std::filesystem::exists(save))
                                 return std::string("the save is gone before the player answered");
                             return std::string();
                         }),
                     arrival::ClickWidget("Question", {"Yes"})}),
         30},
        // The updated chapter here has lost its first room too: the new game
        // cannot open it, says so, and the title comes back, the old save kept.
        {"the new game, its first room gone, back at the title",
         play::All({play::Shown("Title"), play::Hidden("Loading"),
                    [this](Playthrough&)
                    {
                        for (const std::wstring& line : log.Lines())
                            if (line.find(L"cannot start: its first room \"Gate\" cannot be opened") !=
                                std::wstring::npos)
                                return true;
                        return false;
                    }}),
         play::Check(
             [&save](Playthrough& run)
             {
                 if (run.Engine()->GetTopState() == qe::QES_Playing)
                     return std::string("a game is still being played");
                 std::filesystem::path kept = save;
                 kept += ".bad";
                 return std::filesystem::exists(kept) ? std::string() : "no " + kept.string() + " kept";
             }),
         30},
    };
    steps.insert(steps.end(), more.begin(), more.end());
    Playthrough run(device);
    EXPECT_EQ(run.Run(steps), "");
}

// Expert mode tells no puzzle's rules by the hint button, so each puzzle shows
// its goal in its own room: every puzzle of the square, its ways opened, and
// the gatehouse's cabinet, each entered in Expert mode and left by its way out.
TEST_F(PlaythroughTest, EveryPuzzleShowsItsGoalInItsRoomInExpertMode)
{
    std::vector<PlayStep> steps = StepsUpTo("the first room");
    ASSERT_EQ(steps.back().name, "the first room");
    const auto store = [](ArrivalView& view, std::initializer_list<const char*> keys)
    {
        for (const char* const key : keys)
        {
            aVariant one;
            one.SetInt(1);
            view.Chapter()->GetChapterStore().SetValue(key, one);
        }
    };
    std::vector<ArrivalStep> tour = {
        {"every way of the square open", [](const ArrivalView& view) { return view.Shown() == "Gate"; },
         [store](ArrivalView& view)
         {
             store(view, {"chapel_open", "box_open", "nest_hit", "trunk_open", "tower_door", "maze_done"});
             view.Chapter()->JumpRoom("Square");
         }},
    };
    for (const puzzle_tour::Puzzle& puzzle : puzzle_tour::Puzzles())
    {
        const std::string room = puzzle.room;
        const std::string way = puzzle.way;
        tour.push_back({puzzle_tour::Name(room, "its way from the square"),
                        [way](const ArrivalView& view) { return view.Shown() == "Square" && view.Visible(way); },
                        [way](ArrivalView& view) { view.ClickItem(way); }});
        tour.push_back({puzzle_tour::Name(room, "its goal in Expert mode"),
                        [room](const ArrivalView& view)
                        { return view.Shown() == room && arrival_detail::GoalShown(view); },
                        [](ArrivalView& view) { view.ClickItem("EXIT"); }});
    }
    const std::vector<ArrivalStep> cabinet = {
        {"to the gatehouse, its talk over", [](const ArrivalView& view) { return view.Shown() == "Square"; },
         [store](ArrivalView& view)
         {
             store(view, {"gate_open", "keeper_spoke", "cutscene_seen", "tank_drained"});
             view.Chapter()->JumpRoom("Gatehouse");
         }},
        {"the cabinet open", [](const ArrivalView& view) { return view.Shown() == "Gatehouse"; },
         [](ArrivalView& view) { view.ClickItem("cabinet"); }},
        {"the cabinet's goal in Expert mode",
         [](const ArrivalView& view) { return view.Shown() == "HutCabinet" && arrival_detail::GoalShown(view); },
         [](ArrivalView& view) { view.ClickItem("EXIT"); }},
        {"the cabinet left by its way out", [](const ArrivalView& view) { return view.Shown() == "Gatehouse"; },
         nullptr},
    };
    tour.insert(tour.end(), cabinet.begin(), cabinet.end());
    const std::vector<PlayStep> more = arrival::AsPlaySteps(tour);
    steps.push_back({"in Expert mode", play::Always(),
                     play::Check([](Playthrough& run) { return arrival::ModeIs(run, "1", 90.0f); })});
    steps.insert(steps.end(), more.begin(), more.end());
    Playthrough run(Device());
    EXPECT_EQ(run.Run(steps), "");
}

// A puzzle left half done and entered again keeps its reels (a way not yet
// open leads nowhere on the way back in); the window closed
// inside it saves the game, and the game continued is in the same puzzle, as
// left, with its skip button; solved there as the player leaves it, the square
// shows the ways opened before the save and the one it opens.
TEST_F(PlaythroughTest, APuzzleLeftHalfDoneAndSavedInsideContinuesAsItWas)
{
    std::vector<PlayStep> steps = arrival::Steps();
    const auto instruction = std::find_if(steps.begin(), steps.end(), [](const PlayStep& step)
                                          { return step.name == "TavernBox: its instruction"; });
    ASSERT_NE(instruction, steps.end());
    steps.erase(std::next(instruction), steps.end());
    const auto box = [](const ArrivalView& view) { return dynamic_cast<const CTavernBoxMG*>(view.Room()); };
    const auto firstReel = [box](const ArrivalView& view)
    { return box(view) != nullptr ? box(view)->GetRolls()[0].index : -1; };
    const auto turned = std::make_shared<int32_t>(-1);
    const auto asLeft = [box, firstReel, turned](const ArrivalView& view)
    {
        return view.Shown() == "TavernBox" && box(view) != nullptr && !box(view)->IsSpinning() &&
               firstReel(view) == *turned && view.DialogShown("Solve") && view.Stored("box_open").empty();
    };
    const std::vector<ArrivalStep> leftHalfDone = {
        {"the first reel turned once", [](const ArrivalView& view) { return !view.DialogShown("HintMG"); },
         [turned, firstReel](ArrivalView& view)
         {
             *turned = (firstReel(view) + 1) % 5;
             view.Click(puzzle_tour::RoomPoint(view, 310, 430));
         }},
        {"the box left half done", asLeft,
         [](ArrivalView& view) { view.ClickItem("EXIT"); }},
        // A click where the slingshot's way will open leads nowhere yet.
        {"the square with the chapel's way and the box's",
         [](const ArrivalView& view)
         { return view.Shown() == "Square" && view.Visible("tavern") && !view.Visible("tree"); },
         [](ArrivalView& view)
         {
             view.ClickItem("tree");
             for (int i = 0; i < 15; ++i)
                 view.Frame();
             view.ClickItem("tavern");
         }},
        {"the box entered again as it was left", asLeft, nullptr},
    };
    const std::vector<PlayStep> before = arrival::AsPlaySteps(leftHalfDone);
    steps.insert(steps.end(), before.begin(), before.end());
    const std::vector<PlayStep> closed = {
        {"the window closed in the box", play::Always(),
         play::Then({play::KeepState("box"), play::CloseWindow(), play::ExpectExitCode(0), play::Restart()})},
        {"the title again", play::All({play::Shown("Title"), play::Hidden("Loading")}), play::Nothing(), 30},
        {"Play continues", play::Always(), play::ClickAt(arrival::kPlayX, arrival::kPlayY)},
    };
    steps.insert(steps.end(), closed.begin(), closed.end());
    // The last reel's turn under way as the player leaves: the box is solved on
    // the way out, once, and entered again it offers no skip.
    const auto turnAndLeave = [box](ArrivalView& view)
    {
        std::vector<int32_t> turns;
        for (int32_t i = 0; i < CTavernBoxMG::kReels; ++i)
            turns.insert(turns.end(), size_t((i - box(view)->GetRolls()[size_t(i)].index + 5) % 5), i);
        for (size_t k = 0; k < turns.size(); ++k)
        {
            view.Click(puzzle_tour::RoomPoint(view, 310 + 104 * turns[k], 430));
            if (k + 1 < turns.size())
                puzzle_tour::FramesUntil(view, [&] { return !box(view)->IsSpinning(); }, 100);
        }
        // The mouse rests on the way out first: two quick clicks would be a double click.
        const aVector2 exit = view.ItemCentre("EXIT");
        for (int i = 0; i < 5; ++i)
            view.Frame(false, int32_t(exit.x), int32_t(exit.y));
        if (box(view)->IsSpinning())
            view.Click(exit);
    };
    const std::vector<ArrivalStep> continued = {
        {"the box continued as it was left", asLeft, turnAndLeave},
        {"the box solved on the way out, the square's next way open",
         [](const ArrivalView& view)
         {
             return view.Shown() == "Square" && view.Stored("box_open") == "1" && view.Visible("chapel") &&
                    view.Visible("tavern") && view.Visible("tree") && !view.Visible("trunk");
         },
         [](ArrivalView& view) { view.ClickItem("tavern"); }},
        {"the solved box entered again", [](const ArrivalView& view) { return view.Shown() == "TavernBox"; },
         nullptr},
        {"the solved box offers no skip",
         [box](const ArrivalView& view) { return box(view) != nullptr && !view.DialogShown("Solve"); }, nullptr,
         1.0f},
    };
    const std::vector<PlayStep> after = arrival::AsPlaySteps(continued);
    steps.insert(steps.end(), after.begin(), after.end());
    Playthrough run(Device());
    EXPECT_EQ(run.Run(steps), "");
}

// The window closed within a puzzle's solved moment: the continued game ends
// the moment as it would have, back in the square by itself.
TEST_F(PlaythroughTest, APuzzleSolvedJustBeforeTheCloseReturnsToTheSquareWhenContinued)
{
    const std::string solved = "TavernBox: solved, the skip button gone, its solved words";
    std::vector<PlayStep> steps = StepsUpTo(solved);
    ASSERT_EQ(steps.back().name, solved);
    const std::vector<PlayStep> closed = {
        {"the window closed within the solved moment", play::Always(),
         play::Then({play::CloseWindow(), play::ExpectExitCode(0), play::Restart()})},
        {"the title again", play::All({play::Shown("Title"), play::Hidden("Loading")}), play::Nothing(), 30},
        {"Play continues", play::Always(), play::ClickAt(arrival::kPlayX, arrival::kPlayY)},
    };
    steps.insert(steps.end(), closed.begin(), closed.end());
    const std::vector<ArrivalStep> continued = {
        {"the box continued in its solved moment",
         [](const ArrivalView& view)
         { return view.Shown() == "TavernBox" && view.Stored("box_open") == "1" && view.Visible("SOLVED"); },
         nullptr},
        {"back in the square by itself, the next way open",
         [](const ArrivalView& view) { return view.Shown() == "Square" && view.Visible("tree"); }, nullptr, 10.0f},
    };
    const std::vector<PlayStep> after = arrival::AsPlaySteps(continued);
    steps.insert(steps.end(), after.begin(), after.end());
    Playthrough run(Device());
    EXPECT_EQ(run.Run(steps), "");
}

// The game left while the carved stone's copy is shown and continued: the copy
// shows with the words that say a click puts it in the journal, and the click
// does so; the words after it say how to leave.
static std::vector<PlayStep> StoneCopyContinuedSteps(const PlayAction& leave, bool toTheTitle = true)
{
    const auto offered = play::All({play::InRoom("Stone"), play::Shown("PickItemToJournal"),
                                    arrival::ItemShowsText("GOAL", "STONE_COPIED")});
    std::vector<PlayStep> steps = StepsUpTo("the stone's close-up");
    const std::vector<PlayStep> continued = {
        {"the game left while the copy shows", offered, leave},
        {"the title again", play::All({play::Shown("Title"), play::Hidden("Loading")}), play::Nothing(), 30},
        {"Play continues", play::Always(), play::ClickAt(arrival::kPlayX, arrival::kPlayY)},
        {"the copy continued with its words", offered, play::ClickAt(40, 384), 30},
        {"the copy in the journal, the words of the way out",
         play::All({play::InRoom("Stone"), play::Hidden("PickItemToJournal"),
                    arrival::ItemShowsText("GOAL", "STONE_NOTED"),
                    [](Playthrough& run) { return arrival::JournalHolds(run, "add:field_stone"); }}),
         play::Nothing()},
    };
    steps.insert(steps.end(), continued.begin(), continued.end());
    if (!toTheTitle)
        steps.erase(steps.end() - 4, steps.end() - 2);
    return steps;
}

TEST_F(PlaythroughTest, TheStonesCopyKeepsTheWordsOfWhatAClickDoesWhenClosedAndContinued)
{
    Playthrough run(Device());
    EXPECT_EQ(run.Run(StoneCopyContinuedSteps(
                  play::Then({play::CloseWindow(), play::ExpectExitCode(0), play::Restart()}))),
              "");
}

// A restore that brings the room back as after its loading enters it anew
// while the copy shows (the chapter's own entry at a restore): its entry keeps
// the copy's words, also from a save whose chapter store holds only what the
// older data kept (no word of the copy showing).
static PlayAction StoneRoomEnteredAnew(bool olderSave)
{
    return [olderSave](Playthrough& run)
    {
        qe::CGameDataStore& store = run.Chapter()->GetChapterStore();
        if (olderSave)
        {
            const qe::CGameDataStore::ValueMap values = store.GetValues();
            for (const auto& entry : values)
                if (entry.first != "stone_noted" && entry.first.rfind("stone", 0) == 0)
                    store.SetValue(entry.first, vorn::aVariant());
        }
        run.Room()->OnExit();
        run.Room()->OnEntry();
        return std::string();
    };
}

TEST_F(PlaythroughTest, TheStonesCopyKeepsTheWordsOfWhatAClickDoesWhenItsRoomIsEnteredAnew)
{
    Playthrough run(Device());
    EXPECT_EQ(run.Run(StoneCopyContinuedSteps(StoneRoomEnteredAnew(false), false)), "");
}

TEST_F(PlaythroughTest, TheStonesCopyKeepsTheWordsOfWhatAClickDoesWhenItsRoomIsEnteredAnewFromAnOlderSave)
{
    Playthrough run(Device());
    EXPECT_EQ(run.Run(StoneCopyContinuedSteps(StoneRoomEnteredAnew(true), false)), "");
}

// The copy's picture put away while its room was not entered (its close heard
// by no room): the room entered again says how to leave, not that a click
// sends a copy that no longer shows.
TEST_F(PlaythroughTest, TheStonesWordsFollowTheCopysPictureNotAnEarlierClick)
{
    std::vector<PlayStep> steps = StepsUpTo("the stone's close-up");
    steps.push_back({"the copy shown, then put away while the room is away",
                     play::All({play::InRoom("Stone"), play::Shown("PickItemToJournal"),
                                arrival::ItemShowsText("GOAL", "STONE_COPIED")}),
                     [](Playthrough& run)
                     {
                         run.Room()->OnExit();
                         run.Dialog("PickItemToJournal")->Close();
                         run.Room()->OnEntry();
                         return std::string();
                     }});
    steps.push_back({"the words of the way out",
                     play::All({play::InRoom("Stone"), play::Hidden("PickItemToJournal"),
                                arrival::ItemShowsText("GOAL", "STONE_NOTED")}),
                     play::Nothing()});
    Playthrough run(Device());
    EXPECT_EQ(run.Run(steps), "");
}

TEST_F(PlaythroughTest, TheStonesCopyKeepsTheWordsOfWhatAClickDoesWhenQuitAndPlayedAgain)
{
    const PlayAction quit = play::Then({[](Playthrough& run)
                                        {
                                            run.Dialog("InGameMenu")->Show();
                                            return std::string();
                                        },
                                        arrival::ClickWidget("InGameMenu", {"Quit"})});
    Playthrough run(Device());
    EXPECT_EQ(run.Run(StoneCopyContinuedSteps(quit)), "");
}

// How the banner's kept swing is found in the save: as the game kept it, or
// replaced before the save (absent as in a save of the data before it was
// kept, or a value hand-edited to something odd).
struct BannerSave
{
    const char* name;
    bool replace;
    std::function<aVariant()> value;
};

const BannerSave kBannerSaves[] = {
    {"kept", false, [] { return aVariant(); }},
    {"absent", true, [] { return aVariant(); }},
    {"text",
     true,
     []
     {
         aVariant text;
         text.SetString("-1x");
         return text;
     }},
    {"nan",
     true,
     []
     {
         aVariant nan;
         nan.SetFloat(std::numeric_limits<float>::quiet_NaN());
         return nan;
     }},
};

void PrintTo(const BannerSave& saved, std::ostream* out)
{
    *out << saved.name;
}

class PlaythroughSquareSave : public PlaythroughHeadless, public ::testing::WithParamInterface<BannerSave>
{
};

// The window closed in the square while its fountain and banner play: the
// continued game is in the square again, the fountain still keeps to its
// sound, the journal holds each of its records once, and the banner swings
// the other way on the next visit, as it would have without the save. Without
// a sound kept swing the banner swings away from where it rests (the walk
// leaves it at its first swing: swinging that way again would leave it still).
TEST_P(PlaythroughSquareSave, TheSquareSavedWhileItsFountainPlaysContinuesWithItsSound)
{
    std::vector<PlayStep> steps = arrival::Steps();
    const auto square = std::find_if(steps.begin(), steps.end(), [](const PlayStep& step)
                                     { return step.name == "the square with the chapel alone"; });
    ASSERT_NE(square, steps.end());
    // Up to the fountain's check in the square, made before the chapel is entered.
    steps.erase(square, steps.end());
    const auto journalOnce = [](Playthrough& run)
    {
        const auto* const journal = run.DialogAs<CJournal>("Journal");
        if (journal == nullptr)
            return std::string("no journal");
        const std::vector<std::string>& history = journal->GetHistory();
        for (const char* const record : {"add:well_key", "add:field_stone", "add:gate_open", "add:keeper_tank"})
            if (std::count(history.begin(), history.end(), record) != 1)
                return std::string(record) + " is in the journal " +
                       std::to_string(std::count(history.begin(), history.end(), record)) + " times";
        return journal->GetPageCount() == 4 ? std::string()
                                            : std::to_string(journal->GetPageCount()) + " journal pages";
    };
    // The angle the banner settled at on the way in: 10 degrees one way or the other.
    const auto swung = std::make_shared<float>(0.0f);
    const auto bannerAt = [](Playthrough& run, float angle)
    {
        const qe::CLogicItem* const banner = run.Item("banner");
        return banner != nullptr && banner->GetRotateAngle() == angle;
    };
    const BannerSave saved = GetParam();
    const std::vector<PlayStep> continued = {
        {"the window closed in the square, the banner settled",
         play::All({play::InRoom("Square"),
                    [bannerAt](Playthrough& run) { return bannerAt(run, 10.0f) || bannerAt(run, -10.0f); }}),
         play::Then({play::Check(
                         [swung, saved](Playthrough& run)
                         {
                             *swung = run.Item("banner")->GetRotateAngle();
                             if (saved.replace)
                                 run.Chapter()->GetChapterStore().SetValue("banner_swing", saved.value());
                             return std::string();
                         }),
                     play::Check(journalOnce), play::CloseWindow(), play::ExpectExitCode(0), play::Restart()})},
        {"the title again", play::All({play::Shown("Title"), play::Hidden("Loading")}), play::Nothing(), 30},
        {"Play continues", play::Always(), play::ClickAt(arrival::kPlayX, arrival::kPlayY)},
        {"the square continued, its fountain early in its pass",
         play::All({play::InRoom("Square"), arrival::FountainEarlyInItsPass()}),
         play::Then({play::Check(journalOnce), arrival::FountainFollowsItsSound()}), 30},
        {"out to the field", play::Always(), arrival::ClickItem("lane")},
        {"the field's lane back", play::InRoom("Field"), arrival::ClickItem("lane")},
        {"the square again, the banner swung the other way",
         [swung, bannerAt](Playthrough& run) { return run.RoomName() == "Square" && bannerAt(run, -*swung); },
         play::Nothing()},
    };
    steps.insert(steps.end(), continued.begin(), continued.end());
    Playthrough run(Device());
    EXPECT_EQ(run.Run(steps), "");
    EXPECT_EQ(play::FaultLines(log.Lines(), arrival::kKnownLogLines), std::vector<std::string>());
}

INSTANTIATE_TEST_SUITE_P(BannerSaves, PlaythroughSquareSave, ::testing::ValuesIn(kBannerSaves),
                         [](const ::testing::TestParamInfo<BannerSave>& info) { return std::string(info.param.name); });

// A remark long enough for two lines, said while the journal is open: its
// window grows with the text, and the box behind the text grows with it (the
// lower line does not hang under the box over the room), still clear of the
// journal.
TEST_F(PlaythroughTest, ARemarkOfTwoLinesShowsWholeInItsBoxAboveTheJournal)
{
    std::vector<PlayStep> steps = StepsUpTo("the journal's first spread, the stone's sketch on its right");
    ASSERT_EQ(steps.back().name, "the journal's first spread, the stone's sketch on its right");
    const auto remarks = [](Playthrough& run) { return run.DialogAs<CPersComment>("PersComment"); };
    const std::vector<PlayStep> remark = {
        {"a long remark said over the open journal", play::Shown("Journal"),
         play::Check(
             [remarks](Playthrough& run)
             {
                 aResManager::GetInstance()->AddResource(
                     "AII_TEXT_Long", "PersComment",
                     std::make_shared<aStringResource>(
                         L"No, not like that: the key is too small for this lock, and the lock is too "
                         L"old for any key I have found so far."));
                 if (remarks(run) == nullptr)
                     return std::string("no remarks' dialog");
                 remarks(run)->AddDirect("AII_TEXT_Long", "PersComment");
                 return std::string();
             })},
        {"the long remark at rest",
         [remarks](Playthrough& run)
         {
             return remarks(run) != nullptr && !remarks(run)->GetQueue().empty() &&
                    remarks(run)->GetQueue().front().state == CPersComment::RS_Showing;
         },
         play::Then({play::Check(
                         [](Playthrough& run)
                         {
                             const GUI::Widget& window = *run.Dialog("PersComment")->GetWindow();
                             const GUI::Widget* const text = window.FindChild("PlayerText", true);
                             if (text == nullptr || text->GetArea().h <= 40)
                                 return std::string("the remark is not laid out on more than one line");
                             // Grown upwards from where it rests: clear of the panel (640) and
                             // below the rooms' titles and aims (to 92).
                             const Rect placed = window.GetAbsoluteRect();
                             if (placed.y + placed.h != 616 || placed.y < 100)
                                 return "the remark's box at " + arrival::BoxText(placed) +
                                        " does not rest with its bottom at 616 below the title band";
                             const Rect words = text->GetAbsoluteRect().Intersect(window.GetAbsoluteRect());
                             // The filled shapes behind the text: the window's own, its children's.
                             std::vector<const GUI::Widget*> shapes;
                             if (dynamic_cast<const GUI::Shape*>(&window) != nullptr)
                                 shapes.push_back(&window);
                             for (const GUI::Widget* const part : window.GetChildren())
                                 if (part->IsVisible(true) && dynamic_cast<const GUI::Shape*>(part) != nullptr)
                                     shapes.push_back(part);
                             for (const GUI::Widget* const shape : shapes)
                             {
                                 const Rect box = shape->GetAbsoluteRect().Intersect(window.GetAbsoluteRect());
                                 if (box.Intersect(words) == words)
                                     return std::string();
                             }
                             return "the remark's text at " + arrival::BoxText(words) + " is not inside its box";
                         }),
                     arrival::JournalClearOfRemarkAndPanel()})},
    };
    steps.insert(steps.end(), remark.begin(), remark.end());
    Playthrough run(Device());
    EXPECT_EQ(run.Run(steps), "");
}

// Escape over the open journal closes it, as its close control does, and
// does not open the menu behind it.
TEST_F(PlaythroughTest, EscapeClosesTheOpenJournal)
{
    const std::string spread = "the journal's first spread, the stone's sketch on its right";
    std::vector<PlayStep> steps = StepsUpTo(spread);
    ASSERT_EQ(steps.back().name, spread);
    steps.push_back({"Escape over the journal", play::Shown("Journal"),
                     play::Check(
                         [](Playthrough& run)
                         {
                             run.Frame(false, 0, 0, false, {platform::Key::Escape});
                             run.Frame();
                             if (run.Shown("Journal"))
                                 return std::string("Escape leaves the journal open");
                             return run.Shown("InGameMenu") ? std::string("Escape opens the menu as well")
                                                            : std::string();
                         })});
    Playthrough run(Device());
    EXPECT_EQ(run.Run(steps), "");
}

// Escape over a puzzle's hint box closes it, as its OK does (a notice closes
// on OK, Enter or Escape), and the menu key of the panel below stays still.
// The box is modal as every top box: a click on the panel's menu button
// beneath it opens nothing.
TEST_F(PlaythroughTest, EscapeClosesAPuzzlesHintBoxAndOpensNoMenuUnderIt)
{
    std::vector<PlayStep> steps = arrival::Steps();
    const auto instruction = std::find_if(steps.begin(), steps.end(), [](const PlayStep& step)
                                          { return step.name == "Chapel: its instruction"; });
    ASSERT_NE(instruction, steps.end());
    steps.erase(std::next(instruction), steps.end());
    steps.back().action = nullptr;
    steps.push_back({"a click on the menu button beneath the hint box", play::Shown("HintMG"),
                     play::Check(
                         [](Playthrough& run)
                         {
                             const qe::CDialogBase* const panel = run.Dialog("GamePanel");
                             const GUI::Widget* const menu =
                                 panel != nullptr && panel->GetWindow() != nullptr
                                     ? panel->GetWindow()->FindChild("btn_menu", true)
                                     : nullptr;
                             if (menu == nullptr || !menu->IsVisible(false) || !menu->IsEnabled(false))
                                 return std::string("no menu button shows beneath the hint box");
                             const Rect at = menu->GetAbsoluteRect();
                             run.Click(at.x + at.w / 2, at.y + at.h / 2);
                             run.Frame();
                             std::string fault;
                             if (!run.Shown("HintMG"))
                                 fault += "the hint box closed; ";
                             if (run.Shown("InGameMenu"))
                                 fault += "the menu opened beneath the hint box";
                             return fault;
                         })});
    steps.push_back({"Escape over the hint box", play::Shown("HintMG"),
                     play::Check(
                         [](Playthrough& run)
                         {
                             run.Frame(false, 0, 0, false, {platform::Key::Escape});
                             run.Frame();
                             std::string fault;
                             if (run.Shown("HintMG"))
                                 fault += "Escape leaves the hint box open; ";
                             if (run.Shown("InGameMenu"))
                                 fault += "Escape opens the menu under it";
                             return fault;
                         })});
    Playthrough run(Device());
    EXPECT_EQ(run.Run(steps), "");
}

// Escape in a room opens the in-game menu and Escape again closes it; while
// the menu is open the room stands still (the candle's flicker does not move
// on) and it goes on once the menu is closed.
TEST_F(PlaythroughTest, EscapeOpensAndClosesTheMenuWhichHoldsTheRoomStill)
{
    const std::string first = "the courtyard with its three tasks, the lantern's sparks, music and ambience";
    std::vector<PlayStep> steps = StepsUpTo(first);
    ASSERT_EQ(steps.back().name, first);
    steps.back().action = nullptr;
    // The candle's place in its flicker: its loop and frame.
    const auto flicker = [](Playthrough& run) -> std::pair<uint32_t, int32_t>
    {
        const qe::CLogicItem* const candle = run.Item("candle");
        const auto* const anim =
            candle != nullptr ? dynamic_cast<const qe::CVizObjAnimation*>(candle->GetCurrentVizObject().get())
                              : nullptr;
        return anim != nullptr ? std::make_pair(anim->GetAnim().GetLoopCounter(), anim->GetAnim().GetFrameNumber())
                               : std::make_pair(0u, -1);
    };
    const auto escape = [](Playthrough& run)
    {
        run.Frame(false, 0, 0, false, {platform::Key::Escape});
        run.Frame();
    };
    auto held = std::make_shared<std::pair<uint32_t, int32_t>>();
    const std::vector<PlayStep> menu = {
        {"Escape in the courtyard", play::Always(),
         play::Check(
             [escape](Playthrough& run)
             {
                 escape(run);
                 return run.Shown("InGameMenu") ? std::string() : std::string("Escape does not open the menu");
             })},
        {"the courtyard held under the menu", play::Always(),
         play::Check(
             [flicker, held](Playthrough& run)
             {
                 *held = flicker(run);
                 if (held->second < 0)
                     return std::string("the courtyard has no candle's flicker");
                 for (int i = 0; i < 50; ++i)
                     run.Frame();
                 if (!run.Chapter()->IsMenuPaused())
                     return std::string("the chapter is not held by the menu");
                 return flicker(run) == *held ? std::string()
                                              : std::string("the candle flickers on behind the menu");
             })},
        {"Escape again", play::Always(),
         play::Check(
             [escape](Playthrough& run)
             {
                 escape(run);
                 return run.Shown("InGameMenu") ? std::string("Escape does not close the menu") : std::string();
             })},
        {"the courtyard going on", play::Always(),
         play::Check(
             [flicker, held](Playthrough& run)
             {
                 for (int i = 0; i < 50; ++i)
                     run.Frame();
                 return !run.Chapter()->IsMenuPaused() && flicker(run) != *held
                            ? std::string()
                            : std::string("the courtyard does not go on once the menu is closed");
             })},
    };
    steps.insert(steps.end(), menu.begin(), menu.end());
    Playthrough run(Device());
    EXPECT_EQ(run.Run(steps), "");
}

// The task list's rows keep their places from the click on a hidden object
// until its find has flown in and its completion has shown: the found row is
// dimmed where it stands, the others stay where they were.
TEST_F(PlaythroughTest, AFoundObjectsRowKeepsItsPlaceWhileItsCompletionShows)
{
    const std::string first = "the courtyard with its three tasks, the lantern's sparks, music and ambience";
    std::vector<PlayStep> steps = StepsUpTo(first);
    ASSERT_EQ(steps.back().name, first);
    steps.back().action = nullptr;
    // Each row's text and place, in the list's order.
    const auto rows = [](Playthrough& run)
    {
        std::vector<std::string> seen;
        auto* const panel = run.DialogAs<CGamePanel>("GamePanel");
        if (panel == nullptr)
            return seen;
        const CRoomTaskPanel& list = panel->GetTaskList();
        for (uint32_t i = 0; i < list.GetRowCount(); ++i)
            if (const CTaskItem* const row = list.GetRow(i))
                seen.push_back(WStringToString(row->GetText()) + " at " + std::to_string(row->GetRect().x) + " " +
                               std::to_string(row->GetRect().y));
        return seen;
    };
    const std::vector<PlayStep> find = {
        {"the first object clicked and its find shown", play::Always(),
         play::Check(
             [rows](Playthrough& run)
             {
                 const std::vector<std::string> before = rows(run);
                 if (before.size() != 3)
                     return std::string("the list does not show the three tasks");
                 int32_t x = 0, y = 0;
                 if (!run.ItemCentre(ArrivalPlaces::HiddenObjects()[0], x, y))
                     return std::string("no first object");
                 run.Click(x, y);
                 for (int frame = 0; frame < 150; ++frame)
                 {
                     run.Frame();
                     const std::vector<std::string> now = rows(run);
                     if (now != before)
                     {
                         std::string shown;
                         for (const std::string& row : now)
                             shown += " | " + row;
                         return "frame " + std::to_string(frame) + ": the rows moved to" + shown;
                     }
                 }
                 return std::string();
             })},
    };
    steps.insert(steps.end(), find.begin(), find.end());
    Playthrough run(Device());
    EXPECT_EQ(run.Run(steps), "");
}

// The menu's Quit with a save that fails (its temporary file cannot be made):
// the game stays and asks; "No" plays on, "Yes" leaves for the title.
TEST_F(PlaythroughTest, QuitWithAFailingSaveAsksAndQuitsOnlyWhenTold)
{
    // Up to the first room (the title's dialogs before it).
    std::vector<PlayStep> steps = StepsUpTo("the first room");
    ASSERT_EQ(steps.back().name, "the first room");
    const PlayAction openMenu = [](Playthrough& run)
    {
        run.Dialog("InGameMenu")->Show();
        return std::string();
    };
    const PlayAction askedToQuit = play::Check(
        [](Playthrough& run)
        {
            const GUI::Widget* const caption = run.Dialog("Question")->GetWindow()->FindChild("Caption", true);
            const std::wstring expected = aResManager::GetInstance()->GetStringText("save_failed", "_Common", true);
            if (caption == nullptr || expected.empty() || caption->GetText() != expected)
                return std::string("the question does not tell of the failed save");
            return run.Engine()->GetTopState() == qe::QES_Playing ? std::string() : "the game was left";
        });
    const std::vector<PlayStep> more = {
        {"the save made to fail, the menu opened", arrival::InRoom("Gate"),
         play::Then({[](Playthrough& run)
                     {
                         const std::filesystem::path save =
                             aFileSystem::GetRealName(run.Engine()->GetSaveFilePath());
                         std::filesystem::create_directories(save.string() + ".tmp~");
                         return std::string();
                     },
                     openMenu})},
        {"Quit", play::Shown("InGameMenu"), arrival::ClickWidget("InGameMenu", {"Quit"})},
        {"asked to quit anyway", play::Shown("Question"),
         play::Then({askedToQuit, arrival::ClickWidget("Question", {"No"})})},
        {"No plays on", play::Hidden("Question"),
         play::Then({play::Check(
                         [](Playthrough& run)
                         {
                             return run.Engine()->GetTopState() == qe::QES_Playing && run.RoomName() == "Gate"
                                        ? std::string()
                                        : "the game does not go on";
                         }),
                     openMenu})},
        {"Quit again", play::Shown("InGameMenu"), arrival::ClickWidget("InGameMenu", {"Quit"})},
        {"asked again, Yes", play::Shown("Question"),
         play::Then({askedToQuit, arrival::ClickWidget("Question", {"Yes"})})},
        {"the title", play::All({play::Shown("Title"), play::Hidden("Question")}),
         play::Check([](Playthrough& run)
                     { return run.Engine()->GetTopState() != qe::QES_Playing ? "" : "the game still plays"; })},
    };
    steps.insert(steps.end(), more.begin(), more.end());
    Playthrough run(Device());
    EXPECT_EQ(run.Run(steps), "");
}

// A first start closed while its game mode is being chosen: the profile is
// made, the second mode clicked but not yet taken with OK, and the window
// closed. The next start must not take the first mode without a word: it asks
// again (or keeps the mode shown chosen).
TEST_F(PlaythroughTest, AFirstStartClosedWhileItsModeIsChosenAsksAgainAtTheNextStart)
{
    std::vector<PlayStep> steps = StepsUpTo("OK makes Anna's profile");
    ASSERT_EQ(steps.back().name, "OK makes Anna's profile");
    const std::vector<PlayStep> more = {
        {"the second mode clicked, the window closed before OK", play::Shown("GameMode"),
         play::Then({arrival::ClickWidget("GameMode", {"btn_gmode1"}), play::CloseWindow(),
                     play::ExpectExitCode(0), play::Restart()})},
        {"the next start's title", play::All({play::Shown("Title"), play::Hidden("Loading")}), play::Nothing(), 30},
        {"the mode is asked again or kept as shown", play::Always(),
         play::Check(
             [](Playthrough& run)
             {
                 for (int frame = 0; frame < 30; ++frame)
                     run.Frame(false, 0, 0);
                 if (run.Shown("GameMode"))
                     return std::string();
                 const std::string kept = arrival::ModeIs(run, "1", 90.0f);
                 return kept.empty() ? kept
                                     : "the game mode is not asked again and " + kept;
             })},
    };
    steps.insert(steps.end(), more.begin(), more.end());
    Playthrough run(Device());
    EXPECT_EQ(run.Run(steps), "");
}

namespace
{
// From the title: the profiles list, a new profile typed "Bob" and made.
std::vector<PlayStep> BobMadeInTheList()
{
    return {
        {"the profiles", play::Shown("Title"), arrival::ClickWidget("Title", {"ts_profiles"})},
        {"a new profile", play::Shown("DialogProfiles"), arrival::ClickWidget("DialogProfiles", {"new_profile"})},
        {"Bob typed", play::Shown("DialogProfileNew"),
         play::Then({[](Playthrough& run)
                     {
                         auto* const dialog = run.DialogAs<CDialogProfileNew>("DialogProfileNew");
                         run.Keys(Playthrough::KeysOf(std::string(dialog->GetEnteredText().size(), '\b') + "Bob"));
                         return std::string();
                     },
                     arrival::ClickWidget("DialogProfileNew", {"dlg_new_prof_ok"})})},
    };
}
} // namespace

// A profile made in the profiles dialog is asked its game mode only when it is
// the one chosen: a player who makes a profile and then goes back to their own
// keeps their own mode, with no question.
TEST_F(PlaythroughTest, AProfileMadeButAnotherChosenLeavesTheChosenOnesModeAlone)
{
    // Up to the title naming Anna, whose first start chose the second mode.
    std::vector<PlayStep> steps = StepsUpTo("the title names Anna");
    ASSERT_EQ(steps.back().name, "the title names Anna");
    const PlayAction clickAnnasRow = [](Playthrough& run)
    {
        const GUI::Widget* const window = run.Dialog("DialogProfiles")->GetWindow();
        for (int i = 0; i < 8; ++i)
        {
            const GUI::Widget* const row = window->FindChild("ProfileCopyTemplate_" + std::to_string(i), true);
            if (row == nullptr || !row->IsVisible(true) || row->GetText() != L"Anna")
                continue;
            const Rect rect = row->GetAbsoluteRect();
            for (int frame = 0; frame < 15; ++frame)
                run.Frame(true, rect.x + rect.w / 2, rect.y + rect.h / 2);
            run.Click(rect.x + rect.w / 2, rect.y + rect.h / 2);
            return std::string();
        }
        return std::string("no row names Anna");
    };
    std::vector<PlayStep> more = BobMadeInTheList();
    more.insert(more.end(), {
        {"Anna's row chosen again", play::All({play::Hidden("DialogProfileNew"), play::Shown("DialogProfiles")}),
         play::Then({clickAnnasRow, arrival::ClickWidget("DialogProfiles", {"close"})})},
        {"Anna plays on in her mode", play::Hidden("DialogProfiles"),
         play::Check(
             [](Playthrough& run)
             {
                 if (play::ProfileName(run) != "Anna")
                     return "the profile is \"" + play::ProfileName(run) + "\"";
                 if (run.Shown("GameMode"))
                     return std::string("the game mode is asked for Anna");
                 return arrival::ModeIs(run, "1", 90.0f);
             })},
    });
    steps.insert(steps.end(), more.begin(), more.end());
    Playthrough run(Device());
    EXPECT_EQ(run.Run(steps), "");
}

// A profile made in the profiles dialog and chosen there, the game closed
// while its mode is asked: the next start asks it again.
TEST_F(PlaythroughTest, AProfileMadeInTheListClosedWhileItsModeIsChosenAsksAgainAtTheNextStart)
{
    std::vector<PlayStep> steps = StepsUpTo("the title names Anna");
    ASSERT_EQ(steps.back().name, "the title names Anna");
    std::vector<PlayStep> more = BobMadeInTheList();
    more.insert(more.end(), {
        {"the list closed on Bob", play::All({play::Hidden("DialogProfileNew"), play::Shown("DialogProfiles")}),
         arrival::ClickWidget("DialogProfiles", {"close"})},
        {"the second mode clicked, the window closed before OK",
         play::All({play::Hidden("DialogProfiles"), play::Shown("GameMode")}),
         play::Then({arrival::ClickWidget("GameMode", {"btn_gmode1"}), play::CloseWindow(), play::ExpectExitCode(0),
                     play::Restart()})},
        {"the next start's title", play::All({play::Shown("Title"), play::Hidden("Loading")}), play::Nothing(), 30},
        {"Bob is asked his mode again", play::Always(),
         play::Check(
             [](Playthrough& run)
             {
                 for (int frame = 0; frame < 30; ++frame)
                     run.Frame(false, 0, 0);
                 if (play::ProfileName(run) != "Bob")
                     return "the profile is \"" + play::ProfileName(run) + "\"";
                 return run.Shown("GameMode") ? std::string() : std::string("the game mode is not asked again");
             })},
    });
    steps.insert(steps.end(), more.begin(), more.end());
    Playthrough run(Device());
    EXPECT_EQ(run.Run(steps), "");
}

TEST(PlaythroughGl, TheChapterPlaysThroughWithItsScreenshotsOnOpenGl)
{
    TempDir user;
    setenv("XDG_DATA_HOME", user.Path().c_str(), 1);
    ExpectInOffscreenChild("played through",
                           []
                           {
                               PlaythroughGl gl;
                               std::string failure = gl.Open();
                               if (!failure.empty())
                                   return failure;
                               Playthrough run(gl.Device());
                               // The README's pictures are taken on the way and kept current.
                               ReadmePictures pictures;
                               failure = run.Run(WithReadmePictures(arrival::Steps(), pictures));
                               run.Stop();
                               if (failure.empty())
                                   failure = CheckReadmePictures(pictures);
                               // The same log as headless: no text missing, nothing not found.
                               const std::vector<std::string> faults =
                                   play::FaultLines(gl.Log().Lines(), arrival::kKnownLogLines);
                               for (const std::string& fault : faults)
                                   failure += "\nthe log says: " + fault;
                               return failure;
                           });
    unsetenv("XDG_DATA_HOME");
}

} // namespace vorn::test
