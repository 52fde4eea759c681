#pragma once

#include <cstdint>

namespace vorn::platform
{

// The engine's key code (KeyCodes.h) of an SDL scancode; 0 for a key the
// engine has no code for and for values outside SDL's range.
uint8_t KeyCodeFromScancode(int scancode);

} // namespace vorn::platform
