#pragma once

#include <filesystem>
#include <string>

// The options screen, its pop-up hint and the three profile dialogs for the
// demo quest: their GUI file, pictures and strings, written into the data folder.
bool MakeProfilesData(const std::filesystem::path& folder, std::string& error);
