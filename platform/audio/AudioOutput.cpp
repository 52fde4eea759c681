#include "platform/audio/AudioOutput.h"

#include "platform/sdl/SdlAudioOutput.h"

#include <atomic>

namespace vorn::platform::audio
{

namespace
{

std::atomic<IAudioOutput*> g_installedOutput{nullptr};

IAudioOutput& PDefaultOutput()
{
    // Never destroyed: its device may still be closing at exit.
    static SdlAudioOutput* const output = new SdlAudioOutput();
    return *output;
}

} // namespace

IAudioOutput& AudioOutput()
{
    IAudioOutput* const installed = g_installedOutput.load(std::memory_order_acquire);
    return installed != nullptr ? *installed : PDefaultOutput();
}

void SetAudioOutput(IAudioOutput* output)
{
    g_installedOutput.store(output, std::memory_order_release);
}

} // namespace vorn::platform::audio
