#pragma once

#include <filesystem>
#include <string>

namespace vorn::tools
{

// The chapter's sounds, synthesised here and encoded as Ogg Vorbis, below
// folder (the tree "gamedata:" stands for). The rooms' scripts name them:
// - music "arrival": "Music/arrival.ogg", a quiet loop of 16 s ("music:" is
//   "gamedata:Music", where the music player finds a track by its name);
// - ambient "courtyard": "Ambients/courtyard.ambient" with its sounds in
//   "Ambients/Sounds/": "wind" looped for ever, "bird" and "creak" now and then;
// - the gatehouse conversation's voice, one file per line of
//   "_Chapters/Arrival/Locale/speak.strings", in the room's "Voice" folder:
//   "_Locations/Village/Gatehouse/Voice/Arrival_01_Keeper.ogg",
//   "Arrival_02_Anna.ogg" and "Arrival_03_Keeper.ogg".
// False with a reason on the first failure.
bool MakeAudioData(const std::filesystem::path& folder, std::string& error);

} // namespace vorn::tools
