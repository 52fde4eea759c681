#include "game/app/GameProfile.h"

#include "quest/script/CProfileManager.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

// "GameModeChosen" is "0" while a new profile's first question of its mode is
// unanswered; a profile from before the mark counts as having chosen.
const GameProfileProperty kGameProfileProperties[] = {
    {"SoundVolume", "0.5", 1}, {"MusicVolume", "0.25", 1}, {"AmbientVolume", "0.5", 1}, {"VSync", "1", 1},
    {"CustomCursors", "1", 1}, {"FullScreen", "1", 1},     {"WideScreen", "1", 1},      {"ShowTips", "1", 0},
    {"GameMode", "0", 0},      {"GameModeChosen", "1", 0},
};
const size_t kGameProfilePropertyCount = sizeof(kGameProfileProperties) / sizeof(kGameProfileProperties[0]);

namespace
{

// The registered default of a property, as a volume; 0 for a name the game does not register.
float PDefaultVolume(const std::string& property)
{
    for (size_t i = 0; i < kGameProfilePropertyCount; ++i)
        if (property == kGameProfileProperties[i].name)
            return static_cast<float>(std::strtod(kGameProfileProperties[i].defaultValue, nullptr));
    return 0.0f;
}

} // namespace

void RegisterGameProfileProperties(qe::CProfileManager& manager)
{
    for (size_t i = 0; i < kGameProfilePropertyCount; ++i)
        manager.RegisterProfileProperty(kGameProfileProperties[i].name,
                                        kGameProfileProperties[i].defaultValue,
                                        kGameProfileProperties[i].copyFlag);
}

float ParseProfileVolume(const std::string& text, const std::string& property)
{
    const double value = std::strtod(text.c_str(), nullptr);
    if (std::isnan(value))
        return PDefaultVolume(property);
    return static_cast<float>(std::clamp(value, 0.0, 1.0));
}

float GetProfileVolume(const std::string& property)
{
    qe::CProfileManager* const manager = qe::CProfileManager::GetInstance();
    if (manager == nullptr || manager->GetState() == qe::PMS_NotInitialised)
        return PDefaultVolume(property);
    return ParseProfileVolume(manager->GetCurrentProfile().GetProperty(property), property);
}
