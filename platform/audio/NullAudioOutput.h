#pragma once

#include "platform/audio/AudioOutput.h"

#include <atomic>
#include <thread>

namespace vorn::platform::audio
{

// The output without a device: a thread pulls as many frames as wall time has
// passed and drops them, so sounds advance, end and report positions as if heard.
class NullAudioOutput : public IAudioOutput
{
public:
    NullAudioOutput() = default;
    ~NullAudioOutput() override;
    NullAudioOutput(const NullAudioOutput&) = delete;
    NullAudioOutput& operator=(const NullAudioOutput&) = delete;

    bool Open(uint32_t rate, MixCallback mix, uint32_t* actualRate) override;
    void Close() override;
    bool IsRealTime() const override { return true; }

private:
    void PRun(uint32_t rate, MixCallback mix);

    std::thread m_thread;
    std::atomic<bool> m_stop{false};
};

} // namespace vorn::platform::audio
