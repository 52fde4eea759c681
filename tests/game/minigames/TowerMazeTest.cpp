#include "game/minigames/CTowerMazeMG.h"

#include "engine/core/aColor.h"
#include "engine/core/aRandom.h"
#include "engine/core/serialize/SerializeStrings.h"
#include "engine/core/serialize/SerializeValues.h"
#include "engine/core/serialize/aSerializeUnit.h"
#include "game/minigames/MinigameSave.h"
#include "platform/headless/HeadlessGraphics.h"
#include "quest/objects/CLogicItemManager.h"
#include "quest/objects/CVizObjAnimation.h"
#include "tests/game/app/GameRoomFixture.h"
#include "tests/game/minigames/PuzzleRooms.h"
#include "tests/support/ArchiveBytes.h"
#include "tools/demodata/DemoTowerMaze.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <string>
#include <utility>
#include <vector>

namespace game::test
{
namespace
{

using vorn::aVector2;
using vorn::Point;
using vorn::aSerialize::aSerializeUnit;

// Stones 40 x 40: A at the bottom, B above it, D above B (a dead end), C right
// of B (the goal). The men are 10 x 20 animations of four frames at 10 a
// second, played once. The blocks are 40 x 40 sprites.
std::string MazeObjects()
{
    std::string objects = "[background]\nClass=rectangle\nPosition=0 0\nSize=1024 768\nClickable=0\n"
                          "[MAZE_WATER]\nClass=rectangle\nPosition=0 0\nSize=600 600\nColor=FF0000FF\n"
                          "Clickable=0\n";
    for (int n = 1; n <= 5; ++n)
        objects += "[BLOCK" + std::to_string(n) + "]\nClass=sprite\nPosition=0 0\nClickable=0\n";
    for (const char* man : {"MAN_RUN_0", "MAN_RUN_2", "MAN_RUN_4", "MAN_RUN_6"})
        objects += std::string("[") + man + "]\nClass=animation\nPosition=0 0\n";
    objects += "[A]\nClass=rectangle\nPosition=100 400\nSize=40 40\nColor=FFFFFFFF\n"
               "[B]\nClass=rectangle\nPosition=100 300\nSize=40 40\nColor=FFFFFFFF\n"
               "[D]\nClass=rectangle\nPosition=100 200\nSize=40 40\nColor=FFFFFFFF\n"
               "[C]\nClass=rectangle\nPosition=200 300\nSize=40 40\nColor=FFFFFFFF\n";
    return objects;
}
const char* const kItems = "[B]\nVisible=0\n[C]\nVisible=0\n[D]\nVisible=0\n"
                           "[BLOCK1]\nVisible=0\n[BLOCK2]\nVisible=0\n[BLOCK3]\nVisible=0\n"
                           "[BLOCK4]\nVisible=0\n[BLOCK5]\nVisible=0\n"
                           "[MAN_RUN_0]\nVisible=0\n[MAN_RUN_2]\nVisible=0\n[MAN_RUN_4]\nVisible=0\n"
                           "[MAN_RUN_6]\nVisible=0\n";
const char* const kRun = "[_General_]\nWidth=10\nHeight=20\n"
                         "[run]\nTexture=strip\nFrame=(Rect=0 0 10 20)\nFrame=(Rect=10 0 10 20)\n"
                         "Frame=(Rect=0 0 10 20)\nFrame=(Rect=10 0 10 20)\n"
                         "[_Play_]\nrun=(Fps=10)\n";
// Lower-case names and a repeated link: names are folded and links held once, in name order.
const char* const kLinks = "[Links]\na = b\nB = D, A, C, A\nD = B\nC =\n";
const char* const kMazeScript = "wins = 0\nfunction OnPuzzleWin() wins = wins + 1 end\n";
constexpr uint32_t kMazeSeed = 4242;
constexpr float kFrame = 0.1f;

class TowerMazeTest : public GameRoomTest
{
protected:
    TowerMazeTest()
    {
        Write("objects.ini", MazeObjects());
        Write("items.ini", kItems);
        for (int n = 1; n <= 5; ++n)
            WriteOpaquePicture("BLOCK" + std::to_string(n), 40, 40);
        Write("AdvAnims/strip.png", vorn::test::MakePng(20, 20, std::vector<uint32_t>(400, 0xFF00FF00u)));
        for (const char* man : {"MAN_RUN_0", "MAN_RUN_2", "MAN_RUN_4", "MAN_RUN_6"})
            Write(std::string("AdvAnims/") + man + ".anim", kRun);
    }

    CTowerMazeMG& LoadMaze(const std::string& links = kLinks, const std::string& script = kMazeScript)
    {
        room.reset();
        vorn::SeedRandom(kMazeSeed);
        const std::string ini = "[Room]\nClass=TowerMazeMG\nRoomSize=1024 768\n" + links;
        Write("room.ini", ini);
        files.dir.Write("data/_Chapters/One/Hall.lua", script);
        rooms.ReadDiskRoomsMap();
        vorn::aFileSystem::aOptionsFile options;
        options.Parse(ini);
        auto made = MakePuzzleRoom<CTowerMazeMG>("Hall", RoomDir(),
                                                 vorn::aFileSystem::aPath(L"gamedata:_Chapters\\One"),
                                                 options, &globalStore, &chapterStore, resources);
        room = made;
        return *made;
    }
    CTowerMazeMG& Maze() const { return dynamic_cast<CTowerMazeMG&>(*room); }
    void Press(const std::string& name) { Maze().OnMousePressOnItem(Item(name), Point(0, 0), 0); }
    std::string Current() const { return Maze().GetCurrent()->item->GetName(); }
    std::string Origin() const { return Maze().GetOrigin()->item->GetName(); }
    int32_t ManFrame(int32_t direction) const
    {
        return dynamic_cast<qe::CVizObjAnimation&>(*Maze().GetMan(direction)->GetVizObject(0))
            .GetAnim()
            .GetFrameNumber();
    }
    // "name:alpha" of every visible stone, in stone order; "-" for a hidden one.
    std::string Shown() const
    {
        std::string text;
        for (const char* name : {"A", "B", "D", "C"})
        {
            const qe::CLogicItem* const item = Item(name);
            text += item->IsVisible() ? std::string(name) + ":" + std::to_string(item->GetColor().GetAlpha())
                                      : std::string("-");
            text += " ";
        }
        return text;
    }
    // Runs frames until the run ends (at most 20).
    void EndRun()
    {
        for (int i = 0; i < 20 && Maze().IsRunning(); ++i)
            Maze().Update(kFrame);
        ASSERT_FALSE(Maze().IsRunning());
    }
    // Lets the fades end.
    void Settle()
    {
        for (int i = 0; i < 10; ++i)
            Maze().Update(kFrame);
    }
    std::string Wins() { return Lua("return wins"); }
    std::unique_ptr<aSerializeUnit> Saved() { return SavedRoom(*room); }
    static std::unique_ptr<aSerializeUnit> Saved(CTowerMazeMG& maze) { return SavedRoom(maze); }
    void Read(aSerializeUnit& unit) { ReadRoom(*room, unit); }
    static void Read(CTowerMazeMG& maze, aSerializeUnit& unit) { ReadRoom(maze, unit); }
};

TEST_F(TowerMazeTest, InitReadsTheLinksAndStandsTheManOnTheStart)
{
    std::vector<int32_t> blocks;
    vorn::SeedRandom(kMazeSeed);
    for (int i = 0; i < 4; ++i)
        blocks.push_back(vorn::Random() % 5);
    CTowerMazeMG& maze = LoadMaze();
    ASSERT_FALSE(maze.IsInert());
    ASSERT_EQ(maze.GetStones().size(), 4u);
    const char* const order[] = {"A", "B", "D", "C"};
    for (size_t i = 0; i < 4; ++i)
    {
        EXPECT_EQ(maze.GetStones()[i].item->GetName(), order[i]);
        EXPECT_EQ(maze.GetStones()[i].block, blocks[i]);
    }
    std::vector<std::string> links;
    for (const qe::CLogicItem* link : maze.GetStones()[1].links)
        links.push_back(link->GetName());
    EXPECT_EQ(links, (std::vector<std::string>{"A", "C", "D"}));
    EXPECT_TRUE(maze.GetStones()[3].links.empty());
    EXPECT_EQ(maze.GetGoalName(), "C");
    EXPECT_EQ(maze.GetRunFrames(), 4);
    EXPECT_EQ(maze.GetHalfRun(), 2);
    EXPECT_EQ(Current(), "A");
    EXPECT_EQ(Origin(), "A");
    EXPECT_EQ(Shown(), "A:255 B:255 - - ");
    // The men are drawn over everything else, the up man standing on A.
    const auto& draw = room->GetItemManager()->GetDrawList();
    ASSERT_GE(draw.size(), 4u);
    EXPECT_EQ(draw[draw.size() - 4]->GetName(), "MAN_RUN_0");
    EXPECT_EQ(draw.back()->GetName(), "MAN_RUN_6");
    const qe::CLogicItem* const up = maze.GetMan(0);
    EXPECT_TRUE(up->IsVisible());
    EXPECT_TRUE(up->IsAnimPaused());
    EXPECT_EQ(up->GetPosition(), aVector2(100 + 20 - 5, 400 + 40 - 20));
    EXPECT_FALSE(maze.GetMan(1)->IsVisible());
}

// The blocks are drawn right after the water, at the visible stones in their
// colours (a fading stone's block fades with it); the goal draws itself.
TEST_F(TowerMazeTest, TheBlocksAreDrawnRightAfterTheWater)
{
    using vorn::platform::gfx::HeadlessCall;
    using vorn::platform::gfx::HeadlessOp;
    CTowerMazeMG& maze = LoadMaze();
    Press("B");
    for (int i = 0; i < 3; ++i)
        maze.Update(kFrame); // C and D a fifth in
    // What was drawn, in order: "water", "block x,y #colour", "rect", "sprite".
    const auto drawn = [this, &maze]
    {
        std::vector<std::string> seen;
        for (const HeadlessCall& call :
             Recorded([&maze] { maze.Render(); }, {HeadlessOp::DrawPrimitive, HeadlessOp::SpriteDraw}))
        {
            if (call.op == HeadlessOp::DrawPrimitive)
                seen.push_back(!call.colorVertices.empty() && call.colorVertices[0].color == 0xFF0000FFu ? "water"
                                                                                                      : "rect");
            else
                seen.push_back("sprite " + std::to_string(int(call.sprite.x)) + "," +
                               std::to_string(int(call.sprite.y)) + " " +
                               vorn::aColor(call.sprite.color).ToHexString());
        }
        return seen;
    };
    const std::vector<std::string> seen = drawn();
    const auto water = std::find(seen.begin(), seen.end(), "water");
    ASSERT_NE(water, seen.end());
    ASSERT_GE(seen.end() - water, 4);
    EXPECT_EQ(water[1], "sprite 100,400 " + vorn::aColor(0xFFFFFFFFu).ToHexString());
    EXPECT_EQ(water[2], "sprite 100,300 " + vorn::aColor(0xFFFFFFFFu).ToHexString());
    EXPECT_EQ(water[3], "sprite 100,200 " + vorn::aColor(0x33FFFFFFu).ToHexString());
    EXPECT_EQ(water[4], "rect"); // then the items: A
    // Solved, no block is drawn.
    maze.Solve();
    const std::vector<std::string> after = drawn();
    const auto water2 = std::find(after.begin(), after.end(), "water");
    ASSERT_NE(water2, after.end());
    ASSERT_GE(after.end() - water2, 2);
    EXPECT_EQ(water2[1], "rect");
}

// A to B: C and D fade in from the halfway frame; B to C: D fades out, A (the
// start) stays; at rest on C the puzzle is solved once.
TEST_F(TowerMazeTest, ARunRevealsHalfwayAndTheGoalSolvesOnce)
{
    CTowerMazeMG& maze = LoadMaze();
    Press("B");
    EXPECT_TRUE(maze.IsRunning());
    EXPECT_EQ(Current(), "B");
    EXPECT_EQ(Origin(), "A");
    EXPECT_EQ(maze.GetDirection(), 0);
    EXPECT_EQ(maze.GetRunPosition(), aVector2(100 + 20 - 5, 400 + 40 - 20));
    EXPECT_EQ(maze.GetRunTarget(), aVector2(100, 300));
    EXPECT_TRUE(maze.GetMan(0)->IsAnimPlaying());
    EXPECT_FALSE(maze.GetMan(0)->IsAnimPaused());
    // Per frame: the animation frame, revealing, what is shown.
    struct Step
    {
        int32_t frame;
        bool revealing;
        const char* shown;
    };
    const Step steps[] = {
        {1, false, "A:255 B:255 - - "},
        {2, true, "A:255 B:255 D:0 C:0 "},
        {3, true, "A:255 B:255 D:51 C:51 "},
    };
    for (const Step& step : steps)
    {
        SCOPED_TRACE(step.frame);
        maze.Update(kFrame);
        EXPECT_EQ(ManFrame(0), step.frame);
        EXPECT_EQ(maze.IsRevealing(), step.revealing);
        EXPECT_EQ(Shown(), step.shown);
    }
    EndRun();
    EXPECT_EQ(maze.GetRunPosition(), aVector2(0, 0));
    Settle();
    EXPECT_FALSE(maze.IsRevealing());
    EXPECT_EQ(Shown(), "A:255 B:255 D:255 C:255 ");

    Press("C");
    EXPECT_EQ(maze.GetDirection(), 1);
    EXPECT_FALSE(maze.GetMan(0)->IsVisible());
    EXPECT_TRUE(maze.GetMan(1)->IsVisible());
    // Right: from B's left edge, centred on the goal's height.
    EXPECT_EQ(maze.GetRunPosition(), aVector2(100, 300 + 20 - 10));
    maze.Update(kFrame);
    EXPECT_EQ(Wins(), "0"); // not while running
    EndRun();
    maze.Update(kFrame); // at rest on the goal
    EXPECT_EQ(Wins(), "1");
    EXPECT_FALSE(maze.IsActive());
    EXPECT_TRUE(Item("C")->IsVisible());
    maze.Update(kFrame);
    Press("B");
    EXPECT_EQ(Wins(), "1");
    EXPECT_FALSE(maze.IsRunning());
}

// D links back only to B: nothing fades in there, and nothing is waited for;
// the way back reveals C again.
TEST_F(TowerMazeTest, ADeadEndRevealsNothingAndTheWayBackRevealsAgain)
{
    CTowerMazeMG& maze = LoadMaze();
    Press("B");
    EndRun();
    Settle();
    Press("D");
    EXPECT_EQ(maze.GetDirection(), 0);
    for (int i = 0; i < 3; ++i)
    {
        maze.Update(kFrame);
        EXPECT_FALSE(maze.IsRevealing()) << i;
    }
    EndRun();
    Settle();
    EXPECT_EQ(Shown(), "A:255 B:255 D:255 - ");
    Press("B");
    EXPECT_EQ(maze.GetDirection(), 2);
    // Down: from D's top, centred on B.
    EXPECT_EQ(maze.GetRunPosition(), aVector2(100 + 20 - 5, 200));
    maze.Update(kFrame);
    maze.Update(kFrame);
    EXPECT_TRUE(maze.IsRevealing());
    EndRun();
    Settle();
    EXPECT_FALSE(maze.IsRevealing());
    EXPECT_EQ(Shown(), "A:255 B:255 D:255 C:255 ");
}

TEST_F(TowerMazeTest, OnlyLinkedStonesTakeClicksAndTheOriginTurnsTheManBack)
{
    CTowerMazeMG& maze = LoadMaze();
    Press("C"); // not linked from A
    Press("D");
    Press("A"); // the stone he stands on links only B
    Press("MAZE_WATER");
    EXPECT_FALSE(maze.IsRunning());
    EXPECT_EQ(Current(), "A");
    Press("B");
    maze.Update(kFrame);
    ASSERT_EQ(ManFrame(0), 1);
    Press("C"); // during a run only the origin counts
    Press("D");
    EXPECT_EQ(Current(), "B");
    Press("A");
    EXPECT_EQ(Current(), "A");
    EXPECT_EQ(Origin(), "B");
    EXPECT_EQ(maze.GetDirection(), 2);
    EXPECT_FALSE(maze.GetMan(0)->IsVisible());
    // The way back goes on from the mirrored frame: 4 - 1 - 1.
    EXPECT_EQ(ManFrame(2), 2);
    EXPECT_EQ(maze.GetRunPosition(), aVector2(100 + 20 - 5, 300));
    EndRun();
    Settle();
    EXPECT_EQ(Shown(), "A:255 B:255 - - ");
}

// A stone of [Links] made unclickable takes no press, so the man never runs onto it: told
// with its line as the room opens. The start needs no press (the man stands on it), nor
// does a side stone the way to the goal does not pass.
TEST_F(TowerMazeTest, AStoneThatTakesNoPressIsTold)
{
    const struct
    {
        const char* stone;
        bool told;
    } rows[] = {{"C", true}, {"B", true}, {"A", false}, {"D", false}};
    for (const auto& row : rows)
    {
        SCOPED_TRACE(row.stone);
        std::string objects = MazeObjects();
        const std::string section = std::string("[") + row.stone + "]\n";
        objects.insert(objects.find(section) + section.size(), "Clickable=0\n");
        Write("objects.ini", objects);
        log.Clear();
        CTowerMazeMG& maze = LoadMaze();
        ASSERT_FALSE(maze.IsInert());
        if (row.told)
            EXPECT_TRUE(Logged(std::string("item \"") + row.stone +
                               "\" takes no press (Clickable=0): the man runs onto a stone only when the player "
                               "presses it, so the puzzle cannot be won (\"gamedata:_Locations/"));
        else
            EXPECT_FALSE(Logged("takes no press"));
    }
}

TEST_F(TowerMazeTest, DirectionsFollowTheLargerDistanceAndDiagonalsAreHorizontal)
{
    struct Case
    {
        float dx, dy;
        int32_t direction;
    };
    const Case cases[] = {
        {0, -10, 0}, {0, 10, 2},  {10, 0, 1},  {-10, 0, 3},  {10, -10, 1}, {-10, 10, 3},
        {10, 10, 1}, {-10, -10, 3}, {3, -4, 0}, {-3, 4, 2},   {4, 3, 1},    {0, 0, 1},
    };
    for (const Case& c : cases)
        EXPECT_EQ(CTowerMazeMG::ChooseDirection(c.dx, c.dy), c.direction) << c.dx << " " << c.dy;
}

TEST_F(TowerMazeTest, SolveAndLeavingTheRoom)
{
    CTowerMazeMG& maze = LoadMaze();
    Press("B");
    EndRun();
    Settle();
    Press("D");
    maze.Update(kFrame);
    // Leaving puts the man back on the start with only its links shown.
    maze.OnExit();
    EXPECT_FALSE(maze.IsRunning());
    EXPECT_EQ(Current(), "A");
    EXPECT_EQ(Origin(), "A");
    EXPECT_EQ(Shown(), "A:255 B:255 - - ");
    EXPECT_TRUE(maze.GetMan(0)->IsVisible());
    EXPECT_FALSE(maze.GetMan(1)->IsVisible());
    EXPECT_EQ(maze.GetMan(0)->GetPosition(), aVector2(115, 420));
    maze.Solve();
    EXPECT_EQ(Wins(), "1");
    EXPECT_FALSE(maze.IsActive());
    // A solved maze's skip raises nothing.
    maze.Solve();
    maze.Update(kFrame);
    EXPECT_EQ(Wins(), "1");
}

// A stone fading out when the room is left is shown whole at the start again:
// the fade does not go on to take it away.
TEST_F(TowerMazeTest, LeavingMidFadeStopsTheFade)
{
    CTowerMazeMG& maze = LoadMaze("[Links]\nA = B, D\nB = A, C, D\nD = B\nC =\n");
    Press("D"); // B, a link of A, fades out
    maze.Update(kFrame);
    maze.OnExit();
    Settle();
    EXPECT_EQ(Shown(), "A:255 B:255 D:255 - ");
}

// A maze that cannot be played says why and stays inert; its skip, shown in
// every mode, pays off once as a played solve would.
TEST_F(TowerMazeTest, RoomsWithoutStonesOrWithMissingItemsStayInert)
{
    struct Case
    {
        const char* name;
        const char* links;
        const char* line;
        const char* goal; // the goal's objects.ini section in place of the test's; null: kept
        // A change to the objects (text and its replacement), and a run of "MAN_RUN_4"; null: none.
        const char* from = nullptr;
        const char* to = nullptr;
        const char* run = nullptr;
        // The file and line the log names, when they follow the start; null: none asked.
        const char* at = nullptr;
    };
    const Case cases[] = {
        // Each named at its line of room.ini, as the chapter checker names it.
        {"no section", "", "no stones in a section [Links] of \"gamedata:", nullptr, nullptr, nullptr, nullptr,
         "room.ini\"! The puzzle stays inactive."},
        {"a misspelt section", "[Link]\nA = B\nB =\n", "no stones in a section [Links] of \"gamedata:", nullptr,
         nullptr, nullptr, nullptr, "room.ini\" line 4 (section [Link] is not read)! The puzzle stays inactive."},
        {"no key", "[Links]\n", "no stones in a section [Links] of \"gamedata:", nullptr, nullptr, nullptr, nullptr,
         "room.ini\" line 4! The puzzle stays inactive."},
        {"a key without an item", "[Links]\nA = B\nE = A\n", "stone \"E\" at ", nullptr},
        {"links that no longer reach the goal", "[Links]\nA = B\nB = A, D\nD = B\nC =\n",
         "no way of [Links] leads from the start stone \"A\" at \"gamedata:", nullptr, nullptr, nullptr, nullptr,
         "room.ini\" line 5 to the goal \"C\"!"},
        {"a goal whose picture is missing", kLinks,
         "the goal stone \"C\" at \"gamedata:", "[C]\nClass=sprite\nPosition=200 300\n", nullptr, nullptr, nullptr,
         "room.ini\" line 8 (the last of [Links]) has no size"},
        // B's middle row runs right below C: the man would land in the water.
        {"a way off the four a run takes", kLinks, "the way from stone \"B\" at ",
         "[C]\nClass=rectangle\nPosition=200 250\nSize=40 40\nColor=FFFFFFFF\n"},
        {"a stone of negative width", kLinks, "stone \"D\" at ", nullptr, "Position=100 200\nSize=40 40",
         "Position=100 200\nSize=-40 40"},
        {"a run that plays for ever", kLinks, "the run of \"MAN_RUN_4\" (", nullptr, nullptr, nullptr,
         "[_General_]\nWidth=10\nHeight=20\nNLoops=0\n[run]\nTexture=strip\nFrame=(Rect=0 0 10 20)\n"
         "[_Play_]\nrun=(Fps=10)\n"},
        {"a run whose block plays for ever", kLinks, "the run of \"MAN_RUN_4\" (", nullptr, nullptr, nullptr,
         "[_General_]\nWidth=10\nHeight=20\n[run]\nTexture=strip\nFrame=(Rect=0 0 10 20)\n"
         "[_Play_]\nrun=(Fps=10)(NLoops=0)\n"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        log.Clear();
        std::string objects = MazeObjects();
        if (c.goal != nullptr)
            objects = objects.substr(0, objects.find("[C]")) + c.goal;
        if (c.from != nullptr)
            objects.replace(objects.find(c.from), std::string(c.from).size(), c.to);
        Write("objects.ini", objects);
        Write("AdvAnims/MAN_RUN_4.anim", c.run != nullptr ? c.run : kRun);
        CTowerMazeMG& maze = LoadMaze(c.links);
        EXPECT_TRUE(maze.IsInert());
        EXPECT_TRUE(maze.IsUnplayable());
        EXPECT_TRUE(Logged(std::string("TowerMazeMG::Init(). Room \"Hall\", ") + c.line));
        if (c.at != nullptr)
        {
            EXPECT_TRUE(Logged(c.at));
        }
        EXPECT_TRUE(Logged("The puzzle stays inactive."));
        // Each names the room.ini line of the stone, or the run's own file.
        if (c.from != nullptr)
        {
            EXPECT_TRUE(Logged("room.ini\" line 7 has the size -40 x 40: it can be neither seen nor clicked!"));
        }
        if (c.run != nullptr)
        {
            EXPECT_TRUE(Logged("AdvAnims/MAN_RUN_4.anim\") plays for ever (NLoops 0)"));
        }
        if (std::string(c.name).find("four") != std::string::npos)
        {
            EXPECT_TRUE(Logged("room.ini\" line 6 to \"C\" is not straight up, down, left or right"));
        }
        Press("B");
        maze.Update(kFrame);
        EXPECT_FALSE(maze.IsRunning());
        maze.Solve();
        maze.Solve();
        maze.OnExit();
        EXPECT_FALSE(maze.IsRunning());
        EXPECT_EQ(Wins(), "1");
        EXPECT_FALSE(maze.IsUnplayable());
    }
    Write("objects.ini", MazeObjects());
    Write("AdvAnims/MAN_RUN_4.anim", kRun);
    EXPECT_FALSE(LoadMaze().IsUnplayable());
}

// An unplayable maze's skip, once used, stays used in the saved room: loaded
// again (a save, the room unloaded and back), it neither shows in every mode
// nor pays off a second time. A save made before the skip still offers it.
TEST_F(TowerMazeTest, AnUnplayableMazesSkipIsUsedOnceAcrossASave)
{
    const char* const unreachable = "[Links]\nA = B\nB = A, D\nD = B\nC =\n";
    const auto before = Saved(LoadMaze(unreachable));
    Maze().Solve();
    ASSERT_EQ(Wins(), "1");
    const auto after = Saved(Maze());

    Read(LoadMaze(unreachable), *after);
    EXPECT_FALSE(Maze().IsUnplayable());
    Maze().Solve();
    EXPECT_EQ(Wins(), "0") << "a skip already used raised no second win";

    Read(LoadMaze(unreachable), *before);
    EXPECT_TRUE(Maze().IsUnplayable());
    Maze().Solve();
    EXPECT_EQ(Wins(), "1");
}

// A maze saved won, read where an update of its data leaves it inactive: it stays won,
// offers no skip and raises no second win.
TEST_F(TowerMazeTest, AMazeSavedWonStaysWonWhereItsDataNoLongerPlays)
{
    LoadMaze().Solve();
    ASSERT_EQ(Wins(), "1");
    const auto won = Saved(Maze());
    CTowerMazeMG& broken = LoadMaze("[Links]\nA = B\nB = A, D\nD = B\nC =\n");
    ASSERT_TRUE(broken.IsUnplayable());
    Read(broken, *won);
    EXPECT_FALSE(broken.IsUnplayable());
    broken.Solve();
    EXPECT_EQ(Wins(), "0") << "the win was raised before the save";
}

// A way to a stone with no item is left out, and a stone linked to without a
// line of its own is taken as one that leads nowhere, after the listed ones:
// the puzzle plays on, each with a line naming the room.ini line.
TEST_F(TowerMazeTest, ALinkWithoutItemIsLeftOutAndAnUnlistedStoneIsTheGoal)
{
    {
        log.Clear();
        CTowerMazeMG& maze = LoadMaze("[Links]\nA = B, F\nB = A\n");
        EXPECT_FALSE(maze.IsInert());
        EXPECT_TRUE(Logged("stone \"A\" at "));
        EXPECT_TRUE(Logged(" line 5 leads to \"F\", which has no item: that way is left out."));
        EXPECT_EQ(maze.GetGoalName(), "B");
    }
    {
        log.Clear();
        CTowerMazeMG& maze = LoadMaze("[Links]\nA = B\nB = A, C\n");
        EXPECT_FALSE(maze.IsInert());
        EXPECT_TRUE(Logged("stone \"C\", linked at "));
        EXPECT_TRUE(Logged(" line 6, has no line of its own in [Links]: it is taken as \"C =\""));
        EXPECT_EQ(maze.GetGoalName(), "C") << "not B, the last line's";
    }
    {
        // Thousands of links to names of no item: the first few named, the rest counted in one line.
        log.Clear();
        std::string many = "[Links]\nA = B";
        for (int i = 0; i < 5000; ++i)
            many += ", X" + std::to_string(i);
        CTowerMazeMG& maze = LoadMaze(many + "\nB = A\n");
        EXPECT_FALSE(maze.IsInert());
        size_t named = 0;
        for (const std::wstring& line : log.Lines())
            named += line.find(L"which has no item") != std::wstring::npos ? 1 : 0;
        EXPECT_EQ(named, MazeLinks::kLostNamed);
        EXPECT_TRUE(Logged("4990 more ways of [Links] in "));
        EXPECT_EQ(maze.GetGoalName(), "B");
    }
    {
        // Thousands of listed stones of no item flood the log alike: the first few named, the rest counted.
        log.Clear();
        std::string many = "[Links]\nA = B\nB = A\n";
        for (int i = 0; i < 5000; ++i)
            many += "X" + std::to_string(i) + " = A\n";
        CTowerMazeMG& maze = LoadMaze(many);
        EXPECT_TRUE(maze.IsInert());
        size_t named = 0;
        for (const std::wstring& line : log.Lines())
            named += line.find(L"has no item! The puzzle stays inactive.") != std::wstring::npos ? 1 : 0;
        EXPECT_EQ(named, MazeLinks::kLostNamed);
        EXPECT_TRUE(Logged("4990 more stones of [Links] in "));
    }
}

std::vector<uint8_t> StoneField(int32_t block)
{
    return vorn::test::Concat({{0}, qe::test::IntField(0), qe::test::IntField(block)});
}

// Saved mid-run, the man stands on the stone he left, in the saved game and in
// the one that goes on.
TEST_F(TowerMazeTest, ASaveMidRunStandsTheManOnTheOrigin)
{
    CTowerMazeMG& maze = LoadMaze();
    Press("B");
    maze.Update(kFrame);
    maze.Update(kFrame);
    ASSERT_TRUE(maze.IsRevealing());
    const auto unit = Saved();
    EXPECT_FALSE(maze.IsRunning());
    EXPECT_FALSE(maze.IsRevealing());
    EXPECT_EQ(Current(), "A");
    EXPECT_EQ(Shown(), "A:255 B:255 - - ");
    EXPECT_TRUE(maze.GetMan(0)->IsAnimPaused());
    EXPECT_EQ(maze.GetMan(0)->GetPosition(), aVector2(115, 420));

    using qe::test::FloatField;
    using qe::test::IntField;
    using vorn::test::Concat;
    using vorn::test::SizeField;
    using vorn::test::StringField;
    // Stone count; goal; run position and target; direction; running, active;
    // run frames, half run; revealing; current and origin.
    EXPECT_EQ(unit->GetData(),
              Concat({SizeField(4), StringField("C"), FloatField(0), FloatField(0), FloatField(0), FloatField(0),
                      IntField(0), {0}, {1}, IntField(4), IntField(2), {0}, IntField(0), IntField(0)}));
    ASSERT_NE(unit->OpenChild("", 0), nullptr); // the game room's part
    for (size_t i = 0; i < 4; ++i)
    {
        aSerializeUnit* const stone = unit->OpenChild("", 0);
        ASSERT_NE(stone, nullptr);
        EXPECT_EQ(stone->GetData(), StoneField(maze.GetStones()[i].block));
    }
    unit->Rewind();

    // The game goes on from A; the saved one is read into a room moved on.
    Press("B");
    EndRun();
    Settle();
    Read(*unit);
    EXPECT_EQ(Current(), "A");
    EXPECT_EQ(Origin(), "A");
    EXPECT_FALSE(maze.IsRunning());
    EXPECT_EQ(Shown(), "A:255 B:255 - - ");
    unit->Rewind();
    const auto again = Saved();
    EXPECT_EQ(again->GetData(), unit->GetData());
}

// The maze's part as a save holds it, after the game room's part.
struct SavedPart
{
    uint32_t count = 4;
    int32_t block = 0;
    float runX = 0;
    int32_t direction = 0;
    uint8_t running = 0;
    int32_t current = 0;
    int32_t origin = 0;
};
void WriteSaved(aSerializeUnit& unit, CTowerMazeMG& maze, const SavedPart& part)
{
    SerializeGameRoomPart(unit, maze);
    uint32_t count = part.count;
    unit.SerializeSize(count);
    for (uint32_t i = 0; i < part.count; ++i)
    {
        aSerializeUnit& stone = OpenElement(unit);
        int32_t reserved = 0;
        int32_t block = part.block;
        vorn::aSerialize::SerializeInteger(stone, reserved);
        vorn::aSerialize::SerializeInteger(stone, block);
        stone.Finish();
    }
    std::string goal = "C";
    vorn::aSerialize::SerializeString(unit, goal);
    float floats[4] = {part.runX, 0, 0, 0};
    for (float& value : floats)
        vorn::aSerialize::SerializeFloat(unit, value);
    int32_t direction = part.direction;
    vorn::aSerialize::SerializeInteger(unit, direction);
    uint8_t flags[2] = {part.running, 1};
    unit.SerializeBytes(flags, 2);
    int32_t ints[2] = {4, 2};
    for (int32_t& value : ints)
        vorn::aSerialize::SerializeInteger(unit, value);
    uint8_t revealing = 0;
    unit.SerializeBytes(&revealing, 1);
    int32_t indexes[2] = {part.current, part.origin};
    for (int32_t& value : indexes)
        vorn::aSerialize::SerializeInteger(unit, value);
}

TEST_F(TowerMazeTest, SavedValuesThatCannotBeUsedAreRefused)
{
    CTowerMazeMG& maze = LoadMaze();
    Press("B");
    EndRun();
    const float nan = std::numeric_limits<float>::quiet_NaN();
    struct Case
    {
        const char* name;
        SavedPart part;
        const char* line;
    };
    const Case cases[] = {
        {"three stones", {3, 0, 0, 0, 0, 0, 0}, "the saved stone count 3 is not 4!"},
        {"five stones", {5, 0, 0, 0, 0, 0, 0}, "the saved count 5 is above 4!"},
        {"block 5", {4, 5, 0, 0, 0, 0, 0}, "the saved value 5 lies outside 0..4!"},
        {"block -1", {4, -1, 0, 0, 0, 0, 0}, "the saved value -1 lies outside 0..4!"},
        {"run x NaN", {4, 0, nan, 0, 0, 0, 0}, "a saved number is not finite!"},
        {"direction 4", {4, 0, 0, 4, 0, 0, 0}, "the saved value 4 lies outside 0..3!"},
        {"direction -1", {4, 0, 0, -1, 0, 0, 0}, "the saved value -1 lies outside 0..3!"},
        {"running 2", {4, 0, 0, 0, 2, 0, 0}, "a saved flag is neither 0 nor 1!"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        aSerializeUnit unit(aSerializeUnit::ModeWrite);
        WriteSaved(unit, maze, c.part);
        log.Clear();
        ExpectRefusedRead(*room, unit);
        EXPECT_TRUE(Logged(std::string("TowerMazeMG::Serialize(). Room \"Hall\", ") + c.line));
        // Nothing of a refused read stays.
        EXPECT_EQ(Current(), "B");
        EXPECT_EQ(maze.GetDirection(), 0);
    }
}

// Only an index inside the stones selects one; others keep the stone in force.
TEST_F(TowerMazeTest, SavedStoneIndexesOutsideTheStonesKeepTheStoneInForce)
{
    CTowerMazeMG& maze = LoadMaze();
    struct Case
    {
        int32_t current, origin;
        const char* wantCurrent;
        const char* wantOrigin;
    };
    const Case cases[] = {{1, 2, "B", "D"}, {-1, 3, "A", "C"}, {4, INT32_MIN, "A", "A"}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.current);
        maze.OnExit(); // back on A
        aSerializeUnit unit(aSerializeUnit::ModeWrite);
        SavedPart part;
        part.current = c.current;
        part.origin = c.origin;
        WriteSaved(unit, maze, part);
        unit.Finish();
        unit.Rewind();
        Read(unit);
        EXPECT_EQ(Current(), c.wantCurrent);
        EXPECT_EQ(Origin(), c.wantOrigin);
    }
}

// The bundled room played with the scripted mouse: up to B and D, right to E,
// then down to the goal; C, beside B, does not rise before the man is on E.
TEST_F(TowerMazeTest, TheDemoRoomIsSolvedByTheMouse)
{
    std::string error;
    ASSERT_TRUE(vorn::tools::MakeTowerMazeData(files.dir.Path() / "data", error)) << error;
    room.reset();
    vorn::SeedRandom(kMazeSeed);
    const auto maze =
        MakeDemoPuzzleRoom<CTowerMazeMG>("TowerMaze", rooms, &globalStore, &chapterStore, resources);
    // An honest room opens without a line that its pressed items take no press.
    for (const char* const phrase : {"takes no press", "not judged"})
        EXPECT_FALSE(Logged(phrase)) << phrase;
    room = maze;
    ASSERT_FALSE(maze->IsInert());
    EXPECT_EQ(maze->GetRunFrames(), 4);
    for (const Point at : {Point(512, 340), Point(512, 180), Point(712, 180), Point(712, 340)})
    {
        EXPECT_EQ(Item("C")->IsVisible(), at.y == 340 && at.x == 712) << at.x << ", " << at.y;
        PuzzleMouseFrame(devices, *input, *maze, at.x, at.y, false);
        PuzzleMouseFrame(devices, *input, *maze, at.x, at.y, true);
        PuzzleMouseFrame(devices, *input, *maze, at.x, at.y, false);
        ASSERT_TRUE(maze->IsRunning()) << at.x;
        for (int frame = 0; frame < 60 && maze->IsRunning(); ++frame)
            maze->Update(1.0f / 30);
        ASSERT_FALSE(maze->IsRunning());
        for (int frame = 0; frame < 30; ++frame)
            maze->Update(1.0f / 30);
    }
    EXPECT_FALSE(maze->IsActive());
    EXPECT_EQ(Lua("return cstore.maze_done"), "1");
}

// Where the man's head is drawn: the centre of its pixels, in room
// coordinates; the bundled man's head is centred 20 in and 8 down from his top
// left, so standing on a stone of 80 it is at (stone x + 40, stone y + 28).
std::pair<int32_t, int32_t> BundledHeadAt(const CTowerMazeMG& maze)
{
    const qe::CLogicItem* const man = maze.GetMan(maze.GetDirection());
    const vorn::aAdvAnim& anim = dynamic_cast<qe::CVizObjAnimation&>(*man->GetVizObject(0)).GetAnim();
    int32_t left = INT32_MAX, top = INT32_MAX, right = INT32_MIN, bottom = INT32_MIN;
    for (int32_t y = 0; y < anim.GetHeight(); ++y)
        for (int32_t x = 0; x < anim.GetWidth(); ++x)
            if (anim.HitTest(x, y) == 0xFFF0C8A0u)
            {
                left = std::min(left, x);
                right = std::max(right, x);
                top = std::min(top, y);
                bottom = std::max(bottom, y);
            }
    if (left > right)
        return {-1, -1};
    const aVector2 at = man->GetPosition();
    return {int32_t(at.x) + (left + right) / 2, int32_t(at.y) + (top + bottom) / 2};
}

// The bundled runs with a way back from every stone, so that each direction is
// run; D, above B, is the goal.
class BundledTowerMazeTest : public TowerMazeTest
{
protected:
    std::shared_ptr<CTowerMazeMG> LoadBundled()
    {
        std::string error;
        EXPECT_TRUE(vorn::tools::MakeTowerMazeData(files.dir.Path() / "data", error)) << error;
        files.dir.Write("data/_Locations/Village/TowerMaze/room.ini",
                        "[Room]\nClass=TowerMazeMG\nRoomSize=1024 768\nShowPos=0 0\n"
                        "[Links]\nA = B\nB = A, C, D\nC = B\nD = B\n");
        room.reset();
        vorn::SeedRandom(kMazeSeed);
        const auto maze =
            MakeDemoPuzzleRoom<CTowerMazeMG>("TowerMaze", rooms, &globalStore, &chapterStore, resources);
        room = maze;
        return maze;
    }
    static std::pair<int32_t, int32_t> On(const qe::CLogicItem* stone)
    {
        const aVector2 at = stone->GetPosition();
        return {int32_t(at.x) + 40, int32_t(at.y) + 28};
    }
    static constexpr float kStep = 0.125f; // one frame of the runs
};

// Every run, in each direction, starts with the man on the stone he leaves and
// ends with him on the stone the maze says he is on.
TEST_F(BundledTowerMazeTest, EachRunCarriesTheManFromStoneToStone)
{
    const auto maze = LoadBundled();
    ASSERT_FALSE(maze->IsInert());
    ASSERT_EQ(maze->GetRunFrames(), 4);
    EXPECT_EQ(BundledHeadAt(*maze), On(Item("A")));
    const struct
    {
        const char* to;
        int32_t direction;
    } steps[] = {{"B", 0}, {"C", 1}, {"B", 3}, {"A", 2}, {"B", 0}, {"D", 0}};
    for (const auto& step : steps)
    {
        SCOPED_TRACE(step.to);
        const qe::CLogicItem* const from = Maze().GetCurrent()->item;
        Press(step.to);
        ASSERT_TRUE(maze->IsRunning());
        EXPECT_EQ(maze->GetDirection(), step.direction);
        EXPECT_EQ(BundledHeadAt(*maze), On(from));
        for (int i = 0; i < 10 && maze->IsRunning(); ++i)
            maze->Update(kStep);
        ASSERT_FALSE(maze->IsRunning());
        EXPECT_EQ(Current(), step.to);
        EXPECT_EQ(BundledHeadAt(*maze), On(Item(step.to)));
        Settle();
    }
    EXPECT_FALSE(maze->IsActive());
}

// A click on the stone he left turns the man back where he is, at any frame of
// the run, and he ends on that stone.
TEST_F(BundledTowerMazeTest, TurningBackGoesOnFromWhereTheManIs)
{
    for (int frames = 0; frames < 4; ++frames)
    {
        SCOPED_TRACE(frames);
        const auto maze = LoadBundled();
        Press("B");
        for (int i = 0; i < frames; ++i)
            maze->Update(kStep);
        ASSERT_TRUE(maze->IsRunning());
        const std::pair<int32_t, int32_t> before = BundledHeadAt(*maze);
        Press("A");
        EXPECT_EQ(maze->GetDirection(), 2);
        EXPECT_EQ(BundledHeadAt(*maze), before);
        for (int i = 0; i < 10 && maze->IsRunning(); ++i)
            maze->Update(kStep);
        EXPECT_EQ(Current(), "A");
        EXPECT_EQ(BundledHeadAt(*maze), On(Item("A")));
    }
}

} // namespace
} // namespace game::test
