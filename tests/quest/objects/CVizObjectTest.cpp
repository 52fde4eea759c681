/*
 * Tests for the base behaviour of scene objects, run on the VizTest fixture. Each test builds an
 * object from a type name, an object name and the keys of an ini section. It then checks the
 * object's getters, its hit tests, the draw calls recorded on the headless device, its clones and
 * its serialized bytes. Sprites need WritePicture or WriteOpaquePicture and then LoadRoom before
 * Object, so that the picture is found and the size can come from it. Recorded keeps only the
 * device calls of the listed operation kinds, and Written gives a unit that can be read back.
 */
#include "quest/objects/CVizObject.h"

#include "engine/core/serialize/SerializeStrings.h"
#include "engine/core/serialize/SerializeValues.h"
#include "engine/graphics/aGraphServer.h"
#include "quest/objects/CVizObjRectangle.h"
#include "quest/objects/CVizObjSprite.h"
#include "tests/quest/objects/VizFixture.h"

#include <cmath>

namespace qe::test
{
namespace
{

using CVizObjectTest = VizTest;

TEST_F(CVizObjectTest, ASectionWithoutKeysGivesTheDefaults)
{
    // With an empty key string every field keeps its default: opaque white colour, zoom 1, stencil
    // off with alpha 255, and clickable. The type name comes from the first argument, while the
    // section name stays empty.
    const CVizObjectPtr object = Object("object", "door", "");
    EXPECT_EQ(object->GetName(), "door");
    EXPECT_EQ(object->GetRoomName(), kRoom);
    EXPECT_EQ(object->GetSourceName(), "");
    EXPECT_EQ(object->GetPosition(), aVector2(0, 0));
    EXPECT_EQ(object->GetSize(), aVector2(0, 0));
    EXPECT_EQ(object->GetZoom(), aVector2(1, 1));
    EXPECT_EQ(object->GetZoomCenter(), aVector2(0, 0));
    EXPECT_EQ(object->GetColor().argb, 0xFFFFFFFFu);
    EXPECT_EQ(object->GetRotateAngle(), 0.0f);
    EXPECT_EQ(object->GetFlipMode(), 0);
    EXPECT_EQ(object->GetBlendMode(), 0);
    EXPECT_FALSE(object->IsStencilEnabled());
    EXPECT_EQ(object->GetStencilAlpha(), 255);
    EXPECT_TRUE(object->IsClickable());
    EXPECT_EQ(object->GetCursorHotSpot(), Point(0, 0));
    EXPECT_EQ(object->GetSectionName(), "");
    EXPECT_EQ(object->GetTypeName(), "object");
}

TEST_F(CVizObjectTest, EveryKeyReachesItsField)
{
    // Out-of-range values are taken as given: EnableStencil=2 counts as on, and StencilAlpha=258
    // (0x102) keeps only its low byte, 2. No ZoomCenter key is given, so the centre defaults to
    // half the size: 100 x 50 gives 50, 25.
    const CVizObjectPtr object = Object("object", "lamp",
                                      "Position=10.5 20\nSize=100 50\nZoom=2 3\nColor=80FF0000\nRotateAngle=45\n"
                                      "RotateCenter=5 6\nFlipMode=HORZ\nBlendMode=Additive\nEnableStencil=2\n"
                                      "StencilAlpha=258\nClickable=0\nCursorHotSpot=-3 7\n");
    EXPECT_EQ(object->GetPosition(), aVector2(10.5f, 20));
    EXPECT_EQ(object->GetSize(), aVector2(100, 50));
    EXPECT_EQ(object->GetZoom(), aVector2(2, 3));
    EXPECT_EQ(object->GetZoomCenter(), aVector2(50, 25));
    EXPECT_EQ(object->GetColor().argb, 0x80FF0000u);
    EXPECT_EQ(object->GetRotateAngle(), 45.0f);
    EXPECT_EQ(object->GetRotateCenter(), aVector2(5, 6));
    // HORZ reads as 2 here, vert reads as 1 and Full as 3 elsewhere, so the flip words match in
    // any letter case.
    EXPECT_EQ(object->GetFlipMode(), 2);
    EXPECT_EQ(object->GetBlendMode(), 1);
    EXPECT_TRUE(object->IsStencilEnabled());
    EXPECT_EQ(object->GetStencilAlpha(), 2); // the low 8 bits
    EXPECT_FALSE(object->IsClickable());
    EXPECT_EQ(object->GetCursorHotSpot(), Point(-3, 7));
}

TEST_F(CVizObjectTest, UnknownWordsLeaveFlipAndBlendAsTheyWere)
{
    // Words that are not recognised leave both modes at their default of 0.
    const CVizObjectPtr object = Object("object", "lamp", "FlipMode=sideways\nBlendMode=glow\n");
    EXPECT_EQ(object->GetFlipMode(), 0);
    EXPECT_EQ(object->GetBlendMode(), 0);
    const CVizObjectPtr full = Object("object", "lamp", "FlipMode=Full\nBlendMode=AND\n");
    EXPECT_EQ(full->GetFlipMode(), 3);
    EXPECT_EQ(full->GetBlendMode(), 5);
}

TEST_F(CVizObjectTest, NamesOfSceneryAreNotClickable)
{
    // Only some names starting with s are made unclickable: "s_", "sx_" and "s1_" are, while "S_",
    // "sxy_" and the short "s_a" are not. An explicit Clickable key overrides the name in either
    // direction.
    const struct
    {
        const char* name;
        const char* keys;
        bool clickable;
    } cases[] = {
        {"s_a", "", true},         {"S_lamp", "", true},   {"s_lamp", "", false},       {"sx_lamp", "", false},
        {"s1_lamp", "", false},    {"sxy_lamp", "", true}, {"s_lamp", "Clickable=1", true},
        {"lamp", "Clickable=0", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Object("object", c.name, c.keys)->IsClickable(), c.clickable) << c.name << " " << c.keys;
}

TEST_F(CVizObjectTest, ZoomKeepsTheZoomCentreInPlace)
{
    // The zoom scales about the zoom centre, which defaults to half the size (50, 25). That gives
    // x = 300 + 50 - 50*2 = 250, y = 200 + 25 - 25*2 = 175, and the size doubles to 200 x 100.
    const CVizObjectPtr object = Object("object", "lamp", "Position=300 200\nSize=100 50\nZoom=2 2\n");
    const vorn::RectF rect = object->GetRect();
    EXPECT_EQ(rect.x, 250.0f);
    EXPECT_EQ(rect.y, 175.0f);
    EXPECT_EQ(rect.w, 200.0f);
    EXPECT_EQ(rect.h, 100.0f);
    // An explicit centre wins over half the size.
    EXPECT_EQ(Object("object", "lamp", "Size=100 50\nZoomCenter=0 0\n")->GetZoomCenter(), aVector2(0, 0));
}

TEST_F(CVizObjectTest, HitsIncludeLeftAndTopEdgesOnly)
{
    // The object covers x 10..59 and y 20..99. The points (10, 20) and (59, 99) are inside, while
    // x = 60 and y = 100 fall just outside.
    const CVizObjectPtr object = Object("object", "door", "Position=10 20\nSize=50 80\n");
    const struct
    {
        Point point;
        bool hit;
    } cases[] = {{{10, 20}, true},  {{59, 99}, true},  {{60, 50}, false}, {{30, 100}, false},
                 {{9, 50}, false},  {{30, 19}, false}, {{35, 60}, true}};
    for (const auto& c : cases)
        EXPECT_EQ(object->HitTest(c.point), c.hit) << c.point.x << ", " << c.point.y;
    // Once the object is not clickable, even its centre is no hit.
    object->SetClickable(false);
    EXPECT_FALSE(object->HitTest(Point(35, 60)));
}

TEST_F(CVizObjectTest, ARotatedSpriteIsHitWhereItIsDrawn)
{
    // 20 x 10, its left half opaque; turned 90 degrees about its top-left corner.
    WritePicture("vane", 20, 10, [](uint32_t x, uint32_t) { return x < 10; });
    LoadRoom();
    // No Size key is given, so the size is taken from the 20 x 10 picture.
    const CVizObjectPtr vane = Object("sprite", "vane", "Position=100 100\nRotateAngle=90\n");
    ASSERT_EQ(vane->GetSize(), aVector2(20, 10));

    const std::vector<HeadlessCall> drawn = Recorded([&] { vane->Render(1.0f); }, {HeadlessOp::SpriteDraw});
    ASSERT_EQ(drawn.size(), 1u);
    const vorn::platform::gfx::SpriteDraw& draw = drawn[0].sprite;
    // Where the device puts picture pixel (2, 5), and (15, 5) of the clear half.
    const auto placed = [&draw](float lx, float ly)
    {
        // The device turns a picture point by the recorded rotation about the recorded centre,
        // adds the draw position and floors the result. Feeding that pixel to HitTest checks the
        // hit against where the sprite was really drawn. Pixel centres (x.5) are used so that
        // flooring is not thrown off by rounding.
        const float c = std::cos(draw.rotation), s = std::sin(draw.rotation);
        const float dx = lx - draw.centreX, dy = ly - draw.centreY;
        return Point(int32_t(std::floor(draw.centreX + dx * c - dy * s + draw.x)),
                     int32_t(std::floor(draw.centreY + dx * s + dy * c + draw.y)));
    };
    EXPECT_TRUE(vane->HitTest(placed(2.5f, 5.5f)));
    EXPECT_FALSE(vane->HitTest(placed(15.5f, 5.5f)));
    // The place a +angle turn would have answered for is empty screen.
    EXPECT_FALSE(vane->HitTest(Point(105, 97)));
}

TEST_F(CVizObjectTest, ARotatedRectangleIsHitWhereItIsDrawn)
{
    const CVizObjectPtr box = Object("rectangle", "box", "Position=100 100\nSize=20 10\nRotateAngle=90\n");
    const std::vector<HeadlessCall> drawn = Recorded([&] { box->Render(1.0f); }, {HeadlessOp::DrawPrimitive});
    ASSERT_FALSE(drawn.empty());
    // The bounds start from sentinels of plus and minus 1e9, so the first vertex of the last
    // recorded primitive replaces them.
    float minX = 1e9f, maxX = -1e9f, minY = 1e9f, maxY = -1e9f;
    for (const auto& vertex : drawn.back().colorVertices)
    {
        minX = std::min(minX, vertex.x), maxX = std::max(maxX, vertex.x);
        minY = std::min(minY, vertex.y), maxY = std::max(maxY, vertex.y);
    }
    // The box stands up from its pivot: x 100..110, y 80..100.
    EXPECT_NEAR(minX, 100.0f, 0.01f);
    EXPECT_NEAR(maxX, 110.0f, 0.01f);
    EXPECT_NEAR(minY, 80.0f, 0.01f);
    EXPECT_NEAR(maxY, 100.0f, 0.01f);
    EXPECT_TRUE(box->HitTest(Point(105, 90)));
    EXPECT_TRUE(box->HitTest(Point(101, 82)));
    // (105, 105) lies inside the unturned box (x 100..120, y 100..110) but outside the turned one.
    EXPECT_FALSE(box->HitTest(Point(105, 105)));
    EXPECT_FALSE(box->HitTest(Point(95, 90)));
}

TEST_F(CVizObjectTest, AClonesChainKeepsTheFirstName)
{
    // RectFill=0 is a key only the rectangle reads, so the cast below shows that Clone keeps the
    // subclass's own fields.
    const CVizObjectPtr b = Object("rectangle", "b", "Position=1 2\nRectFill=0\n");
    std::unique_ptr<CVizObject> a(b->Clone("a"));
    ASSERT_TRUE(a);
    EXPECT_EQ(a->GetTypeName(), "rectangle");
    EXPECT_EQ(a->GetName(), "a");
    EXPECT_EQ(a->GetSourceName(), "b");
    EXPECT_EQ(a->GetPosition(), aVector2(1, 2));
    EXPECT_FALSE(dynamic_cast<CVizObjRectangle&>(*a).IsFilled());
    // Cloning a clone keeps the first source "b" rather than "a", and the room is carried along
    // too.
    std::unique_ptr<CVizObject> c(a->Clone("c"));
    EXPECT_EQ(c->GetSourceName(), "b");
    EXPECT_EQ(c->GetRoomName(), kRoom);
}

TEST_F(CVizObjectTest, StateSuffixes)
{
    const struct
    {
        const char* name;
        bool suffix;
    } cases[] = {{"key_icon", true},   {"key_cursor", true}, {"key_hover", true}, {"a_b_pushed", true},
                 {"key_disabled", true}, {"key_Icon", false}, {"icon", false},    {"key_icons", false},
                 {"_icon", true}};
    // A suffix counts only when it is one of _icon, _cursor, _hover, _pushed or _disabled, in
    // lower case, at the very end. A bare "_icon" counts, but "icon" with no underscore does not.
    for (const auto& c : cases)
        EXPECT_EQ(Object("object", c.name, "")->HasStateSuffix(), c.suffix) << c.name;
}

TEST_F(CVizObjectTest, RenderSetsBlendModeAndStencilAndPutsThemBack)
{
    WriteOpaquePicture("glow", 4, 4);
    LoadRoom();
    // The stencil object is drawn twice: first white into the stencil, then in its own colour.
    const CVizObjectPtr stencil =
        Object("sprite", "glow", "Color=80112233\nBlendMode=stencil\nStencilAlpha=40\nEnableStencil=1\n");
    const CVizObjectPtr plain = Object("sprite", "glow", "Color=80112233\nBlendMode=multiply\n");
    const CVizObjectPtr area = Object("object", "door", "Size=10 10\n");

    // Drawn twice: white into the stencil, then its colour (alpha halved here).
    std::vector<HeadlessCall> drawn = Recorded([&] { stencil->Render(0.5f); }, {HeadlessOp::SpriteDraw});
    ASSERT_EQ(drawn.size(), 2u);
    EXPECT_EQ(drawn[0].sprite.color, 0xFFFFFFFFu);
    // The colour's alpha 0x80 times the render alpha 0.5 gives 0x40, with the RGB part kept.
    // Afterwards draw mode 0 and stencil test off are back in place.
    EXPECT_EQ(drawn[1].sprite.color, 0x40112233u);
    EXPECT_EQ(server->GetDrawMode(), 0u);
    EXPECT_FALSE(server->IsStencilTestOn());

    // An imposed draw mode wins over the object's own; both come back.
    drawn = Recorded(
        [&]
        {
            // Because a draw mode is already set, the object's own multiply mode does not replace
            // it. Render leaves the imposed mode and stencil test as they were.
            server->SetDrawMode(vorn::BLEND_ADDITIVE, false);
            server->SetStencilTest(true);
            plain->Render(1.0f);
            EXPECT_EQ(server->GetDrawMode(), uint32_t(vorn::BLEND_ADDITIVE));
            EXPECT_TRUE(server->IsStencilTestOn());
            server->SetDrawMode(0, false);
            server->SetStencilTest(false);
        },
        {HeadlessOp::SpriteDraw});
    ASSERT_EQ(drawn.size(), 1u);
    EXPECT_EQ(drawn[0].sprite.color, 0x80112233u);

    // Offset and scale: position scaled, then moved.
    const CVizObjectPtr moved = Object("sprite", "glow", "Position=10 20\n");
    const aVector2 offset(5, 6), scale(2, 3);
    drawn = Recorded([&] { moved->Render(1.0f, &offset, &scale); }, {HeadlessOp::SpriteDraw});
    ASSERT_EQ(drawn.size(), 1u);
    // The position is scaled and then offset: x = 10*2 + 5 = 25 and y = 20*3 + 6 = 66. The scale
    // also reaches the sprite's scaleX and scaleY.
    EXPECT_EQ(drawn[0].sprite.x, 25.0f);
    EXPECT_EQ(drawn[0].sprite.y, 66.0f);
    EXPECT_EQ(drawn[0].sprite.scaleX, 2.0f);
    EXPECT_EQ(drawn[0].sprite.scaleY, 3.0f);

    // A plain object is a click area: nothing at all reaches the device.
    EXPECT_TRUE(Recorded([&] { area->Render(1.0f); },
                         {HeadlessOp::SpriteDraw, HeadlessOp::DrawPrimitive, HeadlessOp::SetRenderState})
                    .empty());
}

TEST_F(CVizObjectTest, TheBaseSavesItsFieldsInOrder)
{
    const CVizObjectPtr object =
        Object("object", "door", "Position=1 2\nSize=4 8\nColor=11223344\nFlipMode=vert\nCursorHotSpot=-1 2\n");
    // Only the base fields are checked here, since the object is a plain "object".
    aSerializeUnit unit(aSerializeUnit::ModeWrite);
    object->Serialize(unit, 0);
    // Floats and 32-bit integers are little-endian; for example 1.0f is 0x3F800000, written as 00
    // 00 80 3F. The zoom centre 2, 4 is half of the 4 x 8 size, and the room bytes spell kRoom.
    const std::vector<uint8_t> expected = {
        0xA0, 0x10, 0x04, 'H', 'a', 'l', 'l',         // room name (size field, bytes)
        0xF0, 0x00,                                  // source name: empty
        0x00, 0x00, 0x80, 0x3F, 0x00, 0x00, 0x00, 0x40, // position 1, 2
        0x00, 0x00, 0x80, 0x40, 0x00, 0x00, 0x00, 0x41, // size 4, 8
        0x00, 0x00, 0x80, 0x3F, 0x00, 0x00, 0x80, 0x3F, // zoom 1, 1
        0x00, 0x00, 0x00, 0x40, 0x00, 0x00, 0x80, 0x40, // zoom centre 2, 4
        0x44, 0x33, 0x22, 0x11,                         // colour, low byte first
        0x00, 0x00, 0x00, 0x00,                         // angle
        0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, // rotate centre
        0x01, 0x00, 0x00, 0x00,                         // flip: vert
        0x00, 0x00, 0x00, 0x00,                         // blend
        0x00, 0xFF, 0x01,                               // stencil off, alpha 255, clickable
        0xFF, 0xFF, 0xFF, 0xFF, 0x02, 0x00, 0x00, 0x00, // hot spot -1, 2
    };
    EXPECT_EQ(unit.GetData(), expected);
}

TEST_F(CVizObjectTest, SharedPointerRecordsRoundTripAndSkipUnknownTypes)
{
    CVizObjectPtr box = Object("rectangle", "box", "Position=7 8\nRectFill=0\n");
    // The copy raises the holder count of box to 2, and that count is written to the record.
    const CVizObjectPtr holder = box; // two holders
    CVizObjectPtr none;
    auto unit = Written(
        [&](aSerializeUnit& out)
        {
            // Two records are written: the box, then an empty pointer.
            SerializeVizObjectPtr(out, box);
            SerializeVizObjectPtr(out, none);
        });

    // Reading replaces whatever the pointers held. The sprite becomes the saved rectangle, and the
    // object "gone" becomes null from the empty record.
    CVizObjectPtr read = Object("sprite", "other", "");
    CVizObjectPtr empty = Object("object", "gone", "");
    SerializeVizObjectPtr(*unit, read);
    SerializeVizObjectPtr(*unit, empty);
    EXPECT_NO_THROW(unit->Finish());
    ASSERT_TRUE(read);
    EXPECT_EQ(read->GetTypeName(), "rectangle");
    EXPECT_EQ(read->GetName(), "box");
    EXPECT_EQ(read->GetPosition(), aVector2(7, 8));
    EXPECT_FALSE(dynamic_cast<CVizObjRectangle&>(*read).IsFilled());
    EXPECT_FALSE(empty);

    // The holder count is written; reading asks only whether it is zero.
    auto counted = Written([&](aSerializeUnit& out) { SerializeVizObjectPtr(out, box); });
    uint32_t holders = 0;
    // The first field of a record is the holder count.
    counted->SerializeSize(holders);
    EXPECT_EQ(holders, 2u);

    // A type this build does not know: logged, its unit consumed, the next record still read.
    auto unknown = Written(
        [&](aSerializeUnit& out)
        {
            // A record built by hand has the same shape: a count, the type and name strings, then
            // one unnamed child unit. Its unknown type leaves the pointer null and logs a line,
            // and the child unit is skipped so that the box after it still reads.
            uint32_t one = 1;
            out.SerializeSize(one);
            std::string type = "hexagon", name = "hex";
            vorn::aSerialize::SerializeString(out, type);
            vorn::aSerialize::SerializeString(out, name);
            SerializeInUnnamedChild(out, [](aSerializeUnit& child) { uint32_t v = 5; child.SerializeSize(v); });
            SerializeVizObjectPtr(out, box);
        });
    CVizObjectPtr hex = Object("object", "x", "");
    CVizObjectPtr next;
    SerializeVizObjectPtr(*unknown, hex);
    SerializeVizObjectPtr(*unknown, next);
    EXPECT_NO_THROW(unknown->Finish());
    EXPECT_FALSE(hex);
    ASSERT_TRUE(next);
    EXPECT_EQ(next->GetName(), "box");
    EXPECT_TRUE(Logged("qe::SerializeVizObjectPtr(). Unknown class \"hexagon\""));
}

} // namespace
} // namespace qe::test
