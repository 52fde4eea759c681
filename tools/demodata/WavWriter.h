#pragma once

#include "engine/core/ByteOrder.h"

#include <cstdint>
#include <vector>

namespace vorn::tools
{

// A 16-bit mono PCM WAVE file of the samples at rate.
inline std::vector<uint8_t> EncodeWav16Mono(const uint32_t rate, const std::vector<int16_t>& samples)
{
    const uint32_t count = static_cast<uint32_t>(samples.size());
    std::vector<uint8_t> wav;
    const auto tag = [&wav](const char* text) { wav.insert(wav.end(), text, text + 4); };
    tag("RIFF");
    vorn::AppendLE32(wav, 36 + count * 2);
    tag("WAVE");
    tag("fmt ");
    vorn::AppendLE32(wav, 16);
    vorn::AppendLE16(wav, 1);
    vorn::AppendLE16(wav, 1);
    vorn::AppendLE32(wav, rate);
    vorn::AppendLE32(wav, rate * 2);
    vorn::AppendLE16(wav, 2);
    vorn::AppendLE16(wav, 16);
    tag("data");
    vorn::AppendLE32(wav, count * 2);
    for (const int16_t sample : samples)
        vorn::AppendLE16(wav, static_cast<uint16_t>(sample));
    return wav;
}

} // namespace vorn::tools
