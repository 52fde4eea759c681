#pragma once

#include "engine/core/aVector2.h"

#include <cstdint>
#include <string>

namespace vorn
{

struct Point
{
    int32_t x = 0;
    int32_t y = 0;

    Point() = default;
    Point(int32_t x_, int32_t y_) : x(x_), y(y_) {}

    bool operator==(const Point& o) const { return x == o.x && y == o.y; }
    bool operator!=(const Point& o) const { return !(*this == o); }

    // Two blank-separated integers; a missing one leaves its component as it was.
    void FromString(const std::string& text);
};

// The integer rectangle of image, sprite and animation-frame sources.
struct Rect
{
    int16_t x = 0;
    int16_t y = 0;
    uint16_t w = 0;
    uint16_t h = 0;

    Rect() = default;
    Rect(int16_t x_, int16_t y_, uint16_t w_, uint16_t h_) : x(x_), y(y_), w(w_), h(h_) {}

    bool operator==(const Rect& o) const { return x == o.x && y == o.y && w == o.w && h == o.h; }
    bool operator!=(const Rect& o) const { return !(*this == o); }

    // The coordinates are cut to 16 bits first.
    bool Contains(int32_t px, int32_t py) const;
    bool ContainsPoint(const Point& p) const;
    // True only for an overlap of non-empty area: touching edges do not count.
    bool Intersects(const Rect& o) const;
    // Touching rectangles give a rectangle of width or height 0; disjoint ones all zero.
    Rect Intersect(const Rect& o) const;
    // Grows by dx on the left and on the right, by dy at the top and at the
    // bottom (negative values shrink). The fields saturate at their type's
    // limits: a shrink past nothing leaves a width or height of 0, not a wrap.
    void Inflate(int32_t dx, int32_t dy);
};

struct RectF
{
    float x = 0.0f;
    float y = 0.0f;
    float w = 0.0f;
    float h = 0.0f;

    RectF() = default;
    RectF(float x_, float y_, float w_, float h_) : x(x_), y(y_), w(w_), h(h_) {}

    bool Contains(const Point& p) const;
    // The smallest rectangle holding both.
    RectF Union(const RectF& o) const;
};

// True when the segments a1-a2 and b1-b2 cross strictly: touching at an end
// point and collinear overlap do not count. The crossing goes to *at when given.
bool IntersectSegments(const aVector2& a1, const aVector2& a2, const aVector2& b1, const aVector2& b2,
                       aVector2* at = nullptr);

} // namespace vorn
