#pragma once

#include "engine/core/Rect.h"
#include "engine/core/aColor.h"

#include <cstdint>
#include <string>

namespace vorn
{
class aFont;
class aTextStyle;
} // namespace vorn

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

// The rows of the debug lists: the font, white, left-aligned.
void SetRowStyle(vorn::aTextStyle& style, vorn::aFont* font);

// The game screen's width (1024 without a graphics server).
int32_t GetScreenWidth();
int32_t GetScreenHeight();

} // namespace qe::DebugDraw
