#pragma once

#include <filesystem>
#include <string>

namespace vorn::tools
{

// Writes the demo game's content below folder, the tree that "gamedata:"
// stands for: pictures drawn here from nothing, fonts rendered from the DejaVu
// faces in fontFolder, and the texts. False with a reason on the first failure.
bool MakeDemoData(const std::filesystem::path& folder, const std::filesystem::path& fontFolder,
                  std::string& error);

// Packs folder into a ".pak" archive with the engine's writer. A file-system
// core must exist.
bool PackFolder(const std::filesystem::path& folder, const std::filesystem::path& archive,
                std::string& error);

} // namespace vorn::tools
