/*
 * Decodes the 24-bit uncompressed BMP files the writer produces, back into opaque ARGB pixels with
 * the top row first, so tests can compare pixels. LoadBmp24 reads a whole file and passes it to
 * DecodeBmp24.
 */
#pragma once

#include <cstdint>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "platform/fs/Files.h"

// Reads back what the BMP writer wrote: 24-bit, uncompressed, bottom-up.
namespace vorn::test
{

// Little-endian, as BMP header fields are stored. `at` + 3 must lie inside `bytes`.
inline uint32_t ReadU32(const std::vector<uint8_t>& bytes, size_t at)
{
    return uint32_t(bytes[at]) | uint32_t(bytes[at + 1]) << 8 | uint32_t(bytes[at + 2]) << 16 |
           uint32_t(bytes[at + 3]) << 24;
}

// ARGB pixels, top row first, opaque.
inline bool DecodeBmp24(const std::vector<uint8_t>& bytes, std::vector<uint32_t>& argb, uint32_t& width,
                        uint32_t& height)
{
    // Anything shorter than the 54-byte headers, without the "BM" tag, or with a bit count other
    // than 24 at byte 28 is rejected.
    if (bytes.size() < 54 || bytes[0] != 'B' || bytes[1] != 'M' || bytes[28] != 24)
        return false;
    const uint32_t offset = ReadU32(bytes, 10);
    width = ReadU32(bytes, 18);
    height = ReadU32(bytes, 22);
    // Each row is padded to a multiple of 4 bytes: width 3 gives 9 bytes, rounded up to 12.
    const uint32_t rowBytes = (width * 3 + 3) & ~3u;
    // Computed in 64 bits so a large width or height cannot wrap past the size check.
    if (uint64_t(offset) + uint64_t(rowBytes) * height > bytes.size())
        return false;
    argb.assign(size_t(width) * height, 0);
    for (uint32_t row = 0; row < height; ++row)
    {
        // Rows are stored bottom-up, so output row 0 reads the last stored row. Each pixel's bytes
        // are blue, green, red.
        const uint8_t* source = bytes.data() + offset + size_t(height - 1 - row) * rowBytes;
        for (uint32_t x = 0; x < width; ++x)
            argb[size_t(row) * width + x] =
                0xFF000000u | uint32_t(source[x * 3 + 2]) << 16 | uint32_t(source[x * 3 + 1]) << 8 | source[x * 3];
    }
    return true;
}

inline bool LoadBmp24(const std::wstring& path, std::vector<uint32_t>& argb, uint32_t& width, uint32_t& height)
{
    // A file that cannot be opened yields no bytes, and the decode then returns false.
    std::ifstream file(platform::ToNativeName(path), std::ios::binary);
    const std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    return DecodeBmp24(bytes, argb, width, height);
}

} // namespace vorn::test
