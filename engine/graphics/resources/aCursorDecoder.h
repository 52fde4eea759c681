#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace vorn
{

// Cursor files turned into pixels: static cursors (an icon directory of bitmap
// or PNG images, each with a hot spot) and animated ones (a RIFF "ACON" file of
// such images with a step sequence and rates). Pure functions of the bytes, so
// that they run on loader threads and under the fuzzer; every count and size is
// checked against the bytes that remain before anything is allocated, and bad
// input gives false and an empty result.
class aCursorDecoder
{
public:
    // The largest side an icon directory can describe.
    static constexpr int32_t MAX_SIDE = 256;
    // An animated cursor becomes one platform cursor per frame: real ones have
    // a few dozen small frames. Files over either limit are refused.
    static constexpr size_t MAX_FRAMES = 256;
    static constexpr uint64_t MAX_TOTAL_PIXELS = uint64_t{1} << 22; // 16 MiB of RGBA
    // The images of one directory tried before the file is given up; real
    // files hold a handful.
    static constexpr size_t MAX_TRIED_IMAGES = 16;

    struct Frame
    {
        int32_t width = 0;
        int32_t height = 0;
        int32_t hotX = 0;
        int32_t hotY = 0;
        // Rows top to bottom, 4 bytes per pixel: red, green, blue, alpha.
        std::vector<uint8_t> rgba;
    };

    // One step of the animation: which frame is shown and for how many
    // sixtieths of a second (never 0 in an animated cursor).
    struct Step
    {
        uint32_t frame = 0;
        uint32_t jiffies = 0;
    };

    // A static cursor has one frame and one step of 0 jiffies.
    struct Cursor
    {
        std::vector<Frame> frames;
        std::vector<Step> steps;

        bool IsAnimated() const { return steps.size() > 1; }
    };

    // A cursor or icon file; the image nearest the standard cursor size wins.
    // When none of the images tried decodes and more were left untried,
    // reason (when given) says so, naming MAX_TRIED_IMAGES.
    static bool DecodeCur(const uint8_t* data, size_t size, Frame& out, std::string* reason = nullptr);
    // An animated cursor file. A refusal for one of the limits above puts its
    // reason, naming the limit, into reason when it is given.
    static bool DecodeAni(const uint8_t* data, size_t size, Cursor& out, std::string* reason = nullptr);
    // The most a file's decoding may make, by what its header states: an
    // animated cursor's frame count (each frame of the largest side), a static
    // cursor's one frame. 0 for bytes Decode refuses before decoding.
    static uint64_t StatedBytes(const uint8_t* data, size_t size);
    // Either kind, told apart by the bytes.
    static bool Decode(const uint8_t* data, size_t size, Cursor& out, std::string* reason = nullptr);
};

} // namespace vorn
