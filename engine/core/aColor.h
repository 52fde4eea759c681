#pragma once

#include <cstdint>
#include <string>

namespace vorn
{

// A packed 32-bit colour: alpha in the top byte, then red, green, blue.
class aColor
{
public:
    uint32_t argb = 0;

    aColor() = default;
    explicit aColor(uint32_t packed) : argb(packed) {}
    // Each component times 255, truncated, low 8 bits kept (so 1.1 wraps).
    aColor(float a, float r, float g, float b);

    uint8_t GetAlpha() const { return static_cast<uint8_t>(argb >> 24); }
    uint8_t GetRed() const { return static_cast<uint8_t>(argb >> 16); }
    uint8_t GetGreen() const { return static_cast<uint8_t>(argb >> 8); }
    uint8_t GetBlue() const { return static_cast<uint8_t>(argb); }

    void SetRed(uint8_t v);
    void SetGreen(uint8_t v);
    void SetBlue(uint8_t v);
    // Alpha becomes the integer part of f * 255 (low 8 bits).
    void SetAlpha(float f);

    // Each colour byte becomes c * o.c / 255; alpha too when withAlpha is set.
    void Modulate(const aColor& o, bool withAlpha);
    // Alpha becomes the integer part of f * alpha (low 8 bits).
    void ScaleAlpha(float f);
    // From 5-6-5 bits; alpha becomes 255.
    void ImportFrom16Bit565(uint16_t c);

    std::string ToHexString() const;

    bool operator==(const aColor& o) const { return argb == o.argb; }
    bool operator!=(const aColor& o) const { return argb != o.argb; }
};

// A float colour, components nominally 0 to 1. Note the constructor's order is
// the field order r, g, b, a, unlike aColor's.
class aFColor
{
public:
    float r = 0.0f;
    float g = 0.0f;
    float b = 0.0f;
    float a = 0.0f;

    aFColor() = default;
    aFColor(float r_, float g_, float b_, float a_) : r(r_), g(g_), b(b_), a(a_) {}
    // Each byte of a packed ARGB value divided by 255.
    explicit aFColor(uint32_t argb);

    void ScaleAlpha(float f);
    void ScaleRGB(float f);
    aColor ToColor() const;
};

} // namespace vorn
