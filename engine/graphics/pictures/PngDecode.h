#pragma once

#include "engine/graphics/pictures/ImageDecode.h"

namespace vorn
{

// PNG bytes (any colour type and depth) to ARGB through libpng; the file's own
// transparency (tRNS) becomes alpha.
bool DecodePng(const uint8_t* data, size_t size, IPictureTarget& target, std::string& reason);

} // namespace vorn
