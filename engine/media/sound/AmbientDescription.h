#pragma once

#include "engine/core/fs/aOptionsFile.h"

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace vorn::ambient_detail
{

// A value an ambient source draws afresh each time: one of several ranges,
// picked with equal chance, then a value inside it; the default when no range
// is given.
struct RandomValue
{
    float defaultValue = 0.0f;
    std::vector<std::pair<float, float>> ranges;

    // The key's value is cut at commas and blanks; each piece reads as
    // "low/high", a lone number as that number, anything else as 0.
    void Read(const aFileSystem::aOptionsFile::Section& section, const std::string& key, float defaultValue);
    void Parse(const std::string& text);
    // Two draws from the engine generator: the range, then the value.
    float Draw() const;
};

// What one section of an ambient description sets.
struct AmbientSourceSettings
{
    // -1 loops for ever, 0 plays once per sound phase, n >= 1 loops for a limited
    // time; any other value plays nothing (its sound phase ends at once).
    int32_t loop = 0;
    RandomValue playtime; // seconds of a limited loop; -1: the sound's length x loop
    RandomValue volume;
    RandomValue pan;
    RandomValue pause;    // seconds of silence after a sound phase
    RandomValue delay;    // seconds of silence before the first one
    float fade = 0.1f;    // seconds at each end of a limited loop

    void Read(const aFileSystem::aOptionsFile::Section& section);
};

} // namespace vorn::ambient_detail
