#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace vorn
{

// A picture decoded from a file: ARGB pixels (alpha in the top byte), top row
// first, width * height of them.
struct DecodedPicture
{
    uint32_t width = 0;
    uint32_t height = 0;
    std::vector<uint32_t> argb;
};

// Pictures larger than this on a side are refused before anything is allocated.
constexpr uint32_t kMaxPictureSide = 16384;

// Decodes PNG, JPEG, BMP, TGA or DDS bytes (recognised by their content, not by
// a file name; JNG goes through aJng2Tga first). False with a short reason for
// the log when the bytes are not a picture it reads. Safe on any thread.
bool DecodePicture(const uint8_t* data, size_t size, DecodedPicture& out, std::string& reason);

} // namespace vorn
