#pragma once

#include <filesystem>
#include <string>

namespace vorn::tools
{

// The smallest jiggle trunk room, "JiggleTrunk" of the village, and its script
// in the chapter "Arrival", below folder (the tree "gamedata:" stands for): the
// sky, the hand with its match, the match and flame pictures, the breathing
// surface (a striped picture that the grid bends), the key times "0.5, 1, 1.5,
// 2" and a two-second breath tone. Its "OnEntry" starts the sky and the hand,
// plays the tone looped and starts the breath on it. False with a reason on
// the first failure.
bool MakeJiggleTrunkData(const std::filesystem::path& folder, std::string& error);

} // namespace vorn::tools
