/*
 * Builds small PNG, JPEG, BMP and TGA files in memory from ARGB pixel words, plus a JPEG whose
 * frame header is patched to another size and a tiny PNG that claims a huge square of blank
 * pixels. The PNG and JPEG makers go through libpng's simplified write API and libjpeg's memory
 * destination. BMP, TGA and the blank PNG are written byte by byte, with the little-endian
 * PutLe16/PutLe32 helpers or a local big-endian writer. MakeJpeg repacks ARGB words into RGB or
 * grey samples before handing them to EncodeJpeg, and MakePattern supplies pixel data for any of
 * the makers.
 */
#pragma once

#include <png.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include <jpeglib.h>
#include <zlib.h>

// Small picture files made in memory, for tests and benchmarks. Pixels are ARGB
// words, top row first.
namespace vorn::test
{

// Writes the low 16 bits of value, low byte first; any higher bits are dropped.
inline void PutLe16(std::string& out, uint32_t value)
{
    out.push_back(char(value & 0xFF));
    out.push_back(char((value >> 8) & 0xFF));
}

// Low half, then high half, so 0x11223344 goes out as the bytes 44 33 22 11.
inline void PutLe32(std::string& out, uint32_t value)
{
    PutLe16(out, value & 0xFFFF);
    PutLe16(out, value >> 16);
}

inline std::string MakePng(uint32_t width, uint32_t height, const std::vector<uint32_t>& argb)
{
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    image.width = width;
    image.height = height;
    // On a little-endian host each ARGB word lies in memory as B, G, R, A, which is the byte order
    // this format names.
    image.format = PNG_FORMAT_BGRA;
    png_alloc_size_t size = 0;
    // The first call has no buffer and only reports the needed size; a row stride of 0 lets libpng
    // take rows as width packed pixels. A failure in either call gives an empty string.
    if (png_image_write_to_memory(&image, nullptr, &size, 0, argb.data(), 0, nullptr) == 0)
        return std::string();
    std::string out(size, '\0');
    if (png_image_write_to_memory(&image, &out[0], &size, 0, argb.data(), 0, nullptr) == 0)
        return std::string();
    // The second call sets size to the bytes actually written, which can be fewer than the first
    // call's estimate.
    out.resize(size);
    return out;
}

// A JPEG of interleaved samples of components bytes each, top row first. With
// full chroma no channel is subsampled, so that decoded colours stay close to
// the originals.
inline std::string EncodeJpeg(uint32_t width, uint32_t height, const uint8_t* samples, int components,
                              J_COLOR_SPACE space, int quality, bool progressive = false,
                              bool fullChroma = false)
{
    jpeg_compress_struct info{};
    jpeg_error_mgr error{};
    info.err = jpeg_std_error(&error);
    jpeg_create_compress(&info);
    unsigned char* buffer = nullptr;
    unsigned long size = 0;
    // libjpeg allocates buffer and sets size as it writes; buffer is released with std::free only
    // after the compressor is destroyed.
    jpeg_mem_dest(&info, &buffer, &size);
    info.image_width = width;
    info.image_height = height;
    info.input_components = components;
    info.in_color_space = space;
    jpeg_set_defaults(&info);
    // TRUE limits the quantisation table entries to baseline values.
    jpeg_set_quality(&info, quality, TRUE);
    if (progressive)
        jpeg_simple_progression(&info);
    // Runs only when fullChroma is set. It must follow jpeg_set_defaults, which would otherwise
    // overwrite these sampling factors.
    for (int i = 0; fullChroma && i < info.num_components; ++i)
    {
        info.comp_info[i].h_samp_factor = 1;
        info.comp_info[i].v_samp_factor = 1;
    }
    jpeg_start_compress(&info, TRUE);
    const size_t stride = size_t(width) * components;
    while (info.next_scanline < height)
    {
        // libjpeg takes non-const rows but only reads input samples. Rows are fed one at a time in
        // next_scanline order, top row first.
        JSAMPROW row = const_cast<JSAMPROW>(samples + info.next_scanline * stride);
        jpeg_write_scanlines(&info, &row, 1);
    }
    jpeg_finish_compress(&info);
    // The bytes are copied out before destroying the compressor and freeing buffer.
    std::string out(reinterpret_cast<const char*>(buffer), size);
    jpeg_destroy_compress(&info);
    std::free(buffer);
    return out;
}

// Colour JPEG (or grey when grey is set: the green channel is written).
inline std::string MakeJpeg(uint32_t width, uint32_t height, const std::vector<uint32_t>& argb,
                            int quality = 95, bool grey = false, bool progressive = false)
{
    const int components = grey ? 1 : 3;
    std::vector<uint8_t> samples(size_t(width) * height * components);
    for (size_t i = 0; i < size_t(width) * height; ++i)
    {
        const uint32_t p = argb[i];
        if (grey)
        {
            // Grey keeps only the green byte of each word, one sample per pixel.
            samples[i] = uint8_t(p >> 8);
            continue;
        }
        // Red, green and blue come from bits 16, 8 and 0 of the word; alpha is dropped.
        samples[i * 3] = uint8_t(p >> 16);
        samples[i * 3 + 1] = uint8_t(p >> 8);
        samples[i * 3 + 2] = uint8_t(p);
    }
    return EncodeJpeg(width, height, samples.data(), components, grey ? JCS_GRAYSCALE : JCS_RGB, quality,
                      progressive);
}

// A JPEG whose frame header claims another size.
inline std::string WithJpegSize(std::string jpeg, uint16_t width, uint16_t height)
{
    // Scans from just past the two-byte start-of-image marker for the first FF C0 (baseline) or FF
    // C2 (progressive) frame marker. The bound i + 9 < size keeps every byte up to i + 8 inside
    // the string. If no such marker is found, the JPEG comes back unchanged.
    for (size_t i = 2; i + 9 < jpeg.size(); ++i)
    {
        const uint8_t marker = uint8_t(jpeg[i + 1]);
        if (uint8_t(jpeg[i]) == 0xFF && (marker == 0xC0 || marker == 0xC2))
        {
            // The marker is followed by a two-byte length and a precision byte, then height and
            // width as big-endian 16-bit values; for example, width 300 is written as 0x01, 0x2C.
            jpeg[i + 5] = char(height >> 8);
            jpeg[i + 6] = char(height);
            jpeg[i + 7] = char(width >> 8);
            jpeg[i + 8] = char(width);
            break;
        }
    }
    return jpeg;
}

// 24-bit, rows bottom up, each padded to 4 bytes.
inline std::string MakeBmp(uint32_t width, uint32_t height, const std::vector<uint32_t>& argb)
{
    // The row length is rounded up to a multiple of 4: width 5 gives 15 bytes, and (15 + 3) & ~3 =
    // 16.
    const uint32_t rowBytes = (width * 3 + 3) & ~3u;
    std::string out = "BM";
    // File size: the 14-byte file header and the 40-byte info header add up to 54, which is also
    // the pixel offset written two fields later.
    PutLe32(out, 54 + rowBytes * height);
    PutLe32(out, 0);
    PutLe32(out, 54);
    // Info header size 40, then width, a positive height (rows stored bottom up), one plane, 24
    // bits, no compression, pixel data size, resolution in pixels per metre and zero palette
    // counts.
    PutLe32(out, 40);
    PutLe32(out, width);
    PutLe32(out, height);
    PutLe16(out, 1);
    PutLe16(out, 24);
    PutLe32(out, 0);
    PutLe32(out, rowBytes * height);
    PutLe32(out, 2835);
    PutLe32(out, 2835);
    PutLe32(out, 0);
    PutLe32(out, 0);
    // Counts y down from height - 1 to 0 without wrapping the unsigned index, so the bottom row is
    // written first.
    for (uint32_t y = height; y-- > 0;)
    {
        for (uint32_t x = 0; x < width; ++x)
        {
            const uint32_t p = argb[size_t(y) * width + x];
            out.push_back(char(p & 0xFF));
            out.push_back(char((p >> 8) & 0xFF));
            out.push_back(char((p >> 16) & 0xFF));
        }
        // Pads each row with zeros up to rowBytes.
        out.append(rowBytes - width * 3, '\0');
    }
    return out;
}

// 32-bit uncompressed true colour with 8 alpha bits, rows bottom up (the layout
// JNG pictures are turned into).
inline std::string MakeTga(uint32_t width, uint32_t height, const std::vector<uint32_t>& argb)
{
    std::string out;
    out.push_back(0);
    out.push_back(0);
    // Image type 2 is uncompressed true colour; the nine zero bytes cover the colour map fields
    // and the x and y origin.
    out.push_back(2);
    out.append(9, '\0');
    PutLe16(out, width);
    PutLe16(out, height);
    out.push_back(32);
    // Descriptor 8 means eight alpha bits; because the top-to-bottom bit is clear, rows are stored
    // bottom up.
    out.push_back(8);
    for (uint32_t y = height; y-- > 0;)
        for (uint32_t x = 0; x < width; ++x)
            PutLe32(out, argb[size_t(y) * width + x]);
    return out;
}

// A picture whose every pixel differs from its neighbours, so that a mirrored or
// shifted read shows.
inline std::vector<uint32_t> MakePattern(uint32_t width, uint32_t height, uint32_t alpha = 0xFF)
{
    std::vector<uint32_t> argb(size_t(width) * height);
    for (uint32_t y = 0; y < height; ++y)
        for (uint32_t x = 0; x < width; ++x)
            argb[size_t(y) * width + x] = alpha << 24 | (x * 37 + y * 11) % 256 << 16 |
                                          (y * 53 + 7) % 256 << 8 | (x * 13 + y * 29) % 256;
    return argb;
}

// A 1-bit grey PNG of blank rows, side by side pixels: a few kilobytes of
// file for hundreds of millions of pixels.
inline std::string MakeBlankPng(const uint32_t side)
{
    const auto be32 = [](std::string& out, const uint32_t value)
    {
        for (int shift = 24; shift >= 0; shift -= 8)
            out.push_back(char(value >> shift));
    };
    const auto chunk = [&be32](std::string& out, const char* type, const std::string& data)
    {
        be32(out, uint32_t(data.size()));
        const std::string typed = std::string(type, 4) + data;
        out += typed;
        // The CRC covers the chunk type and data, but not the length.
        be32(out, uint32_t(crc32(0, reinterpret_cast<const Bytef*>(typed.data()), uInt(typed.size()))));
    };
    // Every row is a filter byte of 0 followed by (side + 7) / 8 bytes of zero pixels; side 16
    // gives 16 * (1 + 2) = 48 bytes before deflating.
    const std::string rows(size_t(side) * (1 + (side + 7) / 8), '\0');
    uLongf size = compressBound(uLong(rows.size()));
    std::string packed(size, '\0');
    compress2(reinterpret_cast<Bytef*>(&packed[0]), &size, reinterpret_cast<const Bytef*>(rows.data()),
              uLong(rows.size()), 9);
    packed.resize(size);
    std::string header;
    be32(header, side);
    be32(header, side);
    // After width and height come bit depth 1, colour type 0 for grey, and the default
    // compression, filter and interlace methods.
    header += std::string("\x01\x00\x00\x00\x00", 5);
    std::string out("\x89PNG\r\n\x1a\n", 8);
    chunk(out, "IHDR", header);
    chunk(out, "IDAT", packed);
    chunk(out, "IEND", "");
    return out;
}

} // namespace vorn::test
