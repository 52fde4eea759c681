// The game's chapter: its script class, jumps with transition sounds, the
// auto-save event, what it draws while rooms load, the hint button's answers
// outside game rooms, the cursor item's way back and its saved part.
#include "game/app/CGameChapter.h"

#include "engine/core/TextUtils.h"
#include "engine/core/serialize/SerializeStrings.h"
#include "engine/core/serialize/aSerializeException.h"
#include "engine/core/serialize/aSerializeUnit.h"
#include "engine/media/sound/aSound.h"
#include "engine/media/sound/aSoundEngine.h"
#include "game/app/CGameRoom.h"
#include "game/app/CHintAnimManager.h"
#include "game/app/CHintSystem.h"
#include "game/app/CPreferences.h"
#include "game/app/CRoomMoveSounds.h"
#include "game/app/GameClasses.h"
#include "game/ui/CGamePanel.h"
#include "game/ui/CPersComment.h"
#include "game/ui/CSolve.h"
#include "platform/headless/ManualAudioOutput.h"
#include "quest/objects/CInventory.h"
#include "quest/objects/CInventoryItem.h"
#include "quest/objects/CLogicItemManager.h"
#include "quest/objects/CTaskManager.h"
#include "quest/world/CRoomSoundFx.h"
#include "tests/engine/graphics/pictures/PictureFiles.h"
#include "tests/game/app/TransitionSounds.h"
#include "tests/quest/script/ScriptFixture.h"
#include "tests/quest/world/ChapterFixture.h"
#include "tests/support/LogCapture.h"
#include "tests/support/SoundFiles.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <fstream>
#include <iterator>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace
{

using qe::CChapterBase;
using qe::test::Trace;
using vorn::aSerialize::aSerializeUnit;
using States = std::vector<int32_t>;
using Lines = std::vector<std::string>;
using Bytes = std::vector<uint8_t>;

constexpr uint32_t kChapterOutputRate = game::test::kTransitionRate;

// A room that draws itself in the rooms' colour.
class PaintRoom : public qe::CRoomBase
{
    VORN_FACTORY_CLASS(PaintRoom, qe::CRoomBase, "ChapterPaintRoom")

public:
    void Render() override { vorn::DrawRect(0, 0, 4, 4, true, vorn::aColor(qe::test::kRoomsColor)); }
};

// An effect that lasts three updates.
class HoldEffect : public qe::CRoomShowAnimBase
{
    VORN_FACTORY_CLASS(HoldEffect, qe::CRoomShowAnimBase, "HoldEffect")

public:
    bool IsFinished() const override { return steps <= 0; }
    void Update(float) override { --steps; }

    int32_t steps = 3;
};

// The game's chapter whose debug windows draw in their own colour.
class PaintChapter : public CGameChapter
{
public:
    void RenderDebugWindows() override
    {
        vorn::DrawRect(0, 0, 4, 4, true, vorn::aColor(qe::test::kDebugColor));
    }
};

} // namespace

// The chapter "demo" with the rooms Hall, Desk and Cellar ("Attic" is listed but
// cannot load), a transition sound for Hall -> Desk and Desk -> Cellar, the
// audio mixer on a manual output and the game's preferences.
class CGameChapterTest : public qe::test::ChapterTest
{
protected:
    CGameChapterTest()
    {
        vorn::platform::audio::SetAudioOutput(&output);
        RegisterGameClasses();
        PaintRoom::RegisterInFactory();
        HoldEffect::RegisterInFactory();
        WriteChapter("demo", "Hall\nDesk\nCellar\nAttic\n",
                     "saves = 0\n"
                     "function OnAutoSave() saves = saves + 1 end\n");
        for (const char* room : {"Hall", "Desk", "Cellar"})
            Write(std::string("_Locations/Manor/") + room + "/room.ini", "[Room]\nClass=ChapterPaintRoom\n");
        Write("_Locations/Manor/Hall/objects.ini", "[key]\nClass=rectangle\nSize=4 4\n");
        Write("_Chapters/demo/Hall.lua", "returned = 0\n"
                                         "function OnNeedReturnItemToRoom() returned = returned + 1 end\n");
        game::test::WriteTransitions(fs, "[Door]\nHall=Desk\nDesk=Cellar\n");
        Effects("None");
    }

    ~CGameChapterTest() override
    {
        game.reset();
        vorn::aSound::GetEngine().Release();
        vorn::platform::audio::SetAudioOutput(nullptr);
    }

    void Effects(const std::string& effect)
    {
        setup.Parse("[Room]\nRoomShowEffect=" + effect + "\nCloseupShowEffect=" + effect + "\n");
    }

    template <class T = CGameChapter> T& MakeGame()
    {
        game.reset();
        game.reset(new T());
        EXPECT_TRUE(game->OneTimeInit("demo", ChapterFolder("demo"), &globalStore));
        game->OnStart();
        return static_cast<T&>(*game);
    }

    lua_State* State() { return game->GetScript().GetState(); }

    std::string Global(const char* name)
    {
        return qe::test::RunLuaChecked(State(), std::string("return ") + name);
    }

    // One update; a loading pass also gives the loaders a moment.
    void Step()
    {
        if (game->GetTopState() == CChapterBase::CS_LoadingRooms)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        game->Update(0.1f);
    }

    // Updates until the chapter is back at work alone.
    void Frames()
    {
        for (int frame = 0; frame < 20000 && game->GetStates() != States{CChapterBase::CS_Work}; ++frame)
            Step();
        ASSERT_EQ(game->GetStates(), States{CChapterBase::CS_Work});
    }

    std::string Current() const
    {
        return game->GetCurrentRoom() ? game->GetCurrentRoom()->GetName() : std::string("none");
    }

    // The mixed level of the next 10 ms; silence before the mixer ever started.
    float Level()
    {
        const std::vector<float> frames = output.Pull(kChapterOutputRate / 100);
        return frames.empty() ? 0.0f : frames[0];
    }

    std::vector<uint32_t> Layers()
    {
        machine->ClearCalls();
        EXPECT_TRUE(Frame([&] { game->Render(); }));
        std::vector<uint32_t> colors;
        for (const auto& call : machine->Calls())
            if (call.op == HeadlessOp::DrawPrimitive && !call.colorVertices.empty())
                colors.push_back(call.colorVertices.front().color);
        return colors;
    }

    vorn::platform::audio::ManualAudioOutput output{kChapterOutputRate};
    std::unique_ptr<CPreferences> preferences = std::make_unique<CPreferences>();
    std::unique_ptr<CGameChapter> game;
};

TEST_F(CGameChapterTest, TheFactoryMakesItAndScriptsSeeItsClassChainedToTheChapters)
{
    std::unique_ptr<CChapterBase> made(CChapterBase::Create("GameChapter"));
    ASSERT_NE(dynamic_cast<CGameChapter*>(made.get()), nullptr);
    EXPECT_EQ(made->GetTypeName(), "GameChapter");
    made.reset();

    MakeGame();
    const qe::test::LuaCase cases[] = {
        {"return getmetatable(chapter) == CGameChapter, getmetatable(CGameChapter) == CChapter", "true,true"},
        {"return chapter:GetName(), type(chapter.tasks)", "demo,userdata"},
        {"chapter:CompletePickAnimations()", ""},
        {"chapter.CompletePickAnimations()", "error: "},
        {"CGameChapter.CompletePickAnimations(cstore)", "error: "},
        {"return chapter:JumpRoom(1)", "error: bad argument"},
        {"return chapter.foo", "error: The property is not available."},
        {"chapter.foo = 1", "error: The property is not available."},
        {"return hint, stars", "nil,nil"},
    };
    qe::test::ExpectLuaCases(State(), cases);
}

TEST_F(CGameChapterTest, AnAcceptedJumpPlaysItsSoundAndRemembersTheRoomLeft)
{
    MakeGame();
    // From no room: nothing to play, nothing left.
    ASSERT_TRUE(game->JumpRoom("Hall"));
    Frames();
    EXPECT_EQ(game->GetPrevRoom(), "");
    EXPECT_EQ(game->GetMoveSounds().GetPlayingCount(), 0u);
    EXPECT_EQ(Level(), 0.0f);

    ASSERT_TRUE(game->JumpCloseup("Desk"));
    EXPECT_EQ(game->GetPrevRoom(), "Hall");
    EXPECT_EQ(game->GetMoveSounds().GetPlayingCount(), 1u);
    EXPECT_FLOAT_EQ(Level(), game::test::kDoorLevel);
    Frames();
    EXPECT_EQ(Current(), "Desk");

    // Leaving every room, then jumping again, forgets the room left.
    ASSERT_TRUE(game->ExitCloseup());
    Frames();
    ASSERT_TRUE(game->ExitRoom());
    Frames();
    ASSERT_EQ(Current(), "none");
    ASSERT_TRUE(game->JumpRoom("Cellar"));
    EXPECT_EQ(game->GetPrevRoom(), "");
}

TEST_F(CGameChapterTest, ARefusedJumpPlaysNothingAndKeepsTheRoomLeftBefore)
{
    struct Case
    {
        const char* what;
        std::function<bool(CGameChapter&)> jump;
    };
    const Case cases[] = {
        {"while a room shows",
         [](CGameChapter& c)
         {
             c.PushState(CChapterBase::CS_Showing);
             return c.JumpRoom("Cellar");
         }},
        {"into a completed room",
         [](CGameChapter& c)
         {
             c.GetRoomManager().MarkCompleted("Cellar");
             return c.JumpRoom("Cellar");
         }},
        {"into a completed close-up",
         [](CGameChapter& c)
         {
             c.GetRoomManager().MarkCompleted("Cellar");
             return c.JumpCloseup("Cellar");
         }},
        {"into a room that cannot load", [](CGameChapter& c) { return c.JumpRoom("Attic"); }},
        {"into a room not listed", [](CGameChapter& c) { return c.JumpCloseup("Nope"); }},
        {"into the room it is in", [](CGameChapter& c) { return c.JumpCloseup("Desk"); }},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        MakeGame();
        ASSERT_TRUE(game->JumpRoom("Hall"));
        Frames();
        ASSERT_TRUE(game->JumpCloseup("Desk"));
        Frames();
        game->GetMoveSounds().StopAll();
        Level();

        EXPECT_FALSE(c.jump(*game));
        EXPECT_EQ(game->GetPrevRoom(), "Hall");
        EXPECT_EQ(game->GetMoveSounds().GetPlayingCount(), 0u);
        EXPECT_EQ(Level(), 0.0f);
    }
}

// A way into a room the game cannot make (no room.ini, a misspelt class) would
// do nothing when clicked: the player is told so, from the remarks' strings.
TEST_F(CGameChapterTest, AJumpIntoARoomThatCannotBeMadeIsToldToThePlayer)
{
    Write("GUI/PersComment/Locale/remarks.strings", "WAY_UNOPENABLE = \"This way cannot be opened.\"\n");
    resources.AddStringDirToTask(vorn::aFileSystem::aPath(L"gamedata:GUI\\PersComment\\Locale"), "PersComment",
                                 nullptr, nullptr, false, false);
    resources.LoadTasks(vorn::LOAD_MODE_AT_ONCE);
    Load("window PersComment\n{\n  AreaRect 0 0 10 10\n}\n");
    MakeGame();
    auto* const remarks = CDMHelper::GetDialog<CPersComment>();
    ASSERT_NE(remarks, nullptr);
    ASSERT_TRUE(game->JumpRoom("Hall"));
    Frames();
    EXPECT_FALSE(game->JumpRoom("Attic"));
    ASSERT_FALSE(remarks->GetQueue().empty());
    EXPECT_EQ(remarks->GetQueue().back().id, "WAY_UNOPENABLE");
    // A room the list lacks is a refusal of another kind: nothing more is said.
    const size_t told = remarks->GetQueue().size();
    EXPECT_FALSE(game->JumpCloseup("Nope"));
    EXPECT_EQ(remarks->GetQueue().size(), told);
}

TEST_F(CGameChapterTest, OnAutoSaveRunsOncePerChangeOfTheTopToShowingOrHiding)
{
    Effects("HoldEffect");
    MakeGame();
    // The tops after each update, and the saves so far.
    auto timeline = [&]
    {
        std::string row;
        for (int frame = 0; frame < 20000; ++frame)
        {
            Step();
            const std::string cell = std::to_string(game->GetTopState()) + ":" + Global("saves") + " ";
            // Frames that only poll the loaders are one cell.
            if (row.size() < cell.size() || row.compare(row.size() - cell.size(), cell.size(), cell) != 0 ||
                game->GetTopState() != CChapterBase::CS_LoadingRooms)
                row += cell;
            if (game->GetStates() == States{CChapterBase::CS_Work})
                break;
        }
        return row;
    };
    ASSERT_TRUE(game->JumpRoom("Hall"));
    EXPECT_EQ(timeline(), "4:0 5:0 7:0 10:1 10:1 10:1 10:1 2:1 ");
    // A jump from a script pushes the hide at once: the update after it counts it.
    ASSERT_TRUE(game->JumpRoom("Desk"));
    EXPECT_EQ(timeline(), "11:2 11:2 11:2 4:2 5:2 7:2 10:3 10:3 10:3 10:3 2:3 ");
    ASSERT_TRUE(game->JumpRoom("Hall"));
    EXPECT_EQ(timeline(), "11:4 11:4 11:4 7:4 10:5 10:5 10:5 10:5 2:5 ");

    // Without the game's preferences nothing asks for a save.
    preferences.reset();
    ASSERT_TRUE(game->JumpRoom("Desk"));
    EXPECT_EQ(timeline(), "11:5 11:5 11:5 7:5 10:5 10:5 10:5 10:5 2:5 ");
}

// The menu opened while the chapter leaves a room holds that room's sounds;
// closed once another room is in, it lets them go again, or the room left
// would be silent when the player comes back to it.
TEST_F(CGameChapterTest, TheMenuLetsGoOfTheSoundsOfARoomLeftWhileItWasOpen)
{
    Effects("HoldEffect");
    Load("window InGameMenu\n{\n  AreaRect 0 0 10 10\n  Modal 1\n}\n", "menu.gui");
    const std::vector<uint8_t> wav =
        vorn::test::MakeWav(kChapterOutputRate, 1, 32, true, std::vector<float>(kChapterOutputRate, 0.125f));
    fs.dir.Write("hum.wav", std::string(wav.begin(), wav.end()));
    auto hum = std::make_shared<vorn::aSound>();
    ASSERT_TRUE(hum->Load(vorn::test::TestFileSystem::Path(L"hum.wav"), "", nullptr, const_cast<char*>("~SFX~")));
    resources.AddResource("hum", "Hall", hum);
    MakeGame();
    ASSERT_TRUE(game->JumpRoom("Hall"));
    Frames();
    ASSERT_TRUE(game->GetCurrentRoom()->GetSoundFx()->PlayEx("hum", true, 1.0f, 0.0f));
    vorn::aChannelsGroup* const hall = hum->GetChannelsGroup();
    ASSERT_NE(hall, nullptr);

    ASSERT_TRUE(game->JumpRoom("Desk"));
    ASSERT_NE(ui->ShowDialog("InGameMenu"), nullptr);
    Step();
    EXPECT_TRUE(game->IsMenuPaused());
    EXPECT_TRUE(hall->IsPaused());
    Frames();
    ASSERT_EQ(Current(), "Desk");
    ASSERT_TRUE(ui->CloseDialog("InGameMenu"));
    Step();
    EXPECT_FALSE(game->IsMenuPaused());
    EXPECT_FALSE(hall->IsPaused()) << "the room left under the menu keeps its sounds held";

    ASSERT_TRUE(game->JumpRoom("Hall"));
    Frames();
    EXPECT_TRUE(hum->IsPlaying());
    EXPECT_FALSE(hum->IsPaused());
    EXPECT_FALSE(hall->IsPaused());

    // The menu's Quit closes it and leaves the game in one go: the chapter goes
    // before it sees the menu closed, and the next game's hall must be heard.
    ASSERT_NE(ui->ShowDialog("InGameMenu"), nullptr);
    Step();
    ASSERT_TRUE(hall->IsPaused());
    ASSERT_TRUE(ui->CloseDialog("InGameMenu"));
    game.reset();
    EXPECT_FALSE(hall->IsPaused()) << "the chapter left the hall's sounds held";
}

TEST_F(CGameChapterTest, WhileRoomsLoadOnlyTheRoomsAndTheDialogsDraw)
{
    DebugMode();
    PaintChapter& chapter = MakeGame<PaintChapter>();
    ASSERT_TRUE(chapter.JumpRoom("Hall"));
    Frames();
    const uint32_t rooms = qe::test::kRoomsColor;
    const uint32_t dialogs = qe::test::kDialogsColor;
    const uint32_t debug = qe::test::kDebugColor;
    EXPECT_EQ(Layers(), (std::vector<uint32_t>{rooms, dialogs, debug}));

    ASSERT_TRUE(chapter.AddRoomToLoadTask("Cellar"));
    chapter.StartLoadingRooms();
    ASSERT_EQ(chapter.GetTopState(), CChapterBase::CS_LoadingRooms);
    EXPECT_EQ(Layers(), (std::vector<uint32_t>{rooms, dialogs}));
    chapter.PushState(CChapterBase::CS_RoomsLoaded);
    EXPECT_EQ(Layers(), (std::vector<uint32_t>{rooms, dialogs}));
}

TEST_F(CGameChapterTest, TheHintButtonAnswersNothingOutsideAGameRoom)
{
    Load("window Solve\n{\n  AreaRect 0 0 10 10\n}\nwindow HintMG\n{\n  AreaRect 0 0 10 10\n}\n"
         "window GamePanel\n{\n  AreaRect 0 0 10 10\n}\n");
    MakeGame();
    // The panel's and the skip button's windows are their registered dialogs (the
    // panel's window lacks every widget it names).
    EXPECT_NE(CDMHelper::GetDialog<CGamePanel>(), nullptr);
    EXPECT_NE(CDMHelper::GetDialog<CSolve>(), nullptr);
    EXPECT_EQ(game->ShowHint(), 0);

    ASSERT_TRUE(game->JumpRoom("Hall"));
    Frames();
    EXPECT_EQ(game->ShowHint(), 0);
    EXPECT_EQ(Shown(), Lines{});

    // With the skip button on screen, the minigame hint opens instead.
    ui->GetDialog("Solve")->Show();
    EXPECT_EQ(game->ShowHint(), 0);
    EXPECT_TRUE(Dialog("HintMG")->IsShown());
    // Once open it is left as it is.
    EXPECT_EQ(game->ShowHint(), 0);
    EXPECT_EQ(Shown().size(), 2u);
}

TEST_F(CGameChapterTest, ACursorItemGoesBackToWhereItCameFrom)
{
    setup.Parse("[Inventory]\nClass=Inventory\n[Room]\nRoomShowEffect=None\nCloseupShowEffect=None\n");
    MakeGame();
    ASSERT_TRUE(game->JumpRoom("Hall"));
    Frames();
    const qe::CLogicItem* const keyItem = game->GetCurrentRoom()->GetItemManager()->GetItem("key", true);
    ASSERT_NE(keyItem, nullptr);
    auto returned = [&] { return qe::test::RoomGlobal(game->GetCurrentRoom(), "returned"); };

    // Nothing held: nothing to do.
    game->ReturnItemToRoom(true);
    game->ReturnRoomItemOnCursor();
    EXPECT_EQ(returned(), "0");

    // A room's item: the room script takes it back, by either operation.
    ASSERT_TRUE(cursor.SetItemFromRoom(keyItem));
    game->ReturnRoomItemOnCursor();
    game->ReturnItemToRoom(false);
    EXPECT_EQ(returned(), "2");

    // An inventory item goes back to the inventory and never reaches the script.
    ASSERT_NE(game->GetInventory(), nullptr);
    cursor.RemoveItem();
    const qe::CInventoryItem key(keyItem);
    ASSERT_TRUE(cursor.SetIventoryItem(&key));
    game->ReturnRoomItemOnCursor();
    EXPECT_TRUE(cursor.IsItemExisting());
    game->ReturnItemToRoom(true);
    EXPECT_FALSE(cursor.IsItemExisting());
    EXPECT_EQ(returned(), "2");
}

TEST_F(CGameChapterTest, AChapterWithoutInventoryKeepsAnInventoryItemOnTheCursor)
{
    setup.Parse("[Inventory]\nClass=Nope\n[Room]\nRoomShowEffect=None\nCloseupShowEffect=None\n");
    MakeGame();
    ASSERT_EQ(game->GetInventory(), nullptr);
    ASSERT_TRUE(game->JumpRoom("Hall"));
    Frames();
    const qe::CInventoryItem key(game->GetCurrentRoom()->GetItemManager()->GetItem("key", true));
    ASSERT_TRUE(cursor.SetIventoryItem(&key));
    game->ReturnItemToRoom(true);
    EXPECT_TRUE(cursor.IsItemNameEqual("key"));
    EXPECT_EQ(qe::test::RoomGlobal(game->GetCurrentRoom(), "returned"), "0");
}

TEST_F(CGameChapterTest, ASetChapterStoreKeyReachesTheHintsAsKeyColonValue)
{
    Write("_Chapters/demo/Hints/Items.ini", "[well]\nLocation=Hall\nCStore=well_open:1\n"
                                            "[gate]\nLocation=Hall\nCStore=gate:1\n");
    MakeGame();
    vorn::aVariant one;
    one.SetInt(1);
    vorn::aVariant two;
    two.SetInt(2);
    game->GetChapterStore().SetValue("well_open", one);
    game->GetChapterStore().SetValue("gate", two);
    // Another store's change is not the chapter's.
    globalStore.SetValue("gate", one);
    const CHintItems& items = game->GetHintSystem().GetHintItems();
    EXPECT_EQ(items.GetItems().at("well").state, HintItem::STATE_DONE);
    EXPECT_EQ(items.GetItems().at("gate").state, HintItem::STATE_OPEN);
}

// The chapter left Hall for Cellar and then every room; the hint "well" is done.
class CGameChapterSaveTest : public CGameChapterTest
{
protected:
    CGameChapterSaveTest()
    {
        Write("_Chapters/demo/Hints/Items.ini", "[well]\nLocation=Hall\nCStore=well_open:1\n");
        MakeGame();
        vorn::aVariant one;
        one.SetInt(1);
        game->GetChapterStore().SetValue("well_open", one);
        EXPECT_TRUE(game->JumpRoom("Hall"));
        Frames();
        EXPECT_TRUE(game->JumpRoom("Cellar"));
        Frames();
        EXPECT_TRUE(game->ExitRoom());
        Frames();
        EXPECT_EQ(game->GetPrevRoom(), "Hall");
    }

    static Bytes Stream(aSerializeUnit& unit)
    {
        aSerializeUnit stream(aSerializeUnit::ModeWrite);
        unit.Transfer(stream);
        return stream.GetData();
    }

    std::unique_ptr<aSerializeUnit> Save(void (*write)(CGameChapter&, aSerializeUnit&))
    {
        auto unit = std::make_unique<aSerializeUnit>(aSerializeUnit::ModeWrite);
        write(*game, *unit);
        unit->Finish();
        unit->Rewind();
        return unit;
    }

    static void WriteAll(CGameChapter& chapter, aSerializeUnit& unit) { chapter.Serialize(unit, 0); }
};

TEST_F(CGameChapterSaveTest, ThePartFollowsTheBasesSection)
{
    const std::unique_ptr<aSerializeUnit> full = Save(&WriteAll);
    // The base's section, then the hint system's child and the room left; the
    // archive's size fields depend on where they stand, so they are written by it.
    const std::unique_ptr<aSerializeUnit> expected = Save(
        [](CGameChapter& chapter, aSerializeUnit& unit)
        {
            chapter.CChapterBase::Serialize(unit, 0);
            aSerializeUnit* const hints = unit.OpenChild(std::string(), 0);
            uint8_t version = 0;
            hints->SerializeBytes(&version, 1);
            uint32_t records = 1;
            hints->SerializeSize(records);
            std::string name = "well";
            vorn::aSerialize::SerializeString(*hints, name);
            aSerializeUnit* const record = hints->OpenChild(std::string(), 0);
            Bytes state = {0x00, 0x03, 0x00, 0x00, 0x00}; // version, done
            record->SerializeBytes(state.data(), static_cast<int32_t>(state.size()));
            record->Finish();
            hints->Finish();
            std::string left = "Hall";
            vorn::aSerialize::SerializeString(unit, left);
        });
    EXPECT_EQ(Stream(*full), Stream(*expected));
    const Bytes& data = full->GetData();
    ASSERT_GE(data.size(), 4u);
    EXPECT_EQ(Bytes(data.end() - 4, data.end()), (Bytes{'H', 'a', 'l', 'l'}));
}

TEST_F(CGameChapterSaveTest, ReadingBringsBackTheRoomLeftAndTheHintsAndStopsTheSounds)
{
    // Saved while a room shows.
    ASSERT_TRUE(game->PCreateShowRoomEffect("HoldEffect"));
    game->PushState(CChapterBase::CS_Showing);
    const std::unique_ptr<aSerializeUnit> saved = Save(&WriteAll);
    const Bytes bytes = Stream(*saved);

    MakeGame();
    game->GetMoveSounds().AttemptPlaySound("Hall", "Desk");
    ASSERT_EQ(game->GetMoveSounds().GetPlayingCount(), 1u);
    game->Serialize(*saved, 0);
    saved->Finish();
    EXPECT_EQ(game->GetPrevRoom(), "Hall");
    EXPECT_EQ(game->GetMoveSounds().GetPlayingCount(), 0u);
    EXPECT_EQ(Level(), 0.0f);
    EXPECT_EQ(game->GetHintSystem().GetHintItems().GetItems().at("well").state, HintItem::STATE_DONE);
    EXPECT_EQ(Stream(*Save(&WriteAll)), bytes);

    // The restored top is where the chapter stands, not a change to save at.
    const std::string saves = Global("saves");
    game->Update(0.1f);
    ASSERT_EQ(game->GetTopState(), CChapterBase::CS_Showing);
    EXPECT_EQ(Global("saves"), saves);
}

TEST_F(CGameChapterSaveTest, APartCutShortIsAnArchiveError)
{
    const std::unique_ptr<aSerializeUnit> cut = Save(
        [](CGameChapter& chapter, aSerializeUnit& unit)
        {
            chapter.CChapterBase::Serialize(unit, 0);
            unit.OpenChild(std::string(), 0)->Finish();
        });
    MakeGame();
    EXPECT_THROW(game->Serialize(*cut, 0), vorn::aSerialize::aSerializeException);
    cut->Abort();
}

// The rooms are game rooms, each with the animation "walk", the lamp and
// PITCH_BLACK; the hint "lamp" lies in Hall, "PITCH_BLACK" in Trunk next door.
class CGameChapterRoomTest : public CGameChapterTest
{
protected:
    CGameChapterRoomTest()
    {
        WriteChapter("demo", "Hall\nDesk\nCellar\nTrunk\n",
                     "saves = 0\n"
                     "function OnAutoSave() saves = saves + 1 end\n");
        const std::string handler =
            "done = ''\n"
            "function OnAnimationComplete_walk(forced) done = done .. tostring(forced) end\n";
        for (const char* room : {"Hall", "Desk", "Cellar", "Trunk"})
        {
            const std::string folder = std::string("_Locations/Manor/") + room + "/";
            Write(folder + "room.ini", "[Room]\nClass=GameRoom\n");
            Write(folder + "AdvAnims/strip.png",
                  vorn::test::MakePng(8, 4, std::vector<uint32_t>(32, 0xFF00FF00u)));
            Write(folder + "AdvAnims/walk.anim", "[_General_]\nWidth=8\nHeight=4\nAutoStart=1\n"
                                                 "[walk]\nTexture=strip\nFrame=(Rect=0 0 4 4)\n"
                                                 "[_Play_]\nwalk=(Fps=10,Loops=0)\n");
            Write(folder + "objects.ini", "[walk]\nClass=animation\n[lamp]\nClass=rectangle\nSize=4 4\n"
                                          "[PITCH_BLACK]\nClass=rectangle\nSize=4 4\n");
            Write(std::string("_Chapters/demo/") + room + ".lua", handler);
        }
        Write("_Chapters/demo/Hints/Items.ini", "[lamp]\nLocation=Hall\n[PITCH_BLACK]\nLocation=Trunk\n");
        Write("_Chapters/demo/Hints/Map.ini", "[Hall]\nTrunk=lamp\n[Trunk]\nHall=lamp\n[Desk]\n[Cellar]\n");
        MakeGame();
    }

    CGameRoom& Room() const { return dynamic_cast<CGameRoom&>(*game->GetCurrentRoom()); }
    std::string Done() const
    {
        return qe::test::RunLuaChecked(game->GetCurrentRoom()->GetLuaState(), "return done");
    }
    // A watch on "walk" until it stops, which it never does by itself.
    void Watch() const { Room().AddCtrlAnimation("walk", -1); }
    size_t Hints() const { return Room().GetHintAnimManager()->GetEntries().size(); }

    void Enter(const std::string& room)
    {
        ASSERT_TRUE(game->JumpRoom(room));
        Frames();
        ASSERT_EQ(Current(), room);
    }
};

TEST_F(CGameChapterRoomTest, TheHintButtonInAGameRoom)
{
    Load("window Solve\n{\n  AreaRect 0 0 10 10\n}\nwindow HintMG\n{\n  AreaRect 0 0 10 10\n}\n");
    Enter("Hall");
    // The room has no hidden-object task: the hint system finds the lamp here.
    EXPECT_EQ(game->ShowHint(), 3);
    EXPECT_EQ(Hints(), 1u);

    // A minigame's skip button on screen: its own hint, whatever the room has.
    Room().StopHints();
    ui->GetDialog("Solve")->Show();
    EXPECT_EQ(game->ShowHint(), 0);
    EXPECT_TRUE(Dialog("HintMG")->IsShown());
    EXPECT_EQ(Hints(), 0u);
    ui->GetDialog("Solve")->Close();
    Dialog("HintMG")->Close();

    // A puzzle whose skip the game mode hides (offered, its window closed):
    // the hint tells its rule all the same, as no skip does.
    Room().GetSolveData().allowed = true;
    EXPECT_EQ(game->ShowHint(), 0);
    EXPECT_TRUE(Dialog("HintMG")->IsShown());
    EXPECT_EQ(Hints(), 0u);
    Dialog("HintMG")->Close();
    // Solved, it offers no skip: the hint goes on as in any room.
    Room().GetSolveData().allowed = false;
    EXPECT_EQ(game->ShowHint(), 3);
    EXPECT_FALSE(Dialog("HintMG")->IsShown());
    Room().StopHints();

    // In the dark trunk without the panel to take the matches, the hint is asked as usual.
    Enter("Trunk");
    ASSERT_TRUE(Room().GetItemManager()->GetItem("PITCH_BLACK", false)->IsVisible());
    EXPECT_EQ(game->ShowHint(), 3);
    EXPECT_EQ(Hints(), 1u);
}

// In a chapter of no hint records a puzzle room tells its instruction, whether
// or not its script offers the skip; a room without one has nothing to show.
// With records, a room none leads on from (a solved puzzle's) has nothing more.
TEST_F(CGameChapterRoomTest, APuzzleRoomOfAChapterWithoutHintRecordsTellsItsInstruction)
{
    Load("window HintMG\n{\n  AreaRect 0 0 10 10\n}\n");
    Write("_Locations/Manor/Desk/Locale/room.strings", "MG_Description = \"Turn the dials.\"\n");
    Enter("Desk");
    ASSERT_FALSE(Room().GetSolveData().allowed);
    EXPECT_EQ(game->ShowHint(), 0);
    EXPECT_FALSE(Dialog("HintMG")->IsShown());

    game->GetHintSystem().GetHintItems().GetItems().clear();
    EXPECT_EQ(game->ShowHint(), 0);
    EXPECT_TRUE(Dialog("HintMG")->IsShown());
    Dialog("HintMG")->Close();

    Enter("Cellar");
    EXPECT_EQ(game->ShowHint(), 0);
    EXPECT_FALSE(Dialog("HintMG")->IsShown());
}

TEST_F(CGameChapterRoomTest, MovingOnCompletesTheRoomsWatchesAndStopsItsHints)
{
    struct Case
    {
        const char* what;
        std::function<bool(CGameChapter&)> move;
        const char* done; // the handler's calls in the room left
        size_t hints;     // its hints left
    };
    const Case cases[] = {
        {"a jump", [](CGameChapter& c) { return c.JumpRoom("Cellar"); }, "true", 0},
        {"a close-up", [](CGameChapter& c) { return c.JumpCloseup("Desk"); }, "true", 0},
        {"leaving the room", [](CGameChapter& c) { return c.ExitRoom(); }, "", 0},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        MakeGame();
        Enter("Hall");
        const CChapterBase::RoomPtr hall = game->GetCurrentRoom();
        Watch();
        ASSERT_EQ(game->ShowHint(), 3);
        EXPECT_TRUE(c.move(*game));
        EXPECT_EQ(qe::test::RunLuaChecked(hall->GetLuaState(), "return done"), c.done);
        EXPECT_EQ(dynamic_cast<CGameRoom&>(*hall).GetHintAnimManager()->GetEntries().size(), c.hints);
        Frames();
    }

    // Closing a close-up completes the close-up's watches.
    MakeGame();
    Enter("Hall");
    ASSERT_TRUE(game->JumpCloseup("Desk"));
    Frames();
    Watch();
    ASSERT_TRUE(game->ExitCloseup());
    EXPECT_EQ(Done(), "true");
}

// The hint example of the content guide, its files and its room script taken
// from the guide as written: the courtyard "Gate" with the trapdoor, and the
// "Cellar" of the guide's first room (its objects as rectangles).
class GuideHintExampleTest : public CGameChapterTest
{
protected:
    GuideHintExampleTest()
    {
        std::ifstream file(VORN_SOURCE_DIR "/docs/content.md", std::ios::binary);
        guide.assign(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
        EXPECT_FALSE(guide.empty()) << VORN_SOURCE_DIR "/docs/content.md";
        setup.Parse("[Room]\nRoomShowEffect=None\nCloseupShowEffect=None\n"
                    "[Chapter]\nPickISpyEffect=PickISPY\nPickToInventoryEffect=ItemFly2Inv\n");

        WriteChapter("demo", "Gate\nCellar\n", "");
        Write("_Locations/Manor/Gate/room.ini", "[Room]\nClass=GameRoom\n");
        Write("_Locations/Manor/Gate/objects.ini", "[trapdoor]\nClass=rectangle\nPosition=600 420\nSize=128 96\n");
        Write("_Locations/Manor/Cellar/room.ini", "[Room]\nClass=GameRoom\n");
        std::string objects;
        for (const char* item : {"skull", "candle", "cup", "crowbar", "crate", "crate_open", "m_trapdoor"})
            objects += std::string("[") + item + "]\nClass=rectangle\nSize=40 40\n";
        Write("_Locations/Manor/Cellar/objects.ini", objects);
        Write("_Locations/Manor/Cellar/items.ini", Block("- \"items.ini\":\n"));

        // The room script of step 4 as it stands: followed literally, its crate's handler sets the
        // key the hint example's target waits for.
        Write("_Chapters/demo/Cellar.lua", Block("**4. The room script**"));
        Write("_Chapters/demo/hints/map.ini", Block("\"hints/map.ini\" (in the section"));
        Write("_Chapters/demo/hints/items.ini", Block("\"hints/items.ini\":"));
        Write("_Chapters/demo/hints/arrows.ini", Block("\"hints/arrows.ini\" (in"));
        MakeGame();
    }

    // The first fenced block after the guide's first line holding marker.
    std::string Block(const std::string& marker) const
    {
        const size_t line = guide.find(marker);
        const size_t open = line == std::string::npos ? line : guide.find("\n```", line);
        const size_t start = open == std::string::npos ? open : guide.find('\n', open + 1);
        const size_t close = start == std::string::npos ? start : guide.find("\n```", start);
        EXPECT_NE(close, std::string::npos) << marker;
        return close == std::string::npos ? std::string() : guide.substr(start + 1, close - start);
    }

    void Enter(const std::string& room)
    {
        ASSERT_TRUE(game->JumpRoom(room));
        Frames();
        ASSERT_EQ(Current(), room);
    }
    lua_State* RoomState() const { return game->GetCurrentRoom()->GetLuaState(); }
    CGameRoom& Room() const { return dynamic_cast<CGameRoom&>(*game->GetCurrentRoom()); }
    int32_t State(const std::string& target) const
    {
        return game->GetHintSystem().GetHintItems().GetItems().at(target).state;
    }
    const qe::CLogicItem* RoomItem(const std::string& name) const
    {
        return game->GetCurrentRoom()->GetItemManager()->GetItem(name, false);
    }

    std::string guide;
    vorn::test::LogCapture log;
};

TEST_F(GuideHintExampleTest, TheHintPointsTheWayAndEachTargetClosesAsTheGuideSays)
{
    // From the courtyard an arrow points at the trapdoor.
    Enter("Gate");
    EXPECT_EQ(game->ShowHint(), 2);
    EXPECT_EQ(game->GetHintSystem().GetArrows().size(), 1u);

    // In the cellar the hidden objects come first; once they are found the script shows the crowbar.
    Enter("Cellar");
    ASSERT_EQ(game->GetCurrentRoom()->GetTaskManager()->GetCount(), 3);
    qe::test::RunLuaChecked(RoomState(), "for _, n in ipairs({'skull', 'candle', 'cup'}) do\n"
                                         "  room:PickISpy(room:GetItem(n))\nend");
    for (int frame = 0; frame < 20000 && !RoomItem("crowbar")->IsVisible(); ++frame)
        Step();
    ASSERT_TRUE(RoomItem("crowbar")->IsVisible());
    EXPECT_EQ(game->ShowHint(), 3);
    EXPECT_EQ(Room().GetHintAnimManager()->GetEntries().size(), 1u);
    EXPECT_EQ(Room().GetHintAnimManager()->GetEntries().front().item, RoomItem("crowbar"));

    // The script gives the crowbar with PickToInventory: its target is taken, the crate's is next.
    Room().StopHints();
    EXPECT_TRUE(Room().OnMouseClickOnItem(const_cast<qe::CLogicItem*>(RoomItem("crowbar")), vorn::Point{}, 0));
    EXPECT_EQ(State("crowbar"), HintItem::STATE_TAKEN);
    EXPECT_EQ(game->ShowHint(), 3);
    EXPECT_EQ(Room().GetHintAnimManager()->GetEntries().front().item, RoomItem("crate"));

    // The crate's store key set: its target is done and nothing is left to show.
    qe::test::RunLuaChecked(RoomState(), "cstore.crate_open = 1");
    EXPECT_EQ(State("crate"), HintItem::STATE_DONE);
    Room().StopHints();
    EXPECT_EQ(game->ShowHint(), 0);
}

// The crowbar given with PickToInventory flies to the strip and is gone from the
// room: the end of its own flight does not show it again.
TEST_F(GuideHintExampleTest, TheCrowbarPickedToTheInventoryLeavesTheRoom)
{
    Enter("Cellar");
    qe::test::RunLuaChecked(RoomState(), "for _, n in ipairs({'skull', 'candle', 'cup'}) do\n"
                                         "  room:PickISpy(room:GetItem(n))\nend");
    for (int frame = 0; frame < 20000 && !RoomItem("crowbar")->IsVisible(); ++frame)
        Step();
    ASSERT_TRUE(RoomItem("crowbar")->IsVisible());
    EXPECT_TRUE(Room().OnMouseClickOnItem(const_cast<qe::CLogicItem*>(RoomItem("crowbar")), vorn::Point{}, 0));
    for (int frame = 0; frame < 20000 && !game->GetPickAnimations().empty(); ++frame)
        Step();
    ASSERT_TRUE(game->GetPickAnimations().empty());
    // A few frames more: the end of the flight has been heard.
    for (int frame = 0; frame < 10; ++frame)
        Step();
    EXPECT_FALSE(RoomItem("crowbar")->IsVisible());
    EXPECT_EQ(State("crowbar"), HintItem::STATE_TAKEN);
}

TEST_F(GuideHintExampleTest, AHintOnAnItemThatIsNotThereSpendsNothingAndSaysWhyOnce)
{
    Enter("Cellar");
    game->GetCurrentRoom()->GetTaskManager()->ClearAll();
    // The crowbar's target, the crowbar still hidden: nothing shows, one line however often asked.
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(game->ShowHint(), 0);
    EXPECT_EQ(Room().GetHintAnimManager()->GetEntries().size(), 0u);
    const std::string hidden = "CGameChapter::ShowHint(). The hint's item \"crowbar\" is hidden in room \"Cellar\": "
                               "nothing to show";
    EXPECT_EQ(std::count(log.Lines().begin(), log.Lines().end(), vorn::StringToWString(hidden)), 1);
}
