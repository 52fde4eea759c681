#pragma once

#include <filesystem>
#include <string>

namespace vorn::tools
{

// The program's own settings, "Game.ini" in folder (beside the program): the
// window's size, the language folder, the splashes.
bool MakeGameIni(const std::filesystem::path& folder, std::string& error);

} // namespace vorn::tools
