// Picked items on their way out of the scene: the chapter makes the pick
// animation, draws it in its layer, and at its end puts the item into the
// inventory and tells the room, at once or when the room is next entered.
// Store changes reach rooms the same way.
#include "quest/world/CChapterBase.h"

#include "quest/objects/CItemPickFadeZoom.h"
#include "tests/quest/world/ChapterPickFixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

namespace qe::test
{
namespace
{

using Lines = std::vector<std::string>;

// A pick that runs until the test lets it end, and traces what it is asked.
class HeldPick : public CItemPickAnimBase
{
    VORN_FACTORY_CLASS(HeldPick, CItemPickAnimBase, "HeldPick")

public:
    HeldPick() = default;
    bool IsFinished() const override { return done; }
    void Render() override
    {
        Trace().push_back("pick " + GetItemName() + ".Render layer " + std::to_string(GetLayer()));
    }
    void Complete() override
    {
        Trace().push_back("pick " + GetItemName() + ".Complete");
        done = true;
    }
    bool IsCompleted() const override { return done; }

    bool done = false;

protected:
    HeldPick(const HeldPick&) = default;
};

// Writes the dialog manager's drawing events into the trace.
class ManagerTrace : public vorn::Utils::aEventReceiver
{
public:
    int OnManager(CDialogManager*, int32_t code, void*)
    {
        Trace().push_back("ui." + std::to_string(code));
        return 0;
    }
};

} // namespace

class ChapterPickTestCase : public ChapterPickTest
{
protected:
    ChapterPickTestCase() { HeldPick::RegisterInFactory(); }

    // The colours of the filled shapes a frame of the chapter draws, keeping
    // only those of the dialogs' layer and the listed pieces.
    std::vector<uint32_t> Drawn(const std::vector<uint32_t>& pieces)
    {
        machine->ClearCalls();
        EXPECT_TRUE(Frame([&] { picks->Render(); }));
        std::vector<uint32_t> colors;
        for (const auto& call : machine->Calls())
        {
            if (call.op != HeadlessOp::DrawPrimitive || call.colorVertices.empty())
                continue;
            const uint32_t color = call.colorVertices.front().color;
            if (color == kDialogsColor || std::find(pieces.begin(), pieces.end(), color) != pieces.end())
                colors.push_back(color);
        }
        return colors;
    }
};

// A click hides the item at once; its picture then grows and fades for 1.25
// seconds (13 updates of 0.1 s reach the end, the 14th ends the pick), drawn
// over the dialogs when it flies to the inventory and with the rooms when it
// is a hidden-object pick; at the end the item is in the inventory and the
// room hears of it.
TEST_F(ChapterPickTestCase, AClickPicksTheItemAwayThroughItsAnimation)
{
    constexpr uint32_t kCoin = 0xFFE0C020u;
    constexpr uint32_t kGem = 0xFF30C060u;
    struct Case
    {
        const char* ispyEffect;
        const char* inventoryEffect;
        const char* item;
        uint32_t color;
        const char* animation;
        int32_t layer;
        std::vector<uint32_t> drawnWhilePicking; // pieces and dialogs, in drawing order
        Lines cells;
    };
    const std::vector<Case> cases = {
        {"None", "FadeZoom", "coin", kCoin, "FadeZoom", 1, {kDialogsColor, kCoin}, {"coin"}},
        {"None", "PickISPY", "coin", kCoin, "PickISPY", 1, {kDialogsColor, kCoin}, {"coin"}},
        {"PickISPY", "None", "gem", kGem, "PickISPY", 0, {kGem, kDialogsColor}, {}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(std::string(c.animation) + " " + c.item);
        Effects(c.ispyEffect, c.inventoryEffect);
        Start();
        Go("Hall");
        const CChapterBase::RoomPtr hall = picks->GetCurrentRoom();
        EXPECT_EQ(Drawn({c.color}), (std::vector<uint32_t>{c.color, kDialogsColor}));

        Click(c.item);
        EXPECT_FALSE(Item("Hall", c.item)->IsVisible());
        ASSERT_EQ(picks->GetPickAnimations().size(), 1u);
        const CChapterBase::PickAnimPtr pick = picks->GetPickAnimations().front();
        EXPECT_EQ(pick->GetTypeName(), c.animation);
        EXPECT_EQ(pick->GetLayer(), c.layer);
        EXPECT_EQ(pick->GetRoom(), hall);
        EXPECT_EQ(pick->GetItemName(), c.item);
        EXPECT_EQ(pick->GetItem() != nullptr, c.layer == 1);
        EXPECT_NE(pick->GetVizObject().get(), Item("Hall", c.item)->GetCurrentVizObject().get());
        EXPECT_EQ(Drawn({c.color}), c.drawnWhilePicking);
        TakeTrace();

        for (int update = 0; update < 13; ++update)
            Mouse(0, 0, false);
        EXPECT_EQ(dynamic_cast<CItemPickFadeZoomBase&>(*pick).GetProgress(), 1.0f);
        EXPECT_EQ(Cells(), Lines{});
        EXPECT_EQ(TakeTrace(), Lines{});
        Mouse(0, 0, false);
        EXPECT_EQ(TakeTrace(), Lines{std::string("Hall.OnEndPickedItemAnim ") + c.item});
        EXPECT_EQ(Cells(), c.cells);
        EXPECT_TRUE(picks->GetPickAnimations().empty());
    }
}

// A script puts into the inventory an item its data did not mark a hidden
// object: it lands there all the same, and the room's item keeps its mark.
TEST_F(ChapterPickTestCase, AnUnmarkedItemAScriptPicksLandsInTheInventory)
{
    Write("_Locations/Manor/Hall/items.ini", "[coin]\n[gem]\nIsISpyItem=1\n[key]\nIsISpyItem=1\n");
    Effects("None", "FadeZoom");
    Start();
    Go("Hall");
    Click("coin");
    EXPECT_FALSE(Item("Hall", "coin")->IsVisible());
    for (int update = 0; update < 14; ++update)
        Mouse(0, 0, false);
    EXPECT_EQ(Cells(), Lines{"coin"});
    EXPECT_FALSE(Item("Hall", "coin")->IsISpyItem());
}

// Rows: what the player does, then what the rooms and the chapter script hear.
// A change goes to the script, its keyed function, then every entered room in
// the order of the room list; a room away hears each key it missed once, after
// its entry, with the value of that time, keys in ascending order.
TEST_F(ChapterPickTestCase, StoreChangesReachEnteredRoomsAtOnceAndTheOthersAtTheirNextEntry)
{
    struct Case
    {
        const char* what;
        std::function<void()> play;
        Lines heard;
    };
    const std::vector<Case> cases = {
        {"entered rooms in list order, the close-up's first",
         [&]
         {
             Go("Hall");
             Open("Desk");
             TakeTrace();
             SetStore("door", "open");
         },
         {"script.OnChapterStoreEvent door=open", "script.OnChapterStoreEvent_door open",
          "Desk.store door=open", "Hall.store door=open"}},
        {"a room away hears the last value once, after its entry",
         [&]
         {
             Go("Hall");
             Go("Cellar");
             SetStore("door", "ajar");
             SetStore("door", "open");
             TakeTrace();
             Go("Hall");
         },
         {"Cellar.OnExit", "Hall.OnEntry", "Hall.store door=open"}},
        {"keys in ascending order, only those missed",
         [&]
         {
             Go("Hall");
             SetStore("bell", "rung");
             Go("Cellar");
             SetStore("zeta", "1");
             SetStore("alpha", "2");
             TakeTrace();
             Go("Hall");
         },
         {"Cellar.OnExit", "Hall.OnEntry", "Hall.store alpha=2", "Hall.store zeta=1"}},
        {"a room first entered hears what was changed before it loaded",
         [&]
         {
             SetStore("door", "open");
             TakeTrace();
             Go("Hall");
         },
         {"Hall.OnEntry", "Hall.store door=open"}},
        {"the room behind a closed close-up: no entry, nothing heard twice",
         [&]
         {
             Go("Hall");
             Open("Desk");
             SetStore("door", "open");
             Open("Drawer");
             SetStore("lamp", "lit");
             TakeTrace();
             Close();
             Close();
         },
         {"Drawer.OnExit", "Desk.OnExit"}},
        {"a close-up opened again hears what changed while it was closed",
         [&]
         {
             Go("Hall");
             Open("Desk");
             Close();
             SetStore("door", "open");
             TakeTrace();
             Open("Desk");
         },
         {"Desk.OnEntry", "Desk.store door=open"}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        Start();
        c.play();
        EXPECT_EQ(TakeTrace(), c.heard);
    }
}

// Rows: where the player is when each pick ends. The inventory gets its item
// at the end wherever the player is; the room hears at the end when it is
// entered (also behind a close-up), otherwise after its next entry, item names
// in ascending order, once.
TEST_F(ChapterPickTestCase, PickEndsReachTheRoomAtOnceOrAtItsNextEntry)
{
    struct Case
    {
        const char* what;
        std::function<void()> play;
        Lines heard;
        Lines cells;
    };
    const std::vector<Case> cases = {
        {"two picks of one frame end in pick order",
         [&]
         {
             Go("Hall");
             Pick("key", false);
             Pick("coin", true);
             TakeTrace();
             EndPicks();
         },
         {"Hall.OnEndPickedItemAnim key", "Hall.OnEndPickedItemAnim coin"},
         {"coin"}},
        {"the player left: heard after the next entry, in name order",
         [&]
         {
             Go("Hall");
             Pick("key", false);
             Pick("coin", true);
             Go("Cellar");
             EndPicks();
             TakeTrace();
             Go("Hall");
             Go("Cellar");
             Go("Hall");
         },
         {"Cellar.OnExit", "Hall.OnEntry", "Hall.OnEndPickedItemAnim coin", "Hall.OnEndPickedItemAnim key",
          "Hall.OnExit", "Cellar.OnEntry", "Cellar.OnExit", "Hall.OnEntry"},
         {"coin"}},
        {"a room behind a close-up hears at once",
         [&]
         {
             Go("Hall");
             Pick("gem", false);
             Open("Desk");
             TakeTrace();
             EndPicks();
         },
         {"Hall.OnEndPickedItemAnim gem"},
         {}},
        {"a close-up closed before the end hears when opened again",
         [&]
         {
             Go("Hall");
             Open("Desk");
             Pick("coin", true);
             Close();
             EndPicks();
             TakeTrace();
             Open("Desk");
         },
         {"Desk.OnEntry", "Desk.OnEndPickedItemAnim coin"},
         {"coin"}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        Start();
        c.play();
        EXPECT_EQ(TakeTrace(), c.heard);
        EXPECT_EQ(Cells(), c.cells);
        EXPECT_TRUE(picks->GetPendingPickEnds().empty());
    }
}

// Layer 0 is drawn with the rooms, layer 1 after the non-modal dialogs and
// before the modal ones, both in start order, and only while rooms are shown.
TEST_F(ChapterPickTestCase, LayerOnePicksAreDrawnOverTheNonModalDialogsAndUnderTheModalOnes)
{
    ManagerTrace managerTrace;
    CDialogManager::Connect(&managerTrace, &ManagerTrace::OnManager);
    Load();
    Start();
    Go("Hall");
    ASSERT_TRUE(ui->ShowDialog("Journal"));
    ASSERT_TRUE(ui->ShowDialog("HintBox"));
    ASSERT_TRUE(ui->IsModal());
    const CChapterBase::RoomPtr hall = picks->GetCurrentRoom();
    for (const char* item : {"coin", "gem", "key"})
        ASSERT_TRUE(picks->PCreatePickItemAnim("HeldPick", nullptr, item == std::string("gem") ? 0 : 1,
                                               nullptr, hall, item));

    const Lines shown = {"pick gem.Render layer 0", "ui.0", "ui.1", "pick coin.Render layer 1",
                         "pick key.Render layer 1", "ui.2", "ui.3"};
    const Lines dialogsOnly = {"ui.0", "ui.1", "ui.2", "ui.3"};
    const std::vector<std::pair<int32_t, Lines>> cases = {
        {CChapterBase::CS_Work, shown},
        {CChapterBase::CS_LoadingRooms, dialogsOnly},
        {CChapterBase::CS_RoomsLoaded, dialogsOnly},
        {CChapterBase::CS_JumpRoom, shown},
        {CChapterBase::CS_JumpCloseup, shown},
        {CChapterBase::CS_ClearBackRooms, shown},
        {CChapterBase::CS_Showing, shown},
        {CChapterBase::CS_Hiding, shown},
        {CChapterBase::CS_ExitCloseup, shown},
    };
    for (const auto& [state, drawn] : cases)
    {
        SCOPED_TRACE(state);
        if (state != CChapterBase::CS_Work)
            picks->PushState(state);
        TakeTrace();
        EXPECT_TRUE(Frame([&] { picks->Render(); }));
        EXPECT_EQ(TakeTrace(), drawn);
        if (state != CChapterBase::CS_Work)
            picks->PopState();
    }
}

// Room updates and pick ends run scripts: one that clears the back rooms or
// starts another pick meanwhile changes what is walked, never the walk. A room
// dropped meanwhile is not updated; a pick started by a pick end runs from
// the next update.
TEST_F(ChapterPickTestCase, AScriptClearingBackRoomsOrPickingMidUpdateLeavesTheWalkSound)
{
    Effects("None", "None");
    Write("_Chapters/picks/Hall.lua",
          "function OnUpdate()\n"
          "    if pickGem then pickGem = false; room:PickISpy(room:GetItem('gem')) end\n"
          "    if clearBack then clearBack = false; chapter:ClearBackRooms() end\n"
          "end\n");
    Write("_Chapters/picks/Drawer.lua", "function OnEndPickedItemAnim_coin()\n"
                                        "    chapter:ClearBackRooms(); room:PickISpy(room:GetItem('key'))\n"
                                        "end\n");
    const auto setGlobal = [&](const char* room, const char* name)
    {
        lua_State* const L = picks->GetRoom(room, true)->GetLuaState();
        lua_pushboolean(L, 1);
        lua_setglobal(L, name);
    };
    const auto into = [&](const std::vector<std::string>& closeups)
    {
        Go("Hall");
        for (const std::string& closeup : closeups)
            Open(closeup);
    };

    // A back room's update starts a pick, which ends in the same update; the
    // pick end before it clears the back rooms and starts another pick.
    Start();
    into({"Desk", "Drawer"});
    Pick("coin", true);
    setGlobal("Hall", "pickGem");
    PickRoom::TraceUpdates() = true;
    TakeTrace();
    picks->Update(0.1f);
    EXPECT_EQ(TakeTrace(), (Lines{"Hall.Update", "Desk.Update", "Drawer.Update",
                                  "Drawer.OnEndPickedItemAnim coin", "Desk.OnExit", "Hall.OnExit"}));
    EXPECT_TRUE(picks->GetBackRooms().empty());
    EXPECT_EQ(picks->GetPendingPickEnds(), (CChapterBase::NameSetMap{{"Hall", {"gem"}}}));
    EXPECT_EQ(Cells(), Lines{"coin"});
    ASSERT_EQ(picks->GetPickAnimations().size(), 1u);
    EXPECT_EQ(picks->GetPickAnimations().front()->GetItemName(), "key");
    picks->Update(0.1f);
    EXPECT_EQ(TakeTrace(), (Lines{"Drawer.Update", "Drawer.OnEndPickedItemAnim key"}));
    EXPECT_TRUE(picks->GetPickAnimations().empty());
    PickRoom::TraceUpdates() = false;
    Go("Hall");
    EXPECT_EQ(TakeTrace(), (Lines{"Drawer.OnExit", "Hall.OnEntry", "Hall.OnEndPickedItemAnim gem"}));

    // A back room's update clears the back rooms: the one above it is not updated.
    Start();
    into({"Desk", "Drawer"});
    setGlobal("Hall", "clearBack");
    PickRoom::TraceUpdates() = true;
    TakeTrace();
    picks->Update(0.1f);
    EXPECT_EQ(TakeTrace(), (Lines{"Hall.Update", "Desk.OnExit", "Hall.OnExit", "Drawer.Update"}));
    EXPECT_EQ(picks->GetCurrentRoom()->GetName(), "Drawer");
    EXPECT_FALSE(picks->IsInCloseup());
}

// CompletePickAnimations cuts every running pick short in start order; the
// next update ends them. "FadeZoom" cannot be cut short.
TEST_F(ChapterPickTestCase, CompletingCutsEveryPickShortAndTheNextUpdateEndsThem)
{
    Start();
    Go("Hall");
    const CChapterBase::RoomPtr hall = picks->GetCurrentRoom();
    ASSERT_TRUE(picks->PCreatePickItemAnim("HeldPick", nullptr, 0, nullptr, hall, "key"));
    ASSERT_TRUE(picks->PCreatePickItemAnim("HeldPick", nullptr, 1, nullptr, hall, "gem"));
    Pick("coin", true);
    TakeTrace();
    picks->CompletePickAnimations();
    EXPECT_EQ(TakeTrace(), (Lines{"pick key.Complete", "pick gem.Complete"}));
    EXPECT_EQ(picks->GetPickAnimations().size(), 3u);
    const CChapterBase::PickAnimPtr fade = picks->GetPickAnimations().back();
    EXPECT_FALSE(fade->IsCompleted());
    EXPECT_FALSE(fade->IsFinished());
    picks->Update(0.1f);
    EXPECT_EQ(TakeTrace(), (Lines{"Hall.OnEndPickedItemAnim key", "Hall.OnEndPickedItemAnim gem"}));
    EXPECT_EQ(picks->GetPickAnimations().size(), 1u);
    EXPECT_EQ(Cells(), Lines{});
}

// An effect that is not registered: logged, the item stays hidden, nothing
// reaches the inventory or the room. A pick to the inventory that ends in a
// chapter without inventory: logged and dropped, the room still hears of it.
TEST_F(ChapterPickTestCase, PicksThatCannotRunOrLandAreLogged)
{
    Effects("None", "Sparkle");
    Start();
    Go("Hall");
    TakeTrace();
    Click("coin");
    EXPECT_TRUE(log.Contains("qe::CChapterBase::PCreatePickItemAnim(). Chapter \"picks\", "
                             "not found pick item effect: Sparkle"));
    EXPECT_FALSE(Item("Hall", "coin")->IsVisible());
    EXPECT_TRUE(picks->GetPickAnimations().empty());
    EXPECT_EQ(TakeTrace(), Lines{});
    EXPECT_EQ(Cells(), Lines{});

    setup.Parse("[Room]\nRoomShowEffect=None\nCloseupShowEffect=None\n[Inventory]\nClass=NoSuchInventory\n"
                "[Chapter]\nPickToInventoryEffect=None\n");
    Start();
    ASSERT_EQ(picks->GetInventory(), nullptr);
    Go("Hall");
    Pick("coin", true);
    TakeTrace();
    picks->Update(0.1f);
    EXPECT_TRUE(log.Contains("qe::CChapterBase::OnEndPickedItemAnim(). Chapter \"picks\", "
                             "no inventory, picked item \"coin\" is dropped"));
    EXPECT_EQ(TakeTrace(), Lines{"Hall.OnEndPickedItemAnim coin"});
    EXPECT_TRUE(picks->GetPickAnimations().empty());
}

// The inventory's click events: a non-hidden-object item on a cell goes to
// the current room; an item used on a cell's item goes to the chapter script
// with that item (nil for an empty cell or one out of range).
TEST_F(ChapterPickTestCase, InventoryClicksReachTheRoomAndTheScript)
{
    Write("_Chapters/picks/Hall.lua",
          "function OnClickNonISpyOnInventory() clicks = (clicks or 0) + 1 end\n");
    Start();
    Go("Hall");
    CInventory& inventory = *picks->GetInventory();
    ASSERT_TRUE(inventory.CreateAndAddItem(Item("Hall", "key")));
    TakeTrace();

    int32_t cell = 0;
    inventory.SendEvent(CInventory::EVENT_NonISpyClick, &cell);
    EXPECT_EQ(RoomGlobal(picks->GetCurrentRoom(), "clicks"), "1");
    for (const int32_t index : {0, 1, -1})
    {
        CInventory::UseItemArgs args{index, "coin"};
        inventory.SendEvent(CInventory::EVENT_UseItemOnCell, &args);
    }
    EXPECT_EQ(TakeTrace(), (Lines{"script.OnUseItemOnInvItem key", "script.OnUseItemOnInvItem nil",
                                  "script.OnUseItemOnInvItem nil"}));
}

// A drag begun on an item keeps the mouse wherever the pointer goes, over the
// background and off the room: the item hears every move and the release there
// (no click). The next frame off the items the room lets the item go.
TEST_F(ChapterPickTestCase, ADragHearsEveryMoveAndItsReleaseOffItsItem)
{
    Write("_Chapters/picks/Hall.lua", "heard = ''\n"
                                      "function OnMouseMoveOverItem_key() heard = heard .. 'm' end\n"
                                      "function OnMouseReleaseOnItem_key() heard = heard .. 'r' end\n"
                                      "function OnMouseClickOnItem_key() heard = heard .. 'c' end\n");
    Start();
    Go("Hall");
    const CChapterBase::RoomPtr hall = picks->GetCurrentRoom();
    Mouse(320, 120, false);
    Mouse(320, 120, true);
    EXPECT_EQ(hall->GetDraggedItem(), Item("Hall", "key"));
    Mouse(330, 120, true);  // on the key
    Mouse(500, 500, true);  // over the background
    Mouse(2000, 90, true);  // off the room
    Mouse(2000, 90, false); // let go there
    EXPECT_EQ(RoomGlobal(hall, "heard"), "mmmmr");
    EXPECT_EQ(hall->GetLastMousePoint(), vorn::Point(2000, 90));
    EXPECT_EQ(hall->GetDraggedItem(), nullptr);
    Mouse(500, 500, false);
    EXPECT_EQ(hall->GetActiveItem(), nullptr);
    EXPECT_EQ(RoomGlobal(hall, "heard"), "mmmmr");
}

} // namespace qe::test
