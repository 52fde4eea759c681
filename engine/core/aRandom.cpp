#include "engine/core/aRandom.h"

#include <atomic>

namespace vorn
{

namespace
{

// Draws are rare next to the work around them; an atomic step keeps two threads
// from ever drawing the same number.
std::atomic<uint32_t> s_state{1};

} // namespace

void SeedRandom(const uint32_t seed)
{
    s_state.store(seed, std::memory_order_relaxed);
}

int32_t Random()
{
    uint32_t state = s_state.load(std::memory_order_relaxed);
    uint32_t next = 0;
    do
        next = state * 214013u + 2531011u;
    while (!s_state.compare_exchange_weak(state, next, std::memory_order_relaxed));
    return static_cast<int32_t>((next >> 16) & 0x7FFF);
}

float RandomFloat(const float low, const float high)
{
    if (high == low)
        return low;
    return low + static_cast<float>(Random()) * (high - low) / static_cast<float>(kRandomMax);
}

} // namespace vorn
