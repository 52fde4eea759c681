// Picture files as the image loader reads them (PNG, JPEG, BMP, TGA, DDS, and
// JNG through its TGA): any bytes either decode to a well-formed picture within
// the size limit or are refused with a reason, without reading outside the input.
#include "engine/graphics/pictures/ImageDecode.h"
#include "fuzz/DecodedPictureCheck.h"

#include <cstddef>
#include <cstdint>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    vorn::DecodedPicture picture;
    std::string reason;
    if (vorn::DecodeImageFile(data, size, picture, reason))
    {
        if (!IsWellFormed(picture))
            __builtin_trap();
    }
    else if (picture.width != 0 || picture.height != 0 || !picture.argb.empty())
    {
        __builtin_trap();
    }
    return 0;
}
