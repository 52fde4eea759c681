// DDS files: any bytes either decode to width x height ARGB pixels within the
// side limit or are refused with a reason, without reading outside the input.
#include "engine/graphics/pictures/DdsDecode.h"

#include <cstddef>
#include <cstdint>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    vorn::DecodedPicture picture;
    std::string reason;
    if (vorn::DecodeDds(data, size, picture, reason))
    {
        if (picture.width < 1 || picture.width > vorn::kMaxPictureSide || picture.height < 1 ||
            picture.height > vorn::kMaxPictureSide ||
            picture.argb.size() != static_cast<size_t>(picture.width) * picture.height)
            __builtin_trap();
    }
    else if (reason.empty() || !picture.argb.empty())
    {
        __builtin_trap();
    }
    return 0;
}
