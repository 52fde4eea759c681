#pragma once

#include <filesystem>
#include <string>

namespace vorn::tools
{

// The smallest tower maze room, "TowerMaze" of the village, and its script in
// the chapter "Arrival", below folder (the tree "gamedata:" stands for): four
// stones over a water rectangle, A (the start) under B, D above B (a dead end)
// and the goal C right of B; the five block pictures, the four running men
// (four frames played once) and the tones "steps" and "platform_appear". Its
// "OnPuzzleWin" sets the chapter store's "maze_done". False with a reason on
// the first failure.
bool MakeTowerMazeData(const std::filesystem::path& folder, std::string& error);

} // namespace vorn::tools
