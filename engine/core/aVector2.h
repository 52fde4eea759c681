#pragma once

#include <string>

namespace vorn
{

// A 2-D vector of floats; all arithmetic stays in single precision.
class aVector2
{
public:
    float x = 0.0f;
    float y = 0.0f;

    aVector2() = default;
    aVector2(float x_, float y_) : x(x_), y(y_) {}

    aVector2& operator+=(const aVector2& o);
    aVector2& operator*=(float f);
    aVector2& operator*=(const aVector2& o);
    aVector2& operator/=(float f);

    aVector2 operator+(const aVector2& o) const;
    aVector2 operator-(const aVector2& o) const;
    aVector2 operator*(float f) const;
    aVector2 operator*(const aVector2& o) const;
    aVector2 operator/(float f) const;
    aVector2 operator/(const aVector2& o) const;

    bool operator==(const aVector2& o) const { return x == o.x && y == o.y; }
    bool operator!=(const aVector2& o) const { return !(*this == o); }

    float Length() const;
    // A zero vector gives NaN components.
    aVector2 Normalized() const;

    // Reads this as (length, angle in radians).
    aVector2 PolarToCartesian() const;
    // This becomes (length, angle) of v, the angle in [0, 2 pi).
    void AssignPolar(const aVector2& v);

    std::string ToString() const;
    // Two blank-separated numbers; a missing one leaves its component as it was.
    void FromString(const std::string& text);
};

} // namespace vorn
