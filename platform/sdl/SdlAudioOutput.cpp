/*
 * Plays sound through an SDL audio device that pulls stereo float frames from a mix callback on
 * SDL's own thread. Open calls Close first, so opening again is allowed. Close undoes Open's steps
 * in reverse.
 */
#include "platform/sdl/SdlAudioOutput.h"

#include "platform/crash/CrashHandler.h"

#include <SDL.h>

namespace vorn::platform::audio
{

namespace
{

// About 21 ms of sound per callback at 48000 Hz.
constexpr uint16_t kBufferFrames = 1024;

} // namespace

SdlAudioOutput::~SdlAudioOutput()
{
    Close();
}

bool SdlAudioOutput::Open(const uint32_t rate, MixCallback mix, uint32_t* const actualRate)
{
    Close();
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0)
        return false;
    // This is set only once the init has worked, so Close quits only a reference that was taken.
    m_subsystem = true;
    m_mix = std::move(mix);

    SDL_AudioSpec want{};
    want.freq = static_cast<int>(rate);
    want.format = AUDIO_F32SYS;
    want.channels = 2;
    want.samples = kBufferFrames;
    want.callback = &SdlAudioOutput::PCallback;
    want.userdata = this;
    SDL_AudioSpec have{};
    // The device may choose its own rate, which is reported back through actualRate. SDL converts
    // the format and channel count to what was asked for.
    m_device = SDL_OpenAudioDevice(nullptr, 0, &want, &have, SDL_AUDIO_ALLOW_FREQUENCY_CHANGE);
    if (m_device == 0 || have.freq <= 0)
    {
        Close();
        return false;
    }
    *actualRate = static_cast<uint32_t>(have.freq);
    // Callbacks begin only after unpausing, once m_mix and the device are ready.
    SDL_PauseAudioDevice(m_device, 0);
    return true;
}

void SdlAudioOutput::Close()
{
    if (m_device != 0)
    {
        // Waits for a callback that runs.
        SDL_CloseAudioDevice(m_device);
        m_device = 0;
    }
    if (m_subsystem)
    {
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
        m_subsystem = false;
    }
    // Cleared only after the device is closed, so no callback can still be calling it.
    m_mix = nullptr;
}

void SdlAudioOutput::PCallback(void* const self, uint8_t* const stream, const int bytes)
{
    // SDL's own thread: a crash in the mixer is caught there too.
    static thread_local const ThreadCrashStack crashStack;
    auto* const output = static_cast<SdlAudioOutput*>(self);
    // Each frame is 8 bytes (two floats), so 8192 bytes is 1024 frames.
    const uint32_t frames = static_cast<uint32_t>(bytes) / (2 * sizeof(float));
    output->m_mix(reinterpret_cast<float*>(stream), frames);
}

} // namespace vorn::platform::audio
