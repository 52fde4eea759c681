#include "quest/objects/CLogicItemManager.h"

#include "engine/core/serialize/SerializeStrings.h"
#include "engine/core/serialize/SerializeValues.h"
#include "engine/core/serialize/aSerializeException.h"
#include "tests/quest/objects/VizFixture.h"

#include <memory>
#include <string>
#include <vector>

namespace qe::test
{
namespace
{

using vorn::aSerialize::aSerializeException;

// An item class of the game, made by name from "items.ini".
class MyItem : public CLogicItem
{
    VORN_FACTORY_CLASS(MyItem, CLogicItem, "MyItem")
};

const char* const kObjects = "[background]\nClass=rectangle\nPosition=0 0\nSize=200 200\n"
                             "[door]\nClass=rectangle\nPosition=10 10\nSize=20 20\n"
                             "[door_hover]\nClass=rectangle\nPosition=10 10\nSize=20 20\n"
                             "[door_icon]\nClass=rectangle\nPosition=0 0\nSize=8 8\n"
                             "[door_open]\nClass=rectangle\nPosition=10 10\nSize=20 20\n"
                             "[s_door]\nClass=rectangle\nPosition=12 12\nSize=2 2\n"
                             "[s2_door]\nClass=rectangle\nPosition=14 14\nSize=2 2\n"
                             "[s_nothing]\nClass=rectangle\nPosition=90 90\nSize=2 2\n"
                             "[coin]\nClass=rectangle\nPosition=15 15\nSize=10 10\n"
                             "[lamp]\nClass=rectangle\nPosition=50 50\nSize=5 5\n";

class CLogicItemManagerTest : public VizTest
{
protected:
    CLogicItemManagerTest()
    {
        MyItem::RegisterInFactory();
        Write("objects.ini", kObjects);
    }

    void Create(CLogicItemManager& into, const std::string& items)
    {
        if (!items.empty())
            Write("items.ini", items);
        LoadRoom();
        into.CreateRoomItems(kRoom);
    }

    std::string Order(const CLogicItemManager& from) const
    {
        std::string out;
        for (const CLogicItem* item : from.GetDrawList())
            out += (out.empty() ? "" : " ") + item->GetName();
        return out;
    }
    std::string Order() const { return Order(manager); }
    CLogicItem* Get(const std::string& name) const { return manager.GetItem(name, true); }

    CLogicItemManager manager;
};

TEST_F(CLogicItemManagerTest, ItemsComeFromObjectsAndItemsIni)
{
    Create(manager, "[$DefaultItem$]\nClass=MyItem\n[Door]\nVisible=0\nISpyGroup=doors\n[lamp]\nClass=Lamp\n"
                    "[door_open]\nISpyGroup=doors\n");
    EXPECT_EQ(manager.GetSectionName(), "<LogicItemManager: Hall>");
    // State pictures are no items; lamp's class is unknown.
    EXPECT_EQ(Order(), "background door door_open s_door s2_door s_nothing coin");
    EXPECT_TRUE(
        Logged("qe::CLogicItemManager::CreateRoomItems(). Room Hall, not find class Lamp for item lamp"));
    EXPECT_EQ(Get("coin")->GetTypeName(), "MyItem");
    EXPECT_EQ(Get("door")->GetTypeName(), "LogicItem");
    EXPECT_EQ(Get("door")->GetVizObject(CLogicItem::STATE_Icon)->GetName(), "door_icon");
    // Shadows follow their owner and are hidden with it; s_nothing stays free.
    EXPECT_EQ(Get("s_door")->GetOwnerItem(), Get("door"));
    EXPECT_EQ(Get("door")->GetSlaveOwnerControl(0), -1);
    EXPECT_EQ(Get("door")->GetSlaveCount(), 2);
    EXPECT_FALSE(Get("s2_door")->IsVisible());
    EXPECT_EQ(Get("s_nothing")->GetOwnerItem(), nullptr);
    EXPECT_TRUE(Get("s_nothing")->IsVisible());
    EXPECT_EQ(manager.GetBackground(), Get("background"));
    EXPECT_EQ(manager.GetForegroundEffects(), nullptr);
    ASSERT_TRUE(manager.GetGroupItems("doors"));
    EXPECT_EQ(*manager.GetGroupItems("doors"), (CLogicItemManager::ItemList{Get("door"), Get("door_open")}));
    EXPECT_EQ(manager.GetGroupItems("none"), nullptr);
    EXPECT_EQ(manager.GetItem("nobody", true), nullptr);
    EXPECT_TRUE(Logged("qe::CLogicItemManager::GetItem(). Room Hall, cannot find item nobody"));
}

TEST_F(CLogicItemManagerTest, WithoutItemsIniEveryObjectGetsADefaultItem)
{
    Create(manager, "");
    EXPECT_EQ(manager.GetItemCount(), 8);
    EXPECT_EQ(Get("lamp")->GetTypeName(), "LogicItem");
    EXPECT_EQ(manager.GetItemByNum(8), nullptr);
    EXPECT_EQ(manager.GetItemByNum(-1), nullptr);
    EXPECT_EQ(manager.GetFirstItem(), Get("background"));
    EXPECT_EQ(manager.GetLastItem(), Get("lamp"));
}

TEST_F(CLogicItemManagerTest, TheItemDrawnLastIsHitAndMovesKeepSlavesBehindTheirOwner)
{
    Create(manager, "");
    EXPECT_EQ(manager.GetItemAtPoint(Point(16, 16)), Get("coin"));
    EXPECT_EQ(manager.GetItemAtPoint(Point(300, 300)), nullptr);
    manager.MoveItemToBack(Get("coin"), false);
    EXPECT_EQ(manager.GetItemAtPoint(Point(16, 16)), Get("door_open"));
    EXPECT_EQ(Order(), "coin background door door_open s_door s2_door s_nothing lamp");

    const struct
    {
        const char* move;
        const char* order;
    } steps[] = {
        {"front door slaves", "coin background door_open s_nothing lamp door s_door s2_door"},
        {"after door door", "coin background door_open s_nothing lamp door s_door s2_door"},
        {"after door coin slaves", "coin door s_door s2_door background door_open s_nothing lamp"},
        {"before lamp coin", "door s_door s2_door background door_open s_nothing coin lamp"},
        {"back door", "door s_door s2_door background door_open s_nothing coin lamp"},
        {"front door", "s_door s2_door background door_open s_nothing coin lamp door"},
        {"before door lamp", "s_door s2_door background door_open s_nothing coin door lamp"},
        {"after null", "s_door s2_door background door_open s_nothing coin door lamp"},
    };
    for (const auto& step : steps)
    {
        const std::string move = step.move;
        if (move == "front door slaves")
            manager.MoveItemToFront(Get("door"), true);
        else if (move == "after door door")
            manager.MoveItemAfter(Get("door"), Get("door"), true);
        else if (move == "after door coin slaves")
            manager.MoveItemAfter(Get("door"), Get("coin"), true);
        else if (move == "before lamp coin")
            manager.MoveItemBefore(Get("coin"), Get("lamp"), false);
        else if (move == "back door")
            manager.MoveItemToBack(Get("door"), false);
        else if (move == "front door")
            manager.MoveItemToFront(Get("door"), false);
        else if (move == "before door lamp")
            manager.MoveItemBefore(Get("door"), Get("lamp"), false);
        else if (move == "after null")
            manager.MoveItemAfter(nullptr, Get("lamp"), false);
        EXPECT_EQ(Order(), step.order) << step.move;
    }
    EXPECT_TRUE(Logged("qe::CLogicItemManager::MoveItemAfter(). Room Hall, error, move item is null!"));
    CLogicItem stranger("stranger");
    manager.MoveItemToFront(&stranger, false);
    EXPECT_TRUE(
        Logged("qe::CLogicItemManager::PCreateListBasedOnItemAndItsSlaves(). Room Hall, (). Item stranger "
               "not registered in this manager!"));
}

TEST_F(CLogicItemManagerTest, ClonesGoRightAfterTheirSourceUnderFreeNames)
{
    Create(manager, "");
    CLogicItem* const coin = Get("coin");
    CLogicItem* const x = manager.CloneItem(coin, "_x", false);
    ASSERT_TRUE(x);
    EXPECT_EQ(x->GetName(), "coin_x");
    EXPECT_EQ(Order(), "background door door_open s_door s2_door s_nothing coin coin_x lamp");
    EXPECT_EQ(manager.CloneItem(coin, "_x", false), nullptr);
    EXPECT_TRUE(
        Logged("qe::CLogicItemManager::CloneItem(). Room Hall, error clone, item coin_x already exists!"));
    EXPECT_EQ(manager.CloneItem(nullptr, "_x", false), nullptr);
    EXPECT_TRUE(Logged("qe::CLogicItemManager::CloneItem(). Room Hall, error clone, original item is null!"));

    ASSERT_TRUE(manager.CloneItem(coin, "_2", false));
    EXPECT_EQ(manager.CloneItemWithAutoName(coin, false, true), coin);
    EXPECT_EQ(manager.CloneItemWithAutoName(coin, false, true)->GetName(), "coin_1");
    EXPECT_EQ(manager.CloneItemWithAutoName(coin, false, true)->GetName(), "coin_3");
    CLogicItem* const lamp = Get("lamp");
    EXPECT_EQ(manager.CloneItemWithAutoName(lamp, false, false)->GetName(), "lamp_0");
    EXPECT_EQ(manager.CloneItemWithAutoName(nullptr, false, false), nullptr);

    // With slaves: the owner's clone gets clones of its slaves.
    CLogicItem* const door = manager.CloneItem(Get("door"), "_c", true);
    ASSERT_TRUE(door);
    EXPECT_EQ(door->GetSlaveCount(), 2);
    EXPECT_EQ(Get("s_door_c")->GetOwnerItem(), door);
    EXPECT_EQ(Get("s_door_c")->GetSourceName(), "s_door");
}

TEST_F(CLogicItemManagerTest, ARoomWithClonesMovesAndSlavesRestoresIntoAFreshOne)
{
    Create(manager, "[door]\nTag=d\n");
    CLogicItem* const coin = manager.CloneItemWithAutoName(Get("coin"), false, false);
    ASSERT_TRUE(coin);
    coin->SetPosition(aVector2(60, 70));
    coin->SetTag("moved");
    manager.MoveItemToBack(coin, false);
    Get("lamp")->AddSlaveItem(Get("s_nothing"), CLogicItem::CONTROL_Color);
    const auto drawn = [](CLogicItemManager& m)
    {
        std::vector<std::string> out;
        for (const CLogicItem* item : m.GetDrawList())
            out.push_back(item->GetName() + "@" + std::to_string(int(item->GetPosition().x)));
        return out;
    };
    auto unit = Written([&](aSerializeUnit& out) { out.SerializeChild(manager); });

    CLogicItemManager restored;
    restored.CreateRoomItems(kRoom);
    unit->SerializeChild(restored);
    EXPECT_NO_THROW(unit->Finish());
    EXPECT_EQ(drawn(restored), drawn(manager));
    CLogicItem* const again = restored.GetItem("coin_0", true);
    ASSERT_TRUE(again);
    EXPECT_EQ(again->GetTag(), "moved");
    EXPECT_EQ(again->GetSourceName(), "coin");
    EXPECT_EQ(restored.GetItem("s_nothing", true)->GetOwnerItem(), restored.GetItem("lamp", true));

    // The same recorded frame from both.
    const auto calls = [&](CLogicItemManager& m)
    {
        return Recorded([&] { m.Render(1.0f); },
                        {HeadlessOp::DrawPrimitive, HeadlessOp::DrawIndexedPrimitive})
            .size();
    };
    EXPECT_EQ(calls(restored), calls(manager));
    // The counters came back too.
    EXPECT_EQ(restored.CloneItemWithAutoName(restored.GetItem("coin", true), false, false)->GetName(),
              "coin_1");
}

TEST_F(CLogicItemManagerTest, ItemReferencesCheckTheirMarkerAndRequiredNames)
{
    Create(manager, "");
    auto unit = Written(
        [&](aSerializeUnit& out)
        {
            CLogicItem* lamp = Get("lamp");
            CLogicItem* none = nullptr;
            int32_t bad = 77;
            std::string name = "ghost";
            int32_t marker = 76;
            CLogicItemManager::SerializeItemRef(out, lamp, true);
            CLogicItemManager::SerializeItemRef(out, none, true);
            vorn::aSerialize::SerializeInteger(out, marker);
            vorn::aSerialize::SerializeString(out, name);
            vorn::aSerialize::SerializeInteger(out, marker);
            vorn::aSerialize::SerializeString(out, name);
            vorn::aSerialize::SerializeInteger(out, bad);
        });
    // No manager being read yet: names are not found.
    {
        CLogicItemManager other;
        auto empty = Written([&](aSerializeUnit& out) { out.SerializeChild(other); });
        empty->SerializeChild(other);
    }
    CLogicItem* item = nullptr;
    CLogicItemManager::SerializeItemRef(*unit, item, false);
    EXPECT_EQ(item, nullptr);
    auto again = Written([&](aSerializeUnit& out) { out.SerializeChild(manager); });
    again->SerializeChild(manager);
    unit->Rewind();
    CLogicItemManager::SerializeItemRef(*unit, item, true);
    EXPECT_EQ(item, Get("lamp"));
    CLogicItemManager::SerializeItemRef(*unit, item, true);
    EXPECT_EQ(item, nullptr);
    CLogicItemManager::SerializeItemRef(*unit, item, false);
    EXPECT_EQ(item, nullptr);
    try
    {
        CLogicItemManager::SerializeItemRef(*unit, item, true);
        ADD_FAILURE() << "no exception";
    }
    catch (const aSerializeException& e)
    {
        EXPECT_EQ(e.GetCode(), 11);
        EXPECT_EQ(e.GetText(), L"ghost");
    }
    try
    {
        CLogicItemManager::SerializeItemRef(*unit, item, true);
        ADD_FAILURE() << "no exception";
    }
    catch (const aSerializeException& e)
    {
        EXPECT_EQ(e.GetCode(), 4);
    }
}

TEST_F(CLogicItemManagerTest, CorruptSavesAreRefusedBeforeSizing)
{
    Create(manager, "");
    // A stored name shorter than its source's is no clone; a huge count is refused.
    auto unit = Written(
        [&](aSerializeUnit& out)
        {
            uint32_t count = 1;
            std::string name = "co";
            std::string source = "coin";
            out.SerializeSize(count);
            vorn::aSerialize::SerializeString(out, name);
            vorn::aSerialize::SerializeString(out, source);
            SerializeInUnnamedChild(out, [](aSerializeUnit&) {});
            uint32_t owners = 0x7FFFFFFF;
            out.SerializeSize(owners);
        });
    EXPECT_THROW(manager.Serialize(*unit, 0), aSerializeException);
    EXPECT_TRUE(Logged("qe::CLogicItemManager::Serialize(). Room Hall, cannot restore item co"));
    EXPECT_EQ(manager.GetItemCount(), 8);
}

} // namespace
} // namespace qe::test
