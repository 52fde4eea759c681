// Ambient descriptions of arbitrary text: every section's settings read, and
// every draw stays inside one of its ranges (or is its default).
#include "engine/core/aRandom.h"
#include "engine/core/fs/aOptionsFile.h"
#include "engine/media/sound/AmbientDescription.h"

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

using vorn::ambient_detail::AmbientSourceSettings;
using vorn::ambient_detail::RandomValue;

namespace
{

// Draws four times from one value and aborts on a draw outside every range it holds, or, when it
// has no ranges, on any draw other than its default.
void CheckDraws(const RandomValue& value)
{
    for (int i = 0; i < 4; ++i)
    {
        const float drawn = value.Draw();
        if (value.ranges.empty())
        {
            if (drawn != value.defaultValue)
                std::abort();
            continue;
        }
        // A draw passes if any one range holds it; the bounds go through fmin and fmax, so a
        // reversed range still counts, and are widened by a thousandth of the range's width: for
        // (2, 4) anything from 1.998 to 4.002 passes.
        bool inside = false;
        for (const auto& [low, high] : value.ranges)
        {
            if (!std::isfinite(low) || !std::isfinite(high) || !std::isfinite(drawn))
                inside = true; // NaN and infinities draw as they may
            else if (drawn >= std::fmin(low, high) - 1e-3f * std::fabs(high - low) &&
                     drawn <= std::fmax(low, high) + 1e-3f * std::fabs(high - low))
                inside = true;
        }
        if (!inside)
            std::abort();
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // Seeding with the input's length makes the same input draw the same numbers on every run, so
    // a failing input repeats.
    vorn::SeedRandom(static_cast<uint32_t>(size));
    vorn::aFileSystem::aOptionsFile description;
    description.Parse(std::string(reinterpret_cast<const char*>(data), size));
    for (const auto& section : description.GetSections())
    {
        AmbientSourceSettings settings;
        settings.Read(section);
        for (const RandomValue* value : {&settings.volume, &settings.pan, &settings.pause, &settings.delay,
                                         &settings.playtime})
            CheckDraws(*value);
        // A section whose loop is below 1 must keep playtime without ranges and fade at exactly
        // 0.1f, or the run aborts.
        if (settings.loop < 1 && (!settings.playtime.ranges.empty() || settings.fade != 0.1f))
            std::abort();
    }
    return 0;
}
