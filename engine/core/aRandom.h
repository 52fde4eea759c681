#pragma once

#include <cstdint>

namespace vorn
{

// The engine's one random generator: x = x * 214013 + 2531011, each draw
// (x >> 16) & 0x7FFF. Process-wide and seedable, so a seeded run repeats
// exactly; the C library's rand is never used (its range here is 2^31 - 1).
constexpr int32_t kRandomMax = 32767;

void SeedRandom(uint32_t seed);

// 0 to kRandomMax.
int32_t Random();

// low when high equals low, else low + Random() * (high - low) / kRandomMax:
// one draw, in floating point.
float RandomFloat(float low, float high);

} // namespace vorn
