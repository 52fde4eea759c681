#include "engine/graphics/aTextStyle.h"

#include "engine/core/serialize/SerializeStrings.h"
#include "engine/core/serialize/aSerializeUnit.h"

#include <cstring>

namespace vorn
{

namespace
{

// Four bytes, low byte first, whatever the machine's order.
void PSerialize32(aSerialize::aSerializeUnit& unit, uint32_t& value)
{
    uint8_t bytes[4] = {static_cast<uint8_t>(value), static_cast<uint8_t>(value >> 8),
                        static_cast<uint8_t>(value >> 16), static_cast<uint8_t>(value >> 24)};
    unit.SerializeBytes(bytes, 4);
    value = bytes[0] | (uint32_t(bytes[1]) << 8) | (uint32_t(bytes[2]) << 16) | (uint32_t(bytes[3]) << 24);
}

void PSerializeInt(aSerialize::aSerializeUnit& unit, int32_t& value)
{
    uint32_t bits = static_cast<uint32_t>(value);
    PSerialize32(unit, bits);
    value = static_cast<int32_t>(bits);
}

void PSerializeFloat(aSerialize::aSerializeUnit& unit, float& value)
{
    uint32_t bits = 0;
    std::memcpy(&bits, &value, sizeof(bits));
    PSerialize32(unit, bits);
    std::memcpy(&value, &bits, sizeof(bits));
}

void PSerializeBool(aSerialize::aSerializeUnit& unit, bool& value)
{
    uint8_t byte = value ? 1 : 0;
    unit.SerializeBytes(&byte, 1);
    value = byte != 0;
}

} // namespace

const aTextStyle& aTextStyle::PSource(const int32_t bit) const
{
    const aTextStyle* style = this;
    while (style->parent != nullptr && (style->overrides & bit) == 0)
        style = style->parent;
    return *style;
}

aFont* aTextStyle::GetFont() const
{
    return PSource(OVERRIDE_FONT).font;
}

float aTextStyle::GetScale() const
{
    return PSource(OVERRIDE_SCALE).scale;
}

int32_t aTextStyle::GetHorzAlign() const
{
    return PSource(OVERRIDE_HORZ_ALIGN).horzAlign;
}

int32_t aTextStyle::GetVertAlign() const
{
    return PSource(OVERRIDE_VERT_ALIGN).vertAlign;
}

float aTextStyle::GetLineSpacing() const
{
    return PSource(OVERRIDE_LINE_SPACING).lineSpacing;
}

float aTextStyle::GetCharSpacing() const
{
    return PSource(OVERRIDE_CHAR_SPACING).charSpacing;
}

aColor aTextStyle::GetColor() const
{
    return PSource(OVERRIDE_COLOR).color;
}

bool aTextStyle::GetForceIntXY() const
{
    return PSource(OVERRIDE_FORCE_INT_XY).forceIntXY;
}

bool aTextStyle::GetWordWrap() const
{
    return PSource(OVERRIDE_WORD_WRAP).wordWrap;
}

void aTextStyle::Serialize(aSerialize::aSerializeUnit& unit)
{
    aSerialize::SerializeString(unit, fontName);
    PSerializeInt(unit, overrides);
    PSerializeFloat(unit, scale);
    PSerializeInt(unit, horzAlign);
    PSerializeInt(unit, vertAlign);
    PSerializeFloat(unit, lineSpacing);
    PSerializeFloat(unit, charSpacing);
    PSerialize32(unit, color.argb);
    PSerializeBool(unit, forceIntXY);
    PSerializeBool(unit, wordWrap);
}

} // namespace vorn
