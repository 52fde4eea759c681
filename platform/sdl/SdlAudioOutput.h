#pragma once

#include "platform/audio/AudioOutput.h"

#include <cstdint>

namespace vorn::platform::audio
{

// The sound card through SDL's audio callback, with a small buffer so that a
// channel's position (interpolated between callbacks) can clock a video.
class SdlAudioOutput : public IAudioOutput
{
public:
    SdlAudioOutput() = default;
    ~SdlAudioOutput() override;
    SdlAudioOutput(const SdlAudioOutput&) = delete;
    SdlAudioOutput& operator=(const SdlAudioOutput&) = delete;

    bool Open(uint32_t rate, MixCallback mix, uint32_t* actualRate) override;
    void Close() override;
    bool IsRealTime() const override { return true; }

private:
    static void PCallback(void* self, uint8_t* stream, int bytes);

    MixCallback m_mix;
    uint32_t m_device = 0;
    bool m_subsystem = false;
};

} // namespace vorn::platform::audio
