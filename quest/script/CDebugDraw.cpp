/*
 * Helpers shared by the debug overlays: number conversions that cannot overflow, the system font
 * lookup, the common look of the debug list boxes, and the screen size with fallbacks. They keep
 * no state of their own; each call reads the setup or graphics singletons anew.
 */
#include "quest/script/CDebugDraw.h"

#include "engine/core/ClampTo.h"
#include "engine/core/IGraphics.h"
#include "engine/core/TextUtils.h"
#include "engine/graphics/aFont.h"
#include "engine/graphics/aTextStyle.h"
#include "engine/gui/aMCBox.h"
#include "quest/script/CQeSetup.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace qe::DebugDraw
{

// Adding 0.5 and then flooring rounds halves up, negatives included: 2.5 gives 3 and -2.5 gives
// floor(-2.0) = -2. The work is done in double so that the int32 bounds compare exactly; values
// beyond that range, infinities included, come back as its ends.
int32_t RoundHalfUp(const float value)
{
    if (std::isnan(value))
        return 0;
    const double rounded = std::floor(static_cast<double>(value) + 0.5);
    if (rounded <= static_cast<double>(std::numeric_limits<int32_t>::min()))
        return std::numeric_limits<int32_t>::min();
    if (rounded >= static_cast<double>(std::numeric_limits<int32_t>::max()))
        return std::numeric_limits<int32_t>::max();
    return static_cast<int32_t>(rounded);
}

namespace
{

// The value is clamped in float before the cast, since casting an out-of-range float to an integer
// is undefined. The cast then drops the fraction toward zero, so 3.9 gives 3 and -3.9 gives -3.
template <class T> T CutTo(const float value)
{
    if (std::isnan(value))
        return 0;
    const float low = static_cast<float>(std::numeric_limits<T>::min());
    const float high = static_cast<float>(std::numeric_limits<T>::max());
    return static_cast<T>(std::clamp(value, low, high));
}

} // namespace

vorn::Rect ToRect16(const vorn::RectF& rect)
{
    // Position goes to signed 16 bits and size to unsigned, so a negative width or height becomes
    // 0.
    return vorn::Rect(CutTo<int16_t>(rect.x), CutTo<int16_t>(rect.y), CutTo<uint16_t>(rect.w), CutTo<uint16_t>(rect.h));
}

vorn::aFont* GetSystemFont()
{
    const CQeSetup* const setup = CQeSetup::GetInstance();
    return setup != nullptr ? setup->GetSystemFont() : nullptr;
}

bool IsFontUsable(const vorn::aFont* const font)
{
    return font != nullptr && font->GetData() != nullptr;
}

void SetUpList(vorn::Utils::aMCBox& box, const int32_t horzAlign, const uint32_t selectionColor,
               vorn::aFont* const font)
{
    box.SetArea(vorn::Rect(0, 0, vorn::ClampTo<uint16_t>(GetScreenWidth()), 650));
    box.SetLayoutOptions(true, true, horzAlign, vorn::VERT_ALIGN_CENTER);
    box.SetStyle(0x80006A0Au, 0x80E0E0E0u, selectionColor, 2, 4, 16);
    vorn::aTextStyle& style = box.GetTextStyle();
    style.font = font;
    style.color = vorn::aColor(0xFFFFFFFFu);
    style.horzAlign = vorn::HORZ_ALIGN_LEFT;
    style.overrides |= vorn::aTextStyle::OVERRIDE_FONT | vorn::aTextStyle::OVERRIDE_COLOR |
                       vorn::aTextStyle::OVERRIDE_HORZ_ALIGN;
}

void SetListCaption(vorn::Utils::aMCBox& box, const std::string& caption, vorn::aFont* const font)
{
    box.SetCaption(vorn::StringToWString(caption), font, 0x8030E3E5u, 0xFFF0F0F0u, nullptr);
}

void SetOwnColor(vorn::Utils::aMCBox_Item& row, const uint32_t* const color)
{
    vorn::aTextStyle& own = row.GetTextBlock().GetStyle();
    if (color != nullptr)
    {
        own.color = vorn::aColor(*color);
        own.overrides |= vorn::aTextStyle::OVERRIDE_COLOR;
    }
    else
    {
        own.overrides &= ~vorn::aTextStyle::OVERRIDE_COLOR;
    }
    row.ApplyFont();
}

int32_t GetScreenWidth()
{
    const vorn::IGraphics* const graphics = vorn::IGraphics::GetInstance();
    return graphics != nullptr ? graphics->GetScreenRect().w : 1024;
}

int32_t GetScreenHeight()
{
    const vorn::IGraphics* const graphics = vorn::IGraphics::GetInstance();
    return graphics != nullptr ? graphics->GetScreenRect().h : 768;
}

} // namespace qe::DebugDraw
