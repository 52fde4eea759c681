/*
 * Drives the tower tank's drain through its Lua table and timed updates, then checks the liquids'
 * positions, the main picture's source rectangle, the distortion grids' node offsets, recorded
 * draw calls and saved bytes. Each test writes one room with four liquid sprites, four glows and a
 * raven, and LoadTank builds a fresh entered scene "Hall" from it, dropping the previous one
 * first. The scene script counts SinkEnd calls in the Lua global ends, so every test reads how
 * often the end was raised with "return ends". Item, Lua, Recorded, SavedRoom and ReadRoom come
 * from the shared room fixture.
 */
#include "game/minigames/CTowerTank.h"

#include "engine/core/serialize/aSerializeUnit.h"
#include "engine/graphics/pictures/aDistortionGrid.h"
#include "game/minigames/MinigameSave.h"
#include "quest/objects/CItemEffectManager.h"
#include "tests/game/app/GameRoomFixture.h"
#include "tests/game/minigames/PuzzleRooms.h"
#include "tools/demodata/DemoTowerScenes.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

namespace game::test
{
namespace
{

using vorn::aDistortionGrid;
using vorn::aVector2;
using vorn::Rect;
using vorn::aSerialize::aSerializeUnit;
using vorn::platform::gfx::HeadlessCall;
using vorn::platform::gfx::HeadlessOp;

// A 270-pixel-high room (the small liquids are flat at level 90), a 120-pixel
// main liquid (a 2 s drain at 60 pixels a second), small liquids 60 and 30 high,
// the surface piece 20 high, the four glows and the raven drawn after them.
const char* const kObjects = "[background]\nClass=rectangle\nPosition=0 0\nSize=1024 270\nClickable=0\n"
                             "[LIQUID_MAIN]\nClass=sprite\nPosition=400 100\nColor=40112233\n"
                             "[LIQUID_N1]\nClass=sprite\nPosition=100 150\n"
                             "[LIQUID_N2]\nClass=sprite\nPosition=200 150\n"
                             "[LIQUID_N3]\nClass=sprite\nPosition=400 90\nColor=80445566\n"
                             "[BULB_GLOW1]\nClass=rectangle\nPosition=10 10\nSize=10 10\nColor=FFFFFF00\n"
                             "[BULB_GLOW2]\nClass=rectangle\nPosition=30 10\nSize=10 10\nColor=FFFFFF00\n"
                             "[LOCK_GLOW]\nClass=rectangle\nPosition=50 10\nSize=10 10\nColor=FFFFFF00\n"
                             "[DOOR_FIX_GLOW]\nClass=rectangle\nPosition=70 10\nSize=10 10\nColor=FFFFFF00\n"
                             "[RAVEN]\nClass=rectangle\nPosition=600 20\nSize=30 30\nColor=FF000000\n";
// The counter starts at 0 on each load; tests compare it as Lua's string form, "0", "1" and so on.
const char* const kScript = "ends = 0\nfunction SinkEnd() ends = ends + 1 end\n";
// The array order is the index order of GetLiquid and GetGlow, as the init test checks item by
// item.
const char* const kLiquids[] = {"LIQUID_MAIN", "LIQUID_N1", "LIQUID_N2", "LIQUID_N3"};
const char* const kGlows[] = {"BULB_GLOW1", "BULB_GLOW2", "LOCK_GLOW", "DOOR_FIX_GLOW"};

class TowerTankTest : public GameRoomTest
{
protected:
    // Picture heights 120, 60, 30 and 20 are the liquid heights the tests expect, with 100 rows...
    // the main's width 100 giving MainFull 0 0 100 120.
    TowerTankTest()
    {
        Write("objects.ini", kObjects);
        Write("items.ini", "");
        WriteOpaquePicture("LIQUID_MAIN", 100, 120);
        WriteOpaquePicture("LIQUID_N1", 40, 60);
        WriteOpaquePicture("LIQUID_N2", 40, 30);
        WriteOpaquePicture("LIQUID_N3", 100, 20);
    }

    // A fresh scene "Hall", entered.
    CTowerTank& LoadTank(const std::string& size = "1024 270", const char* script = kScript)
    {
        // The old room is released before its files and the rooms map are rewritten, so a second
        // LoadTank in one test gets a scene at level 0 again.
        room.reset();
        const std::string ini = "[Room]\nClass=TowerTank\nRoomSize=" + size + "\n";
        Write("room.ini", ini);
        // This path is the one the missing-function log line must name.
        files.dir.Write("data/_Chapters/One/Hall.lua", script);
        rooms.ReadDiskRoomsMap();
        vorn::aFileSystem::aOptionsFile options;
        options.Parse(ini);
        auto made = MakePuzzleRoom<CTowerTank>("Hall", RoomDir(),
                                               vorn::aFileSystem::aPath(L"gamedata:_Chapters\\One"), options,
                                               &globalStore, &chapterStore, resources);
        room = made;
        return *made;
    }
    // Reads one node's offset and expects no horizontal shift, so a squeeze only ever moves nodes
    // vertically.
    static float NodeOffsetY(const CTowerTank& tank, int32_t grid, uint32_t col, uint32_t row)
    {
        float x = 0.0f, y = 0.0f;
        tank.GetGrid(grid)->GetNode(col, row, x, y, aDistortionGrid::NODE_OFFSET);
        EXPECT_EQ(x, 0.0f);
        return y;
    }
    // Top-row nodes must move down by s and bottom-row nodes up by s, so the picture shrinks by
    // 2s; for example s 10 on the 60-high small liquid draws it 40 high.
    static void ExpectSqueeze(const CTowerTank& tank, int32_t grid, float s)
    {
        SCOPED_TRACE(grid);
        EXPECT_NEAR(NodeOffsetY(tank, grid, 0, 0), s, 1e-4);
        EXPECT_NEAR(NodeOffsetY(tank, grid, 1, 0), s, 1e-4);
        EXPECT_NEAR(NodeOffsetY(tank, grid, 0, 1), -s, 1e-4);
        EXPECT_NEAR(NodeOffsetY(tank, grid, 1, 1), -s, 1e-4);
    }
};

TEST_F(TowerTankTest, InitTakesThePicturesAndTheTablePublishesSinkStart)
{
    CTowerTank& tank = LoadTank();
    ASSERT_FALSE(tank.IsInert());
    EXPECT_EQ(tank.GetTypeName(), "TowerTank");
    // The squeeze level, the 60 pixels a second speed and the zero start level are the values the
    // drain tests trace below.
    EXPECT_EQ(tank.GetSqueezeLevel(), 90.0f);
    EXPECT_EQ(tank.GetSpeed(), 60.0f);
    EXPECT_EQ(tank.GetLevel(), 0.0f);
    const float heights[] = {120, 60, 30, 20};
    for (int32_t i = 0; i < 4; ++i)
    {
        SCOPED_TRACE(i);
        const CTowerTank::Liquid& liquid = tank.GetLiquid(i);
        EXPECT_EQ(liquid.item, Item(kLiquids[i]));
        EXPECT_EQ(liquid.height, heights[i]);
        EXPECT_EQ(liquid.start, Item(kLiquids[i])->GetPosition());
        EXPECT_EQ(liquid.position, liquid.start);
        EXPECT_EQ(tank.GetGlow(i), Item(kGlows[i]));
    }
    // Before any drain both the full and the drawn part of the main picture are the whole 100 by
    // 120.
    EXPECT_EQ(tank.GetMainFull(), Rect(0, 0, 100, 120));
    EXPECT_EQ(tank.GetMainPart(), Rect(0, 0, 100, 120));
    EXPECT_EQ(tank.GetSmall3Part(), Rect(0, 0, 100, 20));
    // Each small grid's cell is as high as its picture, so one row of cells spans it and nodes in
    // rows 0 and 1 are its top and bottom edges.
    EXPECT_EQ(tank.GetGrid(1)->GetCellHeight(), 60u);
    EXPECT_EQ(tank.GetGrid(2)->GetCellHeight(), 30u);
    EXPECT_TRUE(Item("RAVEN")->IsRenderEventsOn());

    // Checks that the room's metatable is the SinkStart table chained to CGameRoom, that only
    // SinkStart and SinkExit are exposed, that no TowerTank global exists, that level is not a
    // script property and that SinkStart returns nothing.
    const qe::test::LuaCase cases[] = {
        {"return getmetatable(room) == SinkStart, getmetatable(SinkStart) == CGameRoom", "true,true"},
        {"return type(SinkStart.SinkStart), type(SinkStart.SinkExit), TowerTank", "function,function,nil"},
        {"return room.level", "error: The property is not available."},
        {"return select('#', room:SinkStart())", "0"},
    };
    for (const qe::test::LuaCase& c : cases)
        qe::test::ExpectLuaCase(room->GetLuaState(), c.code, c.expected);
    // The last Lua case started the drain: the liquid items are hidden while the room draws them
    // itself, and the glows play a colour effect.
    EXPECT_TRUE(tank.IsSinking());
    for (const char* name : kLiquids)
        EXPECT_FALSE(Item(name)->IsVisible()) << name;
    for (const char* name : kGlows)
        EXPECT_TRUE(Item(name)->GetEffectManager()->IsPlayingColor()) << name;
}

TEST_F(TowerTankTest, ATwoSecondDrainFrameByFrame)
{
    CTowerTank& tank = LoadTank();
    tank.Update(1.0f); // idle: nothing drains
    EXPECT_EQ(tank.GetLevel(), 0.0f);
    Lua("room:SinkStart()");
    // Worked for level 30: |90 - 30| = 60, s1 = (60 - 60 x 60 / 90) / 2 = 10 and s2 = (30 - 60 x
    // 30 / 90) / 2 = 5; at 120, |90 - 120| = 30 gives s1 = (60 - 20) / 2 = 20.
    const struct
    {
        float level;
        float s1, s2; // squeezes: (h - |90 - level| h / 90) / 2
        bool sinking;
    } frames[] = {
        {30, 10, 5, true},
        {60, 20, 10, true},
        {90, 30, 15, true},
        {120, 20, 10, false},
    };
    for (const auto& f : frames)
    {
        SCOPED_TRACE(f.level);
        // Each half second adds 60 x 0.5 = 30 to the level; the fourth step reaches 120, the main
        // height, which ends the drain and raises SinkEnd once.
        tank.Update(0.5f);
        EXPECT_EQ(tank.GetLevel(), f.level);
        const int16_t l = int16_t(f.level);
        // The drawn part drops the top l rows, keeping rows l to 120.
        EXPECT_EQ(tank.GetMainPart(), Rect(0, l, 100, uint16_t(120 - l)));
        EXPECT_EQ(tank.GetLiquid(0).position, aVector2(400, 100 + f.level));
        EXPECT_EQ(tank.GetLiquid(3).position, aVector2(400, 90 + f.level));
        ExpectSqueeze(tank, 1, f.s1);
        ExpectSqueeze(tank, 2, f.s2);
        // The small liquids fall with the level and, in addition, by their own squeeze.
        EXPECT_EQ(tank.GetLiquid(1).position, aVector2(100, 150 + f.level + f.s1));
        EXPECT_EQ(tank.GetLiquid(2).position, aVector2(200, 150 + f.level + f.s2));
        EXPECT_EQ(tank.IsSinking(), f.sinking);
        EXPECT_EQ(Lua("return ends"), f.sinking ? "0" : "1");
        // The glows show only while draining and are hidden as soon as the drain ends.
        for (const char* name : kGlows)
            EXPECT_EQ(Item(name)->IsVisible(), f.sinking) << name;
        if (f.level == 60)
        {
            // Half way through the 2 s fade.
            for (const char* name : kGlows)
                EXPECT_NEAR(Item(name)->GetColor().GetAlpha(), 127, 2) << name;
        }
    }
    // Truncation toward zero of the level.
    CTowerTank& other = LoadTank();
    Lua("room:SinkStart()");
    // 0.0249 s x 60 = 1.494: the top is cut to 1, the height 120 - 1.494 = 118.506 becomes 118,
    // and the main moves by 1 to y 101.
    other.Update(0.0249f); // 1.494 pixels
    EXPECT_EQ(other.GetMainPart(), Rect(0, 1, 100, 118));
    EXPECT_EQ(other.GetLiquid(0).position, aVector2(400, 101));
}

TEST_F(TowerTankTest, SinkExitEndsAtOnceAndASecondStartEndsNextFrame)
{
    CTowerTank& tank = LoadTank();
    Lua("room:SinkStart()");
    tank.Update(1.0f);
    Lua("room:SinkExit()");
    EXPECT_FALSE(tank.IsSinking());
    EXPECT_EQ(Lua("return ends"), "1");
    for (const char* name : kGlows)
        EXPECT_FALSE(Item(name)->IsVisible()) << name;
    for (const char* name : kLiquids)
        EXPECT_FALSE(Item(name)->IsVisible()) << name;
    // After the exit, updates leave the level at the 60 reached in the first second.
    tank.Update(1.0f);
    EXPECT_EQ(tank.GetLevel(), 60.0f);

    // The level is kept: a start goes on from 60, then one after the end ends at once.
    Lua("room:SinkStart()");
    tank.Update(1.0f);
    EXPECT_FALSE(tank.IsSinking());
    EXPECT_EQ(Lua("return ends"), "2");
    Lua("room:SinkStart()");
    EXPECT_TRUE(tank.IsSinking());
    // Even a zero step ends the drain, because the level is already at the main height of 120 and
    // the drawn part is empty.
    tank.Update(0.0f);
    EXPECT_FALSE(tank.IsSinking());
    EXPECT_EQ(Lua("return ends"), "3");
    EXPECT_EQ(tank.GetMainPart().h, 0);
}

TEST_F(TowerTankTest, TheLiquidsAreDrawnRightAfterTheRavenWhileDraining)
{
    CTowerTank& tank = LoadTank();
    // Only these three operations count as draws here, so state changes between them do not shift
    // the indices below.
    const auto drawn = [&]
    {
        return Recorded([&] { tank.Render(); }, {HeadlessOp::DrawPrimitive, HeadlessOp::DrawIndexedPrimitive,
                                                 HeadlessOp::SpriteDraw});
    };
    EXPECT_EQ(drawn().size(), 10u); // background, four liquids, four glows, raven
    Lua("room:SinkStart()");
    tank.Update(0.5f);
    tank.SetPosition(aVector2(10, 20));
    tank.SetAlpha(0.5f);
    const std::vector<HeadlessCall> calls = drawn();
    ASSERT_EQ(calls.size(), 10u); // background, four glows, raven, main, two grids, surface
    // Indices 0 to 5 are the background, the four glows and the raven, so the liquids follow the
    // raven directly.
    EXPECT_EQ(calls[5].op, HeadlessOp::DrawPrimitive);
    ASSERT_EQ(calls[6].op, HeadlessOp::SpriteDraw);
    // x 410 is 400 plus the room's 10; y 150 is 100 plus the 30 drained plus the room's 20; the
    // source runs from row 30 to row 120.
    EXPECT_EQ(calls[6].sprite.x, 410.0f);
    EXPECT_EQ(calls[6].sprite.y, 150.0f);
    EXPECT_EQ(calls[6].sprite.sourceTop, 30);
    EXPECT_EQ(calls[6].sprite.sourceBottom, 120);
    EXPECT_EQ(calls[6].sprite.color, 0x7F112233u); // floor(0.5 x 255) in place of the item's alpha
    ASSERT_EQ(calls[7].op, HeadlessOp::DrawIndexedPrimitive);
    ASSERT_EQ(calls[8].op, HeadlessOp::DrawIndexedPrimitive);
    // The grid's vertical extent is the minimum and maximum y over its vertices.
    float top = 1e9f, bottom = -1e9f;
    for (const auto& v : calls[7].texturedVertices)
    {
        top = std::min(top, v.y);
        bottom = std::max(bottom, v.y);
    }
    // Small 1 at 150 + 30 + 10 (+ 20 room), squeezed by 10 from both ends.
    EXPECT_NEAR(top, 210 + 10, 1e-3);
    EXPECT_NEAR(bottom, 210 + 60 - 10, 1e-3);
    ASSERT_EQ(calls[9].op, HeadlessOp::SpriteDraw);
    // The surface at 90 + 30 + 20 = 140, with its 0x80 alpha replaced by 0x7F in the same way as
    // the main.
    EXPECT_EQ(calls[9].sprite.y, 140.0f);
    EXPECT_EQ(calls[9].sprite.color, 0x7F445566u);
}

TEST_F(TowerTankTest, MissingItemsLeaveTheSceneInert)
{
    // Only the raven exists, so every liquid and glow lookup fails and each missing name is logged
    // separately.
    Write("objects.ini", "[RAVEN]\nClass=rectangle\nPosition=0 0\nSize=20 20\n");
    log.Clear();
    CTowerTank& tank = LoadTank();
    EXPECT_TRUE(tank.IsInert());
    EXPECT_TRUE(Logged("TowerTank::Init(). Room \"Hall\", item \"LIQUID_MAIN\" not found!"));
    EXPECT_TRUE(Logged("TowerTank::Init(). Room \"Hall\", item \"DOOR_FIX_GLOW\" not found!"));
    // On an inert scene these calls, an update and Render run without starting a drain or raising
    // any end.
    Lua("room:SinkStart()");
    Lua("room:SinkExit()");
    tank.Update(1.0f);
    EXPECT_FALSE(tank.IsSinking());
    EXPECT_EQ(Lua("return ends"), "0");
    tank.Render();
}

// The end told to a script that does not define it strands the player: the log
// names the script, once however often the scene ends.
TEST_F(TowerTankTest, AnEndTheScriptDoesNotDefineIsLoggedOnceWithTheScriptsPath)
{
    log.Clear();
    // The script defines OnSinkEnd rather than SinkEnd, so each end has no function to call.
    CTowerTank& tank = LoadTank("1024 270", "ends = 0\nfunction OnSinkEnd() ends = ends + 1 end\n");
    // The exit is the first end and the full drain the second, yet only one log line is expected.
    Lua("room:SinkExit()");
    // Drained to the end (two seconds) the second time.
    Lua("room:SinkStart()");
    for (int second = 0; second < 3; ++second)
        tank.Update(1.0f);
    EXPECT_FALSE(tank.IsSinking());
    EXPECT_EQ(Lua("return ends"), "0");
    const std::vector<std::wstring>& lines = log.Lines();
    // Only the room prefix and the path's tail are matched, so whatever precedes _Chapters in the
    // script path does not matter.
    const auto told = std::count_if(lines.begin(), lines.end(),
                                    [](const std::wstring& line)
                                    {
                                        return line.find(L"TowerTank::RaiseEvent(). Room \"Hall\", its script \"") !=
                                                   std::wstring::npos &&
                                               line.find(L"_Chapters/One/Hall.lua\" defines no function SinkEnd(): "
                                                         L"the puzzle's end is told to nothing.") != std::wstring::npos;
                                    });
    EXPECT_EQ(told, 1) << log.Contains("RaiseEvent");
}

TEST_F(TowerTankTest, OnlyTheDrainFlagIsSaved)
{
    CTowerTank& tank = LoadTank();
    Lua("room:SinkStart()");
    tank.Update(0.5f);
    // The room's own data is the single drain flag, 1 for draining; the game room part sits in a
    // child, and the level is not written.
    const auto unit = SavedRoom(*room);
    EXPECT_EQ(unit->GetData(), std::vector<uint8_t>{1});
    ASSERT_NE(unit->OpenChild("", 0), nullptr);
    unit->Rewind();

    // A fresh room drains again from its own level, 0.
    CTowerTank& fresh = LoadTank();
    ReadRoom(fresh, *unit);
    EXPECT_TRUE(fresh.IsSinking());
    EXPECT_EQ(fresh.GetLevel(), 0.0f);
    fresh.Update(0.5f);
    EXPECT_EQ(fresh.GetLevel(), 30.0f);
    unit->Rewind();
    // Saving the read room again gives the same bytes it was read from.
    EXPECT_EQ(SavedRoom(fresh)->GetData(), unit->GetData());

    // A hand-built unit carrying a flag of 7: the read is refused, logged, and the room keeps
    // draining as before.
    aSerializeUnit bad(aSerializeUnit::ModeWrite);
    SerializeGameRoomPart(bad, fresh);
    uint8_t value = 7;
    bad.SerializeBytes(&value, 1);
    log.Clear();
    ExpectRefusedRead(fresh, bad);
    EXPECT_TRUE(Logged("TowerTank::Serialize(). Room \"Hall\", a saved flag is neither 0 nor 1!"));
    EXPECT_TRUE(fresh.IsSinking());
}

// The bundled room: its valve, turned, drains the tank, and the script writes the
// chapter store when the drain ends.
TEST_F(TowerTankTest, TheDemoRoomDrainsWhenItsValveIsTurned)
{
    std::string error;
    // Writes the bundled tower data into the test data folder that the demo room loads from.
    ASSERT_TRUE(vorn::tools::MakeTowerScenesData(files.dir.Path() / "data", error)) << error;
    room.reset();
    const auto tank =
        MakeDemoPuzzleRoom<CTowerTank>("TowerTank", rooms, &globalStore, &chapterStore, resources);
    room = tank;
    ASSERT_FALSE(tank->IsInert());
    EXPECT_FALSE(tank->IsSinking());
    // Calls the demo script's click handler directly, as a click on the valve would.
    Lua("OnMouseClickOnItem_VALVE(nil)");
    EXPECT_TRUE(tank->IsSinking());
    EXPECT_FALSE(Item("VALVE")->IsVisible());
    EXPECT_EQ(tank->GetLiquid(0).height, 120.0f);
    EXPECT_EQ(tank->GetSqueezeLevel(), 256.0f);
    // Drawn right after the raven: the main part, the two grids, the surface.
    tank->Update(0.5f);
    const std::vector<HeadlessCall> calls =
        Recorded([&] { tank->Render(); }, {HeadlessOp::SpriteDraw, HeadlessOp::DrawIndexedPrimitive});
    // The way out, drawn last, follows them.
    ASSERT_GE(calls.size(), 5u);
    // n is the way out, drawn last; the four calls before it are the main part (source top 30
    // after half a second), the two grids and the surface.
    const size_t n = calls.size() - 1;
    EXPECT_EQ(calls[n - 4].op, HeadlessOp::SpriteDraw);
    EXPECT_EQ(calls[n - 4].sprite.sourceTop, 30);
    EXPECT_EQ(calls[n - 3].op, HeadlessOp::DrawIndexedPrimitive);
    EXPECT_EQ(calls[n - 2].op, HeadlessOp::DrawIndexedPrimitive);
    EXPECT_EQ(calls[n - 1].op, HeadlessOp::SpriteDraw);
    EXPECT_EQ(calls[n].op, HeadlessOp::SpriteDraw);
    // Ten quarter-second steps give 2.5 s, more than the 2 s a 120-row drain takes at 60 a second;
    // the loop stops as soon as the drain ends.
    for (int32_t frame = 0; frame < 10 && tank->IsSinking(); ++frame)
        tank->Update(0.25f);
    EXPECT_FALSE(tank->IsSinking());
    // The demo script's end handler sets tank_drained in the chapter store.
    EXPECT_EQ(Lua("return cstore.tank_drained"), "1");
}

} // namespace
} // namespace game::test
