/*
 * Maps each mixer result to a fixed English text for logs; any other value, listed nowhere below,
 * gives "Unknown error.". Every failure text listed ends with a blank. The out-of-memory text
 * states the per-sound and shared limits that static_asserts in the mixer tie to its constants.
 */
#include "platform/audio/AudioResult.h"

namespace vorn::platform::audio
{

const char* ResultText(const Result result)
{
    switch (result)
    {
    case kOk:
        return "No errors.";
    case kNoFreeChannel:
        return "No voice is free for this sound. ";
    case kChannelStolen:
        return "The channel was taken over by another sound. ";
    case kBadFormat:
        return "The sound data is of no format the mixer decodes. ";
    case kInvalidHandle:
        return "The channel is no longer playing. ";
    case kInvalidParam:
        return "An argument is out of range. ";
    case kOutOfMemory:
        return "Not enough memory for the sound, or it decodes to more than the limit of 128 MiB for a "
               "sound decoded whole, or past the 256 MiB all sounds decoded whole share. ";
    case kNotReady:
        return "The sound system is not initialised. ";
    case kOutputInitFailed:
        return "Error initializing output device. ";
    default:
        return "Unknown error.";
    }
}

} // namespace vorn::platform::audio
