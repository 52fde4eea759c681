/*
 * Turns pixel buffers into PNG bytes in memory and writes byte buffers to files. Both encoders
 * check the size against the pixel count, pack the pixels into rows of bytes and hand row pointers
 * to PEncode, which drives libpng with a write callback that appends to the caller's vector.
 * WriteBytes and WriteText then put bytes on disk.
 */
#include "tools/fontbuild/PngFile.h"

#include <png.h>

#include <fstream>
#include <system_error>

namespace vorn::tools
{
namespace
{

// 16384 x 16384 is 268435456 pixels, which a 32-bit size_t still holds.
constexpr uint32_t kMaxSide = 16384;

// The io pointer is the output vector given to png_set_write_fn; each chunk of encoded bytes is
// appended to it in order.
void PAppend(png_structp png, png_bytep data, png_size_t length)
{
    auto* out = static_cast<std::vector<uint8_t>*>(png_get_io_ptr(png));
    out->insert(out->end(), data, data + length);
}

// Nothing is held outside the vector, so a flush has nothing to do.
void PFlush(png_structp) {}

// Rows must outlive the call; libpng reports its errors through longjmp, so
// nothing with a destructor is made between setjmp and the end of the write.
bool PEncode(uint32_t width, uint32_t height, int colourType, int bitDepth,
             const std::vector<png_bytep>& rows, std::vector<uint8_t>& out, std::string& error)
{
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png != nullptr ? png_create_info_struct(png) : nullptr;
    if (info == nullptr)
    {
        png_destroy_write_struct(&png, nullptr);
        error = "libpng could not start";
        return false;
    }
    // Cleared before the jump point, so success returns only this picture's bytes.
    out.clear();
    // Reached again through longjmp when libpng fails anywhere below; the structures are freed
    // there and the call fails.
    if (setjmp(png_jmpbuf(png)))
    {
        png_destroy_write_struct(&png, &info);
        error = "libpng failed to encode";
        return false;
    }
    png_set_write_fn(png, &out, PAppend, PFlush);
    // zlib's strongest level; it changes the size of the file, not the pixels.
    png_set_compression_level(png, 9);
    png_set_IHDR(png, info, width, height, bitDepth, colourType, PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    png_write_image(png, const_cast<png_bytepp>(rows.data()));
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    return true;
}

bool PCheckSize(uint32_t width, uint32_t height, size_t count, std::string& error)
{
    if (width == 0 || height == 0 || width > kMaxSide || height > kMaxSide)
    {
        error = "picture size out of range";
        return false;
    }
    // Both sides of the comparison are size_t, so 16384 x 16384 does not overflow.
    if (count != size_t(width) * height)
    {
        error = "pixel count does not match the size";
        return false;
    }
    return true;
}

} // namespace

bool EncodePngArgb(uint32_t width, uint32_t height, const std::vector<uint32_t>& argb,
                   std::vector<uint8_t>& out, std::string& error)
{
    if (!PCheckSize(width, height, argb.size(), error))
        return false;
    // A single translucent pixel keeps the alpha channel for the whole picture.
    bool opaque = true;
    for (const uint32_t pixel : argb)
        opaque = opaque && (pixel >> 24) == 0xFF;
    const size_t channels = opaque ? 3 : 4;
    std::vector<uint8_t> bytes(argb.size() * channels);
    for (size_t i = 0; i < argb.size(); ++i)
    {
        uint8_t* p = &bytes[i * channels];
        // ARGB to the byte order R, G, B, A: 0x80FF0000 becomes FF 00 00 80; an opaque picture
        // drops the alpha byte.
        p[0] = uint8_t(argb[i] >> 16);
        p[1] = uint8_t(argb[i] >> 8);
        p[2] = uint8_t(argb[i]);
        if (!opaque)
            p[3] = uint8_t(argb[i] >> 24);
    }
    std::vector<png_bytep> rows(height);
    for (uint32_t y = 0; y < height; ++y)
        rows[y] = &bytes[size_t(y) * width * channels];
    return PEncode(width, height, opaque ? PNG_COLOR_TYPE_RGB : PNG_COLOR_TYPE_RGB_ALPHA, 8, rows, out,
                   error);
}

bool EncodePngBits(uint32_t width, uint32_t height, const std::vector<uint8_t>& bits,
                   std::vector<uint8_t>& out, std::string& error)
{
    if (!PCheckSize(width, height, bits.size(), error))
        return false;
    // Each row is padded to whole bytes: width 10 gives a stride of 2.
    const size_t stride = (size_t(width) + 7) / 8;
    std::vector<uint8_t> bytes(stride * height, 0);
    for (uint32_t y = 0; y < height; ++y)
        for (uint32_t x = 0; x < width; ++x)
            if (bits[size_t(y) * width + x] != 0)
                bytes[y * stride + x / 8] |= uint8_t(0x80 >> (x % 8));
    std::vector<png_bytep> rows(height);
    for (uint32_t y = 0; y < height; ++y)
        rows[y] = &bytes[y * stride];
    return PEncode(width, height, PNG_COLOR_TYPE_GRAY, 1, rows, out, error);
}

bool WriteBytes(const std::filesystem::path& file, const std::vector<uint8_t>& bytes, std::string& error)
{
    std::error_code ec;
    // A failure here is not reported on its own; it shows when the stream cannot open below.
    if (file.has_parent_path())
        std::filesystem::create_directories(file.parent_path(), ec);
    std::ofstream stream(file, std::ios::binary | std::ios::trunc);
    stream.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    // Closed before the check so that a failure while flushing is caught too.
    stream.close();
    if (!stream)
    {
        error = "cannot write " + file.string();
        return false;
    }
    return true;
}

bool WriteText(const std::filesystem::path& file, const std::string& text, std::string& error)
{
    // The bytes go out as they are, with no newline conversion.
    return WriteBytes(file, std::vector<uint8_t>(text.begin(), text.end()), error);
}

} // namespace vorn::tools
