#pragma once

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
