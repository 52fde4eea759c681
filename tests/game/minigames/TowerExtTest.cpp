/*
 * Checks that a TowerExt room turns its cloud item by moving the four corner nodes of a distortion
 * grid around an ellipse. Each test builds a room from ini text through GameRoomTest, then drives
 * it with Update, Render, Lua calls and save units. Rotation runs from RotateStart to RotateEnd at
 * 0.1 radians per second of frame time. The expected corner offsets are recomputed here from the
 * 200 x 80 cloud and compared with the grid.
 */
#include "game/minigames/CTowerExt.h"

#include "engine/core/serialize/aSerializeUnit.h"
#include "engine/graphics/pictures/aDistortionGrid.h"
#include "game/minigames/MinigameSave.h"
#include "tests/game/app/GameRoomFixture.h"
#include "tests/game/minigames/PuzzleRooms.h"
#include "tests/support/ArchiveBytes.h"
#include "tools/demodata/DemoTowerScenes.h"

#include <cmath>
#include <string>
#include <vector>

namespace game::test
{
namespace
{

using vorn::aDistortionGrid;
using vorn::aVector2;
using vorn::aSerialize::aSerializeUnit;
using vorn::platform::gfx::HeadlessCall;
using vorn::platform::gfx::HeadlessOp;

// A 200 x 80 cloud at (300, 200) over a background that takes no clicks.
const char* const kTowerExtObjects = "[BACKGROUND]\nClass=rectangle\nPosition=0 0\nSize=1024 768\nClickable=0\n"
                             "Color=FF203040\n"
                             "[CLOUD_CIRCLE]\nClass=sprite\nPosition=300 200\nClickable=0\n";
// Written out in full so that the expected angles do not depend on a platform M_PI macro.
const double kTowerExtPi = 3.14159265358979323846;

// Each test gets its own room files. LoadExt must run before Ext is used, because Ext casts the
// shared room pointer.
class TowerExtTest : public GameRoomTest
{
protected:
    TowerExtTest()
    {
        Write("objects.ini", kTowerExtObjects);
        Write("items.ini", "");
        // An opaque 200 x 80 picture for the sprite, which the grid's cell width and height later
        // match.
        WriteOpaquePicture("CLOUD_CIRCLE", 200, 80);
    }

    // A fresh scene "Hall", entered.
    CTowerExt& LoadExt()
    {
        // Drops any earlier room first, so a second LoadExt in the same test (as in the save test)
        // builds a new object.
        room.reset();
        const std::string ini = "[Room]\nClass=TowerExt\nRoomSize=1024 768\n";
        Write("room.ini", ini);
        // The chapter script file is written before the rooms map is read, so that "Hall" is found
        // on disk.
        files.dir.Write("data/_Chapters/One/Hall.lua", "x = 1\n");
        rooms.ReadDiskRoomsMap();
        vorn::aFileSystem::aOptionsFile options;
        options.Parse(ini);
        auto made =
            MakePuzzleRoom<CTowerExt>("Hall", RoomDir(), vorn::aFileSystem::aPath(L"gamedata:_Chapters\\One"),
                                      options, &globalStore, &chapterStore, resources);
        room = made;
        return *made;
    }
    // Throws std::bad_cast if the current room is not a CTowerExt.
    CTowerExt& Ext() const { return dynamic_cast<CTowerExt&>(*room); }

    // The node's offset from its rest place.
    static aVector2 Offset(const CTowerExt& ext, uint32_t col, uint32_t row)
    {
        float x = 0.0f, y = 0.0f;
        // NODE_OFFSET reads the displacement from the node's rest position, not its absolute
        // place, so an idle grid reads (0, 0).
        ext.GetGrid()->GetNode(col, row, x, y, aDistortionGrid::NODE_OFFSET);
        return aVector2(x, y);
    }
    // The four offsets the turn puts at angle theta for a cloud of half sizes hw, hh.
    static void ExpectCorners(const CTowerExt& ext, double theta, double hw, double hh)
    {
        // For the 100 x 40 half sizes, a0 = atan(0.4) ≈ 0.3805. rx = 100 / cos(a0) ≈ 107.7, and ry
        // = 16 / sin(a0) ≈ 43.08, so each corner's unturned ellipse point is (±100, ±16).
        const double a0 = std::atan(40.0 / 100.0);
        const double rx = 100.0 / std::cos(a0);
        const double ry = (40.0 / 2.5) / std::sin(a0);
        // Column 0 is the left edge and row 0 the top. dx and dy add the half size back, so at
        // theta 0 corner (0,0) sits at x = -100 + 100 = 0 and y = 16 + 40 = 56.
        const struct
        {
            uint32_t col, row;
            double angle, dx, dy;
        } corners[] = {{0, 0, kTowerExtPi - a0, hw, hh},
                       {1, 0, a0, -hw, hh},
                       {0, 1, kTowerExtPi + a0, hw, -hh},
                       {1, 1, 2 * kTowerExtPi - a0, -hw, -hh}};
        for (const auto& c : corners)
        {
            SCOPED_TRACE(std::to_string(c.col) + "," + std::to_string(c.row));
            const aVector2 offset = Offset(ext, c.col, c.row);
            // The 2e-3 tolerance absorbs float storage of the angle and offsets against these
            // double computations.
            EXPECT_NEAR(offset.x, std::cos(c.angle + theta) * rx + c.dx, 2e-3);
            EXPECT_NEAR(offset.y, std::sin(c.angle + theta) * ry + c.dy, 2e-3);
        }
    }
};

// Covers what Init sets up and what the room exposes to Lua.
TEST_F(TowerExtTest, InitPlacesTheEllipseAndTheTablePublishesRotate)
{
    CTowerExt& ext = LoadExt();
    ASSERT_FALSE(ext.IsInert());
    EXPECT_EQ(ext.GetTypeName(), "TowerExt");
    EXPECT_EQ(ext.GetCloud(), Item("CLOUD_CIRCLE"));
    EXPECT_EQ(ext.GetCentre(), aVector2(300, 200));
    // atan(0.4) is the cloud's half-height over its half-width, 40 / 100, so the four corner
    // angles are the rectangle's own diagonals.
    const double a0 = std::atan(0.4);
    EXPECT_NEAR(ext.GetCornerAngles()[0], a0, 1e-6);
    EXPECT_NEAR(ext.GetCornerAngles()[1], kTowerExtPi - a0, 1e-6);
    EXPECT_NEAR(ext.GetCornerAngles()[2], kTowerExtPi + a0, 1e-6);
    EXPECT_NEAR(ext.GetCornerAngles()[3], 2 * kTowerExtPi - a0, 1e-6);
    EXPECT_NEAR(ext.GetRadiusX(), 100.0 / std::cos(a0), 1e-3);
    EXPECT_NEAR(ext.GetRadiusY(), 16.0 / std::sin(a0), 1e-3);
    EXPECT_EQ(ext.GetSpeed(), 0.1f);
    EXPECT_EQ(ext.GetAngle(), 0.0f);
    EXPECT_FALSE(ext.IsRotating());
    ASSERT_NE(ext.GetGrid(), nullptr);
    EXPECT_TRUE(ext.HasPicture());
    EXPECT_EQ(ext.GetGrid()->GetCellWidth(), 200u);
    EXPECT_EQ(ext.GetGrid()->GetCellHeight(), 80u);
    // Expected once Init has run. The draw-order test later finds the grid drawn straight after
    // this item.
    EXPECT_TRUE(Item("BACKGROUND")->IsRenderEventsOn());

    // The room's metatable is Rotate, which inherits from CGameRoom. No TowerExt global is
    // published, the angle and rotating fields are not reachable from script, and RotateStart
    // returns no values.
    const qe::test::LuaCase cases[] = {
        {"return getmetatable(room) == Rotate, getmetatable(Rotate) == CGameRoom", "true,true"},
        {"return TowerExt", "nil"},
        {"return room:GetName()", "Hall"},
        {"return room.angle", "error: The property is not available."},
        {"room.rotating = true", "error: The property is not available."},
        {"return select('#', room:RotateStart())", "0"},
    };
    for (const qe::test::LuaCase& c : cases)
        qe::test::ExpectLuaCase(room->GetLuaState(), c.code, c.expected);
    // The RotateStart call from the last Lua case is still in effect here.
    EXPECT_TRUE(ext.IsRotating());
    Lua("room:RotateEnd()");
    EXPECT_FALSE(ext.IsRotating());
}

// Update with rotation off leaves both the angle and the grid untouched.
TEST_F(TowerExtTest, TheCornersTurnFrameByFrameAndTheAngleWrapsOnce)
{
    CTowerExt& ext = LoadExt();
    // Idle: nothing moves.
    ext.Update(1.0f);
    EXPECT_EQ(ext.GetAngle(), 0.0f);
    EXPECT_EQ(Offset(ext, 0, 0), aVector2(0, 0));

    Lua("room:RotateStart()");
    const struct
    {
        float dt;
        double angle;
    } frames[] = {{1.0f, 0.1}, {0.5f, 0.15}, {10.0f, 1.15}, {0.0f, 1.15}, {40.0f, 5.15}};
    for (const auto& f : frames)
    {
        SCOPED_TRACE(f.angle);
        ext.Update(f.dt);
        EXPECT_NEAR(ext.GetAngle(), f.angle, 1e-5);
        ExpectCorners(ext, f.angle, 100, 40);
    }
    // "RotateEnd" keeps the angle; a later start goes on from it.
    Lua("room:RotateEnd()");
    // While stopped, a 5 s frame adds nothing.
    ext.Update(5.0f);
    EXPECT_NEAR(ext.GetAngle(), 5.15, 1e-5);
    Lua("room:RotateStart()");
    // Past 2 pi (near 62.8 s of turning) the angle wraps to near 0, once.
    ext.Update(11.5f);
    // 5.15 + 1.15 = 6.3, which passes 2π ≈ 6.2832, so the angle becomes 6.3 − 2π ≈ 0.0168.
    EXPECT_NEAR(ext.GetAngle(), 6.3 - 2 * kTowerExtPi, 1e-5);
    ExpectCorners(ext, 6.3 - 2 * kTowerExtPi, 100, 40);
    // A long frame is wrapped only once.
    ext.Update(100.0f);
    // 0.0168 + 10 = 10.0168, minus one 2π gives ≈ 3.734.
    EXPECT_NEAR(ext.GetAngle(), 6.3 - 2 * kTowerExtPi + 10.0 - 2 * kTowerExtPi, 1e-4);
}

TEST_F(TowerExtTest, TheHalfSizesAreTakenAgainEachFrame)
{
    CTowerExt& ext = LoadExt();
    Lua("room:RotateStart()");
    // Zoom (2, 0.5) makes the half sizes 100 × 2 = 200 and 40 × 0.5 = 20. rx and ry are still the
    // ones from Init.
    Item("CLOUD_CIRCLE")->SetZoom(aVector2(2, 0.5f));
    ext.Update(1.0f);
    // The radii stay Init's; the half sizes follow the item.
    ExpectCorners(ext, 0.1, 200, 20);
}

// A rectangle item has no sprite picture, but the corner nodes are still computed.
TEST_F(TowerExtTest, ACloudWithoutASpriteTurnsWithoutAPicture)
{
    // Rewritten before LoadExt, so this test's room reads this objects.ini and not the fixture's.
    Write("objects.ini", "[BACKGROUND]\nClass=rectangle\nPosition=0 0\nSize=1024 768\nClickable=0\n"
                         "[CLOUD_CIRCLE]\nClass=rectangle\nPosition=300 200\nSize=200 80\n");
    CTowerExt& ext = LoadExt();
    ASSERT_FALSE(ext.IsInert());
    EXPECT_FALSE(ext.HasPicture());
    Lua("room:RotateStart()");
    ext.Update(1.0f);
    ExpectCorners(ext, 0.1, 100, 40);
    // Nothing to draw: no grid quads.
    EXPECT_TRUE(Recorded([&] { ext.Render(); }, {HeadlessOp::DrawIndexedPrimitive}).empty());
}

// Runs twice, each time leaving out one of the two items the room needs.
TEST_F(TowerExtTest, MissingItemsLeaveTheSceneInert)
{
    for (const char* missing : {"CLOUD_CIRCLE", "BACKGROUND"})
    {
        SCOPED_TRACE(missing);
        // The other item is written alone, so only the missing one triggers the log line.
        const std::string other = std::string(missing) == "BACKGROUND" ? "CLOUD_CIRCLE" : "BACKGROUND";
        Write("objects.ini", "[" + other + "]\nClass=rectangle\nPosition=0 0\nSize=200 80\n");
        log.Clear();
        CTowerExt& ext = LoadExt();
        EXPECT_TRUE(ext.IsInert());
        // The log names the first item that was not found, and Update and Render must then run
        // without changing the angle.
        EXPECT_TRUE(
            Logged(std::string("TowerExt::Init(). Room \"Hall\", item \"") + missing + "\" not found!"));
        Lua("room:RotateStart()");
        ext.Update(1.0f);
        EXPECT_EQ(ext.GetAngle(), 0.0f);
        ext.Render();
    }
}

// Render is recorded with rotation off, then with rotation on.
TEST_F(TowerExtTest, TheGridIsDrawnRightAfterTheBackgroundWhileTurning)
{
    CTowerExt& ext = LoadExt();
    const auto drawn = [&]
    {
        return Recorded([&] { ext.Render(); }, {HeadlessOp::DrawPrimitive, HeadlessOp::DrawIndexedPrimitive,
                                                HeadlessOp::SpriteDraw});
    };
    std::vector<HeadlessCall> calls = drawn();
    // Idle, the cloud is drawn as its plain sprite and no grid quads appear.
    ASSERT_EQ(calls.size(), 2u); // the background, the cloud item
    EXPECT_EQ(calls[0].op, HeadlessOp::DrawPrimitive);
    EXPECT_EQ(calls[1].op, HeadlessOp::SpriteDraw);

    Lua("room:RotateStart()");
    // A zero-length frame starts the turn with the angle still 0, so the grid shows the angle-0
    // offsets.
    ext.Update(0.0f);
    // Room position and zoom do not move the grid.
    ext.SetPosition(aVector2(50, 50));
    calls = drawn();
    ASSERT_EQ(calls.size(), 3u);
    EXPECT_EQ(calls[0].op, HeadlessOp::DrawPrimitive);
    ASSERT_EQ(calls[1].op, HeadlessOp::DrawIndexedPrimitive);
    EXPECT_EQ(calls[2].op, HeadlessOp::SpriteDraw);
    // Six vertices are two triangles for the single grid cell.
    ASSERT_EQ(calls[1].texturedVertices.size(), 6u);
    // At angle 0 the top corners sit 40 * 1.4 below the centre, the bottom ones 40 * 0.6.
    float top = 1e9f, bottom = -1e9f, left = 1e9f, right = -1e9f;
    for (const auto& v : calls[1].texturedVertices)
    {
        // Vertices with texture v = 0 are the top edge, the rest are the bottom.
        if (v.v == 0.0f)
            top = std::min(top, v.y);
        else
            bottom = std::max(bottom, v.y);
        left = std::min(left, v.x);
        right = std::max(right, v.x);
    }
    // Rest top is y = 200, plus the 56 offset. Rest bottom is 280, minus 56, which gives 224.
    EXPECT_NEAR(top, 200 + 56, 1e-3);
    EXPECT_NEAR(bottom, 200 + 80 - 56, 1e-3);
    EXPECT_NEAR(left, 300, 1e-3);
    EXPECT_NEAR(right, 500, 1e-3);
}

// Saves after 2 s of turning, when the angle is 0.2.
TEST_F(TowerExtTest, OnlyTheTurningFlagIsSaved)
{
    CTowerExt& ext = LoadExt();
    Lua("room:RotateStart()");
    ext.Update(2.0f);
    const auto unit = SavedRoom(*room);
    // The room's own data is the single byte 1, so the 0.2 angle is not stored.
    EXPECT_EQ(unit->GetData(), std::vector<uint8_t>{1});
    ASSERT_NE(unit->OpenChild("", 0), nullptr); // the game room's part
    unit->Rewind();

    // A fresh room read from it turns on from its own angle.
    const std::shared_ptr<qe::CRoomBase> first = room;
    // A fresh room is built on the same files and then read from the saved unit.
    CTowerExt& fresh = LoadExt();
    ReadRoom(fresh, *unit);
    EXPECT_TRUE(fresh.IsRotating());
    // The flag comes back but the angle starts from 0. One second then gives 0.1.
    EXPECT_EQ(fresh.GetAngle(), 0.0f);
    fresh.Update(1.0f);
    EXPECT_NEAR(fresh.GetAngle(), 0.1f, 1e-6);
    unit->Rewind();
    // Saving the fresh room gives the same bytes again.
    EXPECT_EQ(SavedRoom(fresh)->GetData(), unit->GetData());

    // A flag that is neither 0 nor 1 is refused and changes nothing.
    Lua("room:RotateEnd()");
    aSerializeUnit bad(aSerializeUnit::ModeWrite);
    SerializeGameRoomPart(bad, fresh);
    // The game room's part is written first, so the read reaches the flag byte.
    uint8_t two = 2;
    bad.SerializeBytes(&two, 1);
    log.Clear();
    // The read is refused, and rotation stays off after the RotateEnd above.
    ExpectRefusedRead(fresh, bad);
    EXPECT_TRUE(Logged("TowerExt::Serialize(). Room \"Hall\", a saved flag is neither 0 nor 1!"));
    EXPECT_FALSE(fresh.IsRotating());
}

// The bundled room: its script hides the cloud item and starts the turn; the
// ring is drawn on the grid right after the sky.
TEST_F(TowerExtTest, TheDemoRoomTurnsItsCloudOnEntry)
{
    std::string error;
    // Writes the demo scene files into the test's data directory. Any failure text is shown with
    // the assertion.
    ASSERT_TRUE(vorn::tools::MakeTowerScenesData(files.dir.Path() / "data", error)) << error;
    room.reset();
    const auto ext = MakeDemoPuzzleRoom<CTowerExt>("TowerExt", rooms, &globalStore, &chapterStore, resources);
    room = ext;
    ASSERT_FALSE(ext->IsInert());
    EXPECT_TRUE(ext->HasPicture());
    EXPECT_TRUE(ext->IsRotating());
    // The demo script hides the cloud item once the room is entered, and rotation is already on.
    EXPECT_FALSE(Item("CLOUD_CIRCLE")->IsVisible());
    ext->Update(1.0f);
    EXPECT_NEAR(ext->GetAngle(), 0.1f, 1e-6);
    const std::vector<HeadlessCall> calls =
        Recorded([&] { ext->Render(); }, {HeadlessOp::SpriteDraw, HeadlessOp::DrawIndexedPrimitive});
    // The sky, the ring on its grid, then the hill, the tower, the door and the way out.
    ASSERT_EQ(calls.size(), 6u);
    for (size_t i = 0; i < calls.size(); ++i)
        EXPECT_EQ(calls[i].op, i == 1 ? HeadlessOp::DrawIndexedPrimitive : HeadlessOp::SpriteDraw) << i;
    // The third knock on the door ends the turn and opens the way on; leaving
    // the room starts the count again.
    Lua("OnMouseClickOnItem_DOOR(nil)");
    Lua("OnMouseClickOnItem_DOOR(nil)");
    Lua("OnExit()");
    Lua("OnMouseClickOnItem_DOOR(nil)");
    Lua("OnMouseClickOnItem_DOOR(nil)");
    // Two knocks, an exit, and two more: the count restarted at OnExit, so two still counts below
    // three.
    EXPECT_TRUE(ext->IsRotating());
    EXPECT_TRUE(Item("DOOR")->IsVisible());
    EXPECT_EQ(Lua("return cstore.tower_door"), "nil");
    Lua("OnMouseClickOnItem_DOOR(nil)");
    EXPECT_FALSE(ext->IsRotating());
    EXPECT_FALSE(Item("DOOR")->IsVisible());
    // The third knock after exit stops rotation, hides the door and stores 1 in cstore.tower_door.
    EXPECT_EQ(Lua("return cstore.tower_door"), "1");
}

} // namespace
} // namespace game::test
