// The WAVE reader on arbitrary bytes: no crash, no read outside the bytes, and
// every decoded sample finite and in range.
#include "platform/audio/Decoder.h"
#include "platform/audio/WavReader.h"

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <vector>

using namespace vorn::platform::audio;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // A copy of exactly the input's size, so that any over-read is caught.
    const std::vector<uint8_t> bytes(data, data + size);
    WavInfo info;
    if (!ParseWav(bytes.data(), bytes.size(), &info))
    {
        if (OpenWavDecoder(bytes.data(), bytes.size()) != nullptr)
            std::abort();
        return 0;
    }
    if (info.channels == 0 || info.blockAlign == 0 || info.dataOffset > size ||
        info.frames > (size - info.dataOffset) / info.blockAlign)
        std::abort();

    std::unique_ptr<IDecoder> decoder = OpenWavDecoder(bytes.data(), bytes.size());
    if (decoder == nullptr || decoder->GetLength() != info.frames || decoder->GetChannels() > 2)
        std::abort();
    std::vector<float> frames(512 * 2);
    uint64_t total = 0;
    for (;;)
    {
        const uint32_t got = decoder->Read(frames.data(), 512);
        if (got == 0)
            break;
        for (uint32_t i = 0; i < got * decoder->GetChannels(); ++i)
            if (!std::isfinite(frames[i]) || std::fabs(frames[i]) > 16.0f)
                std::abort();
        total += got;
    }
    if (total != info.frames)
        std::abort();
    if (decoder->Seek(info.frames + 1) || !decoder->Seek(info.frames / 2))
        std::abort();
    return 0;
}
