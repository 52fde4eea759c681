#pragma once

#include <png.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include <jpeglib.h>

// Small picture files made in memory, for tests and benchmarks. Pixels are ARGB
// words, top row first.
namespace vorn::test
{

inline void PutLe16(std::string& out, uint32_t value)
{
    out.push_back(char(value & 0xFF));
    out.push_back(char((value >> 8) & 0xFF));
}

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
    image.format = PNG_FORMAT_BGRA;
    png_alloc_size_t size = 0;
    if (png_image_write_to_memory(&image, nullptr, &size, 0, argb.data(), 0, nullptr) == 0)
        return std::string();
    std::string out(size, '\0');
    if (png_image_write_to_memory(&image, &out[0], &size, 0, argb.data(), 0, nullptr) == 0)
        return std::string();
    out.resize(size);
    return out;
}

// Colour JPEG (or grey when grey is set: the green channel is written).
inline std::string MakeJpeg(uint32_t width, uint32_t height, const std::vector<uint32_t>& argb,
                            int quality = 95, bool grey = false, bool progressive = false)
{
    jpeg_compress_struct info{};
    jpeg_error_mgr error{};
    info.err = jpeg_std_error(&error);
    jpeg_create_compress(&info);
    unsigned char* buffer = nullptr;
    unsigned long size = 0;
    jpeg_mem_dest(&info, &buffer, &size);
    info.image_width = width;
    info.image_height = height;
    info.input_components = grey ? 1 : 3;
    info.in_color_space = grey ? JCS_GRAYSCALE : JCS_RGB;
    jpeg_set_defaults(&info);
    jpeg_set_quality(&info, quality, TRUE);
    if (progressive)
        jpeg_simple_progression(&info);
    jpeg_start_compress(&info, TRUE);
    std::vector<uint8_t> row(size_t(width) * 3);
    while (info.next_scanline < height)
    {
        const uint32_t* in = argb.data() + size_t(info.next_scanline) * width;
        for (uint32_t x = 0; x < width; ++x)
        {
            if (grey)
            {
                row[x] = uint8_t(in[x] >> 8);
                continue;
            }
            row[x * 3] = uint8_t(in[x] >> 16);
            row[x * 3 + 1] = uint8_t(in[x] >> 8);
            row[x * 3 + 2] = uint8_t(in[x]);
        }
        JSAMPROW rows[1] = {row.data()};
        jpeg_write_scanlines(&info, rows, 1);
    }
    jpeg_finish_compress(&info);
    std::string out(reinterpret_cast<const char*>(buffer), size);
    jpeg_destroy_compress(&info);
    std::free(buffer);
    return out;
}

// 24-bit, rows bottom up, each padded to 4 bytes.
inline std::string MakeBmp(uint32_t width, uint32_t height, const std::vector<uint32_t>& argb)
{
    const uint32_t rowBytes = (width * 3 + 3) & ~3u;
    std::string out = "BM";
    PutLe32(out, 54 + rowBytes * height);
    PutLe32(out, 0);
    PutLe32(out, 54);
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
    for (uint32_t y = height; y-- > 0;)
    {
        for (uint32_t x = 0; x < width; ++x)
        {
            const uint32_t p = argb[size_t(y) * width + x];
            out.push_back(char(p & 0xFF));
            out.push_back(char((p >> 8) & 0xFF));
            out.push_back(char((p >> 16) & 0xFF));
        }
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
    out.push_back(2);
    out.append(9, '\0');
    PutLe16(out, width);
    PutLe16(out, height);
    out.push_back(32);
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

} // namespace vorn::test
