// Picture headers as a load is charged by them: any bytes either state sides
// within the picture limits or none, without reading outside the input; and
// bytes the image loader decodes state the sides it decodes, so that no
// picture is decoded past what was paid for.
#include "engine/graphics/pictures/ImageDecode.h"

#include <cstddef>
#include <cstdint>
#include <string>

namespace
{

// Decoding pictures whose stated size alone would spend the fuzzer's time is
// left to fuzz_image; their sides are still checked against the limits.
constexpr uint64_t MAX_FUZZ_PIXELS = uint64_t{1} << 20;

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    uint32_t width = 1, height = 1;
    const bool stated = vorn::StatedImageSize(data, size, width, height);
    if (stated != (width != 0 && height != 0) || !vorn::PictureSizeRefusal(width, height).empty() != !stated)
        __builtin_trap();
    // A load is sized by the file's first bytes: where the whole file states
    // sides, those state the same, or none (the whole file is then read).
    uint32_t firstWidth = 0, firstHeight = 0;
    if (stated && size > 1 && vorn::StatedImageSize(data, size / 2, firstWidth, firstHeight, size) &&
        (firstWidth != width || firstHeight != height))
        __builtin_trap();
    if (uint64_t{width} * height > MAX_FUZZ_PIXELS)
        return 0;
    vorn::DecodedPicture picture;
    std::string reason;
    if (vorn::DecodeImageFile(data, size, picture, reason) && (picture.width != width || picture.height != height))
        __builtin_trap();
    return 0;
}
