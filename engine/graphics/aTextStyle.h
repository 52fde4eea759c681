#pragma once

#include "engine/core/aColor.h"
#include "engine/graphics/resources/aResHold.h"

#include <cstdint>
#include <string>

namespace vorn
{

class aFont;

namespace aSerialize
{
class aSerializeUnit;
}

// The look of a text, as one link of a chain: a property whose override bit is
// clear comes from the nearest style up the parent chain that sets it; a root
// style answers with its own value. Owners set a property by writing its value
// and setting its bit.
class aTextStyle
{
public:
    enum Override : int32_t
    {
        OVERRIDE_FONT = 0x001,
        OVERRIDE_SCALE = 0x002,
        OVERRIDE_HORZ_ALIGN = 0x004,
        OVERRIDE_VERT_ALIGN = 0x008,
        OVERRIDE_LINE_SPACING = 0x010,
        OVERRIDE_CHAR_SPACING = 0x020,
        OVERRIDE_COLOR = 0x040,
        OVERRIDE_FORCE_INT_XY = 0x080,
        OVERRIDE_WORD_WRAP = 0x100,
    };

    aTextStyle() = default;

    aFont* GetFont() const;
    float GetScale() const;
    int32_t GetHorzAlign() const;
    int32_t GetVertAlign() const;
    float GetLineSpacing() const;
    float GetCharSpacing() const;
    aColor GetColor() const;
    bool GetForceIntXY() const;
    bool GetWordWrap() const;

    // The font name, the bits and the values; the parent and the font pointer
    // are not kept (the owner finds the font again by its name).
    void Serialize(aSerialize::aSerializeUnit& unit);

    std::string fontName;
    int32_t overrides = 0;
    const aTextStyle* parent = nullptr; // not owned
    aResHold<aFont> font;               // held: a deleted group leaves it usable
    float scale = 1.0f;
    int32_t horzAlign = 0;
    int32_t vertAlign = 0;
    float lineSpacing = 0.0f; // added to the font's own
    float charSpacing = 0.0f; // added to the font's own
    aColor color{0xFFFFFFFFu};
    bool forceIntXY = false;
    bool wordWrap = false;

private:
    // The style that answers for the property of bit.
    const aTextStyle& PSource(int32_t bit) const;
};

} // namespace vorn
