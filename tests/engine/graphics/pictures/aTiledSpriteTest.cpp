/*
 * Tests aTiledSprite against the recording graphics device, using a 64 x 32 picture as the tile.
 * Tiled builds a sprite whose source is the whole picture and then sets its fill size. Recorded
 * and RecordedCalls open a scene, clear what the device has recorded, run one draw and return only
 * the sprite draws and viewport changes. The cases cover tile layout, clipping, the rotation
 * pivot, scales that cannot cover the area, scroll wrapping and the byte layout of the saved form.
 */
#include "engine/graphics/pictures/aTiledSprite.h"

#include "engine/core/serialize/aSerializeUnit.h"
#include "tests/engine/core/ShellFixture.h"
#include "tests/engine/core/serialize/ArchiveTestUtil.h"
#include "tests/engine/graphics/GraphicsFixture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <limits>
#include <string>
#include <vector>

namespace vorn
{
namespace
{

using platform::gfx::HeadlessCall;
using platform::gfx::HeadlessOp;

// Non-finite inputs that the setters, draws and saved values must reject.
constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
constexpr float kInf = std::numeric_limits<float>::infinity();

// A 64 x 32 tile on the recording device.
class TiledSpriteTest : public test::GraphicsTest
{
protected:
    TiledSpriteTest()
    {
        Make();
        // Every test draws this 64 x 32 picture, so its size sets the tile step and the wrap
        // period in the numbers below.
        picture.Create(64, 32);
    }

    // Returns by value, so each case in a loop starts from a fresh sprite with zoom, offset and
    // flags as constructed.
    aTiledSprite Tiled(uint16_t fillW, uint16_t fillH) const
    {
        aTiledSprite tiled(picture, Rect(0, 0, 64, 32));
        tiled.SetFillSize(fillW, fillH);
        return tiled;
    }

    // The sprite draws and viewport changes of one draw, as recorded, without
    // the texture number: "src 0,0,64,32 at 10,20", "SetViewport 10 20 100 50".
    std::vector<std::string> Recorded(const std::function<void()>& draw)
    {
        // The scene is opened before the calls are cleared, so calls made by beginScene are never
        // recorded.
        EXPECT_TRUE(server->beginScene());
        machine->ClearCalls();
        draw();
        std::vector<std::string> out;
        for (const HeadlessCall& call : machine->Calls())
        {
            // Viewport changes are kept whole because the tests compare their exact rectangle.
            if (call.op == HeadlessOp::SetViewport)
                out.push_back(call.text);
            if (call.op != HeadlessOp::SpriteDraw)
                continue;
            // Keeps the text from "src " up to the last space, dropping the final word after it,
            // so the kept part reads "src left,top,right,bottom [scale x,y] at x,y".
            const size_t src = call.text.find("src ");
            const size_t colour = call.text.rfind(' ');
            out.push_back(call.text.substr(src, colour - src));
        }
        server->endScene();
        return out;
    }
    // Keeps whole calls so the tests can read numeric fields such as rotation, position and centre
    // instead of text.
    std::vector<HeadlessCall> RecordedCalls(const std::function<void()>& draw)
    {
        EXPECT_TRUE(server->beginScene());
        machine->ClearCalls();
        draw();
        std::vector<HeadlessCall> out;
        for (const HeadlessCall& call : machine->Calls())
        {
            if (call.op == HeadlessOp::SpriteDraw || call.op == HeadlessOp::SetViewport)
                out.push_back(call);
        }
        server->endScene();
        return out;
    }

    aImage picture;
};

// Pictures reach the server only when the singleton is one: with a stand-in they
// draw nothing instead of reading it as a server.
TEST_F(TiledSpriteTest, OnlyAServerInTheGraphicsSingletonIsDrawnWith)
{
    // The fixture's server is in the singleton, so both draws below reach the device.
    EXPECT_EQ(aGraphServer::GetServer(), server.get());
    const aTiledSprite tiled = Tiled(100, 50);
    const aVector2 at(10, 20);
    const auto draw = [&]
    {
        tiled.Draw(&at, aColor(0xFFFFFFFFu), nullptr, 0.0f, nullptr);
        picture.Draw(0.0f, 0.0f, nullptr, 0xFFFFFFFFu, nullptr, 0.0f, nullptr, 0);
    };
    EXPECT_FALSE(Recorded(draw).empty());
    {
        // While this object lives, the singleton holds something that is not a server, so
        // GetServer yields null and both the tiled sprite and the plain picture must record
        // nothing.
        test::ShellGraphics other; // the shell's tests put this renderer in the singleton
        EXPECT_EQ(aGraphServer::GetServer(), nullptr);
        EXPECT_TRUE(Recorded(draw).empty());
    }
    EXPECT_EQ(aGraphServer::GetServer(), nullptr); // the stand-in took the singleton and let it go
}

TEST_F(TiledSpriteTest, TilesCoverTheFillArea)
{
    // Source rectangles are left, top, right, bottom in picture pixels. For a 100 x 50 fill,
    // columns sit at 10 and 74 (10 + 64) with the second cut to 100 - 64 = 36, and rows sit at 20
    // and 52 with the second cut to 50 - 32 = 18. An offset of 16 leaves 48 pixels of the first
    // tile, so the next starts at 58 and is 52 wide.
    const aVector2 half(0.5f, 0.5f);
    const struct
    {
        const char* what;
        std::function<void(aTiledSprite&)> setup;
        aVector2 position;
        const aVector2* scale;
        std::vector<std::string> tiles;
    } cases[] = {
        {"a 100 x 50 fill: whole and cut tiles",
         [](aTiledSprite& t) { t.SetFillSize(100, 50); },
         {10, 20},
         nullptr,
         {"src 0,0,64,32 at 10,20", "src 0,0,36,32 at 74,20", "src 0,0,64,18 at 10,52",
          "src 0,0,36,18 at 74,52"}},
        {"an offset starts inside the tile",
         [](aTiledSprite& t)
         {
             t.SetFillSize(100, 50);
             t.SetScrollOffset(16, 8);
         },
         {10, 20},
         nullptr,
         {"src 16,8,64,32 at 10,20", "src 0,8,52,32 at 58,20", "src 16,0,64,26 at 10,44",
          "src 0,0,52,26 at 58,44"}},
        {"zoom 2: one tile, cut",
         [](aTiledSprite& t)
         {
             t.SetFillSize(100, 50);
             // A zoom of 2 makes the tile 128 x 64 on screen, larger than the 100 x 50 fill, so
             // only source 0..50 by 0..25 is drawn.
             t.SetTileZoom(aVector2(2, 2));
         },
         {10, 20},
         nullptr,
         {"src 0,0,50,25 scale 2,2 at 10,20"}},
        {"zoom 2 and an offset between source pixels",
         [](aTiledSprite& t)
         {
             t.SetFillSize(100, 50);
             t.SetTileZoom(aVector2(2, 2));
             // An offset of 5,3 at zoom 2 is 2.5,1.5 source pixels. The tile starts at whole pixel
             // 2,1 and moves back by 0.5 x 2 = 1 screen pixel to 9,19. Right 53 and bottom 27 span
             // 102 and 54 screen pixels, enough to reach 110 and 70.
             t.SetScrollOffset(5, 3);
         },
         {10, 20},
         nullptr,
         {"src 2,1,53,27 scale 2,2 at 9,19"}},
        {"a draw scale shrinks area and tiles",
         [](aTiledSprite& t) { t.SetFillSize(100, 50); },
         {10, 20},
         &half,
         {"src 0,0,64,32 scale 0.5,0.5 at 10,20", "src 0,0,36,32 scale 0.5,0.5 at 42,20",
          "src 0,0,64,18 scale 0.5,0.5 at 10,36", "src 0,0,36,18 scale 0.5,0.5 at 42,36"}},
        {"overlapped tiles lie 63 pixels apart",
         [](aTiledSprite& t)
         {
             t.SetFillSize(130, 31);
             // With overlap, each tile advances 63 instead of 64: 10, 73, 136. The last one covers
             // 130 - 126 = 4 pixels, and the 32-high tile is cut to the 31-high fill.
             t.SetPixelOverlapped(true);
         },
         {10, 20},
         nullptr,
         {"src 0,0,64,31 at 10,20", "src 0,0,64,31 at 73,20", "src 0,0,4,31 at 136,20"}},
        {"snapped tiles start on whole pixels",
         [](aTiledSprite& t)
         {
             t.SetFillSize(100, 32);
             // Snapping drops the fractions of 10.5 and 20.25, and the next tile is 64 further at
             // 74.
             t.SetSnapToPixels(true);
         },
         {10.5f, 20.25f},
         nullptr,
         {"src 0,0,64,32 at 10,20", "src 0,0,36,32 at 74,20"}},
        {"unsnapped tiles keep the fraction",
         [](aTiledSprite& t) { t.SetFillSize(100, 32); },
         {10.5f, 20.25f},
         nullptr,
         {"src 0,0,64,32 at 10.5,20.25", "src 0,0,36,32 at 74.5,20.25"}},
        {"a fill of exactly one tile",
         [](aTiledSprite& t) { t.SetFillSize(64, 32); },
         {10, 20},
         nullptr,
         {"src 0,0,64,32 at 10,20"}},
    };
    for (const auto& c : cases)
    {
        aTiledSprite tiled = Tiled(0, 0);
        c.setup(tiled);
        std::vector<std::string> drawn =
            Recorded([&] { tiled.Draw(&c.position, aColor(0xFFFFFFFF), c.scale, 0.0f, nullptr); });
        // The clip brackets the tiles; the clip itself is checked below.
        ASSERT_GE(drawn.size(), 2u) << c.what;
        // Without an angle, the first call is the clip viewport and the last restores the full
        // 1024 x 768 viewport. They are stripped so that only tiles are compared.
        EXPECT_EQ(drawn.front().rfind("SetViewport", 0), 0u) << c.what;
        EXPECT_EQ(drawn.back(), "SetViewport 0 0 1024 768") << c.what;
        drawn.erase(drawn.begin());
        drawn.pop_back();
        EXPECT_EQ(drawn, c.tiles) << c.what;
    }
}

TEST_F(TiledSpriteTest, WithoutAnAngleTheAreaClipsTheTiles)
{
    // The clip is the position truncated to whole pixels with the fill size, cut to the 1024 x 768
    // screen. At 1000,740 it keeps 1024 - 1000 = 24 by 768 - 740 = 28. At -50,-10 it keeps 100 -
    // 50 = 50 by 50 - 10 = 40. An area wholly off screen sets no viewport at all.
    const struct
    {
        aVector2 position;
        std::string clip; // empty: nothing is drawn
    } cases[] = {
        {{10.9f, 20.2f}, "SetViewport 10 20 100 50"},
        {{1000, 740}, "SetViewport 1000 740 24 28"},
        {{-50, -10}, "SetViewport 0 0 50 40"},
        {{2000, 0}, ""},
        {{0, 768}, ""},
    };
    const aTiledSprite tiled = Tiled(100, 50);
    for (const auto& c : cases)
    {
        const std::vector<std::string> drawn = Recorded([&] { tiled.Draw(&c.position, aColor(0xFFFFFFFF)); });
        if (c.clip.empty())
        {
            EXPECT_TRUE(drawn.empty()) << c.position.x;
            continue;
        }
        ASSERT_GE(drawn.size(), 3u) << c.position.x;
        EXPECT_EQ(drawn.front(), c.clip);
        EXPECT_EQ(drawn.back(), "SetViewport 0 0 1024 768");
    }
    // After every draw, the server's clip region is back to the whole screen.
    EXPECT_EQ(server->GetClipRegion(), Rect(0, 0, 1024, 768));
}

TEST_F(TiledSpriteTest, WithAnAngleEveryTileTurnsAboutOnePoint)
{
    const aVector2 position(10, 20);
    const aVector2 scale(2, 1);
    const aVector2 centre(10, 5);
    // The pivot is the tile position plus its centre, and every tile shares it. With no centre it
    // is the middle of the area: 10 + 50, 20 + 25. A centre of 10,5 gives 20,25. With scale 2,1
    // the centre scales to 20,5, giving 30,25. With no centre the scaled middle is 10 + 100,
    // giving 110,45, and the tile zoom does not move it.
    const struct
    {
        const aVector2* scale;
        const aVector2* centre;
        float zoom;
        float pivotX, pivotY;
    } cases[] = {
        {nullptr, nullptr, 1.0f, 60, 45}, // the middle of the area
        {nullptr, &centre, 1.0f, 20, 25}, // the given point of the area
        {&scale, &centre, 1.0f, 30, 25},  // scaled with the area
        {&scale, nullptr, 1.5f, 110, 45}, // the zoom changes the tiles, not the point
    };
    for (const auto& c : cases)
    {
        aTiledSprite tiled = Tiled(100, 50);
        tiled.SetTileZoom(aVector2(c.zoom, c.zoom));
        const std::vector<HeadlessCall> calls =
            RecordedCalls([&] { tiled.Draw(&position, aColor(0xFFFFFFFF), c.scale, 0.5f, c.centre); });
        ASSERT_GE(calls.size(), 2u);
        for (const HeadlessCall& call : calls)
        {
            // With an angle the area is not clipped by a viewport, so every recorded call must be
            // a sprite draw.
            ASSERT_EQ(call.op, HeadlessOp::SpriteDraw) << "no clip with an angle";
            EXPECT_FLOAT_EQ(call.sprite.rotation, 0.5f);
            EXPECT_NEAR(call.sprite.x + call.sprite.centreX, c.pivotX, 1e-3) << call.text;
            EXPECT_NEAR(call.sprite.y + call.sprite.centreY, c.pivotY, 1e-3) << call.text;
        }
    }
}

// Tile scales that would never reach the end of the area draw nothing, with
// and without an angle, and the draw returns.
TEST_F(TiledSpriteTest, ScalesThatCannotCoverTheAreaDrawNothing)
{
    const struct
    {
        const char* what;
        aVector2 zoom;
        aVector2 scale;
    } cases[] = {
        {"scale 0", {1, 1}, {0, 1}},
        {"scale 0 down", {1, 1}, {1, 0}},
        {"tiny scale", {1, 1}, {1e-30f, 1}},
        {"tiny zoom", {1e-30f, 1}, {1, 1}},
        {"infinite scale", {1, 1}, {kInf, 1}},
        {"NaN scale", {1, 1}, {kNaN, 1}},
        {"negative scale", {1, 1}, {-1, 1}},
        {"infinite zoom", {kInf, 1}, {1, 1}},
        {"too many tiles to see", {1e-3f, 1e-3f}, {1, 1}},
    };
    // Near 3.0e7 adjacent floats are 2 apart, so small tile steps added to this position leave it
    // unchanged.
    const aVector2 near(10, 20);
    const aVector2 far(3.0e7f, 20);
    for (const auto& c : cases)
    {
        aTiledSprite tiled = Tiled(1000, 1000);
        tiled.SetTileZoom(c.zoom);
        for (const float angle : {0.0f, 0.5f})
        {
            for (const aVector2* at : {&near, &far})
            {
                const std::vector<HeadlessCall> calls =
                    RecordedCalls([&] { tiled.Draw(at, aColor(0xFFFFFFFF), &c.scale, angle, nullptr); });
                size_t draws = 0;
                for (const HeadlessCall& call : calls)
                    draws += call.op == HeadlessOp::SpriteDraw ? 1 : 0;
                EXPECT_EQ(draws, 0u) << c.what << " angle " << angle << " at " << at->x;
            }
        }
    }
    // A small scale that still moves the position draws.
    aTiledSprite tiled = Tiled(100, 50);
    // With scale 0.05 a 64-pixel tile still steps 3.2 pixels, so the draw proceeds and records
    // calls.
    const aVector2 small(0.05f, 0.05f);
    EXPECT_FALSE(
        RecordedCalls([&] { tiled.Draw(&near, aColor(0xFFFFFFFF), &small, 0.5f, nullptr); }).empty());
}

TEST_F(TiledSpriteTest, NothingIsDrawnWithoutPictureAreaOrZoom)
{
    const aVector2 at(10, 20);
    const struct
    {
        const char* what;
        std::function<aTiledSprite()> make;
    } cases[] = {
        {"no texture",
         []
         {
             aTiledSprite t(aImage(), Rect(0, 0, 64, 32));
             t.SetFillSize(100, 50);
             return t;
         }},
        {"empty rectangle",
         [this]
         {
             aTiledSprite t(picture, Rect(0, 0, 0, 32));
             t.SetFillSize(100, 50);
             return t;
         }},
        {"no fill width", [this] { return Tiled(0, 50); }},
        {"no fill height", [this] { return Tiled(100, 0); }},
        {"zoom made 0 from -1",
         [this]
         {
             aTiledSprite t = Tiled(100, 50);
             t.SetTileZoom(aVector2(-1, 2));
             return t;
         }},
        {"zoom made 0 from NaN",
         [this]
         {
             aTiledSprite t = Tiled(100, 50);
             t.SetTileZoom(aVector2(1, kNaN));
             return t;
         }},
    };
    for (const auto& c : cases)
    {
        const aTiledSprite tiled = c.make();
        EXPECT_TRUE(Recorded([&] { tiled.Draw(&at, aColor(0xFFFFFFFF)); }).empty()) << c.what;
        EXPECT_TRUE(Recorded([&] { tiled.Draw(&at, aColor(0xFFFFFFFF), nullptr, 0.5f); }).empty()) << c.what;
    }
    // A null position draws nothing, even with a valid sprite.
    EXPECT_TRUE(Recorded([&] { Tiled(100, 50).Draw(nullptr, aColor(0xFFFFFFFF)); }).empty());

    // SetTileZoom stores a negative or NaN component as 0 but keeps infinity as given, which is
    // why infinite zoom is left for the draw to reject.
    aTiledSprite zoomed = Tiled(100, 50);
    zoomed.SetTileZoom(aVector2(-1, 2));
    EXPECT_EQ(zoomed.GetTileZoom(), aVector2(0, 2));
    zoomed.SetTileZoom(aVector2(kNaN, kInf));
    EXPECT_EQ(zoomed.GetTileZoom(), aVector2(0, kInf));
}

TEST_F(TiledSpriteTest, ScrollOffsetsWrapIntoOneTile)
{
    // Offsets wrap into 0 up to the tile size. A speed of -10 for 0.1 s gives -1, which wraps to
    // 63. A speed of 20 for 2 s gives 40, which becomes 40 - 32 = 8. Overlapped tiles wrap at 63
    // and 31, so 63 becomes 0 and -1 becomes 30. Zoom 2, 0.5 makes the tile 128 x 16, so 130
    // becomes 2 and 17 becomes 1.
    const struct
    {
        const char* what;
        std::function<void(aTiledSprite&)> act;
        aVector2 offset;
    } cases[] = {
        {"speed -10 over 0.1 s",
         [](aTiledSprite& t)
         {
             t.SetScrollSpeed(-10, 0);
             t.Update(0.1f);
         },
         {63, 0}},
        {"speed 20 down over 2 s",
         [](aTiledSprite& t)
         {
             t.SetScrollSpeed(0, 20);
             t.Update(2.0f);
         },
         {0, 8}},
        {"negative multiples wrap to 0", [](aTiledSprite& t) { t.SetScrollOffset(-128, -32); }, {0, 0}},
        {"past one tile", [](aTiledSprite& t) { t.SetScrollOffset(70, 33); }, {6, 1}},
        {"fractions", [](aTiledSprite& t) { t.SetScrollOffset(-1.5f, 64.5f); }, {62.5f, 0.5f}},
        {"overlapped tiles are a pixel smaller",
         [](aTiledSprite& t)
         {
             t.SetPixelOverlapped(true);
             t.SetScrollOffset(63, -1);
         },
         {0, 30}},
        {"zoomed tiles are larger",
         [](aTiledSprite& t)
         {
             t.SetTileZoom(aVector2(2, 0.5f));
             t.SetScrollOffset(130, 17);
         },
         {2, 1}},
        {"values that are not finite keep the offset",
         [](aTiledSprite& t)
         {
             t.SetScrollOffset(5, 6);
             t.SetScrollOffset(kNaN, kInf);
         },
         {5, 6}},
        {"no fill keeps the offset",
         [](aTiledSprite& t)
         {
             t.SetFillSize(0, 50);
             t.SetScrollOffset(5, 6);
         },
         {0, 0}},
        {"no tile keeps the offset",
         [](aTiledSprite& t)
         {
             t.SetTileZoom(aVector2(0, 1));
             t.SetScrollOffset(5, 6);
         },
         {0, 0}},
    };
    for (const auto& c : cases)
    {
        aTiledSprite tiled = Tiled(100, 50);
        c.act(tiled);
        EXPECT_EQ(tiled.GetScrollOffset(), c.offset) << c.what;
    }
    // Without a texture there is no tile size to wrap into, so the offset stays at 0,0.
    aTiledSprite empty(aImage(), Rect(0, 0, 64, 32));
    empty.SetFillSize(100, 50);
    empty.SetScrollOffset(5, 6);
    EXPECT_EQ(empty.GetScrollOffset(), aVector2(0, 0));
}

TEST_F(TiledSpriteTest, SavedFormIsThirtyBytesInFieldOrder)
{
    using aSerialize::aSerializeUnit;
    // The saved layout is zoom (two floats), fill (two 16-bit values), speed (two floats), offset
    // (two floats) and the overlap and snap flags, each a byte, all little-endian. That makes 8 +
    // 4 + 8 + 8 + 2 = 30 bytes.
    aTiledSprite tiled = Tiled(0x1234, 0x00FF);
    tiled.SetTileZoom(aVector2(1.5f, 2.0f));
    tiled.SetScrollSpeed(-10.0f, 0.25f);
    tiled.SetScrollOffset(3.0f, 4.0f);
    tiled.SetPixelOverlapped(true);

    aSerializeUnit unit(aSerializeUnit::ModeWrite);
    tiled.Serialize(unit);
    const std::vector<uint8_t> expected = {
        0x00, 0x00, 0xC0, 0x3F, 0x00, 0x00, 0x00, 0x40, // zoom 1.5, 2
        0x34, 0x12, 0xFF, 0x00,                         // fill
        0x00, 0x00, 0x20, 0xC1, 0x00, 0x00, 0x80, 0x3E, // speed -10, 0.25
        0x00, 0x00, 0x40, 0x40, 0x00, 0x00, 0x80, 0x40, // offset 3, 4
        0x01, 0x00,                                     // overlapped, snapped
    };
    EXPECT_EQ(unit.GetData(), expected);

    aSerializeUnit reader = aSerialize::test::ReadUnit(expected);
    // Reading into a default sprite shows that every field comes from the bytes and not from the
    // constructor.
    aTiledSprite back;
    back.Serialize(reader);
    // Finish not throwing shows that the read consumed all 30 bytes.
    EXPECT_NO_THROW(reader.Finish());
    EXPECT_EQ(back.GetTileZoom(), aVector2(1.5f, 2.0f));
    EXPECT_EQ(back.GetFillWidth(), 0x1234);
    EXPECT_EQ(back.GetFillHeight(), 0x00FF);
    EXPECT_EQ(back.GetScrollSpeed(), aVector2(-10.0f, 0.25f));
    EXPECT_EQ(back.GetScrollOffset(), aVector2(3.0f, 4.0f));
    EXPECT_TRUE(back.IsPixelOverlapped());
    EXPECT_FALSE(back.IsSnapToPixels());

    // Dropping the final snap byte makes the read run out and report NoMoreData.
    const std::vector<uint8_t> cut(expected.begin(), expected.end() - 1);
    EXPECT_EQ(aSerialize::test::CodeOf(
                  [&]
                  {
                      aSerializeUnit shortReader = aSerialize::test::ReadUnit(cut);
                      aTiledSprite other;
                      other.Serialize(shortReader);
                  }),
              aSerialize::aSerializeException::NoMoreData);
}

// Offsets and zooms from a saved game are not checked when read; a draw with
// values it cannot use draws nothing.
TEST_F(TiledSpriteTest, SavedValuesOutOfRangeDrawNothing)
{
    const struct
    {
        const char* what;
        float zoomX, offsetX;
    } cases[] = {
        {"offset past the tile", 1.0f, 64.0f},
        {"negative offset", 1.0f, -1.0f},
        {"NaN offset", 1.0f, kNaN},
        {"NaN zoom", kNaN, 0.0f},
        {"negative zoom", -1.0f, 0.0f},
    };
    const aVector2 at(10, 20);
    for (const auto& c : cases)
    {
        aTiledSprite source = Tiled(100, 50);
        // A zero offset keeps the written bytes predictable before the zoom and offset are
        // patched.
        source.SetScrollOffset(0, 0);
        aSerialize::aSerializeUnit unit(aSerialize::aSerializeUnit::ModeWrite);
        source.Serialize(unit);
        std::vector<uint8_t> bytes = unit.GetData();
        // Per the saved layout, bytes 0 to 3 hold the zoom x and bytes 20 to 23 hold the offset x.
        std::memcpy(&bytes[0], &c.zoomX, 4);
        std::memcpy(&bytes[20], &c.offsetX, 4);
        aSerialize::aSerializeUnit reader = aSerialize::test::ReadUnit(bytes);
        // The zero fill is replaced by the saved 100 x 50, so only the patched values can stop the
        // draw. An offset of 64 equals the tile width, outside the wrapped range.
        aTiledSprite tiled = Tiled(0, 0);
        tiled.Serialize(reader);
        EXPECT_TRUE(Recorded([&] { tiled.Draw(&at, aColor(0xFFFFFFFF)); }).empty()) << c.what;
        EXPECT_TRUE(Recorded([&] { tiled.Draw(&at, aColor(0xFFFFFFFF), nullptr, 0.5f); }).empty()) << c.what;
    }
}

} // namespace
} // namespace vorn
