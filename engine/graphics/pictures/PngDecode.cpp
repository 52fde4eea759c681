#include "engine/graphics/pictures/PngDecode.h"

#include <png.h>

#include <cstring>
#include <vector>

namespace vorn
{

namespace
{

// Deflate never expands more than about 1032 to 1, so a header that claims more
// rows than its bytes could hold is refused before the picture is allocated.
constexpr uint64_t kMaxInflateRatio = 1032;
constexpr uint64_t kInflateSlack = 4096;

// Text chunks are of no use to a picture, but libpng inflates and keeps every
// compressed one, up to 8 MB apiece: a file of a few MB listing a thousand
// would take gigabytes. A file that has any is read without them.
bool PIsText(const uint8_t* type)
{
    return (type[0] == 'z' || type[0] == 'i' || type[0] == 't') && type[1] == 'T' && type[2] == 'X' &&
           type[3] == 't';
}

uint32_t PReadBE32(const uint8_t* p)
{
    return uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | p[3];
}

// The file without its text chunks; empty when it has none. Chunks that run
// past the end are kept as they stand, for libpng to refuse.
std::vector<uint8_t> PWithoutText(const uint8_t* data, size_t size)
{
    constexpr size_t kSignature = 8, kOverhead = 12;
    std::vector<uint8_t> kept;
    for (int pass = 0; pass < 2; ++pass)
    {
        size_t at = kSignature;
        bool found = false;
        while (size >= at && size - at >= kOverhead && PReadBE32(data + at) <= size - at - kOverhead)
        {
            const size_t chunk = kOverhead + PReadBE32(data + at);
            if (PIsText(data + at + 4))
                found = true;
            else if (pass == 1)
                kept.insert(kept.end(), data + at, data + at + chunk);
            at += chunk;
        }
        if (pass == 0 && !found)
            return kept;
        if (pass == 1 && size > at)
            kept.insert(kept.end(), data + at, data + size);
        if (pass == 0)
            kept.assign(data, data + kSignature);
    }
    return kept;
}

struct PImageGuard
{
    png_image* image;
    ~PImageGuard() { png_image_free(image); }
};

} // namespace

bool ReadPngHeader(const uint8_t* data, size_t size, PngHeader& header)
{
    header = PngHeader();
    constexpr size_t kSignature = 8, kOverhead = 12, kIhdr = 13;
    if (data == nullptr || size < kSignature || png_sig_cmp(data, 0, kSignature) != 0)
        return false;
    // The decoder passes over ancillary chunks it does not know (a lower-case
    // first letter) before the header: so does this reader, whatever they are.
    size_t at = kSignature;
    while (size - at >= kOverhead && (data[at + 4] & 0x20) != 0 && PReadBE32(data + at) <= size - at - kOverhead)
        at += kOverhead + PReadBE32(data + at);
    if (size - at < kOverhead + kIhdr || PReadBE32(data + at) != kIhdr || std::memcmp(data + at + 4, "IHDR", 4) != 0)
        return false;
    const uint8_t* const fields = data + at + 8;
    header.width = PReadBE32(fields);
    header.height = PReadBE32(fields + 4);
    header.bitDepth = fields[8];
    header.colourType = fields[9];
    if (header.width == 0 || header.height == 0 || header.width > PNG_UINT_31_MAX || header.height > PNG_UINT_31_MAX)
    {
        header = PngHeader();
        return false;
    }
    return true;
}

bool PngFitsItsBytes(const uint32_t width, const uint32_t height, const uint64_t fileBytes)
{
    // At least one bit per pixel and one filter byte per row.
    const uint64_t packed = uint64_t(height) * (1 + (uint64_t(width) + 7) / 8);
    return packed <= fileBytes * kMaxInflateRatio + kInflateSlack;
}

bool DecodePng(const uint8_t* data, size_t size, IPictureTarget& target, std::string& reason)
{
    const std::vector<uint8_t> withoutText = size > 8 ? PWithoutText(data, size) : std::vector<uint8_t>();
    if (!withoutText.empty())
    {
        data = withoutText.data();
        size = withoutText.size();
    }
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
    if (!PngFitsItsBytes(width, height, size))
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
