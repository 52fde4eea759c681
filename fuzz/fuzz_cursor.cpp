// Static and animated cursor files: any bytes either decode to a well-formed
// cursor or are refused, without reading outside the input; a cursor that
// decodes makes no more than its header states (what is held before it decodes).
#include "engine/graphics/resources/aCursorDecoder.h"

#include <cstddef>
#include <cstdint>

namespace
{

bool PWellFormed(const vorn::aCursorDecoder::Frame& frame)
{
    return frame.width >= 1 && frame.width <= vorn::aCursorDecoder::MAX_SIDE && frame.height >= 1 &&
           frame.height <= vorn::aCursorDecoder::MAX_SIDE && frame.hotX >= 0 && frame.hotX < frame.width &&
           frame.hotY >= 0 && frame.hotY < frame.height &&
           frame.rgba.size() == static_cast<size_t>(frame.width) * static_cast<size_t>(frame.height) * 4;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    vorn::aCursorDecoder::Cursor cursor;
    if (vorn::aCursorDecoder::Decode(data, size, cursor))
    {
        if (cursor.frames.empty() || cursor.steps.empty())
            __builtin_trap();
        for (const vorn::aCursorDecoder::Frame& frame : cursor.frames)
        {
            if (!PWellFormed(frame))
                __builtin_trap();
        }
        for (const vorn::aCursorDecoder::Step& step : cursor.steps)
        {
            if (step.frame >= cursor.frames.size() || (cursor.IsAnimated() && step.jiffies == 0))
                __builtin_trap();
        }
        uint64_t made = cursor.steps.size() * sizeof(vorn::aCursorDecoder::Step);
        for (const vorn::aCursorDecoder::Frame& frame : cursor.frames)
            made += sizeof(frame) + frame.rgba.size();
        if (made > vorn::aCursorDecoder::StatedBytes(data, size))
            __builtin_trap();
    }
    else if (!cursor.frames.empty() || !cursor.steps.empty())
    {
        __builtin_trap();
    }

    // The frames of an animated file take this path on their own.
    vorn::aCursorDecoder::Frame frame;
    if (vorn::aCursorDecoder::DecodeCur(data, size, frame) && !PWellFormed(frame))
        __builtin_trap();
    return 0;
}
