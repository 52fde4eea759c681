#pragma once

#include <filesystem>
#include <string>

namespace vorn::tools
{

// The smallest tavern box room, "TavernBox" of the village, and its script in
// the chapter "Arrival", below folder (the tree "gamedata:" stands for): the
// first reel's five symbols, its tiled background, shadow, light and button,
// the turning tone, and the targets 1, 2, 3, 4, 5. Its "OnEntry" starts the
// box; its "OnPuzzleWin" sets the chapter store's "box_open". False with a
// reason on the first failure.
bool MakeTavernBoxData(const std::filesystem::path& folder, std::string& error);

} // namespace vorn::tools
