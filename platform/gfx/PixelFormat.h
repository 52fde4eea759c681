#pragma once

#include "platform/gfx/DeviceTypes.h"

#include <cstdint>

// Texel packing of the colour formats textures are kept in.
namespace vorn::platform::gfx
{

// Bytes per pixel of a format textures can be kept in; 0 for the others.
uint32_t BytesPerPixel(Format format);
// Whether a colour texture can be kept in the format (depth formats and the
// block-compressed ones cannot).
bool IsColorFormat(Format format);
// What a texture asked for in the format is kept in.
Format StoredFormat(Format requested);

// One ARGB pixel packed into the format (fewer bits keep the high bits).
void PackPixel(Format format, uint32_t argb, uint8_t* out);
// One pixel of the format as ARGB: a channel of n bits becomes its value
// shifted to the top of the byte, low bits zero; formats without alpha give 0xFF.
uint32_t UnpackPixel(Format format, const uint8_t* in);

} // namespace vorn::platform::gfx
