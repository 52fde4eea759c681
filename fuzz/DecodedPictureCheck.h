#pragma once

#include "engine/graphics/pictures/ImageDecode.h"

#include <cstddef>

// A decoded picture's own promise: a size within the side limit, and one ARGB
// word for every pixel.
inline bool IsWellFormed(const vorn::DecodedPicture& picture)
{
    return picture.width >= 1 && picture.width <= vorn::kMaxPictureSide && picture.height >= 1 &&
           picture.height <= vorn::kMaxPictureSide &&
           picture.argb.size() == static_cast<size_t>(picture.width) * picture.height;
}
