#pragma once

#include <cstdint>
#include <vector>

namespace vorn::test
{

// Sound files made in memory for the tests: exact frame counts, known content.

// Interleaved frames of a sine of the given frequency at amplitude 0.5.
std::vector<float> SineFrames(uint32_t rate, uint32_t channels, uint32_t frames, float frequency = 440.0f);

// A WAVE file; bits 8, 16, 24 or 32 (integer), or 32/64 with isFloat.
std::vector<uint8_t> MakeWav(uint32_t rate, uint32_t channels, uint32_t bits, bool isFloat,
                             const std::vector<float>& frames);
// A 16-bit PCM WAVE file of frames frames of a sine.
std::vector<uint8_t> MakeSineWav(uint32_t rate, uint32_t channels, uint32_t frames);
// An Ogg Vorbis file of a sine (libvorbisenc), at quality (-0.1 to 1).
std::vector<uint8_t> MakeVorbis(uint32_t rate, uint32_t channels, uint32_t frames, float quality = 0.4f);
// An Ogg Vorbis file whose setup header holds books codebooks of entries
// entries each (a complete code of one or two lengths), and a second of
// empty audio: a few bytes that ask the decoder for tables of entries codes a book.
// With links above 1, as many such files one after the other (a chain), each
// with a serial number of its own; each link with comments empty comments.
std::vector<uint8_t> MakeVorbisOfLargeBooks(uint32_t books, uint32_t entries, uint32_t links = 1,
                                            uint32_t comments = 0);
// An MP3 file of a sine with its encoder tag, so the exact length survives (libmp3lame).
std::vector<uint8_t> MakeMp3(uint32_t rate, uint32_t channels, uint32_t frames);

} // namespace vorn::test
