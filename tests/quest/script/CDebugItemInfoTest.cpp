#include "quest/script/CDebugItemInfo.h"

#include "engine/graphics/resources/aStringResource.h"
#include "quest/objects/CLogicItem.h"
#include "quest/objects/CLogicItemManager.h"
#include "quest/script/CGameDataStore.h"
#include "quest/world/CRoomBase.h"
#include "quest/world/CRoomManager.h"
#include "tests/quest/script/DebugFixture.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace qe::test
{
namespace
{

using vorn::aFileSystem::aPath;

// A clock that moves on by a step at every reading: each reading is one more step of work.
class SteppingClock : public vorn::ITime
{
public:
    explicit SteppingClock(const double stepMs) : m_step(stepMs) {}
    double GetMilliseconds() override { return m_now += m_step; }
    void GetLocalDate(vorn::aDate& out) override { out = vorn::aDate(); }

private:
    double m_step;
    double m_now = 0.0;
};

// The room "Hall": the key (a hidden-object item, 20 x 10 at 10, 10), a leaf
// drawn over the key's right half between rows 12 and 15, the cup (a
// hidden-object item of difficulty 3), a lamp that is no hidden-object item.
const char* const kObjects = "[background]\nClass=rectangle\nPosition=0 0\nSize=300 300\n"
                             "[key]\nClass=rectangle\nPosition=10 10\nSize=20 10\n"
                             "[leaf]\nClass=rectangle\nPosition=20 12\nSize=20 4\n"
                             "[cup]\nClass=rectangle\nPosition=100 100\nSize=10 10\n"
                             "[lamp]\nClass=rectangle\nPosition=150 150\nSize=5 5\n";
const char* const kItems = "[key]\nIsISpyItem=1\nDiffLevel=1\n[cup]\nIsISpyItem=1\nDiffLevel=3\n";

class CDebugItemInfoTest : public DebugTest
{
protected:
    CDebugItemInfoTest()
    {
        LoadFont();
        fs.core.SetAssign(L"gamedata", aPath(L"testdir:data"));
        const std::string folder = "data/_Locations/Manor/Hall/";
        fs.dir.Write(folder + "room.ini", "[Room]\nClass=RoomBase\n");
        fs.dir.Write(folder + "objects.ini", kObjects);
        fs.dir.Write(folder + "items.ini", kItems);
        rooms.SetChapter(aPath(L"gamedata:_Chapters\\One"), &globalStore, &chapterStore, nullptr,
                         vorn::Rect(0, 0, 1024, 768));
        EXPECT_TRUE(rooms.AddTaskToLoadRoom("Hall", true));
        resources.LoadTasks(vorn::LOAD_MODE_AT_ONCE);
        rooms.StartPendingRooms();
        room = rooms.GetRoom("Hall", false);
        EXPECT_NE(room, nullptr);
        // The room centres itself on the screen; the points are easier to read at the origin.
        room->SetPosition(vorn::aVector2());
        resources.AddResource("key", "Hall", std::make_shared<vorn::aStringResource>(L"AB"));
        info.SetRoom(room);
    }

    CLogicItem* Item(const std::string& name) const { return room->GetItemManager()->GetItem(name, true); }
    void DebugMode()
    {
        for (const char ch : std::string("MEDLY"))
            setup.AddTypedChar(ch);
    }
    // One frame: the keys, then the overlay.
    void Frame(std::initializer_list<uint8_t> keys = {})
    {
        Input(Keys(keys));
        info.Update(0.02f);
    }
    void Toggle()
    {
        Frame({CDebugItemInfo::kKeyLeftCtrl});
        Frame({CDebugItemInfo::kKeyLeftCtrl, CDebugItemInfo::kKeyZ});
        Frame();
    }
    // Over the item (null: nothing), then one frame.
    void Hover(CLogicItem* item)
    {
        room->SetActiveItem(item);
        Frame();
    }

    CGameDataStore globalStore;
    CGameDataStore chapterStore;
    CRoomManager rooms;
    std::shared_ptr<CRoomBase> room;
    CDebugItemInfo info;
};

TEST_F(CDebugItemInfoTest, LeftCtrlAndZSwitchTheOverlayOnlyInDebugMode)
{
    Toggle();
    EXPECT_FALSE(info.IsEnabled()) << "no keys are read outside the debug mode";
    DebugMode();
    const struct
    {
        std::initializer_list<uint8_t> keys;
        bool enabled;
    } steps[] = {
        {{CDebugItemInfo::kKeyZ}, false},                               // Z alone
        {{}, false},
        {{CDebugItemInfo::kKeyLeftCtrl, CDebugItemInfo::kKeyZ}, true},  // both pressed in one frame
        {{CDebugItemInfo::kKeyLeftCtrl, CDebugItemInfo::kKeyZ}, true},  // Z held: no second toggle
        {{CDebugItemInfo::kKeyLeftCtrl}, true},                         //
        {{CDebugItemInfo::kKeyLeftCtrl, CDebugItemInfo::kKeyZ}, false}, // Ctrl held, Z pressed
        {{}, false},
        {{0x9D, CDebugItemInfo::kKeyZ}, false}, // right Ctrl does not count
    };
    for (size_t i = 0; i < std::size(steps); ++i)
    {
        Frame(steps[i].keys);
        EXPECT_EQ(info.IsEnabled(), steps[i].enabled) << "step " << i;
    }
}

TEST_F(CDebugItemInfoTest, ClassifiesTheFollowedItemsPixels)
{
    DebugMode();
    Hover(Item("key"));
    EXPECT_EQ(info.GetFollowedItem(), nullptr) << "disabled: nothing followed";
    Toggle();
    EXPECT_EQ(info.GetFollowedItem(), Item("key"));
    ASSERT_TRUE(info.IsScanDone()) << "the manual clock stands still: one frame scans everything";
    // The leaf covers 10 x 4 of the key's 20 x 10 pixels.
    EXPECT_EQ(info.GetVisiblePoints().size(), 160u);
    EXPECT_EQ(info.GetCoveredPoints().size(), 40u);
    EXPECT_EQ(info.GetVisiblePoints().front(), vorn::aVector2(10.0f, 10.0f));
    EXPECT_EQ(info.GetCoveredPoints().front(), vorn::aVector2(20.0f, 12.0f));

    // Items that are not hidden-object items leave it followed; nothing under the cursor ends it.
    Hover(Item("lamp"));
    EXPECT_EQ(info.GetFollowedItem(), Item("key"));
    EXPECT_EQ(info.GetVisiblePoints().size(), 160u) << "and the scan is kept";
    Hover(nullptr);
    EXPECT_EQ(info.GetFollowedItem(), nullptr);
    EXPECT_TRUE(info.GetVisiblePoints().empty());

    // An item that is not clickable covers nothing.
    Item("leaf")->SetClickable(false);
    Hover(Item("key"));
    EXPECT_EQ(info.GetVisiblePoints().size(), 200u);
    EXPECT_TRUE(info.GetCoveredPoints().empty());

    // Moving the room moves the points with it.
    room->SetPosition(vorn::aVector2(5.0f, -3.0f));
    Frame();
    EXPECT_EQ(info.GetVisiblePoints().front(), vorn::aVector2(15.0f, 7.0f));
    // Moving the item scans again, at its new place.
    Item("leaf")->SetClickable(true);
    Item("key")->SetPosition(vorn::aVector2(35.0f, 10.0f));
    Frame();
    EXPECT_EQ(info.GetVisiblePoints().size(), 180u) << "the leaf's last 5 columns cover the key now";
    EXPECT_EQ(info.GetVisiblePoints().front(), vorn::aVector2(40.0f, 7.0f));

    // A hidden item is no longer followed.
    Item("key")->SetVisible(false);
    Frame();
    EXPECT_EQ(info.GetFollowedItem(), nullptr);
    // A new room: nothing followed.
    Item("key")->SetVisible(true);
    Hover(Item("key"));
    info.SetRoom(nullptr);
    EXPECT_EQ(info.GetFollowedItem(), nullptr);
    Frame();
    EXPECT_EQ(info.GetFollowedItem(), nullptr);
}

TEST_F(CDebugItemInfoTest, EachFrameScansWithinItsBudget)
{
    DebugMode();
    Toggle();
    // Every reading of the clock is 30 ms later: rows are scanned until 0.1 s has passed.
    SteppingClock slow(30.0);
    Hover(Item("key"));
    EXPECT_FALSE(info.IsScanDone());
    EXPECT_EQ(info.GetVisiblePoints().size() + info.GetCoveredPoints().size(), 80u) << "four rows of 20";
    Frame();
    Frame();
    EXPECT_TRUE(info.IsScanDone());
    EXPECT_EQ(info.GetVisiblePoints().size(), 160u);
    // Nothing changed: no rescan.
    Frame();
    EXPECT_EQ(info.GetVisiblePoints().size(), 160u);

    // However slow, every frame scans one row at least.
    SteppingClock stuck(1000.0);
    Item("key")->SetZoom(vorn::aVector2(1.0f, 1.0f));
    Item("key")->SetRotateAngle(0.0f);
    Item("key")->SetPosition(vorn::aVector2(10.0f, 11.0f));
    Frame();
    EXPECT_EQ(info.GetVisiblePoints().size() + info.GetCoveredPoints().size(), 20u);
}

TEST_F(CDebugItemInfoTest, DrawsPointsLabelsAndOutlines)
{
    DebugMode();
    EXPECT_TRUE(Drawn([&] { info.Render(vorn::Point()); }).empty()) << "disabled";
    Toggle();
    Hover(Item("key"));
    const std::vector<std::string> drawn = Drawn([&] { info.Render(vorn::Point()); });
    // The points, the label "AB" above the key (12 high, its bottom 1 pixel above the key) and its
    // difficulty below, then the outlines of both hidden-object items.
    ASSERT_GE(drawn.size(), 6u) << ::testing::PrintToString(drawn);
    EXPECT_EQ(drawn[0], "PointList 160 10,10 29,19 B0FFFFFF");
    EXPECT_EQ(drawn[1], "PointList 40 20,12 29,15 60FF0000");
    EXPECT_EQ(drawn[2].substr(0, 12), "TriangleList");
    EXPECT_NE(drawn[2].find(",-3 "), std::string::npos) << drawn[2];
    EXPECT_NE(drawn[2].find(" 80006A0A"), std::string::npos) << drawn[2];
    EXPECT_EQ(Count(drawn, "glyph "), 2u + 12u) << "\"AB\" and \"Diff: medium\"";
    EXPECT_EQ(drawn[drawn.size() - 2], "LineStrip 4 10,10 30,20 FF0000FF");
    EXPECT_EQ(drawn.back(), "LineStrip 4 100,100 110,110 FF0000FF");

    // Difficulty 3 shows "Diff: " alone; without a string the id follows an at sign.
    Hover(Item("cup"));
    const std::vector<std::string> cup = Drawn([&] { info.Render(vorn::Point(0, 0)); });
    EXPECT_EQ(Count(cup, "glyph "), 4u + 6u) << "\"@cup\" and \"Diff: \"";
}

} // namespace
} // namespace qe::test
