#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace vorn::tools
{

// Makes the demo data a quest the game plays in its own classes: the quest
// setup, the engine script, the chapter list with one chapter on the demo room,
// a field room and a well close-up, the close-up frame, a transition sound, the
// hint files, the GUI file with the "Pause" window, the game panel, and the
// game settings; below folder, the tree that "gamedata:" stands for. False with a reason on
// the first failure.
bool MakeGameQuest(const std::filesystem::path& folder, std::string& error);

// The splashes shown before the quest starts: "settings.ini" and its picture,
// below folder (the game's "Branding" folder).
bool MakeBranding(const std::filesystem::path& folder, std::string& error);

} // namespace vorn::tools
