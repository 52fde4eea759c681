#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace vorn::tools
{

// PNG encoding for the tools. The output carries no time or text chunks, so
// the same pixels always give the same bytes.

// ARGB pixels, top row first. Written as RGB when every pixel is opaque, else RGBA.
bool EncodePngArgb(uint32_t width, uint32_t height, const std::vector<uint32_t>& argb,
                   std::vector<uint8_t>& out, std::string& error);
// One byte per pixel, 0 or not 0, top row first: a 1-bit greyscale PNG (white where set).
bool EncodePngBits(uint32_t width, uint32_t height, const std::vector<uint8_t>& bits,
                   std::vector<uint8_t>& out, std::string& error);

// Creates or replaces a file with the bytes (and its missing folders).
bool WriteBytes(const std::filesystem::path& file, const std::vector<uint8_t>& bytes, std::string& error);
bool WriteText(const std::filesystem::path& file, const std::string& text, std::string& error);

} // namespace vorn::tools
