/*
 * Tests the game inventory that the inventory factory creates by the name "GameInventory". The
 * fixture registers the game classes, builds one instance and connects its event sender to a
 * recorder. Fill lays out cells from a pattern before each check. The tests check that an
 * insertion closes only the first empty cell, that items taken while a chapter has a current room
 * change their hint records, and that the alt and a clone keep the game class.
 */
#include "game/app/CGameInv.h"

#include "game/app/CHintSystem.h"
#include "game/app/GameClasses.h"
#include "quest/world/CChapterBase.h"
#include "quest/world/CRoomBase.h"
#include "tests/quest/objects/InventoryFixture.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace game::test
{
namespace
{

using Lines = std::vector<std::string>;

// The game inventory made by its registered name over the room's items, its
// events written down as the quest inventory's are.
class CGameInvTest : public qe::test::InventoryTest
{
protected:
    CGameInvTest()
    {
        // Create looks the class up by its registered name, so registration must come first.
        RegisterGameClasses();
        // The dynamic_cast gives null if the factory's object is not a CGameInv, and the next
        // check catches that.
        made.reset(dynamic_cast<CGameInv*>(qe::CInventory::Create("GameInventory")));
        EXPECT_NE(made, nullptr);
        vorn::Utils::aEventSender<qe::CInventory>::Connect(made.get(), &gameEvents,
                                                           &qe::test::InventoryEvents::OnInventory);
    }

    // Cells from a pattern: an item name, or "-" for an empty cell.
    void Fill(const Lines& cells)
    {
        for (const std::string& cell : cells)
        {
            if (cell == "-")
                made->InsertEmptyCell(made->GetCellCount());
            else
            {
                const qe::CInventoryItem item = Carried(cell);
                // The qualified call skips CGameInv's override, so the gaps in the pattern stay as
                // written instead of being closed.
                made->qe::CInventory::InsertInventoryItem(&item, made->GetCellCount());
            }
        }
        // Events from building the pattern are dropped, so each case compares only what its own
        // insertion records.
        gameEvents.lines.clear();
    }

    std::unique_ptr<CGameInv> made;
    qe::test::InventoryEvents gameEvents;
};

TEST_F(CGameInvTest, AnInsertionClosesTheFirstGapOnly)
{
    struct Case
    {
        const char* what;
        Lines cells;
        const char* item;
        int32_t index;
        const char* after;
        Lines events;
    };
    // For example, the first case starts from key|-|-|lamp and appends coin at index -1. The
    // result is key|-|lamp|coin: the coin goes to the end and only one of the two gaps is removed.
    // In the last case the base refuses rock, yet the gap still closes.
    const std::vector<Case> cases = {
        {"two gaps, appended: the first goes",
         {"key", "-", "-", "lamp"},
         "coin",
         -1,
         "key|-|lamp|coin",
         {"2:4", "4:1"}},
        {"into the gap itself", {"key", "-", "lamp"}, "coin", 1, "key|coin|lamp", {"2:1"}},
        {"merged into its cell", {"key", "-", "lamp"}, "key", 3, "key key|lamp", {"2:0", "4:1"}},
        {"inserted before a gap", {"-", "key"}, "coin", 1, "coin|key", {"2:1", "4:0"}},
        {"no gap", {"key", "lamp"}, "coin", 0, "coin|key|lamp", {"2:0"}},
        {"refused by the base: the gap still closes", {"key", "-", "lamp"}, "rock", 0, "key|lamp", {"4:1"}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        made->ClearAll();
        Fill(c.cells);
        const qe::CInventoryItem item = Carried(c.item);
        // This unqualified call goes through the override, unlike the one in Fill.
        made->InsertInventoryItem(&item, c.index);
        EXPECT_EQ(Cells(*made), c.after);
        EXPECT_EQ(gameEvents.lines, c.events);
        gameEvents.lines.clear();
    }
    // The base's adders reach the override: the first gap takes the item, the next one closes.
    made->ClearAll();
    Fill({"key", "-", "-"});
    const qe::CInventoryItem coin = Carried("coin");
    // With key|-|-, the coin fills the first gap and the remaining gap closes, which leaves
    // key|coin.
    made->AddItem(&coin);
    EXPECT_EQ(Cells(*made), "key|coin");
}

TEST_F(CGameInvTest, ItemsTakenInARoomReachTheHintSystem)
{
    CHintSystem hints;
    auto& records = hints.GetHintItems().GetItems();
    // Subscripting inserts the record if it is missing, and each call resets it to a default
    // HintItem located in "Hall".
    const auto target = [&records](const std::string& name) -> HintItem&
    {
        HintItem& record = records[name];
        record = HintItem();
        record.name = name;
        record.locations = {"Hall"};
        return record;
    };
    target("coin");
    target("gem");

    // No chapter, then a chapter between rooms: nothing is reported.
    EXPECT_TRUE(made->CreateAndAddItem(Find("coin")));
    qe::CChapterBase chapter;
    EXPECT_TRUE(made->CreateAndAddItem(Find("coin")));
    EXPECT_EQ(records["coin"].state, HintItem::STATE_OPEN);
    EXPECT_EQ(Cells(*made), "coin coin");

    auto room = std::make_shared<qe::CRoomBase>();
    // The room is loaded under the name "Hall", which matches the locations given to the targets.
    room->AddResourcesToLoadTask("Hall", RoomDir(), RoomDir(), nullptr, nullptr, nullptr);
    chapter.SetCurrentRoom(room, false);

    // Every way a room's item is taken in closes its target; an item that goes
    // back from the cursor to the inventory, or one refused, closes none.
    struct Way
    {
        const char* what;
        const char* item;
        std::function<void()> take;
        int32_t state;
    };
    const std::vector<Way> ways = {
        {"CreateAndAddItem", "gem", [&] { made->CreateAndAddItem(Find("gem")); }, HintItem::STATE_TAKEN},
        {"CreateAndInsertItem", "gem", [&] { made->CreateAndInsertItem(Find("gem"), 0); }, HintItem::STATE_TAKEN},
        {"CreateTaskSetOfItems", "gem", [&] { made->CreateTaskSetOfItems(Find("gem"), 3); }, HintItem::STATE_TAKEN},
        {"a room's item on the cursor, dropped in", "gem",
         [&]
         {
             cursor.SetItemFromRoom(Find("gem"));
             made->AddItemFromCursor();
         },
         HintItem::STATE_TAKEN},
        {"the inventory's own item, back from the cursor", "gem",
         [&]
         {
             const qe::CInventoryItem gem = Carried("gem");
             // This item already belongs to the inventory, so dropping it back must not change its
             // target.
             cursor.SetIventoryItem(&gem);
             made->AddItemFromCursor();
         },
         HintItem::STATE_OPEN},
        {"an item that is no hidden object is refused", "rock", [&] { made->CreateAndAddItem(Find("rock")); },
         HintItem::STATE_OPEN},
    };
    for (const Way& way : ways)
    {
        SCOPED_TRACE(way.what);
        made->ClearAll();
        target(way.item);
        way.take();
        EXPECT_EQ(records[way.item].state, way.state);
        EXPECT_EQ(records["coin"].state, HintItem::STATE_OPEN);
        // Each way must leave the cursor empty; RemoveItem clears it anyway so the next way starts
        // clean.
        EXPECT_FALSE(cursor.IsItemExisting());
        cursor.RemoveItem();
    }
    chapter.SetCurrentRoom(nullptr, false);
}

TEST_F(CGameInvTest, WithoutAGamePanelTheLinkStaysNull)
{
    // Without a game panel, Init leaves the panel link null.
    made->Init(true);
    EXPECT_EQ(made->GetGamePanel(), nullptr);
    // The alt is a game inventory too, and a clone keeps the class.
    ASSERT_NE(made->GetAlt(), nullptr);
    EXPECT_EQ(made->GetAlt()->GetTypeName(), "GameInventory");
    Fill({"key", "-", "lamp"});
    // The clone keeps the gap because Fill inserted through the base.
    const std::unique_ptr<qe::CInventory> clone(qe::CInventory::Clone(made.get()));
    ASSERT_NE(dynamic_cast<CGameInv*>(clone.get()), nullptr);
    EXPECT_EQ(Cells(*clone), "key|-|lamp");
    const qe::CInventoryItem coin = Carried("coin");
    // On the original, appending through the override closes the gap.
    made->InsertInventoryItem(&coin, -1);
    EXPECT_EQ(Cells(*made), "key|lamp|coin");
}

} // namespace
} // namespace game::test
