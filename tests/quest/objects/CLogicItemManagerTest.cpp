/*
 * Tests CLogicItemManager as a room's list of logic items: building them from objects.ini and
 * items.ini, draw order and moves that can carry slave items, cloning under explicit and automatic
 * names, saving and restoring a room, item references in saves, and the guards against corrupt,
 * looping or oversized saves. The fixture registers MyItem and writes kObjects; Create writes an
 * optional items.ini, loads the room and creates the items. Several tests hand-write saves in the
 * manager's layout (clones, owner-slave links, draw list, picture manager, name counters) through
 * ChainSave or inline writers, and then read them with Serialize.
 */
#include "quest/objects/CLogicItemManager.h"
#include "quest/objects/CVizObjectManager.h"

#include "engine/core/serialize/SerializeStrings.h"
#include "engine/core/serialize/SerializeValues.h"
#include "engine/core/serialize/aSerializeException.h"
#include "tests/quest/objects/VizFixture.h"
#include "tests/support/SmallStack.h"

#include <limits>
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
    // Registers "MyItem" so that a Class=MyItem line in items.ini can make one.
    VORN_FACTORY_CLASS(MyItem, CLogicItem, "MyItem")
};

// door_hover and door_icon end up as state pictures of door rather than items; s_door and s2_door
// become door's shadow slaves; s_nothing has no owner to follow. That leaves eight items.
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

    // An empty string writes no items.ini, so every object then gets a default item.
    void Create(CLogicItemManager& into, const std::string& items)
    {
        if (!items.empty())
            Write("items.ini", items);
        LoadRoom();
        into.CreateRoomItems(kRoom);
    }

    // The item names in draw order, separated by spaces, so a whole order can be compared at once.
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
    // The [Door] section reaches door: door joins the group doors, and its shadow s2_door is
    // hidden. Having a section without Class, door stays a LogicItem, while coin, with no section,
    // takes MyItem from $DefaultItem$.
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
    // -1 is CONTROL_All, as the Lua test reads it.
    EXPECT_EQ(Get("door")->GetSlaveOwnerControl(0), -1);
    EXPECT_EQ(Get("door")->GetSlaveCount(), 2);
    EXPECT_FALSE(Get("s2_door")->IsVisible());
    EXPECT_EQ(Get("s_nothing")->GetOwnerItem(), nullptr);
    EXPECT_TRUE(Get("s_nothing")->IsVisible());
    EXPECT_EQ(manager.GetBackground(), Get("background"));
    EXPECT_EQ(manager.GetForegroundEffects(), nullptr);
    ASSERT_TRUE(manager.GetGroupItems("doors"));
    // Group members are listed in draw order.
    EXPECT_EQ(*manager.GetGroupItems("doors"), (CLogicItemManager::ItemList{Get("door"), Get("door_open")}));
    EXPECT_EQ(manager.GetGroupItems("none"), nullptr);
    EXPECT_EQ(manager.GetItem("nobody", true), nullptr);
    EXPECT_TRUE(Logged("qe::CLogicItemManager::GetItem(). Room Hall, cannot find item nobody"));
}

TEST_F(CLogicItemManagerTest, WithoutItemsIniEveryObjectGetsADefaultItem)
{
    Create(manager, "");
    // Eight items: the ten sections less the two state pictures; GetItemByNum takes 0 to 7, and
    // anything outside gives null.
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
    // (16, 16) lies in door, door_open and coin, and coin is drawn last of the three, so it is
    // hit; s_door (12 to 14) does not reach it.
    EXPECT_EQ(manager.GetItemAtPoint(Point(16, 16)), Get("coin"));
    EXPECT_EQ(manager.GetItemAtPoint(Point(300, 300)), nullptr);
    manager.MoveItemToBack(Get("coin"), false);
    // With coin sent to the back, door_open is now the last drawn item under the point.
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
    // An item this manager never made: the move is logged and refused.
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
    // The clone takes the source's name plus the suffix and goes in right after coin.
    CLogicItem* const x = manager.CloneItem(coin, "_x", false);
    ASSERT_TRUE(x);
    EXPECT_EQ(x->GetName(), "coin_x");
    EXPECT_EQ(Order(), "background door door_open s_door s2_door s_nothing coin coin_x lamp");
    // The same suffix again would repeat an existing name, so the clone is refused with a log
    // line.
    EXPECT_EQ(manager.CloneItem(coin, "_x", false), nullptr);
    EXPECT_TRUE(
        Logged("qe::CLogicItemManager::CloneItem(). Room Hall, error clone, item coin_x already exists!"));
    EXPECT_EQ(manager.CloneItem(nullptr, "_x", false), nullptr);
    EXPECT_TRUE(Logged("qe::CLogicItemManager::CloneItem(). Room Hall, error clone, original item is null!"));

    ASSERT_TRUE(manager.CloneItem(coin, "_2", false));
    // With the last argument true, this first call returns coin itself; later calls give coin_1
    // and then coin_3, passing over coin_2, which is taken.
    EXPECT_EQ(manager.CloneItemWithAutoName(coin, false, true), coin);
    EXPECT_EQ(manager.CloneItemWithAutoName(coin, false, true)->GetName(), "coin_1");
    EXPECT_EQ(manager.CloneItemWithAutoName(coin, false, true)->GetName(), "coin_3");
    CLogicItem* const lamp = Get("lamp");
    // With false, numbering starts at _0.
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
    // Gives the room's items.ini a section, so the restored manager must build from the same
    // files.
    Create(manager, "[door]\nTag=d\n");
    // Auto-named coin_0, whose clone, position, tag and draw place must all survive the save.
    CLogicItem* const coin = manager.CloneItemWithAutoName(Get("coin"), false, false);
    ASSERT_TRUE(coin);
    coin->SetPosition(aVector2(60, 70));
    coin->SetTag("moved");
    manager.MoveItemToBack(coin, false);
    // A link that the room's files do not make, so it can only come back from the save.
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
    // The restored manager first builds from the room's files and then reads the save over them,
    // recreating coin_0, its place and the new link.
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
    // Both managers make the same number of draw calls for one frame.
    EXPECT_EQ(calls(restored), calls(manager));
    // The counters came back too.
    EXPECT_EQ(restored.CloneItemWithAutoName(restored.GetItem("coin", true), false, false)->GetName(),
              "coin_1");
}

TEST_F(CLogicItemManagerTest, AnItemTheRoomGainedSinceTheSaveIsStillDrawn)
{
    Create(manager, "");
    manager.MoveItemToBack(Get("lamp"), false);
    // The save is taken before the room gains gem, with lamp moved to the back.
    auto unit = Written([&](aSerializeUnit& out) { out.SerializeChild(manager); });

    // The room's files now hold gem after coin.
    std::string objects = kObjects;
    objects.insert(objects.find("[lamp]"), "[gem]\nClass=rectangle\nPosition=70 70\nSize=5 5\n");
    Write("objects.ini", objects);
    CLogicItemManager restored;
    Create(restored, "");
    ASSERT_EQ(Order(restored), "background door door_open s_door s2_door s_nothing coin gem lamp");
    unit->SerializeChild(restored);
    // Saved items take their saved order, with lamp first, while gem, absent from the save, keeps
    // its place after coin.
    EXPECT_EQ(Order(restored), "lamp background door door_open s_door s2_door s_nothing coin gem");
}

TEST_F(CLogicItemManagerTest, ItemReferencesCheckTheirMarkerAndReadANameGoneAsNone)
{
    Create(manager, "");
    // Writes, in order: a required reference to lamp, a null one, two hand-made references to
    // "ghost" with marker 76, and 77 where a marker belongs.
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
    // Read with no manager being read, lamp's name is not found; not being required, it reads as
    // null.
    CLogicItemManager::SerializeItemRef(*unit, item, false);
    EXPECT_EQ(item, nullptr);
    auto again = Written([&](aSerializeUnit& out) { out.SerializeChild(manager); });
    // After this read of manager's own save, references resolve against manager's items, as the
    // reads below show.
    again->SerializeChild(manager);
    // Back to the start, to read the same references again in order.
    unit->Rewind();
    CLogicItemManager::SerializeItemRef(*unit, item, true);
    EXPECT_EQ(item, Get("lamp"));
    CLogicItemManager::SerializeItemRef(*unit, item, true);
    EXPECT_EQ(item, nullptr);
    // The first ghost reference, not required, reads as null.
    CLogicItemManager::SerializeItemRef(*unit, item, false);
    EXPECT_EQ(item, nullptr);
    // A name the room no longer has (an update took it away) reads as none, with
    // a line, where the reference is required too: the rest of the save comes back.
    item = Get("lamp");
    CLogicItemManager::SerializeItemRef(*unit, item, true);
    EXPECT_EQ(item, nullptr);
    EXPECT_TRUE(Logged("qe::CLogicItemManager::Serialize(). Room Hall, the saved item \"ghost\" is no longer "
                       "in the game data: read without it"));
    try
    {
        CLogicItemManager::SerializeItemRef(*unit, item, true);
        ADD_FAILURE() << "no exception";
    }
    catch (const aSerializeException& e)
    {
        // The bad marker throws with code 4.
        EXPECT_EQ(e.GetCode(), 4);
    }
}

TEST_F(CLogicItemManagerTest, CorruptSavesAreRefusedBeforeSizing)
{
    // The save holds one clone "co" of source "coin", an empty unnamed child, and then an owner
    // count of 0x7FFFFFFF.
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
    // The failing read adds no item: the eight room items remain.
    EXPECT_EQ(manager.GetItemCount(), 8);
}

// A saved manager of the room's items plus chain clones coin_1 .. coin_n of coin,
// each the slave of the one before (coin_1 of coin), drawn after the room's items.
std::unique_ptr<aSerializeUnit> ChainSave(CLogicItemManager& fresh, const int n, const int32_t counter = 0)
{
    using namespace vorn::aSerialize;
    // Layout written: clone count, then each clone's name, its source and coin's state in an
    // unnamed child; link count, then each owner, one slave and its control mask; the draw list as
    // marker and name; fresh's picture manager; then the name counters.
    CLogicItem* const coin = fresh.GetItem("coin", true);
    // Index 0 is coin itself, so link i runs from name(i) to name(i + 1): coin owns coin_1, coin_1
    // owns coin_2, and so on.
    const auto name = [](int i) { return i == 0 ? std::string("coin") : "coin_" + std::to_string(i); };
    return Written(
        [&](aSerializeUnit& out)
        {
            uint32_t count = static_cast<uint32_t>(n);
            out.SerializeSize(count);
            for (int i = 1; i <= n; ++i)
            {
                std::string item = name(i);
                std::string source = "coin";
                SerializeString(out, item);
                SerializeString(out, source);
                SerializeInUnnamedChild(out, [coin](aSerializeUnit& child) { coin->Serialize(child, 0); });
            }
            uint32_t owners = static_cast<uint32_t>(n);
            out.SerializeSize(owners);
            for (int i = 0; i < n; ++i)
            {
                std::string owner = name(i);
                std::string slave = name(i + 1);
                uint32_t one = 1;
                int32_t mask = CLogicItem::CONTROL_All;
                SerializeString(out, owner);
                out.SerializeSize(one);
                SerializeString(out, slave);
                SerializeInteger(out, mask);
            }
            // fresh's own order, followed by the clones in chain order.
            std::vector<std::string> drawn;
            for (const CLogicItem* item : fresh.GetDrawList())
                drawn.push_back(item->GetName());
            for (int i = 1; i <= n; ++i)
                drawn.push_back(name(i));
            uint32_t m = static_cast<uint32_t>(drawn.size());
            out.SerializeSize(m);
            for (std::string& entry : drawn)
            {
                int32_t marker = 76;
                SerializeInteger(out, marker);
                SerializeString(out, entry);
            }
            out.SerializeChild(fresh.GetVizObjectManager());
            // A counter entry for coin is written only when counter is non-zero.
            uint32_t counters = counter != 0 ? 1 : 0;
            out.SerializeSize(counters);
            if (counters != 0)
            {
                int32_t marker = 76;
                std::string item = "coin";
                int32_t value = counter;
                SerializeInteger(out, marker);
                SerializeString(out, item);
                SerializeInteger(out, value);
            }
        });
}

TEST_F(CLogicItemManagerTest, AVeryLongChainOfSlavesLoadsAndIsWalkedWithoutRecursion)
{
    // On a 64 KiB stack a walk that recurses once per link overflows well before the
    // end of the chain, even with the smallest frames a build gives it. The chain and
    // its clones stay within the objects a room may hold.
    constexpr int kChain = 2000;
    constexpr size_t kStack = 64 * 1024;
    const std::string last = "coin_" + std::to_string(kChain);
    const std::string before = "coin_" + std::to_string(kChain - 1);
    Create(manager, "");
    CLogicItemManager fresh;
    fresh.CreateRoomItems(kRoom);
    auto unit = ChainSave(fresh, kChain);
    // manager, not fresh, reads the save; fresh only supplied the room's items and their state.
    manager.Serialize(*unit, 0);
    EXPECT_NO_THROW(unit->Finish());
    CLogicItem* const coin = Get("coin");
    ASSERT_TRUE(Get(last));
    EXPECT_EQ(Get(last)->GetOwnerItem(), Get(before));

    // Every call in the lambda walks the whole chain and must finish inside kStack; ran reports
    // whether the lambda ran.
    const bool ran = vorn::test::RunOnSmallStack(
        kStack,
        [&]
        {
            EXPECT_TRUE(coin->ControlsItem(Get(last)));
            EXPECT_FALSE(Get(last)->ControlsItem(coin));
            // A loop is refused at the far end too.
            EXPECT_FALSE(Get(last)->AddSlaveItem(coin, CLogicItem::CONTROL_All));

            // Visibility and position spread down all 2000 links: moving coin 5 to the right moves
            // coin_2000 by 5 too.
            coin->SetVisible(false);
            EXPECT_FALSE(Get(last)->IsVisible());
            coin->SetColor(aColor(1, 0, 0, 1));
            const aVector2 was = Get(last)->GetPosition();
            coin->SetPosition(coin->GetPosition() + aVector2(5, 0));
            EXPECT_EQ(Get(last)->GetPosition(), was + aVector2(5, 0));

            // With slaves, coin and its 2000-link chain take indices 0 to 2000, and background
            // follows at 2001.
            manager.MoveItemToBack(coin, true);
            EXPECT_EQ(manager.GetItemByNum(0), coin);
            EXPECT_EQ(manager.GetItemByNum(kChain), Get(last));
            EXPECT_EQ(manager.GetItemByNum(kChain + 1), Get("background"));

            CLogicItem* const clone = manager.CloneItem(coin, "_c", true);
            ASSERT_TRUE(clone);
            // 8 room items plus 2000 chain clones is 2008 (kChain + 1 + 7); cloning coin with its
            // slaves adds 2001 more, giving 4009.
            EXPECT_EQ(manager.GetItemCount(), 2 * (kChain + 1) + 7);
            ASSERT_TRUE(Get(last + "_c"));
            EXPECT_EQ(Get(last + "_c")->GetOwnerItem(), Get(before + "_c"));
            // The clone goes in right after coin itself, ahead of coin's own slaves.
            EXPECT_EQ(manager.GetItemByNum(1), clone);
        });
    EXPECT_TRUE(ran);
}

TEST_F(CLogicItemManagerTest, LoopsInASavesSlaveLinksAreCutWithALogLine)
{
    Create(manager, "");
    using namespace vorn::aSerialize;
    // lamp owns coin, coin owns lamp: the second link would close a loop.
    auto unit = Written(
        [&](aSerializeUnit& out)
        {
            // No clones, two links, an empty draw list, an empty picture manager and no counters.
            uint32_t none = 0;
            out.SerializeSize(none);
            uint32_t owners = 2;
            out.SerializeSize(owners);
            for (const auto& link : {std::make_pair("lamp", "coin"), std::make_pair("coin", "lamp")})
            {
                std::string owner = link.first;
                std::string slave = link.second;
                uint32_t one = 1;
                int32_t mask = CLogicItem::CONTROL_All;
                SerializeString(out, owner);
                out.SerializeSize(one);
                SerializeString(out, slave);
                SerializeInteger(out, mask);
            }
            out.SerializeSize(none);
            CLogicItemManager fresh;
            out.SerializeChild(fresh.GetVizObjectManager());
            out.SerializeSize(none);
        });
    manager.Serialize(*unit, 0);
    CLogicItem* const lamp = Get("lamp");
    CLogicItem* const coin = Get("coin");
    // The second link is refused with a log line, so exactly one of the two ends controls the
    // other.
    EXPECT_TRUE(Logged("cannot be a slave of"));
    EXPECT_NE(lamp->ControlsItem(coin), coin->ControlsItem(lamp));
    // Visibility is then set from each end; the test only needs these calls to return.
    lamp->SetVisible(false);
    coin->SetVisible(true);
}

TEST_F(CLogicItemManagerTest, ACounterAtTheTopOfItsRangeGivesOneLastCloneThenNone)
{
    Create(manager, "");
    CLogicItemManager fresh;
    fresh.CreateRoomItems(kRoom);
    // One chain clone coin_1 plus coin's counter at the top of int32_t.
    auto unit = ChainSave(fresh, 1, std::numeric_limits<int32_t>::max());
    manager.Serialize(*unit, 0);
    CLogicItem* const coin = Get("coin");
    CLogicItem* const top = manager.CloneItemWithAutoName(coin, false, false);
    ASSERT_TRUE(top);
    // The counter's own value is still handed out once; the next call has no number left and is
    // refused with the log line.
    EXPECT_EQ(top->GetName(), "coin_2147483647");
    EXPECT_EQ(manager.CloneItemWithAutoName(coin, false, false), nullptr);
    EXPECT_TRUE(Logged("qe::CLogicItemManager::CloneItemWithAutoName(). Room Hall, error clone, no free number "
                       "left for item coin"));
    // Saved and read again, the counter stays where it stopped.
    auto again = Written([&](aSerializeUnit& out) { manager.Serialize(out, 0); });
    // Reading its own save back leaves the spent counter in place.
    manager.Serialize(*again, 0);
    EXPECT_EQ(manager.CloneItemWithAutoName(coin, false, false), nullptr);
}

TEST_F(CLogicItemManagerTest, AFailedReadRemovesTheClonesItMade)
{
    Create(manager, "");
    CLogicItemManager fresh;
    fresh.CreateRoomItems(kRoom);
    // Made now, to be read after the failing one.
    auto good = ChainSave(fresh, 3);
    // Items, then a count of links no save can hold.
    auto cut = Written(
        [&](aSerializeUnit& out)
        {
            using namespace vorn::aSerialize;
            CLogicItem* const coin = fresh.GetItem("coin", true);
            uint32_t count = 2;
            out.SerializeSize(count);
            // Two clones, then a link count the reader refuses, so the read fails after both
            // clones are made.
            for (std::string item : {"coin_1", "coin_x"})
            {
                std::string source = "coin";
                SerializeString(out, item);
                SerializeString(out, source);
                SerializeInUnnamedChild(out, [coin](aSerializeUnit& child) { coin->Serialize(child, 0); });
            }
            uint32_t owners = 0x7FFFFFFF;
            out.SerializeSize(owners);
        });
    const std::string order = Order();
    EXPECT_THROW(manager.Serialize(*cut, 0), aSerializeException);
    EXPECT_FALSE(manager.IsItemExisting("coin_1"));
    EXPECT_FALSE(manager.IsItemExisting("coin_x"));
    // coin_x's picture is removed along with the item, and the draw order is as before.
    EXPECT_EQ(manager.GetVizObjectManager().GetObjectA("coin_x", false), nullptr);
    EXPECT_EQ(Order(), order);
    // The names are free again: a good read makes them with their pictures.
    manager.Serialize(*good, 0);
    ASSERT_TRUE(Get("coin_1"));
    EXPECT_TRUE(Get("coin_1")->GetVizObject(CLogicItem::STATE_Normal));
}

// Clones count toward the room's objects as its files' lines do: in the game a room
// hook that cloned its full-room picture 1,000 times a frame made frames of 6 s of
// drawing at 1,000 clones and 25 s at 4,000, outside every script's bound.
TEST_F(CLogicItemManagerTest, ClonesStopAtTheRoomsObjectBound)
{
    Create(manager, "");
    CLogicItem* const coin = Get("coin");
    for (size_t i = 0; i < kMaxRoomObjects + 10; ++i)
        manager.CloneItemWithAutoName(coin, false, false);
    // The items end within the bound and within 10 of it, and the picture manager within one more
    // than the bound.
    EXPECT_LE(static_cast<size_t>(manager.GetItemCount()), kMaxRoomObjects);
    EXPECT_LE(manager.GetVizObjectManager().GetObjects().size(), kMaxRoomObjects + 1);
    EXPECT_GT(static_cast<size_t>(manager.GetItemCount()), kMaxRoomObjects - 10);
    // Past the bound a clone is refused whole, told once a call.
    EXPECT_EQ(manager.CloneItem(Get("door"), "_x", true), nullptr);
    EXPECT_FALSE(manager.IsItemExisting("door_x"));
    EXPECT_TRUE(Logged("objects a room may hold"));
}

} // namespace
} // namespace qe::test
