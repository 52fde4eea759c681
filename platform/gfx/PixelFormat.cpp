/*
 * Converts single pixels between a 32-bit ARGB word and the byte layouts of the colour formats
 * textures are stored in, and maps a requested format to the one it is stored in. BytesPerPixel is
 * the one table of supported formats, and IsColorFormat and StoredFormat both derive from it, so a
 * format it gives 0 for can be neither stored nor packed.
 */
#include "platform/gfx/PixelFormat.h"

#include <cstring>

namespace vorn::platform::gfx
{

uint32_t BytesPerPixel(Format format)
{
    switch (format)
    {
    case Format::A8R8G8B8:
    case Format::X8R8G8B8:
        return 4;
    case Format::R8G8B8:
        return 3;
    case Format::R5G6B5:
    case Format::X1R5G5B5:
    case Format::A1R5G5B5:
    case Format::A4R4G4B4:
        return 2;
    default:
        return 0;
    }
}

bool IsColorFormat(Format format)
{
    return BytesPerPixel(format) != 0;
}

// Block-compressed requests are kept decompressed as A8R8G8B8; any other format the size table
// lacks, such as a depth format, maps to Unknown.
Format StoredFormat(Format requested)
{
    switch (requested)
    {
    case Format::DXT1:
    case Format::DXT2:
    case Format::DXT3:
    case Format::DXT4:
    case Format::DXT5:
        return Format::A8R8G8B8;
    default:
        return IsColorFormat(requested) ? requested : Format::Unknown;
    }
}

void PackPixel(Format format, uint32_t argb, uint8_t* out)
{
    // Each packed case keeps the top bits of a channel, so red 0xFF becomes 31 in a 5-bit field.
    const uint32_t a = argb >> 24, r = (argb >> 16) & 0xFF, g = (argb >> 8) & 0xFF, b = argb & 0xFF;
    uint16_t packed = 0;
    switch (format)
    {
    case Format::A8R8G8B8:
    case Format::X8R8G8B8:
        std::memcpy(out, &argb, 4);
        return;
    case Format::R8G8B8:
        out[0] = uint8_t(b);
        out[1] = uint8_t(g);
        out[2] = uint8_t(r);
        return;
    case Format::R5G6B5:
        packed = uint16_t(((r >> 3) << 11) | ((g >> 2) << 5) | (b >> 3));
        break;
    case Format::X1R5G5B5:
        packed = uint16_t(0x8000 | ((r >> 3) << 10) | ((g >> 3) << 5) | (b >> 3));
        break;
    case Format::A1R5G5B5:
        // Alpha keeps one bit: 0x80 and above set it, anything lower clears it.
        packed = uint16_t(((a >> 7) << 15) | ((r >> 3) << 10) | ((g >> 3) << 5) | (b >> 3));
        break;
    case Format::A4R4G4B4:
        packed = uint16_t(((a >> 4) << 12) | ((r >> 4) << 8) | ((g >> 4) << 4) | (b >> 4));
        break;
    default:
        return;
    }
    std::memcpy(out, &packed, 2);
}

uint32_t UnpackPixel(Format format, const uint8_t* in)
{
    uint32_t value = 0;
    uint16_t packed = 0;
    switch (format)
    {
    case Format::A8R8G8B8:
        std::memcpy(&value, in, 4);
        return value;
    case Format::X8R8G8B8:
        std::memcpy(&value, in, 4);
        return value | 0xFF000000u;
    case Format::R8G8B8:
        return 0xFF000000u | (uint32_t(in[2]) << 16) | (uint32_t(in[1]) << 8) | in[0];
    default:
        break;
    }
    // Every format that reaches this point is 16 bits wide, so the two bytes are read once for all
    // of them.
    std::memcpy(&packed, in, 2);
    switch (format)
    {
    // Fields move to the top of their byte with the low bits zero, so white (0xFFFFFFFF) packed as
    // R5G6B5 is 0xFFFF, which unpacks to 0xFFF8FCF8.
    case Format::R5G6B5:
        return 0xFF000000u | (uint32_t((packed >> 11) & 0x1F) << 19) | (uint32_t((packed >> 5) & 0x3F) << 10) |
               (uint32_t(packed & 0x1F) << 3);
    case Format::X1R5G5B5:
    case Format::A1R5G5B5:
    {
        // X1R5G5B5 is always opaque; A1R5G5B5 gives full or zero alpha from its top bit.
        const uint32_t alpha = (format == Format::X1R5G5B5 || (packed & 0x8000) != 0) ? 0xFF000000u : 0;
        return alpha | (uint32_t((packed >> 10) & 0x1F) << 19) | (uint32_t((packed >> 5) & 0x1F) << 11) |
               (uint32_t(packed & 0x1F) << 3);
    }
    case Format::A4R4G4B4:
        return (uint32_t((packed >> 12) & 0xF) << 28) | (uint32_t((packed >> 8) & 0xF) << 20) |
               (uint32_t((packed >> 4) & 0xF) << 12) | (uint32_t(packed & 0xF) << 4);
    default:
        return 0;
    }
}

} // namespace vorn::platform::gfx
