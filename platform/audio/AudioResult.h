#pragma once

#include <cstdint>

namespace vorn::platform::audio
{

// What every mixer call answers. The numbers are part of the contract: callers
// compare with them and log them.
using Result = int32_t;

constexpr Result kOk = 0;
constexpr Result kBadFormat = 25;       // the bytes are no sound we can decode
constexpr Result kNoFreeChannel = 6;    // every voice is busy with a more important sound
constexpr Result kChannelStolen = 11;   // the voice went to another sound
constexpr Result kInvalidHandle = 36;   // the channel ended or was stopped
constexpr Result kInvalidParam = 37;
constexpr Result kNotReady = 46;        // the system is not initialised, or closed
constexpr Result kOutOfMemory = 43;
constexpr Result kOutputInitFailed = 60;

// A short text for a result; the output failure's text ends with a blank.
const char* ResultText(Result result);

} // namespace vorn::platform::audio
