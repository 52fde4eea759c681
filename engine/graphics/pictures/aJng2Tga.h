#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>

namespace vorn
{

// Turns a JNG file held in memory (a JPEG colour chunk plus zlib-compressed,
// PNG-filtered 8-bit alpha rows) into an uncompressed 32-bit TGA in memory,
// rows bottom to top, that the picture decoder reads like any other TGA.
// The output lives in the converter until the next conversion, Clear or
// destruction. Bad input gives null and a log line, never an exception.
class aJng2Tga
{
public:
    aJng2Tga() = default;
    ~aJng2Tga() = default;
    aJng2Tga(const aJng2Tga&) = delete;
    aJng2Tga& operator=(const aJng2Tga&) = delete;

    // True when the bytes start with the JNG signature.
    static bool IsJng(const uint8_t* data, size_t size);

    // The TGA (outSize bytes) or null, with outSize 0.
    const uint8_t* Processing(const uint8_t* data, size_t size, size_t& outSize);

    // Undoes one PNG filter in place on a row of one-byte pixels; a null
    // previous row counts as a row of zeros.
    static void Processing_PNG_Filters(uint8_t filterType, uint8_t* row, const uint8_t* previousRow,
                                       size_t length);

    void Clear();

private:
    std::unique_ptr<uint8_t[]> m_output;
};

} // namespace vorn
