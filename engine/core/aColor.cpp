/*
 * Converts colours between a packed ARGB word and float components. Each float is scaled by 255
 * and passed through TruncatedByte, so 0.5 gives 127 and values out of range wrap. Byte
 * arithmetic, as in Modulate, rounds down.
 */
#include "engine/core/aColor.h"

#include "engine/core/TextUtils.h"

namespace vorn
{

namespace
{

// The low 8 bits of a float truncated toward zero. A value outside the 32-bit
// range (or NaN) converts like the processor's invalid-conversion result,
// whose low byte is 0, instead of being undefined.
uint32_t TruncatedByte(float value)
{
    // The negated test also rejects NaN, since every comparison with NaN is false.
    if (!(value > -2147483648.0f && value < 2147483648.0f))
        return 0;
    // For example 1.1 * 255 = 280.5 becomes 280, and 280 & 0xFF = 24. Also -0.5 * 255 = -127.5
    // becomes -127, whose low byte is 129.
    return static_cast<uint32_t>(static_cast<int32_t>(value)) & 0xFFu;
}

// The product is at most 65025, so it cannot overflow. For example, 200 * 128 / 255 = 100, the
// fraction being dropped.
uint32_t ModulatedByte(uint32_t c, uint32_t o) { return (c & 0xFFu) * (o & 0xFFu) / 255u; }

} // namespace

aColor::aColor(float a, float r, float g, float b)
    : argb((TruncatedByte(a * 255.0f) << 24) | (TruncatedByte(r * 255.0f) << 16) |
           (TruncatedByte(g * 255.0f) << 8) | TruncatedByte(b * 255.0f))
{
}

void aColor::SetRed(uint8_t v) { argb = (argb & 0xFF00FFFFu) | (uint32_t(v) << 16); }
void aColor::SetGreen(uint8_t v) { argb = (argb & 0xFFFF00FFu) | (uint32_t(v) << 8); }
void aColor::SetBlue(uint8_t v) { argb = (argb & 0xFFFFFF00u) | uint32_t(v); }

void aColor::SetAlpha(float f) { argb = (argb & 0x00FFFFFFu) | (TruncatedByte(f * 255.0f) << 24); }

void aColor::Modulate(const aColor& o, bool withAlpha)
{
    // Without withAlpha the colour keeps its own alpha untouched.
    const uint32_t alpha = withAlpha ? ModulatedByte(argb >> 24, o.argb >> 24) : (argb >> 24);
    argb = (alpha << 24) | (ModulatedByte(argb >> 16, o.argb >> 16) << 16) |
           (ModulatedByte(argb >> 8, o.argb >> 8) << 8) | ModulatedByte(argb, o.argb);
}

void aColor::ScaleAlpha(float f)
{
    // For example, f = 0.5 on alpha 255 gives 127.5, which truncates to 127.
    argb = (argb & 0x00FFFFFFu) | (TruncatedByte(f * static_cast<float>(GetAlpha())) << 24);
}

void aColor::ImportFrom16Bit565(uint16_t c)
{
    // Each field is stretched so that its maximum maps to 255. For example, red 16 gives 16 * 255
    // / 31 = 131.
    const uint32_t red = ((c >> 11) & 31u) * 255u / 31u;
    const uint32_t green = ((c >> 5) & 63u) * 255u / 63u;
    const uint32_t blue = (c & 31u) * 255u / 31u;
    argb = 0xFF000000u | (red << 16) | (green << 8) | blue;
}

std::string aColor::ToHexString() const { return UIntToHexString(argb); }

// Alpha needs no mask, because the shift by 24 already leaves 0 to 255.
aFColor::aFColor(uint32_t argb)
    : r(static_cast<float>((argb >> 16) & 0xFFu) / 255.0f), g(static_cast<float>((argb >> 8) & 0xFFu) / 255.0f),
      b(static_cast<float>(argb & 0xFFu) / 255.0f), a(static_cast<float>(argb >> 24) / 255.0f)
{
}

void aFColor::ScaleAlpha(float f) { a *= f; }

void aFColor::ScaleRGB(float f)
{
    r *= f;
    g *= f;
    b *= f;
}

aColor aFColor::ToColor() const { return aColor(a, r, g, b); }

} // namespace vorn
