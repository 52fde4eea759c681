#pragma once

#include "engine/core/Rect.h"

#include <cstdint>
#include <memory>
#include <vector>

namespace vorn
{

class aImage;

// One picture stretched over a grid of W x H movable nodes: the picture is cut
// into (W - 1) x (H - 1) cells, each drawn as a textured quadrangle between its
// four nodes, so moving nodes bends the picture. All grids share one vertex
// buffer and one index buffer on the graphics server's device, made by the
// first grid, grown by a larger one and released with the last one.
//
// A grid needs at least 2 nodes a side and fewer than 65536 vertices (the
// indices are 16-bit); any other size is refused with a log line and gives a
// grid without nodes that draws nothing and takes no share of the buffers.
// Main thread only.
class aDistortionGrid
{
public:
    // Node modes of SetNode and GetNode.
    enum NodeMode : int32_t
    {
        NODE_OFFSET = 0, // from the node's rest place
        NODE_CENTRE = 1, // from the grid's centre
        // any other value: absolute, in the grid's own coordinates
    };

    struct Node
    {
        float x = 0.0f;
        float y = 0.0f;
        float u = 0.0f;
        float v = 0.0f;
        uint32_t colour = 0xFFFFFFFF; // ARGB
    };

    aDistortionGrid(uint32_t width, uint32_t height);
    virtual ~aDistortionGrid();
    aDistortionGrid(const aDistortionGrid&) = delete;
    aDistortionGrid& operator=(const aDistortionGrid&) = delete;

    // Takes a copy of the picture (null: nothing happens) and maps the source
    // (null: the whole picture) onto the grid exactly; the rest grid is the
    // source size cut down to whole cells. Every node goes to its rest place;
    // colours stay.
    void SetImage(const aImage* image, const Rect* source = nullptr);
    // Ignored out of range.
    void SetNode(uint32_t col, uint32_t row, float x, float y, int32_t mode);
    // Out of range gives (0, 0). NODE_OFFSET adds the node's offset to what x
    // and y hold already.
    void GetNode(uint32_t col, uint32_t row, float& x, float& y, int32_t mode) const;
    // Every node gets the colour and goes to its rest place.
    void ResetNodes(uint32_t colour);
    // The nodes scaled about the grid's origin and moved to (x, y), in the
    // current draw mode; scaleY -1 takes scaleX. Nothing without a picture.
    void Draw(float x, float y, float scaleX, float scaleY = -1.0f);

    // 0 for a refused grid.
    uint32_t GetWidth() const { return m_width; }
    uint32_t GetHeight() const { return m_height; }
    uint32_t GetCellWidth() const { return m_cellWidth; }
    uint32_t GetCellHeight() const { return m_cellHeight; }
    bool IsRefused() const { return m_nodes.empty(); }
    const std::vector<Node>& GetNodes() const { return m_nodes; }

    // The shared state: grids alive (refused ones not counted) and the size of
    // the shared buffers in quads.
    static uint32_t GetLiveGridCount();
    static uint32_t GetSharedCapacity();
    static bool HasSharedBuffers();

private:
    uint32_t PQuadCount() const { return (m_width - 1) * (m_height - 1); }
    static void PCreateSharedBuffers(uint32_t quads);
    static void PReleaseSharedBuffers();

    std::vector<Node> m_nodes;
    std::unique_ptr<aImage> m_image;
    uint32_t m_width = 0;
    uint32_t m_height = 0;
    uint32_t m_cellWidth = 0;
    uint32_t m_cellHeight = 0;
};

} // namespace vorn
