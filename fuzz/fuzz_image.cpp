// Picture files as the image loader reads them (PNG, JPEG, BMP, TGA, DDS, and
// JNG through its TGA): any bytes either decode to a well-formed picture within
// the size limit or are refused with a reason, without reading outside the input.
#include "engine/graphics/pictures/ImageDecode.h"

#include <cstddef>
#include <cstdint>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    vorn::DecodedPicture picture;
    std::string reason;
    if (vorn::DecodeImageFile(data, size, picture, reason))
    {
        if (picture.width < 1 || picture.width > vorn::kMaxPictureSide || picture.height < 1 ||
            picture.height > vorn::kMaxPictureSide ||
            picture.argb.size() != static_cast<size_t>(picture.width) * picture.height)
            __builtin_trap();
    }
    else if (picture.width != 0 || picture.height != 0 || !picture.argb.empty())
    {
        __builtin_trap();
    }
    return 0;
}
