#pragma once

#include <filesystem>
#include <string>

namespace vorn::tools
{

// The smallest slingshot room, "Slingshot" of the village, and its script in
// the chapter "Arrival", below folder (the tree "gamedata:" stands for): the
// slingshot with its bands, pouch and stone, the sight, the nest, the bushes
// in front and the three shot tones, on a 1024 x 768 room. Taking the stone at
// its centre (500, 590) and pulling it by (-140, 16) puts the sight in the
// nest. Its "OnEntry" starts the slingshot; "OnPuzzleWin" sets the chapter
// store's "nest_hit"; "OnNotPuzzleWin" counts "nest_missed", shows the stone
// and starts again. False with a reason on the first failure.
bool MakeSlingshotData(const std::filesystem::path& folder, std::string& error);

} // namespace vorn::tools
