/*
 * Warps a copied image over a grid of movable nodes and draws it as two triangles a cell. Every
 * grid that passes the size checks shares one vertex buffer and one 16-bit index buffer, counted
 * in a static record. The first grid, or a larger one, rebuilds them at its own size, and the last
 * grid to go releases them. SetImage lays the nodes out evenly with texture coordinates, and
 * SetNode and GetNode move and read them. Draw writes each cell's four corners into the shared
 * vertices and draws them, and does nothing until an image is set.
 */
#include "engine/graphics/pictures/aDistortionGrid.h"

#include "engine/core/ILog.h"
#include "engine/graphics/aGraphServer.h"
#include "engine/graphics/pictures/aImage.h"
#include "platform/gfx/ResultNames.h"

#include <string>

namespace vorn
{

using platform::gfx::IDevice;
using platform::gfx::IIndexBuffer;
using platform::gfx::IVertexBuffer;
using platform::gfx::PrimitiveType;
using platform::gfx::Result;
using platform::gfx::TexturedVertex;

namespace
{

// Indices are 16-bit, so every vertex of the shared buffer must be reachable by one.
constexpr uint64_t kMaxVertices = 65536;

struct PShared
{
    // Counts grids that passed the size checks; refused grids never touch it.
    uint32_t liveGrids = 0;
    uint32_t capacity = 0; // quads
    std::shared_ptr<IVertexBuffer> vertices;
    std::shared_ptr<IIndexBuffer> indices;
};

PShared& PState()
{
    static PShared shared;
    return shared;
}

IDevice* PServerDevice()
{
    const aGraphServer* const server = aGraphServer::GetServer();
    return server != nullptr ? server->GetDevice() : nullptr;
}

} // namespace

aDistortionGrid::aDistortionGrid(uint32_t width, uint32_t height)
{
    if (width < 2 || height < 2)
    {
        LogLine("aDistortionGrid. Grid of " + std::to_string(width) + " x " + std::to_string(height) +
                " nodes refused: fewer than 2 nodes a side");
        return;
    }
    // Fits 64 bits for any two 32-bit sides; times 4 it might not.
    const uint64_t quads = uint64_t(width - 1) * uint64_t(height - 1);
    // Example: 129 x 129 nodes make 16384 cells and 65536 vertices, and are refused; 128 x 129
    // make 16256 cells and 65024 vertices.
    if (quads >= kMaxVertices / 4)
    {
        LogLine("aDistortionGrid. Grid of " + std::to_string(width) + " x " + std::to_string(height) +
                " nodes refused: " + std::to_string(quads) + " cells exceed 16-bit indices");
        return;
    }
    m_width = width;
    m_height = height;
    m_nodes.resize(size_t(width) * height);

    PShared& shared = PState();
    ++shared.liveGrids;
    // The buffers only grow while grids live: after grids of 10 and 100 cells, a new grid of 50
    // reuses the 100-cell buffers.
    if (shared.liveGrids == 1 || quads > shared.capacity)
        PCreateSharedBuffers(uint32_t(quads));

    ResetNodes(0xFFFFFFFF);
}

aDistortionGrid::~aDistortionGrid()
{
    // A refused grid was never counted, so it must not lower the count.
    if (IsRefused())
        return;
    PShared& shared = PState();
    if (--shared.liveGrids == 0)
        PReleaseSharedBuffers();
}

void aDistortionGrid::PCreateSharedBuffers(uint32_t quads)
{
    PShared& shared = PState();
    // Set before anything is created, so it holds even when the device is missing or a buffer
    // fails.
    shared.capacity = quads;
    // The old buffers are dropped even if new ones then fail, and Draw of every grid then does
    // nothing.
    PReleaseSharedBuffers();

    IDevice* const device = PServerDevice();
    if (device == nullptr)
    {
        LogLine("aDistortionGrid. Error, aGraphServer object not created!");
        return;
    }

    Result result = device->CreateVertexBuffer(quads * 4, shared.vertices);
    TexturedVertex* vertex = nullptr;
    if (platform::gfx::Succeeded(result))
        result = shared.vertices->Lock(0, quads * 4, vertex);
    if (platform::gfx::Failed(result))
    {
        shared.vertices.reset();
        LogLine("aDistortionGrid. Vertex buffer creation failed " + platform::gfx::ResultName(result));
    }
    else
    {
        // Depth and rhw are written once here; Draw fills only position, colour and texture
        // coordinates.
        for (uint32_t i = 0; i < quads * 4; ++i)
        {
            vertex[i].z = 0.0f;
            vertex[i].rhw = 1.0f;
        }
        shared.vertices->Unlock();
    }

    // Made even when the vertex buffer failed; Draw needs both.
    result = device->CreateIndexBuffer(quads * 6, shared.indices);
    uint16_t* index = nullptr;
    if (platform::gfx::Succeeded(result))
        result = shared.indices->Lock(0, quads * 6, index);
    if (platform::gfx::Failed(result))
    {
        // A buffer whose pattern was never written would draw garbage.
        shared.indices.reset();
        LogLine("aDistortionGrid. Index buffer creation failed " + platform::gfx::ResultName(result));
        return;
    }
    // Top-left, top-right, bottom-left; top-right, bottom-left, bottom-right.
    for (uint32_t k = 0; k < quads; ++k)
    {
        // Indices fit in 16 bits because the constructor keeps the cell count below 16384.
        // Example: cell 2 gives 8, 9, 10 and 9, 10, 11.
        const uint16_t first = uint16_t(k * 4);
        uint16_t* const out = index + size_t(k) * 6;
        out[0] = first;
        out[1] = uint16_t(first + 1);
        out[2] = uint16_t(first + 2);
        out[3] = uint16_t(first + 1);
        out[4] = uint16_t(first + 2);
        out[5] = uint16_t(first + 3);
    }
    shared.indices->Unlock();
}

void aDistortionGrid::PReleaseSharedBuffers()
{
    PShared& shared = PState();
    shared.indices.reset();
    shared.vertices.reset();
}

uint32_t aDistortionGrid::GetLiveGridCount()
{
    return PState().liveGrids;
}

uint32_t aDistortionGrid::GetSharedCapacity()
{
    return PState().capacity;
}

bool aDistortionGrid::HasSharedBuffers()
{
    return PState().vertices != nullptr && PState().indices != nullptr;
}

void aDistortionGrid::SetImage(const aImage* image, const Rect* source)
{
    if (image == nullptr)
        return;
    // The grid keeps its own copy of the picture, made even for a refused grid.
    if (m_image == nullptr)
        m_image = std::make_unique<aImage>(*image);
    else
        *m_image = *image;
    if (IsRefused())
        return;

    const Rect area = source != nullptr ? *source : Rect(0, 0, image->GetWidth(), image->GetHeight());
    // Cells are whole pixels: an area 100 wide over 4 nodes gives cells of 33 and nodes at 0, 33,
    // 66 and 99, while the texture coordinates still span all 100.
    m_cellWidth = area.w / (m_width - 1);
    m_cellHeight = area.h / (m_height - 1);

    const aImageData* const data = m_image->GetData();
    const float texWidth = data != nullptr ? float(data->main.texWidth) : 0.0f;
    const float texHeight = data != nullptr ? float(data->main.texHeight) : 0.0f;
    const float lastCol = float(m_width - 1);
    const float lastRow = float(m_height - 1);
    for (uint32_t row = 0; row < m_height; ++row)
    {
        for (uint32_t col = 0; col < m_width; ++col)
        {
            // u and v map the area's corners to fractions of the texture size: an area from x 0,
            // 100 wide, on a texture 128 wide ends at u 100 / 128.
            Node& node = m_nodes[col + row * m_width];
            node.x = float(col * m_cellWidth);
            node.y = float(row * m_cellHeight);
            // A picture without a texture has no size to map onto.
            node.u =
                texWidth > 0.0f ? (float(area.x) + float(area.w) * float(col) / lastCol) / texWidth : 0.0f;
            node.v =
                texHeight > 0.0f ? (float(area.y) + float(area.h) * float(row) / lastRow) / texHeight : 0.0f;
        }
    }
}

void aDistortionGrid::SetNode(uint32_t col, uint32_t row, float x, float y, int32_t mode)
{
    if (col >= m_width || row >= m_height)
        return;
    Node& node = m_nodes[col + row * m_width];
    // NODE_OFFSET moves from the node's rest place and NODE_CENTRE places it from the middle of
    // the laid-out grid; any other mode sets it outright. Example: 4 x 4 nodes with cells of 33
    // put the middle at (49.5, 49.5).
    if (mode == NODE_OFFSET)
    {
        node.x = float(col * m_cellWidth) + x;
        node.y = float(row * m_cellHeight) + y;
    }
    else if (mode == NODE_CENTRE)
    {
        node.x = float((m_width - 1) * m_cellWidth) * 0.5f + x;
        node.y = float((m_height - 1) * m_cellHeight) * 0.5f + y;
    }
    else
    {
        node.x = x;
        node.y = y;
    }
}

void aDistortionGrid::GetNode(uint32_t col, uint32_t row, float& x, float& y, int32_t mode) const
{
    if (col >= m_width || row >= m_height)
    {
        x = 0.0f;
        y = 0.0f;
        return;
    }
    const Node& node = m_nodes[col + row * m_width];
    if (mode == NODE_OFFSET)
    {
        // This mode adds the node's shift from its rest place to the x and y passed in, rather
        // than replacing them.
        x += node.x - float(col * m_cellWidth);
        y += node.y - float(row * m_cellHeight);
    }
    else if (mode == NODE_CENTRE)
    {
        x = node.x - float((m_width - 1) * m_cellWidth) * 0.5f;
        y = node.y - float((m_height - 1) * m_cellHeight) * 0.5f;
    }
    else
    {
        x = node.x;
        y = node.y;
    }
}

void aDistortionGrid::ResetNodes(uint32_t colour)
{
    for (uint32_t row = 0; row < m_height; ++row)
    {
        for (uint32_t col = 0; col < m_width; ++col)
        {
            Node& node = m_nodes[col + row * m_width];
            node.colour = colour;
            node.x = float(col * m_cellWidth);
            node.y = float(row * m_cellHeight);
        }
    }
}

void aDistortionGrid::Draw(float x, float y, float scaleX, float scaleY)
{
    PShared& shared = PState();
    // Nothing draws before SetImage or while either shared buffer is missing.
    if (m_image == nullptr || IsRefused() || shared.vertices == nullptr || shared.indices == nullptr)
        return;
    const aImageData* const data = m_image->GetData();
    platform::gfx::ITexture* const texture = data != nullptr ? data->main.texture.get() : nullptr;
    IDevice* const device = PServerDevice();
    // The server may have gone, or the picture may have failed to load.
    if (texture == nullptr || device == nullptr)
        return;
    if (scaleY == -1.0f)
        scaleY = scaleX;

    const uint32_t quads = PQuadCount();
    TexturedVertex* out = nullptr;
    // Each Draw writes from vertex 0 of the shared buffer, over what the last grid drawn put
    // there.
    if (platform::gfx::Failed(shared.vertices->Lock(0, quads * 4, out)))
        return;
    for (uint32_t row = 0; row + 1 < m_height; ++row)
    {
        for (uint32_t col = 0; col + 1 < m_width; ++col)
        {
            // The corners go top-left, top-right, bottom-left, bottom-right, the order the index
            // pattern expects.
            const Node* const corners[4] = {&m_nodes[col + row * m_width], &m_nodes[col + 1 + row * m_width],
                                            &m_nodes[col + (row + 1) * m_width],
                                            &m_nodes[col + 1 + (row + 1) * m_width]};
            for (const Node* node : corners)
            {
                // Nodes are scaled about the grid's top-left and then placed at (x, y).
                out->x = x + scaleX * node->x;
                out->y = y + scaleY * node->y;
                out->color = node->colour;
                out->u = node->u;
                out->v = node->v;
                ++out;
            }
        }
    }
    shared.vertices->Unlock();

    device->SetTexture(texture);
    device->SetVertexFormat(platform::gfx::VertexFormat::Textured);
    if (platform::gfx::Failed(device->SetStreamSource(shared.vertices.get())) ||
        platform::gfx::Failed(device->SetIndices(shared.indices.get())))
        return;
    // Takes quads * 4 vertices and quads * 2 triangles: 4 quads give 16 and 8.
    device->DrawIndexedPrimitive(PrimitiveType::TriangleList, 0, quads * 4, 0, quads * 2);
}

} // namespace vorn
