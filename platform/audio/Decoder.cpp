#include "platform/audio/Decoder.h"

#include <cstring>

namespace vorn::platform::audio
{

// Checked in this order, each only when enough bytes exist: a RIFF/WAVE header, an Ogg page, an
// ID3 tag, then a bare MPEG frame header.
SoundFormat DetectFormat(const uint8_t* const data, const size_t size)
{
    if (size >= 12 && std::memcmp(data, "RIFF", 4) == 0 && std::memcmp(data + 8, "WAVE", 4) == 0)
        return SoundFormat::Wav;
    if (size >= 4 && std::memcmp(data, "OggS", 4) == 0)
        return SoundFormat::Vorbis;
    if (size >= 3 && std::memcmp(data, "ID3", 3) == 0)
        return SoundFormat::Mp3;
    // An MPEG audio frame header: eleven set sync bits, a layer that is not 0.
    if (size >= 2 && data[0] == 0xFF && (data[1] & 0xE0) == 0xE0 && (data[1] & 0x06) != 0)
        return SoundFormat::Mp3;
    return SoundFormat::Unknown;
}

// Hands the bytes to the opener DetectFormat picks; an unknown kind and an opener that returns
// null both give kBadFormat.
Result OpenDecoder(const uint8_t* const data, const size_t size, std::unique_ptr<IDecoder>* const out)
{
    // Emptied first, so every failing return leaves *out null.
    out->reset();
    if (data == nullptr)
        return kInvalidParam;
    switch (DetectFormat(data, size))
    {
    case SoundFormat::Wav:
        *out = OpenWavDecoder(data, size);
        break;
    case SoundFormat::Vorbis:
        *out = OpenVorbisDecoder(data, size);
        break;
    case SoundFormat::Mp3:
        *out = OpenMp3Decoder(data, size);
        break;
    case SoundFormat::Unknown:
        break;
    }
    return *out ? kOk : kBadFormat;
}

} // namespace vorn::platform::audio
