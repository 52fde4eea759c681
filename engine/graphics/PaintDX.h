#pragma once

#include "engine/graphics/Paint.h"
#include "platform/gfx/Device.h"

#include <cstdint>
#include <vector>

namespace vorn
{

// The painter on the drawing device: coloured vertices gathered in an array
// that only grows, drawn with one immediate call per shape.
class PaintDX : public Paint
{
public:
    PaintDX() = default;
    PaintDX(const PaintDX&) = delete;
    PaintDX& operator=(const PaintDX&) = delete;

    // Takes the graphics server's device.
    void OneTimeInit() override;
    bool AddVertex(const aVector2& point, const aColor& color) override;
    bool DrawVertices(uint32_t kind) override;
    // Always true.
    bool ReserveVertices(uint32_t n) override;
    void ClearVertices() override;

    uint32_t GetUsed() const { return m_used; }
    size_t GetCapacity() const { return m_vertices.size(); }

private:
    std::vector<platform::gfx::ColorVertex> m_vertices;
    // Borrowed from the graphics server.
    platform::gfx::IDevice* m_device = nullptr;
    uint32_t m_used = 0;
};

} // namespace vorn
