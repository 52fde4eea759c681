/*
 * Tests the factory and the saved form of item pick animations through a small subclass registered
 * as "TestPick". The fixture loads the room "Hall" through a room manager and prepares a rectangle
 * picture named "box" and an inventory item, which each test passes to CItemPickAnimBase::Create.
 * The tests check that Create accepts only exact registered names, gives the animation its own
 * copy of the picture and starts it once, and that the base class is a finished no-op. They also
 * check that the saved form puts the common fields in an unnamed child ahead of the subclass's
 * own, and that a factory load restores every field but needs the room to still be loaded.
 */
#include "quest/objects/CItemPickAnimBase.h"

#include "engine/core/serialize/SerializeFactoryObject.h"
#include "engine/core/serialize/SerializeStrings.h"
#include "engine/core/serialize/SerializeValues.h"
#include "engine/core/serialize/aSerializeException.h"
#include "engine/core/serialize/aSerializeUnit.h"
#include "quest/objects/CInventoryItem.h"
#include "quest/script/CGameDataStore.h"
#include "quest/script/CQeSetup.h"
#include "quest/world/CRoomBase.h"
#include "quest/world/CRoomManager.h"
#include "tests/engine/core/fs/TestFileSystem.h"
#include "tests/support/ArchiveBytes.h"
#include "tests/support/ClassesUpToQuest.h"
#include "tests/support/SplitLog.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace qe::test
{
namespace
{

using vorn::aVector2;
using vorn::aFileSystem::aPath;
using vorn::aSerialize::aSerializeException;
using vorn::aSerialize::aSerializeUnit;
using vorn::test::Concat;
using vorn::test::SizeField;
using vorn::test::StringField;

// A game animation: the common part first, then a field of its own.
class TestPick : public CItemPickAnimBase
{
    // Registers the factory name "TestPick", which both Create and SerializeFactoryObject look up;
    // the first test shows the lookup is case-sensitive.
    VORN_FACTORY_CLASS(TestPick, CItemPickAnimBase, "TestPick")

public:
    // The common part goes first through PSerializeBaseChild, and then progress as an integer; the
    // layout test checks exactly this order, with the child holding the base fields and the parent
    // data holding only progress.
    void Serialize(aSerializeUnit& unit, uint8_t /*version*/) override
    {
        PSerializeBaseChild(unit);
        vorn::aSerialize::SerializeInteger(unit, progress);
    }
    // Counts calls and records the item name seen at that moment, so the tests can see that Create
    // calls Start after setting the name and that a factory load does not call it.
    void Start() override
    {
        ++starts;
        nameAtStart = GetItemName();
    }

    // Only progress is saved; starts and nameAtStart are probes that a load leaves at their
    // defaults.
    int32_t progress = 0;
    int starts = 0;
    std::string nameAtStart;
};

// The room "Hall" loaded by the chapter's room manager, which saved pick
// animations name.
class CItemPickAnimBaseTest : public ::testing::Test
{
protected:
    // Order matters here: the classes must be registered before any Create or factory load can
    // find "TestPick", and the gamedata assign and room.ini must exist before the chapter is set
    // and "Hall" is queued; StartPendingRooms then lets GetRoom return it.
    CItemPickAnimBaseTest()
    {
        vorn::test::RegisterClassesUpToQuest();
        TestPick::RegisterInFactory();
        files.core.SetAssign(L"gamedata", aPath(L"testdir:data"));
        files.dir.Write("data/_Locations/Village/Hall/room.ini", "[Room]\nClass=RoomBase\n");
        rooms.SetChapter(aPath(L"gamedata:_Chapters\\One"), &globalStore, &chapterStore, nullptr,
                         vorn::Rect{0, 0, 1024, 768});
        EXPECT_TRUE(rooms.AddTaskToLoadRoom("Hall", true));
        rooms.StartPendingRooms();
        room = rooms.GetRoom("Hall", true);
        picture.reset(CVizObject::Create("rectangle"));
        picture->SetName("box");
        picture->SetPosition(aVector2(7, 8));
        // A counter value that differs from a fresh item's, so the restore test can tell that the
        // item's state was saved and read back.
        item->SetCounterSetOfItems(4);
    }

    vorn::test::TestFileSystem files;
    vorn::test::SplitLog log;
    CQeSetup setup;
    CGameDataStore globalStore;
    CGameDataStore chapterStore;
    CRoomManager rooms;
    // Kept here so the room stays referenced; the restore test releases it before deleting the
    // room.
    std::shared_ptr<CRoomBase> room;
    CVizObjectPtr picture;
    std::shared_ptr<CInventoryItem> item = std::make_shared<CInventoryItem>();
};

TEST_F(CItemPickAnimBaseTest, OnlyRegisteredNamesMakeAnAnimation)
{
    ASSERT_TRUE(room);
    // Names match exactly.
    for (const char* name : {"none", "PickISpy", "testpick", ""})
        EXPECT_FALSE(CItemPickAnimBase::Create(name, picture.get(), 0, item, room, "box")) << name;

    // The literal layer is LAYER_Dialogs, and GetLayer below reads it back as 1.
    const auto made = CItemPickAnimBase::Create("TestPick", picture.get(), CItemPickAnimBase::LAYER_Dialogs,
                                                item, room, "box");
    ASSERT_TRUE(made);
    const TestPick& pick = dynamic_cast<const TestPick&>(*made);
    EXPECT_EQ(made->GetTypeName(), "TestPick");
    // Started once, with its values in place.
    EXPECT_EQ(pick.starts, 1);
    EXPECT_EQ(pick.nameAtStart, "box");
    // Its own copy of the picture, under the picture's name.
    ASSERT_TRUE(made->GetVizObject());
    // The animation holds a different object from the fixture's picture, with the same type, name
    // and position, so zooming or fading it leaves the room's picture alone.
    EXPECT_NE(made->GetVizObject(), picture);
    EXPECT_EQ(made->GetVizObject()->GetTypeName(), "rectangle");
    EXPECT_EQ(made->GetVizObject()->GetName(), "box");
    EXPECT_EQ(made->GetVizObject()->GetPosition(), aVector2(7, 8));
    EXPECT_EQ(made->GetLayer(), 1);
    EXPECT_EQ(made->GetItem(), item);
    EXPECT_EQ(made->GetRoom(), room);
    EXPECT_EQ(made->GetItemName(), "box");

    // With no picture, item or room, Create still returns an animation, and those accessors come
    // back empty.
    const auto bare = CItemPickAnimBase::Create("TestPick", nullptr, 0, nullptr, nullptr, "");
    ASSERT_TRUE(bare);
    EXPECT_FALSE(bare->GetVizObject());
    EXPECT_FALSE(bare->GetItem());
    EXPECT_FALSE(bare->GetRoom());
}

TEST_F(CItemPickAnimBaseTest, TheBaseIsFinishedAtOnceAndNeverCompleted)
{
    // CreateInstance gives the bare base under the factory name "None"; after Start, Update,
    // Render and Complete it reports finished, never completed, and stays on LAYER_Rooms.
    std::unique_ptr<CItemPickAnimBase> base(CItemPickAnimBase::CreateInstance());
    EXPECT_EQ(base->GetTypeName(), "None");
    base->Start();
    base->Update(1.0f);
    base->Render();
    base->Complete();
    EXPECT_TRUE(base->IsFinished());
    EXPECT_FALSE(base->IsCompleted());
    EXPECT_EQ(base->GetLayer(), CItemPickAnimBase::LAYER_Rooms);
}

TEST_F(CItemPickAnimBaseTest, SavedFormIsTheCommonPartInAnUnnamedChildThenTheAnimationsOwn)
{
    const auto made = CItemPickAnimBase::Create("TestPick", nullptr, 1, nullptr, room, "box");
    // Four distinct bytes make the byte order visible: the parent data below holds them as 04 03
    // 02 01, low byte first.
    dynamic_cast<TestPick&>(*made).progress = 0x01020304;
    aSerializeUnit unit(aSerializeUnit::ModeWrite);
    made->Serialize(unit, 0);
    unit.Finish();
    // The unit is finished and rewound before its data is read and its child opened.
    unit.Rewind();

    EXPECT_EQ(unit.GetData(), (std::vector<uint8_t>{0x04, 0x03, 0x02, 0x01}));
    // The unnamed child written by PSerializeBaseChild, opened with the same empty name and
    // version 0.
    const aSerializeUnit* const base = unit.OpenChild("", 0);
    ASSERT_NE(base, nullptr);
    // Layer 1 shows as a four-byte integer, low byte first; the room is stored by its name,
    // "Hall", not by any pointer.
    EXPECT_EQ(base->GetData(), Concat({{0},                      // version
                                       SizeField(0),             // no picture
                                       {0x01, 0x00, 0x00, 0x00}, // layer
                                       SizeField(0),             // no inventory item
                                       StringField("Hall"),
                                       StringField("box")}));
    unit.Abort();
}

TEST_F(CItemPickAnimBaseTest, ASavedAnimationIsRestoredByNameWithEveryField)
{
    std::shared_ptr<CItemPickAnimBase> saved =
        CItemPickAnimBase::Create("TestPick", picture.get(), 1, item, room, "box");
    dynamic_cast<TestPick&>(*saved).progress = 42;
    const std::shared_ptr<CInventoryItem> secondHolder = saved->GetItem();
    aSerializeUnit unit(aSerializeUnit::ModeWrite);
    // SerializeFactoryObject writes the type name with the object, so the read side can make a
    // TestPick from an empty pointer.
    vorn::aSerialize::SerializeFactoryObject(unit, saved);
    unit.Finish();

    unit.Rewind();
    std::shared_ptr<CItemPickAnimBase> loaded;
    vorn::aSerialize::SerializeFactoryObject(unit, loaded);
    EXPECT_NO_THROW(unit.Finish());
    ASSERT_TRUE(loaded);
    EXPECT_EQ(loaded->GetTypeName(), "TestPick");
    EXPECT_EQ(dynamic_cast<TestPick&>(*loaded).progress, 42);
    // A restored animation is not started again.
    EXPECT_EQ(dynamic_cast<TestPick&>(*loaded).starts, 0);
    ASSERT_TRUE(loaded->GetVizObject());
    EXPECT_EQ(loaded->GetVizObject()->GetName(), "box");
    EXPECT_EQ(loaded->GetVizObject()->GetPosition(), aVector2(7, 8));
    EXPECT_EQ(loaded->GetLayer(), 1);
    ASSERT_TRUE(loaded->GetItem());
    // The item comes back as a new object carrying counter 4, while the room comes back as the
    // very same shared room, looked up by the saved name "Hall".
    EXPECT_NE(loaded->GetItem(), item);
    EXPECT_EQ(loaded->GetItem()->GetCounterSetOfItems(), 4);
    EXPECT_EQ(loaded->GetRoom(), room);
    EXPECT_EQ(loaded->GetItemName(), "box");

    // An animation of a room that is no longer loaded cannot be restored.
    room.reset();
    // Every reference to the room is released here, then the room is deleted and checked as
    // unloaded.
    saved.reset();
    loaded.reset();
    rooms.SafeDeleteRoom("Hall");
    ASSERT_FALSE(rooms.IsRoomLoaded("Hall"));
    unit.Rewind();
    std::shared_ptr<CItemPickAnimBase> orphan;
    // The same saved bytes now name a room the manager no longer has, so the read throws
    // aSerializeException instead of returning an animation with no room.
    EXPECT_THROW(vorn::aSerialize::SerializeFactoryObject(unit, orphan), aSerializeException);
    unit.Abort();
}

} // namespace
} // namespace qe::test
