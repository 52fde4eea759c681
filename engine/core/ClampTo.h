#pragma once

#include <algorithm>
#include <cstdint>
#include <limits>

namespace vorn
{

// A wide value held to the range of the narrower integer T: numbers read from
// files are worked out in 64 bits and then stored, never wrapped.
template <class T> constexpr T ClampTo(int64_t value)
{
    static_assert(std::numeric_limits<T>::is_integer && sizeof(T) < sizeof(int64_t), "a narrower integer");
    return static_cast<T>(std::clamp<int64_t>(value, std::numeric_limits<T>::min(), std::numeric_limits<T>::max()));
}

} // namespace vorn
