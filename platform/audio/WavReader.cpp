/*
 * Parses RIFF WAVE bytes in memory and decodes their samples to floats. ParseWav walks the chunks
 * until "data", taking the format from an earlier "fmt " chunk through PReadFormat. OpenWavDecoder
 * passes the resulting WavInfo to PWavDecoder, which reads frames straight from the caller's
 * bytes, so those bytes must outlive the decoder. WavSample converts one sample of any accepted
 * format.
 */
#include "platform/audio/WavReader.h"

#include "platform/bytes/ByteOrder.h"
#include "platform/audio/Decoder.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace vorn::platform::audio
{

namespace
{

constexpr uint16_t kFormatPcm = 1;
constexpr uint16_t kFormatFloat = 3;
constexpr uint16_t kFormatExtensible = 0xFFFE;
constexpr uint32_t kMaxChannels = 32;
constexpr uint32_t kMaxRate = 768000;
// Float samples beyond full scale are allowed a little headroom, never more:
// one hostile value would otherwise drown the whole mix.
constexpr float kFloatLimit = 16.0f;

bool PReadFormat(const uint8_t* const p, const uint32_t size, WavInfo* const info)
{
    // The basic fmt body is 16 little-endian bytes: tag, channels, rate, byte rate, block align
    // and bits.
    if (size < 16)
        return false;
    uint16_t tag = ReadLE16(p);
    info->channels = ReadLE16(p + 2);
    info->rate = ReadLE32(p + 4);
    info->blockAlign = ReadLE16(p + 12);
    info->bits = ReadLE16(p + 14);
    // The extensible form names the real format in the first two bytes of its sub-format.
    if (tag == kFormatExtensible)
    {
        // The extensible body is 40 bytes, and its sub-format starts at offset 24.
        if (size < 40)
            return false;
        tag = ReadLE16(p + 24);
    }
    if (info->channels == 0 || info->channels > kMaxChannels || info->rate == 0 || info->rate > kMaxRate)
        return false;
    if (tag == kFormatPcm)
    {
        info->isFloat = false;
        if (info->bits != 8 && info->bits != 16 && info->bits != 24 && info->bits != 32)
            return false;
    }
    else if (tag == kFormatFloat)
    {
        info->isFloat = true;
        if (info->bits != 32 && info->bits != 64)
            return false;
    }
    else
        return false;
    // A frame must hold exactly one sample per channel, so stereo 24-bit needs 6 bytes. Read and
    // WavSample step by these sizes.
    return info->blockAlign == info->channels * (info->bits / 8);
}

class PWavDecoder : public IDecoder
{
public:
    PWavDecoder(const uint8_t* const data, const WavInfo& info) : m_data(data), m_info(info)
    {
        m_rate = info.rate;
        // Wider files have only their first two channels read, but each frame still advances by
        // the full blockAlign.
        m_channels = std::min<uint32_t>(info.channels, 2);
        m_length = info.frames;
    }

    uint32_t Read(float* const out, const uint32_t frames) override
    {
        // The count is clamped to the frames left, so near the end Read returns fewer than asked,
        // and then 0.
        const uint64_t count = std::min<uint64_t>(frames, m_length - m_position);
        for (uint64_t i = 0; i < count; ++i)
        {
            const uint8_t* const frame = m_data + m_info.dataOffset + (m_position + i) * m_info.blockAlign;
            for (uint32_t c = 0; c < m_channels; ++c)
                out[i * m_channels + c] = WavSample(m_info, frame, c);
        }
        m_position += count;
        return static_cast<uint32_t>(count);
    }

    bool Seek(const uint64_t frame) override
    {
        // Seeking to the end itself is allowed, and the next Read then returns 0.
        if (frame > m_length)
            return false;
        m_position = frame;
        return true;
    }

private:
    const uint8_t* const m_data;
    const WavInfo m_info;
    uint64_t m_position = 0;
};

} // namespace

bool ParseWav(const uint8_t* const data, const size_t size, WavInfo* const info)
{
    *info = WavInfo();
    if (data == nullptr || size < 12 || std::memcmp(data, "RIFF", 4) != 0 || std::memcmp(data + 8, "WAVE", 4) != 0)
        return false;
    bool haveFormat = false;
    size_t at = 12;
    // At least a chunk header must remain: a 4-byte id and a 4-byte size.
    while (size - at >= 8)
    {
        const uint8_t* const chunk = data + at;
        const uint64_t chunkSize = ReadLE32(chunk + 4);
        const size_t body = at + 8;
        const size_t left = size - body;
        if (std::memcmp(chunk, "data", 4) == 0)
        {
            if (!haveFormat)
                return false;
            info->dataOffset = body;
            // A data chunk longer than the file keeps what is there: a size of 1000 with 600 bytes
            // left and blockAlign 4 gives 150 frames. blockAlign is nonzero because a format was
            // accepted.
            info->frames = std::min<uint64_t>(chunkSize, left) / info->blockAlign;
            return true;
        }
        // Every other chunk must fit whole, which also keeps the fmt body inside the file.
        if (chunkSize > left)
            return false;
        if (std::memcmp(chunk, "fmt ", 4) == 0)
        {
            if (!PReadFormat(chunk + 8, static_cast<uint32_t>(chunkSize), info))
                return false;
            haveFormat = true;
        }
        // Chunks are padded to an even size; the pad byte may be missing at the end.
        const uint64_t next = body + chunkSize + (chunkSize & 1);
        // There is no room for another chunk, so the file ended without a "data" chunk.
        if (next >= size)
            break;
        at = static_cast<size_t>(next);
    }
    return false;
}

float WavSample(const WavInfo& info, const uint8_t* const frame, const uint32_t channel)
{
    const uint8_t* const p = frame + channel * (info.bits / 8);
    if (info.isFloat)
    {
        if (info.bits == 32)
        {
            const uint32_t bits = ReadLE32(p);
            float value;
            std::memcpy(&value, &bits, sizeof value);
            return std::isfinite(value) ? std::clamp(value, -kFloatLimit, kFloatLimit) : 0.0f;
        }
        const uint64_t bits = ReadLE64(p);
        double value;
        std::memcpy(&value, &bits, sizeof value);
        return std::isfinite(value) ? static_cast<float>(std::clamp<double>(value, -kFloatLimit, kFloatLimit)) : 0.0f;
    }
    switch (info.bits)
    {
    case 8:
        // 8-bit PCM is unsigned, with its midpoint at 128.
        return (static_cast<int32_t>(p[0]) - 128) / 128.0f;
    case 16:
        return static_cast<int16_t>(ReadLE16(p)) / 32768.0f;
    case 24:
    {
        // The three bytes go into the top of a 32-bit word, and the shift right by 8 carries the
        // sign down. So 00 00 80 gives -8388608, which is -1.0.
        const int32_t value = static_cast<int32_t>(static_cast<uint32_t>(p[0]) << 8 | static_cast<uint32_t>(p[1]) << 16 |
                                                   static_cast<uint32_t>(p[2]) << 24) >> 8;
        return static_cast<float>(value) / 8388608.0f;
    }
    default:
        // Only 32-bit PCM reaches this case, and dividing in double keeps precision before the
        // result is narrowed to float.
        return static_cast<float>(static_cast<int32_t>(ReadLE32(p)) / 2147483648.0);
    }
}

std::unique_ptr<IDecoder> OpenWavDecoder(const uint8_t* const data, const size_t size)
{
    WavInfo info;
    if (!ParseWav(data, size, &info))
        return nullptr;
    return std::make_unique<PWavDecoder>(data, info);
}

} // namespace vorn::platform::audio
