#pragma once

#include <filesystem>
#include <string>

namespace vorn::tools
{

// The menus of the demo game below folder (the tree "gamedata:" stands for):
// the loading screens and the title screen in "GUI/loading.gui" and
// "GUI/title.gui", their fonts' texts and pictures in "GUI/Menu", and the
// title's night scene in "GUI/Title" (settings, moon, branches, sparks,
// particle groups and the profile label's prefix). False with a reason on the
// first failure.
bool MakeTitleData(const std::filesystem::path& folder, std::string& error);

} // namespace vorn::tools
