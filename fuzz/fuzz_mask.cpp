// Mask files as the loader reads them: any bytes either give a mask of sane
// size whose bits fill exactly its area, or are refused with the outputs untouched.
#include "engine/graphics/pictures/aMask.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    vorn::aMask::BitSet bits;
    uint32_t width = 0;
    uint32_t height = 0;
    if (!vorn::aMask::Decode(data, size, bits, width, height))
    {
        if (!bits.empty() || width != 0 || height != 0)
            __builtin_trap();
        return 0;
    }
    if (width < 1 || width > vorn::aMask::MAX_SIDE || height < 1 || height > vorn::aMask::MAX_SIDE)
        __builtin_trap();
    const uint64_t count = static_cast<uint64_t>(width) * height;
    if (bits.size() != (count + 63) / 64)
        __builtin_trap();
    // No bit beyond the area is set.
    if (count % 64 != 0 && (bits.back() >> (count % 64)) != 0)
        __builtin_trap();
    return 0;
}
