/*
 * These tests check the painting helpers against the recording device. Each helper call must
 * record one DrawPrimitive whose text names the primitive and its count, and whose vertices match
 * a golden point list. PaintTest opens a frame in its constructor and closes it in its destructor.
 * Drawn reads the recorded calls and then clears them, so each case sees only its own shapes.
 * Further tests cover primitive counts by kind, empty shapes, device state after drawing, the
 * reserved vertex room, and drawing with no server.
 */
#include "engine/graphics/Paint.h"

#include "engine/graphics/PaintDX.h"
#include "tests/engine/graphics/GraphicsFixture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

namespace vorn
{
namespace
{

using platform::gfx::HeadlessOp;
using Points = std::vector<aVector2>;

// Drawn checks every recorded vertex against this colour.
const aColor kRed(0xFFFF0000);

// The painter of a server on the recording device, inside an open frame.
class PaintTest : public test::GraphicsTest
{
protected:
    // The frame must be open before any helper draws. ClearCalls drops the frame's own setup calls
    // so they do not count as shapes.
    PaintTest()
    {
        Make();
        EXPECT_TRUE(server->beginScene());
        machine->ClearCalls();
    }
    // Closes the frame opened in the constructor.
    ~PaintTest() override { server->endScene(); }

    // The shapes drawn since the last look: primitive, count and the points.
    struct PDrawn
    {
        std::string text;
        Points points;
    };
    // Keeps each DrawPrimitive call's text and vertex positions and checks each vertex's colour.
    // Clearing afterwards means the next call returns only what was drawn later.
    std::vector<PDrawn> Drawn()
    {
        std::vector<PDrawn> drawn;
        for (const platform::gfx::HeadlessCall& call : machine->Calls())
        {
            if (call.op != HeadlessOp::DrawPrimitive)
                continue;
            PDrawn shape{call.text, {}};
            for (const platform::gfx::ColorVertex& vertex : call.colorVertices)
            {
                shape.points.emplace_back(vertex.x, vertex.y);
                EXPECT_EQ(vertex.color, kRed.argb);
            }
            drawn.push_back(shape);
        }
        machine->ClearCalls();
        return drawn;
    }

    // The ASSERT returns only from this helper. The 1e-4 tolerance absorbs float error in the sine
    // and cosine results.
    static void ExpectPoints(const Points& actual, const Points& expected, const std::string& what)
    {
        ASSERT_EQ(actual.size(), expected.size()) << what;
        for (size_t i = 0; i < actual.size(); ++i)
        {
            EXPECT_NEAR(actual[i].x, expected[i].x, 1e-4f) << what << " point " << i;
            EXPECT_NEAR(actual[i].y, expected[i].y, 1e-4f) << what << " point " << i;
        }
    }
};

TEST_F(PaintTest, GoldenPointLists)
{
    // An outline of width 10 ends at pixel 9, while a fill spans 0 to 10. For the quarter turn,
    // the corner (10, 20) sits at (-15, -20) from the centre (25, 40); turned, it becomes (-20,
    // 15), which is the point (5, 55).
    const struct
    {
        const char* what;
        bool (*draw)();
        const char* primitive;
        Points points;
    } cases[] = {
        {"line", [] { return DrawLine({1, 2}, {30, 40}, kRed); }, "DrawPrimitive LineList 1", {{1, 2}, {30, 40}}},
        {"outlined 10 x 10 touches pixels 0 and 9", [] { return DrawRect(0, 0, 10, 10, false, kRed); },
         "DrawPrimitive LineStrip 4", {{0, 0}, {9, 0}, {9, 9}, {0, 9}, {0, 0}}},
        {"filled 10 x 10 covers 0 .. 10", [] { return DrawRect(0, 0, 10, 10, true, kRed); },
         "DrawPrimitive TriangleList 2", {{0, 0}, {10, 0}, {0, 10}, {0, 10}, {10, 10}, {10, 0}}},
        {"negative width mirrors", [] { return DrawRect(20, 0, -10, 5, true, kRed); }, "DrawPrimitive TriangleList 2",
         {{20, 0}, {10, 0}, {20, 5}, {20, 5}, {10, 5}, {10, 0}}},
        {"integer rectangle", [] { return DrawRectI(Rect(-5, 3, 4, 2), false, kRed); }, "DrawPrimitive LineStrip 4",
         {{-5, 3}, {-2, 3}, {-2, 4}, {-5, 4}, {-5, 3}}},
        {"quad outline", [] { return DrawQuad(0, 0, 4, 1, 5, 5, 1, 4, false, kRed); }, "DrawPrimitive LineStrip 4",
         {{0, 0}, {4, 1}, {5, 5}, {1, 4}, {0, 0}}},
        {"quad filled", [] { return DrawQuad(0, 0, 4, 1, 5, 5, 1, 4, true, kRed); }, "DrawPrimitive TriangleList 2",
         {{0, 0}, {4, 1}, {5, 5}, {5, 5}, {1, 4}, {0, 0}}},
        {"rotated by 0 is the filled rectangle",
         [] { return DrawRotatedRect({10, 20}, 30, 40, kRed, nullptr, 0.0f, nullptr, true); },
         "DrawPrimitive TriangleList 2", {{10, 20}, {40, 20}, {40, 60}, {40, 60}, {10, 60}, {10, 20}}},
        // A quarter turn about the centre (25, 40): corners move counter-clockwise on the screen.
        {"rotated a quarter turn about the centre",
         [] { return DrawRotatedRect({10, 20}, 30, 40, kRed, nullptr, 1.5707964f, nullptr, false); },
         "DrawPrimitive LineStrip 4", {{5, 55}, {5, 25}, {45, 25}, {45, 55}, {5, 55}}},
        {"scaled, about a pivot at the corner",
         [] {
             // Worked through: the corner (40, 20) is (30, 0) from the pivot at (10, 20). Scaled
             // it becomes (60, 0), and a half turn makes it (-60, 0), which is (-50, 20).
             const aVector2 scale(2.0f, 1.0f);
             const aVector2 pivot(0.0f, 0.0f);
             return DrawRotatedRect({10, 20}, 30, 40, kRed, &scale, 3.1415927f, &pivot, true);
         },
         "DrawPrimitive TriangleList 2", {{10, 20}, {-50, 20}, {-50, -20}, {-50, -20}, {10, -20}, {10, 20}}},
        {"ellipse of 4: a closed diamond", [] { return DrawEllipse({50, 50}, {10, 5}, false, kRed, 4); },
         "DrawPrimitive LineStrip 4", {{60, 50}, {50, 55}, {40, 50}, {50, 45}, {60, 50}}},
        {"filled ellipse of 4: four triangles round the centre",
         [] { return DrawEllipse({50, 50}, {10, 5}, true, kRed, 4); }, "DrawPrimitive TriangleFan 4",
         {{50, 50}, {60, 50}, {50, 55}, {40, 50}, {50, 45}, {60, 50}}},
        {"band between two ellipses", [] { return DrawEllipseBand({0, 0}, {10, 10}, {0, 0}, {20, 20}, kRed, 4); },
         "DrawPrimitive TriangleStrip 8",
         {{20, 0}, {10, 0}, {0, 20}, {0, 10}, {-20, 0}, {-10, 0}, {0, -20}, {0, -10}, {20, 0}, {10, 0}}},
    };
    for (const auto& c : cases)
    {
        EXPECT_TRUE(c.draw()) << c.what;
        const std::vector<PDrawn> drawn = Drawn();
        ASSERT_EQ(drawn.size(), 1u) << c.what;
        EXPECT_EQ(drawn[0].text, c.primitive) << c.what;
        ExpectPoints(drawn[0].points, c.points, c.what);
    }
}

// The count comes from the kind. Lines use points in pairs, so 5 points make 2 lines and the fifth
// is dropped. Triangles use threes, while strips and fans make points minus 2.
TEST_F(PaintTest, PrimitiveCountsByKind)
{
    const struct
    {
        uint32_t kind, perPrimitive, points;
        // A refused case must return false and record no shape. The first refused case also checks
        // that its vertices do not leak into the next case.
        const char* drawn; // null: refused
    } cases[] = {
        // Refused first: what it added must not reach the shapes after it.
        {PAINT_LINE_STRIP, 1, 1, nullptr},
        {PAINT_POINTS, 1, 7, "DrawPrimitive PointList 7"},
        {PAINT_LINES, 2, 5, "DrawPrimitive LineList 2"},
        {PAINT_LINE_STRIP, 1, 5, "DrawPrimitive LineStrip 4"},
        {PAINT_TRIANGLES, 3, 7, "DrawPrimitive TriangleList 2"}, // the seventh point is cut
        {PAINT_TRIANGLES, 1, 7, "DrawPrimitive TriangleList 2"},
        {PAINT_TRIANGLE_STRIP, 1, 5, "DrawPrimitive TriangleStrip 3"},
        {PAINT_TRIANGLE_FAN, 1, 5, "DrawPrimitive TriangleFan 3"},
        {PAINT_WIRE_TRIANGLES, 1, 6, "DrawPrimitive TriangleList 2"},
        // Too few for one primitive, an unknown kind, no primitive size.
        {PAINT_LINES, 1, 1, nullptr},
        {PAINT_TRIANGLES, 1, 2, nullptr},
        {PAINT_TRIANGLE_FAN, 1, 2, nullptr},
        {PAINT_TRIANGLES, 3, 2, nullptr},
        {7, 1, 4, nullptr},
        {PAINT_POINTS, 0, 4, nullptr},
    };
    for (const auto& c : cases)
    {
        Points points;
        // Each point is distinct, (i, i*i), so a wrong order or a wrong point shows.
        for (uint32_t i = 0; i < c.points; ++i)
            points.emplace_back(float(i), float(i * i));
        EXPECT_EQ(DrawVertexList(c.kind, c.perPrimitive, points, kRed), c.drawn != nullptr) << c.kind;
        const std::vector<PDrawn> drawn = Drawn();
        if (c.drawn == nullptr)
        {
            EXPECT_TRUE(drawn.empty()) << c.kind;
            continue;
        }
        ASSERT_EQ(drawn.size(), 1u) << c.kind;
        EXPECT_EQ(drawn[0].text, c.drawn);
        // The expected points are the leading part of the input, so the points cut are always the
        // trailing ones.
        ExpectPoints(drawn[0].points, Points(points.begin(), points.begin() + drawn[0].points.size()), c.drawn);
    }
}

TEST_F(PaintTest, EmptyShapesDrawNothing)
{
    // An empty list or a zero-sized rectangle counts as success and draws nothing. An ellipse or
    // band of 0 segments returns false.
    EXPECT_TRUE(DrawVertexList(PAINT_TRIANGLES, 3, {}, kRed));
    EXPECT_TRUE(DrawRect(5, 5, 0, 10, true, kRed));
    EXPECT_TRUE(DrawRect(5, 5, 10, 0, false, kRed));
    EXPECT_FALSE(DrawEllipse({0, 0}, {5, 5}, false, kRed, 0));
    EXPECT_FALSE(DrawEllipse({0, 0}, {5, 5}, true, kRed, 0));
    EXPECT_FALSE(DrawEllipseBand({0, 0}, {5, 5}, {0, 0}, {9, 9}, kRed, 0));
    EXPECT_EQ(machine->Count(HeadlessOp::DrawPrimitive), 0u);
    // One point is enough to draw, which shows the counter above was really able to count.
    EXPECT_TRUE(DrawPoints({{1, 1}}, kRed));
    EXPECT_EQ(machine->Count(HeadlessOp::DrawPrimitive), 1u);
}

// A wire-triangle draw sets FillMode Wireframe and switches the vertex format to Color for the
// draw. It then puts Solid back, and puts Textured back when no format had been set.
TEST_F(PaintTest, DrawingLeavesTheDeviceAsTheDrawModeSetIt)
{
    platform::gfx::IDevice& device = *server->GetDevice();
    using platform::gfx::RenderState;
    using platform::gfx::VertexFormat;
    ASSERT_EQ(device.GetVertexFormat(), VertexFormat::None);
    ASSERT_TRUE(DrawVertexList(PAINT_WIRE_TRIANGLES, 3, {{0, 0}, {1, 0}, {0, 1}}, kRed));
    EXPECT_EQ(Texts({HeadlessOp::SetRenderState, HeadlessOp::SetVertexFormat, HeadlessOp::SetTexture,
                     HeadlessOp::DrawPrimitive}),
              (std::vector<std::string>{"SetRenderState FillMode Wireframe", "SetVertexFormat Color",
                                        "SetTexture none", "DrawPrimitive TriangleList 1",
                                        "SetVertexFormat Textured", "SetRenderState FillMode Solid"}));
    // A format that was set is the one put back.
    device.SetVertexFormat(VertexFormat::Color);
    machine->ClearCalls();
    ASSERT_TRUE(DrawLine({0, 0}, {1, 1}, kRed));
    EXPECT_EQ(Texts({HeadlessOp::SetVertexFormat}),
              (std::vector<std::string>{"SetVertexFormat Color", "SetVertexFormat Color"}));
}

TEST_F(PaintTest, VerticesBeyondTheReservedRoomAreRefused)
{
    // The helpers share this painter instance. Clearing first makes sure only the two vertices
    // added here are waiting.
    Paint& paint = *Paint::GetInstance();
    paint.ClearVertices();
    paint.ReserveVertices(2);
    EXPECT_TRUE(paint.AddVertex({0, 0}, kRed));
    EXPECT_TRUE(paint.AddVertex({1, 1}, kRed));
    // Room is fixed by the reservation, so a third vertex is refused instead of growing the room.
    EXPECT_FALSE(paint.AddVertex({2, 2}, kRed));
    // Too few for a triangle: refused, and the vertices wait for more.
    EXPECT_FALSE(paint.DrawVertices(PAINT_TRIANGLES));
    // The two waiting vertices make one line, and drawing them leaves the reserved room of 2 in
    // place.
    EXPECT_TRUE(paint.DrawVertices(PAINT_LINES));
    EXPECT_EQ(Texts({HeadlessOp::DrawPrimitive}), (std::vector<std::string>{"DrawPrimitive LineList 1"}));
    // The room is kept for the next shape.
    EXPECT_EQ(static_cast<PaintDX&>(paint).GetCapacity(), 2u);
}

// With no fixture there is no graphics server. The helpers return false, and a painter made on its
// own logs the error on OneTimeInit. Making that painter does not let the helpers draw.
TEST(PaintWithoutServer, HelpersFailAndTheOrphanPainterLogs)
{
    test::LogCapture log;
    EXPECT_FALSE(DrawLine({0, 0}, {1, 1}, kRed));
    EXPECT_FALSE(DrawRect(0, 0, 4, 4, true, kRed));
    PaintDX painter;
    painter.OneTimeInit();
    EXPECT_TRUE(log.Contains("PaintDX::OneTimeInit(). Error, aGraphServer object not created!"));
    EXPECT_FALSE(DrawLine({0, 0}, {1, 1}, kRed));
}

} // namespace
} // namespace vorn
