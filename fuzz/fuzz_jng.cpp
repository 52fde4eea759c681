// JNG files: any bytes either convert to a well-formed 32-bit TGA of the size
// the file declares or give null, without reading outside the input.
#include "engine/core/ByteOrder.h"
#include "engine/graphics/pictures/aJng2Tga.h"

#include <cstddef>
#include <cstdint>

namespace
{

// Pictures whose declared size alone would spend the fuzzer's memory and time
// budget; the converter takes them (within the engine's picture limits) when
// the JPEG agrees.
constexpr uint64_t MAX_FUZZ_PIXELS = uint64_t{1} << 20;

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size >= 24 && uint64_t{vorn::ReadBE32(data + 16)} * vorn::ReadBE32(data + 20) > MAX_FUZZ_PIXELS)
        return 0;

    vorn::aJng2Tga converter;
    size_t outSize = 1;
    const uint8_t* tga = converter.Processing(data, size, outSize);
    if (tga == nullptr)
    {
        if (outSize != 0)
            __builtin_trap();
        return 0;
    }
    const uint32_t width = vorn::ReadBE32(data + 16);
    const uint32_t height = vorn::ReadBE32(data + 20);
    if (outSize != 18 + uint64_t{width} * height * 4 || tga[2] != 2 || tga[16] != 0x20 || tga[17] != 0x08 ||
        vorn::ReadLE16(tga + 12) != width || vorn::ReadLE16(tga + 14) != height)
        __builtin_trap();
    // The whole buffer is readable: the sanitizer checks its bounds.
    uint8_t sum = 0;
    for (size_t i = 0; i < outSize; ++i)
        sum = static_cast<uint8_t>(sum + tga[i]);
    volatile uint8_t sink = sum;
    (void)sink;
    return 0;
}
