#pragma once

#include "quest/world/CRoomSoundFx.h"
#include "tests/support/SoundFiles.h"

#include <string>
#include <vector>

namespace game::test
{

// A short tone for each of the room's sound names, as write(relative, bytes)
// puts it below the room folder ("Sounds/<name>.wav").
template <class Names, class Write> void WritePuzzleSounds(const Names& names, Write write)
{
    for (const char* const name : names)
    {
        const std::vector<uint8_t> wav =
            vorn::test::MakeWav(8000, 1, 16, false, std::vector<float>(800, 0.1f));
        write(std::string("Sounds/") + name + ".wav", std::string(wav.begin(), wav.end()));
    }
}

// The names that are playing, in the order given; each is stopped, so the next
// call answers what started after this one.
template <class Names>
std::vector<std::string> TakePlayingSounds(qe::CRoomSoundFx& sounds, const Names& names)
{
    std::vector<std::string> playing;
    for (const char* const name : names)
        if (sounds.IsPlaying(name))
        {
            playing.emplace_back(name);
            sounds.Stop(name);
        }
    return playing;
}

} // namespace game::test
