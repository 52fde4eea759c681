#pragma once

#include "engine/core/Rect.h"

#include <cstdint>
#include <string>

namespace vorn
{
class aFont;
class aTextStyle;
} // namespace vorn

namespace vorn::Utils
{
class aMCBox;
class aMCBox_Item;
} // namespace vorn::Utils

namespace qe::DebugDraw
{

// Round half up, held to the int32 range; NaN gives 0.
int32_t RoundHalfUp(float value);

// Each field truncated and held to its 16-bit range; NaN gives 0.
vorn::Rect ToRect16(const vorn::RectF& rect);

// The quest setup's system font when it has been loaded, else null: the debug
// windows draw nothing without it.
vorn::aFont* GetSystemFont();
bool IsFontUsable(const vorn::aFont* font);

// The look of the debug lists: an auto-sized box in the top 650 pixels of the
// screen, vertically centred, rows of the font in white, left-aligned.
void SetUpList(vorn::Utils::aMCBox& box, int32_t horzAlign, uint32_t selectionColor, vorn::aFont* font);
void SetListCaption(vorn::Utils::aMCBox& box, const std::string& caption, vorn::aFont* font);

// Gives the row its own text colour, or (null) lets it take the box's again.
void SetOwnColor(vorn::Utils::aMCBox_Item& row, const uint32_t* color);

// The game screen's width (1024 without a graphics server).
int32_t GetScreenWidth();
int32_t GetScreenHeight();

} // namespace qe::DebugDraw
