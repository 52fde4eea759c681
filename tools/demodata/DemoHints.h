#pragma once

#include <filesystem>
#include <string>

namespace vorn::tools
{

// The hints of the chapter "Arrival" and what shows them: its "Hints" files
// over the gate, the field and the well close-up, the arrows of "_Common", the
// particles of the hint effect and of the magic stars, and the game settings
// that time and place them (appended to "game_settings.ini", which must exist).
// Below folder, the tree that "gamedata:" stands for. False with a reason on
// the first failure.
bool MakeHintData(const std::filesystem::path& folder, std::string& error);

} // namespace vorn::tools
