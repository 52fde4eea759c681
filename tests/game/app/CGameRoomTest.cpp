/*
 * Exercises CGameRoom through the GameRoomTest fixture, which builds a room from room-ini keys,
 * objects.ini, items.ini and a Lua script with Load or Make. The test then drives the room
 * directly or through Lua, and checks logged lines, recorded headless draw calls or the room's
 * state. Frame geometry is tested on the static pair LayoutFrameEdges and PlaceFrame: the edge
 * sizes from the first are passed into the second, and the room draws the pieces at the resulting
 * places. The saving tests write with Serialize into a write-mode unit, rewind it, and hand it
 * back to the same Serialize, which checks every field as it reads.
 */
#include "game/app/CGameRoom.h"

#include "engine/core/serialize/SerializeValues.h"
#include "engine/core/serialize/aSerializeException.h"
#include "engine/core/serialize/aSerializeUnit.h"
#include "engine/graphics/aGraphServer.h"
#include "engine/graphics/pictures/aTiledSprite.h"
#include "engine/graphics/resources/aCursor.h"
#include "engine/media/video/aTheoraVideo.h"
#include "game/app/CHintSystem.h"
#include "game/app/CMagicStarManager.h"
#include "quest/objects/CLogicItem.h"
#include "quest/objects/CVizObjAnimation.h"
#include "quest/objects/CVizObjVideo.h"
#include "tests/engine/graphics/pictures/PictureFiles.h"
#include "tests/engine/media/video/TheoraFiles.h"
#include "tests/game/app/GameRoomFixture.h"
#include "tests/support/ArchiveBytes.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <string>
#include <vector>

namespace game::test
{
namespace
{

using vorn::aVector2;
using vorn::aSerialize::aSerializeException;
using vorn::aSerialize::aSerializeUnit;
using vorn::platform::gfx::HeadlessCall;
using vorn::platform::gfx::HeadlessOp;

// Expected width and height of a placed piece once a huge zoom has pushed its size past the int32
// range.
constexpr int32_t kMax = std::numeric_limits<int32_t>::max();
// Fed in as a room size, a zoom, a saved recharge time and a close-up origin, to check that each
// place clamps it or refuses it.
const float kRoomNaN = std::numeric_limits<float>::quiet_NaN();

// Each edge runs the frame's outer span less the two corners on its side, and its thickness is its
// own piece's. In the plain case the top edge is 10 + 100 + 12 - 20 - 22 = 80 wide and the left
// edge is 14 + 80 + 16 - 24 - 28 = 58 high. The other cases show fractions rounded down, negative
// spans clamped to 0, spans capped at 65535 and NaN treated as 0.
TEST(CloseupFrameLayout, EdgesFillWhatTheCornersLeaveAndNeverGoBelowZero)
{
    struct Case
    {
        const char* name;
        FramePieceSizes pieces;
        float w, h;
        FrameEdgeSizes edges; // left, right, top, bottom
    };
    // A 100 x 100 left-top corner is larger than the whole outer span of an empty room, so the
    // left and top edges would come out negative without the clamp: 10 + 0 + 12 - 100 - 22 < 0.
    FramePieceSizes bigCorners = kPieces;
    bigCorners[CloseupFrame::LeftTop] = {100, 100};
    const std::vector<Case> cases = {
        // W = 10 + 100 + 12, H = 14 + 80 + 16.
        {"plain", kPieces, 100, 80, {{{10, 58}, {12, 54}, {80, 14}, {80, 16}}}},
        {"fraction", kPieces, 100.75f, 80.5f, {{{10, 58}, {12, 54}, {80, 14}, {80, 16}}}},
        {"corners larger than sides and room", bigCorners, 0, 0, {{{10, 0}, {12, 0}, {0, 14}, {0, 16}}}},
        {"larger than 16 bits", kPieces, 1e6f, 70000, {{{10, 65535}, {12, 65535}, {65535, 14}, {65535, 16}}}},
        {"not a number", kPieces, kRoomNaN, kRoomNaN, {{{10, 0}, {12, 0}, {0, 14}, {0, 16}}}},
    };
    // Every one of the EdgeCount edges is checked in both dimensions, and failures are tagged with
    // the case name and the edge index.
    for (const Case& c : cases)
    {
        const FrameEdgeSizes edges = CGameRoom::LayoutFrameEdges(c.pieces, c.w, c.h);
        for (int32_t i = 0; i < CloseupFrame::EdgeCount; ++i)
        {
            EXPECT_EQ(edges[i].w, c.edges[i].w) << c.name << " edge " << i;
            EXPECT_EQ(edges[i].h, c.edges[i].h) << c.name << " edge " << i;
        }
    }
}

// Corners sit outside the room at its position, and each piece's place and size are scaled by the
// zoom and floored. At zoom 1 with the room at (200, 100), the left-top corner lands at (200 - 10,
// 100 - 14) = (190, 86). The top edge starts where that corner ends, at x = 190 + 20 = 210, and
// the left edge starts below it, at y = 86 + 24 = 110. At zoom 0.5 from (200.7, 100.2), the corner
// lands at floor(195.7), floor(93.2) = (195, 93), and the 80 x 14 top edge becomes 40 x 7.
TEST(CloseupFrameLayout, PiecesSitAroundTheRoomAtItsZoomRoundedDown)
{
    // Edges are laid out once for a 100 x 80 room and reused for every zoom, so only PlaceFrame
    // applies the zoom.
    const FrameEdgeSizes edges = CGameRoom::LayoutFrameEdges(kPieces, 100, 80);
    struct Case
    {
        const char* name;
        aVector2 position;
        aVector2 zoom;
        // left top, top edge, right top, left edge, left bottom, bottom edge,
        // right bottom, right edge: x, y, w, h
        FrameLayout expected;
    };
    // A NaN zoom expects a default layout, with every place and size at zero.
    const std::vector<Case> cases = {
        {"zoom 1",
         {200, 100},
         {1, 1},
         {{{190, 86, 20, 24},
           {210, 89, 80, 14},
           {290, 86, 22, 26},
           {193, 110, 10, 58},
           {190, 168, 18, 28},
           {208, 177, 80, 16},
           {288, 166, 24, 30},
           {297, 112, 12, 54}}}},
        {"zoom 0.5 at a fraction",
         {200.7f, 100.2f},
         {0.5f, 0.5f},
         {{{195, 93, 10, 12},
           {205, 94, 40, 7},
           {245, 93, 11, 13},
           {196, 105, 5, 29},
           {195, 134, 9, 14},
           {204, 139, 40, 8},
           {244, 133, 12, 15},
           {249, 106, 6, 27}}}},
        {"zoom not a number", {200, 100}, {kRoomNaN, kRoomNaN}, {}},
    };
    for (const Case& c : cases)
    {
        // The four numbers are packed into vectors so that a mismatch prints the whole piece at
        // once.
        const FrameLayout layout = CGameRoom::PlaceFrame(kPieces, edges, c.position, c.zoom);
        for (size_t i = 0; i < layout.size(); ++i)
        {
            const FramePiece& got = layout[i];
            const FramePiece& want = c.expected[i];
            EXPECT_EQ(std::vector<int32_t>({got.x, got.y, got.w, got.h}),
                      std::vector<int32_t>({want.x, want.y, want.w, want.h}))
                << c.name << " piece " << i;
        }
    }
    // Sizes beyond 32 bits saturate instead of wrapping.
    for (const FramePiece& piece : CGameRoom::PlaceFrame(kPieces, edges, {0, 0}, {1e30f, 1e30f}))
        EXPECT_EQ(std::vector<int32_t>({piece.w, piece.h}), std::vector<int32_t>({kMax, kMax}));
}

// The frame is complete only when the room's size times its zoom is below the 1024 x 768 screen in
// at least one direction. 1023 x 768 is framed. 2048 x 1536 at zoom 0.5 shows exactly 1024 x 768
// and is not framed, while 2046 at 0.5 gives 1023 and is framed.
TEST_F(GameRoomTest, TheFrameComesOnlyWhenTheShownRoomIsSmallerThanTheScreen)
{
    AddFramePieces(kPieces);
    struct Case
    {
        const char* keys;
        bool framed;
    };
    const std::vector<Case> cases = {
        {"RoomSize=1024 768\n", false},
        {"RoomSize=1023 768\n", true},
        {"RoomSize=1024 767\n", true},
        {"RoomSize=2048 1536\nRoomZoom=0.5 0.5\n", false},
        {"RoomSize=2046 1536\nRoomZoom=0.5 0.5\n", true},
        {"RoomSize=800 600\n", true},
    };
    std::shared_ptr<CGameRoom> game;
    for (const Case& c : cases)
    {
        // The previous room is released before the next is made, so two rooms never exist at once.
        game.reset();
        game = Make(c.keys);
        EXPECT_EQ(game->GetCloseupFrame().IsComplete(), c.framed) << c.keys;
    }
    // The last room, 800 x 600: its edges are laid out for that size.
    const CloseupFrame& frame = game->GetCloseupFrame();
    // 10 + 800 + 12 - 20 - 22 = 780, the same sum LayoutFrameEdges makes for the top edge, now
    // read back from the tiled sprite.
    EXPECT_EQ(frame.edges[CloseupFrame::EdgeTop]->GetFillWidth(), 10 + 800 + 12 - 20 - 22);
    EXPECT_EQ(frame.edges[CloseupFrame::EdgeLeft]->GetFillHeight(), 14 + 600 + 16 - 24 - 28);
}

// AddFramePieces is given CloseupFrame::Bottom as its second argument here, and the frame then
// reports itself incomplete and stays undrawn.
TEST_F(GameRoomTest, WithoutAllItsPiecesTheFrameIsNotDrawn)
{
    AddFramePieces(kPieces, CloseupFrame::Bottom);
    CGameRoom& game = Load();
    EXPECT_FALSE(game.GetCloseupFrame().IsComplete());
    game.OnEntry();
    // A drawn frame alone takes at least eight draws, one for each of its four corners and four
    // edges. Fewer than 8 recorded sprite and primitive draws in the whole render therefore means
    // the frame was left out.
    EXPECT_TRUE(
        Recorded([&] { game.Render(); }, {HeadlessOp::SpriteDraw, HeadlessOp::DrawIndexedPrimitive}).size() <
        8);
}

// ShowPos is optional; without it GetShowPos returns null. A missing y reads as 0, extra spaces
// and exponents parse, and a negative coordinate is moved to 0 so that the close-up stays on
// screen. Going by the NaN and 1e99 row, values that are not finite numbers end up at 0.
TEST_F(GameRoomTest, ShowPositionsComeFromTheRoomIni)
{
    struct Case
    {
        const char* keys;
        bool present;
        aVector2 position;
    };
    const std::vector<Case> cases = {
        {"ShowPos=100 50\n", true, {100, 50}},
        {"ShowPos=100\n", true, {100, 0}},
        {"ShowPos=  7.5   2e1\n", true, {7.5f, 20}},
        // Part of the close-up off the screen: moved onto it.
        {"ShowPos=-7.5 20\n", true, {0, 20}},
        {"ShowPos=nan 1e99\n", true, {0, 0}},
        {"", false, {}},
    };
    for (const Case& c : cases)
    {
        const auto game = Make(std::string("RoomSize=800 600\n") + c.keys);
        // ASSERT rather than EXPECT, because the following lines dereference the pointer.
        ASSERT_EQ(game->GetShowPos() != nullptr, c.present) << c.keys;
        if (c.present)
        {
            EXPECT_EQ(game->GetShowPos()->x, c.position.x) << c.keys;
            EXPECT_EQ(game->GetShowPos()->y, c.position.y) << c.keys;
        }
    }
}

// The global room carries the CGameRoom metatable, which in turn inherits CRoom. Arguments of the
// wrong type raise "bad argument", and unknown properties raise their own error. CGameRoom methods
// are not visible on CRoom.
TEST_F(GameRoomTest, ScriptsReachTheGameRoomsMethodsAndTheRoomsThroughIt)
{
    Load();
    const std::vector<qe::test::LuaCase> cases = {
        {"return getmetatable(room) == CGameRoom", "true"},
        {"return getmetatable(CGameRoom) == CRoom", "true"},
        {"return room:GetName(), room:GetWidth()", "Hall,800"},
        {"return room:GetVideoFrame('coin'), room:GetVideoFrame('nothing')", "-1,-1"},
        {"return room:GetVideoTime(room:GetItem('coin'))", "0"},
        {"room:StopEmitter(room:GetItem('coin')) room:VideoSeekToEnd(room:GetItem('coin'))", ""},
        {"room:GetVideoFrame(1)", "error: bad argument"},
        {"room:GetVideoTime('coin')", "error: bad argument"},
        {"room:StopEmitter(nil)", "error: bad argument"},
        {"room:VideoSeekToEnd(room)", "error: bad argument"},
        {"room:AddCtrlAnimation('coin', '2')", "error: bad argument"},
        {"room:AddControlForParticleSys(room:GetItem('lamp'))", "error: bad argument"},
        {"return room.nothing", "error: The property is not available."},
        {"return CRoom.GetVideoFrame == nil", "true"},
        {"return type(stars), getmetatable(stars) == CMagicStarManager", "userdata,true"},
        {"return comment, game_panel, pick_panel, journal, solve, hint", "nil,nil,nil,nil,nil,nil"},
    };
    for (const auto& c : cases)
        qe::test::ExpectLuaCase(room->GetLuaState(), c.code, c.expected);
    // In this fixture each dialog lookup fails and is logged by name, which is why the dialog
    // globals checked above are nil.
    for (const char* dialog : {"PersComment", "GamePanel", "PickItems", "Journal", "Solve"})
        EXPECT_TRUE(Logged(std::string("CGameRoom::LuaWrapDialog(). Error get dialog: ") + dialog)) << dialog;
}

// A hidden object the player cannot click is told with its line as the room opens: made
// unclickable, outside the room, or under an item drawn after it that takes every click on
// it, however that item is zoomed or turned. What goes away as the player plays (another
// hidden object, an item the script answers) and a cover that leaves a strip free are not.
TEST_F(GameRoomTest, AHiddenObjectThePlayerCannotClickIsTold)
{
    // The unclickable background covers the room, and the hidden coin covers 100..120 in x and y.
    // The glass always starts at (90, 90), so a 40 x 40 glass (90..130) covers the coin and a 10 x
    // 10 one (90..100) does not. Zoom 4 about (0, 0) grows the 10 x 10 glass to 40 x 40. Turned 45
    // degrees about (20, 20), it becomes a diamond around (110, 110) with half-diagonal 20·√2 ≈
    // 28.3, and every coin corner lies only 10 + 10 = 20 away. Turned 180 degrees about its own
    // corner, it moves to 50..90 and leaves the coin free.
    const std::string coin = "[background]\nClass=rectangle\nPosition=0 0\nSize=800 600\nClickable=0\n"
                             "[coin]\nClass=rectangle\nPosition=100 100\nSize=20 20\n";
    const std::string glass = "[glass]\nClass=rectangle\nPosition=90 90\n";
    const struct
    {
        const char* what;
        std::string objects;
        std::string items;
        std::string script;
        const char* told;
    } rows[] = {
        {"free to click", coin + glass + "Size=10 10\n", "", "", nullptr},
        {"unclickable", coin + "Clickable=0\n", "", "",
         "hidden object \"coin\" takes no click (Clickable=0): the player finds it by clicking it, so a task that "
         "asks for it can never be done (\"gamedata:_Locations/Village/Hall/objects.ini\" line 10)"},
        {"outside the room", "[coin]\nClass=rectangle\nPosition=900 100\nSize=20 20\n", "", "", "hidden object \"coin\" takes no click (it lies outside the room)"},
        {"under a glass", coin + glass + "Size=40 40\n", "", "",
         "hidden object \"coin\" takes no click (it lies under \"glass\", clickable and drawn after it)"},
        {"under a glass zoomed over it", coin + glass + "Size=10 10\nZoom=4 4\nZoomCenter=0 0\n", "", "",
         "hidden object \"coin\" takes no click (it lies under \"glass\""},
        {"under a glass turned about its middle", coin + glass + "Size=40 40\nRotateAngle=45\nRotateCenter=20 20\n", "",
         "", "hidden object \"coin\" takes no click (it lies under \"glass\""},
        {"beside a glass turned away about its corner", coin + glass + "Size=40 40\nRotateAngle=180\n", "", "",
         nullptr},
        {"under two halves together",
         coin + glass + "Size=20 40\n[glass2]\nClass=rectangle\nPosition=110 90\nSize=20 40\n", "", "",
         "hidden object \"coin\" takes no click (it lies under \"glass\", \"glass2\""},
        {"under another hidden object", coin + glass + "Size=40 40\n", "[glass]\nIsISpyItem=1\n", "", nullptr},
        {"under a glass the script answers", coin + glass + "Size=40 40\n", "",
         "function OnMouseClickOnItem_glass()\nend\n", nullptr},
        // The script may hide or move one it names in the room, as vorn-check judges; a name only
        // in a comment or joined at run time is no name of the data.
        {"under a glass the script names", coin + glass + "Size=40 40\n", "",
         "function OnEntry()\n  room:GetItem('glass'):Hide()\nend\n", nullptr},
        {"under a glass named in a comment", coin + glass + "Size=40 40\n", "",
         "-- room:GetItem('glass'):Hide()\n", "hidden object \"coin\" takes no click (it lies under \"glass\""},
        {"under a glass named by parts", coin + glass + "Size=40 40\n", "",
         "room:GetItem('gla' .. 'ss')\n", "hidden object \"coin\" takes no click (it lies under \"glass\""},
        {"under a glass hidden until shown", coin + glass + "Size=40 40\n", "[glass]\nVisible=0\n", "", nullptr},
        // Its strip and hand pictures are listed at its place but never drawn in the room.
        {"under its own inventory picture", coin + "[coin_icon]\nClass=rectangle\nPosition=90 90\nSize=40 40\n",
         "", "", nullptr},
        {"under its own cursor picture", coin + "[coin_cursor]\nClass=rectangle\nPosition=90 90\nSize=40 40\n",
         "", "", nullptr},
    };
    // Each row rewrites all three data files and clears the log before the room is made, so only
    // that room's warnings are checked. The coin is always marked as a hidden object, and
    // row.items is appended after it to change the glass.
    for (const auto& row : rows)
    {
        SCOPED_TRACE(row.what);
        Write("objects.ini", row.objects);
        Write("items.ini", "[coin]\nIsISpyItem=1\n" + row.items);
        files.dir.Write("data/_Chapters/One/Hall.lua", "x = 1\n" + row.script);
        log.Clear();
        // The warning must already be logged once Make returns, with no OnEntry needed.
        const std::shared_ptr<CGameRoom> made = Make("RoomSize=800 600\n");
        if (row.told != nullptr)
            EXPECT_TRUE(Logged(row.told));
        else
            EXPECT_FALSE(Logged("takes no click"));
    }
}

// AddControlForParticleSys keeps each item only once, keeps items in the order added, and logs
// names it cannot find. OnExit empties the list and hides every item that was in it.
TEST_F(GameRoomTest, ParticleControlsAreKeptOnceAndHiddenOnLeaving)
{
    CGameRoom& game = Load();
    game.OnEntry();
    EXPECT_EQ(Lua("room:AddControlForParticleSys('lamp') room:AddControlForParticleSys('lamp') "
                  "room:AddControlForParticleSys('coin') room:AddControlForParticleSys('nothing')"),
              "");
    EXPECT_TRUE(Logged("AddControlForParticleSys(). Error find item: nothing"));
    EXPECT_EQ(game.GetParticleControls(), (std::vector<qe::CLogicItem*>{Item("lamp"), Item("coin")}));
    EXPECT_TRUE(Item("lamp")->IsVisible());
    game.OnExit();
    EXPECT_TRUE(game.GetParticleControls().empty());
    EXPECT_FALSE(Item("lamp")->IsVisible());
    EXPECT_FALSE(Item("coin")->IsVisible());
}

// Every cursor resource wraps the same system hand handle, so only the name the server was last
// given tells the shapes apart.
TEST_F(GameRoomTest, CursorsForTheBackAndForItemsHeldOverItems)
{
    for (const char* name : {"arrow", "dir_bottom", "look_wi", "nope_wi", "hand"})
        resources.AddResource(
            name, "",
            std::make_shared<vorn::aCursor>(cursors.SystemHandle(vorn::platform::SystemCursor::Hand)));
    // The script's OnMouseEnterOnBack returns the global handled, which lets the test switch the
    // room's own cursor choice off and on.
    CGameRoom& game =
        Load("RoomSize=800 600\n", "handled = false\nfunction OnMouseEnterOnBack() return handled end\n");
    game.OnEntry();
    const auto shape = [this] { return server->GetCursorName(); };

    // The way back shows only where a click on the background goes back.
    cursor.SetType("arrow");
    // The way-back cursor is dir_bottom only while the script defines OnMouseClickOnBack and its
    // OnMouseEnterOnBack does not return true.
    EXPECT_TRUE(game.OnMouseEnterOnBack());
    EXPECT_EQ(shape(), "arrow") << "a room that does not answer a click on its background";
    Lua("function OnMouseClickOnBack() return true end");
    EXPECT_TRUE(game.OnMouseEnterOnBack());
    EXPECT_EQ(shape(), "dir_bottom");
    cursor.SetType("arrow");
    Lua("handled = true");
    EXPECT_TRUE(game.OnMouseEnterOnBack());
    EXPECT_EQ(shape(), "arrow");

    // Nothing on the cursor: hovering never asks for a "_wi" cursor.
    cursor.SetType("hand");
    game.OnMouseEnterOnItem(Item("lamp"));
    EXPECT_EQ(shape(), "hand");

    // With an item on the cursor, hovering an item chooses a "_wi" cursor, depending on whether
    // the hovered item is enabled.
    ASSERT_TRUE(cursor.SetItemFromRoom(Item("coin")));
    cursor.SetType("hand");
    game.OnMouseEnterOnItem(Item("lamp"));
    EXPECT_EQ(shape(), "look_wi");
    // A disabled lamp takes its cursor for that state.
    Item("lamp")->SetEnabled(false);
    cursor.SetType("hand");
    game.OnMouseMoveOverItem(Item("lamp"), vorn::Point(110, 20), vorn::Point(109, 20));
    EXPECT_EQ(shape(), "nope_wi");
    // "hand_wi" does not exist: the cursor stays.
    cursor.SetType("arrow");
    game.OnMouseEnterOnItem(Item("coin"));
    EXPECT_EQ(shape(), "arrow");
}

// Corners are drawn at the places PlaceFrame gives for the room's current position and zoom. Every
// recorded sprite is tinted white with the alpha in the top byte. For alpha 0.5 that is
// uint32(127.5) = 127, giving 0x7FFFFFFF.
TEST_F(GameRoomTest, TheFrameIsDrawnAtTheRoomsPlaceZoomAndAlpha)
{
    AddFramePieces(kPieces);
    CGameRoom& game = Load();
    game.OnEntry();
    // The expected layout is computed with the same static functions the room uses, for an 800 x
    // 600 room.
    const FrameEdgeSizes edges = CGameRoom::LayoutFrameEdges(kPieces, 800, 600);
    struct Case
    {
        aVector2 position;
        aVector2 zoom;
        float alpha;
    };
    // The second case uses a fractional x and half zoom, so the flooring in PlaceFrame decides the
    // expected places.
    for (const Case& c : {Case{{112, 84}, {1, 1}, 1.0f}, Case{{300.5f, 200}, {0.5f, 0.5f}, 0.5f}})
    {
        game.SetPosition(c.position);
        game.SetZoom(c.zoom);
        game.SetAlpha(c.alpha);
        std::vector<std::pair<int32_t, int32_t>> places;
        std::vector<uint32_t> colours;
        for (const HeadlessCall& call : Recorded([&] { game.Render(); }, {HeadlessOp::SpriteDraw}))
        {
            places.emplace_back(int32_t(call.sprite.x), int32_t(call.sprite.y));
            colours.push_back(call.sprite.color);
        }
        const FrameLayout layout = CGameRoom::PlaceFrame(kPieces, edges, c.position, c.zoom);
        // The corners (the edges are tiled from their places on).
        for (const size_t corner : {0u, 2u, 4u, 6u})
        {
            const std::pair<int32_t, int32_t> place(layout[corner].x, layout[corner].y);
            // Only corners are checked, because a tiled edge's sprites start at its place and
            // continue in further draws. Finding the corner anywhere among the recorded draws is
            // enough.
            EXPECT_NE(std::find(places.begin(), places.end(), place), places.end()) << corner;
        }
        ASSERT_FALSE(colours.empty());
        for (const uint32_t colour : colours)
            EXPECT_EQ(colour, (uint32_t(c.alpha * 255.0f) << 24) | 0xFFFFFFu);
    }
}

// VideoSeekToEnd goes to the last frame that exists, the lower of the claimed length and the
// file's frames, minus one: 10 claimed with 10 in the file gives 9, and 10 claimed with 6 gives 5.
// With no index there is nothing to seek to, and the video stays at 0. The reported time still
// follows the claimed length: 10 × 0.04 = 0.4 s even when the file holds only 6 frames.
TEST_F(GameRoomTest, VideosSeekToTheirLastFrameAndAreAlwaysSeenAgain)
{
    struct Case
    {
        const char* name;
        int frames;    // in the file
        int claimed;   // by its Skeleton 4 index (0: no index)
        int lastFrame; // after the seek
    };
    const std::vector<Case> cases = {
        {"length known", 10, 10, 9},
        {"the file ends before the claimed length", 6, 10, 5},
        {"no length: nothing to seek to", 6, 0, 0},
    };
    for (const Case& c : cases)
    {
        namespace th = vorn::test::theora;
        th::VideoParams params;
        params.width = 16;
        params.height = 16;
        params.frames = c.frames;
        // A skeleton with an index is added only when a length is claimed; its last argument
        // scales the claim by 40.
        if (c.claimed > 0)
            params.skeleton = {th::Fishead(4, 0), th::Fisbone(th::kTheoraSerial, 25, 1),
                               th::SkeletonIndex(th::kTheoraSerial, {{100, 0}}, 1000, 0, c.claimed * 40)};
        Write("Video/clip.ogv", th::MakeOgg(params));
        // The clip is appended to the fixture's usual objects, so the rest of the room stays as
        // the other tests expect.
        Write("objects.ini", std::string(kGameRoomObjects) + "[clip]\nClass=video\nPosition=200 200\n");
        const auto game = Make("RoomSize=800 600\n");
        qe::CLogicItem* const clip = game->GetItemManager()->GetItem("clip", false);
        ASSERT_NE(clip, nullptr) << c.name;
        auto* const video = dynamic_cast<qe::CVizObjVideo&>(*clip->GetCurrentVizObject()).GetVideo();
        ASSERT_NE(video, nullptr) << c.name;
        // Before the seek, the room's frame lookup by name agrees with the video's own current
        // frame.
        EXPECT_EQ(game->GetVideoFrame("clip"), video->GetCurrentFrame()) << c.name;
        game->VideoSeekToEnd(clip);
        EXPECT_EQ(video->GetCurrentFrame(), c.lastFrame) << c.name;
        EXPECT_EQ(game->GetVideoFrame("clip"), c.lastFrame) << c.name;
        // After the seek, rendering is enabled again, so the last frame is seen even after a
        // stopped clip.
        EXPECT_TRUE(video->IsRenderEnabled()) << c.name;
        EXPECT_NEAR(game->GetVideoTime(clip), c.claimed * 0.04f, 1e-4f) << c.name;
    }
}

// The coin closes by a click, so clicking it marks it DONE. The lamp depends on the coin, and
// becomes DONE only once the coin has been used up on it. The script's OnClickItemOnItem returns
// answer and removes the cursor item only when useUp is set. Only a use the script accepts and
// that leaves the cursor empty counts as using the coin.
TEST_F(GameRoomTest, TheHintSystemHearsOfClicksAndOfItemsUsedUp)
{
    files.dir.Write("data/_Chapters/One/_rooms.list", "Hall\r\n");
    files.dir.Write("data/_Chapters/One/Hints/Items.ini", "[coin]\nLocation=Hall\nCloseByClick=1\n"
                                                          "[lamp]\nLocation=Hall\nDepends=coin\n");
    CHintSystem hints;
    // The hint items are loaded from the chapter's Hints/Items.ini, which names both items as
    // being in Hall.
    hints.Load(vorn::aFileSystem::aPath(L"gamedata:_Chapters\\One"));
    const auto state = [&hints](const char* name) { return hints.GetHintItems().GetItems().at(name).state; };
    CGameRoom& game = Load("RoomSize=800 600\n", "answer = false\nuseUp = false\n"
                                                 "function OnClickItemOnItem(item)\n"
                                                 "    if useUp then cursor:RemoveItem() end\n"
                                                 "    return answer\n"
                                                 "end\n");
    // The global cursor is set on the script so that OnClickItemOnItem can call cursor:RemoveItem.
    game.GetScript().SetGlobalObject(&cursor, "cursor");
    game.OnEntry();
    EXPECT_EQ(Lua("return getmetatable(hint) == CHintSystem"), "true");

    game.OnMouseClickOnItem(Item("coin"), vorn::Point(20, 20), 0);
    EXPECT_EQ(state("coin"), HintItem::STATE_DONE);

    ASSERT_TRUE(cursor.SetItemFromRoom(Item("coin")));
    const vorn::Point at(110, 20);
    // A wrong use tells the hint system nothing.
    EXPECT_FALSE(game.OnClickItemOnItem(Item("lamp"), at, 0));
    EXPECT_EQ(state("coin"), HintItem::STATE_DONE);
    // A use that keeps the item on the cursor does not use it up.
    Lua("answer = true");
    EXPECT_TRUE(game.OnClickItemOnItem(Item("lamp"), at, 0));
    EXPECT_EQ(state("coin"), HintItem::STATE_DONE);
    Lua("useUp = true");
    EXPECT_TRUE(game.OnClickItemOnItem(Item("lamp"), at, 0));
    EXPECT_EQ(state("coin"), HintItem::STATE_USED);
    EXPECT_EQ(state("lamp"), HintItem::STATE_DONE);
}

// The animation has three frames, all cut from the same 8 x 4 green strip, and AutoStart sets it
// playing. Seeking to its end reaches frame index 2 without logging an error. Once playing is
// switched off, the seek fails and is logged with the item's name.
TEST_F(GameRoomTest, AnimationsSeekToTheirLastFrameOrSayWhyNot)
{
    Write("AdvAnims/strip.png", vorn::test::MakePng(8, 4, std::vector<uint32_t>(32, 0xFF00FF00u)));
    Write("AdvAnims/walk.anim", "[_General_]\nWidth=20\nHeight=12\nAutoStart=1\n"
                                "[walk]\nTexture=strip\nFrame=(Rect=0 0 4 4)\nFrame=(Rect=4 0 4 4)\n"
                                "Frame=(Rect=0 0 4 4)\n[_Play_]\nwalk=(Fps=10)\n");
    Write("objects.ini", std::string(kGameRoomObjects) + "[walk]\nClass=animation\nPosition=200 200\n");
    const auto game = Make("RoomSize=800 600\n");
    qe::CLogicItem* const walk = game->GetItemManager()->GetItem("walk", false);
    ASSERT_NE(walk, nullptr);
    vorn::aAdvAnim& anim = dynamic_cast<qe::CVizObjAnimation&>(*walk->GetCurrentVizObject()).GetAnim();
    game->VideoSeekToEnd(walk);
    EXPECT_EQ(anim.GetFrameNumber(), 2);
    EXPECT_FALSE(Logged("Error seek frame"));
    // A stopped animation cannot be moved.
    anim.SetPlaying(false);
    game->VideoSeekToEnd(walk);
    EXPECT_TRUE(Logged("VideoSeekToEnd(). Error seek frame walk"));
}

// ---------------------------------------------------------------------------
// Saving

class GameRoomSaveTest : public GameRoomTest
{
protected:
    // The unit is finished and rewound, so the bytes just written can be inspected or read back
    // from the start.
    std::unique_ptr<aSerializeUnit> Saved()
    {
        auto unit = std::make_unique<aSerializeUnit>(aSerializeUnit::ModeWrite);
        Game().Serialize(*unit, 0);
        unit->Finish();
        unit->Rewind();
        return unit;
    }
    // The same Serialize call is handed the rewound unit and reads from it; Finish then closes the
    // read.
    void Read(aSerializeUnit& unit)
    {
        Game().Serialize(unit, 0);
        unit.Finish();
    }
};

// The room's own section holds the close-up origin, then a count of particle-control items, then
// each item's reference (an int field and its name). It is followed by child units in a fixed
// order: base room, magic stars, solve data, hints. In the solve child, the byte 1 is the allowed
// flag, followed by the recharge time.
TEST_F(GameRoomSaveTest, ItsOwnFieldsFollowTheBaseSectionInTheirOrder)
{
    CGameRoom& game = Load();
    game.GetSolveData() = SolveData{true, 12.5f};
    game.SetCloseupOrigin(aVector2(300, 200.5f));
    game.AddControlForParticleSys("lamp");
    const auto unit = Saved();

    using qe::test::FloatField;
    using qe::test::IntField;
    using vorn::test::Concat;
    using vorn::test::SizeField;
    using vorn::test::StringField;
    // Origin x, y, then one item reference.
    EXPECT_EQ(unit->GetData(),
              Concat({FloatField(300), FloatField(200.5f), SizeField(1), IntField(76), StringField("lamp")}));
    // Each OpenChild call with the same arguments returns the next child in turn, so these calls
    // must keep the order the room wrote.
    aSerializeUnit* const base = unit->OpenChild("", 0);
    ASSERT_NE(base, nullptr);
    EXPECT_EQ(base->GetData().front(), 0); // version, then the room's state
    aSerializeUnit* const stars = unit->OpenChild("", 0);
    EXPECT_EQ(stars->GetData(), Concat({{0}, SizeField(0)}));
    aSerializeUnit* const solve = unit->OpenChild("", 0);
    EXPECT_EQ(solve->GetData(), Concat({{0, 1}, FloatField(12.5f)}));
    aSerializeUnit* const hints = unit->OpenChild("", 0);
    EXPECT_EQ(hints->GetData(), std::vector<uint8_t>{0});
}

// A round trip restores the origin and the solve data, but not the particle controls. Reading
// empties the control list and hides the lamp, so a second save writes a count of 0.
TEST_F(GameRoomSaveTest, ARoundTripRestoresTheFieldsAndHidesTheParticleControls)
{
    CGameRoom& game = Load();
    game.OnEntry();
    game.GetSolveData() = SolveData{true, 12.5f};
    game.SetCloseupOrigin(aVector2(300, 200.5f));
    game.AddControlForParticleSys("lamp");
    const auto unit = Saved();

    game.GetSolveData() = SolveData{};
    game.SetCloseupOrigin(aVector2(1, 2));
    Read(*unit);
    EXPECT_TRUE(game.GetSolveData().allowed);
    EXPECT_EQ(game.GetSolveData().rechargeTime, 12.5f);
    EXPECT_EQ(game.GetCloseupOrigin().x, 300.0f);
    EXPECT_EQ(game.GetCloseupOrigin().y, 200.5f);
    EXPECT_TRUE(game.GetParticleControls().empty());
    EXPECT_FALSE(Item("lamp")->IsVisible());
    // Read back, the room writes the same bytes again.
    Item("lamp")->SetVisible(true);
    const auto again = Saved();
    EXPECT_EQ(again->GetData(), vorn::test::Concat({qe::test::FloatField(300), qe::test::FloatField(200.5f),
                                                    vorn::test::SizeField(0)}));
}

// A NaN or infinite recharge time or origin is written without complaint, but reading refuses it
// with BadSize. Because the values set before the read (origin 7, recharge time 3) survive, the
// refusal happens before any field is assigned. The refused origin is logged with the room's name.
TEST_F(GameRoomSaveTest, ValuesThatAreNoNumbersAreRefused)
{
    CGameRoom& game = Load();
    const std::vector<std::function<void()>> damage = {
        [&] { game.GetSolveData().rechargeTime = kRoomNaN; },
        [&] { game.SetCloseupOrigin(aVector2(kRoomNaN, 0)); },
        [&] { game.SetCloseupOrigin(aVector2(0, std::numeric_limits<float>::infinity())); },
    };
    for (size_t i = 0; i < damage.size(); ++i)
    {
        // Reset to finite values before each damage, so every saved unit carries exactly one bad
        // value.
        game.GetSolveData() = SolveData{};
        game.SetCloseupOrigin(aVector2(5, 6));
        damage[i]();
        const auto unit = Saved();
        game.GetSolveData() = SolveData{true, 3};
        game.SetCloseupOrigin(aVector2(7, 8));
        try
        {
            Read(*unit);
            ADD_FAILURE() << "case " << i << " was read";
        }
        catch (const aSerializeException& error)
        {
            EXPECT_EQ(error.GetCode(), aSerializeException::BadSize) << i;
        }
        EXPECT_EQ(game.GetCloseupOrigin().x, 7.0f) << i;
        EXPECT_EQ(game.GetSolveData().rechargeTime, 3.0f) << i;
    }
    EXPECT_TRUE(
        Logged("CGameRoom::Serialize(). Room \"Hall\", the saved close-up origin is no finite number!"));
}

} // namespace
} // namespace game::test
