#pragma once

#include "engine/graphics/pictures/ImageDecode.h"

#include <cstddef>
#include <cstdint>
#include <string>

namespace vorn
{

// Level 0 of a DDS file as ARGB pixels: DXT1 (with its 1-bit alpha blocks),
// DXT2 to DXT5 (the premultiplied kinds keep their stored values), and
// uncompressed RGB files described by channel masks (A8R8G8B8, X8R8G8B8,
// R8G8B8, R5G6B5, A1R5G5B5, A4R4G4B4 ...). False with a short reason, and an
// empty picture, for anything else, for truncated data and for sides over
// kMaxPictureSide.
bool DecodeDds(const uint8_t* data, size_t size, DecodedPicture& out, std::string& reason);
// The same, decoded straight into the target's memory; sizes over
// kMaxPictureBytes are refused before it is asked for.
bool DecodeDds(const uint8_t* data, size_t size, IPictureTarget& target, std::string& reason);

} // namespace vorn
