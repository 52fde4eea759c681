#include "platform/audio/AudioOutput.h"

#include "platform/sdl/SdlAudioOutput.h"

#include <atomic>

namespace vorn::platform::audio
{

namespace
{

std::atomic<IAudioOutput*> g_installed{nullptr};

IAudioOutput& PDefault()
{
    // Never destroyed: its device may still be closing at exit.
    static SdlAudioOutput* const output = new SdlAudioOutput();
    return *output;
}

} // namespace

IAudioOutput& AudioOutput()
{
    IAudioOutput* const installed = g_installed.load(std::memory_order_acquire);
    return installed != nullptr ? *installed : PDefault();
}

void SetAudioOutput(IAudioOutput* output)
{
    g_installed.store(output, std::memory_order_release);
}

} // namespace vorn::platform::audio
