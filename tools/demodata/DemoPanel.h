#pragma once

#include <filesystem>
#include <string>

namespace vorn::tools
{

// The game panel of the demo quest, below folder (the tree that "gamedata:"
// stands for): its GUI file "GUI/panel.gui" with the window "GamePanel" and
// every widget the panel names (and the journal and picked-item windows), its
// pictures ("Images/Panel", drawn here), its settings appended to
// "game_settings.ini", the cursor "dir_bottom" that the panel shows over its
// task list, and the setup's item sounds ("Sounds/Interface"). False with a
// reason on the first failure.
bool MakeDemoPanel(const std::filesystem::path& folder, std::string& error);

} // namespace vorn::tools
