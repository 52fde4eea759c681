/*
 * Builds WAVE files in memory. The float and tone helpers turn their samples into 16-bit integers
 * and pass them to the integer writer, which lays out the RIFF header, a 16-byte format chunk and
 * the data chunk in little-endian order.
 */
#pragma once

#include "engine/core/ByteOrder.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

namespace vorn::tools
{

// A 16-bit mono PCM WAVE file of the samples at rate.
inline std::vector<uint8_t> EncodeWav16Mono(const uint32_t rate, const std::vector<int16_t>& samples)
{
    const uint32_t count = static_cast<uint32_t>(samples.size());
    std::vector<uint8_t> wav;
    wav.reserve(44 + static_cast<size_t>(count) * 2);
    const auto tag = [&wav](const char* text) { wav.insert(wav.end(), text, text + 4); };
    tag("RIFF");
    // The RIFF size counts everything after this field: 36 header bytes plus the data, so 100
    // samples give 236.
    vorn::AppendLE32(wav, 36 + count * 2);
    tag("WAVE");
    tag("fmt ");
    vorn::AppendLE32(wav, 16);
    vorn::AppendLE16(wav, 1);
    vorn::AppendLE16(wav, 1);
    vorn::AppendLE32(wav, rate);
    // Byte rate is two bytes per mono sample: 8000 Hz gives 16000.
    vorn::AppendLE32(wav, rate * 2);
    vorn::AppendLE16(wav, 2);
    vorn::AppendLE16(wav, 16);
    tag("data");
    vorn::AppendLE32(wav, count * 2);
    for (const int16_t sample : samples)
        vorn::AppendLE16(wav, static_cast<uint16_t>(sample));
    return wav;
}

// The same of samples in -1 .. 1 (held there).
inline std::vector<uint8_t> EncodeWav16Mono(const uint32_t rate, const std::vector<float>& samples)
{
    std::vector<int16_t> whole;
    whole.reserve(samples.size());
    for (const float sample : samples)
        whole.push_back(int16_t(std::lround(std::clamp(sample, -1.0f, 1.0f) * 32767.0f)));
    return EncodeWav16Mono(rate, whole);
}

// A short sine tone, fading out to silence.
inline std::vector<uint8_t> EncodeToneWav(const float hz, const float seconds, const uint32_t rate = 8000)
{
    // The count truncates: 0.25 s at 8000 Hz gives 2000 samples.
    const uint32_t count = uint32_t(float(rate) * seconds);
    std::vector<int16_t> samples;
    for (uint32_t i = 0; i < count; ++i)
    {
        const float t = float(i) / float(rate);
        const float sample = 0.3f * (1.0f - float(i) / float(count)) * std::sin(6.2831853f * hz * t);
        samples.push_back(int16_t(std::lround(sample * 32767.0f)));
    }
    return EncodeWav16Mono(rate, samples);
}

} // namespace vorn::tools
