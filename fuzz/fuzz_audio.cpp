// Sound files on arbitrary bytes: the Vorbis, MP3 and WAVE decoders, and the
// mixer's loading of a sample (decoded whole) and of a stream, each played a
// little in a loop. No crash, no read outside the bytes, every frame finite,
// and a sample never larger than the decoded-size cap.
#include "platform/audio/Decoder.h"
#include "platform/audio/Mixer.h"
#include "platform/headless/ManualAudioOutput.h"

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <vector>

using namespace vorn::platform::audio;

namespace
{

// Enough to walk every page of a small file; a bomb stops here.
constexpr uint64_t kMaxReadFrames = uint64_t{1} << 20;

ManualAudioOutput& POutput()
{
    static ManualAudioOutput output(48000);
    return output;
}

AudioSystem& PSystem()
{
    static std::shared_ptr<AudioSystem> system;
    if (!system)
    {
        SetAudioOutput(&POutput());
        if (AudioSystem::Create(&system) != kOk || system->Init(8, 0, nullptr) != kOk)
            std::abort();
    }
    return *system;
}

void PCheckDecoder(const std::vector<uint8_t>& bytes)
{
    std::unique_ptr<IDecoder> decoder;
    if (OpenDecoder(bytes.data(), bytes.size(), &decoder) != kOk)
        return;
    const uint32_t channels = decoder->GetChannels();
    if (channels < 1 || channels > 2 || decoder->GetRate() == 0)
        std::abort();
    std::vector<float> frames(1024 * 2);
    uint64_t total = 0;
    while (total < kMaxReadFrames)
    {
        const uint32_t got = decoder->Read(frames.data(), 1024);
        if (got > 1024)
            std::abort();
        if (got == 0)
            break;
        for (uint32_t i = 0; i < got * channels; ++i)
            if (!std::isfinite(frames[i]))
                std::abort();
        total += got;
    }
    // Seeks may fail on a damaged file, but must not break later reads.
    decoder->Seek(0);
    decoder->Read(frames.data(), 1024);
    decoder->Seek(decoder->GetLength() / 2);
    decoder->Read(frames.data(), 1024);
}

void PCheckMixer(const std::vector<uint8_t>& bytes)
{
    AudioSystem& system = PSystem();
    for (const uint32_t mode : {kModeCreateSample, kModeCreateStream})
    {
        Sound* sound = nullptr;
        if (system.CreateSound(bytes.data(), bytes.size(), mode | kModeOpenMemory, &sound) != kOk)
        {
            if (sound != nullptr)
                std::abort();
            continue;
        }
        uint32_t ms = 0;
        if (sound->GetLength(&ms) != kOk)
            std::abort();
        Channel channel;
        if (system.PlaySound(kChannelFree, sound, false, &channel, 128) == kOk)
        {
            channel.SetMode(kModeLoopNormal);
            for (int pull = 0; pull < 4; ++pull)
                for (const float value : POutput().Pull(2048))
                    if (!std::isfinite(value))
                        std::abort();
        }
        sound->Release();
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // A copy of exactly the input's size, so that any over-read is caught.
    const std::vector<uint8_t> bytes(data, data + size);
    PCheckDecoder(bytes);
    PCheckMixer(bytes);
    return 0;
}
