#pragma once

#include <cstdint>
#include <functional>
#include <string>

namespace vorn::tools
{

// One sample of a 4:2:0 picture: plane 0 is luma at full size, planes 1 and 2
// the chroma at half size; (x, y) are in the plane's own pixels.
using TheoraSample = std::function<uint8_t(int plane, int frame, uint32_t x, uint32_t y)>;

// An Ogg Theora file of width x height (multiples of 16) at fps frames per
// second; empty when the encoder refuses the settings.
std::string EncodeTheora(uint32_t width, uint32_t height, int frames, uint32_t fps, const TheoraSample& sample);

} // namespace vorn::tools
