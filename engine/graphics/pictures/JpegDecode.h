#pragma once

#include "engine/graphics/pictures/ImageDecode.h"

namespace vorn
{

// Baseline or progressive JPEG bytes (grey or colour) to opaque ARGB through
// libjpeg; a damaged stream is refused, never half read.
bool DecodeJpeg(const uint8_t* data, size_t size, IPictureTarget& target, std::string& reason);

} // namespace vorn
