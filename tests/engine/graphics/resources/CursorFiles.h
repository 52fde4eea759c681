#pragma once

#include <cstdint>
#include <initializer_list>
#include <string>
#include <vector>

// Cursor files built byte by byte for the tests.
namespace vorn::test
{

using Bytes = std::vector<uint8_t>;

inline void Put16(Bytes& out, uint32_t value)
{
    out.push_back(static_cast<uint8_t>(value));
    out.push_back(static_cast<uint8_t>(value >> 8));
}

inline void Put32(Bytes& out, uint32_t value)
{
    Put16(out, value & 0xFFFF);
    Put16(out, value >> 16);
}

inline void Append(Bytes& out, const Bytes& more)
{
    out.insert(out.end(), more.begin(), more.end());
}

inline Bytes Words(std::initializer_list<uint32_t> values)
{
    Bytes out;
    for (const uint32_t value : values)
        Put32(out, value);
    return out;
}

// A bitmap as an icon file holds it: the 40-byte header (its height counting the
// colour and the mask rows), the palette, then the colour rows and the mask rows,
// each given bottom row first and already padded to 4 bytes.
inline Bytes Bitmap(int32_t width, int32_t height, uint16_t bitCount, uint32_t coloursUsed,
                    const Bytes& palette, const Bytes& colourRows, const Bytes& maskRows,
                    uint32_t compression = 0)
{
    Bytes out;
    Put32(out, 40);
    Put32(out, static_cast<uint32_t>(width));
    Put32(out, static_cast<uint32_t>(height * 2));
    Put16(out, 1);
    Put16(out, bitCount);
    Put32(out, compression);
    Put32(out, 0);
    Put32(out, 0);
    Put32(out, 0);
    Put32(out, coloursUsed);
    Put32(out, 0);
    Append(out, palette);
    Append(out, colourRows);
    Append(out, maskRows);
    return out;
}

// A 32-bit image of one opaque colour, no pixel masked.
inline Bytes SolidBitmap(int32_t side, uint8_t r, uint8_t g, uint8_t b)
{
    Bytes colour;
    for (int32_t i = 0; i < side * side; ++i)
        Append(colour, Bytes{b, g, r, 255});
    const Bytes mask(static_cast<size_t>((side + 31) / 32 * 4 * side), 0);
    return Bitmap(side, side, 32, 0, {}, colour, mask);
}

struct CurEntry
{
    uint8_t width = 0;
    uint8_t height = 0;
    uint16_t hotX = 0;
    uint16_t hotY = 0;
    Bytes image;
};

// An icon directory (type 2: cursor, 1: icon) with the images after it.
inline Bytes CurFile(const std::vector<CurEntry>& entries, uint16_t type = 2)
{
    Bytes out;
    Put16(out, 0);
    Put16(out, type);
    Put16(out, static_cast<uint32_t>(entries.size()));
    uint32_t offset = static_cast<uint32_t>(6 + 16 * entries.size());
    for (const CurEntry& entry : entries)
    {
        out.push_back(entry.width);
        out.push_back(entry.height);
        out.push_back(0);
        out.push_back(0);
        Put16(out, entry.hotX);
        Put16(out, entry.hotY);
        Put32(out, static_cast<uint32_t>(entry.image.size()));
        Put32(out, offset);
        offset += static_cast<uint32_t>(entry.image.size());
    }
    for (const CurEntry& entry : entries)
        Append(out, entry.image);
    return out;
}

// A RIFF chunk, padded to an even size.
inline Bytes Chunk(const std::string& id, const Bytes& body)
{
    Bytes out(id.begin(), id.end());
    Put32(out, static_cast<uint32_t>(body.size()));
    Append(out, body);
    if (body.size() % 2 != 0)
        out.push_back(0);
    return out;
}

// "anih": 36 bytes; flags 1 = the frames are cursor files.
inline Bytes AniHeader(uint32_t frames, uint32_t steps, uint32_t rate, uint32_t flags = 1)
{
    return Chunk("anih", Words({36, frames, steps, 0, 0, 0, 0, rate, flags}));
}

inline Bytes FrameList(const std::vector<Bytes>& frames)
{
    Bytes body{'f', 'r', 'a', 'm'};
    for (const Bytes& frame : frames)
        Append(body, Chunk("icon", frame));
    return Chunk("LIST", body);
}

inline Bytes AniFile(const std::vector<Bytes>& chunks)
{
    Bytes body{'A', 'C', 'O', 'N'};
    for (const Bytes& chunk : chunks)
        Append(body, chunk);
    Bytes out{'R', 'I', 'F', 'F'};
    Put32(out, static_cast<uint32_t>(body.size()));
    Append(out, body);
    return out;
}

inline std::string AsString(const Bytes& bytes)
{
    return std::string(bytes.begin(), bytes.end());
}

} // namespace vorn::test
