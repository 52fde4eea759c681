/*
 * Packs and unpacks fixed-width unsigned integers at a raw pointer in little- or big-endian order
 * by shifting each byte into place, so the result never depends on the host's own order. Readers
 * join the bytes with OR; writers split a value with right shifts and keep the low byte of each.
 * The Append helpers grow a vector by the width, then write into the new tail. Nothing here checks
 * lengths, so the pointer must have the full width readable or writable.
 */
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace vorn
{

// Fixed-order integers in byte buffers, whatever the machine's own order. Every
// file format reads and writes through these; callers check the bounds first.

inline uint16_t ReadLE16(const uint8_t* p)
{
    return static_cast<uint16_t>(p[0] | (p[1] << 8));
}

inline uint32_t ReadLE32(const uint8_t* p)
{
    // Each byte is widened to 32 bits before shifting, so that p[3] << 24 is not done in a signed
    // int.
    return static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) |
           (static_cast<uint32_t>(p[2]) << 16) | (static_cast<uint32_t>(p[3]) << 24);
}

inline uint64_t ReadLE64(const uint8_t* p)
{
    // The first four bytes give the low half and the next four the high half.
    return static_cast<uint64_t>(ReadLE32(p)) | (static_cast<uint64_t>(ReadLE32(p + 4)) << 32);
}

// The first count bytes (0 to 8) as a little-endian number.
inline uint64_t ReadLEBytes(const uint8_t* p, size_t count)
{
    uint64_t value = 0;
    // A count of 0 returns 0. For example, bytes 01 02 with a count of 2 give 0x0201.
    for (size_t i = 0; i < count; ++i)
        value |= static_cast<uint64_t>(p[i]) << (8 * i);
    return value;
}

inline uint16_t ReadBE16(const uint8_t* p)
{
    return static_cast<uint16_t>((p[0] << 8) | p[1]);
}

inline uint32_t ReadBE32(const uint8_t* p)
{
    return (static_cast<uint32_t>(p[0]) << 24) | (static_cast<uint32_t>(p[1]) << 16) |
           (static_cast<uint32_t>(p[2]) << 8) | static_cast<uint32_t>(p[3]);
}

inline void WriteLE16(uint8_t* p, uint16_t value)
{
    p[0] = static_cast<uint8_t>(value);
    p[1] = static_cast<uint8_t>(value >> 8);
}

inline void WriteLE32(uint8_t* p, uint32_t value)
{
    for (int i = 0; i < 4; ++i)
        p[i] = static_cast<uint8_t>(value >> (8 * i));
}

// The low count bytes (0 to 8) of value, little-endian.
inline void WriteLEBytes(uint8_t* p, uint64_t value, size_t count)
{
    for (size_t i = 0; i < count; ++i)
        p[i] = static_cast<uint8_t>(value >> (8 * i));
}

inline void WriteBE16(uint8_t* p, uint16_t value)
{
    p[0] = static_cast<uint8_t>(value >> 8);
    p[1] = static_cast<uint8_t>(value);
}

inline void WriteBE32(uint8_t* p, uint32_t value)
{
    for (int i = 0; i < 4; ++i)
        p[i] = static_cast<uint8_t>(value >> (24 - 8 * i));
}

inline void AppendLE16(std::vector<uint8_t>& out, uint16_t value)
{
    const size_t at = out.size();
    // The resize comes first because the write needs the bytes to exist, and data() is read after
    // it because a resize may move the buffer.
    out.resize(at + 2);
    WriteLE16(out.data() + at, value);
}

inline void AppendLE32(std::vector<uint8_t>& out, uint32_t value)
{
    const size_t at = out.size();
    out.resize(at + 4);
    WriteLE32(out.data() + at, value);
}

inline void AppendBE32(std::vector<uint8_t>& out, uint32_t value)
{
    const size_t at = out.size();
    out.resize(at + 4);
    WriteBE32(out.data() + at, value);
}

} // namespace vorn
