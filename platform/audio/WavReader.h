#pragma once

#include <cstddef>
#include <cstdint>

namespace vorn::platform::audio
{

// The layout of a RIFF WAVE file: integer PCM of 8, 16, 24 or 32 bits, or IEEE
// float of 32 or 64 bits, in one "data" chunk.
struct WavInfo
{
    bool isFloat = false;
    uint32_t channels = 0;
    uint32_t rate = 0;
    uint32_t bits = 0;
    uint32_t blockAlign = 0; // bytes per frame
    size_t dataOffset = 0;
    uint64_t frames = 0; // whole frames present in the file
};

// False when the bytes are no WAVE file we play: unknown sample format, a
// chunk that runs past the end before the data, no "fmt " before "data".
// A data chunk longer than the file (a recording cut short) keeps the frames
// that are there.
bool ParseWav(const uint8_t* data, size_t size, WavInfo* info);

// One frame's sample of channel channel: full scale is -1..1; floats keep a
// headroom of 16 at most, and a value that is no finite number reads as 0.
float WavSample(const WavInfo& info, const uint8_t* frame, uint32_t channel);

} // namespace vorn::platform::audio
