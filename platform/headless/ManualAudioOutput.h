#pragma once

#include "platform/audio/AudioOutput.h"

#include <cstdint>
#include <mutex>
#include <vector>

namespace vorn::platform::audio
{

// An output the test drives: nothing is mixed until Pull asks for frames, so
// positions and lengths come out exact. It can refuse to open, as a machine
// without a sound card does.
class ManualAudioOutput : public IAudioOutput
{
public:
    explicit ManualAudioOutput(uint32_t rate = 48000);

    // Set up.
    void SetOpenFails(bool fails) { m_openFails = fails; }

    // IAudioOutput.
    bool Open(uint32_t rate, MixCallback mix, uint32_t* actualRate) override;
    void Close() override;
    bool IsRealTime() const override { return false; }

    // Drive and observe: mixes frames stereo frames and returns them (empty when
    // closed). Pull may run on another thread than the mixer's callers.
    std::vector<float> Pull(uint32_t frames);
    bool IsOpen() const;
    uint32_t GetRate() const { return m_rate; }
    uint32_t GetOpenCount() const { return m_opens; }

private:
    const uint32_t m_rate;
    bool m_openFails = false;
    uint32_t m_opens = 0;
    mutable std::mutex m_mutex;
    MixCallback m_mix;
};

} // namespace vorn::platform::audio
