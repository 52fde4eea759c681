#include "quest/script/CRoomListBox.h"

#include "quest/script/CGameDataStore.h"
#include "quest/world/CRoomBase.h"
#include "quest/world/CRoomManager.h"
#include "tests/quest/script/DebugFixture.h"

#include <gtest/gtest.h>

#include <list>
#include <string>
#include <vector>

namespace qe::test
{
namespace
{

using vorn::aFileSystem::aPath;

// Hall (loaded, current), a separator, Attic (loaded, in use, completed), Tower
// (completed), an empty separator, Cellar, Well (loaded).
class CRoomListBoxTest : public DebugTest
{
protected:
    CRoomListBoxTest()
    {
        LoadFont();
        fs.core.SetAssign(L"gamedata", aPath(L"testdir:data"));
        for (const char* name : {"Attic", "Cellar", "Hall", "Tower", "Well"})
            fs.dir.Write(std::string("data/_Locations/Manor/") + name + "/room.ini", "[Room]\nClass=RoomBase\n");
        rooms.SetChapter(aPath(L"gamedata:_Chapters\\One"), &globalStore, &chapterStore, nullptr,
                         vorn::Rect(0, 0, 1024, 768));
        for (const char* name : {"Attic", "Hall", "Well"})
            EXPECT_TRUE(rooms.AddTaskToLoadRoom(name, true)) << name;
        resources.LoadTasks(vorn::LOAD_MODE_AT_ONCE);
        rooms.StartPendingRooms();
        hall = rooms.GetRoom("Hall", false);
        attic = rooms.GetRoom("Attic", false);
        rooms.MarkCompleted("Attic");
        rooms.MarkCompleted("Tower");
        list.FillRooms("Chapter1", {"Hall", ";Upstairs", "Attic", "Tower", "", "Cellar", "Well"});
        list.SetCurrentRoom(hall);
        list.Show();
        Frame(Keys({}));
    }

    CRoom_MCBoxItem* Row(const uint32_t index) { return static_cast<CRoom_MCBoxItem*>(list.GetBox().GetItem(index)); }
    // The middle of the row on the screen.
    vorn::Point Middle(const uint32_t index)
    {
        const vorn::Rect row = Row(index)->GetRect();
        const vorn::Rect box = list.GetRect();
        return vorn::Point(box.x + row.x + row.w / 2, box.y + row.y + row.h / 2);
    }
    void Frame(const DebugTest::Frame& frame)
    {
        Input(frame);
        list.Update(0.02f, true);
    }
    // Moves there, presses and releases the left button; the room asked for.
    std::string Click(const uint32_t index)
    {
        const vorn::Point at = Middle(index);
        Frame(At(at.x, at.y));
        Frame(At(at.x, at.y, true));
        Frame(At(at.x, at.y, false));
        return list.GetSelectedRoom();
    }
    static uint32_t OwnColor(vorn::Utils::aMCBox_Item& row)
    {
        const vorn::aTextStyle& own = row.GetTextBlock().GetStyle();
        return (own.overrides & vorn::aTextStyle::OVERRIDE_COLOR) != 0 ? own.color.argb : 0;
    }

    CGameDataStore globalStore;
    CGameDataStore chapterStore;
    CRoomManager rooms;
    std::shared_ptr<CRoomBase> hall;
    std::shared_ptr<CRoomBase> attic;
    CRoomListBox list;
};

TEST_F(CRoomListBoxTest, RowsShowRoomsAndSeparators)
{
    ASSERT_EQ(list.GetBox().GetItemCount(), 7u);
    const struct
    {
        const wchar_t* text;
        bool separator;
    } expected[] = {{L"Hall", false}, {L"Upstairs", true}, {L"Attic", false}, {L"Tower", false},
                    {L"", true},      {L"Cellar", false},  {L"Well", false}};
    for (uint32_t i = 0; i < 7; ++i)
    {
        EXPECT_EQ(Row(i)->GetTextBlock().GetText(), expected[i].text) << i;
        EXPECT_EQ(Row(i)->IsSeparator(), expected[i].separator) << i;
        EXPECT_EQ(Row(i)->IsInactive(), expected[i].separator) << i;
    }
    EXPECT_EQ(Row(1)->GetId(), "");
    EXPECT_EQ(OwnColor(*Row(1)), CRoomListBox::kSeparatorColor);
    EXPECT_EQ(Row(1)->GetTextBlock().GetStyle().GetHorzAlign(), vorn::HORZ_ALIGN_CENTER);

    // Room rows reserve 14 pixels for the status box: in their width and in their cell.
    const int32_t textWidth = static_cast<int32_t>(setup.GetSystemFont()->GetTextSize(L"Cellar").x + 0.99999f);
    EXPECT_EQ(Row(5)->GetWidth(), textWidth + 14);
    EXPECT_EQ(Row(5)->GetCellWidth(), Row(1)->GetCellWidth()) << "every cell is as wide as the widest row";
    EXPECT_EQ(static_cast<int32_t>(Row(5)->GetTextBlock().GetBoxWidth()) + 14, Row(5)->GetCellWidth());
    EXPECT_EQ(list.GetBox().GetLaidOutCount(), 7u);
    // Centred in its area, at the top of the screen.
    const vorn::Rect rect = list.GetRect();
    EXPECT_EQ(rect.x, (1024 - rect.w) / 2);
    EXPECT_EQ(rect.y, (650 - rect.h) / 2);
    EXPECT_EQ(list.FindRow("Upstairs"), nullptr) << "separators are no rooms";
    EXPECT_EQ(list.FindRow("Well"), Row(6));
}

TEST_F(CRoomListBoxTest, TheCurrentRoomIsMarked)
{
    EXPECT_EQ(OwnColor(*Row(0)), CRoomListBox::kCurrentColor);
    list.SetCurrentRoom(rooms.GetRoom("Well", false));
    EXPECT_EQ(OwnColor(*Row(0)), 0xFFFFFFFFu);
    EXPECT_EQ(OwnColor(*Row(6)), CRoomListBox::kCurrentColor);
    list.SetCurrentRoom(nullptr);
    EXPECT_EQ(OwnColor(*Row(6)), 0xFFFFFFFFu);
}

TEST_F(CRoomListBoxTest, AClickAsksForRoomsThatCanBeEntered)
{
    EXPECT_EQ(list.GetSelectedRoom(), "");
    const struct
    {
        uint32_t row;
        const char* room;
    } cases[] = {
        {5, "Cellar"}, // not loaded
        {6, "Well"},   // loaded
        {0, ""},       // current
        {2, ""},       // completed
        {3, ""},       // completed, not loaded
        {1, ""},       // separator
        {4, ""},       // empty separator
    };
    for (const auto& c : cases)
        EXPECT_EQ(Click(c.row), c.room) << c.row;

    // Only the frame of the release asks; a release on another row asks for nothing.
    Click(5);
    Frame(Keys({}));
    EXPECT_EQ(list.GetSelectedRoom(), "");
    const vorn::Point cellar = Middle(5);
    const vorn::Point well = Middle(6);
    Frame(At(cellar.x, cellar.y, true));
    Frame(At(well.x, well.y, true));
    Frame(At(well.x, well.y, false));
    EXPECT_EQ(list.GetSelectedRoom(), "");
    // A hidden list asks for nothing.
    Click(5);
    list.Hide();
    list.Update(0.02f, true);
    EXPECT_EQ(list.GetSelectedRoom(), "");
}

TEST_F(CRoomListBoxTest, StatusBoxesShowLoadedAndCompletedRooms)
{
    const vorn::Rect box = list.GetRect();
    const auto status = [&](const uint32_t index)
    {
        const vorn::Rect row = Row(index)->GetRect();
        const int32_t x = box.x + row.x;
        const int32_t y = box.y + row.y + row.h / 2 - 5;
        std::vector<std::string> out;
        for (const std::string& s : Drawn([&] { list.Draw(); }))
        {
            // The shapes inside the row's status box, which starts at (x, y - 4) with its tick.
            float l = 0, t = 0, r = 0, b = 0;
            char kind[32];
            unsigned color = 0;
            if (std::sscanf(s.c_str(), "%31s %*d %g,%g %g,%g %x", kind, &l, &t, &r, &b, &color) != 6)
                continue;
            if (l >= x && r <= x + 10 && t >= y - 4 && b <= y + 10)
            {
                char text[96];
                std::snprintf(text, sizeof text, "%s %g,%g %g,%g %08X", kind, l - x, t - y, r - x, b - y, color);
                out.emplace_back(text);
            }
        }
        return out;
    };
    // Hall: loaded and current (drawn in the current colour): the box and its filled square.
    const std::vector<std::string> hallShapes = status(0);
    EXPECT_EQ(hallShapes, (std::vector<std::string>{"LineStrip 0,0 9,9 FF30E3E5", "TriangleList 2,2 8,8 FF30E3E5"}));
    // Attic: loaded and completed: a red tick after the square.
    const std::vector<std::string> atticShapes = status(2);
    EXPECT_EQ(atticShapes, (std::vector<std::string>{"LineStrip 0,0 9,9 FFFFFFFF", "TriangleList 2,2 8,8 FFFFFFFF",
                                                     "LineList 3,2 5,7 FFFF0000", "LineList 5,-4 9,7 FFFF0000"}));
    // Tower: completed only: the tick in the row's colour, no square.
    const std::vector<std::string> towerShapes = status(3);
    EXPECT_EQ(towerShapes, (std::vector<std::string>{"LineStrip 0,0 9,9 FFFFFFFF", "LineList 3,2 5,7 FFFFFFFF",
                                                     "LineList 5,-4 9,7 FFFFFFFF"}));
    // The name starts 14 pixels right of the row's origin.
    const vorn::Rect hallRow = Row(0)->GetRect();
    EXPECT_EQ(Count(Drawn([&] { list.Draw(); }), "glyph " + std::to_string(box.x + hallRow.x + 14) + "," +
                                                     std::to_string(box.y + hallRow.y) + " FF30E3E5"),
              1u);
    // Cellar: the empty box alone.
    EXPECT_EQ(status(5), std::vector<std::string>{"LineStrip 0,0 9,9 FFFFFFFF"});
}

TEST_F(CRoomListBoxTest, NothingIsDrawnWhileHidden)
{
    EXPECT_FALSE(Drawn([&] { list.Draw(); }).empty());
    list.Hide();
    EXPECT_TRUE(Drawn([&] { list.Draw(); }).empty());
}

} // namespace
} // namespace qe::test
