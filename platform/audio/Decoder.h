#pragma once

#include "platform/audio/AudioResult.h"

#include <cstddef>
#include <cstdint>
#include <memory>

namespace vorn::platform::audio
{

// A sound's frames, decoded from bytes in memory that the caller keeps alive.
// Frames come as interleaved floats, one or two channels (a file with more
// keeps its first two).
class IDecoder
{
public:
    virtual ~IDecoder() = default;

    uint32_t GetRate() const { return m_rate; }
    uint32_t GetChannels() const { return m_channels; }
    // Frames from start to end, exact.
    uint64_t GetLength() const { return m_length; }

    // Up to frames frames into out (frames x channels floats); 0 at the end or
    // on a decoding error.
    virtual uint32_t Read(float* out, uint32_t frames) = 0;
    // False when the position cannot be reached; Read then goes on from
    // wherever the decoder stands.
    virtual bool Seek(uint64_t frame) = 0;
    // The most memory the decoder itself holds while it reads, besides the
    // caller's bytes: a stream keeps it for as long as it is loaded.
    virtual uint64_t GetStateBytes() const { return 0; }

protected:
    uint32_t m_rate = 0;
    uint32_t m_channels = 0;
    uint64_t m_length = 0;
};

// The kind of sound the bytes hold, by their first bytes.
enum class SoundFormat
{
    Unknown,
    Wav,
    Vorbis,
    Mp3,
};
SoundFormat DetectFormat(const uint8_t* data, size_t size);

// kBadFormat when the bytes are of no known kind or do not decode.
Result OpenDecoder(const uint8_t* data, size_t size, std::unique_ptr<IDecoder>* out);

// The decoders behind OpenDecoder; null when the bytes do not open.
std::unique_ptr<IDecoder> OpenWavDecoder(const uint8_t* data, size_t size);
std::unique_ptr<IDecoder> OpenVorbisDecoder(const uint8_t* data, size_t size);
std::unique_ptr<IDecoder> OpenMp3Decoder(const uint8_t* data, size_t size);

} // namespace vorn::platform::audio
