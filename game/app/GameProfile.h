#pragma once

#include <cstddef>
#include <string>

namespace qe
{
class CProfileManager;
}

// The player's profile as the game uses it: the properties it registers and
// the volumes it reads from them.
struct GameProfileProperty
{
    const char* name;
    const char* defaultValue;
    int copyFlag;
};

// Every property the game keeps in a profile, in the order they are registered.
extern const GameProfileProperty kGameProfileProperties[];
extern const size_t kGameProfilePropertyCount;

void RegisterGameProfileProperties(qe::CProfileManager& manager);

// A volume property ("SoundVolume", "MusicVolume", "AmbientVolume") of the
// current profile as the mixer takes it: clamped to 0..1. A value that is no
// number (NaN) and a missing profile manager give the registered default.
float GetProfileVolume(const std::string& property);
// The same rule on a text already read.
float ParseProfileVolume(const std::string& text, const std::string& property);
