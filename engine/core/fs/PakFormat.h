#pragma once

#include <cstddef>
#include <cstdint>

// The ".pak" format as the archive reader and the pak builder both see it: the
// ZIP records they use, and the scrambled variant.
namespace vorn::aFileSystem
{

namespace PakFormat
{

constexpr uint32_t LOCAL_SIGNATURE = 0x04034B50;
constexpr uint32_t CENTRAL_SIGNATURE = 0x02014B50;
constexpr uint32_t END_SIGNATURE = 0x06054B50;
constexpr uint32_t DESCRIPTOR_SIGNATURE = 0x08074B50;
constexpr uint32_t LOCAL_HEADER_SIZE = 30;
constexpr uint32_t CENTRAL_HEADER_SIZE = 46;
constexpr uint32_t END_RECORD_SIZE = 22;
constexpr uint32_t DESCRIPTOR_SIZE = 16;
constexpr uint16_t METHOD_STORED = 0;
constexpr uint16_t METHOD_DEFLATED = 8;
// General-purpose flag: sizes and CRC follow the data instead of the local header.
constexpr uint16_t FLAG_DATA_DESCRIPTOR = 8;

} // namespace PakFormat

// The scrambled variant: ZIP headers and names (never file data) are XORed with
// a key byte and a running one-byte counter. Changing a value breaks every
// scrambled archive already shipped.
namespace PakScramble
{

constexpr uint8_t KEY = 0xA7;
// Counter start of the end record.
constexpr uint8_t END_RECORD_SEED = 0x3C;

// Counter start of the central header of the entry at index (its name, extra
// field and comment carry that counter on).
constexpr uint8_t CentralSeed(uint32_t index)
{
    return static_cast<uint8_t>(0x11u + index * 0x1Du);
}

// Counter start of the local header of the entry at index.
constexpr uint8_t LocalSeed(uint32_t index)
{
    return static_cast<uint8_t>(0x83u + index * 0x2Bu);
}

// Scrambles or unscrambles in place (the transform is its own inverse);
// returns the counter after the last byte, for a run that goes on.
inline uint8_t Apply(uint8_t* data, size_t count, uint8_t counter)
{
    for (size_t i = 0; i < count; ++i)
    {
        data[i] = static_cast<uint8_t>(data[i] ^ KEY ^ counter);
        counter = static_cast<uint8_t>(counter + 1);
    }
    return counter;
}

} // namespace PakScramble

} // namespace vorn::aFileSystem
