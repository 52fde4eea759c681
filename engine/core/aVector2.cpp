/*
 * Provides two-float vector arithmetic with componentwise multiply and divide. It also converts
 * between Cartesian and polar forms, where x is the length and y the angle in radians, and reads
 * and writes the vector as space-separated text.
 */
#include "engine/core/aVector2.h"

#include "engine/core/TextUtils.h"

#include <cmath>
#include <cstdlib>
#include <vector>

namespace vorn
{

aVector2& aVector2::operator+=(const aVector2& o)
{
    x += o.x;
    y += o.y;
    return *this;
}

aVector2& aVector2::operator*=(float f)
{
    x *= f;
    y *= f;
    return *this;
}

aVector2& aVector2::operator*=(const aVector2& o)
{
    x *= o.x;
    y *= o.y;
    return *this;
}

aVector2& aVector2::operator/=(float f)
{
    // Divides by multiplying by one reciprocal; an f of zero gives infinite or NaN components.
    const float reciprocal = 1.0f / f;
    x *= reciprocal;
    y *= reciprocal;
    return *this;
}

aVector2 aVector2::operator+(const aVector2& o) const { return aVector2(x + o.x, y + o.y); }
aVector2 aVector2::operator-(const aVector2& o) const { return aVector2(x - o.x, y - o.y); }
aVector2 aVector2::operator*(float f) const { return aVector2(x * f, y * f); }
aVector2 aVector2::operator*(const aVector2& o) const { return aVector2(x * o.x, y * o.y); }

aVector2 aVector2::operator/(float f) const
{
    aVector2 out(*this);
    out /= f;
    return out;
}

aVector2 aVector2::operator/(const aVector2& o) const { return aVector2(x / o.x, y / o.y); }

float aVector2::Length() const { return std::sqrt(x * x + y * y); }

// A zero vector has length 0, so its components come out NaN; AssignPolar checks that case itself.
aVector2 aVector2::Normalized() const { return *this * (1.0f / Length()); }

aVector2 aVector2::PolarToCartesian() const { return aVector2(x * std::cos(y), x * std::sin(y)); }

void aVector2::AssignPolar(const aVector2& v)
{
    const float length = v.Length();
    if (length == 0.0f)
    {
        x = 0.0f;
        y = 0.0f;
        return;
    }
    // acos gives only 0 to pi, so a negative y takes 2 pi minus it. For example (0, -1) has an
    // angle of pi/2 and becomes 3 pi/2, keeping the angle between 0 and 2 pi.
    const float angle = std::acos(v.x / length);
    x = length;
    y = v.y >= 0.0f ? angle : 6.2831855f - angle;
}

std::string aVector2::ToString() const { return FloatToString(x) + " " + FloatToString(y); }

void aVector2::FromString(const std::string& text)
{
    std::vector<std::string> tokens;
    SplitString(text, tokens, " ");
    // A missing token leaves that component unchanged, and atof turns text that is not a number
    // into 0.
    if (tokens.size() > 0)
        x = static_cast<float>(std::atof(tokens[0].c_str()));
    if (tokens.size() > 1)
        y = static_cast<float>(std::atof(tokens[1].c_str()));
}

} // namespace vorn
