#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace vorn::tools
{

// A cursor file (".cur") holding one PNG picture of width x height ARGB pixels
// (at most 255 each), its hot spot at (hotX, hotY).
bool WriteCursorFile(uint32_t width, uint32_t height, const std::vector<uint32_t>& argb, uint16_t hotX,
                     uint16_t hotY, const std::filesystem::path& file, std::string& error);

// Adds text at the end of a file written before (the parts of the data that
// bring their own sections of a shared ini file). False with a reason when the
// file is missing or the write fails.
bool AppendText(const std::filesystem::path& file, const std::string& text, std::string& error);

// The 64 x 64 picture of the demo item of that name ("key", "coin", "bottle",
// "horseshoe", "path"...) as a PNG file.
bool WriteDemoItemPicture(const std::string& name, const std::filesystem::path& file, std::string& error);

// The same picture as 64 x 64 ARGB pixels; empty for a name there is none of.
std::vector<uint32_t> DemoItemPixels(const std::string& name);

// The field at dusk, 1024 x 768 ARGB: the sky, the low sun and the rolling hills.
std::vector<uint32_t> DemoFieldPixels();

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
