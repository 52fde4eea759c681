#include "game/minigames/CHutCabinetMG.h"

#include "engine/core/TextUtils.h"
#include "engine/core/aMemoryAccount.h"
#include "engine/core/serialize/SerializeValues.h"
#include "engine/core/serialize/aSerializeException.h"
#include "engine/core/serialize/aSerializeUnit.h"
#include "game/minigames/MinigameSave.h"
#include "platform/input/KeyCodes.h"
#include "quest/world/CRoomSoundFx.h"
#include "tests/game/app/GameRoomFixture.h"
#include "tests/game/minigames/DemoPuzzlePlays.h"
#include "tests/game/minigames/PuzzleRooms.h"
#include "tests/support/ArchiveBytes.h"
#include "tests/support/HutChests.h"
#include "tests/support/SoundFiles.h"
#include "tools/demodata/DemoHutCabinet.h"

#include <algorithm>
#include <limits>
#include <random>
#include <sstream>
#include <string>
#include <vector>

namespace game::test
{
namespace
{

using vorn::Point;
using vorn::aSerialize::aSerializeException;
using vorn::aSerialize::aSerializeUnit;

// A chest of 3 x 6 cells of 64 pixels at (100, 100) with a wall at (1, 2):
//   B + +      figure B (1 x 2) at column 0, rows 0-1
//   B + +
//   + # +
//   A + +      figure A (1 x 1) at column 0, row 3, inside the area to clear
//   + + +
//   + + +
const char* const kPuzzle =
    "[Puzzle]\nScrCoord=100 100\nScrBlockSize=64 64\nChestSize=3 6\nAutoControlPoints=1\n"
    "[MapRoute]\n0=+++\n1=+++\n2=+#+\n3=+++\n4=+++\n5=+++\n"
    "[ObjectsMap]\nID=A, B\nColor_A=FF0000FF\n"
    "0=B..\n1=B..\n2=...\n3=A..\n4=...\n5=...\n";
const char* const kCabinetObjects = "[background]\nClass=rectangle\nPosition=0 0\nSize=800 600\nClickable=0\n"
                             "[FIGURE_A]\nClass=rectangle\nPosition=100 292\nSize=64 64\n"
                             "[FIGURE_B]\nClass=rectangle\nPosition=100 100\nSize=64 128\n";
const char* const kCabinetScript = "wins = 0\nfunction OnPuzzleWin() wins = wins + 1 end\n";

constexpr float kAX = 100.0f, kAY = 292.0f;

class HutCabinetTest : public GameRoomTest
{
protected:
    HutCabinetTest()
    {
        Write("objects.ini", kCabinetObjects);
        Write("items.ini", "");
        // A second of sound for each of the room's three sounds.
        for (const char* name : {"drag", "drag_b", "drag_e"})
        {
            const std::vector<uint8_t> wav =
                vorn::test::MakeWav(48000, 1, 32, true, std::vector<float>(48000, 0.25f));
            Write(std::string("Sounds/") + name + ".wav", std::string(wav.begin(), wav.end()));
        }
    }
    ~HutCabinetTest() override { room.reset(); }

    // A fresh room "Hall" of the puzzle, entered (the one before it goes first).
    CHutCabinetMG& LoadHut(const std::string& puzzle = kPuzzle, const std::string& script = kCabinetScript)
    {
        room.reset();
        const std::string ini = "[Room]\nClass=HutCabinetMG\nRoomSize=800 600\n" + puzzle;
        Write("room.ini", ini);
        files.dir.Write("data/_Chapters/One/Hall.lua", script);
        rooms.ReadDiskRoomsMap();
        vorn::aFileSystem::aOptionsFile options;
        options.Parse(ini);
        auto made = MakePuzzleRoom<CHutCabinetMG>("Hall", RoomDir(),
                                                  vorn::aFileSystem::aPath(L"gamedata:_Chapters\\One"),
                                                  options, &globalStore, &chapterStore, resources);
        room = made;
        return *made;
    }
    CHutCabinetMG& Hut() const { return dynamic_cast<CHutCabinetMG&>(*room); }
    const HutPiece& A() const { return Hut().GetPieces()[0]; }
    const HutPiece& B() const { return Hut().GetPieces()[1]; }

    // The room's mouse as the chapter hands it on: a move every frame, then the button.
    void MoveTo(const Point& p) { Hut().OnMouseUpdate(p); }
    void Press(const Point& p)
    {
        MoveTo(p);
        Hut().OnMousePress(p, 0);
    }
    void Release(const Point& p)
    {
        MoveTo(p);
        Hut().OnMouseRelease(p, 0);
    }
    bool Playing(const std::string& name) const { return room->GetSoundFx()->IsPlaying(name); }
    std::string Wins() { return Lua("return wins"); }

    std::unique_ptr<aSerializeUnit> Saved() { return SavedRoom(*room); }
    void Read(aSerializeUnit& unit) { ReadRoom(*room, unit); }

    PuzzleSound sound;
};

TEST_F(HutCabinetTest, InitReadsTheChestTheRouteAndTheFigures)
{
    CHutCabinetMG& hut = LoadHut();
    ASSERT_FALSE(hut.IsInert());
    EXPECT_EQ(hut.GetTypeName(), "HutCabinetMG");
    EXPECT_EQ(hut.GetChest(), Point(100, 100));
    EXPECT_EQ(hut.GetBlockSize(), Point(64, 64));
    EXPECT_TRUE(hut.IsAutoControlPoints());
    EXPECT_EQ(hut.GetRoute().width, 3);
    EXPECT_EQ(hut.GetRoute().height, 6);
    EXPECT_EQ(hut.GetRoute().cells,
              (std::vector<uint8_t>{4, 4, 4, 4, 4, 4, 4, 0, 4, 4, 4, 4, 4, 4, 4, 4, 4, 4}));
    ASSERT_EQ(hut.GetPieces().size(), 2u);
    EXPECT_EQ(A().item, Item("FIGURE_A"));
    EXPECT_EQ(A().colour, 0xFF0000FFu);
    EXPECT_EQ(B().colour, 0xFFFFFFFFu);
    EXPECT_EQ(A().cells, std::vector<Point>{Point(0, 0)});
    EXPECT_EQ(B().cells, (std::vector<Point>{Point(0, 0), Point(0, 1)}));
    EXPECT_EQ(Point(B().cellsWide, B().cellsHigh), Point(1, 2));
    EXPECT_EQ(Point(B().pixelWidth, B().pixelHeight), Point(64, 128));
    EXPECT_EQ(Point(A().col, A().row), Point(0, 3));
    EXPECT_EQ(A().x, kAX);
    EXPECT_EQ(A().y, kAY);
    EXPECT_EQ(hut.GetDraggedPiece(), -1);
    EXPECT_TRUE(hut.IsDragIdle());
    // The route values by character; the game room's table serves the script.
    EXPECT_EQ(Lua("return getmetatable(room) == CGameRoom"), "true");

    // A figure whose cells lie to the left of its first cell: shifted so the box starts at 0.
    HutPiece piece;
    vorn::aFileSystem::aOptionsFile ini;
    ini.Parse("[ObjectsMap]\n0=..L\n1=LLL\n2=...\n3=...\n4=...\n5=...\n");
    ASSERT_TRUE(hut.FindObjBody(piece, "L", ini));
    EXPECT_EQ(piece.cells, (std::vector<Point>{Point(2, 0), Point(0, 1), Point(1, 1), Point(2, 1)}));
    EXPECT_EQ(Point(piece.col, piece.row), Point(0, 0));
    EXPECT_EQ(Point(piece.cellsWide, piece.cellsHigh), Point(3, 2));
    EXPECT_EQ(piece.x, 100.0f);
    // Not on the map, or a row short: no cells.
    for (const char* map : {"[ObjectsMap]\n0=...\n1=...\n2=...\n3=...\n4=...\n5=...\n",
                            "[ObjectsMap]\n0=..L\n1=LLL\n2=..\n3=...\n4=...\n5=...\n",
                            "[ObjectsMap]\n0=..L\n1=LLL\n2=...\n3=...\n4=...\n"})
    {
        SCOPED_TRACE(map);
        ini.Parse(map);
        log.Clear();
        EXPECT_FALSE(hut.FindObjBody(piece, "L", ini));
        EXPECT_TRUE(piece.cells.empty());
        EXPECT_TRUE(Logged("HutCabinetMG::Init(). Room \"Hall\", figure \"L\" is not on the map [ObjectsMap] of \""));
    }
}

// Moves of A (and B) from the start, each a press, moves and a release, with
// where the figure ends and whether the puzzle is solved.
TEST_F(HutCabinetTest, DragsFollowTheFreeTrackAndDropsSnapAndSolve)
{
    struct Step
    {
        char kind; // 'p' press, 'm' move, 'r' release
        Point mouse;
        float x, y; // the dragged figure afterwards
        bool idle;
    };
    struct Case
    {
        const char* name;
        int32_t piece;
        std::vector<Step> steps;
        bool solved;
        std::string wins;
    };
    const Case cases[] = {
        {"a free run moves by the whole mouse movement, then stops at the cell's edge, and a blocked drag "
         "never "
         "catches up",
         0,
         {{'p', {110, 300}, kAX, kAY, true},
          {'m', {140, 300}, 130, kAY, false},
          {'m', {200, 300}, 190, kAY, false},
          {'m', {300, 300}, 228, kAY, false}, // past the free run: the boundary of the current cell
          {'m', {320, 300}, 228, kAY, true},  // at the chest's edge: blocked
          {'m', {320, 300}, 228, kAY, true},  // no movement
          {'m', {310, 300}, 218, kAY, false}, // back by 10 from where it stands, not from the mouse
          {'r', {310, 300}, 228, kAY, true}}, // snaps to column 2: the area is clear
         true,
         "1"},
        {"half way snaps to the higher cell",
         0,
         {{'p', {110, 300}, kAX, kAY, true},
          {'m', {142, 300}, 132, kAY, false},
          {'r', {142, 300}, 164, kAY, true}},
         false,
         "0"},
        {"just under half way snaps back",
         0,
         {{'p', {110, 300}, kAX, kAY, true},
          {'m', {141, 300}, 131, kAY, false},
          {'r', {141, 300}, kAX, kAY, true}},
         false,
         "0"},
        {"a figure stops at another figure, and a drop outside the area solves",
         0,
         {{'p', {110, 300}, kAX, kAY, true},
          {'m', {110, 240}, kAX, 232, false}, // up, free
          {'m', {110, 200}, kAX, 228, false}, // B lies in row 1: up to the cell's edge
          {'m', {110, 180}, kAX, 228, true},
          {'r', {110, 180}, kAX, 228, true}},
         true,
         "1"},
        {"a diagonal drag into the wall's corner is pushed back on both axes",
         0,
         {{'p', {110, 300}, kAX, kAY, true},
          {'m', {130, 280}, kAX, kAY, true},
          {'r', {130, 280}, kAX, kAY, true}},
         false,
         "0"},
        {"a diagonal drag past nothing closed moves on both axes",
         0,
         {{'p', {110, 300}, kAX, kAY, true},
          {'m', {130, 320}, 120, 312, false},
          {'r', {130, 320}, kAX, kAY, true}},
         false,
         "0"},
        {"a flick longer than the free run goes to the run's end",
         0,
         {{'p', {110, 300}, kAX, kAY, true},
          {'r', {110, 230}, kAX, 228, true}}, // one motion of 70 up: row 2 is free, B lies in row 1
         true,
         "1"},
        {"a flick along a row stops at the chest's edge",
         0,
         {{'p', {110, 300}, kAX, kAY, true}, {'m', {410, 300}, 228, kAY, false}, {'r', {410, 300}, 228, kAY, true}},
         true,
         "1"},
        {"a drag drifting towards the wall's corner keeps its move along the row",
         0,
         {{'p', {110, 300}, kAX, kAY, true},
          {'m', {141, 299}, 131, kAY, false},
          {'m', {172, 298}, 162, kAY, false},
          {'r', {172, 298}, 164, kAY, true}},
         false,
         "0"},
        {"B moves down to A and no further",
         1,
         {{'p', {110, 110}, 100, 100, true},
          {'m', {110, 150}, 100, 140, false},
          {'m', {110, 240}, 100, 164, false},
          {'r', {110, 240}, 100, 164, true}},
         false,
         "0"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        CHutCabinetMG& hut = LoadHut();
        for (size_t i = 0; i < c.steps.size(); ++i)
        {
            const Step& step = c.steps[i];
            if (step.kind == 'p')
                Press(step.mouse);
            else if (step.kind == 'm')
                MoveTo(step.mouse);
            else
                Release(step.mouse);
            const HutPiece& piece = hut.GetPieces()[size_t(c.piece)];
            EXPECT_EQ(piece.x, step.x) << i;
            EXPECT_EQ(piece.y, step.y) << i;
            EXPECT_EQ(piece.item->GetPosition(), vorn::aVector2(step.x, step.y)) << i;
            EXPECT_EQ(hut.IsDragIdle(), step.idle) << i;
            EXPECT_EQ(hut.GetDraggedPiece(), step.kind == 'r' ? -1 : c.piece) << i;
        }
        EXPECT_EQ(hut.IsSolved(), c.solved);
        EXPECT_EQ(hut.GetLocked(), c.solved ? 1 : 0);
        EXPECT_EQ(Wins(), c.wins);
        EXPECT_EQ(hut.GetMoveMark(), Point(5, 5));
    }
}

// What vorn-check names (ChapterCheckTest.ACabinetFigureThePlayerCannotPressIsNamed) and
// the player would meet: a figure that must move but takes no press, made unclickable or
// under a clickable picture. No drag starts, the chest cannot be won; the unclickable
// figure is told with its line as the room opens.
TEST_F(HutCabinetTest, AFigureThatTakesNoPressCannotBeDragged)
{
    const struct
    {
        const char* what;
        std::string objects;
        const char* told;
    } rows[] = {
        {"A unclickable",
         std::string(kCabinetObjects) + "[FIGURE_A]\nClass=rectangle\nPosition=100 292\nSize=64 64\nClickable=0\n",
         "item \"FIGURE_A\" takes no press (Clickable=0): the player drags the figure by pressing on it, so the "
         "puzzle cannot be won (\"gamedata:_Locations/Village/Hall/objects.ini\" line"},
        {"a glass over the chest",
         std::string(kCabinetObjects) + "[GLASS]\nClass=rectangle\nPosition=90 90\nSize=212 404\nRectFill=0\n",
         "item \"FIGURE_A\" takes no press (it lies under \"GLASS\", clickable and drawn after it): the player drags "
         "the figure by pressing on it, so the puzzle cannot be won (\"gamedata:_Locations/Village/Hall/objects.ini\" "
         "line"},
        // Over a strip of the figure only: a press beside it still drags.
        {"a glass over the chest's left side",
         std::string(kCabinetObjects) + "[GLASS]\nClass=rectangle\nPosition=90 90\nSize=40 404\nRectFill=0\n",
         nullptr},
    };
    for (const auto& row : rows)
    {
        SCOPED_TRACE(row.what);
        Write("objects.ini", row.objects);
        log.Clear();
        CHutCabinetMG& hut = LoadHut();
        ASSERT_EQ(hut.GetPieces().size(), 2u);
        Press({110, 300});
        EXPECT_EQ(hut.GetDraggedPiece(), -1);
        if (row.told != nullptr)
            EXPECT_TRUE(Logged(row.told));
        else
            EXPECT_FALSE(Logged("takes no press"));
    }
}

// A room whose items are too many to judge within the room's hit tests says so once as it
// opens, however many pressed items are left unjudged: the log keeps its rate for other lines.
TEST_F(HutCabinetTest, ARoomTooLargeToJudgeSaysSoOnce)
{
    std::string objects = std::string(kCabinetObjects) + "[GLASS]\nClass=rectangle\nPosition=90 90\nSize=212 404\n";
    for (int i = 0; i < 1000; ++i)
        objects += "[X" + std::to_string(i) + "]\nClass=rectangle\nPosition=700 500\nSize=10 10\n";
    Write("objects.ini", objects);
    log.Clear();
    LoadHut();
    size_t told = 0;
    for (const std::wstring& line : log.Lines())
        told += line.find(L"not judged") != std::wstring::npos ? 1 : 0;
    EXPECT_EQ(told, 1u);
}

TEST_F(HutCabinetTest, OnlyADropSolvesAndOnlyOnce)
{
    CHutCabinetMG& hut = LoadHut();
    // A press on the background, a leave without a drag: nothing.
    Press({500, 500});
    hut.OnMouseLeave();
    EXPECT_EQ(hut.GetDraggedPiece(), -1);
    EXPECT_EQ(Wins(), "0");

    // The mouse leaving the room drops the figure like a release.
    Press({110, 300});
    for (const int32_t x : {170, 230, 290})
        MoveTo({x, 300});
    EXPECT_EQ(A().x, 228.0f);
    hut.OnMouseLeave();
    EXPECT_EQ(hut.GetDraggedPiece(), -1);
    EXPECT_TRUE(hut.IsSolved());
    EXPECT_EQ(Wins(), "1");
    // Solved: presses are ignored, the skip button and a second check raise nothing.
    Press({110, 110});
    EXPECT_EQ(hut.GetDraggedPiece(), -1);
    hut.Solve();
    EXPECT_EQ(Wins(), "1");

    // A click on a dragged figure drops it and is handled; the script's "Solve" runs first.
    CHutCabinetMG& other = LoadHut(kPuzzle, std::string(kCabinetScript) + "function Solve() skipped = wins end\n");
    Press({110, 300});
    MoveTo({130, 300});
    EXPECT_TRUE(other.OnMouseClickOnItem(Item("FIGURE_A"), Point(130, 300), 0));
    EXPECT_EQ(other.GetDraggedPiece(), -1);
    EXPECT_FALSE(other.OnMouseClickOnItem(Item("FIGURE_A"), Point(130, 300), 0));
    other.Solve();
    EXPECT_EQ(Lua("return skipped"), "0");
    EXPECT_EQ(Wins(), "1");
    EXPECT_TRUE(other.IsSolved());
    EXPECT_EQ(other.GetLocked(), 1);
    EXPECT_EQ(A().x, kAX); // the figures stay where they are
}

TEST_F(HutCabinetTest, TheDragSoundLoopsWhileTheFigureMovesAndStopsAfterTheHold)
{
    CHutCabinetMG& hut = LoadHut();
    struct Frame
    {
        Point mouse;
        bool drag; // a move this frame
        bool playing;
    };
    Press({110, 300});
    EXPECT_TRUE(Playing("drag_b"));
    const Frame frames[] = {
        {{120, 300}, true, true},   // moving: the sound starts, looped
        {{130, 300}, true, true},   //
        {{130, 300}, false, true},  // 0.02 s still: within the hold
        {{140, 300}, true, true},   // moves again: no restart
        {{140, 300}, false, true},  //
        {{140, 300}, false, true},  // 0.04 s
        {{140, 300}, false, false}, // 0.06 s: stopped
        {{140, 300}, false, false}, // stopped again on every idle frame
    };
    for (size_t i = 0; i < std::size(frames); ++i)
    {
        MoveTo(frames[i].mouse);
        EXPECT_EQ(hut.IsDragIdle(), !frames[i].drag) << i;
        sound.output.Pull(48000 / 50);
        hut.Update(0.02f);
        EXPECT_EQ(Playing("drag"), frames[i].playing) << i;
    }
    Release({140, 300});
    EXPECT_TRUE(Playing("drag_e"));
}

TEST_F(HutCabinetTest, TheOverlayShowsWhileMIsDown)
{
    CHutCabinetMG& hut = LoadHut();
    const auto overlay = [&]
    {
        std::vector<uint32_t> colours;
        for (uint32_t colour : DrawnColors([&] { hut.Render(); }))
            if (colour == 0x2000FF00u || colour == 0x50FFFFFFu || colour == 0x7F0000FFu ||
                colour == 0x7FFFFFFFu)
                colours.push_back(colour);
        return colours;
    };
    EXPECT_TRUE(overlay().empty());
    vorn::platform::HeadlessInputSystem::Frame frame;
    frame.keys = {vorn::platform::Key::M};
    devices.Push(frame);
    input->Update();
    // The chest, the one wall (alpha 80), A's cell and B's two in their colours with half the alpha.
    EXPECT_EQ(overlay(),
              (std::vector<uint32_t>{0x2000FF00u, 0x50FFFFFFu, 0x7F0000FFu, 0x7FFFFFFFu, 0x7FFFFFFFu}));
    devices.Push(vorn::platform::HeadlessInputSystem::Frame{});
    input->Update();
    EXPECT_TRUE(overlay().empty());
}

TEST_F(HutCabinetTest, RoomDataThatCannotMakeAGridLeavesThePuzzleInert)
{
    struct Case
    {
        std::string puzzle;
        const char* line;
    };
    const std::string route = "[MapRoute]\n0=+++\n1=+++\n2=+#+\n3=+++\n4=+++\n5=+++\n";
    const std::string map = "0=...\n1=...\n2=...\n3=A..\n4=...\n5=...\n";
    const std::string rest = route + "[ObjectsMap]\nID=A\n" + map;
    const Case cases[] = {
        {"", "HutCabinetMG::Init(). Room \"Hall\", no section \"Puzzle\"! The puzzle stays inactive."},
        {"[Puzzle]\nScrBlockSize=0 64\nChestSize=3 6\n" + rest,
         "HutCabinetMG::Init(). Room \"Hall\", the block size 0 x 64 is below 1! The puzzle stays inactive."},
        {"[Puzzle]\nScrBlockSize=64 -3\nChestSize=3 6\n" + rest, "the block size 64 x -3 is below 1!"},
        {"[Puzzle]\nScrBlockSize=64 64\nChestSize=3 -6\n" + rest, "the chest size 3 x -6 is negative!"},
        // Rows are checked before the grid is made: a huge chest with short rows allocates nothing.
        {"[Puzzle]\nScrBlockSize=64 64\nChestSize=2000000000 2000000000\n" + rest,
         "the route row 0 is shorter than 2000000000!"},
        // Named where it is written; a row left out, at its section's header.
        {"[Puzzle]\nScrBlockSize=64 64\nChestSize=3 7\n" + rest,
         "room.ini\" line 7: the route row 6 is shorter than 3! The puzzle stays inactive."},
        {"[Puzzle]\nScrBlockSize=64 64\nChestSize=3 6\n[MapRoute]\n0=+++\n1=+++\n2=+#\n",
         "room.ini\" line 10: the route row 2 is shorter than 3! The puzzle stays inactive."},
        {"[Puzzle]\nScrBlockSize=64 64\nChestSize=3 6\n" + route + "[ObjectsMap]\nID=A, C\n" + map,
         "HutCabinetMG::Init(). Room \"Hall\", item \"FIGURE_C\" not found!"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.puzzle);
        log.Clear();
        CHutCabinetMG& hut = LoadHut(c.puzzle);
        EXPECT_TRUE(hut.IsInert());
        EXPECT_TRUE(Logged(c.line));
        // No input, drawing or event of its own: only the skip, the player's
        // way on, pays off as a solve would.
        Press({110, 300});
        MoveTo({300, 300});
        Release({300, 300});
        hut.Update(0.02f);
        EXPECT_EQ(hut.GetDraggedPiece(), -1);
        EXPECT_EQ(Wins(), "0");
        hut.Solve();
        EXPECT_FALSE(hut.IsSolved());
        EXPECT_EQ(Wins(), "1");
    }
}

// A chest of no columns but very many rows holds no cells and no rows: its
// figures are dragged and dropped without a walk over rows of nothing.
TEST_F(HutCabinetTest, AChestWithoutColumnsHasNoRowsToWalk)
{
    CHutCabinetMG& hut = LoadHut("[Puzzle]\nScrCoord=100 100\nScrBlockSize=64 64\nChestSize=0 2000000000\n"
                                 "[MapRoute]\n0=+++\n[ObjectsMap]\nID=A\n0=...\n1=A..\n");
    EXPECT_EQ(hut.GetRoute().width, 0);
    EXPECT_EQ(hut.GetRoute().height, 0);
    EXPECT_TRUE(hut.GetRoute().cells.empty());
    hut.OnMousePressOnItem(Item("FIGURE_A"), Point(110, 300), 0);
    MoveTo({150, 340});
    Release({150, 340});
    EXPECT_EQ(hut.GetDraggedPiece(), -1);
    EXPECT_EQ(Wins(), "0");
}

// A route that is missing or short: one line when the room is made, and no
// line (nor a walk over cells that are not there) on any drag after it.
TEST_F(HutCabinetTest, AChestWithoutAFullRouteStaysInactiveWithOneLogLine)
{
    const std::string objects = "[ObjectsMap]\nID=A\n0=...\n1=...\n2=...\n3=A..\n4=...\n5=...\n";
    const std::string head = "[Puzzle]\nScrCoord=100 100\nScrBlockSize=64 64\nChestSize=3 6\n";
    const struct
    {
        std::string puzzle;
        const char* line;
    } cases[] = {
        {head + objects, "no section \"MapRoute\" for a chest of 3 x 6! The puzzle stays inactive."},
        {head + "[MapRoute]\n0=+++\n1=+++\n" + objects, "the route row 2 is shorter than 3!"},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.puzzle);
        log.Clear();
        CHutCabinetMG& hut = LoadHut(c.puzzle);
        EXPECT_TRUE(hut.IsInert());
        const auto hutLines = [&]
        {
            std::vector<std::string> lines;
            for (const std::wstring& line : log.Lines())
            {
                const std::string narrow = vorn::WStringToString(line);
                if (narrow.find("HutCabinetMG") != std::string::npos)
                    lines.push_back(narrow);
            }
            return lines;
        };
        ASSERT_EQ(hutLines().size(), 1u);
        EXPECT_NE(hutLines()[0].find(c.line), std::string::npos) << hutLines()[0];
        Press({110, 300});
        for (const int32_t x : {130, 170, 230})
            MoveTo({x, 290});
        Release({230, 290});
        hut.Render();
        EXPECT_EQ(hutLines().size(), 1u);
        EXPECT_EQ(hut.GetDraggedPiece(), -1);
        EXPECT_EQ(Wins(), "0");
    }
}

// Every figure cell against every wall, every other figure's cells and the
// chest's edge, in pixels: empty when nothing overlaps.
std::string Overlaps(const CHutCabinetMG& hut)
{
    const Point chest = hut.GetChest();
    const Point block = hut.GetBlockSize();
    const HutGrid& route = hut.GetRoute();
    struct Box
    {
        double x, y;
    };
    const auto overlap = [&block](const Box& a, const Box& b)
    { return std::min(a.x, b.x) + block.x > std::max(a.x, b.x) && std::min(a.y, b.y) + block.y > std::max(a.y, b.y); };
    const std::vector<HutPiece>& pieces = hut.GetPieces();
    std::ostringstream found;
    for (size_t i = 0; i < pieces.size(); ++i)
        for (const Point& cell : pieces[i].cells)
        {
            const Box own{double(pieces[i].x) + double(cell.x) * block.x,
                          double(pieces[i].y) + double(cell.y) * block.y};
            if (own.x < chest.x || own.y < chest.y || own.x + block.x > chest.x + double(route.width) * block.x ||
                own.y + block.y > chest.y + double(route.height) * block.y)
                found << "figure " << i << " leaves the chest at " << own.x << "," << own.y << "\n";
            for (int32_t row = 0; row < route.height; ++row)
                for (int32_t col = 0; col < route.width; ++col)
                    if (route.cells[size_t(row * route.width + col)] == 0 &&
                        overlap(own, Box{double(chest.x) + double(col) * block.x,
                                         double(chest.y) + double(row) * block.y}))
                        found << "figure " << i << " at " << own.x << "," << own.y << " in the wall " << col
                              << "," << row << "\n";
            for (size_t j = i + 1; j < pieces.size(); ++j)
                for (const Point& other : pieces[j].cells)
                    if (overlap(own, Box{double(pieces[j].x) + double(other.x) * block.x,
                                         double(pieces[j].y) + double(other.y) * block.y}))
                        found << "figures " << i << " and " << j << " overlap at " << own.x << "," << own.y
                              << "\n";
        }
    return found.str();
}

// The test chest with a third figure C parked at column 1, row 5.
const char* const kPuzzleC =
    "[Puzzle]\nScrCoord=100 100\nScrBlockSize=64 64\nChestSize=3 6\n"
    "[MapRoute]\n0=+++\n1=+++\n2=+#+\n3=+++\n4=+++\n5=+++\n"
    "[ObjectsMap]\nID=A, B, C\n"
    "0=B..\n1=B..\n2=...\n3=A..\n4=...\n5=.C.\n";
const char* const kObjectC = "[FIGURE_C]\nClass=rectangle\nPosition=164 420\nSize=64 64\n";

// A diagonal move whose cell reaches past a closed cell's far side, and a
// figure a save left inside a wall.
TEST_F(HutCabinetTest, ADiagonalDragNeverLeavesAFigureInAWallAndASavedOneCanLeaveIt)
{
    Write("objects.ini", std::string(kCabinetObjects) + kObjectC);
    CHutCabinetMG& hut = LoadHut(kPuzzleC);
    ASSERT_EQ(hut.GetPieces().size(), 3u);
    const auto drag = [&](const Point& from, const Point& to)
    {
        Press(from);
        MoveTo(to);
        EXPECT_EQ(Overlaps(hut), "");
        Release(to);
        EXPECT_EQ(Overlaps(hut), "");
    };
    drag({110, 110}, {238, 110});
    drag({238, 110}, {240, 302});
    EXPECT_EQ(B().x, 228.0f);
    EXPECT_EQ(B().y, 292.0f);
    drag({110, 300}, {110, 172});
    EXPECT_EQ(A().y, 164.0f);
    drag({110, 170}, {190, 250});
    EXPECT_NE(Point(A().col, A().row), Point(1, 2));

    // A save that holds A in the wall cell loads, and A is dragged out of it.
    aSerializeUnit unit(aSerializeUnit::ModeWrite);
    SerializeGameRoomPart(unit, hut);
    uint8_t flag = 0;
    unit.SerializeBytes(&flag, 1);
    for (int32_t value : {0, -1, 0, 0, 0, 0, 0, 0})
        vorn::aSerialize::SerializeInteger(unit, value);
    flag = 1;
    unit.SerializeBytes(&flag, 1);
    uint32_t count = 3;
    unit.SerializeSize(count);
    for (const Point& at : {Point(164, 228), Point(100, 100), Point(164, 420)})
    {
        aSerializeUnit& child = OpenElement(unit);
        uint32_t colour = 0xFFFFFFFFu;
        vorn::aSerialize::SerializeInteger(child, colour);
        float x = float(at.x), y = float(at.y);
        vorn::aSerialize::SerializeFloat(child, x);
        vorn::aSerialize::SerializeFloat(child, y);
        for (int32_t value : {(at.x - 100) / 64, (at.y - 100) / 64, 64, 64})
            vorn::aSerialize::SerializeInteger(child, value);
        child.Finish();
    }
    unit.Finish();
    unit.Rewind();
    Read(unit);
    EXPECT_EQ(A().x, 164.0f);
    EXPECT_EQ(A().y, 228.0f);
    // The saved item stays where the room's own part put it: A is taken by its item.
    hut.OnMousePressOnItem(Item("FIGURE_A"), Point(170, 235), 0);
    MoveTo({234, 235});
    Release({234, 235});
    EXPECT_EQ(A().x, 228.0f);
    EXPECT_EQ(A().y, 228.0f);
    EXPECT_EQ(Overlaps(hut), "");
}

// One mouse step longer than a cell on both axes whose end cell is free but
// walled in: the figure does not jump diagonally past the closed cells.
TEST_F(HutCabinetTest, ALongDiagonalStepDoesNotJumpPastClosedCells)
{
    //   A + +
    //   + # #
    //   + # +     the corner (2, 2) is reachable from nowhere
    //   + + #
    //   B + +     B keeps the chest from being won while A is dragged
    //   + + +
    Write("objects.ini", "[background]\nClass=rectangle\nPosition=0 0\nSize=800 600\nClickable=0\n"
                         "[FIGURE_A]\nClass=rectangle\nPosition=100 100\nSize=64 64\n"
                         "[FIGURE_B]\nClass=rectangle\nPosition=100 356\nSize=64 64\n");
    CHutCabinetMG& hut = LoadHut("[Puzzle]\nScrCoord=100 100\nScrBlockSize=64 64\nChestSize=3 6\n"
                                 "[MapRoute]\n0=+++\n1=+##\n2=+#+\n3=++#\n4=+++\n5=+++\n"
                                 "[ObjectsMap]\nID=A, B\n0=A..\n1=...\n2=...\n3=...\n4=B..\n5=...\n");
    ASSERT_FALSE(hut.IsInert());
    for (const Point& step : {Point(128, 128), Point(140, 130), Point(128, 190)})
    {
        SCOPED_TRACE(std::to_string(step.x) + "," + std::to_string(step.y));
        Press({110, 110});
        MoveTo({110 + step.x, 110 + step.y});
        const bool walledIn = A().x + 64.0f > 228.0f && A().y + 64.0f > 228.0f;
        EXPECT_FALSE(walledIn) << A().x << "," << A().y;
        Release({110 + step.x, 110 + step.y});
        EXPECT_NE(Point(A().col, A().row), Point(2, 2));
        EXPECT_EQ(Overlaps(hut), "");
        // Back home for the next step.
        Press({int32_t(A().x) + 10, int32_t(A().y) + 10});
        MoveTo({110, int32_t(A().y) + 10});
        MoveTo({110, 110});
        Release({110, 110});
        ASSERT_EQ(Point(A().col, A().row), Point(0, 0));
    }
}

// A figure with a cell on a wall is held back only by its cells on open ones, so
// the player lifts A out of the area; the search must find the same way.
TEST_F(HutCabinetTest, AFigurePartlyOnAWallIsSolvedInPlayAndBySearch)
{
    //   + + #
    //   + + #
    //   # + #
    //   + A A     A's right cell lies on the wall (2, 3): no step of both cells leaves the area
    //   + + #
    //   + + #
    const std::string puzzle = "[Puzzle]\nScrCoord=100 100\nScrBlockSize=64 64\nChestSize=3 6\n"
                               "[MapRoute]\n0=++#\n1=++#\n2=#+#\n3=++#\n4=++#\n5=++#\n"
                               "[ObjectsMap]\nID=A\n0=...\n1=...\n2=...\n3=.AA\n4=...\n5=...\n";
    Write("objects.ini", "[background]\nClass=rectangle\nPosition=0 0\nSize=800 600\nClickable=0\n"
                         "[FIGURE_A]\nClass=rectangle\nPosition=164 292\nSize=128 64\n");
    CHutCabinetMG& hut = LoadHut(puzzle);
    ASSERT_FALSE(hut.IsInert());
    Press({170, 300});
    MoveTo({170, 108});
    Release({170, 108});
    EXPECT_EQ(Point(A().col, A().row), Point(1, 0));
    EXPECT_EQ(Wins(), "1");

    vorn::aFileSystem::aOptionsFile ini;
    ini.Parse("[Room]\nClass=HutCabinetMG\n" + puzzle);
    const HutSolveResult result = HutCabinetSolve(ini, 100000, 10000000);
    EXPECT_TRUE(result.judged);
    EXPECT_TRUE(result.solvable);
    EXPECT_TRUE(result.stuck.empty());
}

// A chest no run of drags can win is told, with the room.ini line that shows why, and left
// inert: its skip, ready at once, is the player's way on. A small chest is told as the room
// opens; a larger one frames later, its search spread over them while it is played, up to
// the arrangements vorn-check searches. A chest past those is told so and played.
// 6 x 7 cells: a bar walled into the area (it slides down within it, never out) and three
// single figures free in the 29 cells outside: 65,772 arrangements, none a win.
const char* const kMiddlingChest = "[Puzzle]\nScrCoord=0 0\nScrBlockSize=32 32\nChestSize=6 7\n[MapRoute]\n"
                                   "0=++++++\n1=++++++\n2=##++++\n3=++#+++\n4=++#+++\n5=++#+++\n6=##++++\n"
                                   "[ObjectsMap]\nID=A, C, D, E\n0=CDE...\n1=......\n2=......\n3=AA....\n"
                                   "4=......\n5=......\n6=......\n";
const char* const kSingleFigures = "[FIGURE_C]\nClass=rectangle\nPosition=0 0\nSize=32 32\n"
                                   "[FIGURE_D]\nClass=rectangle\nPosition=0 0\nSize=32 32\n"
                                   "[FIGURE_E]\nClass=rectangle\nPosition=0 0\nSize=32 32\n"
                                   "[FIGURE_F]\nClass=rectangle\nPosition=0 0\nSize=32 32\n";

TEST_F(HutCabinetTest, AChestNoDragCanWinIsToldAndLeftToItsSkip)
{
    const auto chest = [](const std::string& row2, const std::string& row3, const std::string& row4)
    {
        return "[Puzzle]\nScrCoord=100 100\nScrBlockSize=64 64\nChestSize=3 6\n[MapRoute]\n0=+++\n1=+++\n2=" +
               row2 + "\n3=+++\n4=" + row4 +
               "\n5=+++\n[ObjectsMap]\nID=A, B\n0=B..\n1=B..\n2=...\n3=" + row3 + "\n4=...\n5=...\n";
    };
    // 12 x 12 cells, a bar walled into the area and five single figures free around it.
    std::string large = "[Puzzle]\nScrCoord=0 0\nScrBlockSize=32 32\nChestSize=12 12\n[MapRoute]\n";
    for (int y = 0; y < 12; ++y)
        large += std::to_string(y) + "=" +
                 (y == 2             ? "###"
                  : y >= 3 && y <= 5 ? "++#"
                                     : "+++") +
                 "+++++++++\n";
    large += "[ObjectsMap]\nID=A, B, C, D, E, F\n";
    for (int y = 0; y < 12; ++y)
        large +=
            std::to_string(y) + "=" + (y == 3 ? "AA." : "...") + (y == 8 ? "BCDEF...." : ".........") + "\n";
    const std::string middling = kMiddlingChest;
    const std::string file =
        "HutCabinetMG::Init(). Room \"Hall\", \"gamedata:_Locations/Village/Hall/room.ini\" ";
    struct Row
    {
        const char* what;
        std::string puzzle;
        // The line told ("" for none) and whether the puzzle is left inert.
        std::string told;
        bool inert;
        // Whether the search goes on past the room's opening.
        bool later = false;
    };
    const Row rows[] = {
        {"a figure that can leave beside the wall", chest("+#+", "A..", "+++"), "", false},
        {"a wall in the area", chest("+#+", "A..", "#++"),
         file + "line 13: [MapRoute] row 4 has a wall in column 0, inside columns 0-1 of rows 3-5", true},
        {"a bar under a row of walls", chest("###", "AA.", "+++"),
         file + "line 20: figure \"A\" can never leave columns 0-1 of rows 3-5 (counted from 0)", true},
        {"a chest no drag can win, too large to search as it opens", middling,
         file + "line 21: figure \"A\" can never leave columns 0-1 of rows 3-5 (counted from 0)", true, true},
        {"a chest too large to search", large,
         file + "line 22: the cabinet's figures reach more than " + std::to_string(kHutCheckStates) +
             " arrangements: too large to check",
         false, true},
    };
    const auto told = [this]
    {
        std::string all;
        for (const std::wstring& line : log.Lines())
            all += vorn::WStringToString(line) + "\n";
        return all;
    };
    for (const Row& row : rows)
    {
        SCOPED_TRACE(row.what);
        Write("objects.ini", std::string(kCabinetObjects) + kSingleFigures);
        log.Clear();
        CHutCabinetMG& hut = LoadHut(row.puzzle);
        EXPECT_EQ(hut.IsJudging(), row.later);
        int frames = 0;
        for (; hut.IsJudging() && frames < 1000; ++frames)
        {
            EXPECT_FALSE(hut.IsInert());
            hut.Update(0.02f);
        }
        EXPECT_FALSE(hut.IsJudging());
        EXPECT_EQ(hut.IsInert(), row.inert);
        if (row.told.empty())
            EXPECT_FALSE(Logged("rows 3-5")) << told();
        else
            EXPECT_TRUE(Logged(row.told)) << told();
        if (!row.inert)
            continue;
        EXPECT_TRUE(Logged("The puzzle stays inactive."));
        hut.Solve();
        EXPECT_EQ(Wins(), "1");
    }
    // Skipped before its search ends, the chest is solved: the search's end leaves it so, its skip gone.
    log.Clear();
    CHutCabinetMG& skipped = LoadHut(middling);
    skipped.Solve();
    for (int frames = 0; skipped.IsJudging() && frames < 1000; ++frames)
        skipped.Update(0.02f);
    EXPECT_TRUE(skipped.IsSolved());
    EXPECT_FALSE(skipped.IsInert());
    EXPECT_FALSE(skipped.IsUnplayable());
    EXPECT_EQ(Wins(), "1");
}

// What the game's search keeps while the room is open is held against the memory account
// and given back when it ends; refused, the search ends and the chest is played, told why.
TEST_F(HutCabinetTest, TheChestSearchIsChargedToTheMemoryAccount)
{
    Write("objects.ini", std::string(kCabinetObjects) + kSingleFigures);
    {
        CHutCabinetMG& hut = LoadHut(kMiddlingChest);
        ASSERT_TRUE(hut.IsJudging());
        const uint64_t searching = vorn::aMemoryAccount::GetUsed();
        for (int frames = 0; hut.IsJudging() && frames < 1000; ++frames)
            hut.Update(0.02f);
        EXPECT_TRUE(hut.IsInert());
        EXPECT_GT(searching, vorn::aMemoryAccount::GetUsed() + (uint64_t{2} << 20));
    }
    const uint64_t total = vorn::aMemoryAccount::GetTotal();
    vorn::aMemoryAccount::SetTotal(vorn::aMemoryAccount::GetUsed() + (uint64_t{2} << 20));
    log.Clear();
    CHutCabinetMG& hut = LoadHut(kMiddlingChest);
    for (int frames = 0; hut.IsJudging() && frames < 1000; ++frames)
        hut.Update(0.02f);
    vorn::aMemoryAccount::SetTotal(total);
    EXPECT_FALSE(hut.IsJudging());
    EXPECT_FALSE(hut.IsInert());
    std::string told;
    for (const std::wstring& line : log.Lines())
        told += vorn::WStringToString(line) + "\n";
    EXPECT_TRUE(Logged("HutCabinetMG \"gamedata:_Locations/Village/Hall/room.ini\": cabinet search of")) << told;
    EXPECT_TRUE(Logged("room.ini\" line 17: the memory to check whether any arrangement of the cabinet's figures clears "
                       "columns 0-1 of rows 3-5 was refused; it is played."))
        << told;
}

// Hostile data: a 40 x 40 chest with a walled-in block in the area and some 200
// one-cell figures around it. The search gives up as too large before what it keeps
// (a position per figure per arrangement) outgrows a bound, however many figures.
TEST_F(HutCabinetTest, ManyFiguresKeepTheSearchSmall)
{
    const vorn::test::HutChest chest = vorn::test::HutChestOfManyFigures();
    vorn::aFileSystem::aOptionsFile options;
    options.Parse(chest.ini);
    const HutSolveResult result = HutCabinetSolve(options, kHutCheckStates, kHutCheckWork);
    EXPECT_TRUE(result.judged);
    EXPECT_TRUE(result.tooLarge);
    EXPECT_FALSE(result.solvable);
    // 64 MB over about 200 figures' positions: some tens of thousands, not the 100,000 allowed.
    EXPECT_LT(result.states * chest.figures, size_t(6000000)) << result.states;
    // Searched a frame's piece at a time, as the game does, it ends where the whole search does.
    HutChestSearch pieces(options, kHutCheckStates, kHutCheckWork);
    int runs = 1;
    for (; !pieces.Run(kHutFrameWork, kHutFrameStates) && runs < 1000; ++runs)
        EXPECT_FALSE(pieces.IsDone());
    EXPECT_GT(runs, 1);
    EXPECT_TRUE(pieces.GetResult().tooLarge);
    EXPECT_EQ(pieces.GetResult().states, result.states);
}

// Data the cabinet cannot play is named with its room, file and line when it opens. A chest
// without rows 4-6 can never be won: it is not played, and its skip is the way on. A figure
// whose letter an earlier one took lies at the corner; the chest still plays.
TEST_F(HutCabinetTest, DataThePuzzleCannotPlayIsNamedWithItsRoomAndFile)
{
    Write("objects.ini", "[background]\nClass=rectangle\nPosition=0 0\nSize=800 600\nClickable=0\n"
                         "[FIGURE_A]\nClass=rectangle\nPosition=100 100\nSize=64 64\n"
                         "[FIGURE_Ab]\nClass=rectangle\nPosition=100 100\nSize=64 64\n");
    const std::string head = "HutCabinetMG::Init(). Room \"Hall\", \"gamedata:_Locations/Village/Hall/room.ini\" ";
    CHutCabinetMG& small = LoadHut("[Puzzle]\nScrCoord=100 100\nScrBlockSize=64 64\nChestSize=3 5\n"
                                   "[MapRoute]\n0=+++\n1=+++\n2=+++\n3=+++\n4=+++\n"
                                   "[ObjectsMap]\nID=A, Ab\n0=A..\n1=...\n2=...\n3=...\n4=...\n");
    EXPECT_TRUE(small.IsInert());
    EXPECT_TRUE(small.IsUnplayable());
    EXPECT_TRUE(Logged(head + "line 7: the chest of 3 x 5 cells is smaller than 2 x 6"));
    EXPECT_TRUE(Logged("so it can never be solved! The puzzle stays inactive."));
    EXPECT_TRUE(Logged(head + "line 15: figure \"Ab\" begins with the letter of \"A\""));
    // A drag moves nothing; the skip pays off once.
    const vorn::aVector2 at = Item("FIGURE_A")->GetPosition();
    Press({110, 110});
    MoveTo({238, 366});
    Release({238, 366});
    EXPECT_EQ(Item("FIGURE_A")->GetPosition(), at);
    small.Solve();
    small.Solve();
    EXPECT_EQ(Wins(), "1");

    log.Clear();
    CHutCabinetMG& hut = LoadHut("[Puzzle]\nScrCoord=100 100\nScrBlockSize=64 64\nChestSize=3 6\n"
                                 "[MapRoute]\n0=+++\n1=+++\n2=+++\n3=+++\n4=+++\n5=+++\n"
                                 "[ObjectsMap]\nID=A, Ab\n0=..A\n1=...\n2=...\n3=...\n4=...\n5=...\n");
    EXPECT_FALSE(hut.IsInert());
    EXPECT_FALSE(Logged("smaller than"));
    EXPECT_TRUE(Logged(head + "line 16: figure \"Ab\" begins with the letter of \"A\""));
}

// A number of [Puzzle] written with a comma for its point (or more after it) is read up to the
// comma: it is named at its line, and the chest plays as read.
TEST_F(HutCabinetTest, APuzzleNumberWithACommaIsNamedAtItsLine)
{
    struct Row
    {
        const char* puzzle;
        const char* logged; // "" for none
    };
    const Row rows[] = {
        {"[Puzzle]\nScrCoord=100 100\nScrBlockSize=64 64\nChestSize=3 6\n", ""},
        {"[Puzzle]\nScrCoord=100,5 100\nScrBlockSize=64 64\nChestSize=3 6\n",
         "line 5: \"ScrCoord\" 100,5 100: 100,5 is not a number: write 100.5 (read as 100)."},
        {"[Puzzle]\nScrCoord=100 100\nScrBlockSize=64 64,0\nChestSize=3 6\n",
         "line 6: \"ScrBlockSize\" 64 64,0: 64,0 is not a number: write 64.0 (read as 64)."},
        {"[Puzzle]\nScrCoord=100 100\nScrBlockSize=64 64\nChestSize=3 6x\n",
         "line 7: \"ChestSize\" 3 6x: 6x is not a number: write digits alone (read as 6)."},
    };
    const std::string route = std::string(kPuzzle).substr(std::string(kPuzzle).find("[MapRoute]"));
    for (const Row& row : rows)
    {
        SCOPED_TRACE(row.puzzle);
        log.Clear();
        CHutCabinetMG& hut = LoadHut(row.puzzle + route);
        EXPECT_FALSE(hut.IsInert());
        if (*row.logged == '\0')
            EXPECT_FALSE(Logged("is not a number"));
        else
            EXPECT_TRUE(Logged("\"gamedata:_Locations/Village/Hall/room.ini\" " + std::string(row.logged)));
    }
}

// A chest of no columns or no rows (or none given) has no cells to clear: it is named with
// its room.ini line and stays inactive with its skip ready, as a chest too small is.
TEST_F(HutCabinetTest, AChestOfNoCellsStaysInactiveWithItsSkipReady)
{
    Write("objects.ini", "[background]\nClass=rectangle\nPosition=0 0\nSize=800 600\nClickable=0\n"
                         "[FIGURE_A]\nClass=rectangle\nPosition=100 100\nSize=64 64\n");
    // The last: the section misspelt, so none of its keys is read.
    const std::pair<const char*, const char*> rows[] = {{"[Puzzle]", "ChestSize=0 0\n"},
                                                        {"[Puzzle]", "ChestSize=0 6\n"},
                                                        {"[Puzzle]", "ChestSize=3 0\n"},
                                                        {"[Puzzle]", ""},
                                                        {"[Puzzel]", "ChestSize=3 6\n"}};
    for (const auto& [section, size] : rows)
    {
        SCOPED_TRACE(std::string(section) + size);
        log.Clear();
        CHutCabinetMG& hut = LoadHut(std::string(section) + "\nScrCoord=100 100\nScrBlockSize=64 64\n" + size +
                                     "[MapRoute]\n0=+++\n1=+++\n2=+++\n3=+++\n4=+++\n5=+++\n"
                                     "[ObjectsMap]\nID=A\n0=...\n1=...\n2=...\n3=A..\n4=...\n5=...\n");
        hut.Update(0.1f);
        EXPECT_TRUE(hut.IsUnplayable());
        EXPECT_TRUE(Logged("HutCabinetMG::Init(). Room \"Hall\", \"gamedata:_Locations/Village/Hall/room.ini\" line "));
        Press({110, 302});
        MoveTo({238, 302});
        Release({238, 302});
        hut.Update(0.1f);
        hut.Solve();
        hut.Solve();
        EXPECT_EQ(Wins(), "1");
    }
}

#if defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(undefined_behavior_sanitizer)
#define HUT_SANITIZED 1
#endif
#endif
#if defined(__SANITIZE_ADDRESS__)
#define HUT_SANITIZED 1
#endif
#ifdef HUT_SANITIZED
constexpr int kSessions = 500;
#else
constexpr int kSessions = 10000;
#endif
#undef HUT_SANITIZED

// Random drag sessions on the test chest with C, and on a chest of non-square
// cells with an L-shaped figure: after every step no figure overlaps a wall,
// another figure or the chest's edge.
TEST_F(HutCabinetTest, NoDragSessionPutsAFigureIntoAWallOrAnotherFigure)
{
    struct Chest
    {
        std::string puzzle;
        std::string objects;
        Point block;
    };
    const Chest chests[] = {
        {kPuzzleC, std::string(kCabinetObjects) + kObjectC, Point(64, 64)},
        {"[Puzzle]\nScrCoord=50 60\nScrBlockSize=40 30\nChestSize=5 6\n"
         "[MapRoute]\n0=+++++\n1=+#+++\n2=+++#+\n3=+++++\n4=++#++\n5=+++++\n"
         "[ObjectsMap]\nID=A, B, C, D\n"
         "0=AA...\n1=A....\n2=.....\n3=C.BB.\n4=C...D\n5=....D\n",
         "[background]\nClass=rectangle\nPosition=0 0\nSize=800 600\nClickable=0\n"
         "[FIGURE_A]\nClass=rectangle\nPosition=50 60\nSize=80 60\n"
         "[FIGURE_B]\nClass=rectangle\nPosition=130 150\nSize=80 30\n"
         "[FIGURE_C]\nClass=rectangle\nPosition=50 150\nSize=40 60\n"
         "[FIGURE_D]\nClass=rectangle\nPosition=210 180\nSize=40 60\n",
         Point(40, 30)},
    };
    std::mt19937 rng(20261213u);
    const auto pick = [&rng](int32_t low, int32_t high)
    { return std::uniform_int_distribution<int32_t>(low, high)(rng); };
    for (const Chest& chest : chests)
    {
        SCOPED_TRACE(chest.puzzle);
        Write("objects.ini", chest.objects);
        CHutCabinetMG& hut = LoadHut(chest.puzzle);
        ASSERT_FALSE(hut.IsInert());
        ASSERT_EQ(Overlaps(hut), "");
        const auto start = Saved();
        const int32_t figures = int32_t(hut.GetPieces().size());
        for (int session = 0; session < kSessions; ++session)
        {
            if (hut.IsSolved())
            {
                start->Rewind();
                Read(*start);
            }
            const size_t index = size_t(pick(0, figures - 1));
            const HutPiece& piece = hut.GetPieces()[index];
            const Point& cell = piece.cells[size_t(pick(0, int32_t(piece.cells.size()) - 1))];
            Point mouse(int32_t(piece.x) + cell.x * chest.block.x + pick(0, chest.block.x - 1),
                        int32_t(piece.y) + cell.y * chest.block.y + pick(0, chest.block.y - 1));
            hut.OnMousePressOnItem(piece.item, mouse, 0);
            const int moves = pick(1, 8);
            for (int m = 0; m < moves; ++m)
            {
                const int32_t reach = pick(0, 2) == 0 ? 3 * chest.block.x : chest.block.x / 2;
                Point d(pick(-reach, reach), pick(-reach, reach));
                const int32_t kind = pick(0, 5);
                if (kind == 0)
                    d.y = 0;
                else if (kind == 1)
                    d.x = 0;
                else if (kind <= 3)
                    d.y = d.x * (pick(0, 1) == 0 ? 1 : -1);
                mouse = Point(mouse.x + d.x, mouse.y + d.y);
                MoveTo(mouse);
                ASSERT_EQ(Overlaps(hut), "") << "session " << session << ", move " << m;
            }
            const int32_t end = pick(0, 5);
            if (end == 0)
            {
                hut.OnMouseLeave();
            }
            else if (end == 1)
            {
                hut.OnMouseClickOnItem(piece.item, mouse, 0);
            }
            else
            {
                Release(mouse);
            }
            ASSERT_EQ(Overlaps(hut), "") << "session " << session << ", drop";
        }
    }
}

TEST_F(HutCabinetTest, ASaveMidDragRoundTripsAndTheRestoredSceneRests)
{
    CHutCabinetMG& hut = LoadHut();
    Press({110, 300});
    MoveTo({140, 300});
    hut.Update(0.02f);
    EXPECT_TRUE(Playing("drag"));
    const auto unit = Saved();

    using qe::test::FloatField;
    using qe::test::IntField;
    using vorn::test::Concat;
    using vorn::test::SizeField;
    // solved, locked, dragged piece, last mouse, grab, move mark, idle, the figure count.
    EXPECT_EQ(unit->GetData(), Concat({{0},
                                       IntField(0),
                                       IntField(0),
                                       IntField(140),
                                       IntField(300),
                                       IntField(10),
                                       IntField(8),
                                       IntField(5),
                                       IntField(5),
                                       {0},
                                       SizeField(2)}));
    ASSERT_NE(unit->OpenChild("", 0), nullptr); // the game room's part
    aSerializeUnit* const a = unit->OpenChild("", 0);
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(a->GetData(), Concat({{0, 0xFF, 0, 0, 0xFF},
                                    FloatField(130),
                                    FloatField(kAY),
                                    IntField(0),
                                    IntField(3),
                                    IntField(64),
                                    IntField(64)}));
    aSerializeUnit* const b = unit->OpenChild("", 0);
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(b->GetData(), Concat({{0, 0xFF, 0xFF, 0xFF, 0xFF},
                                    FloatField(100),
                                    FloatField(100),
                                    IntField(0),
                                    IntField(0),
                                    IntField(64),
                                    IntField(128)}));
    unit->Rewind();

    Release({140, 300});
    MoveTo({200, 300});
    Read(*unit);
    // The restored drag has no button behind it: the figure is let go into the
    // cell nearest where it was drawn, quietly, and the pointer moves nothing.
    EXPECT_EQ(hut.GetDraggedPiece(), -1);
    EXPECT_EQ(A().x, 100.0f);
    EXPECT_EQ(Item("FIGURE_A")->GetPosition(), vorn::aVector2(100, kAY));
    EXPECT_TRUE(hut.IsDragIdle());
    hut.Update(0.02f);
    EXPECT_FALSE(Playing("drag"));
    MoveTo({150, 300});
    EXPECT_EQ(A().x, 100.0f);
    Press({110, 300});
    MoveTo({150, 300});
    EXPECT_EQ(A().x, 140.0f);

    // At rest and solved: a re-save is byte-identical, and a restored solved puzzle stays solved.
    MoveTo({210, 300});
    MoveTo({270, 300});
    Release({270, 300});
    EXPECT_TRUE(hut.IsSolved());
    const auto solved = Saved();
    CHutCabinetMG& fresh = LoadHut();
    Read(*solved);
    EXPECT_TRUE(fresh.IsSolved());
    EXPECT_EQ(fresh.GetLocked(), 1);
    EXPECT_EQ(A().x, 228.0f);
    solved->Rewind();
    const auto again = Saved();
    EXPECT_EQ(again->GetData(), solved->GetData());
}

// A drag read back where letting go wins: the win comes with the next frame,
// once, not in the middle of the read.
TEST_F(HutCabinetTest, ADragReadWhereLettingGoWinsWinsAtTheNextFrame)
{
    LoadHut();
    Press({110, 300});
    MoveTo({140, 300});
    MoveTo({210, 300});
    MoveTo({270, 300});
    const auto unit = Saved();
    CHutCabinetMG& fresh = LoadHut();
    Read(*unit);
    EXPECT_EQ(fresh.GetDraggedPiece(), -1);
    EXPECT_EQ(A().x, 228.0f);
    EXPECT_FALSE(fresh.IsSolved());
    EXPECT_EQ(Wins(), "0");
    // Saved again before that frame (a close during the load): the win still
    // comes once that save is read back.
    const auto again = Saved();
    CHutCabinetMG& reread = LoadHut();
    Read(*again);
    EXPECT_EQ(A().x, 228.0f);
    reread.Update(0.02f);
    reread.Update(0.02f);
    EXPECT_TRUE(reread.IsSolved());
    EXPECT_EQ(Wins(), "1");
}

TEST_F(HutCabinetTest, SavedValuesThatCannotBeUsedAreRefused)
{
    CHutCabinetMG& hut = LoadHut();
    const float nan = std::numeric_limits<float>::quiet_NaN();
    struct Case
    {
        const char* name;
        uint8_t solved;
        int32_t locked;
        int32_t dragged;
        uint32_t count;
        float x;
        int32_t col;
        int32_t row;
        int32_t pixelWidth;
        const char* line;
    };
    const Case cases[] = {
        {"solved 2", 2, 0, -1, 2, 0, 0, 0, 64, "a saved flag is neither 0 nor 1!"},
        {"locked 2", 0, 2, -1, 2, 0, 0, 0, 64, "the saved value 2 lies outside 0..1!"},
        {"dragged 2", 0, 0, 2, 2, 0, 0, 0, 64, "the saved value 2 lies outside -1..1!"},
        {"dragged -2", 0, 0, -2, 2, 0, 0, 0, 64, "the saved value -2 lies outside -1..1!"},
        {"one figure", 0, 0, -1, 1, 0, 0, 0, 64, "the saved figure count 1 is not 2!"},
        {"three figures", 0, 0, -1, 3, 0, 0, 0, 64, "the saved count 3 is above 2!"},
        {"x NaN", 0, 0, -1, 2, nan, 0, 0, 64, "a saved number is not finite!"},
        {"x infinite", 0, 0, -1, 2, std::numeric_limits<float>::infinity(), 0, 0, 64,
         "a saved number is not finite!"},
        {"width -1", 0, 0, -1, 2, 0, 0, 0, -1, "the saved value -1 lies outside 0..2147483647!"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        aSerializeUnit unit(aSerializeUnit::ModeWrite);
        SerializeGameRoomPart(unit, hut);
        uint8_t solved = c.solved;
        unit.SerializeBytes(&solved, 1);
        for (int32_t value : {c.locked, c.dragged, 0, 0, 0, 0, 0, 0})
            vorn::aSerialize::SerializeInteger(unit, value);
        uint8_t idle = 1;
        unit.SerializeBytes(&idle, 1);
        uint32_t count = c.count;
        unit.SerializeSize(count);
        for (uint32_t i = 0; i < c.count; ++i)
        {
            aSerializeUnit& child = OpenElement(unit);
            uint32_t colour = 0xFFFFFFFFu;
            vorn::aSerialize::SerializeInteger(child, colour);
            float x = c.x, y = 0;
            vorn::aSerialize::SerializeFloat(child, x);
            vorn::aSerialize::SerializeFloat(child, y);
            for (int32_t value : {c.col, c.row, c.pixelWidth, 64})
                vorn::aSerialize::SerializeInteger(child, value);
            child.Finish();
        }
        log.Clear();
        ExpectRefusedRead(*room, unit);
        EXPECT_TRUE(Logged(std::string("HutCabinetMG::Serialize(). Room \"Hall\", ") + c.line));
        // Nothing of a refused read stays.
        EXPECT_FALSE(hut.IsSolved());
        EXPECT_EQ(hut.GetDraggedPiece(), -1);
        EXPECT_EQ(A().x, kAX);
        EXPECT_EQ(A().col, 0);
        EXPECT_EQ(A().row, 3);
    }
}

// A drag read with a figure anywhere a float may put it is let go somewhere
// sane: frames run, and the next save reads back.
TEST_F(HutCabinetTest, ADragReadFarOutsideTheChestIsLetGoAndSavesAgain)
{
    const float most = std::numeric_limits<float>::max();
    const float places[][2] = {{most, most}, {-most, -most}, {1e9f, -1e9f}, {-0.0f, 4e6f}, {kAX, -most}};
    for (const auto& place : places)
    {
        SCOPED_TRACE(std::to_string(place[0]) + " " + std::to_string(place[1]));
        CHutCabinetMG& hut = LoadHut();
        aSerializeUnit unit(aSerializeUnit::ModeWrite);
        SerializeGameRoomPart(unit, hut);
        uint8_t solved = 0;
        unit.SerializeBytes(&solved, 1);
        for (int32_t value : {0, 0, 0, 0, 0, 0, 0, 0})
            vorn::aSerialize::SerializeInteger(unit, value);
        uint8_t idle = 0;
        unit.SerializeBytes(&idle, 1);
        uint32_t count = 2;
        unit.SerializeSize(count);
        for (uint32_t i = 0; i < count; ++i)
        {
            aSerializeUnit& child = OpenElement(unit);
            uint32_t colour = 0xFFFFFFFFu;
            vorn::aSerialize::SerializeInteger(child, colour);
            float x = i == 0 ? place[0] : kAX, y = i == 0 ? place[1] : kAY;
            vorn::aSerialize::SerializeFloat(child, x);
            vorn::aSerialize::SerializeFloat(child, y);
            for (int32_t value : {0, 0, 64, 64})
                vorn::aSerialize::SerializeInteger(child, value);
            child.Finish();
        }
        unit.Finish();
        unit.Rewind();
        Read(unit);
        EXPECT_EQ(hut.GetDraggedPiece(), -1);
        hut.Update(0.02f);
        hut.Update(0.02f);
        const auto again = Saved();
        CHutCabinetMG& fresh = LoadHut();
        Read(*again);
        fresh.Update(0.02f);
        EXPECT_EQ(fresh.GetDraggedPiece(), -1);
    }
}

// The bundled room played with the scripted mouse: A taken, dragged two cells
// right in three moves and let go.
TEST_F(HutCabinetTest, TheDemoRoomIsSolvedByTheMouse)
{
    std::string error;
    ASSERT_TRUE(vorn::tools::MakeHutCabinetData(files.dir.Path() / "data", error)) << error;
    room.reset();
    const auto hut =
        MakeDemoPuzzleRoom<CHutCabinetMG>("HutCabinet", rooms, &globalStore, &chapterStore, resources);
    // An honest room opens without a line that its pressed items take no press.
    for (const char* const phrase : {"takes no press", "not judged"})
        EXPECT_FALSE(Logged(phrase)) << phrase;
    room = hut;
    ASSERT_FALSE(hut->IsInert());
    ASSERT_EQ(hut->GetPieces().size(), 2u);
    CountWins(*hut);
    std::ostringstream failures;
    PlayHutDemo(devices, *input, *hut, failures);
    EXPECT_EQ(failures.str(), "");
    EXPECT_EQ(Item("FIGURE_A")->GetPosition(), vorn::aVector2(544, 352));
}

} // namespace
} // namespace game::test
