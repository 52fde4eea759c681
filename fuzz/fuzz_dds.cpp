// DDS files: any bytes either decode to width x height ARGB pixels within the
// side limit or are refused with a reason, without reading outside the input.
#include "engine/graphics/pictures/DdsDecode.h"
#include "fuzz/DecodedPictureCheck.h"

#include <cstddef>
#include <cstdint>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    vorn::DecodedPicture picture;
    std::string reason;
    if (vorn::DecodeDds(data, size, picture, reason))
    {
        if (!IsWellFormed(picture))
            __builtin_trap();
    }
    else if (reason.empty() || !picture.argb.empty())
    {
        __builtin_trap();
    }
    return 0;
}
