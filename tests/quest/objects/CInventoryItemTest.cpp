#include "quest/objects/CInventoryItem.h"

#include "engine/core/serialize/SerializeStrings.h"
#include "engine/core/serialize/SerializeValues.h"
#include "engine/core/serialize/aSerializeUnit.h"
#include "quest/objects/CLogicItem.h"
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
    SplitLog log;
    CInventoryItem item;
    EXPECT_EQ(item.GetKind(), CInventoryItem::KIND_Icon);
    EXPECT_FALSE(item.Create(nullptr, 0));
    EXPECT_TRUE(log.Has("qe::CInventoryItem::Create(). Invalid call, parameter 'basedOnItem' is NULL!"));

    const CLogicItem logic("lamp");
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
    vorn::test::RegisterClassesUpToQuest();
    const std::unique_ptr<CLogicItem> item(CLogicItem::Create("LogicItem"));
    ASSERT_NE(item, nullptr);
    EXPECT_EQ(item->GetTypeName(), "LogicItem");
    EXPECT_EQ(item->GetName(), "");
}

TEST(CInventoryItemTest, ItemsReadBackWhatTheyWrote)
{
    SplitLog log;
    const CLogicItem logic("lamp");
    CInventoryItem item(&logic);
    item.SetKind(CInventoryItem::KIND_Cursor);
    aSerializeUnit unit(aSerializeUnit::ModeWrite);
    item.Serialize(unit, 0);
    unit.Rewind();
    CInventoryItem copy;
    copy.Serialize(unit, 0);
    unit.Finish();
    EXPECT_EQ(copy.GetName(), "lamp");
    EXPECT_EQ(copy.GetTextId(), "lamp");
    EXPECT_EQ(copy.GetKind(), CInventoryItem::KIND_Cursor);

    // A separate cursor picture that is empty reads as well.
    aSerializeUnit other(aSerializeUnit::ModeWrite);
    std::string name = "coin";
    vorn::aSerialize::SerializeString(other, name);
    vorn::aSerialize::SerializeString(other, name);
    int32_t kind = 1;
    vorn::aSerialize::SerializeInteger(other, kind);
    uint32_t none = 0;
    other.SerializeSize(none);
    bool samePicture = false;
    vorn::aSerialize::SerializeBool(other, samePicture);
    other.SerializeSize(none);
    int32_t setSize = 4;
    int32_t counter = 2;
    bool ISpy = true;
    vorn::aSerialize::SerializeInteger(other, setSize);
    vorn::aSerialize::SerializeInteger(other, counter);
    vorn::aSerialize::SerializeBool(other, ISpy);
    other.Rewind();
    copy.Serialize(other, 0);
    other.Finish();
    EXPECT_EQ(copy.GetName(), "coin");
    EXPECT_EQ(copy.GetKind(), CInventoryItem::KIND_Icon);
    EXPECT_EQ(copy.GetTaskSetOfItems(), 4);
    EXPECT_EQ(copy.GetCounterSetOfItems(), 2);
    EXPECT_TRUE(copy.IsBasedOnISpyItem());
}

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
