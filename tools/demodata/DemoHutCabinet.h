#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace vorn::tools
{

// The smallest hut cabinet room, "HutCabinet" of the village, and its script in
// the chapter "Arrival", below folder (the tree "gamedata:" stands for): a
// chest of 3 x 6 cells of 64 pixels at (100, 100) with one wall, figure A (one
// cell, inside the area to clear) and figure B (two cells high), and the three
// drag tones. Its "OnPuzzleWin" sets the chapter store's "hut_open" and shows the
// open cabinet ("SOLVED"); four seconds later the chapter is completed. False with a reason on the first failure.
bool MakeHutCabinetData(const std::filesystem::path& folder, std::string& error);

// Helpers of the puzzle rooms' data: a w x h picture written as PNG, and a
// short fading sine tone of the given pitch (16-bit mono WAV).
bool WritePuzzlePicture(const std::filesystem::path& file, uint32_t w, uint32_t h,
                        const std::vector<uint32_t>& argb, std::string& error);
bool WritePuzzleTone(const std::filesystem::path& file, float hertz, float seconds, std::string& error);
// A w x h block of one colour with a darker one-pixel border.
std::vector<uint32_t> PuzzleBlock(uint32_t w, uint32_t h, uint32_t argb);

} // namespace vorn::tools
