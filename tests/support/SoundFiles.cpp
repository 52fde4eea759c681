#include "tests/support/SoundFiles.h"

#include "engine/core/ByteOrder.h"
#include "tools/demodata/VorbisWriter.h"

#include <lame/lame.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>

namespace vorn::test
{

std::vector<float> SineFrames(const uint32_t rate, const uint32_t channels, const uint32_t frames,
                              const float frequency)
{
    std::vector<float> out(static_cast<size_t>(frames) * channels);
    for (uint32_t i = 0; i < frames; ++i)
        for (uint32_t c = 0; c < channels; ++c)
            out[i * channels + c] = 0.5f * std::sin(6.2831853f * frequency * static_cast<float>(i) / rate);
    return out;
}

std::vector<uint8_t> MakeWav(const uint32_t rate, const uint32_t channels, const uint32_t bits,
                             const bool isFloat, const std::vector<float>& frames)
{
    const uint32_t bytes = bits / 8;
    const uint32_t dataSize = static_cast<uint32_t>(frames.size()) * bytes;
    std::vector<uint8_t> out;
    out.insert(out.end(), {'R', 'I', 'F', 'F'});
    AppendLE32(out, 36 + dataSize);
    out.insert(out.end(), {'W', 'A', 'V', 'E', 'f', 'm', 't', ' '});
    AppendLE32(out, 16);
    AppendLE16(out, isFloat ? 3 : 1);
    AppendLE16(out, static_cast<uint16_t>(channels));
    AppendLE32(out, rate);
    AppendLE32(out, rate * channels * bytes);
    AppendLE16(out, static_cast<uint16_t>(channels * bytes));
    AppendLE16(out, static_cast<uint16_t>(bits));
    out.insert(out.end(), {'d', 'a', 't', 'a'});
    AppendLE32(out, dataSize);
    for (const float value : frames)
    {
        if (isFloat && bits == 32)
        {
            uint32_t raw;
            std::memcpy(&raw, &value, 4);
            AppendLE32(out, raw);
        }
        else if (isFloat)
        {
            const double wide = value;
            uint64_t raw;
            std::memcpy(&raw, &wide, 8);
            AppendLE32(out, static_cast<uint32_t>(raw));
            AppendLE32(out, static_cast<uint32_t>(raw >> 32));
        }
        else if (bits == 8)
            out.push_back(static_cast<uint8_t>(std::lround(value * 127.0f) + 128));
        else if (bits == 16)
            AppendLE16(out, static_cast<uint16_t>(static_cast<int16_t>(std::lround(value * 32767.0f))));
        else if (bits == 24)
        {
            const int32_t v = static_cast<int32_t>(std::lround(value * 8388607.0f));
            out.push_back(static_cast<uint8_t>(v));
            out.push_back(static_cast<uint8_t>(v >> 8));
            out.push_back(static_cast<uint8_t>(v >> 16));
        }
        else
            AppendLE32(out, static_cast<uint32_t>(static_cast<int32_t>(std::lround(value * 2147483000.0))));
    }
    return out;
}

std::vector<uint8_t> MakeSineWav(const uint32_t rate, const uint32_t channels, const uint32_t frames)
{
    return MakeWav(rate, channels, 16, false, SineFrames(rate, channels, frames));
}

std::vector<uint8_t> MakeVorbis(const uint32_t rate, const uint32_t channels, const uint32_t frames)
{
    std::vector<uint8_t> out =
        tools::EncodeVorbis(rate, channels, SineFrames(rate, channels, frames), 0.4f, 1);
    if (out.empty())
        std::abort();
    return out;
}

std::vector<uint8_t> MakeMp3(const uint32_t rate, const uint32_t channels, const uint32_t frames)
{
    lame_t lame = lame_init();
    lame_set_in_samplerate(lame, static_cast<int>(rate));
    lame_set_out_samplerate(lame, static_cast<int>(rate));
    lame_set_num_channels(lame, static_cast<int>(channels));
    lame_set_mode(lame, channels == 1 ? MONO : JOINT_STEREO);
    lame_set_bWriteVbrTag(lame, 1);
    lame_set_quality(lame, 7);
    if (lame_init_params(lame) < 0)
        std::abort();
    const std::vector<float> pcm = SineFrames(rate, channels, frames);
    std::vector<short> left(frames), right(frames);
    for (uint32_t i = 0; i < frames; ++i)
    {
        left[i] = static_cast<short>(pcm[i * channels] * 32767.0f);
        right[i] = static_cast<short>(pcm[i * channels + channels - 1] * 32767.0f);
    }
    std::vector<uint8_t> out(frames * 5 / 4 + 7200 + 16384);
    int size = lame_encode_buffer(lame, left.data(), right.data(), static_cast<int>(frames), out.data(),
                                  static_cast<int>(out.size()));
    size += lame_encode_flush(lame, out.data() + size, static_cast<int>(out.size()) - size);
    out.resize(static_cast<size_t>(size));
    // The encoder tag (with the delay and padding) goes into the first frame.
    std::vector<uint8_t> tag(4096);
    const size_t tagSize = lame_get_lametag_frame(lame, tag.data(), tag.size());
    if (tagSize > 0 && tagSize <= out.size())
        std::memcpy(out.data(), tag.data(), tagSize);
    lame_close(lame);
    return out;
}

} // namespace vorn::test
