/*
 * Checks how an inventory item is built from a room's logic item, picks between its icon and
 * cursor pictures, counts items of a set, finds its caption, saves itself and appears to Lua. The
 * plain tests build items by hand. The InventoryTest fixture supplies room items through Carried,
 * whose optional second argument becomes the item's set size, and the ScriptTest fixture runs Lua
 * snippets against an item set as a global. Each round trip writes a unit, rewinds it, reads it
 * into another item and then calls Finish, in that order.
 */
#include "quest/objects/CInventoryItem.h"

#include "engine/core/serialize/SerializeStrings.h"
#include "engine/core/serialize/SerializeValues.h"
#include "engine/core/serialize/aSerializeUnit.h"
#include "quest/objects/CLogicItem.h"
#include "tests/quest/objects/InventoryFixture.h"
#include "tests/quest/script/ScriptFixture.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace qe::test
{
namespace
{

using vorn::aSerialize::aSerializeUnit;

TEST(CInventoryItemTest, CreateTakesTheRoomItemsDataButNeedsAPicture)
{
    // SplitLog gathers logged messages so the test can look for exact error texts through Has.
    SplitLog log;
    CInventoryItem item;
    // A default-made item is an icon before Create is ever called.
    EXPECT_EQ(item.GetKind(), CInventoryItem::KIND_Icon);
    // A null logic item makes Create fail and log the name of the parameter it rejected.
    EXPECT_FALSE(item.Create(nullptr, 0));
    EXPECT_TRUE(log.Has("qe::CInventoryItem::Create(). Invalid call, parameter 'basedOnItem' is NULL!"));

    const CLogicItem logic("lamp");
    // A logic item with no picture also fails, but the name and text id are already taken from it,
    // as the checks below show. The set size passed here (3) is not kept: the set size and counter
    // both stay 0.
    EXPECT_FALSE(item.Create(&logic, 3));
    EXPECT_TRUE(log.Has("qe::CInventoryItem::Create(). Nor exists visualize object in logic item!"));
    EXPECT_EQ(item.GetName(), "lamp");
    EXPECT_EQ(item.GetTextId(), "lamp");
    EXPECT_FALSE(item.IsBasedOnISpyItem());
    EXPECT_EQ(item.GetTaskSetOfItems(), 0);
    EXPECT_EQ(item.GetCounterSetOfItems(), 0);
}

TEST(CInventoryItemTest, LogicItemsAreMadeByClassName)
{
    // Classes must be registered before CLogicItem::Create can build one from its type name.
    vorn::test::RegisterClassesUpToQuest();
    const std::unique_ptr<CLogicItem> item(CLogicItem::Create("LogicItem"));
    ASSERT_NE(item, nullptr);
    EXPECT_EQ(item->GetTypeName(), "LogicItem");
    // An item made by class name carries no name of its own.
    EXPECT_EQ(item->GetName(), "");
}

TEST(CInventoryItemTest, ItemsReadBackWhatTheyWrote)
{
    SplitLog log;
    const CLogicItem logic("lamp");
    // Built straight from a logic item without a picture, the item still has a name, a text id and
    // a kind to write.
    CInventoryItem item(&logic);
    item.SetKind(CInventoryItem::KIND_Cursor);
    aSerializeUnit unit(aSerializeUnit::ModeWrite);
    // The second argument is the version handed to Serialize; both the write and the read use 0.
    item.Serialize(unit, 0);
    // Rewind lets the copy below read back the bytes just written into the same unit.
    unit.Rewind();
    CInventoryItem copy;
    copy.Serialize(unit, 0);
    unit.Finish();
    EXPECT_EQ(copy.GetName(), "lamp");
    EXPECT_EQ(copy.GetTextId(), "lamp");
    EXPECT_EQ(copy.GetKind(), CInventoryItem::KIND_Cursor);

    // A separate cursor picture that is empty reads as well.
    aSerializeUnit other(aSerializeUnit::ModeWrite);
    // The fields are written by hand in the item's order: name, text id, kind, icon, same-picture
    // flag, cursor picture, set size, counter and the ISpy flag.
    std::string name = "coin";
    vorn::aSerialize::SerializeString(other, name);
    vorn::aSerialize::SerializeString(other, name);
    int32_t kind = 1;
    vorn::aSerialize::SerializeInteger(other, kind);
    uint32_t none = 0;
    // A zero size field stands in the icon's place, and the same zero follows the flag for the
    // cursor picture.
    other.SerializeSize(none);
    // With the flag false, the reader expects a separate cursor picture field next.
    bool samePicture = false;
    vorn::aSerialize::SerializeBool(other, samePicture);
    other.SerializeSize(none);
    int32_t setSize = 4;
    int32_t counter = 2;
    // Set size 4, counter 2 and a true ISpy flag close the record; the checks below find each of
    // them on the copy.
    bool ISpy = true;
    vorn::aSerialize::SerializeInteger(other, setSize);
    vorn::aSerialize::SerializeInteger(other, counter);
    vorn::aSerialize::SerializeBool(other, ISpy);
    other.Rewind();
    // The same copy is read a second time, so every field it took from the first round trip is
    // replaced by these.
    copy.Serialize(other, 0);
    other.Finish();
    EXPECT_EQ(copy.GetName(), "coin");
    EXPECT_EQ(copy.GetKind(), CInventoryItem::KIND_Icon);
    EXPECT_EQ(copy.GetTaskSetOfItems(), 4);
    EXPECT_EQ(copy.GetCounterSetOfItems(), 2);
    EXPECT_TRUE(copy.IsBasedOnISpyItem());
}

// The item is given to Lua as a global. A colon call passes it as self, while a dot call with a
// number in its place must raise an error. Its metatable also serves as its own index table.
TEST_F(ScriptTest, InventoryItemScriptClassNamesTheItem)
{
    const CLogicItem logic("lamp");
    CInventoryItem item(&logic);
    script.SetGlobalObject(&item, "item");
    const LuaCase cases[] = {
        {"return item:GetName()", "lamp"},
        {"return item.GetName(1)", "error: "},
        {"return getmetatable(item).__index == getmetatable(item)", "true"},
    };
    ExpectCases(cases);
}

} // namespace
} // namespace qe::test

namespace qe::test
{
namespace
{

using vorn::aColor;
using vorn::aVector2;

// The inventory's reset of a picture: at the origin, unzoomed, unturned, opaque white.
void ExpectReset(const CVizObject& picture)
{
    EXPECT_EQ(picture.GetPosition(), aVector2(0, 0));
    EXPECT_EQ(picture.GetZoom(), aVector2(1, 1));
    EXPECT_EQ(picture.GetRotateAngle(), 0.0f);
    EXPECT_EQ(picture.GetColor().argb, 0xFFFFFFFFu);
}

TEST_F(InventoryTest, ItemsCloneTheirPicturesFromTheStatePictures)
{
    // key: icon of state 5 (though state 0 exists), cursor picture of state 4.
    const CInventoryItem key = Carried("key", 3);
    ASSERT_TRUE(key.GetIcon() && key.GetCursorPicture());
    EXPECT_EQ(key.GetIcon()->GetName(), "key_icon");
    EXPECT_EQ(key.GetCursorPicture()->GetName(), "key_cursor");
    // GetObjectA finds the room's objects by name. The item holds its own clones, not those
    // objects.
    EXPECT_NE(key.GetIcon(), viz.GetObjectA("key_icon", false));
    EXPECT_NE(key.GetCursorPicture(), viz.GetObjectA("key_cursor", false));
    ExpectReset(*key.GetIcon());
    ExpectReset(*key.GetCursorPicture());
    // The room's key picture keeps its position (1, 2), while the clone is reset to the origin by
    // the inventory.
    EXPECT_EQ(viz.GetObjectA("key_icon", false)->GetPosition(), aVector2(1, 2)) << "the room's picture is untouched";
    EXPECT_EQ(key.GetTaskSetOfItems(), 3);
    // A set item starts with its counter at 1, so 1 of 3 is not complete.
    EXPECT_EQ(key.GetCounterSetOfItems(), 1);
    EXPECT_TRUE(key.IsBasedOnISpyItem());
    EXPECT_FALSE(key.IsTaskSetOfItemsCompleted());

    // lamp: icon of state 0, its own cursor picture; coin: one picture for both.
    const CInventoryItem lamp = Carried("lamp");
    EXPECT_EQ(lamp.GetIcon()->GetName(), "lamp");
    EXPECT_EQ(lamp.GetCursorPicture()->GetName(), "lamp_cursor");
    ExpectReset(*lamp.GetIcon());
    ExpectReset(*lamp.GetCursorPicture());
    const CInventoryItem coin = Carried("coin");
    // The coin's icon and cursor are one shared object, not two clones.
    EXPECT_EQ(coin.GetIcon(), coin.GetCursorPicture());
    EXPECT_EQ(coin.GetIcon()->GetName(), "coin");
    // An item without a set size counts as completed.
    EXPECT_TRUE(coin.IsTaskSetOfItemsCompleted()) << "an ordinary item";

    // The kind picks the picture and with it the size and the hot spot.
    CInventoryItem shown = key;
    EXPECT_EQ(shown.GetVizObject(), key.GetIcon().get());
    // As an icon the item reports the icon picture's size, 8 by 6. Set to cursor, it switches to
    // the cursor picture, with width 6 and hot spot (3, 2).
    EXPECT_EQ(shown.GetWidth(), 8.0f);
    EXPECT_EQ(shown.GetHeight(), 6.0f);
    shown.SetKind(CInventoryItem::KIND_Cursor);
    EXPECT_EQ(shown.GetVizObject(), key.GetCursorPicture().get());
    EXPECT_EQ(shown.GetCursorHotSpot(), Point(3, 2));
    EXPECT_EQ(shown.GetWidth(), 6.0f);
    // A kind that is neither icon nor cursor gives no picture, zero width and a default hot spot.
    // Update and Render must still run with no picture to work on.
    shown.SetKind(2);
    EXPECT_EQ(shown.GetVizObject(), nullptr);
    EXPECT_EQ(shown.GetWidth(), 0.0f);
    EXPECT_EQ(shown.GetCursorHotSpot(), Point());
    shown.Update(0.1f);
    shown.Render(1.0f, nullptr, nullptr);
}

TEST_F(InventoryTest, CountersOfSets)
{
    // A set of size 2 starts at 1, so one increment completes it.
    CInventoryItem set = Carried("gem", 2);
    EXPECT_TRUE(set.IsTaskSetOfItems());
    set.IncCounterSetOfItems();
    EXPECT_TRUE(set.IsTaskSetOfItemsCompleted());
    // At INT32_MAX one increment wraps to INT32_MIN, and a negative counter no longer counts as
    // complete.
    set.SetCounterSetOfItems(0x7FFFFFFF);
    set.IncCounterSetOfItems();
    EXPECT_EQ(set.GetCounterSetOfItems(), INT32_MIN) << "wraps as the stored value";
    EXPECT_FALSE(set.IsTaskSetOfItemsCompleted());
}

TEST_F(InventoryTest, CaptionsComeFromItemsStringsThenRoomStrings)
{
    // Write puts string files into the fixture's file system: items.strings holds key, and
    // room.strings holds key and coin.
    Write("Locale/items.strings", "key = \"Rusty key\"\n");
    Write("Locale/room.strings", "key = \"room key\"\ncoin = \"Gold coin\"\n");
    CInventoryItem key = Carried("key");
    CInventoryItem coin = Carried("coin");
    CInventoryItem gem = Carried("gem");
    EXPECT_EQ(key.GetCaption(), L"") << "nothing is loaded while making an item";
    key.UpdateCaption(true);
    EXPECT_EQ(key.GetCaption(), L"Rusty key");
    // key's caption came from items.strings, so room.strings was never loaded and holds no coin
    // yet.
    EXPECT_EQ(resources.GetString("coin", kRoom, false), nullptr) << "room.strings only when needed";
    // With false the room strings are not loaded and coin stays without a caption. With true they
    // are loaded, and Gold coin is found.
    coin.UpdateCaption(false);
    EXPECT_EQ(coin.GetCaption(), L"");
    coin.UpdateCaption(true);
    EXPECT_EQ(coin.GetCaption(), L"Gold coin");
    gem.UpdateCaption(true);
    // gem is in neither file, so its caption stays empty even with loading allowed.
    EXPECT_EQ(gem.GetCaption(), L"");
    EXPECT_EQ(Carried("coin").GetCaption(), L"Gold coin") << "loaded strings serve new items";

    // A read item finds its caption even when its room's strings are gone.
    resources.DeleteGroup(kRoom);
    // Written runs the lambda on a fresh write unit and returns that unit ready for the read that
    // follows.
    const auto unit = Written([&](aSerializeUnit& u) { key.Serialize(u, 0); });
    CInventoryItem read;
    read.Serialize(*unit, 0);
    unit->Finish();
    EXPECT_EQ(read.GetCaption(), L"Rusty key");
}

// The nine fields, written one by one.
std::vector<uint8_t> ExpectedItemBytes(CInventoryItem& item, bool samePicture)
{
    using namespace vorn::aSerialize;
    // The bytes are made with the same free serialize functions the item is compared against, and
    // in the item's order. When samePicture is true the cursor picture field is left out.
    aSerializeUnit unit(aSerializeUnit::ModeWrite);
    std::string name = item.GetName();
    std::string textId = item.GetTextId();
    int32_t kind = item.GetKind();
    // The item's own pointers: the holder counts are theirs.
    auto& icon = const_cast<CVizObjectPtr&>(item.GetIcon());
    // const_cast is needed because the serialize functions take non-const references even when
    // writing.
    auto& cursor = const_cast<CVizObjectPtr&>(item.GetCursorPicture());
    int32_t setSize = item.GetTaskSetOfItems();
    int32_t counter = item.GetCounterSetOfItems();
    bool ISpy = item.IsBasedOnISpyItem();
    SerializeString(unit, name);
    SerializeString(unit, textId);
    SerializeInteger(unit, kind);
    SerializeVizObjectPtr(unit, icon);
    SerializeBool(unit, samePicture);
    if (!samePicture)
        SerializeVizObjectPtr(unit, cursor);
    SerializeInteger(unit, setSize);
    SerializeInteger(unit, counter);
    SerializeBool(unit, ISpy);
    return unit.GetData();
}

TEST_F(InventoryTest, ItemsSaveTheirNineFieldsAndKeepOnePictureForBoth)
{
    CInventoryItem key = Carried("key", 5);
    key.SetCounterSetOfItems(3);
    key.SetKind(CInventoryItem::KIND_Cursor);
    CInventoryItem coin = Carried("coin");
    const std::vector<uint8_t> keyBytes = ExpectedItemBytes(key, false);
    const std::vector<uint8_t> coinBytes = ExpectedItemBytes(coin, true);
    // The same-picture flag sits after the icon's form; the counters and flag end it.
    ASSERT_GE(keyBytes.size(), 9u);
    // The last nine bytes hold set size 5 and counter 3, each as four little-endian bytes, then
    // the ISpy flag as one byte.
    EXPECT_EQ(std::vector<uint8_t>(keyBytes.end() - 9, keyBytes.end()),
              (std::vector<uint8_t>{5, 0, 0, 0, 3, 0, 0, 0, 1}));

    // Each item is written and compared byte for byte with the hand-built form, then read into a
    // gem item whose old picture must survive the read.
    for (auto* item : {&key, &coin})
    {
        SCOPED_TRACE(item->GetName());
        const auto unit = Written([&](aSerializeUnit& u) { item->Serialize(u, 0); });
        EXPECT_EQ(unit->GetData(), item == &key ? keyBytes : coinBytes);
        // The target already holds a picture, so the read must replace the pointer rather than
        // write into the object it points to.
        CInventoryItem read = Carried("gem");
        const CVizObjectPtr oldIcon = read.GetIcon();
        read.Serialize(*unit, 0);
        unit->Finish();
        EXPECT_EQ(read.GetName(), item->GetName());
        EXPECT_EQ(read.GetTextId(), item->GetTextId());
        EXPECT_EQ(read.GetKind(), item->GetKind());
        EXPECT_EQ(read.GetTaskSetOfItems(), item->GetTaskSetOfItems());
        EXPECT_EQ(read.GetCounterSetOfItems(), item->GetCounterSetOfItems());
        EXPECT_TRUE(read.IsBasedOnISpyItem());
        ASSERT_TRUE(read.GetIcon() && read.GetCursorPicture());
        EXPECT_EQ(read.GetIcon()->GetName(), item->GetIcon()->GetName());
        EXPECT_EQ(read.GetCursorPicture()->GetName(), item->GetCursorPicture()->GetName());
        // Only the coin, written with one picture for both, reads back with its icon and cursor as
        // the same object.
        EXPECT_EQ(read.GetIcon() == read.GetCursorPicture(), item == &coin);
        EXPECT_EQ(oldIcon->GetName(), "gem") << "a copy's shared picture is not overwritten";
    }
}

TEST_F(InventoryTest, SharedItemsSaveTheirHolderCount)
{
    // A null pointer is written as a lone zero size field.
    CInventoryItemPtr none;
    auto unit = Written([&](aSerializeUnit& u) { SerializeInventoryItemPtr(u, none); });
    aSerializeUnit expected(aSerializeUnit::ModeWrite);
    uint32_t zero = 0;
    expected.SerializeSize(zero);
    EXPECT_EQ(unit->GetData(), expected.GetData());
    // Reading none empties a pointer that holds an item.
    CInventoryItemPtr held = std::make_shared<CInventoryItem>(Carried("coin"));
    // Reading that zero into a pointer that holds a coin resets the pointer to null.
    SerializeInventoryItemPtr(*unit, held);
    unit->Finish();
    EXPECT_EQ(held, nullptr);

    CInventoryItemPtr key = std::make_shared<CInventoryItem>(Carried("key"));
    // A second holder raises the use count to 2, and that count is the size field written first.
    const CInventoryItemPtr second = key;
    unit = Written([&](aSerializeUnit& u) { SerializeInventoryItemPtr(u, key); });
    aSerializeUnit two(aSerializeUnit::ModeWrite);
    uint32_t holders = 2;
    two.SerializeSize(holders);
    EXPECT_EQ(std::vector<uint8_t>(unit->GetData().begin(), unit->GetData().begin() + two.GetData().size()),
              two.GetData());
    // Any non-zero count reads one item, made when the pointer is empty.
    CInventoryItemPtr read;
    SerializeInventoryItemPtr(*unit, read);
    unit->Finish();
    ASSERT_NE(read, nullptr);
    EXPECT_EQ(read->GetName(), "key");
    // The item read into an empty pointer is new and has read as its only holder.
    EXPECT_EQ(read.use_count(), 1);
    unit->Rewind();
    CInventoryItemPtr kept = std::make_shared<CInventoryItem>();
    CInventoryItem* const before = kept.get();
    // Reading again into a pointer that already holds an item fills that same object instead of
    // making a new one.
    SerializeInventoryItemPtr(*unit, kept);
    unit->Finish();
    EXPECT_EQ(kept.get(), before);
    EXPECT_EQ(kept->GetName(), "key");
}

TEST_F(InventoryTest, DamagedItemsRaiseArchiveErrors)
{
    CInventoryItem key = Carried("key");
    const auto unit = Written([&](aSerializeUnit& u) { key.Serialize(u, 0); });
    // The written bytes are cut at 0, at 3 and one short of the end. Every truncated copy must
    // make Serialize throw an archive exception.
    for (size_t cut : {size_t(0), size_t(3), unit->GetData().size() - 1})
    {
        aSerializeUnit part(aSerializeUnit::ModeWrite);
        std::vector<uint8_t> bytes(unit->GetData().begin(), unit->GetData().begin() + cut);
        // The kept bytes are written raw. Finish and Rewind then leave the part ready to be read.
        part.SerializeBytes(bytes.data(), static_cast<int32_t>(bytes.size()));
        part.Finish();
        part.Rewind();
        CInventoryItem read;
        EXPECT_THROW(read.Serialize(part, 0), vorn::aSerialize::aSerializeException) << cut;
    }
}

TEST_F(InventoryTest, InventoryItemScriptClass)
{
    CLuaScript script;
    script.Init();
    lua_State* const L = script.GetState();
    CInventoryItem set = Carried("gem", 3);
    CInventoryItem coin = Carried("rock");
    script.SetGlobalObject(&set, "set");
    script.SetGlobalObject(&coin, "rock");
    // Counters set from Lua are truncated toward zero: 3.9 gives 3, which completes the set, and
    // -1.5 gives -1. A string or a missing argument raises bad argument. rock has no set size and
    // counts as completed.
    const LuaCase cases[] = {
        {"return set:GetName(), set:IsBasedOnISpyItem(), rock:IsBasedOnISpyItem()", "gem,true,false"},
        {"return set:IsTaskSetOfItems(), set:GetTaskSetOfItems(), set:GetCounterSetOfItems()", "true,3,1"},
        {"set:IncCounterSetOfItems() return set:GetCounterSetOfItems(), set:IsTaskSetOfItemsCompleted()",
         "2,false"},
        {"set:SetCounterSetOfItems(3.9) return set:GetCounterSetOfItems(), set:IsTaskSetOfItemsCompleted()",
         "3,true"},
        {"set:SetCounterSetOfItems(-1.5) return set:GetCounterSetOfItems()", "-1"},
        {"return rock:IsTaskSetOfItems(), rock:IsTaskSetOfItemsCompleted()", "false,true"},
        {"set:SetCounterSetOfItems('2')", "error: bad argument"},
        {"set:SetCounterSetOfItems()", "error: bad argument"},
        {"return set.GetName(rock)", "rock"},
        {"return set.GetName({})", "error: "},
        {"return getmetatable(set).__index == getmetatable(set)", "true"},
    };
    ExpectLuaCases(L, cases);
}

} // namespace
} // namespace qe::test
