#pragma once

#include "engine/core/Rect.h"
#include "engine/core/aColor.h"
#include "engine/core/aSingleton.h"
#include "engine/core/aVector2.h"

#include <cstdint>
#include <vector>

namespace vorn
{

// Kinds of DrawVertices: how the vertices added since the last draw make
// primitives.
enum PaintKind : uint32_t
{
    PAINT_POINTS = 0,         // one point each
    PAINT_LINES = 1,          // pairs
    PAINT_LINE_STRIP = 2,     // a line through all of them
    PAINT_WIRE_TRIANGLES = 3, // triples, outlined
    PAINT_TRIANGLES = 4,      // triples, filled
    PAINT_TRIANGLE_STRIP = 5,
    PAINT_TRIANGLE_FAN = 6,
};

// The painter: untextured shapes in one colour, in game pixels, on top of the
// frame. Nobody draws through it directly; the free functions below build the
// point list of a shape and pass it on. The graphics server owns the one
// painter.
class Paint : public aSingleton<Paint>
{
public:
    virtual ~Paint() = default;

    virtual void OneTimeInit() = 0;
    // False when the reserved room is used up.
    virtual bool AddVertex(const aVector2& point, const aColor& color) = 0;
    // Draws the vertices added since the last draw; false (and they stay) when
    // there is no device, the kind is unknown or one primitive does not fit.
    virtual bool DrawVertices(uint32_t kind) = 0;
    // Makes room for n vertices; never shrinks.
    virtual bool ReserveVertices(uint32_t n) = 0;
    virtual void ClearVertices() = 0;
};

// Each returns false when there is no painter or a step failed.

// The points cut to whole primitives of `perPrimitive` points; an empty list
// draws nothing and succeeds.
bool DrawVertexList(uint32_t kind, uint32_t perPrimitive, const std::vector<aVector2>& points, const aColor& color);
bool DrawPoints(const std::vector<aVector2>& points, const aColor& color);
bool DrawLine(const aVector2& a, const aVector2& b, const aColor& color);
// Empty rectangles draw nothing and succeed. The outline lies on the last pixel
// row and column, one pixel inside the filled area's right and bottom edge.
bool DrawRect(float x, float y, float w, float h, bool filled, const aColor& color);
bool DrawRectI(const Rect& rect, bool filled, const aColor& color);
bool DrawRectF(const RectF& rect, bool filled, const aColor& color);
bool DrawQuad(float x0, float y0, float x1, float y1, float x2, float y2, float x3, float y3, bool filled,
              const aColor& color);
// A rectangle scaled (null: 1, 1) and turned by angle radians about the pivot
// (null: the centre; else a point of the unscaled rectangle).
bool DrawRotatedRect(const aVector2& position, float width, float height, const aColor& color,
                     const aVector2* scale, float angle, const aVector2* pivot, bool filled);
// An ellipse of `segments` rim points, the first at angle 0; no segments draws nothing.
bool DrawEllipse(const aVector2& centre, const aVector2& radii, bool filled, const aColor& color,
                 uint32_t segments);
// Fills the ring between ellipses A and B.
bool DrawEllipseBand(const aVector2& centreA, const aVector2& radiiA, const aVector2& centreB,
                     const aVector2& radiiB, const aColor& color, uint32_t segments);

} // namespace vorn
