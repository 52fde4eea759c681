#pragma once

#include <cstddef>
#include <cstdint>

// The scrambled ".pak" variant: ZIP headers and names (never file data) are
// XORed with a key byte and a running one-byte counter. The archive reader and
// the pak builder both use these values; changing one breaks every scrambled
// archive already shipped.
namespace vorn::aFileSystem::PakScramble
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

} // namespace vorn::aFileSystem::PakScramble
