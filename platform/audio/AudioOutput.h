#pragma once

#include <cstdint>
#include <functional>

// Where mixed sound goes. Which backend plays it (SDL, the manual one of the
// tests, or the null output that only keeps time) is decided here.
namespace vorn::platform::audio
{

// Fills frames stereo frames of interleaved float samples; called on the
// output's own thread (or, for the manual output, on the caller's).
using MixCallback = std::function<void(float* out, uint32_t frames)>;

class IAudioOutput
{
public:
    virtual ~IAudioOutput() = default;

    // Starts pulling from mix at about rate frames per second; false when no
    // device opens. On success the device's real rate is in *actualRate.
    virtual bool Open(uint32_t rate, MixCallback mix, uint32_t* actualRate) = 0;
    // Stops pulling; mix is never called after Close returns. Call it without
    // holding a lock that the callback takes.
    virtual void Close() = 0;
    // True when the output plays in real time, so a channel's position may be
    // interpolated between two pulls; false when the caller drives it.
    virtual bool IsRealTime() const = 0;
};

// The output the mixer opens: the SDL one unless another was installed.
IAudioOutput& AudioOutput();
// Installs an output (tests install the manual one); null goes back to SDL.
void SetAudioOutput(IAudioOutput* output);

} // namespace vorn::platform::audio
