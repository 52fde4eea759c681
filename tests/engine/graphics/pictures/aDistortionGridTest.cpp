/*
 * Checks aDistortionGrid against the fixture's headless device, which records each device call so
 * a test can read back the textured vertices handed to the last DrawIndexedPrimitive. Each test
 * builds a grid, gives it a picture with SetImage, optionally moves or recolours nodes, then draws
 * inside a frame. The vertex and index buffers and the live grid count are static and shared by
 * every grid, so tests that count them hold grids in nested scopes and check the counts after each
 * scope closes. Other cases cover failed buffer creation or locking, refused grid sizes and a grid
 * made with no graphics server.
 */
#include "engine/graphics/pictures/aDistortionGrid.h"

#include "engine/graphics/pictures/aImage.h"
#include "tests/engine/graphics/GraphicsFixture.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace vorn::test
{
namespace
{

using platform::gfx::TexturedVertex;

class DistortionGridTest : public GraphicsTest
{
protected:
    DistortionGridTest() { Make(); }

    // An empty picture of that size whose texture is exactly as large.
    aImage Picture(uint32_t width, uint32_t height)
    {
        aImage image;
        image.Create(width, height);
        EXPECT_TRUE(image.HasTexture()) << "no picture of " << width << " x " << height;
        return image;
    }

    // The vertices of the last grid draw, in index order (six per quad).
    std::vector<TexturedVertex> Drawn(aDistortionGrid& grid, float x, float y, float sx, float sy = -1.0f)
    {
        // Clearing first means an earlier draw is never read back: when this draw issues no
        // DrawIndexedPrimitive, the tests expect an empty list.
        machine->ClearCalls();
        Frame([&] { grid.Draw(x, y, sx, sy); });
        return LastCall(HeadlessOp::DrawIndexedPrimitive).texturedVertices;
    }

    static void ExpectNode(const aDistortionGrid& grid, uint32_t col, uint32_t row, float x, float y, float u,
                           float v)
    {
        // Nodes are stored row by row, so node (col, row) sits at col + row * width; for a 4-wide
        // grid, node (1, 1) is at index 5.
        const aDistortionGrid::Node& node = grid.GetNodes()[col + row * grid.GetWidth()];
        EXPECT_FLOAT_EQ(node.x, x) << "node " << col << "," << row;
        EXPECT_FLOAT_EQ(node.y, y) << "node " << col << "," << row;
        EXPECT_FLOAT_EQ(node.u, u) << "node " << col << "," << row;
        EXPECT_FLOAT_EQ(node.v, v) << "node " << col << "," << row;
    }
};

// Cell size is the source width or height divided by the cell count, in whole pixels: 100 / 3 = 33
// and 60 / 2 = 30. The source Rect reads as x, y, width, height: Rect(10, 20, 40, 30) on 3 x 2
// nodes gives 40 / 2 = 20 and 30 / 1 = 30, with u from 10 / 100 to 50 / 100.
TEST_F(DistortionGridTest, MapsThePictureOrItsSourceOntoWholeCells)
{
    struct Case
    {
        uint32_t cols, rows;
        bool useSource;
        Rect source;
        uint32_t cellWidth, cellHeight;
        float u0, u1, v0, v1; // the edge nodes
    };
    // A 100 x 60 picture; 100 / 3 cuts the rest grid to 99 pixels while u still reaches the edge.
    const Case cases[] = {
        {4, 3, false, {}, 33, 30, 0.0f, 1.0f, 0.0f, 1.0f},
        {2, 2, false, {}, 100, 60, 0.0f, 1.0f, 0.0f, 1.0f},
        {3, 2, true, Rect(10, 20, 40, 30), 20, 30, 0.1f, 0.5f, 20.0f / 60.0f, 50.0f / 60.0f},
        {4, 4, true, Rect(25, 0, 50, 7), 16, 2, 0.25f, 0.75f, 0.0f, 7.0f / 60.0f},
    };
    const aImage picture = Picture(100, 60);
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.cols << " x " << c.rows);
        aDistortionGrid grid(c.cols, c.rows);
        grid.SetImage(&picture, c.useSource ? &c.source : nullptr);
        EXPECT_EQ(grid.GetCellWidth(), c.cellWidth);
        EXPECT_EQ(grid.GetCellHeight(), c.cellHeight);
        const uint32_t lastCol = c.cols - 1, lastRow = c.rows - 1;
        ExpectNode(grid, 0, 0, 0.0f, 0.0f, c.u0, c.v0);
        // The last node rests on a whole number of cells, 3 * 33 = 99 in the first case, yet its u
        // is still the source edge.
        ExpectNode(grid, lastCol, lastRow, float(lastCol * c.cellWidth), float(lastRow * c.cellHeight), c.u1,
                   c.v1);
        // Inner nodes split the source evenly, not by whole cells.
        ExpectNode(grid, 1, 1, float(c.cellWidth), float(c.cellHeight), c.u0 + (c.u1 - c.u0) / float(lastCol),
                   c.v0 + (c.v1 - c.v0) / float(lastRow));
    }
}

TEST_F(DistortionGridTest, PlacesAndReadsNodesInEachMode)
{
    const aImage picture = Picture(100, 60);
    // The centre is half the rest grid: 99 / 2 = 49.5 across and 60 / 2 = 30 down.
    aDistortionGrid grid(4, 3); // cells of 33 x 30, centre (49.5, 30)
    grid.SetImage(&picture);
    struct Case
    {
        int32_t mode;
        float x, y; // given
        float placedX, placedY;
    };
    // Mode 0 offsets from the node's rest place, (33, 30) for node (1, 1), so (2, -3) lands at
    // (35, 27). Mode 1 offsets from the centre, so (-9.5, 4) lands at (40, 34). Modes 2 and -1
    // place the node absolutely.
    const Case cases[] = {
        {0, 0.0f, 0.0f, 33.0f, 30.0f},                                 // back to its rest place
        {0, 2.0f, -3.0f, 35.0f, 27.0f}, {1, 0.0f, 0.0f, 49.5f, 30.0f}, // the centre
        {1, -9.5f, 4.0f, 40.0f, 34.0f}, {2, 5.0f, 6.0f, 5.0f, 6.0f},   // any other mode is absolute
        {-1, 7.0f, 8.0f, 7.0f, 8.0f},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << "mode " << c.mode << " (" << c.x << ", " << c.y << ")");
        grid.SetNode(1, 1, c.x, c.y, c.mode);
        float x = 0.0f, y = 0.0f;
        // Reading in mode 2 gives the absolute place whatever mode wrote it.
        grid.GetNode(1, 1, x, y, 2);
        EXPECT_FLOAT_EQ(x, c.placedX);
        EXPECT_FLOAT_EQ(y, c.placedY);
        // Zeroed again because reads in modes 0 and 1 add to what the caller passes, as the check
        // below shows.
        x = y = 0.0f;
        grid.GetNode(1, 1, x, y, c.mode);
        // In modes 0 and 1 the read takes off the same reference the write added, so the offset
        // given comes back.
        if (c.mode == 0 || c.mode == 1)
        {
            EXPECT_FLOAT_EQ(x, c.x);
            EXPECT_FLOAT_EQ(y, c.y);
        }
    }

    // The offset is added to what the caller passes.
    grid.SetNode(2, 1, 1.0f, 2.0f, 0);
    float x = 10.0f, y = 20.0f;
    grid.GetNode(2, 1, x, y, 0);
    EXPECT_FLOAT_EQ(x, 11.0f);
    EXPECT_FLOAT_EQ(y, 22.0f);

    // Out of range: ignored, and read as (0, 0).
    grid.SetNode(4, 0, 1.0f, 1.0f, 2);
    grid.SetNode(0, 3, 1.0f, 1.0f, 2);
    // Out-of-range reads give (0, 0) even in mode 0, where an in-range read would add to the 5
    // passed in.
    for (const auto& [col, row] : {std::pair<uint32_t, uint32_t>{4, 0}, {0, 3}, {0xFFFFFFFF, 0}})
    {
        x = y = 5.0f;
        grid.GetNode(col, row, x, y, 0);
        EXPECT_EQ(x, 0.0f);
        EXPECT_EQ(y, 0.0f);
    }

    // ResetNodes puts every node back and colours it; the texture mapping stays.
    grid.ResetNodes(0x80FF0000);
    for (const aDistortionGrid::Node& node : grid.GetNodes())
        EXPECT_EQ(node.colour, 0x80FF0000u);
    ExpectNode(grid, 1, 1, 33.0f, 30.0f, 1.0f / 3.0f, 0.5f);
    ExpectNode(grid, 2, 1, 66.0f, 30.0f, 2.0f / 3.0f, 0.5f);
}

// With no picture there are no cells, so every node rests at the origin, opaque white. The centre
// is also the origin, so a mode 1 offset of (4, 5) reads back as that absolute place.
TEST_F(DistortionGridTest, NodesWaitAtTheOriginUntilThereIsAPicture)
{
    aDistortionGrid grid(3, 3);
    for (const aDistortionGrid::Node& node : grid.GetNodes())
    {
        EXPECT_EQ(node.x, 0.0f);
        EXPECT_EQ(node.y, 0.0f);
        EXPECT_EQ(node.colour, 0xFFFFFFFFu);
    }
    grid.SetNode(2, 2, 4.0f, 5.0f, 1); // the centre is (0, 0) too
    float x = 0.0f, y = 0.0f;
    grid.GetNode(2, 2, x, y, 2);
    EXPECT_EQ(x, 4.0f);
    EXPECT_EQ(y, 5.0f);

    // A null picture leaves cell size 0, and drawing issues no indexed draw.
    grid.SetImage(nullptr);
    EXPECT_EQ(grid.GetCellWidth(), 0u);
    EXPECT_TRUE(Drawn(grid, 0, 0, 1).empty());
    EXPECT_EQ(machine->Count(HeadlessOp::DrawIndexedPrimitive), 0u);
}

TEST_F(DistortionGridTest, DrawsEachCellAsTwoTrianglesBetweenItsNodes)
{
    const aImage picture = Picture(100, 60);
    // 100 / 2 = 50 wide and 60 / 1 = 60 high per cell.
    aDistortionGrid grid(3, 2); // two cells of 50 x 60, side by side
    grid.SetImage(&picture);
    grid.ResetNodes(0xFF00FF00);
    grid.SetNode(2, 1, 4.0f, -6.0f, 0);

    struct Case
    {
        float sx, sy;
        float expectSy;
    };
    // A negative sy scales y by sx, as in the first two cases. A positive sy scales y alone.
    for (const Case& c : {Case{1.0f, -1.0f, 1.0f}, Case{2.0f, -1.0f, 2.0f}, Case{2.0f, 0.5f, 0.5f}})
    {
        SCOPED_TRACE(testing::Message() << "scale " << c.sx << ", " << c.sy);
        const std::vector<TexturedVertex> drawn = Drawn(grid, 10.0f, 20.0f, c.sx, c.sy);
        ASSERT_EQ(drawn.size(), 12u);
        const platform::gfx::HeadlessCall call = LastCall(HeadlessOp::DrawIndexedPrimitive);
        // The draw binds the picture's own texture, whose id ends the call text.
        EXPECT_EQ(call.text, "DrawIndexedPrimitive TriangleList 0 8 0 4 #" +
                                 std::to_string(picture.GetTexture()->GetId()));

        // Per quad: top-left, top-right, bottom-left; top-right, bottom-left, bottom-right.
        const int corner[6][2] = {{0, 0}, {1, 0}, {0, 1}, {1, 0}, {0, 1}, {1, 1}};
        for (int quad = 0; quad < 2; ++quad)
        {
            for (int i = 0; i < 6; ++i)
            {
                // Vertex i of a quad takes the node at the quad's column plus the corner's column.
                // Only node (2, 1) was moved, by (4, -6) in mode 0.
                const uint32_t col = uint32_t(quad + corner[i][0]), row = uint32_t(corner[i][1]);
                const bool moved = col == 2 && row == 1;
                const TexturedVertex& v = drawn[size_t(quad * 6 + i)];
                SCOPED_TRACE(testing::Message() << "quad " << quad << " vertex " << i);
                // Worked for scale 2 at node (2, 1): x = 10 + 2 * (100 + 4) = 218 and y = 20 + 2 *
                // (60 - 6) = 128.
                EXPECT_FLOAT_EQ(v.x, 10.0f + c.sx * (float(col * 50) + (moved ? 4.0f : 0.0f)));
                EXPECT_FLOAT_EQ(v.y, 20.0f + c.expectSy * (float(row * 60) + (moved ? -6.0f : 0.0f)));
                // With the whole picture as source, u steps 0.5 per column and v runs 0 to 1 over
                // the single row.
                EXPECT_FLOAT_EQ(v.u, float(col) * 0.5f);
                EXPECT_FLOAT_EQ(v.v, float(row));
                EXPECT_EQ(v.color, 0xFF00FF00u);
                EXPECT_EQ(v.z, 0.0f);
                EXPECT_EQ(v.rhw, 1.0f);
            }
        }
    }
    // What the draw set stays set.
    EXPECT_EQ(server->GetDevice()->GetVertexFormat(), platform::gfx::VertexFormat::Textured);
    EXPECT_EQ(server->GetDevice()->GetTexture(), picture.GetTexture());
}

// A draw needs both a texture and a locked vertex buffer; missing either, it issues no indexed
// draw.
TEST_F(DistortionGridTest, DrawsNothingWithoutATextureOrBuffers)
{
    // A picture that never got a texture.
    const aImage empty;
    aDistortionGrid grid(2, 2);
    grid.SetImage(&empty);
    EXPECT_TRUE(Drawn(grid, 0, 0, 1).empty());
    // Without a texture the draw stops before locking the vertex buffer.
    EXPECT_EQ(machine->Count(HeadlessOp::LockVertexBuffer), 0u);

    // The vertex buffer refuses its lock this frame.
    const aImage picture = Picture(8, 8);
    grid.SetImage(&picture);
    machine->FailNext(HeadlessOp::LockVertexBuffer, Result::InvalidCall);
    EXPECT_TRUE(Drawn(grid, 0, 0, 1).empty());
    EXPECT_EQ(machine->Count(HeadlessOp::DrawIndexedPrimitive), 0u);
    // The failure lasts only that lock: the next frame draws the one quad of a 2 x 2 grid, six
    // vertices.
    EXPECT_EQ(Drawn(grid, 0, 0, 1).size(), 6u);
}

// Shared buffers are sized in quads, four vertices and six indices each: 3 x 3 nodes give 4 quads,
// hence 16 and 24.
TEST_F(DistortionGridTest, SharesItsBuffersAndGrowsThemForALargerGrid)
{
    const aImage picture = Picture(64, 64);
    {
        machine->ClearCalls();
        aDistortionGrid first(3, 3); // 4 quads
        EXPECT_EQ(Texts({HeadlessOp::CreateVertexBuffer, HeadlessOp::CreateIndexBuffer}),
                  (std::vector<std::string>{"CreateVertexBuffer 16", "CreateIndexBuffer 24"}));
        EXPECT_EQ(aDistortionGrid::GetLiveGridCount(), 1u);

        machine->ClearCalls();
        // 2 x 3 nodes make 2 quads, within the 4 already there, so nothing is created.
        auto smaller = std::make_unique<aDistortionGrid>(2, 3); // uses the front part
        EXPECT_EQ(machine->Count(HeadlessOp::CreateVertexBuffer), 0u);
        EXPECT_EQ(aDistortionGrid::GetSharedCapacity(), 4u);
        smaller->SetImage(&picture);
        EXPECT_EQ(Drawn(*smaller, 0, 0, 1).size(), 12u);

        machine->ClearCalls();
        // 5 x 4 nodes make 4 * 3 = 12 quads, beyond 4, so both buffers are made again at 48 and
        // 72.
        aDistortionGrid larger(5, 4); // 12 quads: made again
        EXPECT_EQ(Texts({HeadlessOp::CreateVertexBuffer, HeadlessOp::CreateIndexBuffer}),
                  (std::vector<std::string>{"CreateVertexBuffer 48", "CreateIndexBuffer 72"}));
        EXPECT_EQ(aDistortionGrid::GetLiveGridCount(), 3u);

        // Every grid draws from the new buffers, the index pattern reaching the last quad.
        larger.SetImage(&picture);
        const std::vector<TexturedVertex> drawn = Drawn(larger, 0, 0, 1);
        ASSERT_EQ(drawn.size(), 72u);
        // The last vertex is node (4, 3): 64 / 4 = 16 per column gives 4 * 16 = 64.
        EXPECT_FLOAT_EQ(drawn.back().x, 64.0f);
        EXPECT_FLOAT_EQ(drawn.back().y, 63.0f); // 64 / 3 = 21 per row
        first.SetImage(&picture);
        EXPECT_EQ(Drawn(first, 0, 0, 1).size(), 24u);

        // Destroying one grid keeps the buffers while other grids live; the last grid's
        // destruction releases them.
        smaller.reset();
        EXPECT_TRUE(aDistortionGrid::HasSharedBuffers());
        EXPECT_EQ(aDistortionGrid::GetLiveGridCount(), 2u);
    }
    EXPECT_EQ(aDistortionGrid::GetLiveGridCount(), 0u);
    EXPECT_FALSE(aDistortionGrid::HasSharedBuffers());

    // The next first grid makes buffers of its own size, however large the last ones were.
    machine->ClearCalls();
    aDistortionGrid again(2, 2);
    EXPECT_EQ(Texts({HeadlessOp::CreateVertexBuffer}), (std::vector<std::string>{"CreateVertexBuffer 4"}));
    EXPECT_EQ(aDistortionGrid::GetSharedCapacity(), 1u);
}

// Either creation failing is logged with the device's error name and leaves no shared buffers, so
// a failed index buffer does not keep the vertex buffer made before it.
TEST_F(DistortionGridTest, LogsBufferFailuresAndThenDrawsNothing)
{
    struct Case
    {
        HeadlessOp op;
        const char* line;
    };
    const Case cases[] = {
        {HeadlessOp::CreateVertexBuffer,
         "aDistortionGrid. Vertex buffer creation failed D3DERR_OUTOFVIDEOMEMORY"},
        {HeadlessOp::CreateIndexBuffer,
         "aDistortionGrid. Index buffer creation failed D3DERR_OUTOFVIDEOMEMORY"},
    };
    const aImage picture = Picture(16, 16);
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.line);
        log.Clear();
        machine->FailNext(c.op, Result::OutOfVideoMemory);
        aDistortionGrid grid(2, 2);
        EXPECT_TRUE(log.Contains(std::string(c.line)));
        EXPECT_FALSE(aDistortionGrid::HasSharedBuffers());
        grid.SetImage(&picture);
        EXPECT_TRUE(Drawn(grid, 0, 0, 1).empty());
    }
}

// A grid is refused with fewer than 2 nodes a side, or when its quad or vertex count overflows.
// 0x8000 * 0x20000 cells is 2^32, and (0x80000000)^2 * 4 vertices is 2^64. The vertex count, 4 per
// quad, must also stay below 65536: 16384 x 2 nodes give 16383 quads, 65532 vertices, while 16385
// x 2 gives 65536.
TEST_F(DistortionGridTest, RefusesGridsItCannotIndexOrDivide)
{
    struct Case
    {
        uint32_t cols, rows;
        bool refused;
    };
    const Case cases[] = {
        {0, 4, true},
        {1, 4, true},
        {4, 1, true},
        {1, 1, true},
        {0xFFFFFFFF, 0xFFFFFFFF, true},
        {0x8001, 0x20001, true},        // cells that wrap 32 bits
        {0x80000001, 0x80000001, true}, // vertices that wrap 64 bits
        {16385, 2, true},
        {129, 129, true}, // 65536 vertices
        {16384, 2, false},
        {2, 16384, false}, // 65532 vertices: the largest that fits
        {2, 2, false},
    };
    const aImage picture = Picture(32, 32);
    // This grid keeps the buffers alive, so each case's grid leaving scope ends with one live grid
    // and the buffers still there.
    aDistortionGrid keeper(2, 2); // holds the buffers throughout
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.cols << " x " << c.rows);
        log.Clear();
        machine->ClearCalls();
        {
            aDistortionGrid grid(c.cols, c.rows);
            EXPECT_EQ(grid.IsRefused(), c.refused);
            EXPECT_EQ(log.Contains(std::string("refused")), c.refused);
            // A refused grid is not counted as live.
            EXPECT_EQ(aDistortionGrid::GetLiveGridCount(), c.refused ? 1u : 2u);
            if (c.refused)
            {
                EXPECT_EQ(machine->Count(HeadlessOp::CreateVertexBuffer), 0u);
                EXPECT_TRUE(grid.GetNodes().empty());
            }
            // Safe whatever the size.
            grid.SetImage(&picture);
            grid.SetNode(0, 0, 1.0f, 1.0f, 0);
            // With 0 columns, cols - 1 wraps to 0xFFFFFFFF, out of range and ignored.
            grid.SetNode(c.cols - 1, c.rows - 1, 1.0f, 1.0f, 2);
            float x = 3.0f, y = 3.0f;
            grid.GetNode(0, 0, x, y, 2);
            // A refused grid has no nodes, so the read gives 0 instead of the 1 written.
            EXPECT_EQ(x, c.refused ? 0.0f : 1.0f);
            const std::vector<TexturedVertex> drawn = Drawn(grid, 0, 0, 1);
            if (c.refused)
            {
                EXPECT_TRUE(drawn.empty());
            }
            else
            {
                // 16384 x 2 nodes draw 16383 quads of six vertices, 98298 in all.
                EXPECT_EQ(drawn.size(), size_t(c.cols - 1) * (c.rows - 1) * 6);
            }
        }
        EXPECT_EQ(aDistortionGrid::GetLiveGridCount(), 1u);
        EXPECT_TRUE(aDistortionGrid::HasSharedBuffers());
    }

    // A refused grid neither makes nor releases the shared buffers.
    log.Clear();
    {
        aDistortionGrid refused(1, 5);
        EXPECT_TRUE(log.Contains(
            std::string("aDistortionGrid. Grid of 1 x 5 nodes refused: fewer than 2 nodes a side")));
    }
    EXPECT_TRUE(aDistortionGrid::HasSharedBuffers());
}

// With no graphics server the grid logs an error and gets no buffers, yet it still counts as live
// and keeps working nodes. Drawing it does nothing.
TEST(DistortionGridWithoutServer, KeepsItsNodesAndDrawsNothing)
{
    LogCapture log;
    {
        aDistortionGrid grid(3, 3);
        EXPECT_FALSE(aDistortionGrid::HasSharedBuffers());
        EXPECT_TRUE(log.Contains(std::string("aDistortionGrid. Error, aGraphServer object not created!")));
        grid.SetNode(1, 1, 2.0f, 3.0f, 0);
        float x = 0.0f, y = 0.0f;
        grid.GetNode(1, 1, x, y, 2);
        EXPECT_EQ(x, 2.0f);
        const aImage picture;
        grid.SetImage(&picture);
        grid.Draw(0, 0, 1);
        EXPECT_EQ(aDistortionGrid::GetLiveGridCount(), 1u);
    }
    EXPECT_EQ(aDistortionGrid::GetLiveGridCount(), 0u);
}

} // namespace
} // namespace vorn::test
