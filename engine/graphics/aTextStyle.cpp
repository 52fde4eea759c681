/*
 * Resolves text properties through a chain of styles and serializes a style's own fields. Each
 * getter asks PSource which style answers for its bit and then reads that style's field.
 */
#include "engine/graphics/aTextStyle.h"

#include "engine/core/serialize/SerializeStrings.h"
#include "engine/core/serialize/SerializeValues.h"

namespace vorn
{

const aTextStyle& aTextStyle::PSource(const int32_t bit) const
{
    const aTextStyle* style = this;
    // The walk climbs until a style sets the bit or has no parent, and a root answers with its own
    // field even when its bit is clear. Example: if the own record lacks OVERRIDE_SCALE and its
    // parent sets it, the parent's scale is used.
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
    // The fields run in a fixed order, and the colour is kept as one packed ARGB integer.
    aSerialize::SerializeString(unit, fontName);
    aSerialize::SerializeInteger(unit, overrides);
    aSerialize::SerializeFloat(unit, scale);
    aSerialize::SerializeInteger(unit, horzAlign);
    aSerialize::SerializeInteger(unit, vertAlign);
    aSerialize::SerializeFloat(unit, lineSpacing);
    aSerialize::SerializeFloat(unit, charSpacing);
    aSerialize::SerializeInteger(unit, color.argb);
    aSerialize::SerializeBool(unit, forceIntXY);
    aSerialize::SerializeBool(unit, wordWrap);
}

} // namespace vorn
