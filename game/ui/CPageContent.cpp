/*
 * Clamps 64-bit and floating values into the 32-bit range.
 */
#include "game/ui/CPageContent.h"

#include <algorithm>
#include <cmath>

int32_t SaturatedInt32(int64_t value)
{
    return static_cast<int32_t>(std::clamp<int64_t>(value, INT32_MIN, INT32_MAX));
}

int32_t SaturatedInt32(double value)
{
    if (std::isnan(value))
        return 0;
    // Truncated before clamping, so -2.7 gives -2 and 3e10 gives INT32_MAX.
    return static_cast<int32_t>(
        std::clamp(std::trunc(value), static_cast<double>(INT32_MIN), static_cast<double>(INT32_MAX)));
}
