#pragma once

#include "tests/engine/graphics/pictures/PictureFiles.h"

#include <zlib.h>

#include <cstdint>
#include <cstdlib>
#include <string>
#include <utility>
#include <vector>

// JNG files assembled for the tests: a JPEG made by libjpeg, alpha
// rows PNG-filtered and deflated, and the chunks around them.
namespace vorn::test::jng
{

using Bytes = std::vector<uint8_t>;

// Interleaved samples, top row first; quality 100 without chroma subsampling so
// that decoded colours stay within a few levels of the originals.
inline Bytes Jpeg(uint32_t width, uint32_t height, const Bytes& samples, int components = 3,
                  J_COLOR_SPACE space = JCS_RGB)
{
    const std::string jpeg = EncodeJpeg(width, height, samples.data(), components, space, 100, false, true);
    return Bytes(jpeg.begin(), jpeg.end());
}

// The forward PNG filter of one row of one-byte pixels.
inline Bytes Filter(uint8_t type, const Bytes& row, const Bytes& previous)
{
    Bytes out(row.size());
    for (size_t x = 0; x < row.size(); ++x)
    {
        const int a = x > 0 ? row[x - 1] : 0;
        const int b = previous[x];
        const int c = x > 0 ? previous[x - 1] : 0;
        int predictor = 0;
        switch (type)
        {
        case 1:
            predictor = a;
            break;
        case 2:
            predictor = b;
            break;
        case 3:
            predictor = (a + b) / 2;
            break;
        case 4:
        {
            const int p = a + b - c;
            const int pa = std::abs(p - a);
            const int pb = std::abs(p - b);
            const int pc = std::abs(p - c);
            predictor = (pa <= pb && pa <= pc) ? a : (pb <= pc ? b : c);
            break;
        }
        default:
            break;
        }
        out[x] = static_cast<uint8_t>(row[x] - predictor);
    }
    return out;
}

inline Bytes Deflate(const Bytes& raw)
{
    uLongf size = compressBound(static_cast<uLong>(raw.size()));
    Bytes out(size);
    compress2(out.data(), &size, raw.data(), static_cast<uLong>(raw.size()), 9);
    out.resize(size);
    return out;
}

// Alpha values top row first, each row filtered with the type given for it
// (the last type repeats), then deflated as one zlib stream.
inline Bytes Alpha(uint32_t width, uint32_t height, const Bytes& alpha, const Bytes& filters)
{
    Bytes raw;
    raw.reserve(size_t(height) * (size_t(width) + 1));
    Bytes previous(width, 0);
    for (uint32_t y = 0; y < height; ++y)
    {
        const uint8_t type = filters[y < filters.size() ? y : filters.size() - 1];
        Bytes row(alpha.begin() + y * width, alpha.begin() + (y + 1) * width);
        raw.push_back(type);
        const Bytes filtered = Filter(type, row, previous);
        raw.insert(raw.end(), filtered.begin(), filtered.end());
        previous = std::move(row);
    }
    return Deflate(raw);
}

inline void Put32(Bytes& out, uint32_t value)
{
    for (int shift = 24; shift >= 0; shift -= 8)
        out.push_back(static_cast<uint8_t>(value >> shift));
}

inline Bytes Chunk(const char* type, const Bytes& data)
{
    Bytes out;
    out.reserve(12 + data.size());
    Put32(out, static_cast<uint32_t>(data.size()));
    out.insert(out.end(), type, type + 4);
    out.insert(out.end(), data.begin(), data.end());
    uLong crc = crc32(0, reinterpret_cast<const Bytef*>(type), 4);
    crc = crc32(crc, data.data(), static_cast<uInt>(data.size()));
    Put32(out, static_cast<uint32_t>(crc));
    return out;
}

// Signature, JHDR, the colour chunk, one IDAT per slice of the alpha stream, IEND.
inline Bytes File(uint32_t width, uint32_t height, const Bytes& jpeg, const std::vector<Bytes>& idat)
{
    Bytes out = {0x8B, 0x4A, 0x4E, 0x47, 0x0D, 0x0A, 0x1A, 0x0A};
    Bytes header;
    Put32(header, width);
    Put32(header, height);
    // Colour type 10 (colour), depth 8, JPEG, sequential; alpha depth 8, zlib, adaptive filtering, no
    // interlace.
    const uint8_t rest[8] = {10, 8, 8, 0, idat.empty() ? uint8_t{0} : uint8_t{8}, 0, 0, 0};
    header.insert(header.end(), rest, rest + 8);
    const Bytes chunks[] = {Chunk("JHDR", header), Chunk("JDAT", jpeg)};
    for (const Bytes& chunk : chunks)
        out.insert(out.end(), chunk.begin(), chunk.end());
    for (const Bytes& slice : idat)
    {
        const Bytes chunk = Chunk("IDAT", slice);
        out.insert(out.end(), chunk.begin(), chunk.end());
    }
    const Bytes end = Chunk("IEND", {});
    out.insert(out.end(), end.begin(), end.end());
    return out;
}

} // namespace vorn::test::jng
