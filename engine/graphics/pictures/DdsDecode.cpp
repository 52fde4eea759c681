/*
 * Decodes an in-memory DDS picture into 32-bit ARGB pixels in a target's buffer. The checks run in
 * order: magic, header sizes, picture size and size limit. Then either DXT1–DXT5 block decoding or
 * uncompressed RGB mask decoding is chosen. Each decoder checks the data length before reserving
 * the target's memory, so truncated data is refused without a request for memory. A failure
 * returns false with a short reason, and the DecodedPicture overload resets its output.
 */
#include "engine/graphics/pictures/DdsDecode.h"

#include "engine/core/ByteOrder.h"

#include <cstring>
#include <new>

namespace vorn
{

namespace
{

constexpr size_t MAGIC_SIZE = 4;
constexpr uint32_t HEADER_SIZE = 124;
constexpr uint32_t PIXEL_FORMAT_SIZE = 32;
// Pixel data follows the 4-byte magic and the 124-byte header, so it starts at byte 128.
constexpr size_t DATA_OFFSET = MAGIC_SIZE + HEADER_SIZE;

// Offsets from the start of the file.
constexpr size_t HEADER_SIZE_AT = 4;
// These offsets include the magic, so each is 4 more than the field's place within the header.
constexpr size_t HEIGHT_AT = 12;
constexpr size_t WIDTH_AT = 16;
constexpr size_t FORMAT_SIZE_AT = 76;
constexpr size_t FORMAT_FLAGS_AT = 80;
constexpr size_t FOURCC_AT = 84;
constexpr size_t BIT_COUNT_AT = 88;
constexpr size_t RED_MASK_AT = 92;
constexpr size_t GREEN_MASK_AT = 96;
constexpr size_t BLUE_MASK_AT = 100;
constexpr size_t ALPHA_MASK_AT = 104;

constexpr uint32_t FLAG_ALPHA_PIXELS = 0x1;
constexpr uint32_t FLAG_FOURCC = 0x4;
constexpr uint32_t FLAG_RGB = 0x40;

constexpr uint32_t PFourCc(char a, char b, char c, char d)
{
    // Puts the first character in the low byte, matching the little-endian read of the FOURCC
    // field.
    return static_cast<uint32_t>(static_cast<uint8_t>(a)) |
           (static_cast<uint32_t>(static_cast<uint8_t>(b)) << 8) |
           (static_cast<uint32_t>(static_cast<uint8_t>(c)) << 16) |
           (static_cast<uint32_t>(static_cast<uint8_t>(d)) << 24);
}

uint32_t PArgb(uint32_t a, uint32_t r, uint32_t g, uint32_t b)
{
    // Each channel must already be below 256; nothing masks it.
    return (a << 24) | (r << 16) | (g << 8) | b;
}

enum class PBlockAlpha
{
    None,     // DXT1
    Explicit, // DXT2, DXT3: 4 bits per pixel
    Ramp      // DXT4, DXT5: two ends and 3-bit indices
};

// The colour half of a block: four ARGB colours and 2-bit indices, row by row.
// DXT1 blocks whose first colour is not above the second have three colours
// and transparent black; the other kinds always use four.
void PColourBlock(const uint8_t* block, bool dxt1, uint32_t (&pixels)[16])
{
    const uint16_t c0 = ReadLE16(block);
    const uint16_t c1 = ReadLE16(block + 2);
    uint32_t r[4];
    uint32_t g[4];
    uint32_t b[4];
    uint32_t a[4] = {255, 255, 255, 255};
    const uint16_t ends[2] = {c0, c1};
    for (int i = 0; i < 2; ++i)
    {
        const uint32_t r5 = (ends[i] >> 11) & 0x1F;
        const uint32_t g6 = (ends[i] >> 5) & 0x3F;
        const uint32_t b5 = ends[i] & 0x1F;
        // Each end colour is 5:6:5, and the top bits are repeated into the low bits so the full
        // range maps onto 0..255. Example: r5 = 31 gives 248 | 7 = 255, and r5 = 16 gives 128 | 4
        // = 132.
        r[i] = (r5 << 3) | (r5 >> 2);
        g[i] = (g6 << 2) | (g6 >> 4);
        b[i] = (b5 << 3) | (b5 >> 2);
    }
    // Four-colour mode adds the two rounded thirds between the ends. Example: r0 = 255 and r1 = 0
    // give 170 and 85.
    if (!dxt1 || c0 > c1)
    {
        r[2] = (2 * r[0] + r[1] + 1) / 3;
        g[2] = (2 * g[0] + g[1] + 1) / 3;
        b[2] = (2 * b[0] + b[1] + 1) / 3;
        r[3] = (r[0] + 2 * r[1] + 1) / 3;
        g[3] = (g[0] + 2 * g[1] + 1) / 3;
        b[3] = (b[0] + 2 * b[1] + 1) / 3;
    }
    else
    {
        // Three-colour mode puts the rounded midpoint at index 2 and makes index 3 transparent
        // black.
        r[2] = (r[0] + r[1] + 1) / 2;
        g[2] = (g[0] + g[1] + 1) / 2;
        b[2] = (b[0] + b[1] + 1) / 2;
        r[3] = g[3] = b[3] = a[3] = 0;
    }
    const uint32_t indices = ReadLE32(block + 4);
    for (int i = 0; i < 16; ++i)
    {
        // Pixel i takes bits 2i and 2i+1, so the top-left pixel is in the lowest bits and each row
        // holds four pixels.
        const uint32_t index = (indices >> (2 * i)) & 3;
        pixels[i] = PArgb(a[index], r[index], g[index], b[index]);
    }
}

void PExplicitAlpha(const uint8_t* block, uint32_t (&pixels)[16])
{
    for (int i = 0; i < 16; ++i)
    {
        // Two pixels share a byte, with the even pixel in the low nibble. Multiplying by 17
        // spreads 0..15 over 0..255, since 15 × 17 = 255.
        const uint32_t nibble = (block[i / 2] >> (4 * (i % 2))) & 0xF;
        pixels[i] = (pixels[i] & 0x00FFFFFF) | ((nibble * 17) << 24);
    }
}

// Two end values; eight steps between them, or six and then 0 and 255.
void PRampAlpha(const uint8_t* block, uint32_t (&pixels)[16])
{
    const uint32_t a0 = block[0];
    const uint32_t a1 = block[1];
    uint32_t values[8] = {a0, a1};
    // Example with a0 = 255 and a1 = 0: the six inner steps are 219, 182, 146, 109, 73 and 36.
    if (a0 > a1)
    {
        for (uint32_t i = 1; i < 7; ++i)
            values[i + 1] = ((7 - i) * a0 + i * a1 + 3) / 7;
    }
    else
    {
        for (uint32_t i = 1; i < 5; ++i)
            values[i + 1] = ((5 - i) * a0 + i * a1 + 2) / 5;
        values[6] = 0;
        values[7] = 255;
    }
    // 48 bits hold sixteen 3-bit indices, with the lowest bits first.
    const uint64_t indices = ReadLEBytes(block + 2, 6);
    for (int i = 0; i < 16; ++i)
    {
        const uint32_t index = static_cast<uint32_t>(indices >> (3 * i)) & 7;
        pixels[i] = (pixels[i] & 0x00FFFFFF) | (values[index] << 24);
    }
}

// Asks the target for the picture's memory; null with a reason when refused.
uint32_t* PReserve(IPictureTarget& target, uint32_t width, uint32_t height, uint32_t& pitch, std::string& reason)
{
    uint32_t* const pixels = target.Reserve(width, height, pitch);
    if (pixels == nullptr)
        reason = "not enough memory for the DDS picture";
    return pixels;
}

bool PDecodeBlocks(const uint8_t* data, size_t size, uint32_t width, uint32_t height, PBlockAlpha alpha,
                   IPictureTarget& target, std::string& reason)
{
    const size_t blockBytes = alpha == PBlockAlpha::None ? 8 : 16;
    // Each side is rounded up to whole 4 × 4 blocks. Example: a 10 × 6 picture has 3 × 2 blocks,
    // which is 48 bytes for DXT1 or 96 for DXT5.
    const size_t blocksWide = (static_cast<size_t>(width) + 3) / 4;
    const size_t blocksHigh = (static_cast<size_t>(height) + 3) / 4;
    if (blocksWide * blocksHigh * blockBytes > size)
    {
        reason = "truncated DDS data";
        return false;
    }
    uint32_t pitch = 0;
    uint32_t* const out = PReserve(target, width, height, pitch, reason);
    if (out == nullptr)
        return false;
    uint32_t pixels[16];
    const uint8_t* block = data;
    for (size_t by = 0; by < blocksHigh; ++by)
    {
        for (size_t bx = 0; bx < blocksWide; ++bx, block += blockBytes)
        {
            // Alpha blocks hold 8 alpha bytes before the 8 colour bytes. The colour is decoded
            // first because the alpha passes replace only the top byte. Only DXT1 may use the
            // three-colour mode.
            const uint8_t* const colour = alpha == PBlockAlpha::None ? block : block + 8;
            PColourBlock(colour, alpha == PBlockAlpha::None, pixels);
            if (alpha == PBlockAlpha::Explicit)
                PExplicitAlpha(block, pixels);
            else if (alpha == PBlockAlpha::Ramp)
                PRampAlpha(block, pixels);
            // Blocks on the right and bottom edges reach past the picture.
            for (size_t py = 0; py < 4 && by * 4 + py < height; ++py)
            {
                for (size_t px = 0; px < 4 && bx * 4 + px < width; ++px)
                    out[(by * 4 + py) * pitch + bx * 4 + px] = pixels[py * 4 + px];
            }
        }
    }
    return true;
}

// One channel of an uncompressed pixel: its mask, shifted down, scaled to 8 bits.
struct PChannel
{
    uint32_t mask = 0;
    uint32_t shift = 0;
    uint32_t max = 0;

    explicit PChannel(uint32_t channelMask) : mask(channelMask)
    {
        if (mask == 0)
            return;
        // shift is the lowest set bit and max is the mask shifted down; for example, mask 0xF800
        // gives shift 11 and max 31.
        while (((mask >> shift) & 1) == 0)
            ++shift;
        max = mask >> shift;
    }

    uint32_t Value(uint32_t pixel) const
    {
        const uint32_t raw = (pixel & mask) >> shift;
        // Called only with a non-zero mask, since max is 0 otherwise. Rounded scaling: raw 16 with
        // max 31 gives (4080 + 15) / 31 = 132.
        return static_cast<uint32_t>((uint64_t{raw} * 255 + max / 2) / max);
    }
};

bool PDecodeMasked(const uint8_t* data, size_t size, uint32_t width, uint32_t height, uint32_t formatFlags,
                   const uint8_t* header, IPictureTarget& target, std::string& reason)
{
    const uint32_t bitCount = ReadLE32(header + BIT_COUNT_AT);
    if (bitCount != 16 && bitCount != 24 && bitCount != 32)
    {
        reason = "unsupported DDS pixel size";
        return false;
    }
    const PChannel red(ReadLE32(header + RED_MASK_AT));
    const PChannel green(ReadLE32(header + GREEN_MASK_AT));
    const PChannel blue(ReadLE32(header + BLUE_MASK_AT));
    // Alpha is used only when the alpha-pixels flag is set; otherwise every pixel gets 255.
    const PChannel alpha((formatFlags & FLAG_ALPHA_PIXELS) != 0 ? ReadLE32(header + ALPHA_MASK_AT) : 0);
    if (red.mask == 0 || green.mask == 0 || blue.mask == 0)
    {
        reason = "unsupported DDS pixel format";
        return false;
    }

    const size_t pixelBytes = bitCount / 8;
    // Rows are packed with no padding, so a 24-bit picture 10 pixels wide has 30-byte rows.
    const size_t rowBytes = static_cast<size_t>(width) * pixelBytes;
    if (rowBytes * height > size)
    {
        reason = "truncated DDS data";
        return false;
    }
    uint32_t pitch = 0;
    uint32_t* const out = PReserve(target, width, height, pitch, reason);
    if (out == nullptr)
        return false;
    for (size_t y = 0; y < height; ++y)
    {
        const uint8_t* p = data + y * rowBytes;
        for (size_t x = 0; x < width; ++x, p += pixelBytes)
        {
            // Reading exactly pixelBytes little-endian bytes lets a 24-bit pixel be read without
            // touching a fourth byte.
            const auto pixel = static_cast<uint32_t>(ReadLEBytes(p, pixelBytes));
            const uint32_t a = alpha.mask != 0 ? alpha.Value(pixel) : 255;
            out[y * pitch + x] = PArgb(a, red.Value(pixel), green.Value(pixel), blue.Value(pixel));
        }
    }
    return true;
}

bool PDecode(const uint8_t* data, size_t size, IPictureTarget& out, std::string& reason)
{
    // The size check covers the whole header, so every fixed-offset read below is in range.
    if (size < DATA_OFFSET || std::memcmp(data, "DDS ", MAGIC_SIZE) != 0)
    {
        reason = "not a DDS file";
        return false;
    }
    if (ReadLE32(data + HEADER_SIZE_AT) != HEADER_SIZE || ReadLE32(data + FORMAT_SIZE_AT) != PIXEL_FORMAT_SIZE)
    {
        reason = "bad DDS header size";
        return false;
    }
    const uint32_t width = ReadLE32(data + WIDTH_AT);
    const uint32_t height = ReadLE32(data + HEIGHT_AT);
    if (width == 0 || height == 0 || width > kMaxPictureSide || height > kMaxPictureSide)
    {
        reason = "bad DDS picture size " + std::to_string(width) + "x" + std::to_string(height);
        return false;
    }
    // An empty answer means the size is accepted; any other answer gets the DDS prefix.
    reason = PictureSizeRefusal(width, height);
    if (!reason.empty())
    {
        reason = "DDS " + reason;
        return false;
    }

    const uint32_t flags = ReadLE32(data + FORMAT_FLAGS_AT);
    const uint8_t* const pixels = data + DATA_OFFSET;
    const size_t pixelSize = size - DATA_OFFSET;
    // When both flags are set, the FOURCC flag wins over the RGB flag.
    if ((flags & FLAG_FOURCC) != 0)
    {
        PBlockAlpha alpha;
        switch (ReadLE32(data + FOURCC_AT))
        {
        case PFourCc('D', 'X', 'T', '1'):
            alpha = PBlockAlpha::None;
            break;
        case PFourCc('D', 'X', 'T', '2'):
        case PFourCc('D', 'X', 'T', '3'):
            alpha = PBlockAlpha::Explicit;
            break;
        case PFourCc('D', 'X', 'T', '4'):
        case PFourCc('D', 'X', 'T', '5'):
            alpha = PBlockAlpha::Ramp;
            break;
        default:
            reason = "unsupported DDS compression";
            return false;
        }
        return PDecodeBlocks(pixels, pixelSize, width, height, alpha, out, reason);
    }
    if ((flags & FLAG_RGB) != 0)
    {
        return PDecodeMasked(pixels, pixelSize, width, height, flags, data, out, reason);
    }
    reason = "unsupported DDS pixel format";
    return false;
}

} // namespace

bool DecodeDds(const uint8_t* data, size_t size, IPictureTarget& target, std::string& reason)
{
    // Cleared first, and the decoders set a reason only on failure, so a success leaves it empty.
    reason.clear();
    if (data == nullptr)
    {
        reason = "not a DDS file";
        return false;
    }
    return PDecode(data, size, target, reason);
}

bool DecodeDds(const uint8_t* data, size_t size, DecodedPicture& out, std::string& reason)
{
    // Cleared before the decode and again after a failure, so a refused decode never leaves
    // partial pixels in out.
    out = DecodedPicture();
    DecodedPictureTarget target(out);
    const bool ok = DecodeDds(data, size, target, reason);
    if (!ok)
        out = DecodedPicture();
    return ok;
}

} // namespace vorn
