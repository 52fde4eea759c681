/*
 * PaintDX keeps a vector of coloured vertices whose size is the room set by ReserveVertices, plus
 * m_used, the count filled so far. AddVertex writes the next free slot, and DrawVertices sends the
 * first m_used vertices to the device with the primitive type that kKinds gives for the PaintKind,
 * then resets m_used. OneTimeInit has to take the server's device first; while m_device is null,
 * every draw returns false.
 */
#include "engine/graphics/PaintDX.h"

#include "engine/core/ILog.h"
#include "engine/graphics/aGraphServer.h"

#include <iterator>

namespace vorn
{

namespace
{

using platform::gfx::PrimitiveType;

struct PKind
{
    PrimitiveType type;
    // Primitives drawn from n vertices; 0 means too few.
    uint32_t (*count)(uint32_t n);
};

// Indexed by PaintKind value, so the order must follow the enum. Kinds 3 and 4 both draw triangle
// lists; DrawVertices switches to wireframe only for kind 3. A line strip of 5 vertices makes 4
// lines.
const PKind kKinds[] = {
    {PrimitiveType::PointList, [](uint32_t n) { return n; }},
    {PrimitiveType::LineList, [](uint32_t n) { return n / 2; }},
    {PrimitiveType::LineStrip, [](uint32_t n) { return n >= 2 ? n - 1 : 0; }},
    {PrimitiveType::TriangleList, [](uint32_t n) { return n / 3; }},
    {PrimitiveType::TriangleList, [](uint32_t n) { return n / 3; }},
    {PrimitiveType::TriangleStrip, [](uint32_t n) { return n >= 3 ? n - 2 : 0; }},
    {PrimitiveType::TriangleFan, [](uint32_t n) { return n >= 3 ? n - 2 : 0; }},
};

} // namespace

void PaintDX::OneTimeInit()
{
    const aGraphServer* const server = aGraphServer::GetServer();
    if (server == nullptr)
    {
        LogLine("PaintDX::OneTimeInit(). Error, aGraphServer object not created!");
        return;
    }
    if (server->GetDevice() == nullptr)
    {
        LogLine("PaintDX::OneTimeInit(). Error, Direct3DDevice object not created!");
        return;
    }
    m_device = server->GetDevice();
}

bool PaintDX::ReserveVertices(uint32_t n)
{
    // Resizing, not reserving, is what gives AddVertex its slots, because AddVertex checks size().
    if (m_vertices.size() < n)
        m_vertices.resize(n);
    return true;
}

bool PaintDX::AddVertex(const aVector2& point, const aColor& color)
{
    // A full array is not grown here; the caller has to reserve first.
    if (m_used >= m_vertices.size())
        return false;
    platform::gfx::ColorVertex& vertex = m_vertices[m_used];
    vertex.x = point.x;
    vertex.y = point.y;
    vertex.color = color.argb;
    ++m_used;
    return true;
}

void PaintDX::ClearVertices()
{
    // The vector is emptied as well, so every AddVertex fails until ReserveVertices is called
    // again.
    m_vertices.clear();
    m_used = 0;
}

bool PaintDX::DrawVertices(uint32_t kind)
{
    using platform::gfx::FillMode;
    using platform::gfx::RenderState;
    using platform::gfx::VertexFormat;

    if (m_device == nullptr || m_used == 0 || kind >= std::size(kKinds))
        return false;
    const PKind& entry = kKinds[kind];
    // Leftover vertices are ignored: 7 vertices as triangles draw 2, and all 7 are dropped by the
    // reset below.
    const uint32_t primitives = entry.count(m_used);
    if (primitives == 0)
        return false;

    const bool wire = kind == PAINT_WIRE_TRIANGLES;
    const VertexFormat format = m_device->GetVertexFormat();
    // The fill mode is saved only for wireframe, so that it can be restored after the draw.
    const uint32_t fillMode = wire ? m_device->GetRenderState(RenderState::FillMode) : 0;
    if (wire)
        m_device->SetRenderState(RenderState::FillMode, FillMode::Wireframe);

    m_device->SetVertexFormat(VertexFormat::Color);
    m_device->SetTexture(nullptr);
    m_device->DrawPrimitive(entry.type, primitives, m_vertices.data());

    // Puts back the earlier vertex format, or the textured format when none was set.
    m_device->SetVertexFormat(format != VertexFormat::None ? format : VertexFormat::Textured);
    if (wire)
        m_device->SetRenderState(RenderState::FillMode, fillMode);
    // Only the count is reset; the array keeps its size for the next shape.
    m_used = 0;
    return true;
}

} // namespace vorn
