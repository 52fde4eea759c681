#pragma once

#include <png.h>

#include <cstdint>
#include <string>
#include <vector>

namespace vorn::test
{

// A PNG made in memory from raw row bytes, as libpng writes them (pad bits
// included): bit depth 1 greyscale by default, so a row of a mask w pixels
// wide holds (w + 7) / 8 bytes, the leftmost pixel in the top bit.
inline std::string MakeRawPng(uint32_t width, uint32_t height, const std::vector<std::vector<uint8_t>>& rows,
                              int bitDepth = 1, int colourType = PNG_COLOR_TYPE_GRAY, bool interlaced = false)
{
    std::string out;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    png_set_write_fn(
        png, &out,
        [](png_structp p, png_bytep data, png_size_t size)
        { static_cast<std::string*>(png_get_io_ptr(p))->append(reinterpret_cast<const char*>(data), size); },
        nullptr);
    png_set_IHDR(png, info, width, height, bitDepth, colourType,
                 interlaced ? PNG_INTERLACE_ADAM7 : PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
                 PNG_FILTER_TYPE_DEFAULT);
    png_color palette[2] = {{0, 0, 0}, {255, 255, 255}};
    if (colourType == PNG_COLOR_TYPE_PALETTE)
        png_set_PLTE(png, info, palette, 2);
    png_write_info(png, info);
    std::vector<std::vector<uint8_t>> copies = rows;
    std::vector<png_bytep> pointers;
    for (std::vector<uint8_t>& row : copies)
        pointers.push_back(row.data());
    png_write_image(png, pointers.data());
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    return out;
}

// A 1-bit mask from rows of '1' (white, set) and '0' characters.
inline std::string MakeMaskPng(const std::vector<std::string>& pixels, bool interlaced = false)
{
    const uint32_t width = pixels.empty() ? 0 : static_cast<uint32_t>(pixels[0].size());
    std::vector<std::vector<uint8_t>> rows;
    for (const std::string& line : pixels)
    {
        std::vector<uint8_t> row((width + 7) / 8, 0);
        for (uint32_t x = 0; x < width; ++x)
        {
            if (line[x] == '1')
                row[x / 8] |= static_cast<uint8_t>(0x80u >> (x % 8));
        }
        rows.push_back(row);
    }
    return MakeRawPng(width, static_cast<uint32_t>(pixels.size()), rows, 1, PNG_COLOR_TYPE_GRAY, interlaced);
}

// A blank 1-bit mask of any size (its rows compress to almost nothing).
inline std::string MakeBlankMaskPng(uint32_t width, uint32_t height)
{
    return MakeRawPng(width, height,
                      std::vector<std::vector<uint8_t>>(height, std::vector<uint8_t>((width + 7) / 8, 0)));
}

} // namespace vorn::test
