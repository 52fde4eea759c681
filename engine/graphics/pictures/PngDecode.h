#pragma once

#include "engine/graphics/pictures/ImageDecode.h"

namespace vorn
{

// PNG bytes (any colour type and depth) to ARGB through libpng; the file's own
// transparency (tRNS) becomes alpha.
bool DecodePng(const uint8_t* data, size_t size, IPictureTarget& target, std::string& reason);

// What a PNG's IHDR chunk states, read from the first bytes of the file
// (ancillary chunks the decoder passes over may come before it).
struct PngHeader
{
    uint32_t width = 0;
    uint32_t height = 0;
    uint8_t bitDepth = 0;
    uint8_t colourType = 0;
};
// False when the bytes do not start as a PNG with a well-formed IHDR of
// nonzero sides.
bool ReadPngHeader(const uint8_t* data, size_t size, PngHeader& header);
// Whether rows of these sides could be inflated from a file of fileBytes: the
// decoder refuses those that could not before it allocates.
bool PngFitsItsBytes(uint32_t width, uint32_t height, uint64_t fileBytes);

} // namespace vorn
