#pragma once

#include "platform/gfx/DeviceTypes.h"

#include <cstdint>
#include <string>
#include <vector>

namespace vorn::platform::gfx
{

// A 24-bit, bottom-up BMP file of ARGB pixels given top row first (pitch in
// pixels); alpha is dropped.
std::vector<uint8_t> EncodeBmp24(const uint32_t* argb, uint32_t width, uint32_t height, uint32_t pitch);

// Writes it to a file (replacing one of the same name). Fail when the file
// cannot be written, InvalidCall for an empty picture.
Result SaveBmp24(const std::wstring& path, const uint32_t* argb, uint32_t width, uint32_t height,
                 uint32_t pitch);

} // namespace vorn::platform::gfx
