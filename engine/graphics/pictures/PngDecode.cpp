#include "engine/graphics/pictures/PngDecode.h"

#include <png.h>

namespace vorn
{

namespace
{

// Deflate never expands more than about 1032 to 1, so a header that claims more
// rows than its bytes could hold is refused before the picture is allocated.
constexpr uint64_t kMaxInflateRatio = 1032;
constexpr uint64_t kInflateSlack = 4096;

struct PImageGuard
{
    png_image* image;
    ~PImageGuard() { png_image_free(image); }
};

} // namespace

bool DecodePng(const uint8_t* data, size_t size, IPictureTarget& target, std::string& reason)
{
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    const PImageGuard guard{&image};
    if (png_image_begin_read_from_memory(&image, data, size) == 0)
    {
        reason = std::string("PNG: ") + image.message;
        return false;
    }
    const uint32_t width = image.width, height = image.height;
    const std::string refusal = PictureSizeRefusal(width, height);
    if (!refusal.empty())
    {
        reason = "PNG: " + refusal;
        return false;
    }
    // At least one bit per pixel and one filter byte per row.
    const uint64_t packed = uint64_t(height) * (1 + (uint64_t(width) + 7) / 8);
    if (packed > uint64_t(size) * kMaxInflateRatio + kInflateSlack)
    {
        reason = "PNG: size larger than the data can hold";
        return false;
    }

    uint32_t pitch = 0;
    uint32_t* const pixels = target.Reserve(width, height, pitch);
    if (pixels == nullptr)
    {
        reason = "PNG: out of memory";
        return false;
    }
    // BGRA bytes are ARGB words on a little-endian machine; the stride counts
    // one-byte components.
    image.format = PNG_FORMAT_BGRA;
    if (png_image_finish_read(&image, nullptr, pixels, png_int_32(pitch * 4), nullptr) == 0)
    {
        reason = std::string("PNG: ") + image.message;
        return false;
    }
    return true;
}

} // namespace vorn
