/*
 * Integer and float rectangle tests, plus a strict segment-crossing test. Rect keeps 16-bit fields
 * but adds its edges in wider integers so the sums never wrap, and Inflate clamps each result to
 * its field type. IntersectSegments places each segment's ends against the other segment's line
 * and interpolates the crossing from those signed values.
 */
#include "engine/core/Rect.h"

#include "engine/core/TextUtils.h"

#include <algorithm>
#include <limits>
#include <vector>

namespace vorn
{

void Point::FromString(const std::string& text)
{
    // The text is split on blanks, and any token after the second is ignored.
    std::vector<std::string> tokens;
    SplitString(text, tokens, " ");
    if (tokens.size() > 0)
        x = StrToInt(tokens[0]);
    if (tokens.size() > 1)
        y = StrToInt(tokens[1]);
}

bool Rect::Contains(int32_t px, int32_t py) const
{
    // The int16_t cast keeps the low 16 bits, so a px of 65546 is tested as 10.
    const int32_t cx = static_cast<int16_t>(px);
    const int32_t cy = static_cast<int16_t>(py);
    // An int16_t plus a uint16_t is summed as int, so x + w cannot overflow.
    return x <= cx && cx < x + w && y <= cy && cy < y + h;
}

bool Rect::ContainsPoint(const Point& p) const
{
    return x <= p.x && p.x < x + w && y <= p.y && p.y < y + h;
}

bool Rect::Intersects(const Rect& o) const
{
    return x < o.x + o.w && o.x < x + w && y < o.y + o.h && o.y < y + h;
}

Rect Rect::Intersect(const Rect& o) const
{
    const int32_t left = std::max<int32_t>(x, o.x);
    const int32_t top = std::max<int32_t>(y, o.y);
    const int32_t right = std::min<int32_t>(x + w, o.x + o.w);
    const int32_t bottom = std::min<int32_t>(y + h, o.y + o.h);
    if (right < left || bottom < top)
        return Rect();
    return Rect(static_cast<int16_t>(left), static_cast<int16_t>(top), static_cast<uint16_t>(right - left),
                static_cast<uint16_t>(bottom - top));
}

namespace
{

template <typename T> T Saturated(int64_t value)
{
    return static_cast<T>(
        std::clamp<int64_t>(value, std::numeric_limits<T>::min(), std::numeric_limits<T>::max()));
}

} // namespace

void Rect::Inflate(int32_t dx, int32_t dy)
{
    // Example: w 10 and dx -8 give w = 10 - 16 = -6, which is clamped to 0, while x moves right by
    // 8.
    x = Saturated<int16_t>(int64_t{x} - dx);
    y = Saturated<int16_t>(int64_t{y} - dy);
    w = Saturated<uint16_t>(int64_t{w} + 2 * int64_t{dx});
    h = Saturated<uint16_t>(int64_t{h} + 2 * int64_t{dy});
}

bool RectF::Contains(const Point& p) const
{
    const float px = static_cast<float>(p.x);
    const float py = static_cast<float>(p.y);
    return x <= px && px < x + w && y <= py && py < y + h;
}

RectF RectF::Union(const RectF& o) const
{
    const float left = std::min(x, o.x);
    const float top = std::min(y, o.y);
    return RectF(left, top, std::max(x + w, o.x + o.w) - left, std::max(y + h, o.y + o.h) - top);
}

bool IntersectSegments(const aVector2& a1, const aVector2& a2, const aVector2& b1, const aVector2& b2,
                       aVector2* at)
{
    const aVector2 dA = a2 - a1;
    const aVector2 dB = b2 - b1;
    // Each line as n.p + c = 0 with the normal n = (-d.y, d.x).
    const float cA = -(-dA.y * a1.x + dA.x * a1.y);
    const float cB = -(-dB.y * b1.x + dB.x * b1.y);
    const float sA1 = -dB.y * a1.x + dB.x * a1.y + cB;
    const float sA2 = -dB.y * a2.x + dB.x * a2.y + cB;
    const float sB1 = -dA.y * b1.x + dA.x * b1.y + cA;
    const float sB2 = -dA.y * b2.x + dA.x * b2.y + cA;
    // Each segment's ends must lie strictly on opposite sides of the other line.
    if (!(sA1 * sA2 < 0.0f) || !(sB1 * sB2 < 0.0f))
        return false;
    if (at != nullptr)
    {
        // sA1 and sA2 have opposite signs here, so the denominator is not zero and t lies in (0,
        // 1). Values of 2 and -6 give t = 0.25.
        const float t = sA1 / (sA1 - sA2);
        *at = a1 + dA * t;
    }
    return true;
}

} // namespace vorn
