#pragma once

#include <filesystem>
#include <string>

namespace vorn::tools
{

// The options screen, its pop-up hint, the message box and the three profile
// dialogs: their GUI file "GUI/profiles.gui" (panels drawn by shapes, texts in
// the font "Main"), its fixed texts beside the menus' ("GUI/Menu") and the
// strings of "_Common" and "Options" under "Strings/", written into the data
// folder.
bool MakeProfilesData(const std::filesystem::path& folder, std::string& error);

} // namespace vorn::tools
