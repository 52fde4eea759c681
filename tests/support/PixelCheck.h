#pragma once

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

// Comparing pixels read back from a driver, which may round a level or two.
namespace vorn::test
{

// True when each of the low channels bytes of got (blue first: 3 compares the
// colour, 4 alpha too) lies within tolerance of expected's.
inline bool ChannelsNear(uint32_t got, uint32_t expected, int tolerance, int channels = 4)
{
    for (int shift = 0; shift < channels * 8; shift += 8)
    {
        if (std::abs(int((got >> shift) & 0xFF) - int((expected >> shift) & 0xFF)) > tolerance)
            return false;
    }
    return true;
}

// "what at x,y: got, expected expected; ", for a list of failures.
inline std::string PixelMismatch(const std::string& what, long long x, long long y, uint32_t got,
                                 uint32_t expected)
{
    char text[64];
    std::snprintf(text, sizeof text, " at %lld,%lld: %08X, expected %08X; ", x, y, got, expected);
    return what + text;
}

} // namespace vorn::test
