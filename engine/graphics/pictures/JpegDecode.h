#pragma once

#include "engine/graphics/pictures/ImageDecode.h"

namespace vorn
{

// Bounds on the work a JPEG stream may ask for. A header that claims far more
// pixels than its bytes could describe is refused before the picture is
// allocated (a flat baseline picture needs about one byte per 64 pixels;
// progressive runs of empty blocks do better, but not this). Each scan walks
// the whole picture again; real files have a dozen.
constexpr uint64_t kMaxJpegPixelsPerByte = 1024;
constexpr int kMaxJpegScans = 256;
// The decoder's working memory for a picture: twice its ARGB pixels, plus this.
constexpr uint64_t kJpegWorkingSlack = uint64_t{4} << 20;
uint64_t JpegWorkingBound(uint32_t width, uint32_t height);

// Baseline or progressive JPEG bytes (grey or colour) to opaque ARGB through
// libjpeg; a damaged stream is refused, never half read.
bool DecodeJpeg(const uint8_t* data, size_t size, IPictureTarget& target, std::string& reason);
// The sides DecodeJpeg would decode, read by the same header reader without
// taking in any scan; false for bytes it refuses before decoding.
bool JpegStatedSize(const uint8_t* data, size_t size, uint32_t& width, uint32_t& height);

} // namespace vorn
