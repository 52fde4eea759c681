#include "quest/world/CRoomBase.h"

#include "quest/objects/CISpyGenerator.h"
#include "quest/objects/CInventoryItem.h"
#include "quest/objects/CTaskManager.h"
#include "quest/script/CGameDataStore.h"
#include "engine/core/aVariant.h"
#include "quest/world/CChapterBase.h"
#include "tests/quest/world/RoomFixture.h"

#include <cmath>
#include <filesystem>
#include <limits>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace qe::test
{
namespace
{

using vorn::Point;
using vorn::Rect;
using Lines = std::vector<std::string>;

constexpr float kInf = std::numeric_limits<float>::infinity();
constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();

// A chapter that marks the script it is asked to publish its globals in, noting
// whether "room" was already there.
class MarkingChapter : public CChapterBase
{
public:
    void SetScriptGlobals(CLuaScript& script) override
    {
        lua_State* const L = script.GetState();
        lua_getglobal(L, "room");
        const bool roomSet = !lua_isnil(L, -1);
        lua_pop(L, 1);
        lua_pushstring(L, roomSet ? "after room" : "before room");
        lua_setglobal(L, "chapterMark");
    }
};

TEST_F(RoomTest, TheScriptIsCompiledAtLoadingAndRunOnStartBeforeRoomAndTheChapterGlobals)
{
    MarkingChapter chapter;
    WriteScript("Hall.lua", kRoomScript);
    rooms.ReadDiskRoomsMap();
    room = std::make_unique<CRoomBase>();
    room->AddResourcesToLoadTask(kRoom, RoomDir(), ChapterDir(), &globalStore, &chapterStore, nullptr);
    // Loaded on worker threads, as the chapter loads its rooms.
    resources.SetProcessorCountSource([]() { return 4u; });
    resources.EnableLoadOnMultiThreads(true);
    resources.LoadTasks(vorn::LOAD_MODE_BACKGROUND);
    while (!resources.UpdateLoad())
        std::this_thread::yield();
    CLuaScript* const loaded = resources.GetTyped<CLuaScript>(kRoom, kRoom, false);
    ASSERT_NE(loaded, nullptr);
    // Loaded, not run: nothing of the file has touched the state yet.
    EXPECT_EQ(RunLua(loaded->GetState(), "return tostring(trace)"), "nil");
    AddStateFunction(loaded->GetState());

    aOptionsFile ini;
    room->Init(ini, Rect(0, 0, 400, 300));
    EXPECT_EQ(room->GetState(), CRoomBase::ROOM_Loaded);
    EXPECT_EQ(room->GetLuaState(), loaded->GetState());
    EXPECT_EQ(Lua("return topLevelRoom, topLevelChapter, chapterMark, type(room)"),
              "nil,nil,after room,userdata");
    EXPECT_EQ(Trace(), (Lines{"OnAfterLoadInit@1"}));
}

TEST_F(RoomTest, TheScriptBesideTheChapterWinsOverTheOneInTheCategoryFolder)
{
    const struct
    {
        bool inChapter;
        bool inCategory;
        const char* found;
    } cases[] = {
        {true, true, "chapter"},
        {false, true, "category"},
        {false, false, "nil"},
    };
    for (const auto& c : cases)
    {
        std::filesystem::remove_all(files.dir / "data/_Chapters");
        if (c.inChapter)
            WriteScript("Hall.lua", "where = 'chapter'");
        if (c.inCategory)
            WriteScript("Village/Hall.lua", "where = 'category'");
        Start();
        EXPECT_EQ(Lua("return tostring(where)"), c.found) << c.found;
        // A room without a script runs with an empty one: hooks are skipped.
        EXPECT_NE(room->GetLuaState(), nullptr);
        EXPECT_FALSE(room->IsHintExisting());
        // Only the room with no script says so, naming the file it looked for.
        EXPECT_EQ(log.Contains("no script"), !c.inChapter && !c.inCategory) << c.found;
        log.Clear();
        room.reset();
    }
}

TEST_F(RoomTest, ZoomSizeAndPositionComeFromTheIniTheBackgroundOrTheSceneRect)
{
    const struct
    {
        const char* ini;
        bool background;
        Rect scene;
        aVector2 size;
        aVector2 position;
        Rect screen;
    } cases[] = {
        // Neither key nor background: the scene rect's size at zoom 1, centred.
        {"", false, Rect(0, 0, 1024, 768), aVector2(1024, 768), aVector2(0, 0), Rect(0, 0, 1024, 768)},
        {"RoomZoom=0.5 0.5\nRoomSize=2048 1536\n", true, Rect(0, 0, 1024, 768), aVector2(2048, 1536),
         aVector2(0, 0), Rect(0, 0, 1024, 768)},
        // The background's size, centred in the scene rect.
        {"", true, Rect(100, 50, 1024, 768), aVector2(400, 300), aVector2(412, 284), Rect(412, 284, 400, 300)},
        {"RoomZoom=2 2\n", true, Rect(0, 0, 1024, 768), aVector2(400, 300), aVector2(112, 84),
         Rect(112, 84, 800, 600)},
        // A comma ends the number: read as 2 2, and named in the log.
        {"RoomZoom=2,5 2\n", true, Rect(0, 0, 1024, 768), aVector2(400, 300), aVector2(112, 84),
         Rect(112, 84, 800, 600)},
        // A malformed value is read as it comes: a missing number keeps its part.
        // A size that is not two positive numbers gives way to the background's (a room
        // of width 0 would show nothing, not even its way back).
        {"RoomZoom=0.5\nRoomSize=x 100\n", true, Rect(0, 0, 1024, 768), aVector2(400, 300), aVector2(412, 234),
         Rect(412, 234, 200, 300)},
        {"RoomSize=nan 100\n", true, Rect(100, 50, 1024, 768), aVector2(400, 300), aVector2(412, 284),
         Rect(412, 284, 400, 300)},
        {"RoomSize=-800 600\n", false, Rect(0, 0, 1024, 768), aVector2(1024, 768), aVector2(0, 0),
         Rect(0, 0, 1024, 768)},
        // Positive as written, but no width once the room holds it.
        {"RoomSize=1e-300 600\n", true, Rect(0, 0, 1024, 768), aVector2(400, 300), aVector2(312, 234),
         Rect(312, 234, 400, 300)},
        // No finite view (a save could not read it back): the scene's size at zoom 1.
        {"RoomZoom=inf 1\n", true, Rect(0, 0, 1024, 768), aVector2(1024, 768), aVector2(0, 0),
         Rect(0, 0, 1024, 768)},
    };
    for (const auto& c : cases)
    {
        Write("objects.ini", c.background ? kRoomObjects : "[coin]\nClass=rectangle\nSize=5 5\n");
        Start<CRoomBase>(std::string("[Room]\n") + c.ini, c.scene);
        EXPECT_EQ(room->GetRoomSize(), c.size) << c.ini;
        EXPECT_EQ(room->GetPosition(), c.position) << c.ini;
        EXPECT_EQ(room->GetScreenRect(), c.screen) << c.ini;
        EXPECT_EQ(room->GetSceneRect(), c.scene) << c.ini;
        EXPECT_EQ(log.Contains("room.ini\" line 2: 2,5 is not a number: write 2.5 (read as 2)."),
                  std::string(c.ini).find(',') != std::string::npos)
            << c.ini;
        EXPECT_FALSE(log.Contains("RoomZoom in section [Room]") && std::string(c.ini).find(',') == std::string::npos);
        log.Clear();
        room.reset();
    }
}

TEST_F(RoomTest, ScreenPointsAndTheScreenRectSaturateAndAnUnusableZoomFindsNoItem)
{
    Start();
    EXPECT_TRUE(room->HitTest(Point(15, 15)));
    EXPECT_FALSE(room->HitTest(Point(200, 200))); // the background takes no clicks
    EXPECT_FALSE(room->HitTest(Point(400, 15)));  // right of the screen rect

    const Point nowhere(std::numeric_limits<int32_t>::min(), std::numeric_limits<int32_t>::min());
    const struct
    {
        aVector2 position;
        aVector2 zoom;
        Point scene; // of the screen point 15, 15
        Rect screen;
    } cases[] = {
        {aVector2(0, 0), aVector2(1, 1), Point(15, 15), Rect(0, 0, 400, 300)},
        {aVector2(10, 10), aVector2(0.5f, 0.5f), Point(10, 10), Rect(10, 10, 200, 150)},
        {aVector2(0, 0), aVector2(0, 1), nowhere, Rect(0, 0, 0, 300)},
        {aVector2(0, 0), aVector2(1, 0), nowhere, Rect(0, 0, 400, 0)},
        {aVector2(0, 0), aVector2(kInf, 1), nowhere, Rect(0, 0, 65535, 300)},
        {aVector2(0, 0), aVector2(kNaN, 1), nowhere, Rect(0, 0, 0, 300)},
        {aVector2(kNaN, 0), aVector2(1, 1), nowhere, Rect(0, 0, 400, 300)},
        // Far positions and tiny zooms hold to the integer ranges.
        {aVector2(1e20f, -1e20f), aVector2(1, 1), Point(std::numeric_limits<int32_t>::min() + 0, 2147483647),
         Rect(32767, -32768, 400, 300)},
        {aVector2(0, 0), aVector2(1e-30f, -1e-30f), Point(2147483647, std::numeric_limits<int32_t>::min()),
         Rect(0, 0, 0, 0)},
        {aVector2(0, 0), aVector2(-1, 1), Point(-14, 15), Rect(0, 0, 0, 300)},
    };
    for (const auto& c : cases)
    {
        room->SetPosition(c.position);
        room->SetZoom(c.zoom);
        const Point scene = room->ScreenToScene(Point(15, 15));
        EXPECT_EQ(scene, c.scene) << c.zoom.x << " " << c.position.x;
        EXPECT_EQ(room->GetScreenRect(), c.screen) << c.zoom.x << " " << c.position.x;
        if (scene == nowhere)
        {
            EXPECT_EQ(room->GetItemAtPoint(scene), nullptr);
        }
    }
    room->SetPosition(aVector2(0, 0));
    room->SetZoom(aVector2(0, 0));
    EXPECT_FALSE(room->HitTest(Point(0, 0)));
    room->SetZoom(aVector2(kInf, kInf));
    EXPECT_FALSE(room->HitTest(Point(15, 15)));
}

TEST_F(RoomTest, CallsInTheWrongStateAreIgnoredSilently)
{
    WriteScript("Hall.lua", kRoomScript);
    CRoomBase fresh;
    aOptionsFile ini;
    fresh.Init(ini, Rect(0, 0, 10, 10));
    fresh.OnEntry();
    fresh.OnExit();
    fresh.Update(0.1f);
    fresh.Render();
    EXPECT_EQ(fresh.GetState(), CRoomBase::ROOM_Created);

    Start();
    EXPECT_FALSE(room->AddResourcesToLoadTask("Other", RoomDir(), ChapterDir(), nullptr, nullptr, nullptr));
    room->Init(ini, Rect(0, 0, 10, 10));
    room->OnExit();
    room->Update(0.1f);
    EXPECT_EQ(room->GetName(), kRoom);
    EXPECT_EQ(room->GetSceneRect(), Rect(0, 0, 400, 300));
    EXPECT_EQ(Trace(), (Lines{"OnAfterLoadInit@1"}));
    room->OnEntry();
    room->OnEntry();
    room->Init(ini, Rect(0, 0, 10, 10));
    EXPECT_EQ(Trace(), (Lines{"OnFirstEntry@3", "OnEntry@3"}));
    EXPECT_FALSE(log.Contains("qe::CRoomBase"));
}

TEST_F(RoomTest, EntryAndExitRunTheirHooksInOrderAndConnectOnlyWhileEntered)
{
    WriteScript("Hall.lua", kRoomScript);
    Start();
    Trace();
    const auto& dialogs = vorn::Utils::aEventSender<CDialogBase>::GetClassListeners();
    const auto& cursors = vorn::Utils::aEventSender<CQeCursor>::GetClassListeners();
    const size_t dialogsBefore = dialogs.GetSize();
    const size_t cursorsBefore = cursors.GetSize();

    Step(15, 15);
    Trace();
    // The counter already counts the first entry.
    Lua("function OnFirstEntry() T('OnFirstEntry', roomEntries()) end");
    room->OnEntry();
    EXPECT_EQ(room->GetLastMousePoint(), Point(15, 15));
    EXPECT_EQ(room->GetEntryCounter(), 1);
    EXPECT_EQ(dialogs.GetSize(), dialogsBefore + 1);
    EXPECT_EQ(cursors.GetSize(), cursorsBefore + 1);
    EXPECT_EQ(Trace(), (Lines{"OnFirstEntry@3 1", "OnEntry@3"}));

    // Over the coin, a button down, the scene paused: exit clears all of it.
    Step(15, 15);
    Step(15, 15, true);
    room->SetScenePause(true);
    Trace();
    room->OnExit();
    EXPECT_EQ(Trace(), (Lines{"OnExit@3", "OnMouseLeaveItem@2 coin", "OnMouseLeave@2"}));
    EXPECT_EQ(room->GetActiveItem(), nullptr);
    EXPECT_TRUE(room->GetPressedItems().empty());
    EXPECT_FALSE(room->IsScenePaused());
    EXPECT_EQ(Item("coin")->GetState(), CLogicItem::STATE_Normal);
    EXPECT_EQ(dialogs.GetSize(), dialogsBefore);
    EXPECT_EQ(cursors.GetSize(), cursorsBefore);

    room->OnEntry();
    EXPECT_EQ(Trace(), (Lines{"OnEntry@3"}));
    EXPECT_EQ(room->GetEntryCounter(), 2);
    room->Update(0.25f);
    EXPECT_EQ(Trace(), (Lines{"OnUpdate@3 0.25"}));
    room->OnJumpCloseup("Desk");
    room->OnReturnFromCloseup("Desk");
    EXPECT_EQ(Trace(), (Lines{"OnJumpCloseup@3 Desk", "OnReturnFromCloseup@3 Desk"}));
}

// There is no timer: a script waits by counting OnUpdate's seconds down, and
// only while its room is entered.
TEST_F(RoomTest, AScriptWaitsByCountingOnUpdateSecondsWhileEntered)
{
    WriteScript("Hall.lua", "done = 0\n"
                            "local back = nil\n"
                            "function Wait() back = 1.5 end\n"
                            "function OnUpdate(dt)\n"
                            "  if back == nil then return end\n"
                            "  back = back - dt\n"
                            "  if back > 0 then return end\n"
                            "  back = nil\n"
                            "  done = done + 1\n"
                            "end\n");
    Start();
    room->OnEntry();
    Lua("Wait()");
    room->Update(1.0f);
    EXPECT_EQ(Lua("return done"), "0");
    room->OnExit();
    room->Update(1.0f);
    EXPECT_EQ(Lua("return done"), "0");
    room->OnEntry();
    room->Update(0.25f);
    EXPECT_EQ(Lua("return done"), "0");
    room->Update(0.25f);
    EXPECT_EQ(Lua("return done"), "1");
    room->Update(5.0f);
    EXPECT_EQ(Lua("return done"), "1");
}

TEST_F(RoomTest, ARoomDrawsOnlyWhileEnteredClippedToItsScreenRect)
{
    Start();
    auto draw = [this]() { return Recorded([this]() { room->Render(); }, {HeadlessOp::SetViewport,
                                                                            HeadlessOp::DrawPrimitive}); };
    EXPECT_TRUE(draw().empty());
    room->OnEntry();
    room->SetPosition(aVector2(100, 50));
    const std::vector<HeadlessCall> calls = draw();
    ASSERT_GE(calls.size(), 3u);
    EXPECT_EQ(calls.front().op, HeadlessOp::SetViewport);
    EXPECT_NE(calls.front().text.find("100 50 400 300"), std::string::npos) << calls.front().text;
    EXPECT_EQ(calls.back().op, HeadlessOp::SetViewport);
    EXPECT_NE(calls.back().text.find("0 0 1024 768"), std::string::npos) << calls.back().text;
    EXPECT_EQ(server->GetClipRegion(), Rect(0, 0, 1024, 768));
    room->OnExit();
    EXPECT_TRUE(draw().empty());
}

TEST_F(RoomTest, ARoomReleasedWhileOnlyQueuedDropsItsQueueAndItsGroup)
{
    rooms.ReadDiskRoomsMap();
    WriteScript("Hall.lua", kRoomScript);
    {
        // Loaded, but released before it was built.
        CRoomBase queued;
        queued.AddResourcesToLoadTask(kRoom, RoomDir(), ChapterDir(), nullptr, nullptr, nullptr);
        resources.LoadTasks(vorn::LOAD_MODE_AT_ONCE);
        ASSERT_NE(resources.GetTyped<CLuaScript>(kRoom, kRoom, false), nullptr);
        queued.Unload();
        EXPECT_EQ(queued.GetState(), CRoomBase::ROOM_Released);
        EXPECT_EQ(resources.GetTyped<CLuaScript>(kRoom, kRoom, false), nullptr);
    }
    {
        // Released before its files were loaded: a later load brings none of them.
        CRoomBase queued;
        queued.AddResourcesToLoadTask(kRoom, RoomDir(), ChapterDir(), nullptr, nullptr, nullptr);
    }
    resources.LoadTasks(vorn::LOAD_MODE_AT_ONCE);
    EXPECT_EQ(resources.GetTyped<CLuaScript>(kRoom, kRoom, false), nullptr);
}

TEST_F(RoomTest, UnloadFreesTheGroup)
{
    rooms.ReadDiskRoomsMap();
    WriteScript("Hall.lua", kRoomScript);

    Start();
    room->OnEntry();
    room->Unload();
    EXPECT_EQ(room->GetState(), CRoomBase::ROOM_Released);
    EXPECT_EQ(room->GetItemManager(), nullptr);
    EXPECT_EQ(room->GetTaskManager(), nullptr);
    EXPECT_EQ(resources.GetTyped<CLuaScript>(kRoom, kRoom, false), nullptr);
    // The script keeps its share of the state.
    EXPECT_EQ(Lua("return type(T)"), "function");
    // Released: nothing works any more.
    room->OnEntry();
    room->OnMouseUpdate(Point(15, 15));
    EXPECT_EQ(room->GetState(), CRoomBase::ROOM_Released);
    EXPECT_EQ(room->GetActiveItem(), nullptr);
}

// A game room made by name, cloned by copying.
class GameRoom : public CRoomBase
{
    VORN_FACTORY_CLASS(GameRoom, CRoomBase, "TestGameRoom")
};

TEST_F(RoomTest, OnlyARoomNotYetLoadedIsCloned)
{
    // A class cloned through its copy: a loaded original keeps what it owns,
    // the copy starts released and frees nothing.
    GameRoom::RegisterInFactory();
    WriteScript("Hall.lua", "loaded = true");
    Start<GameRoom>();
    std::unique_ptr<CRoomBase> released(CRoomBase::Clone(room.get()));
    ASSERT_NE(released, nullptr);
    EXPECT_EQ(released->GetState(), CRoomBase::ROOM_Released);
    EXPECT_EQ(released->GetItemManager(), nullptr);
    EXPECT_TRUE(log.Contains("qe::CRoomBase::CopyConstruct(). Room \"Hall\", only a room that has not been "
                             "loaded can be cloned!"));
    released.reset();
    EXPECT_NE(resources.GetTyped<CLuaScript>(kRoom, kRoom, false), nullptr);
    EXPECT_EQ(room->GetItemManager()->GetItemCount(), 5);
    room.reset();

    CRoomBase fresh;
    std::unique_ptr<CRoomBase> copy(CRoomBase::Clone(&fresh));
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->GetState(), CRoomBase::ROOM_Created);

    Start();
    EXPECT_EQ(CRoomBase::Clone(room.get()), nullptr);
    EXPECT_TRUE(log.Contains("qe::CRoomBase::RoomBaseClone(). Room \"Hall\", only a room that has not been "
                             "loaded can be cloned!"));
}

// --- the mouse -----------------------------------------------------------------

TEST_F(RoomTest, TheClickRoadOfAnItemRunsItsEventsInOrder)
{
    WriteScript("Hall.lua", kRoomScript);
    Start();
    room->OnEntry();
    Trace();
    // Frame of the press: the mouse comes over the items, the coin becomes
    // active and sees the move from where the mouse was at entry, then the
    // press with its item events.
    Step(15, 15, true);
    EXPECT_EQ(Trace(), (Lines{"OnMouseEnter@3", "OnMouseEnterOnItem@3 coin", "OnMouseMoveOverItem@3 coin",
                              "OnMousePress@3 15 15 0", "OnMousePressOnItem@3 coin"}));
    EXPECT_EQ(room->GetActiveItem(), Item("coin"));
    EXPECT_EQ(Item("coin")->GetState(), CLogicItem::STATE_Pushed);
    EXPECT_EQ(server->GetCursorName(), "hand");
    EXPECT_EQ(room->GetCursorName(), "hand");
    // A move within the item.
    Step(16, 17, true);
    EXPECT_EQ(Trace(), (Lines{"OnMouseMoveOverItem@3 coin"}));
    // The release over it: release events, the click; nothing handled it and it
    // has no task, so it is a bad click.
    Step(16, 17);
    EXPECT_EQ(Trace(), (Lines{"OnMouseReleaseOnItem@3 coin", "OnMouseClickOnItem@3 coin",
                              "OnMouseRelease@3 16 17 0"}));
    EXPECT_EQ(Item("coin")->GetState(), CLogicItem::STATE_Hover);
    EXPECT_EQ(TakeEvents(), (Lines{"0:coin"}));
    EXPECT_TRUE(Playing(CQeSetup::SOUND_ItemBadClick));
    // Off the items.
    Step(200, 200);
    EXPECT_EQ(Trace(), (Lines{"OnMouseLeaveItem@3 coin", "OnMouseLeave@3"}));
    EXPECT_EQ(Item("coin")->GetState(), CLogicItem::STATE_Normal);
}

TEST_F(RoomTest, PressOnOneItemAndReleaseOnAnotherGivesTheFirstItsReleaseOnly)
{
    WriteScript("Hall.lua", kRoomScript);
    Start();
    room->OnEntry();
    Step(15, 15);
    Step(15, 15, true);
    Step(55, 15, true);
    Trace();
    Step(55, 15);
    EXPECT_EQ(Trace(), (Lines{"OnMouseReleaseOnItem@3 coin", "OnMouseRelease@3 55 15 0"}));
    EXPECT_TRUE(TakeEvents().empty());
    EXPECT_FALSE(Playing(CQeSetup::SOUND_ItemBadClick));
    // A release with no press recorded runs only the room's release.
    room->OnMouseRelease(Point(55, 15), 0);
    EXPECT_EQ(Trace(), (Lines{"OnMouseRelease@3 55 15 0"}));
    // A press over nothing forgets an earlier press of that button.
    room->OnMousePress(Point(55, 15), 2);
    room->SetActiveItem(nullptr);
    room->OnMousePress(Point(200, 200), 2);
    EXPECT_TRUE(room->GetPressedItems().empty());
}

TEST_F(RoomTest, BadClicksAndWrongItemsReportInTheirOrder)
{
    WriteScript("Hall.lua", kRoomScript);
    Start();
    room->OnEntry();
    // The right button over the item it went down on: a click nothing takes.
    Step(15, 15);
    Step(15, 15, false, true);
    Trace();
    Step(15, 15);
    EXPECT_EQ(Trace(), (Lines{"OnMouseRelease@3 15 15 1"}));
    // The event goes out before the sound starts.
    EXPECT_EQ(TakeEvents(), (Lines{"0:coin"}));
    EXPECT_TRUE(Playing(CQeSetup::SOUND_ItemBadClick));
    StopSounds();

    // With an item on the cursor the same click is a wrong item: its hooks,
    // the sound, then the event.
    const CInventoryItem carried(Item("key"));
    ASSERT_TRUE(cursor.SetIventoryItem(&carried));
    Trace();
    Step(15, 15, true);
    Step(15, 15);
    EXPECT_EQ(Trace(), (Lines{"OnMousePress@3 15 15 0", "OnMousePressOnItem@3 coin", "OnMouseReleaseOnItem@3 coin",
                              "OnClickItemOnItem@3 coin", "OnApplyWrongItem@3 coin", "OnMouseRelease@3 15 15 0"}));
    EXPECT_EQ(TakeEvents(), (Lines{"1:coin (wrong playing)"}));

    // The script taking the cursor's item ends the road there.
    Lua("function OnClickItemOnItem_coin(item) T('taken', item) return true end");
    Step(15, 15, true);
    Trace();
    Step(15, 15);
    EXPECT_EQ(Trace(), (Lines{"OnMouseReleaseOnItem@3 coin", "OnClickItemOnItem@3 coin", "taken@3 coin",
                              "OnMouseRelease@3 15 15 0"}));
    EXPECT_TRUE(TakeEvents().empty());
}

// The inventory strip hands out its item on a press: dragged onto a room item
// and let go there, that press uses it, as a click there would. Only that press:
// an item carried from before is not used by a release the room never saw go
// down (a dialog's button that closed on its press, say).
TEST_F(RoomTest, AnItemHandedOutOnAPressOutsideIsUsedWhereThatPressIsLetGo)
{
    WriteScript("Hall.lua", kRoomScript);
    Start();
    room->OnEntry();
    Lua("function OnClickItemOnItem_coin(item) T('taken', item) return true end");
    const CInventoryItem carried(Item("key"));
    // Pressed outside the room, where the item is handed out, and let go over the coin.
    const auto dragFromOutside = [&](const bool handOut)
    {
        Step(200, 200);
        Step(200, 200, true);
        if (handOut)
        {
            ASSERT_TRUE(cursor.SetIventoryItem(&carried));
        }
        Step(15, 15, true);
        Trace();
        StopSounds();
        Step(15, 15);
    };
    dragFromOutside(true);
    EXPECT_EQ(Trace(), (Lines{"OnClickItemOnItem@3 coin", "taken@3 coin", "OnMouseRelease@3 15 15 0"}));
    // ... and a wrong one says so, as a click does.
    Lua("function OnClickItemOnItem_coin(item) return false end");
    dragFromOutside(true);
    EXPECT_EQ(Trace(), (Lines{"OnClickItemOnItem@3 coin", "OnApplyWrongItem@3 coin", "OnMouseRelease@3 15 15 0"}));
    EXPECT_EQ(TakeEvents(), (Lines{"1:coin (wrong playing)"}));

    // Carried from an earlier press: this press went to something else.
    ASSERT_TRUE(cursor.IsItemExisting());
    dragFromOutside(false);
    EXPECT_EQ(Trace(), (Lines{"OnMouseRelease@3 15 15 0"}));
    EXPECT_TRUE(TakeEvents().empty());
    EXPECT_FALSE(Playing(CQeSetup::SOUND_ItemWrongApply));

    // A press on the key whose release the room never heard (a modal window
    // came up and took it; the chapter ends the drag once the button is up) is
    // over: the next drag from outside uses its item.
    Lua("function OnClickItemOnItem_coin(item) T('taken', item) return true end");
    cursor.RemoveItem();
    Step(55, 15);
    Step(55, 15, true);
    Frame up;
    devices.Push(up);
    input->Update();
    room->EndDrag();
    dragFromOutside(true);
    EXPECT_EQ(Trace(), (Lines{"OnClickItemOnItem@3 coin", "taken@3 coin", "OnMouseRelease@3 15 15 0"}));

    // The right button, or nothing carried, only lets go.
    Step(200, 200, false, true);
    ASSERT_TRUE(cursor.SetIventoryItem(&carried));
    Step(15, 15, false, true);
    Trace();
    Step(15, 15);
    EXPECT_EQ(Trace(), (Lines{"OnMouseRelease@3 15 15 1"}));
    cursor.RemoveItem();
    ASSERT_FALSE(cursor.IsItemExisting());
    dragFromOutside(false);
    EXPECT_EQ(Trace(), (Lines{"OnMouseRelease@3 15 15 0"}));
    EXPECT_TRUE(TakeEvents().empty());
}

TEST_F(RoomTest, ItemEventsCallBothFunctionsAndOrTheirResults)
{
    WriteScript("Hall.lua", kRoomScript);
    Start();
    const struct
    {
        const char* plain;
        const char* named;
        bool result;
    } cases[] = {
        {"return false", "return false", false},
        {"return true", "return false", true},
        {"return false", "return true", true},
        {"return nil", "return 1", true},
        {"return 0", "", true}, // 0 is true in Lua
        {"", "", false},
        {"error('boom')", "return false", false}, // a failed hook counts as false
        {"error('boom')", "return true", true},
    };
    for (const auto& c : cases)
    {
        Lua(std::string("function OnMouseClickOnItem(i) T('plain', i) ") + c.plain + " end");
        Lua(std::string("OnMouseClickOnItem_lamp = ") + (*c.named ? std::string("function(i) T('named', i) ") +
                                                                        c.named + " end"
                                                                  : std::string("nil")));
        Trace();
        EXPECT_EQ(room->CallItemScriptEventBool("OnMouseClickOnItem", Item("lamp")), c.result)
            << c.plain << " / " << c.named;
        Lines expected{"plain@2 lamp"};
        if (*c.named)
            expected.push_back("named@2 lamp");
        EXPECT_EQ(Trace(), expected) << c.plain;
    }
    EXPECT_TRUE(log.Contains("boom"));
    // A missing function is no call and no log; no item, no event.
    EXPECT_FALSE(room->CallItemScriptEventBool("OnNothing", Item("lamp")));
    EXPECT_FALSE(room->CallItemScriptEventBool("OnMouseClickOnItem", nullptr));
    EXPECT_TRUE(Trace().empty());
}

TEST_F(RoomTest, AHandlersErrorNamesTheHandlerAndTheScriptsPathAndKeepsWhatRanBefore)
{
    WriteScript("Hall.lua", std::string(kRoomScript) +
                                "\nfunction OnClickItemOnItem_lamp(item)\n  used = 'lamp'\n  jounal:Add('x')\n"
                                "  return true\nend\n");
    Start();
    EXPECT_FALSE(room->CallItemScriptEventBool("OnClickItemOnItem", Item("lamp")));
    // What ran before the failing line stays done; the handler answers nothing.
    EXPECT_EQ(RunLua(room->GetLuaState(), "return used"), "lamp");
    EXPECT_TRUE(log.Contains("attempt to index global 'jounal' (a nil value) (stopped in \"OnClickItemOnItem_lamp\" of "
                             "\"_Chapters/demo/Hall.lua\"; what ran before the error stays done)"));
    EXPECT_TRUE(log.Contains("[script] [string \"Hall.lua\"]:"));
}

TEST_F(RoomTest, AHandledClickIsNoBadClickAndTheRoomReadsItsFieldsAgainAfterEachHook)
{
    WriteScript("Hall.lua", kRoomScript);
    Start();
    room->OnEntry();
    Lua("function OnMouseClickOnItem_coin(i) T('handled', i) return true end");
    Step(15, 15);
    Step(15, 15, true);
    Step(15, 15);
    EXPECT_TRUE(TakeEvents().empty());
    EXPECT_FALSE(Playing(CQeSetup::SOUND_ItemBadClick));

    // A release hook that takes the mouse away from the item: no click.
    Lua("OnMouseClickOnItem_coin = nil function OnMouseReleaseOnItem_coin(i) clearActive() end");
    lua_State* const L = room->GetLuaState();
    lua_pushlightuserdata(L, room.get());
    lua_pushcclosure(L,
                     [](lua_State* S) -> int
                     {
                         static_cast<CRoomBase*>(lua_touserdata(S, lua_upvalueindex(1)))->SetActiveItem(nullptr);
                         return 0;
                     },
                     1);
    lua_setglobal(L, "clearActive");
    Step(15, 15, true);
    Trace();
    room->OnMouseRelease(Point(15, 15), 0);
    EXPECT_EQ(Trace(), (Lines{"OnMouseReleaseOnItem@3 coin", "OnMouseLeaveItem@3 coin", "OnMouseRelease@3 15 15 0"}));
    EXPECT_TRUE(TakeEvents().empty());
}

TEST_F(RoomTest, ActiveItemsEnterAndLeaveAndTheCursorFollowsTheirState)
{
    WriteScript("Hall.lua", kRoomScript);
    Start();
    room->OnEntry();
    Trace();
    room->SetActiveItem(Item("lamp"));
    // The same item again: leave, then enter.
    room->SetActiveItem(Item("lamp"));
    EXPECT_EQ(Trace(), (Lines{"OnMouseEnterOnItem@3 lamp", "OnMouseLeaveItem@3 lamp", "OnMouseEnterOnItem@3 lamp"}));
    EXPECT_EQ(room->GetCursorName(), "look");
    // Disabled under the mouse: the cursor changes at once.
    Item("lamp")->SetEnabled(false);
    room->OnMouseUpdate(Point(105, 15));
    EXPECT_EQ(server->GetCursorName(), "nope");
    EXPECT_EQ(room->GetCursorName(), "nope");
    // Without user control the cursor is the arrow and nothing is active.
    cursor.SetType("look");
    room->DisableUserControl();
    EXPECT_FALSE(room->IsUserControlEnabled());
    EXPECT_EQ(room->GetActiveItem(), nullptr);
    EXPECT_NE(server->GetCursorName(), "look");
    EXPECT_EQ(Trace(), (Lines{"OnMouseMoveOverItem@3 lamp", "OnMouseLeaveItem@3 lamp"}));
    room->EnableUserControl();
    EXPECT_TRUE(room->IsUserControlEnabled());
    // The background hooks answer false when the script says nothing.
    EXPECT_FALSE(room->OnMouseEnterOnBack());
    Lua("function OnMouseClickOnBack() return true end");
    EXPECT_TRUE(room->OnMouseClickOnBack());
}

// --- picking ----------------------------------------------------------------------

TEST_F(RoomTest, PickingRefusesWhatItCannotPickWithALogLine)
{
    WriteScript("Hall.lua", kRoomScript);
    Start();
    // A hidden-object item of another room.
    CLogicItemManager other;
    aOptionsFile otherObjects;
    otherObjects.Parse("[ring]\nClass=rectangle\nSize=5 5\n");
    aOptionsFile otherItems;
    otherItems.Parse("[ring]\nIsISpyItem=1\n");
    other.CreateItems("Other", nullptr, &otherObjects, &otherItems);
    Trace();
    const struct
    {
        CLogicItem* item;
        bool toInventory;
        const char* logged;
    } cases[] = {
        {nullptr, false, "qe::CRoomBase::PickItem(). Room \"Hall\", Invalid call, parameter 'item' is NULL!"},
        {Item("vase"), false, "qe::CRoomBase::PickItem(). Room \"Hall\", item \"vase\" is not visible!"},
        {Item("lamp"), false, "qe::CRoomBase::PickItem(). Room \"Hall\", item \"lamp\" is not ispy!"},
        {other.GetItem("ring", true), false, "qe::CLogicItemManager::GetItem(). Room Hall, cannot find item ring"},
    };
    for (const auto& c : cases)
    {
        log.Clear();
        EXPECT_FALSE(room->PickItem(c.item, c.toInventory)) << c.logged;
        EXPECT_TRUE(log.Contains(c.logged)) << c.logged;
    }
    EXPECT_TRUE(TakeEvents().empty());
    EXPECT_TRUE(Trace().empty());
    EXPECT_FALSE(room->SetItemOnCursor(nullptr));
    EXPECT_TRUE(log.Contains("qe::CRoomBase::SetItemOnCursor(). Room \"Hall\", Invalid call, parameter 'item' is NULL!"));
    EXPECT_TRUE(other.GetItem("ring", true)->IsVisible());
}

// Put into the inventory by a script, an item its data forgot to mark is taken
// all the same: left in the room, the player could not go on. The line names
// the script's line that asked.
TEST_F(RoomTest, AnUnmarkedItemAScriptPutsIntoTheInventoryIsTakenAndTheLineNamed)
{
    WriteScript("Hall.lua", "function OnEntry()\n  room:PickToInventory(room:GetItem('lamp'))\nend\n");
    Start();
    room->OnEntry();
    EXPECT_TRUE(log.Contains("qe::CRoomBase::PickItem(). Room \"Hall\", item \"lamp\" is not ispy! at "));
    EXPECT_TRUE(log.Contains("Hall.lua\"]:2 (no \"IsISpyItem=1\" in its \"items.ini\"): it is taken all the same"));
    EXPECT_FALSE(Item("lamp")->IsVisible());
    EXPECT_EQ(TakeEvents(), (Lines{"3:lamp hidden"}));
}

// Taken so, the item stays what its data says: no hidden object of its group's
// task, none the skip clicks nor a later pick takes again.
TEST_F(RoomTest, AnUnmarkedItemAScriptTakesCountsForNoHiddenObject)
{
    Write("items.ini", "[coin]\nIsISpyItem=1\nISpyGroup=coins\n[key]\nIsISpyItem=1\nISpyGroup=coins\n"
                       "[lamp]\nISpyGroup=coins\n[vase]\nVisible=0\n");
    WriteScript("Hall.lua", "function OnEntry()\n  room:PickToInventory(room:GetItem('lamp'))\nend\n");
    Start();
    room->GetISpyGenerator()->AddTaskForRequiredItem("coins");
    ASSERT_EQ(room->GetTaskManager()->GetCount(), 1);
    room->OnEntry();
    EXPECT_FALSE(Item("lamp")->IsVisible());
    EXPECT_TRUE(room->PickISpy(Item("coin")));
    // The key is still to find.
    EXPECT_FALSE(room->GetTaskManager()->GetTaskByNum(0)->IsCompleted());
    // Brought back by a script, the lamp is no hidden object to pick again.
    Item("lamp")->SetVisible(true);
    EXPECT_FALSE(room->PickISpy(Item("lamp")));
    room->CheatSkip();
    EXPECT_TRUE(Item("lamp")->IsVisible());
}

TEST_F(RoomTest, APickHidesTheItemTellsTheListenersThenTheScript)
{
    WriteScript("Hall.lua", kRoomScript);
    Start();
    room->OnEntry();
    Trace();
    // The listener hears the pick (and sees the item hidden) before "OnPickItem" runs.
    events.script = room->GetLuaState();
    EXPECT_TRUE(room->PickISpy(Item("coin")));
    EXPECT_FALSE(Item("coin")->IsVisible());
    EXPECT_TRUE(room->PickToInventory(Item("key")));
    EXPECT_EQ(TakeEvents(), (Lines{"2:coin hidden", "3:key hidden"}));
    EXPECT_EQ(Trace(), (Lines{"event@3 2", "OnPickItem@3 coin", "event@3 3", "OnPickItem@3 key"}));
    // A found item is no longer visible: a second pick is refused.
    EXPECT_FALSE(room->PickISpy(Item("coin")));
    room->OnEndPickedItemAnim(Item("coin"));
    EXPECT_EQ(Trace(), (Lines{"OnEndPickedItemAnim@3 coin"}));
}

TEST_F(RoomTest, AClickOnAnItemOfATaskPicksItAndOneWithoutATaskIsABadClick)
{
    WriteScript("Hall.lua", kRoomScript);
    Start();
    room->GetISpyGenerator()->AddTaskForRequiredItem("coin");
    ASSERT_EQ(room->GetTaskManager()->GetCount(), 1);
    room->OnEntry();
    events.script = room->GetLuaState();
    Step(15, 15, true);
    Trace();
    Step(15, 15);
    EXPECT_EQ(Trace(), (Lines{"OnMouseReleaseOnItem@3 coin", "OnMouseClickOnItem@3 coin", "event@3 2",
                              "OnPickItem@3 coin", "OnMouseRelease@3 15 15 0"}));
    EXPECT_EQ(TakeEvents(), (Lines{"2:coin hidden"}));
    EXPECT_TRUE(room->GetTaskManager()->GetTaskByNum(0)->IsCompleted());
    EXPECT_FALSE(Playing(CQeSetup::SOUND_ItemBadClick));
    // The found item is gone from under the mouse.
    EXPECT_FALSE(room->HitTest(Point(15, 15)));

    // The key is a hidden-object item, but no task names it.
    Step(55, 15, true);
    Step(55, 15);
    EXPECT_EQ(TakeEvents(), (Lines{"0:key"}));
    EXPECT_TRUE(Item("key")->IsVisible());
    EXPECT_TRUE(Playing(CQeSetup::SOUND_ItemBadClick));
}

TEST_F(RoomTest, ARoomItemPutOnTheCursorIsHiddenAndTheScriptHearsIt)
{
    WriteScript("Hall.lua", kRoomScript);
    Start();
    room->OnEntry();
    Trace();
    ASSERT_TRUE(room->SetItemOnCursor(Item("key")));
    EXPECT_FALSE(Item("key")->IsVisible());
    ASSERT_NE(cursor.GetItem(), nullptr);
    EXPECT_EQ(cursor.GetItem()->GetName(), "key");
    EXPECT_EQ(Trace(), (Lines{"OnSetItemOnCursor@3 key"}));
}

// A room whose clicks clone the item clicked first: the skip sees the clone.
class CloningRoom : public CRoomBase
{
public:
    bool OnMouseClickOnItem(CLogicItem* item, const Point& point, const int32_t button) override
    {
        clicks.push_back(item->GetName() + "@" + std::to_string(point.x) + "," + std::to_string(point.y) + ":" +
                         std::to_string(button));
        if (clicks.size() == 1)
            GetItemManager()->CloneItem(item, "_copy", false);
        return CRoomBase::OnMouseClickOnItem(item, point, button);
    }
    std::vector<std::string> clicks;
};

TEST_F(RoomTest, CheatSkipClicksEveryVisibleHiddenObjectItemReadingTheCountAgain)
{
    WriteScript("Hall.lua", kRoomScript);
    CloningRoom& cloning = Start<CloningRoom>();
    Trace();
    cloning.CheatSkip();
    // The point is half the item's size; the clone made on the way is reached.
    EXPECT_EQ(cloning.clicks, (Lines{"coin@10,10:0", "coin_copy@10,10:0", "key@10,10:0"}));
    EXPECT_EQ(Trace(), (Lines{"OnMouseClickOnItem@2 coin", "OnMouseClickOnItem@2 coin_copy",
                              "OnMouseClickOnItem@2 key", "CheatSkip@2"}));
    // Only the items of the room's tasks are picked.
    EXPECT_TRUE(Item("coin")->IsVisible());
    cloning.GetISpyGenerator()->AddTaskForRequiredItem("key");
    cloning.CheatSkip();
    EXPECT_FALSE(Item("key")->IsVisible());
    EXPECT_TRUE(Item("coin")->IsVisible());
    EXPECT_EQ(TakeEvents(), (Lines{"2:key hidden"}));
}

// --- other events ----------------------------------------------------------------

TEST_F(RoomTest, StoreCursorAndDialogEventsReachTheScript)
{
    WriteScript("Hall.lua", kRoomScript);
    Start();
    Trace();
    Lua("function OnChapterStoreEvent_Door(v) T('Door', v) end");
    vorn::aVariant open;
    open.SetBool(true);
    vorn::aVariant three;
    three.SetInt(3);
    room->OnChapterStoreEvent("Door", open);
    room->OnChapterStoreEvent("Gate", three);
    EXPECT_EQ(Trace(), (Lines{"OnChapterStoreEvent@2 Door true", "Door@2 true", "OnChapterStoreEvent@2 Gate 3"}));

    // Cursor events reach the room only while it is entered; a shape change does nothing.
    const CInventoryItem key(Item("key"));
    const CInventoryItem coin(Item("coin"));
    ASSERT_TRUE(cursor.SetIventoryItem(&key));
    cursor.RemoveItem();
    EXPECT_TRUE(Trace().empty());
    room->OnEntry();
    Trace();
    ASSERT_TRUE(cursor.SetIventoryItem(&coin));
    cursor.SetType("hand");
    cursor.RemoveItem();
    EXPECT_EQ(Trace(), (Lines{"OnSetItemOnCursor@3 coin", "OnRemoveItemOnCursor@3 coin"}));
    room->OnExit();
    Trace();
    EXPECT_EQ(room->OnDialogEvent(nullptr, 0, nullptr), 0);

    room->OnClickNonISpyOnInventory();
    room->StartHint();
    room->Solve();
    EXPECT_FALSE(room->IsHintExisting());
    EXPECT_FALSE(room->IsSolveEnabled());
    Lua("function IsSolveEnabled() return true end function IsHintExisting() error('no hints') end");
    EXPECT_TRUE(room->IsSolveEnabled());
    // A boolean hook that fails counts as false.
    EXPECT_FALSE(room->IsHintExisting());
    EXPECT_TRUE(log.Contains("no hints"));
    EXPECT_EQ(Trace(), (Lines{"OnClickNonISpyOnInventory@2", "StartHint@2", "Solve@2", "IsHintExisting@2",
                              "IsSolveEnabled@2"}));
}

// --- the script class -----------------------------------------------------------

TEST_F(RoomTest, TheRoomTableGivesItsObjectsThroughReadOnlyProperties)
{
    WriteScript("Hall.lua", kRoomScript);
    Start();
    lua_State* const L = room->GetLuaState();
    const LuaCase cases[] = {
        {"return room.im:GetItemCount()", "5"},
        {"return room.tasks:GetCount(), room.ispy:GetCount(), room.sfx:GetPan('none')", "0,3,0.5"},
        {"room.im = 1", "error: "},
        {"return room.im:GetItemCount()", "5"},
        {"room.tasks = nil", "error: "},
        {"return room.nothing", "error: "},
    };
    ExpectLuaCases(L, cases);
    // The class table is built once per state.
    room->GetMetaTable(L);
    const void* const first = lua_topointer(L, -1);
    lua_pop(L, 1);
    CRoomBase::RegisterLuaClass(L);
    EXPECT_EQ(lua_topointer(L, -1), first);
    lua_pop(L, 1);
}

} // namespace
} // namespace qe::test
