// A hidden-object round in a room of a chapter the test writes: the room's
// script draws three tasks at random with a seeded generator, scripted clicks
// pick the drawn items, the script hands each picked item to the inventory,
// and the test draws the inventory's icons in a row with the set's counter.
#include "engine/core/aRandom.h"
#include "engine/core/aVector2.h"
#include "engine/graphics/Paint.h"
#include "quest/objects/CGameTask.h"
#include "quest/objects/CISpyGenerator.h"
#include "quest/objects/CInventory.h"
#include "quest/objects/CInventoryItem.h"
#include "quest/objects/CLogicItem.h"
#include "quest/objects/CLogicItemManager.h"
#include "quest/objects/CTaskManager.h"
#include "tests/engine/graphics/GlServerRig.h"
#include "tests/engine/graphics/pictures/PictureFiles.h"
#include "tests/quest/world/ChapterFixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <set>
#include <string>
#include <vector>

namespace qe::test
{
namespace
{

// The room's pictures: 24 x 24 squares of one colour each, in a row at y = 20.
struct Piece
{
    const char* name;
    int x;
    uint32_t color;
    const char* ini; // the item's keys
};

constexpr uint32_t kRoomColor = 0xFF204060u;
constexpr uint32_t kPipColor = 0xFFFFFFFFu;
constexpr int kPieceY = 20;
constexpr int kPieceSize = 24;

// Hidden-object singles of difficulty 0, 1, 3 and 4 and the group "shells" of
// two items (difficulty 0 and 1: rounded 1), all hidden until drawn. A draw up
// to difficulty 2 asks for 0 or 1, and falls to the nearest difficulty at or
// below, else above: three draws take coin, key and the shells whatever the
// seed, while ring and gem are never drawn.
const std::vector<Piece>& Pieces()
{
    static const std::vector<Piece> pieces = {
        {"coin", 20, 0xFFE0C020u, "IsISpyItem=1\nDiffLevel=0\n"},
        {"key", 60, 0xFFC03020u, "IsISpyItem=1\nDiffLevel=1\n"},
        {"shell_a", 100, 0xFF30C060u, "IsISpyItem=1\nISpyGroup=shells\nDiffLevel=0\n"},
        {"shell_b", 140, 0xFF30A0E0u, "IsISpyItem=1\nISpyGroup=shells\nDiffLevel=1\n"},
        {"ring", 180, 0xFFA040C0u, "IsISpyItem=1\nDiffLevel=3\n"},
        {"gem", 220, 0xFFE080A0u, "IsISpyItem=1\nDiffLevel=4\n"},
    };
    return pieces;
}

const Piece& PieceNamed(const std::string& name)
{
    const auto& pieces = Pieces();
    return *std::find_if(pieces.begin(), pieces.end(),
                         [&](const Piece& piece) { return name == piece.name; });
}

// The chapter "round" with the one room "Hall" (category "Village"), as large
// as the screen (w x h), so that scene and screen points agree. The room script draws its tasks when it
// loads; a picked single goes into the inventory as it is, a picked shell adds to a set of two made from the
// group's first item, so both shells count in one cell.
void WriteRoundChapter(const FileWriter& write, int w, int h)
{
    write("qe_setup.ini", "[Inventory]\nClass=Inventory\n[Room]\nRoomShowEffect=None\n");
    write("_Chapters/round/_rooms.list", "Hall\r\n");
    write("_Chapters/round/Hall.lua",
          "picked = ''\n"
          "local setOf = {shells = 'shell_a'}\n"
          "function OnAfterLoadInit() room.ispy:AddTasks(3, 2) end\n"
          "function OnPickItem(item)\n"
          "    picked = picked .. item:GetName() .. ';'\n"
          "    local group = item:GetISpyGroup()\n"
          "    if group == '' then\n"
          "        inventory:CreateAndAddItem(item)\n"
          "    else\n"
          "        inventory:CreateTaskSetOfItems(room.im:GetItem(setOf[group], true), 2)\n"
          "    end\n"
          "end\n");
    write("_Locations/Village/Hall/room.ini", "[Room]\nClass=RoomBase\n");
    std::string objects = "[background]\nClass=rectangle\nPosition=0 0\nSize=" + std::to_string(w) + " " +
                          std::to_string(h) + "\nClickable=0\nColor=FF204060\n";
    std::string items;
    for (const Piece& piece : Pieces())
    {
        objects += std::string("[") + piece.name + "]\nClass=sprite\nPosition=" + std::to_string(piece.x) +
                   " " + std::to_string(kPieceY) + "\n";
        items += std::string("[") + piece.name + "]\nVisible=0\n" + piece.ini;
        write(std::string("_Locations/Village/Hall/Images/") + piece.name + ".png",
              vorn::test::MakePng(kPieceSize, kPieceSize,
                                  std::vector<uint32_t>(size_t(kPieceSize) * kPieceSize, piece.color)));
    }
    write("_Locations/Village/Hall/objects.ini", objects);
    write("_Locations/Village/Hall/items.ini", items);
}

// Where the inventory row is drawn: cell i's icon at (kRowX + i * kCellStep,
// kRowY), a set's counter as that many 4 x 4 pips below its icon.
constexpr int kRowX = 10;
constexpr int kRowY = 200;
constexpr int kCellStep = 40;
constexpr int kPipY = kRowY + kPieceSize + 4;
constexpr int kPipStep = 6;

void DrawInventoryRow(const CInventory& inventory)
{
    for (int32_t cell = 0; cell < inventory.GetCellCount(); ++cell)
    {
        CInventoryItem* const item = inventory.GetLastItemFromCell(cell);
        if (item == nullptr)
            continue;
        const float x = static_cast<float>(kRowX + cell * kCellStep);
        const vorn::aVector2 at(x, static_cast<float>(kRowY));
        item->SetKind(CInventoryItem::KIND_Icon);
        item->Render(1.0f, &at, nullptr);
        if (!item->IsTaskSetOfItems())
            continue;
        for (int32_t pip = 0; pip < item->GetCounterSetOfItems(); ++pip)
            vorn::DrawRect(x + static_cast<float>(pip * kPipStep), static_cast<float>(kPipY), 4, 4, true,
                           vorn::aColor(kPipColor));
    }
}

// The names of the room's task list, in its order, and which are completed.
std::vector<std::string> TaskNames(const CTaskManager& tasks, bool completed)
{
    std::vector<std::string> names;
    for (int32_t i = 0; i < tasks.GetCount(); ++i)
    {
        const CGameTask* const task = tasks.GetTaskByNum(i);
        if (task->IsCompleted() == completed)
            names.push_back(task->GetName());
    }
    return names;
}

// The pieces the room shows, by name.
std::set<std::string> VisiblePieces(CLogicItemManager& items)
{
    std::set<std::string> shown;
    for (const Piece& piece : Pieces())
    {
        if (const CLogicItem* const item = items.GetItem(piece.name, false);
            item != nullptr && item->IsVisible())
            shown.insert(piece.name);
    }
    return shown;
}

// A point inside a piece, to click on.
int ClickX(const std::string& name)
{
    return PieceNamed(name).x + kPieceSize / 2;
}
constexpr int kClickY = kPieceY + kPieceSize / 2;

constexpr uint32_t kSeed = 20261213u;

} // namespace

class HiddenObjectRoundTest : public ChapterTest
{
protected:
    HiddenObjectRoundTest()
    {
        WriteRoundChapter([this](const std::string& path, const std::string& text) { Write(path, text); },
                          1024, 768);
        EXPECT_TRUE(setup.Load());
        resources.EnableLoadOnMultiThreads(true);
    }

    // Starts the chapter with the engine generator seeded, and enters the hall.
    CChapterBase::RoomPtr StartRound(uint32_t seed)
    {
        MakeChapter("round");
        chapter->dispatch = true;
        vorn::SeedRandom(seed);
        if (chapter->GetInventory() == nullptr || !StartAndLoad(*chapter, {"Hall"}))
            return nullptr;
        CChapterBase::RoomPtr hall = chapter->GetRoom("Hall", true);
        if (hall)
            chapter->SetCurrentRoom(hall, true);
        return hall;
    }

    // Move onto the point, press, release.
    void Click(int32_t x, int32_t y)
    {
        for (const bool left : {false, true, false})
        {
            Input(x, y, left);
            chapter->Update(1.0f / 60);
        }
    }

    // The positions ("x,y") of the sprites one frame draws with the draw.
    std::vector<std::string> SpritePositions(const std::function<void()>& draw)
    {
        machine->ClearCalls();
        EXPECT_TRUE(Frame(draw));
        std::vector<std::string> at;
        for (const std::string& text : Texts({HeadlessOp::SpriteDraw}))
        {
            const size_t from = text.find(" at ");
            at.push_back(from == std::string::npos
                             ? text
                             : text.substr(from + 4, text.find(' ', from + 4) - from - 4));
        }
        return at;
    }

    // The top left corners of the pips one frame draws with the draw.
    std::vector<std::pair<float, float>> PipCorners(const std::function<void()>& draw)
    {
        machine->ClearCalls();
        EXPECT_TRUE(Frame(draw));
        std::vector<std::pair<float, float>> corners;
        for (const auto& call : machine->Calls())
        {
            if (call.op == HeadlessOp::DrawPrimitive && !call.colorVertices.empty() &&
                call.colorVertices.front().color == kPipColor)
            {
                float x = call.colorVertices.front().x;
                float y = call.colorVertices.front().y;
                for (const auto& vertex : call.colorVertices)
                {
                    x = std::min(x, vertex.x);
                    y = std::min(y, vertex.y);
                }
                corners.emplace_back(x, y);
            }
        }
        return corners;
    }
};

TEST_F(HiddenObjectRoundTest, TheDrawnItemsArePickedIntoTheInventoryAndDrawnInARow)
{
    const CChapterBase::RoomPtr hall = StartRound(kSeed);
    ASSERT_NE(hall, nullptr);
    CTaskManager& tasks = *hall->GetTaskManager();
    CLogicItemManager& items = *hall->GetItemManager();
    CInventory& inventory = *chapter->GetInventory();

    // The draw: three tasks, exactly their items shown, the others hidden.
    std::vector<std::string> drawn = TaskNames(tasks, false);
    std::sort(drawn.begin(), drawn.end());
    EXPECT_EQ(drawn, (std::vector<std::string>{"coin", "key", "shells"}));
    EXPECT_EQ(VisiblePieces(items), (std::set<std::string>{"coin", "key", "shell_a", "shell_b"}));
    EXPECT_EQ(hall->GetISpyGenerator()->GetUnusedCount(), 2);
    EXPECT_EQ(SpritePositions([&] { chapter->Render(); }),
              (std::vector<std::string>{"20,20", "60,20", "100,20", "140,20"}));

    // A click where the hidden ring lies picks nothing.
    Click(ClickX("ring"), kClickY);
    EXPECT_EQ(RoomGlobal(hall, "picked"), "");

    // Each pick completes its task (the group's with its second shell) and
    // goes into the inventory; the shells count into one set cell.
    Click(ClickX("coin"), kClickY);
    Click(ClickX("shell_b"), kClickY);
    EXPECT_EQ(TaskNames(tasks, true), (std::vector<std::string>{"coin"}));
    ASSERT_NE(tasks.GetTask("shells"), nullptr);
    EXPECT_EQ(tasks.GetTask("shells")->GetCurrCounter(), 1);
    EXPECT_EQ(tasks.GetTask("shells")->GetMaxCount(), 2);
    Click(ClickX("key"), kClickY);
    Click(ClickX("shell_a"), kClickY);
    EXPECT_EQ(RoomGlobal(hall, "picked"), "coin;shell_b;key;shell_a;");
    EXPECT_EQ(TaskNames(tasks, false), std::vector<std::string>{});
    EXPECT_TRUE(hall->GetISpyGenerator()->IsAllCompleted());
    EXPECT_EQ(VisiblePieces(items), std::set<std::string>{});
    EXPECT_EQ(SpritePositions([&] { chapter->Render(); }), std::vector<std::string>{});

    ASSERT_EQ(inventory.GetCellCount(), 3);
    const std::vector<std::string> cells = {inventory.GetLastItemFromCell(0)->GetName(),
                                            inventory.GetLastItemFromCell(1)->GetName(),
                                            inventory.GetLastItemFromCell(2)->GetName()};
    EXPECT_EQ(cells, (std::vector<std::string>{"coin", "shell_a", "key"}));
    const CInventoryItem& set = *inventory.GetLastItemFromCell(1);
    EXPECT_EQ(inventory.GetItemCountInCell(1), 1);
    EXPECT_EQ(set.GetTaskSetOfItems(), 2);
    EXPECT_EQ(set.GetCounterSetOfItems(), 2);
    EXPECT_TRUE(set.IsTaskSetOfItemsCompleted());
    EXPECT_FALSE(inventory.GetLastItemFromCell(0)->IsTaskSetOfItems());

    // The row: each icon in its cell, the set's two pips under its icon.
    EXPECT_EQ(SpritePositions([&] { DrawInventoryRow(inventory); }),
              (std::vector<std::string>{"10,200", "50,200", "90,200"}));
    EXPECT_EQ(PipCorners([&] { DrawInventoryRow(inventory); }),
              (std::vector<std::pair<float, float>>{{50.0f, float(kPipY)}, {56.0f, float(kPipY)}}));
}

// The engine generator draws: another seed gives another order of the same
// three tasks, and the same seed the same task list again.
TEST_F(HiddenObjectRoundTest, TheSameSeedDrawsTheSameTaskList)
{
    std::vector<std::vector<std::string>> lists;
    for (const uint32_t seed : {kSeed, 7u, kSeed})
    {
        const CChapterBase::RoomPtr hall = StartRound(seed);
        ASSERT_NE(hall, nullptr);
        lists.push_back(TaskNames(*hall->GetTaskManager(), false));
        std::vector<std::string> sorted = lists.back();
        std::sort(sorted.begin(), sorted.end());
        EXPECT_EQ(sorted, (std::vector<std::string>{"coin", "key", "shells"})) << "seed " << seed;
        // The generator keeps the unused candidates in the global store; a new
        // round starts from a fresh store.
        globalStore.Clear();
    }
    EXPECT_EQ(lists[0], lists[2]);
    EXPECT_NE(lists[0], lists[1]);
}

} // namespace qe::test

namespace qe::test
{

// The same round on the OpenGL device, in a child process: the drawn items are
// on the screen and the others not; after the picks the room shows only its
// background, and the inventory row shows each icon and the set's pips.
TEST(HiddenObjectRoundGl, TheRoundAndTheInventoryRowOnTheScreen)
{
    vorn::test::OnGlServer(
        L"hidden-object round", 256,
        [](vorn::test::GlServerRig& rig)
        {
            GlChapterRig services([](const FileWriter& write) { WriteRoundChapter(write, 256, 256); });
            if (!services.setupLoaded)
                rig.failures << "no setup; ";
            CChapterBase chapter;
            vorn::SeedRandom(kSeed);
            if (!chapter.OneTimeInit("round", vorn::aFileSystem::aPath(L"gamedata:_Chapters\\round"),
                                     &services.global) ||
                chapter.GetInventory() == nullptr || !StartAndLoad(chapter, {"Hall"}))
            {
                rig.failures << "chapter not started; ";
                return;
            }
            chapter.SetCurrentRoom(chapter.GetRoom("Hall", true), true);
            const auto click = [&](const std::string& name)
            {
                for (const bool left : {false, true, false})
                {
                    services.Mouse(ClickX(name), kClickY, left);
                    chapter.Update(1.0f / 60);
                }
            };
            const auto expectPieces = [&](const std::set<std::string>& shown, const char* when)
            {
                rig.Frame([&] { chapter.Render(); },
                          [&]
                          {
                              for (const Piece& piece : Pieces())
                                  rig.ExpectPixel(static_cast<uint32_t>(piece.x + 12), kClickY,
                                                  shown.count(piece.name) != 0 ? piece.color : kRoomColor,
                                                  std::string(piece.name) + " " + when);
                          });
            };
            expectPieces({"coin", "key", "shell_a", "shell_b"}, "after the draw");
            for (const char* name : {"coin", "shell_b", "key", "shell_a"})
                click(name);
            expectPieces({}, "after the picks");

            CInventory& inventory = *chapter.GetInventory();
            rig.Frame(
                [&]
                {
                    chapter.Render();
                    DrawInventoryRow(inventory);
                },
                [&]
                {
                    const char* const row[] = {"coin", "shell_a", "key"};
                    for (int cell = 0; cell < 3; ++cell)
                        rig.ExpectPixel(static_cast<uint32_t>(kRowX + cell * kCellStep + 12), kRowY + 12,
                                        PieceNamed(row[cell]).color, std::string("icon ") + row[cell]);
                    rig.ExpectPixel(kRowX + kCellStep + 2, kPipY + 2, kPipColor, "first pip");
                    rig.ExpectPixel(kRowX + kCellStep + kPipStep + 2, kPipY + 2, kPipColor, "second pip");
                    rig.ExpectPixel(kRowX + kCellStep + 2 * kPipStep + 2, kPipY + 2, kRoomColor,
                                    "no third pip");
                    rig.ExpectPixel(kRowX + 2, kPipY + 2, kRoomColor, "no pip under a single");
                });
        });
}

} // namespace qe::test
