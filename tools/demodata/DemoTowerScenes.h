#pragma once

#include <filesystem>
#include <string>

namespace vorn::tools
{

// The two tower scene rooms of the village and their scripts in the chapter
// "Arrival", below folder (the tree "gamedata:" stands for):
// - "TowerExt": a night sky "BACKGROUND" and the ring "CLOUD_CIRCLE", which
//   its "OnEntry" hides and starts turning;
// - "TowerTank": a tank whose "LIQUID_MAIN" is 120 pixels high, the small
//   liquids "LIQUID_N1" to "LIQUID_N3", the four glows and the "RAVEN"; its
//   "OnEntry" starts the drain and its "SinkEnd" sets the chapter store's
//   "tank_drained".
// False with a reason on the first failure.
bool MakeTowerScenesData(const std::filesystem::path& folder, std::string& error);

} // namespace vorn::tools
