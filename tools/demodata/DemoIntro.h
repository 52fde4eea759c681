#pragma once

#include <filesystem>
#include <string>

namespace vorn::tools
{

// The story text and the cut-scene of the demo game, below folder (the tree
// "gamedata:" stands for): the windows "IntroText" and "VideoPlayer", the
// story and caption strings, a voice-over per part, the intro's background
// video, and a short cut-scene with its subtitles. False with a reason on the
// first failure.
bool MakeIntroData(const std::filesystem::path& folder, std::string& error);

} // namespace vorn::tools
