/*
 * Each shape function builds the points of one shape and hands them to PDrawVertices, which uses
 * the Paint singleton in a fixed order: reserve room, add every vertex, then draw them as one
 * PaintKind. When adding or drawing fails, the painter's vertices are cleared, so the next shape
 * never starts on top of leftovers. Ellipses and bands are sampled at `segments` equal angle steps
 * taken from kTwoPi, with the angle-0 point repeated to close the shape.
 */
#include "engine/graphics/Paint.h"

#include <cmath>
#include <initializer_list>

namespace vorn
{

namespace
{

// 2 pi as a float, as every ellipse step is made from it.
constexpr float kTwoPi = 6.2831855f;

// x uses the cosine and y the sine, so angle 0 is the point radii.x to the right of the centre.
aVector2 PRimPoint(const aVector2& centre, const aVector2& radii, float angle)
{
    return aVector2(centre.x + radii.x * std::cos(angle), centre.y + radii.y * std::sin(angle));
}

// Callers check for zero segments before calling this.
float PStep(uint32_t segments) { return kTwoPi / static_cast<float>(segments); }

bool PDrawVertices(uint32_t kind, uint32_t perPrimitive, const aVector2* points, size_t size,
                   const aColor& color)
{
    if (size == 0)
        return true;
    Paint* const paint = Paint::GetInstance();
    if (paint == nullptr || perPrimitive == 0)
        return false;

    // Rounds down to whole primitives: 7 points at 3 per primitive keep 6. A list shorter than one
    // primitive gives 0, so nothing is added and the draw call returns false.
    const uint32_t count = perPrimitive * (static_cast<uint32_t>(size) / perPrimitive);
    // The result is not checked; if there is not enough room, AddVertex returns false and the loop
    // below clears the vertices.
    paint->ReserveVertices(count);
    for (uint32_t i = 0; i < count; ++i)
    {
        if (!paint->AddVertex(points[i], color))
        {
            // A shape left half-added would sit in front of the next one.
            paint->ClearVertices();
            return false;
        }
    }
    // The painter keeps its vertices when a draw fails, so they are cleared here before returning
    // false.
    if (paint->DrawVertices(kind))
        return true;
    paint->ClearVertices();
    return false;
}

// The fixed shapes: their few points need no list of their own.
bool PDrawShape(uint32_t kind, uint32_t perPrimitive, std::initializer_list<aVector2> points,
                const aColor& color)
{
    // The list's storage lives until this call returns, so the begin pointer can be passed on.
    return PDrawVertices(kind, perPrimitive, points.begin(), points.size(), color);
}

} // namespace

bool DrawVertexList(uint32_t kind, uint32_t perPrimitive, const std::vector<aVector2>& points,
                    const aColor& color)
{
    return PDrawVertices(kind, perPrimitive, points.data(), points.size(), color);
}

bool DrawPoints(const std::vector<aVector2>& points, const aColor& color)
{
    return DrawVertexList(PAINT_POINTS, 1, points, color);
}

bool DrawLine(const aVector2& a, const aVector2& b, const aColor& color)
{
    return PDrawShape(PAINT_LINES, 2, {a, b}, color);
}

bool DrawRect(float x, float y, float w, float h, bool filled, const aColor& color)
{
    // Only zero sizes are caught here; a negative width or height still draws.
    if (w == 0.0f || h == 0.0f)
        return true;
    // Two triangles that share the diagonal from (x, y + h) to (x + w, y): the top-left and the
    // bottom-right halves.
    if (filled)
        return PDrawShape(PAINT_TRIANGLES, 3,
                          {aVector2(x, y), aVector2(x + w, y), aVector2(x, y + h), aVector2(x, y + h),
                           aVector2(x + w, y + h), aVector2(x + w, y)},
                          color);
    // For x = 10 and w = 4 the right column is 13, the last of the pixels 10 to 13 that the filled
    // form covers.
    const float right = x + w - 1.0f;
    const float bottom = y + h - 1.0f;
    // Five points with the first repeated at the end, so the strip closes; perPrimitive 1 keeps
    // all five.
    return PDrawShape(
        PAINT_LINE_STRIP, 1,
        {aVector2(x, y), aVector2(right, y), aVector2(right, bottom), aVector2(x, bottom), aVector2(x, y)},
        color);
}

bool DrawRectI(const Rect& rect, bool filled, const aColor& color)
{
    return DrawRect(static_cast<float>(rect.x), static_cast<float>(rect.y), static_cast<float>(rect.w),
                    static_cast<float>(rect.h), filled, color);
}

bool DrawRectF(const RectF& rect, bool filled, const aColor& color)
{
    return DrawRect(rect.x, rect.y, rect.w, rect.h, filled, color);
}

bool DrawQuad(float x0, float y0, float x1, float y1, float x2, float y2, float x3, float y3, bool filled,
              const aColor& color)
{
    const aVector2 p0(x0, y0);
    const aVector2 p1(x1, y1);
    const aVector2 p2(x2, y2);
    const aVector2 p3(x3, y3);
    // Split along the p0 to p2 diagonal into the triangles p0 p1 p2 and p2 p3 p0.
    if (filled)
        return PDrawShape(PAINT_TRIANGLES, 3, {p0, p1, p2, p2, p3, p0}, color);
    return PDrawShape(PAINT_LINE_STRIP, 1, {p0, p1, p2, p3, p0}, color);
}

bool DrawRotatedRect(const aVector2& position, float width, float height, const aColor& color,
                     const aVector2* scale, float angle, const aVector2* pivot, bool filled)
{
    const aVector2 s = scale != nullptr ? *scale : aVector2(1.0f, 1.0f);
    const float w = width * s.x;
    const float h = height * s.y;
    // p is an absolute point: an explicit pivot is scaled by the size of the scale, the default is
    // the middle of the scaled rectangle. Position (0, 0), 10 by 4 and no scale give p = (5, 2).
    const aVector2 p = pivot != nullptr
                           ? position + aVector2(pivot->x * std::fabs(s.x), pivot->y * std::fabs(s.y))
                           : position + aVector2(std::fabs(w) * 0.5f, std::fabs(h) * 0.5f);

    aVector2 corners[4];
    // The corners are relative to p: for the example above, (-5, -2), (5, -2), (5, 2), (-5, 2).
    corners[0] = position - p;
    corners[1] = aVector2(position.x + w - p.x, corners[0].y);
    corners[2] = aVector2(corners[1].x, position.y + h - p.y);
    corners[3] = aVector2(corners[0].x, corners[2].y);
    for (aVector2& corner : corners)
    {
        aVector2 polar;
        // In the polar form y holds the angle, so subtracting angle turns the corner about p
        // before it is moved back by adding p.
        polar.AssignPolar(corner);
        polar.y -= angle;
        corner = polar.PolarToCartesian() + p;
    }
    return DrawQuad(corners[0].x, corners[0].y, corners[1].x, corners[1].y, corners[2].x, corners[2].y,
                    corners[3].x, corners[3].y, filled, color);
}

bool DrawEllipse(const aVector2& centre, const aVector2& radii, bool filled, const aColor& color,
                 uint32_t segments)
{
    // No step can be made from zero segments.
    if (segments == 0)
        return false;
    const float step = PStep(segments);
    std::vector<aVector2> points;
    // Room for the centre (filled only), the segments rim points and the closing point.
    points.reserve(segments + 2);
    if (filled)
        points.push_back(centre);
    for (uint32_t k = 0; k < segments; ++k)
        points.push_back(PRimPoint(centre, radii, static_cast<float>(k) * step));
    // The angle-0 point again closes the shape: 4 segments give the angles 0, π/2, π, 3π/2, 0,
    // which is 4 lines, or a fan of 4 triangles after the centre.
    points.push_back(PRimPoint(centre, radii, 0.0f));
    if (filled)
        return DrawVertexList(PAINT_TRIANGLE_FAN, 1, points, color);
    return DrawVertexList(PAINT_LINE_STRIP, 1, points, color);
}

bool DrawEllipseBand(const aVector2& centreA, const aVector2& radiiA, const aVector2& centreB,
                     const aVector2& radiiB, const aColor& color, uint32_t segments)
{
    if (segments == 0)
        return false;
    const float step = PStep(segments);
    std::vector<aVector2> points;
    points.reserve(2 * segments + 2);
    // Points alternate between B and A at each angle, so the triangle strip zig-zags across the
    // ring.
    for (uint32_t k = 0; k < segments; ++k)
    {
        const float angle = static_cast<float>(k) * step;
        points.push_back(PRimPoint(centreB, radiiB, angle));
        points.push_back(PRimPoint(centreA, radiiA, angle));
    }
    // Repeating the first B and A pair closes the ring; 3 segments give 8 points and 6 triangles.
    // There is always such a pair, because segments is at least 1.
    points.push_back(points[0]);
    points.push_back(points[1]);
    return DrawVertexList(PAINT_TRIANGLE_STRIP, 1, points, color);
}

} // namespace vorn
