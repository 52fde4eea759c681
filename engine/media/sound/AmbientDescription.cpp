/*
 * Reads an ambient source's settings from one options section and draws random values from them. A
 * RandomValue keeps a default and a list of low/high ranges parsed from one key. Draw picks a
 * range and then a value in it, or returns the default when there are no ranges.
 * AmbientSourceSettings fills its random values and loop count, and it reads play time and fade
 * only for a limited loop.
 */
#include "engine/media/sound/AmbientDescription.h"

#include "engine/core/TextUtils.h"
#include "engine/core/aRandom.h"

#include <cstdio>

namespace vorn::ambient_detail
{

void RandomValue::Read(const aFileSystem::aOptionsFile::Section& section, const std::string& key,
                       const float defaultValue)
{
    // The parameter shadows the field, hence this->.
    this->defaultValue = defaultValue;
    ranges.clear();
    if (const aFileSystem::aOptionsFile::Key* const found = section.Find(key))
        Parse(found->value);
}

void RandomValue::Parse(const std::string& text)
{
    ranges.clear();
    std::vector<std::string> tokens;
    SplitString(text, tokens, ", ");
    for (const std::string& token : tokens)
    {
        // Neighbouring separators leave empty pieces, and these add no range.
        if (token.empty())
            continue;
        float low = 0.0f;
        float high = 0.0f;
        // Examples: "2/5" reads 2 values and gives (2,5). "3" reads 1 value and gives (3,3). "x"
        // reads 0 values and still adds (0,0), so it takes its share of draws.
        const int read = std::sscanf(token.c_str(), "%f/%f", &low, &high);
        if (read <= 0)
            low = high = 0.0f;
        else if (read == 1)
            high = low;
        ranges.emplace_back(low, high);
    }
}

float RandomValue::Draw() const
{
    if (ranges.empty())
        return defaultValue;
    // Example: with 3 ranges and Random() giving 7, index 7 % 3 = 1 is used.
    const auto& [low, high] = ranges[static_cast<size_t>(Random()) % ranges.size()];
    return RandomFloat(low, high);
}

void AmbientSourceSettings::Read(const aFileSystem::aOptionsFile::Section& section)
{
    volume.Read(section, "volume", 1.0f);
    pan.Read(section, "pan", 0.0f);
    pause.Read(section, "pause", 0.0f);
    delay.Read(section, "delay", 0.0f);
    const aFileSystem::aOptionsFile::Key* const loopKey = section.Find("loop");
    loop = loopKey != nullptr ? StrToInt(loopKey->value) : 0;
    // Below 1, playtime and fade keep their old values; Update reads them only when loop >= 1.
    if (loop < 1)
        return;
    playtime.Read(section, "playtime", -1.0f);
    const aFileSystem::aOptionsFile::Key* const fadeKey = section.Find("fade");
    fade = fadeKey != nullptr ? StrToFloat(fadeKey->value) : 0.1f;
}

} // namespace vorn::ambient_detail
