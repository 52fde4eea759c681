/*
 * Exercises the inventory: a row of cells holding copies of items that merge by name, set tasks
 * that count newcomers, events sent to listeners, clicks that move items between cells and the
 * cursor, an alt inventory owned by the main one, saving and loading, drawing, and the Lua
 * bindings. The fixture supplies the inventory, cursor and room items through Find and Carried.
 * TakeEvents returns and clears recorded strings of the form code:cell. Cells shows the layout as
 * text, with '|' between cells, spaces between items, '-' for an empty cell and '*n' for a set
 * item's counter.
 */
#include "quest/objects/CInventory.h"
#include "quest/objects/CVizObjTiledSprite.h"

#include "engine/core/serialize/aSerializeException.h"
#include "engine/core/serialize/aSerializeUnit.h"
#include "quest/script/CGameDataStore.h"
#include "quest/world/CRoomManager.h"
#include "tests/quest/objects/InventoryFixture.h"
#include "tests/quest/script/ScriptFixture.h"

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

namespace qe::test
{
namespace
{

using vorn::aSerialize::aSerializeException;
using Events = std::vector<std::string>;

TEST_F(InventoryTest, ItemsMergeByNameIntoCellsOfTheirOwn)
{
    // The caller's key is a cursor-kind item, yet the inventory stores its copy as an icon.
    CInventoryItem key = Carried("key");
    key.SetKind(CInventoryItem::KIND_Cursor);
    inventory.AddInventoryItem(&key);
    EXPECT_EQ(Cells(inventory), "key");
    // AddItem with a name already present joins that cell, while the coin opens a cell of its own.
    inventory.AddItem(&key);
    EXPECT_EQ(Cells(inventory), "key key");
    EXPECT_TRUE(inventory.CreateAndAddItem(Find("coin")));
    EXPECT_EQ(Cells(inventory), "key key|coin");
    // Each addition reports code 2 with the cell it landed in: 0, 0, then 1.
    EXPECT_EQ(TakeEvents(), (Events{"2:0", "2:0", "2:1"}));

    // The inventory keeps copies, shown as icons; the caller's item stays as it was.
    EXPECT_NE(inventory.GetFirstItemFromCell(0), &key);
    EXPECT_EQ(inventory.GetFirstItemFromCell(0)->GetKind(), CInventoryItem::KIND_Icon);
    EXPECT_EQ(key.GetKind(), CInventoryItem::KIND_Cursor);

    // Items keep their addresses while others come and go around them.
    CInventoryItem* const coin = inventory.GetFirstItemFromCell(1);
    // Inserting at 0 moves the coin to cell 2. The key then merges into cell 1, and erasing cell 0
    // moves the coin back to cell 1, where the kept pointer must still match.
    inventory.InsertEmptyCell(0);
    inventory.AddInventoryItem(&key);
    EXPECT_TRUE(inventory.EraseCell(0));
    EXPECT_EQ(inventory.GetFirstItemFromCell(1), coin);
}

TEST_F(InventoryTest, ASetItemCountsNewcomersOfItsName)
{
    // A set task opens a cell with counter 1. Each plain coin added later raises that counter
    // instead of adding an item, giving 4 after three.
    inventory.CreateTaskSetOfItems(Find("coin"), 5);
    EXPECT_EQ(Cells(inventory), "coin*1");
    const CInventoryItem plain = Carried("coin");
    for (int i = 0; i < 3; ++i)
        inventory.AddInventoryItem(&plain);
    EXPECT_EQ(Cells(inventory), "coin*4");
    // A newcomer with a set size brings its own counter.
    CInventoryItem set = Carried("coin", 5);
    set.SetCounterSetOfItems(7);
    // Its counter 7 is added to the set's 4, giving 11.
    inventory.AddInventoryItem(&set);
    EXPECT_EQ(Cells(inventory), "coin*11");
    // All five additions report cell 0: the set's creation, three plain coins and the set coin.
    EXPECT_EQ(TakeEvents(), (Events{"2:0", "2:0", "2:0", "2:0", "2:0"}));

    // A set task goes to the end even when an earlier cell is empty; a cell of
    // ordinary items of the name takes a set item as one more item.
    inventory.InsertEmptyCell(0);
    inventory.CreateTaskSetOfItems(Find("gem"), 2);
    // The gem set opens cell 2 although cell 0 is empty.
    EXPECT_EQ(Cells(inventory), "-|coin*11|gem*1");
    const CInventoryItem key = Carried("key");
    // The plain key fills the empty cell at 0 rather than opening a new one.
    inventory.AddInventoryItem(&key);
    inventory.CreateTaskSetOfItems(Find("key"), 3);
    // The key set task joins the cell of ordinary keys as a second item with counter 1.
    EXPECT_EQ(Cells(inventory), "key key*1|coin*11|gem*1");
}

TEST_F(InventoryTest, InsertingTakesTheCellAtTheIndexOrOpensOne)
{
    const CInventoryItem key = Carried("key");
    const CInventoryItem coin = Carried("coin");
    const CInventoryItem gem = Carried("gem");
    const CInventoryItem lamp = Carried("lamp");
    struct Case
    {
        const char* before;
        int32_t index;
        const char* after;
        const char* event;
    };
    // Each case builds the layout before, inserts a gem at the index and expects one event.
    // Indexes past the end, and -1, append. An index on a full cell pushes that cell up, and a
    // cell already holding a gem takes it whatever the index.
    const Case cases[] = {
        {"key|-|coin", 1, "key|gem|coin", "2:1"},   // an empty cell is filled
        {"key|coin", 1, "key|gem|coin", "2:1"},     // a full cell moves up
        {"key|coin|lamp", 99, "key|coin|lamp|gem", "2:3"},
        {"key|coin", -1, "key|coin|gem", "2:2"},    // -1 lies past every cell
        {"-|-", 0, "gem|-", "2:0"},
        {"-|-", 2, "-|-|gem", "2:2"},
        {"gem|key", 1, "gem gem|key", "2:0"},       // merging wins over the index
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.before + std::string(" @") + std::to_string(c.index));
        // ClearAll resets the inventory so every case starts empty. Each part is inserted at its
        // own running index, so cells come out in the order written.
        inventory.ClearAll();
        int32_t at = 0;
        std::vector<std::string> parts;
        vorn::SplitString(c.before, parts, "|");
        for (const std::string& part : parts)
        {
            if (part == "-")
                inventory.InsertEmptyCell(at);
            else
                inventory.InsertInventoryItem(part == "key" ? &key : part == "coin" ? &coin
                                                             : part == "gem"  ? &gem
                                                                              : &lamp,
                                              at);
            ++at;
        }
        ASSERT_EQ(Cells(inventory), c.before);
        // The events from building the layout are dropped before the insert under test.
        TakeEvents();
        inventory.InsertInventoryItem(&gem, c.index);
        EXPECT_EQ(Cells(inventory), c.after);
        EXPECT_EQ(TakeEvents(), Events{c.event});
    }
    // Empty cells go before the index, or last for one past the end; no event.
    inventory.ClearAll();
    // Inserting an empty cell at 5 on an empty inventory adds one cell. key at -1 goes after it, a
    // cell at 0 goes first and -1 appends one. Only the key's insert reports, at cell 1.
    inventory.InsertEmptyCell(5);
    inventory.InsertInventoryItem(&key, -1);
    inventory.InsertEmptyCell(0);
    inventory.InsertEmptyCell(-1);
    EXPECT_EQ(Cells(inventory), "-|-|key|-");
    EXPECT_EQ(TakeEvents(), Events{"2:1"});
}

TEST_F(InventoryTest, RefusedItemsChangeNothing)
{
    const CInventoryItem rock = Carried("rock");
    // A null item, a non-ISpy item, a null or pictureless logic item and a null set task are each
    // refused. They leave no cells and send no event.
    inventory.AddInventoryItem(nullptr);
    inventory.InsertInventoryItem(&rock, 0);
    // Refused as no hidden-object item: the answer says so.
    EXPECT_FALSE(inventory.CreateAndInsertItem(Find("rock"), 0));
    EXPECT_FALSE(inventory.CreateAndAddItem(Find("rock")));
    EXPECT_FALSE(inventory.CreateAndAddItem(nullptr));
    const CLogicItem bare("bare");
    EXPECT_FALSE(inventory.CreateAndAddItem(&bare));
    inventory.CreateTaskSetOfItems(nullptr, 3);
    EXPECT_EQ(inventory.GetCellCount(), 0);
    EXPECT_TRUE(TakeEvents().empty());
    // AddInventoryItem's refusal is logged under InsertInventoryItem, so the add runs through the
    // insert.
    EXPECT_TRUE(Logged("qe::CInventory::InsertInventoryItem(). Invalid call, parameter 'invItem' is NULL!"));
    EXPECT_TRUE(Logged("qe::CInventory::InsertInventoryItem(). Item \"rock\" is not ispy!"));
}

TEST_F(InventoryTest, ErasingSendsThreeThenFourAndReadsTheSetupEachTime)
{
    const CInventoryItem key = Carried("key");
    const CInventoryItem coin = Carried("coin");
    inventory.AddInventoryItem(&key);
    inventory.AddInventoryItem(&key);
    inventory.AddInventoryItem(&coin);
    TakeEvents();

    // Without the key an emptied cell stays.
    EXPECT_TRUE(inventory.EraseOneItemFromCell("coin"));
    EXPECT_EQ(Cells(inventory), "key key|-");
    EXPECT_EQ(TakeEvents(), Events{"3:1"});

    setup.Parse("[Inventory]\nAutoRemoveEmptyCells=1\n");
    // The setup is read on every erase, so the option takes effect at once. With 1, taking the
    // last key removes its cell, which reports code 4 after code 3, and the old empty cell becomes
    // cell 0.
    EXPECT_TRUE(inventory.EraseOneItemFromCell("key"));
    EXPECT_EQ(Cells(inventory), "key|-");
    EXPECT_TRUE(inventory.EraseOneItemFromCell("key"));
    EXPECT_EQ(Cells(inventory), "-");
    EXPECT_EQ(TakeEvents(), (Events{"3:0", "3:0", "4:0"}));

    inventory.AddInventoryItem(&coin);
    inventory.AddInventoryItem(&coin);
    TakeEvents();
    setup.SetSectionKey("Inventory", "AutoRemoveEmptyCells", "0");
    // EraseAllFromCell reports a single code 3 for the whole cell. With the option at 0 the cell
    // stays; a value of 2 removes it as well.
    EXPECT_TRUE(inventory.EraseAllFromCell("coin"));
    EXPECT_EQ(Cells(inventory), "-");
    setup.SetSectionKey("Inventory", "AutoRemoveEmptyCells", "2");
    inventory.AddInventoryItem(&coin);
    EXPECT_TRUE(inventory.EraseAllFromCell("coin"));
    EXPECT_EQ(Cells(inventory), "");
    EXPECT_EQ(TakeEvents(), (Events{"3:0", "2:0", "3:0", "4:0"}));

    // EraseAllFromCell fails without logging for a name not present, while EraseOneItemFromCell
    // logs it.
    EXPECT_FALSE(inventory.EraseAllFromCell("coin"));
    EXPECT_FALSE(Logged("Item \"coin\" not exists!"));
    EXPECT_FALSE(inventory.EraseOneItemFromCell("coin"));
    EXPECT_TRUE(Logged("qe::CInventory::EraseOneItemFromCell(). Item \"coin\" not exists!"));
    // On an empty inventory, cell 0 and cell -1 both fail to erase and report nothing.
    EXPECT_FALSE(inventory.EraseCell(0));
    EXPECT_FALSE(inventory.EraseCell(-1));
    EXPECT_TRUE(TakeEvents().empty());
}

TEST_F(InventoryTest, ListenersThatChangeTheCellsDuringAnEraseAreSafe)
{
    const CInventoryItem key = Carried("key");
    const CInventoryItem coin = Carried("coin");
    inventory.AddInventoryItem(&key);
    inventory.AddInventoryItem(&coin);
    // The listener of "items leaving" opens a cell before the one that is erased.
    events.then = [&](int32_t code)
    {
        if (code == CInventory::EVENT_ItemsLeaving)
            inventory.InsertEmptyCell(0);
    };
    EXPECT_TRUE(inventory.EraseOneItemFromCell("coin"));
    // The listener opens a cell at 0, which moves the coin to cell 2, yet the erase still empties
    // the coin's cell there and leaves "-|key|-".
    EXPECT_EQ(Cells(inventory), "-|key|-");
    // One that clears everything leaves nothing to erase.
    inventory.AddInventoryItem(&coin);
    // This listener clears everything on any event. Both erases still return true and leave the
    // inventory empty.
    events.then = [&](int32_t) { inventory.ClearAll(); };
    EXPECT_TRUE(inventory.EraseAllFromCell("coin"));
    EXPECT_EQ(Cells(inventory), "");
    inventory.InsertEmptyCell(0);
    EXPECT_TRUE(inventory.EraseCell(0));
    EXPECT_EQ(Cells(inventory), "");
}

TEST_F(InventoryTest, GettersLookAtTheRightEndOfACellAndCompareUnsigned)
{
    const CInventoryItem key = Carried("key");
    // The empty cell at 0 is filled by the first key, so there is one cell holding two keys.
    inventory.InsertEmptyCell(0);
    inventory.AddInventoryItem(&key);
    inventory.AddInventoryItem(&key);
    EXPECT_EQ(inventory.GetCellCount(), 1);
    EXPECT_EQ(inventory.GetItemCountInCell(0), 2);
    EXPECT_NE(inventory.GetFirstItemFromCell(0), inventory.GetLastItemFromCell(0));
    EXPECT_EQ(inventory.GetItemFromCell(0, 1), inventory.GetLastItemFromCell(0));
    // GetItem by name returns the same item as GetLastItemFromCell, the second key. IsItemExisting
    // matches names case-sensitively.
    EXPECT_EQ(inventory.GetItem("key"), inventory.GetLastItemFromCell(0));
    EXPECT_TRUE(inventory.IsItemExisting("key"));
    EXPECT_FALSE(inventory.IsItemExisting("Key"));
    EXPECT_EQ(inventory.GetItem("coin"), nullptr);
    // Each pair is outside the cell count or the item count, negatives included, and gives null.
    for (const auto& [cell, n] : {std::pair{-1, 0}, {1, 0}, {0, 2}, {0, -1}})
        EXPECT_EQ(inventory.GetItemFromCell(cell, n), nullptr) << cell << "," << n;
    EXPECT_EQ(inventory.GetItemCountInCell(-1), 0);
    EXPECT_EQ(inventory.GetFirstItemFromCell(-1), nullptr);
    EXPECT_EQ(inventory.GetLastItemFromCell(1), nullptr);
    // An empty cell has neither a first nor a last item.
    inventory.InsertEmptyCell(1);
    EXPECT_EQ(inventory.GetFirstItemFromCell(1), nullptr);
    EXPECT_EQ(inventory.GetLastItemFromCell(1), nullptr);
}

TEST_F(InventoryTest, ClicksMoveItemsBetweenCellsAndTheCursor)
{
    const CInventoryItem key = Carried("key");
    inventory.AddInventoryItem(&key);
    inventory.AddInventoryItem(&key);
    TakeEvents();

    // Nothing carried: one key goes to the cursor, one stays.
    inventory.OnCellClick(0);
    // The key taken onto the cursor becomes cursor kind, and one key leaves the cell with code 3.
    ASSERT_TRUE(cursor.IsItemNameEqual("key"));
    EXPECT_EQ(cursor.GetItem()->GetKind(), CInventoryItem::KIND_Cursor);
    EXPECT_EQ(Cells(inventory), "key");
    EXPECT_EQ(TakeEvents(), Events{"3:0"});
    // A click outside the cells or on an empty one changes nothing without an item.
    cursor.RemoveItem();
    inventory.OnCellClick(-1);
    inventory.OnCellClick(7);
    EXPECT_FALSE(cursor.IsItemExisting());

    // Carried into an empty cell.
    inventory.InsertEmptyCell(1);
    cursor.SetItemFromRoom(Find("coin"));
    inventory.OnCellClick(1);
    EXPECT_EQ(Cells(inventory), "key|coin");
    EXPECT_FALSE(cursor.IsItemExisting());
    // Outside every cell: into the first empty cell, else a new one.
    cursor.SetItemFromRoom(Find("gem"));
    inventory.OnCellClick(-1);
    EXPECT_EQ(Cells(inventory), "key|coin|gem");
    EXPECT_FALSE(cursor.IsItemExisting());
    // The coin filled empty cell 1 and the gem opened cell 2.
    EXPECT_EQ(TakeEvents(), (Events{"2:1", "2:2"}));

    // An item that is not an ISpy item only raises event 0.
    cursor.SetItemFromRoom(Find("rock"));
    inventory.OnCellClick(0);
    inventory.OnCellClick(-1);
    EXPECT_TRUE(cursor.IsItemNameEqual("rock"));
    EXPECT_EQ(Cells(inventory), "key|coin|gem");
    // The rock stays on the cursor and only code 0 is reported, with the clicked cell or -1 for a
    // click outside.
    EXPECT_EQ(TakeEvents(), (Events{"0:0", "0:-1"}));
}

TEST_F(InventoryTest, ApplyingAnItemToACellAsksTheListenersFirst)
{
    const CInventoryItem key = Carried("key");
    const CInventoryItem coin = Carried("coin");
    inventory.AddInventoryItem(&key);
    inventory.AddInventoryItem(&coin);
    TakeEvents();
    struct Case
    {
        const char* what;
        std::function<void()> listener;
        const char* cells;
        const char* carried;
    };
    // The coin applied to cell 0 reports code 1 with its name, and the listener decides the rest.
    // If the cursor still holds a coin afterwards, that coin goes into its own cell. A cursor that
    // is emptied or holds another name is left alone.
    const Case cases[] = {
        // Nobody uses it: the coin goes to its own cell (merged).
        {"unused", [] {}, "key|coin coin", ""},
        {"used up", [&] { cursor.RemoveItem(); }, "key|coin", ""},
        {"replaced", [&] { cursor.SetIventoryItem(&key); }, "key|coin", "key"},
        // A new item of the same name is the one that goes in.
        {"renewed",
         [&]
         {
             CInventoryItem again = Carried("coin", 4);
             cursor.SetIventoryItem(&again);
         },
         "key|coin coin*1", ""},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        // Each case first trims the coin cell back to one item, so every case starts alike.
        while (inventory.GetItemCountInCell(1) > 1)
            inventory.EraseOneItemFromCell("coin");
        // SetItemFromRoom puts a fresh coin on the cursor, made from the room's logic item.
        cursor.SetItemFromRoom(Find("coin"));
        TakeEvents();
        // The listener acts only on EVENT_UseItemOnCell. It is cleared after the click so it
        // cannot run during later setup.
        events.then = [&](int32_t code)
        {
            if (code == CInventory::EVENT_UseItemOnCell)
                c.listener();
        };
        inventory.OnCellClick(0);
        events.then = nullptr;
        // Only the first event is checked; returning the coin to a cell may report more.
        EXPECT_EQ(TakeEvents().front(), "1:0:coin");
        EXPECT_EQ(Cells(inventory), c.cells);
        EXPECT_EQ(cursor.IsItemExisting() ? cursor.GetItem()->GetName() : "", c.carried);
        cursor.RemoveItem();
    }
}

TEST_F(InventoryTest, ItemsComeFromTheCursorOnlyWhenItCarriesOne)
{
    // With the cursor empty, AddItemFromCursor logs under InsertItemFromCursor, so the add runs
    // through the insert.
    inventory.AddItemFromCursor();
    EXPECT_TRUE(Logged("qe::CInventory::InsertItemFromCursor(). Not exists item on cursor!"));
    cursor.SetItemFromRoom(Find("key"));
    inventory.InsertEmptyCell(0);
    inventory.InsertEmptyCell(0);
    // Index 1 takes the second of two empty cells. The next add fills the first empty cell, giving
    // "coin|key".
    inventory.InsertItemFromCursor(1);
    EXPECT_EQ(Cells(inventory), "-|key");
    EXPECT_FALSE(cursor.IsItemExisting());
    cursor.SetItemFromRoom(Find("coin"));
    inventory.AddItemFromCursor();
    EXPECT_EQ(Cells(inventory), "coin|key");

    // A listener of the insertion that puts another item on the cursor keeps it there.
    cursor.SetItemFromRoom(Find("gem"));
    events.then = [&](int32_t) { cursor.SetItemFromRoom(Find("lamp")); };
    inventory.AddItemFromCursor();
    // The gem still goes into a new cell, and the lamp placed by the listener is left on the
    // cursor.
    EXPECT_EQ(Cells(inventory), "coin|key|gem");
    EXPECT_TRUE(cursor.IsItemNameEqual("lamp"));
}

// An inventory class of the game's kind: overrides what the game overrides.
class CountingInventory : public CInventory
{
    // Declares the class to the factory under "CountingInventory", the name the setup's Class key
    // uses in the tests.
    VORN_FACTORY_CLASS(CountingInventory, CInventory, "CountingInventory")

public:
    // Each override records its call and then runs the base version, so tests can see which calls
    // reach the subclass and in what order.
    bool CreateAndAddItem(const CLogicItem* item) override
    {
        calls.push_back("CreateAndAddItem");
        return CInventory::CreateAndAddItem(item);
    }
    void InsertInventoryItem(const CInventoryItem* invItem, int32_t index) override
    {
        calls.push_back("InsertInventoryItem " + std::to_string(index));
        CInventory::InsertInventoryItem(invItem, index);
    }

    // Call names in order, with the index appended for inserts.
    std::vector<std::string> calls;
};

TEST_F(InventoryTest, TheAltIsOwnedForLifeWhateverTheLinksSay)
{
    // Registration comes before Init, which makes the alt from the class named in the setup.
    CountingInventory::RegisterInFactory();
    setup.Parse("[Inventory]\nClass=CountingInventory\n");
    EXPECT_EQ(CInventory::GetSetupClassName(), "CountingInventory");
    auto main = std::make_unique<CInventory>();
    // Init(true) makes an alt of the setup's class, owned by main and pointing back to it. The alt
    // has no alt of its own, and a second Init keeps the same alt.
    main->Init(true);
    CInventory* const alt = main->GetAlt();
    ASSERT_NE(alt, nullptr);
    EXPECT_EQ(alt->GetTypeName(), "CountingInventory");
    EXPECT_TRUE(main->OwnsAlt());
    EXPECT_EQ(alt->GetOwner(), main.get());
    EXPECT_EQ(alt->GetAlt(), nullptr);
    EXPECT_FALSE(alt->OwnsAlt());
    main->Init(true);
    EXPECT_EQ(main->GetAlt(), alt);

    const CInventoryItem key = Carried("key");
    const CInventoryItem coin = Carried("coin");
    main->AddInventoryItem(&key);
    alt->AddInventoryItem(&coin);
    // main's key and the alt's coin change places.
    main->SwapWithAlt();
    EXPECT_EQ(Cells(*main), "coin");
    EXPECT_EQ(Cells(*alt), "key");
    // With its own alt or its owner only the cells change places.
    main->Swap(alt);
    EXPECT_EQ(Cells(*main), "key");
    alt->Swap(main.get());
    EXPECT_EQ(Cells(*main), "coin");
    EXPECT_EQ(main->GetAlt(), alt);
    EXPECT_EQ(alt->GetAlt(), nullptr);
    // Swapping with itself changes nothing, and swapping with null only logs.
    main->Swap(main.get());
    EXPECT_EQ(Cells(*main), "coin");
    main->Swap(nullptr);
    EXPECT_TRUE(Logged("qe::CInventory::Swap(). Argument is NULL!"));
    // The alt has no link of its own, so its SwapWithAlt leaves its key where it is.
    alt->SwapWithAlt();
    EXPECT_EQ(Cells(*alt), "key");

    // With any other inventory the links are exchanged as well.
    CInventory other;
    other.AddInventoryItem(&key);
    other.AddInventoryItem(&key);
    // other holds "key key" and main holds coin with its link to the alt. After the swap main has
    // the keys and no link, while other has the coin and the link.
    main->Swap(&other);
    EXPECT_EQ(Cells(*main), "key key");
    EXPECT_EQ(Cells(other), "coin");
    EXPECT_EQ(main->GetAlt(), nullptr);
    EXPECT_EQ(other.GetAlt(), alt);
    // other now swaps through the link it took: the alt's key moves into other, and other's coin
    // moves into the alt.
    other.SwapWithAlt();
    EXPECT_EQ(Cells(other), "key");
    EXPECT_EQ(Cells(*alt), "coin");
    // A link to itself swaps nothing.
    main->SetAlt(main.get());
    main->SwapWithAlt();
    EXPECT_EQ(Cells(*main), "key key");

    // The owner still owns and destroys its alt; links to it are cut then.
    EXPECT_TRUE(main->OwnsAlt());
    // Destroying main also destroys the alt it owns, and other's link to that alt is cleared. The
    // same happens when a linked inventory goes out of scope in the block below.
    main.reset();
    EXPECT_EQ(other.GetAlt(), nullptr);
    {
        CInventory linked;
        other.SetAlt(&linked);
        EXPECT_EQ(other.GetAlt(), &linked);
    }
    EXPECT_EQ(other.GetAlt(), nullptr);
}

TEST_F(InventoryTest, ACopyTakesTheCellsButNotTheAltOrTheListeners)
{
    inventory.Init(true);
    const CInventoryItem key = Carried("key");
    inventory.AddInventoryItem(&key);
    TakeEvents();
    // Clone copies the cells as new items but leaves out the alt and the connected listeners, so
    // adding to the copy records no event.
    std::unique_ptr<CInventory> copy(CInventory::Clone(&inventory));
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(Cells(*copy), "key");
    EXPECT_NE(copy->GetFirstItemFromCell(0), inventory.GetFirstItemFromCell(0));
    EXPECT_EQ(copy->GetAlt(), nullptr);
    EXPECT_FALSE(copy->OwnsAlt());
    copy->AddInventoryItem(&key);
    EXPECT_TRUE(TakeEvents().empty());
}

// The bounding box of a recorded primitive.
vorn::RectF Box(const HeadlessCall& call)
{
    // Each vertex widens the box from these extreme starting values.
    float x0 = 1e9f, y0 = 1e9f, x1 = -1e9f, y1 = -1e9f;
    for (const auto& v : call.colorVertices)
    {
        x0 = std::min(x0, v.x);
        y0 = std::min(y0, v.y);
        x1 = std::max(x1, v.x);
        y1 = std::max(y1, v.y);
    }
    return vorn::RectF(x0, y0, x1 - x0, y1 - y0);
}

TEST_F(InventoryTest, IconsDrawInARowAndTheCursorAtItsHotSpot)
{
    const CInventoryItem key = Carried("key");
    const CInventoryItem lamp = Carried("lamp");
    inventory.AddInventoryItem(&key);
    inventory.CreateTaskSetOfItems(Find("coin"), 5);
    inventory.AddInventoryItem(&lamp);
    // Recorded runs the lambda and returns only the draw calls of the listed kind, here
    // primitives.
    const std::vector<HeadlessCall> drawn = Recorded(
        [&]
        {
            for (int32_t c = 0; c < inventory.GetCellCount(); ++c)
            {
                // Cells are drawn 40 units apart from x 100 at y 500, so cell c starts at 100 +
                // 40c: 100, 140, 180.
                const aVector2 at(100.0f + 40.0f * static_cast<float>(c), 500.0f);
                inventory.GetFirstItemFromCell(c)->Render(1.0f, &at, nullptr);
            }
        },
        {HeadlessOp::DrawPrimitive});
    // One primitive per cell, for the key, the coin set and the lamp.
    ASSERT_EQ(drawn.size(), 3u);
    // key's icon picture, the coin's only picture, the lamp's normal one: each
    // at its cell, unzoomed, unturned and opaque white.
    const vorn::RectF boxes[] = {{100, 500, 8, 6}, {140, 500, 5, 5}, {180, 500, 10, 12}};
    for (size_t i = 0; i < 3; ++i)
    {
        SCOPED_TRACE(i);
        const vorn::RectF box = Box(drawn[i]);
        EXPECT_NEAR(box.x, boxes[i].x, 1.0f);
        EXPECT_NEAR(box.y, boxes[i].y, 1.0f);
        EXPECT_NEAR(box.w, boxes[i].w, 1.0f);
        EXPECT_NEAR(box.h, boxes[i].h, 1.0f);
        EXPECT_EQ(drawn[i].colorVertices.front().color, 0xFFFFFFFFu);
    }

    // On the cursor the key shows its cursor picture, its hot spot on the mouse
    // (here at the origin: no input server).
    inventory.OnCellClick(0);
    ASSERT_TRUE(cursor.IsItemNameEqual("key"));
    const std::vector<HeadlessCall> carried = Recorded([&] { cursor.Draw(); }, {HeadlessOp::DrawPrimitive});
    ASSERT_EQ(carried.size(), 1u);
    const vorn::RectF box = Box(carried[0]);
    // The cursor picture is 6 wide with hot spot (3, 2), so drawing at the origin puts its corner
    // at (-3, -2).
    EXPECT_NEAR(box.x, -3.0f, 1.0f);
    EXPECT_NEAR(box.y, -2.0f, 1.0f);
    EXPECT_NEAR(box.w, 6.0f, 1.0f);
    EXPECT_EQ(inventory.GetCellCount(), 3) << "the key's cell stays, empty";
    EXPECT_EQ(inventory.GetItemCountInCell(0), 0);
}

TEST_F(InventoryTest, CheatsLoadTheRoomAndAddItsItem)
{
    // With no room manager the cheat fails and logs.
    EXPECT_FALSE(inventory.CheatLoadAndAddItem("key", kRoom, 0));
    EXPECT_TRUE(Logged("qe::CInventory::CheatLoadAndAddItem(). Room manager not exists!"));

    // A room file and an items file marking key and coin as ISpy items give the manager something
    // to load.
    Write("room.ini", "[Room]\nClass=RoomBase\n");
    Write("items.ini", "[key]\nIsISpyItem=1\n[coin]\nIsISpyItem=1\n");
    CGameDataStore globalStore;
    CGameDataStore chapterStore;
    CRoomManager manager;
    // The manager is given this inventory in SetChapter, and afterwards the cheat succeeds.
    manager.SetChapter(aPath(L"gamedata:_Chapters\\demo"), &globalStore, &chapterStore, &inventory,
                       vorn::Rect(0, 0, 400, 300));
    // The last argument is a set size: coin with 3 becomes a set item at counter 1, key with 0 an
    // ordinary item. The room is loaded on demand.
    EXPECT_TRUE(inventory.CheatLoadAndAddItem("coin", kRoom, 3));
    EXPECT_TRUE(manager.IsRoomLoaded(kRoom));
    EXPECT_TRUE(inventory.CheatLoadAndAddItem("key", kRoom, 0));
    EXPECT_EQ(Cells(inventory), "coin*1|key");
    EXPECT_EQ(inventory.GetFirstItemFromCell(1)->GetIcon()->GetName(), "key_icon");
    // An unknown item or an unknown room fails and leaves the cells unchanged.
    EXPECT_FALSE(inventory.CheatLoadAndAddItem("ghost", kRoom, 0));
    EXPECT_FALSE(inventory.CheatLoadAndAddItem("key", "Nowhere", 0));
    EXPECT_EQ(Cells(inventory), "coin*1|key");
}

TEST_F(InventoryTest, UpdateAdvancesEveryItem)
{
    // Scrolling pictures: an update shows in their scroll offsets.
    WriteOpaquePicture("tile", 64, 64);
    LoadRoom();
    const CVizObjectPtr picture = Object("tiled_sprite", "tile", "HorzScrollSpeed=10\n");
    aOptionsFile ini;
    ini.Parse("[tile]\nIsISpyItem=1\n");
    ini.SetSection("tile");
    logic.push_back(std::make_unique<CLogicItem>());
    // The logic item takes the tiled sprite and an ini section marking it as an ISpy item.
    logic.back()->Load("tile", kRoom, picture, ini, nullptr);
    const CInventoryItem key = Carried("key");
    // Made twice, so that each has a picture of its own (copies share theirs).
    const CInventoryItem scroll = Carried("tile");
    const CInventoryItem other = Carried("tile");
    inventory.AddInventoryItem(&key);
    inventory.InsertEmptyCell(0);
    inventory.AddInventoryItem(&scroll);
    inventory.AddInventoryItem(&other);
    ASSERT_EQ(Cells(inventory), "tile tile|key");
    // Half a second at scroll speed 10 moves each item's picture by 5 units, and the room's
    // picture is not advanced.
    inventory.Update(0.5f);
    for (int32_t i = 0; i < 2; ++i)
    {
        auto* const shown = dynamic_cast<CVizObjTiledSprite*>(inventory.GetItemFromCell(0, i)->GetVizObject());
        ASSERT_NE(shown, nullptr);
        EXPECT_EQ(shown->GetTiledSprite().GetScrollOffset().x, 5.0f) << i;
    }
    // The room's own picture is not the inventory's.
    EXPECT_EQ(dynamic_cast<CVizObjTiledSprite&>(*picture).GetTiledSprite().GetScrollOffset().x, 0.0f);
}

} // namespace
} // namespace qe::test

namespace qe::test
{
namespace
{

using vorn::aSerialize::aSerializeException;

// The size field of value as the archive writes it.
std::vector<uint8_t> SizeBytes(uint32_t value)
{
    aSerializeUnit unit(aSerializeUnit::ModeWrite);
    unit.SerializeSize(value);
    return unit.GetData();
}

class InventorySaveTest : public InventoryTest
{
protected:
    // The fixture's inventory holds "key key" in cell 0, an empty cell 1 and a coin set of size 5
    // with counter 3 in cell 2. The alt made by Init holds a gem.
    InventorySaveTest()
    {
        setup.Parse("[Inventory]\nClass=Inventory\n");
        inventory.Init(true);
        const CInventoryItem key = Carried("key");
        const CInventoryItem gem = Carried("gem");
        inventory.AddInventoryItem(&key);
        inventory.AddInventoryItem(&key);
        inventory.InsertEmptyCell(1);
        inventory.CreateTaskSetOfItems(Find("coin"), 5);
        inventory.GetFirstItemFromCell(2)->SetCounterSetOfItems(3);
        inventory.GetAlt()->AddInventoryItem(&gem);
        TakeEvents();
    }
};

TEST_F(InventorySaveTest, CellsThenItemsThenTheOwnedAlt)
{
    ASSERT_EQ(Cells(inventory), "key key|-|coin*3");
    const auto unit = Written([&](aSerializeUnit& u) { inventory.Serialize(u); });
    std::vector<uint8_t> expected;
    // The top level holds only size fields: 3 cells, then each cell's item count, 2, 0 and 1.
    // Items and the alt are written as children.
    for (uint32_t size : {3u, 2u, 0u, 1u})
    {
        const std::vector<uint8_t> field = SizeBytes(size);
        expected.insert(expected.end(), field.begin(), field.end());
    }
    EXPECT_EQ(unit->GetData(), expected);

    // Four unnamed children: the three items, each after its version byte, then the alt.
    const char* const names[] = {"key", "key", "coin"};
    for (const char* name : names)
    {
        // Each child opens with a version byte, 0 here, which is passed on to the item's own
        // Serialize.
        aSerializeUnit* const child = unit->OpenChild(std::string(), 0);
        uint8_t version = 9;
        child->SerializeBytes(&version, 1);
        EXPECT_EQ(version, 0);
        CInventoryItem item;
        item.Serialize(*child, version);
        child->Finish();
        EXPECT_EQ(item.GetName(), name);
    }
    aSerializeUnit* const alt = unit->OpenChild(std::string(), 0);
    uint8_t version = 9;
    alt->SerializeBytes(&version, 1);
    EXPECT_EQ(version, 0);
    CInventory altRead;
    altRead.Serialize(*alt);
    alt->Finish();
    EXPECT_EQ(Cells(altRead), "gem");
    std::vector<uint8_t> data(expected.size());
    // Reading the four size fields consumes the top level, so Finish finds nothing left.
    unit->SerializeBytes(data.data(), static_cast<int32_t>(data.size()));
    EXPECT_NO_THROW(unit->Finish()) << "nothing more";
}

TEST_F(InventorySaveTest, RoundTripsKeepCellsSetsAndTheAltWithoutEvents)
{
    // The link may point elsewhere: the alt the inventory owns is still saved.
    inventory.SetAlt(nullptr);
    // SerializeInventoryEntity places the inventory in a child named Inventory.
    const auto unit = Written([&](aSerializeUnit& u) { SerializeInventoryEntity(u, inventory); });
    ASSERT_TRUE(unit->HasChild("Inventory"));
    // The named section: a version byte 0, then the inventory's own form.
    const auto plain = Written([&](aSerializeUnit& u) { inventory.Serialize(u); });
    std::vector<uint8_t> section = {0};
    section.insert(section.end(), plain->GetData().begin(), plain->GetData().end());
    EXPECT_EQ(unit->OpenChild("Inventory", 0)->GetData(), section);
    unit->Rewind();
    CInventory read;
    // The reader makes its own alt through Init, and the saved alt is read into it.
    read.Init(true);
    // Listeners are connected before the read, and the later check shows that loading sends no
    // events.
    vorn::Utils::aEventSender<CInventory>::Connect(&read, &events, &InventoryEvents::OnInventory);
    SerializeInventoryEntity(*unit, read);
    unit->Finish();
    EXPECT_EQ(Cells(read), "key key|-|coin*3");
    EXPECT_EQ(Cells(*read.GetAlt()), "gem");
    EXPECT_EQ(read.GetFirstItemFromCell(0)->GetKind(), CInventoryItem::KIND_Icon);
    EXPECT_EQ(read.GetFirstItemFromCell(2)->GetTaskSetOfItems(), 5);
    EXPECT_TRUE(TakeEvents().empty());

    // A second read replaces what was there.
    unit->Rewind();
    // The refused null add, the extra lamp and the cleared alt are all replaced by the second
    // read.
    read.AddInventoryItem(nullptr);
    const CInventoryItem lamp = Carried("lamp");
    read.AddInventoryItem(&lamp);
    read.GetAlt()->ClearAll();
    SerializeInventoryEntity(*unit, read);
    unit->Finish();
    EXPECT_EQ(Cells(read), "key key|-|coin*3");
    EXPECT_EQ(Cells(*read.GetAlt()), "gem");
}

TEST_F(InventorySaveTest, DamagedSavesChangeNothing)
{
    // Writer without an alt, reader with one: the alt's child is missing.
    CInventory plain;
    const CInventoryItem lamp = Carried("lamp");
    plain.AddInventoryItem(&lamp);
    struct Case
    {
        const char* what;
        std::function<void(aSerializeUnit&)> write;
        int32_t code;
    };
    // Each case writes a damaged form and expects a given exception code. Afterwards the inventory
    // must still show its old cells and alt.
    const Case cases[] = {
        {"no alt", [&](aSerializeUnit& u) { plain.Serialize(u); }, aSerializeException::NoMoreChildren},
        {"a huge cell count",
         [](aSerializeUnit& u)
         {
             // A cell count of 0x7FFFFFFF with no item counts behind it runs out of data.
             uint32_t count = 0x7FFFFFFF;
             u.SerializeSize(count);
         },
         aSerializeException::NoMoreData},
        {"more items than children",
         [](aSerializeUnit& u)
         {
             uint32_t count = 1;
             u.SerializeSize(count);
             // One cell claiming 0xFFFFFFFF items runs out of child units.
             uint32_t items = 0xFFFFFFFF;
             u.SerializeSize(items);
         },
         aSerializeException::NoMoreChildren},
        {"a cut size field",
         [](aSerializeUnit& u)
         {
             // One byte where a size field is expected ends the data early.
             uint8_t half = 0x10;
             u.SerializeBytes(&half, 1);
         },
         aSerializeException::NoMoreData},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        const auto unit = Written(c.write);
        try
        {
            inventory.Serialize(*unit);
            ADD_FAILURE() << "no archive error";
        }
        catch (const aSerializeException& error)
        {
            EXPECT_EQ(error.GetCode(), c.code);
        }
        EXPECT_EQ(Cells(inventory), "key key|-|coin*3");
        EXPECT_EQ(Cells(*inventory.GetAlt()), "gem");
    }
    // Out of any operation nothing is read or written.
    aSerializeUnit idle;
    inventory.Serialize(idle);
    SerializeInventoryEntity(idle, inventory);
    EXPECT_EQ(Cells(inventory), "key key|-|coin*3");
}

class InventoryLuaTest : public InventoryTest
{
protected:
    // Registers CountingInventory and gives Lua globals for the inventory, the counting one, two
    // room logic items and a carried key.
    InventoryLuaTest()
    {
        CountingInventory::RegisterInFactory();
        script.Init();
        L = script.GetState();
        script.SetGlobalObject(&inventory, "inventory");
        script.SetGlobalObject(&counting, "ginv");
        // const_cast is needed because SetGlobalObject is given a non-const object.
        script.SetGlobalObject(const_cast<CLogicItem*>(Find("coin")), "coin");
        script.SetGlobalObject(const_cast<CLogicItem*>(Find("gem")), "gem");
        script.SetGlobalObject(&key, "key");
    }

    CLuaScript script;
    lua_State* L = nullptr;
    CInventoryItem key = Carried("key");
    CountingInventory counting;
};

TEST_F(InventoryLuaTest, MethodsCheckTheirArgumentsAndTruncateNumbers)
{
    // Numbers are truncated toward zero: 0.9 inserts at 0, 0.5 picks item 0 and 3.7 erases cell 3.
    // A wrong type, a missing argument or NaN raises bad argument. The cursor calls change nothing
    // while it is empty.
    const LuaCase cases[] = {
        {"return inventory:CreateAndAddItem(coin), inventory:GetCellCount()", "true,1"},
        {"inventory:AddInventoryItem(key) return inventory:GetItemCountInCell(1)", "1"},
        {"return inventory:CreateAndInsertItem(gem, 0.9), inventory:GetFirstItemFromCell(0):GetName()", "true,gem"},
        {"inventory:InsertEmptyCell(-1) return inventory:GetCellCount(), inventory:GetItemCountInCell(3)", "4,0"},
        {"return inventory:GetItemCountInCell(-1), inventory:GetFirstItemFromCell(-1)", "0,nil"},
        {"return inventory:GetLastItemFromCell(2):GetName(), inventory:GetItemFromCell(2, 0.5):GetName()",
         "key,key"},
        {"return inventory:GetItemFromCell(2, -1), inventory:GetItemFromCell(9, 0)", "nil,nil"},
        {"return inventory:GetItem('key'):GetName(), inventory:GetItem('none')", "key,nil"},
        {"return inventory:IsItemExisting('coin'), inventory:IsItemExisting('rock')", "true,false"},
        {"inventory:InsertInventoryItem(key, -1) return inventory:GetItemCountInCell(2)", "2"},
        {"inventory:CreateTaskSetOfItems(gem, 4) return inventory:GetFirstItemFromCell(0):GetName()", "gem"},
        {"return inventory:EraseOneItemFromCell('key'), inventory:EraseAllFromCell('none')", "true,false"},
        {"return inventory:EraseCell(3.7), inventory:EraseCell(-1), inventory:GetCellCount()", "true,false,3"},
        {"inventory:InsertItemFromCursor(0) inventory:AddItemFromCursor() return inventory:GetCellCount()", "3"},
        {"return inventory:CheatLoadAndAddItem('key', 'Hall', 0)", "false"},
        {"inventory:AddInventoryItem(nil)", "error: bad argument"},
        {"inventory:AddInventoryItem(coin)", "error: bad argument"},
        {"inventory:CreateAndAddItem(key)", "error: bad argument"},
        {"inventory:CreateAndInsertItem(gem)", "error: bad argument"},
        {"inventory:EraseCell('1')", "error: bad argument"},
        {"inventory:IsItemExisting(1)", "error: bad argument"},
        {"inventory:CreateTaskSetOfItems(gem, 0/0)", "error: bad argument"},
        {"inventory:Swap(nil)", "error: bad argument"},
        {"inventory:Swap(key)", "error: bad argument"},
        {"inventory.GetCellCount(key)", "error: "},
        {"inventory:ClearAll() return inventory:GetCellCount()", "0"},
    };
    ExpectLuaCases(L, cases);
}

TEST_F(InventoryLuaTest, TheAltPropertyLinksOnlyAndSwapsStaySafe)
{
    // Before Init there is no alt. The property accepts only an inventory or nil, and no other
    // field can be set.
    const LuaCase before[] = {
        {"return inventory.alt", "nil"},
        {"inventory.alt = 5", "error: bad argument"},
        {"inventory.alt = key", "error: bad argument"},
        {"inventory.nothing = 1", "error: "},
    };
    ExpectLuaCases(L, before);
    setup.Parse("[Inventory]\nClass=Inventory\n");
    inventory.Init(true);
    CInventory* const alt = inventory.GetAlt();
    // Setting the property only relinks. After it points at nil, at ginv or at the inventory
    // itself, the owned alt still holds the key that SwapWithAlt moved there.
    const LuaCase cases[] = {
        {"return inventory.alt ~= nil, inventory.alt.alt", "true,nil"},
        {"inventory:AddInventoryItem(key) inventory:Swap(inventory.alt) return inventory:GetCellCount()", "0"},
        {"inventory.alt:Swap(inventory) return inventory:GetCellCount(), inventory.alt ~= nil", "1,true"},
        {"inventory:SwapWithAlt() return inventory:GetCellCount(), inventory.alt:GetCellCount()", "0,1"},
        {"inventory.alt = nil inventory:SwapWithAlt() return inventory.alt, inventory:GetCellCount()", "nil,0"},
        {"inventory.alt = ginv ginv:AddInventoryItem(key) return inventory.alt:GetCellCount()", "1"},
        {"inventory.alt = inventory inventory:SwapWithAlt() return inventory:GetCellCount()", "0"},
    };
    ExpectLuaCases(L, cases);
    // Whatever the script did, the inventory still owns the alt it made.
    EXPECT_TRUE(inventory.OwnsAlt());
    EXPECT_EQ(alt->GetOwner(), &inventory);
    EXPECT_EQ(Cells(*alt), "key");
}

TEST_F(InventoryLuaTest, ScriptCallsReachTheOverrides)
{
    // Add and CreateAndAdd reach the overridden insert with the current cell count as the index, 0
    // on the empty inventory and 1 after one cell. Both objects share the metatable CInventrory.
    const LuaCase cases[] = {
        {"ginv:AddInventoryItem(key) ginv:CreateAndAddItem(coin) ginv:InsertInventoryItem(key, 0)", ""},
        {"return getmetatable(ginv) == CInventrory, getmetatable(inventory) == CInventrory", "true,true"},
    };
    ExpectLuaCases(L, cases);
    EXPECT_EQ(counting.calls, (std::vector<std::string>{"InsertInventoryItem 0", "CreateAndAddItem",
                                                        "InsertInventoryItem 1", "InsertInventoryItem 0"}));
}

TEST_F(InventoryLuaTest, ScriptsLoseItemsTheInventoryDestroys)
{
    inventory.AddInventoryItem(&key);
    // An item handed to Lua becomes unusable once the inventory destroys it: after ClearAll or
    // EraseCell, a call through the kept reference raises an error.
    const LuaCase cases[] = {
        {"held = inventory:GetFirstItemFromCell(0) return held:GetName()", "key"},
        {"inventory:ClearAll() return held:GetName()", "error: "},
        {"inventory:AddInventoryItem(key) held = inventory:GetItem('key') inventory:EraseCell(0) "
         "return (pcall(held.GetName, held))",
         "false"},
    };
    ExpectLuaCases(L, cases);
}

} // namespace
} // namespace qe::test
