#pragma once

#include <cstdint>
#include <vector>

namespace vorn::tools
{

// An Ogg Vorbis file of mono samples in -1 .. 1 (held there) at rate, encoded
// at quality (-0.1 is the smallest the encoder allows, 1 the best). The Ogg
// serial number is fixed and the comment holds no tags, so the same samples
// give the same bytes with the same encoder. Empty when the encoder refuses the
// rate or quality.
std::vector<uint8_t> EncodeVorbisMono(uint32_t rate, const std::vector<float>& samples, float quality = -0.1f);

} // namespace vorn::tools
