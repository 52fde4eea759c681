/*
 * Stands in for an audio device. A thread calls the mixer for as many frames as wall time has
 * passed since Open, throws the result away and sleeps 5 ms between rounds. Close stops the thread
 * and joins it.
 */
#include "platform/audio/NullAudioOutput.h"

#include "platform/clock/Clock.h"
#include "platform/crash/CrashHandler.h"

#include <algorithm>
#include <chrono>
#include <vector>

namespace vorn::platform::audio
{

namespace
{

constexpr uint32_t kPullFrames = 512;

} // namespace

NullAudioOutput::~NullAudioOutput()
{
    Close();
}

bool NullAudioOutput::Open(const uint32_t rate, MixCallback mix, uint32_t* const actualRate)
{
    // Any running thread is joined first, because assigning a new thread over a joinable one calls
    // std::terminate.
    Close();
    if (rate == 0 || !mix)
        return false;
    *actualRate = rate;
    m_stop.store(false);
    m_thread = std::thread(&NullAudioOutput::PRun, this, rate, std::move(mix));
    return true;
}

void NullAudioOutput::Close()
{
    if (!m_thread.joinable())
        return;
    m_stop.store(true);
    m_thread.join();
}

void NullAudioOutput::PRun(const uint32_t rate, const MixCallback mix)
{
    // The mixer runs here: a crash in it is caught on this thread too.
    const platform::ThreadCrashStack crashStack;
    // Room for 512 stereo frames, which the mixer overwrites on each pull.
    std::vector<float> buffer(kPullFrames * 2);
    const double start = MonotonicMilliseconds();
    uint64_t pulled = 0;
    while (!m_stop.load())
    {
        const double elapsed = MonotonicMilliseconds() - start;
        // At 48000 Hz, 10 ms after the start 480 frames are due, pulled in chunks of at most 512.
        const uint64_t due = static_cast<uint64_t>(elapsed * rate / 1000.0);
        while (pulled < due && !m_stop.load())
        {
            const uint32_t frames = static_cast<uint32_t>(std::min<uint64_t>(kPullFrames, due - pulled));
            mix(buffer.data(), frames);
            pulled += frames;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
}

} // namespace vorn::platform::audio
