#include "quest/world/CChapterBase.h"

#include "engine/core/fs/SplitLines.h"
#include "engine/core/fs/aFileSystem.h"
#include "engine/core/serialize/SerializeStrings.h"
#include "engine/core/serialize/SerializeValues.h"
#include "engine/core/serialize/aSerializeException.h"
#include "engine/core/serialize/aSerializeUnit.h"
#include "platform/gfx/Device.h"
#include "platform/input/KeyCodes.h"
#include "quest/objects/CTaskManager.h"
#include "quest/script/CDebugUIManager.h"
#include "quest/script/CTextBox.h"
#include "quest/script/LuaBind.h"
#include "tests/quest/world/ChapterFixture.h"
#include "tests/support/MemoryTotal.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

namespace qe::test
{

using vorn::aSerialize::aSerializeException;
using vorn::aSerialize::aSerializeUnit;
using States = std::vector<int32_t>;

namespace
{

// The script's global as text ("nil" when it is not a string).
std::string ScriptGlobal(CChapterBase& chapter, const char* name)
{
    lua_State* const L = chapter.GetScript().GetState();
    lua_getglobal(L, name);
    const std::string text = lua_isstring(L, -1) ? lua_tostring(L, -1) : "nil";
    lua_pop(L, 1);
    return text;
}

// Replaces the whole stack through the chapter's own operations.
void SetStates(CChapterBase& chapter, const States& states)
{
    while (!chapter.GetStates().empty())
        chapter.PopState();
    for (const int32_t state : states)
        chapter.PushState(state);
}

} // namespace

class CChapterBaseTest : public ChapterTest
{
protected:
    CChapterBaseTest()
    {
        WriteChapter("demo", "Hall\r\n;Cellar rooms\r\n\r\nCellar\r\n",
                     "log = ''\n"
                     "function OnStart() log = log .. 'start;' end\n"
                     "function OnGameRestored() log = log .. 'restored;' end\n"
                     "function OnStartLoadRooms() log = log .. 'startload;' end\n"
                     "function OnEndLoadRooms() log = log .. 'endload;' end\n"
                     "function OnUpdate(dt) log = log .. 'update ' .. dt .. ';' end\n"
                     "function OnExitRoom() log = log .. 'exit ' .. tostring(room ~= nil) .. ';' end\n"
                     "function OnSerialize(s) end\n");
        for (const char* room : {"Hall", "Cellar"})
            Write(std::string("_Locations/Manor/") + room + "/room.ini", "[Room]\nClass=RoomBase\n");
    }

    // The chapter's section written into a fresh archive.
    std::unique_ptr<aSerializeUnit> Save(CChapterBase& from)
    {
        auto root = std::make_unique<aSerializeUnit>(aSerializeUnit::ModeWrite);
        root->SerializeChild(from);
        root->Finish();
        return root;
    }

    // A new, initialised chapter reading the section.
    void Restore(aSerializeUnit& root)
    {
        MakeChapter();
        root.Rewind();
        root.SerializeChild(*chapter);
        root.Finish();
    }

    // A started chapter that hands on the mouse, and a room that traces what it hears.
    std::shared_ptr<TraceRoom> StartWithHall()
    {
        MakeChapter();
        chapter->OnStart();
        chapter->dispatch = true;
        return std::make_shared<TraceRoom>("hall");
    }

    // The room made current as it starts to fade in, the pointer on the back
    // until now: the fade takes three more frames. False when no effect was made.
    bool FadeIn(const std::shared_ptr<TraceRoom>& room)
    {
        SetStates(*chapter, {2});
        Input(500, 10, false);
        chapter->Update(0.1f);
        chapter->SetCurrentRoom(room, true);
        chapter->PushState(CChapterBase::CS_Showing);
        if (!chapter->PCreateShowRoomEffect("StepEffect"))
            return false;
        static_cast<StepEffect&>(*chapter->GetShowEffect()).steps = 2;
        TakeTrace();
        return true;
    }

    // One frame with the pointer at (x, 10): adds to heard the presses and
    // releases the rooms heard, and their moves when asked.
    void PointerFrame(int32_t x, bool left, std::vector<std::string>& heard, bool moves = false)
    {
        Input(x, 10, left);
        chapter->Update(0.1f);
        for (const std::string& line : TakeTrace())
            if (line.find("Press") != std::string::npos || line.find("Release") != std::string::npos ||
                (moves && line.find("Move") != std::string::npos))
                heard.push_back(line);
    }
};

TEST_F(CChapterBaseTest, LivesFromCreatedThroughInitialisedAndWorkToReleased)
{
    MakeChapter("demo", false);
    EXPECT_EQ(CChapterBase::GetInstance(), chapter.get());
    EXPECT_EQ(chapter->GetStates(), States{0});
    EXPECT_TRUE(chapter->OneTimeInit("demo", ChapterFolder("demo"), &globalStore));
    EXPECT_EQ(chapter->GetStates(), States{1});
    EXPECT_EQ(chapter->GetSectionName(), "<TestChapter: demo>");
    EXPECT_TRUE(chapter->GetSectionKeep());
    // Lines as read, comments and all; empty lines are skipped.
    EXPECT_EQ(chapter->GetRoomNames(), (std::vector<std::string>{"Hall", ";Cellar rooms", "Cellar"}));
    EXPECT_NE(chapter->GetTaskManager(), nullptr);

    log.Clear();
    EXPECT_FALSE(chapter->OneTimeInit("other", ChapterFolder("demo"), nullptr));
    EXPECT_EQ(chapter->GetName(), "demo");
    EXPECT_EQ(chapter->GetStates(), States{1});

    chapter->OnStart();
    EXPECT_EQ(chapter->GetStates(), States{2});
    EXPECT_EQ(ScriptGlobal(*chapter, "log"), "start;");

    resources.AddResource("x", "demo", std::make_shared<CLuaScript>());
    ASSERT_NE(resources.GetResource("x", "demo", "LuaScript", false), nullptr);
    chapter->Release();
    EXPECT_EQ(chapter->GetStates(), States{13});
    EXPECT_EQ(chapter->GetTaskManager(), nullptr);
    EXPECT_EQ(resources.GetResource("x", "demo", "LuaScript", false), nullptr);
    // Once released, a second release (the destructor's) changes nothing.
    resources.AddResource("x", "demo", std::make_shared<CLuaScript>());
    chapter->Release();
    EXPECT_NE(resources.GetResource("x", "demo", "LuaScript", false), nullptr);
    EXPECT_EQ(chapter->GetStates(), States{13});
    chapter.reset();
    EXPECT_EQ(CChapterBase::GetInstance(), nullptr);
}

TEST_F(CChapterBaseTest, ItsRoomsGoBeforeTheRoomManagerAndTheInstanceLast)
{
    MakeChapter();
    chapter->OnStart();
    chapter->SetCurrentRoom(std::make_shared<TraceRoom>("hall"), true);
    TakeTrace();
    chapter.reset();
    EXPECT_EQ(TakeTrace(), (std::vector<std::string>{"hall.gone manager chapter"}));
    EXPECT_EQ(CChapterBase::GetInstance(), nullptr);
    EXPECT_EQ(CRoomManager::GetInstance(), nullptr);
}

TEST_F(CChapterBaseTest, AChapterWithoutRoomListFailsAndStillFreesItsTasksAndInventory)
{
    setup.Parse("[Inventory]\nClass=Inventory\n");
    MakeChapter("nowhere", false);
    log.Clear();
    EXPECT_FALSE(chapter->OneTimeInit("nowhere", ChapterFolder("nowhere"), &globalStore));
    EXPECT_TRUE(log.Contains("qe::CChapterBase::OneTimeInit(). Chapter \"nowhere\", not found rooms list \"" +
                             vorn::WStringToString(vorn::aFileSystem::GetRealName(
                                 vorn::aFileSystem::aPath(ChapterFolder("nowhere").Combine(L"_rooms.list")))) +
                             "\"!"));
    EXPECT_EQ(chapter->GetStates(), States{0});
    // Made before the room list was read: freed although the chapter never left state 0.
    ASSERT_NE(chapter->GetTaskManager(), nullptr);
    ASSERT_NE(chapter->GetInventory(), nullptr);
    chapter->Release();
    EXPECT_EQ(chapter->GetTaskManager(), nullptr);
    EXPECT_EQ(chapter->GetInventory(), nullptr);
    EXPECT_EQ(chapter->GetStates(), States{0});
}

// The room names a chapter keeps from its list are held against the memory
// account while it lives; a list whose names do not fit beside its own read is
// refused with a line naming it, and the chapter does not start.
TEST_F(CChapterBaseTest, ItsRoomNamesAreHeldAgainstTheMemoryAccount)
{
    std::string list;
    uint64_t chars = 0;
    for (int i = 0; i < 20000; ++i)
    {
        const std::string name = "Room" + std::to_string(i);
        list += name + "\n";
        chars += name.size();
    }
    WriteChapter("many", list, "");
    const uint64_t names = CChapterBase::RoomNamesMemoryBytes(20000, chars);
    ASSERT_GE(names, vorn::aFileSystem::LinesMemoryBytes<std::string>(20000, chars));
    const uint64_t before = vorn::aMemoryAccount::GetUsed();
    MakeChapter("many", false);
    ASSERT_TRUE(chapter->OneTimeInit("many", ChapterFolder("many"), &globalStore));
    EXPECT_EQ(chapter->GetRoomNames().size(), 20000u);
    EXPECT_GE(vorn::aMemoryAccount::GetUsed(), before + names);
    chapter.reset();
    EXPECT_EQ(vorn::aMemoryAccount::GetUsed(), before);

    // Room for the names kept, and half the list's read beside them.
    vorn::test::MemoryTotal total(names + vorn::aFileSystem::LinesMemoryBytes<std::string>(20000, chars) / 2);
    MakeChapter("many", false);
    log.Clear();
    EXPECT_FALSE(chapter->OneTimeInit("many", ChapterFolder("many"), &globalStore));
    EXPECT_TRUE(log.Contains("_Chapters\\many\\_rooms.list\": a chapter's room names of " +
                             std::to_string(names) + " bytes refused"))
        << (log.Lines().empty() ? std::string() : vorn::WStringToString(log.Lines().back()));
}

TEST_F(CChapterBaseTest, TheInventoryOfTheSetupsClassIsPublishedUpdatedAndSaved)
{
    setup.Parse("[Inventory]\nClass=Inventory\n");
    WriteChapter("inv", "Hall\n", "function OnStart() kind = type(inventory) end\n");
    MakeChapter("inv");
    chapter->OnStart();
    ASSERT_NE(chapter->GetInventory(), nullptr);
    EXPECT_EQ(ScriptGlobal(*chapter, "kind"), "userdata");
    const std::unique_ptr<aSerializeUnit> root = Save(*chapter);
    root->Rewind();
    EXPECT_TRUE(root->OpenChild("<TestChapter: inv>", 0)->HasChild("Inventory"));
}

TEST_F(CChapterBaseTest, AChapterWithoutInventoryPlaysAndSavesWithoutOne)
{
    setup.Parse("[Inventory]\nClass=NoSuchInventory\n");
    WriteChapter("noinv", "Hall\n", "function OnStart() kind = type(inventory) end\n");
    MakeChapter("noinv", false);
    EXPECT_TRUE(chapter->OneTimeInit("noinv", ChapterFolder("noinv"), &globalStore));
    EXPECT_TRUE(log.Contains("qe::CChapterBase::OneTimeInit(). Chapter \"noinv\", "
                             "error create inventory, not find class \"NoSuchInventory\""));
    EXPECT_EQ(chapter->GetInventory(), nullptr);
    chapter->OnStart();
    EXPECT_EQ(ScriptGlobal(*chapter, "kind"), "nil");
    chapter->Update(0.1f);
    std::unique_ptr<aSerializeUnit> root = Save(*chapter);
    MakeChapter("noinv");
    root->Rewind();
    root->SerializeChild(*chapter);
    root->Finish();
    EXPECT_EQ(chapter->GetStates(), States{2});
}

TEST_F(CChapterBaseTest, AMissingScriptGivesAnEmptyStateWithoutGlobals)
{
    WriteChapter("quiet", "Hall\n", "");
    MakeChapter("quiet");
    chapter->OnStart();
    ASSERT_NE(chapter->GetScript().GetState(), nullptr);
    EXPECT_EQ(ScriptGlobal(*chapter, "chapter"), "nil");
    EXPECT_FALSE(log.Contains("_chapter.lua"));
}

TEST_F(CChapterBaseTest, PublishesItsGlobalsInAScript)
{
    WriteChapter("globals", "Hall\n",
                 "function Kinds() return type(chapter) .. ' ' .. type(cursor) .. ' ' .. type(ui) .. ' ' .. "
                 "type(gstore) .. ' ' .. type(cstore) .. ' ' .. type(profile) .. ' ' .. type(inventory) end\n"
                 "function OnStart() kinds = Kinds(); cstore:SetKey('seen', 1) end\n");
    MakeChapter("globals");
    chapter->OnStart();
    // No profile manager and no inventory class in this fixture.
    EXPECT_EQ(ScriptGlobal(*chapter, "kinds"), "userdata userdata userdata userdata userdata nil nil");
    EXPECT_TRUE(chapter->GetChapterStore().IsKeyExists("seen"));
}

TEST_F(CChapterBaseTest, PushPopAndCompletionGuardTheirStates)
{
    MakeChapter();
    chapter->OnStart();
    log.Clear();
    chapter->PushState(4);
    chapter->PushState(4);
    EXPECT_EQ(chapter->GetStates(), (States{2, 4}));
    EXPECT_TRUE(log.Contains("qe::CChapterBase::PushState(). Chapter \"demo\", already in this state"));

    // Asked in the middle of a jump, a load or a close-up's return, the chapter
    // completes once it is back at work: the story still ends.
    for (const int32_t top : {4, 5, 7, 8, 9, 10, 11, 12})
    {
        SetStates(*chapter, {2, top});
        EXPECT_TRUE(chapter->MarkChapterCompleted()) << top;
        EXPECT_EQ(chapter->GetStates(), (States{2, top}));
        EXPECT_FALSE(chapter->IsChapterCompleted());
        EXPECT_TRUE(chapter->IsCompletionPending());
    }
    SetStates(*chapter, {2});
    chapter->Update(0.0f);
    EXPECT_TRUE(chapter->IsChapterCompleted());
    EXPECT_FALSE(chapter->IsCompletionPending());
    SetStates(*chapter, {2});
    EXPECT_TRUE(chapter->MarkChapterCompleted());
    EXPECT_TRUE(chapter->IsChapterCompleted());
    EXPECT_EQ(chapter->GetStates(), States{3});

    chapter->PopState();
    log.Clear();
    chapter->PopState();
    EXPECT_TRUE(log.Contains("qe::CChapterBase::PopState(). Chapter \"demo\", previous states list is empty!"));
}

TEST_F(CChapterBaseTest, EachStateDoesItsOwnFrameOfWork)
{
    MakeChapter();
    chapter->OnStart();
    chapter->Update(0.5f);
    EXPECT_EQ(TakeTrace(), (std::vector<std::string>{"UpdateRooms", "DispatchMouse"}));
    EXPECT_EQ(ScriptGlobal(*chapter, "log"), "start;update 0.5;");

    // A paused scene still takes the mouse; debug mode adds its own work.
    chapter->SetScenePause(true);
    DebugMode();
    chapter->Update(0.5f);
    EXPECT_EQ(TakeTrace(), (std::vector<std::string>{"DispatchMouse", "DebugUpdate"}));
    chapter->SetScenePause(false);

    // The states of a jump: 7 shows the target, 9 clears the back rooms, one frame each.
    SetStates(*chapter, {2, 9, 7});
    chapter->Update(0.1f);
    EXPECT_EQ(TakeTrace(), (std::vector<std::string>{"StartShowRoom none"}));
    EXPECT_EQ(chapter->GetStates(), (States{2, 9}));
    chapter->Update(0.1f);
    EXPECT_EQ(TakeTrace(), (std::vector<std::string>{"ClearBackRooms"}));
    EXPECT_EQ(chapter->GetStates(), (States{2}));

    SetStates(*chapter, {2, 8});
    chapter->Update(0.1f);
    EXPECT_EQ(TakeTrace(), (std::vector<std::string>{"StartShowCloseup none"}));

    // 5 starts the loaded rooms; 4 without a load running becomes 5.
    SetStates(*chapter, {2, 4});
    chapter->Update(0.1f);
    EXPECT_EQ(chapter->GetStates(), (States{2, 5}));
    chapter->Update(0.1f);
    EXPECT_EQ(TakeTrace(), (std::vector<std::string>{"OnEndLoadRooms"}));
    EXPECT_EQ(chapter->GetStates(), (States{2}));

    // Created, initialised, completed and released states do nothing.
    for (const int32_t state : {0, 1, 3, 13})
    {
        SetStates(*chapter, {state});
        chapter->Update(0.1f);
        EXPECT_EQ(TakeTrace(), std::vector<std::string>{}) << state;
        EXPECT_EQ(chapter->GetStates(), States{state});
    }
}

TEST_F(CChapterBaseTest, TransitionsWaitForTheShowEffectWhichAdvancesWhilePaused)
{
    MakeChapter();
    chapter->OnStart();
    struct Case
    {
        int32_t state;
        const char* finish;
    };
    for (const Case& c : {Case{10, nullptr}, Case{11, "ClearCurrentRoom"}, Case{12, "OnReturnFromCloseup"}})
    {
        SetStates(*chapter, {2, c.state});
        ASSERT_TRUE(chapter->PCreateShowRoomEffect("StepEffect"));
        static_cast<StepEffect&>(*chapter->GetShowEffect()).steps = 2;
        chapter->SetScenePause(true);
        chapter->Update(0.1f);
        chapter->Update(0.1f);
        EXPECT_EQ(TakeTrace(), (std::vector<std::string>{"effect.Update 1", "effect.Update 0"})) << c.state;
        chapter->SetScenePause(false);
        chapter->Update(0.1f);
        std::vector<std::string> expected{"UpdateRooms"};
        if (c.finish != nullptr)
            expected.push_back(c.finish);
        EXPECT_EQ(TakeTrace(), expected) << c.state;
        EXPECT_EQ(chapter->GetStates(), States{2}) << c.state;
        if (c.state == 10)
        {
            EXPECT_EQ(chapter->GetShowEffect(), nullptr);
        }
    }
}

TEST_F(CChapterBaseTest, DrawsTheLayersOfEachState)
{
    MakeChapter();
    chapter->OnStart();
    const std::vector<uint32_t> world{kRoomsColor, kDialogsColor};
    const std::vector<uint32_t> onlyDialogs{kDialogsColor};
    const std::vector<uint32_t> nothing;
    const struct
    {
        int32_t state;
        const std::vector<uint32_t>& layers;
    } cases[] = {{0, nothing}, {1, nothing},     {2, world},  {3, nothing}, {4, onlyDialogs}, {5, onlyDialogs},
                 {7, world},   {8, world},       {9, world},  {10, world},  {11, world},       {12, world},
                 {13, nothing}};
    for (const auto& c : cases)
    {
        SetStates(*chapter, {c.state});
        EXPECT_EQ(DrawnLayers(), c.layers) << c.state;
    }

    // Debug windows come after the GUI; F10 hides the rooms, F11 the GUI.
    DebugMode();
    SetStates(*chapter, {2});
    EXPECT_EQ(DrawnLayers(), (std::vector<uint32_t>{kRoomsColor, kDialogsColor, kDebugColor}));
    Input(500, 500, false, {vorn::platform::Key::F10});
    EXPECT_EQ(DrawnLayers(), (std::vector<uint32_t>{kDialogsColor, kDebugColor}));
    Input(500, 500, false, {vorn::platform::Key::F11});
    EXPECT_EQ(DrawnLayers(), (std::vector<uint32_t>{kRoomsColor, kDebugColor}));

    // A room that fills past what a frame may draw loses its own last draws, never
    // the layers over it, frame after frame.
    Input(500, 500);
    chapter->floodScreens = static_cast<int32_t>(vorn::platform::gfx::IDevice::kMaxScreensDrawn) + 8;
    for (int frame = 0; frame < 2; ++frame)
    {
        const std::vector<uint32_t> layers = DrawnLayers();
        ASSERT_GE(layers.size(), 2u);
        EXPECT_LT(std::count(layers.begin(), layers.end(), kRoomsColor), chapter->floodScreens + 1);
        EXPECT_EQ(std::vector<uint32_t>(layers.end() - 2, layers.end()),
                  (std::vector<uint32_t>{kDialogsColor, kDebugColor}));
    }
}

TEST_F(CChapterBaseTest, RoomNamesAreCheckedAgainstTheRoomList)
{
    // A room whose folder is there but which the room list lacks.
    Write("_Locations/Manor/Study/room.ini", "[Room]\nClass=RoomBase\n");
    MakeChapter();
    struct Case
    {
        std::string name;
        bool log;
        bool available;
        const char* line;
    };
    const Case cases[] = {
        {"Hall", true, true, nullptr},
        {"hall", false, false, nullptr},
        {"Attic", true, false, "room \"Attic\" not exists!"},
        {"Study", true, false,
         "room \"Study\" not exists! Its folder exists, but \"gamedata:_Chapters\\demo\\_rooms.list\" does not "
         "list it."},
        {"CELLAR", true, false,
         "room \"CELLAR\" not exists! \"gamedata:_Chapters\\demo\\_rooms.list\" lists it as \"Cellar\": letter "
         "case counts here."},
        {"", false, false, "error room name \"\" !"},
        {";Cellar rooms", false, false, "error room name \";Cellar rooms\" !"},
        {" Hall", false, false, "error room name \" Hall\" !"},
    };
    for (const Case& c : cases)
    {
        log.Clear();
        EXPECT_EQ(chapter->CheckAvailableRoom(c.name, c.log), c.available) << c.name;
        if (c.line != nullptr)
        {
            EXPECT_TRUE(log.Contains(std::string("qe::CChapterBase::CheckAvailableRoom(). Chapter \"demo\", ") +
                                     c.line))
                << c.name;
        }
        else
        {
            EXPECT_FALSE(log.Contains("CheckAvailableRoom")) << c.name;
        }
    }
}

TEST_F(CChapterBaseTest, LoadsQueuedRoomsInAPassOfItsOwn)
{
    MakeChapter();
    chapter->OnStart();
    // Nothing queued: no pass.
    chapter->StartLoadingRooms();
    EXPECT_EQ(chapter->GetStates(), States{2});

    EXPECT_FALSE(chapter->AddRoomToLoadTask("Attic"));
    EXPECT_TRUE(chapter->AddRoomToLoadTask("Hall"));
    chapter->StartLoadingRooms();
    log.Clear();
    chapter->StartLoadingRooms();
    EXPECT_TRUE(log.Contains("already in this state"));
    EXPECT_EQ(chapter->GetStates(), (States{2, 4}));
    EXPECT_EQ(ScriptGlobal(*chapter, "log"), "start;startload;startload;");

    for (int frame = 0; frame < 1000 && chapter->GetTopState() != 2; ++frame)
        chapter->Update(0.01f);
    EXPECT_EQ(chapter->GetStates(), States{2});
    ASSERT_NE(chapter->GetRoom("Hall", false), nullptr);
    EXPECT_EQ(chapter->GetRoom("Hall", false)->GetState(), CRoomBase::ROOM_Loaded);
    EXPECT_FALSE(chapter->AddRoomToLoadTask("Hall"));
    EXPECT_NE(ScriptGlobal(*chapter, "log").find("endload;"), std::string::npos);
}

TEST_F(CChapterBaseTest, SwitchingTheCurrentRoomExitsTheOldOneFirst)
{
    MakeChapter();
    chapter->OnStart();
    auto hall = std::make_shared<TraceRoom>("hall");
    auto cellar = std::make_shared<TraceRoom>("cellar");
    chapter->SetCurrentRoom(hall, true);
    EXPECT_EQ(TakeTrace(), (std::vector<std::string>{"hall.OnEntry"}));
    chapter->SetCurrentRoom(cellar, true);
    EXPECT_EQ(TakeTrace(), (std::vector<std::string>{"hall.OnExit", "cellar.OnEntry"}));
    EXPECT_EQ(ScriptGlobal(*chapter, "log"), "start;exit true;");
    // A close-up keeps the room below entered.
    chapter->SetCurrentRoom(hall, false);
    EXPECT_EQ(TakeTrace(), (std::vector<std::string>{"hall.OnEntry"}));
    chapter->SetCurrentRoom(nullptr, true);
    EXPECT_EQ(TakeTrace(), (std::vector<std::string>{"hall.OnExit"}));
    EXPECT_EQ(chapter->GetCurrentRoom(), nullptr);
}

TEST_F(CChapterBaseTest, DrawsTheCurrentRoomInsideTheScreenAndRestoresTheClip)
{
    MakeChapter();
    chapter->OnStart();
    EXPECT_TRUE(Frame([&] { chapter->RenderRooms(); }));
    EXPECT_EQ(TakeTrace(), std::vector<std::string>{});
    chapter->SetCurrentRoom(std::make_shared<TraceRoom>("hall"), true);
    TakeTrace();
    EXPECT_TRUE(Frame(
        [&]
        {
            server->SetClipRegion(vorn::Rect(5, 5, 50, 50));
            chapter->CChapterBase::RenderRooms();
            EXPECT_EQ(server->GetClipRegion(), vorn::Rect(5, 5, 50, 50));
        }));
    EXPECT_EQ(TakeTrace(), (std::vector<std::string>{"hall.Render"}));
}

// Input timelines: where the mouse is and whether the left button is down, frame
// by frame, and what the current room hears.
TEST_F(CChapterBaseTest, HandsTheMouseToTheCurrentRoom)
{
    const auto hall = StartWithHall();
    chapter->SetCurrentRoom(hall, true);
    TakeTrace();
    const auto frame = [&](int32_t x, bool left)
    {
        Input(x, 10, left);
        chapter->DispatchMouse();
        std::vector<std::string> heard = TakeTrace();
        heard.erase(heard.begin()); // the double's own line
        return heard;
    };
    using Lines = std::vector<std::string>;
    EXPECT_EQ(frame(50, false), (Lines{"hall.Enter", "hall.Move 50"}));
    EXPECT_EQ(frame(50, true), (Lines{"hall.Move 50", "hall.Press 0"}));
    EXPECT_EQ(frame(60, false), (Lines{"hall.Move 60", "hall.Release 0"}));
    // Onto the back: the room hears it leave, then the back.
    EXPECT_EQ(frame(500, false), (Lines{"hall.Leave", "hall.EnterBack"}));
    EXPECT_EQ(frame(500, true), Lines{});
    EXPECT_EQ(frame(510, false), (Lines{"hall.ClickBack"}));
    // A press over the back released over the room is no back click.
    EXPECT_EQ(frame(500, true), Lines{});
    EXPECT_EQ(frame(50, true), (Lines{"hall.Enter", "hall.Move 50"}));
    EXPECT_EQ(frame(50, false), (Lines{"hall.Move 50", "hall.Release 0"}));
    EXPECT_EQ(frame(500, false), (Lines{"hall.Leave", "hall.EnterBack"}));
    EXPECT_EQ(frame(500, false), Lines{});

    // Without user control the items take no mouse and the back gives no entry.
    hall->DisableUserControl();
    EXPECT_EQ(frame(50, false), Lines{});
    EXPECT_EQ(frame(500, false), Lines{});
    hall->EnableUserControl();

    // A modal dialog takes the mouse: the room hears it leave once.
    EXPECT_EQ(frame(50, false), (Lines{"hall.Enter", "hall.Move 50"}));
    Load("window Box\n{\n  AreaRect 300 300 10 10\n  Modal 1\n}\n", "modal.gui");
    ASSERT_NE(ui->ShowDialog("Box"), nullptr);
    ASSERT_TRUE(chapter->IsInputBlocked());
    EXPECT_EQ(frame(50, true), (Lines{"hall.Leave"}));
    EXPECT_EQ(frame(50, false), Lines{});
}

// A press and a motion read in one frame: the room hears the press where the
// button went down, then the motion, so a quick flick drags what it went down
// on. A press of a device that does not tell its place is where the pointer is.
TEST_F(CChapterBaseTest, APressThatMovedOnWithinTheFramePressesWhereItWentDown)
{
    const auto hall = StartWithHall();
    chapter->SetCurrentRoom(hall, true);
    using Lines = std::vector<std::string>;
    const auto frame = [&](int32_t x, bool left, int32_t pressX, bool placed)
    {
        vorn::platform::HeadlessInputSystem::Frame scripted;
        scripted.moveCursor = true;
        scripted.cursorX = x;
        scripted.cursorY = 10;
        scripted.buttons[0] = left;
        scripted.clicks[0] = left ? 1 : 0;
        scripted.pressPlaced[0] = placed;
        scripted.pressX[0] = pressX;
        scripted.pressY[0] = 10;
        devices.Push(scripted);
        input->Update();
        TakeTrace();
        chapter->DispatchMouse();
        Lines heard = TakeTrace();
        heard.erase(heard.begin()); // the double's own line
        return heard;
    };
    frame(50, false, 0, false);
    EXPECT_EQ(frame(80, true, 50, true), (Lines{"hall.Move 80", "hall.Move 50", "hall.Press 0", "hall.Move 80"}));
    EXPECT_EQ(frame(80, false, 0, false), (Lines{"hall.Move 80", "hall.Release 0"}));
    EXPECT_EQ(frame(90, true, 50, false), (Lines{"hall.Move 90", "hall.Press 0"}));
    EXPECT_EQ(frame(90, false, 0, false), (Lines{"hall.Move 90", "hall.Release 0"}));
    // A flick from the room out over the back within one frame: the room hears
    // the press, and its release over the back is no back click (no way out).
    EXPECT_EQ(frame(500, true, 50, true),
              (Lines{"hall.Move 500", "hall.Move 50", "hall.Press 0", "hall.Move 500"}));
    EXPECT_EQ(frame(510, false, 0, false), (Lines{"hall.Leave", "hall.EnterBack"}));
    // A press that went down over the back stays the back's.
    EXPECT_EQ(frame(50, true, 500, true), (Lines{"hall.Enter", "hall.Move 50"}));
    EXPECT_EQ(frame(500, false, 0, false), (Lines{"hall.Leave", "hall.EnterBack", "hall.ClickBack"}));
}

// A click that lands while the room fades in is not lost: the room hears its
// press (and its release, when that came in the fade too) at its first working
// frame, once, and a press still held is released as ever. Over the back then,
// the kept press goes nowhere.
TEST_F(CChapterBaseTest, AClickWhileTheRoomFadesInReachesItOnceAtItsFirstWorkingFrame)
{
    const auto hall = StartWithHall();
    struct Case
    {
        const char* name;
        // The left button in each of the fade's three frames, then in the working frames.
        std::vector<bool> fade;
        std::vector<bool> work;
        int32_t x;
        std::vector<std::string> heard;
    };
    const Case cases[] = {
        {"pressed and released in the fade", {false, true, false}, {false, false}, 50,
         {"hall.Press 0", "hall.Release 0"}},
        {"pressed in the fade's last frame, released after", {false, false, true}, {true, false, false}, 50,
         {"hall.Press 0", "hall.Release 0"}},
        {"pressed after the fade", {false, false, false}, {true, false}, 50, {"hall.Press 0", "hall.Release 0"}},
        {"pressed in the fade, the pointer on the back after", {true, false, false}, {false, false}, 500, {}},
    };
    for (const Case& c : cases)
    {
        ASSERT_TRUE(FadeIn(hall));
        std::vector<std::string> heard;
        for (const bool left : c.fade)
            PointerFrame(c.x, left, heard);
        EXPECT_EQ(chapter->GetStates(), States{2}) << c.name;
        for (const bool left : c.work)
            PointerFrame(c.x, left, heard);
        EXPECT_EQ(heard, c.heard) << c.name;
    }
}

// A click in the fade that was not on the room is not the room's: one a dialog
// took (the menu shown in the fade and closed by that click leaves the pointer
// over the room) or one on the back, the pointer over the room after either.
TEST_F(CChapterBaseTest, AClickInTheFadeThatWasNotOnTheRoomDoesNotReachItAfter)
{
    const auto hall = StartWithHall();
    Load("window Box\n{\n  AreaRect 30 0 40 40\n  Modal 1\n}\n", "modal.gui");
    struct Case
    {
        const char* name;
        bool dialog;
        int32_t x;
    };
    for (const Case& c : {Case{"on a modal dialog", true, 50}, Case{"on the back", false, 500}})
    {
        ASSERT_TRUE(FadeIn(hall));
        if (c.dialog)
        {
            ASSERT_NE(ui->ShowDialog("Box"), nullptr);
        }
        TakeTrace();
        std::vector<std::string> heard;
        PointerFrame(c.x, true, heard);
        PointerFrame(c.x, false, heard);
        if (c.dialog)
        {
            ASSERT_TRUE(ui->CloseDialog("Box"));
        }
        PointerFrame(50, false, heard);
        ASSERT_EQ(chapter->GetStates(), States{2}) << c.name;
        PointerFrame(50, false, heard);
        EXPECT_EQ(heard, std::vector<std::string>{}) << c.name;
    }
}

// A click in the fade reaches the room where it was made: the pointer moved on
// by the first working frame (onto a way out, say) must not carry it there.
TEST_F(CChapterBaseTest, AClickInTheFadeReachesTheRoomWhereItWasMade)
{
    const auto hall = StartWithHall();
    ASSERT_TRUE(FadeIn(hall));
    std::vector<std::string> heard;
    PointerFrame(20, true, heard, true);
    PointerFrame(20, false, heard, true);
    PointerFrame(60, false, heard, true);
    ASSERT_EQ(chapter->GetStates(), States{2});
    PointerFrame(60, false, heard, true);
    // The press and its release come right after the pointer is set back to where they were made.
    const auto press = std::find(heard.begin(), heard.end(), "hall.Press 0");
    ASSERT_NE(press, heard.end());
    ASSERT_NE(press, heard.begin());
    EXPECT_EQ(*(press - 1), "hall.Move 20");
    ASSERT_NE(press + 1, heard.end());
    EXPECT_EQ(*(press + 1), "hall.Release 0");
    EXPECT_EQ(heard.back(), "hall.Move 60") << "the pointer is not back where it is now";
}

// A close-up opened over the room under the pointer: the room left behind
// hears the pointer leave, so the thing it lit lets go of its hover look.
TEST_F(CChapterBaseTest, TheRoomLeftBehindACloseupHearsThePointerLeave)
{
    const auto hall = StartWithHall();
    auto desk = std::make_shared<TraceRoom>("desk");
    chapter->SetCurrentRoom(hall, true);
    Input(50, 10, false);
    chapter->DispatchMouse();
    TakeTrace();
    chapter->SetCurrentRoom(desk, false);
    EXPECT_EQ(TakeTrace(), (std::vector<std::string>{"hall.Leave", "desk.OnEntry"}));
    // Back from it, the pointer over nothing of the hall: nothing more to leave.
    Input(500, 10, false);
    chapter->DispatchMouse();
    TakeTrace();
    chapter->SetCurrentRoom(hall, false);
    EXPECT_EQ(TakeTrace(), (std::vector<std::string>{"hall.OnEntry"}));
}

TEST_F(CChapterBaseTest, DebugModeShowsWhereTheMouseIsAndSkipsTheRoom)
{
    MakeChapter();
    chapter->OnStart();
    chapter->SetCurrentRoom(std::make_shared<TraceRoom>("hall"), true);
    TakeTrace();
    auto* const box = dynamic_cast<CTextBox*>(chapter->GetDebugWindows()->GetWindow("cursor"));
    ASSERT_NE(box, nullptr);

    Input(100, 200, false, {vorn::platform::Key::LeftAlt});
    chapter->CChapterBase::DebugUpdate(0.1f);
    EXPECT_TRUE(box->IsVisible());
    ASSERT_FALSE(box->GetLines().empty());
    EXPECT_EQ(box->GetLines().front().text, L"100 200");
    EXPECT_EQ(box->GetRect().x, 122);
    EXPECT_EQ(box->GetRect().y, 222);
    // Near the right and bottom edges the box goes left of and above the mouse.
    Input(1020, 760, false, {vorn::platform::Key::LeftAlt});
    chapter->CChapterBase::DebugUpdate(0.1f);
    EXPECT_EQ(box->GetRect().x, 1020 - box->GetRect().w);
    EXPECT_EQ(box->GetRect().y, 760 - box->GetRect().h);
    Input(1020, 760);
    chapter->CChapterBase::DebugUpdate(0.1f);
    EXPECT_FALSE(box->IsVisible());

    // Q pressed: the room skips and solves, once per press.
    Input(10, 10, false, {vorn::platform::Key::Q});
    chapter->CChapterBase::DebugUpdate(0.1f);
    Input(10, 10, false, {vorn::platform::Key::Q});
    chapter->CChapterBase::DebugUpdate(0.1f);
    EXPECT_EQ(TakeTrace(), (std::vector<std::string>{"hall.CheatSkip", "hall.Solve"}));
}

TEST_F(CChapterBaseTest, TheSectionIsWrittenInItsFixedLayout)
{
    MakeChapter();
    chapter->OnStart();
    const std::unique_ptr<aSerializeUnit> root = Save(*chapter);
    root->Rewind();
    aSerializeUnit* const section = root->OpenChild("<TestChapter: demo>", 0);
    ASSERT_NE(section, nullptr);

    // The expected data bytes, built field by field with the archive's own size fields.
    aSerializeUnit expected(aSerializeUnit::ModeWrite);
    uint8_t version = 0;
    expected.SerializeBytes(&version, 1);
    uint32_t one = 1;
    expected.SerializeSize(one);
    int32_t work = 2;
    vorn::aSerialize::SerializeInteger(expected, work);
    for (int empty = 0; empty < 4; ++empty)
    {
        // current room, back rooms, show effect, target room
        uint32_t zero = 0;
        expected.SerializeSize(zero);
    }
    uint8_t paused = 0, shadow = 1;
    expected.SerializeBytes(&paused, 1);
    expected.SerializeBytes(&shadow, 1);
    for (int empty = 0; empty < 3; ++empty)
    {
        // changed store keys, pick animations, pending pick ends
        uint32_t zero = 0;
        expected.SerializeSize(zero);
    }
    EXPECT_EQ(section->GetData(), expected.GetData());
    // Script values, chapter store, tasks and cursor as unnamed children; the
    // dialog manager by name.
    EXPECT_TRUE(section->HasChild("<DialogManager>"));
}

TEST_F(CChapterBaseTest, ARestoredSectionGivesBackTheChapterAndResumesItsStack)
{
    MakeChapter();
    chapter->OnStart();
    vorn::aVariant open;
    open.SetInt(1);
    chapter->GetChapterStore().SetValue("door", open);
    chapter->EnableCloseupShadow(false);
    chapter->SetScenePause(true);
    SetStates(*chapter, {2, 9, 7});
    std::unique_ptr<aSerializeUnit> root = Save(*chapter);

    Restore(*root);
    EXPECT_EQ(chapter->GetStates(), (States{2, 9, 7}));
    EXPECT_TRUE(chapter->GetChapterStore().IsKeyExists("door"));
    EXPECT_FALSE(chapter->IsCloseupShadowEnabled());
    EXPECT_TRUE(chapter->IsScenePaused());
    chapter->OnGameRestored();
    EXPECT_EQ(ScriptGlobal(*chapter, "log"), "restored;");
    TakeTrace();
    chapter->Update(0.1f);
    chapter->Update(0.1f);
    EXPECT_EQ(TakeTrace(), (std::vector<std::string>{"StartShowRoom none", "ClearBackRooms"}));
    EXPECT_EQ(chapter->GetStates(), States{2});

    // Hiding resumes with the saved effect, which goes on where it was.
    chapter->SetScenePause(false);
    SetStates(*chapter, {2, 11});
    ASSERT_TRUE(chapter->PCreateShowRoomEffect("StepEffect"));
    static_cast<StepEffect&>(*chapter->GetShowEffect()).steps = 1;
    root = Save(*chapter);
    Restore(*root);
    EXPECT_EQ(chapter->GetStates(), (States{2, 11}));
    ASSERT_NE(chapter->GetShowEffect(), nullptr);
    EXPECT_EQ(chapter->GetShowEffect()->GetTypeName(), "StepEffect");
    TakeTrace();
    chapter->Update(0.1f);
    chapter->Update(0.1f);
    EXPECT_EQ(TakeTrace(), (std::vector<std::string>{"UpdateRooms", "effect.Update 0", "UpdateRooms",
                                                     "ClearCurrentRoom"}));
    EXPECT_EQ(chapter->GetStates(), States{2});
}

TEST_F(CChapterBaseTest, StacksTheChapterCannotCarryOnFromAreRefused)
{
    MakeChapter();
    chapter->OnStart();
    const States bad[] = {{}, {0}, {1}, {4}, {13}, {6}, {2, 3}, {2, 6}, {2, 1}, {2, 13}, {3, 0}, {-1}};
    for (const States& states : bad)
    {
        MakeChapter();
        chapter->OnStart();
        SetStates(*chapter, states);
        std::unique_ptr<aSerializeUnit> root = Save(*chapter);
        MakeChapter();
        root->Rewind();
        try
        {
            root->SerializeChild(*chapter);
            ADD_FAILURE() << "accepted a stack of " << states.size();
        }
        catch (const aSerializeException& error)
        {
            EXPECT_EQ(error.GetCode(), aSerializeException::BadSize);
        }
        root->Abort();
        EXPECT_EQ(chapter->GetStates(), States{1});
    }
    for (const States& good : {States{2}, States{3}, States{2, 4}, States{2, 5}, States{2, 12}, States{2, 9, 7, 4}})
    {
        SetStates(*chapter, good);
        std::unique_ptr<aSerializeUnit> root = Save(*chapter);
        Restore(*root);
        EXPECT_EQ(chapter->GetStates(), good);
    }
}

} // namespace qe::test
