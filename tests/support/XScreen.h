#pragma once

#include "tests/support/CommandOutput.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

// What a real X server shows, read from outside the program as a player sees
// it: the root window through xwd (x11-apps), a window's place through
// xwininfo (x11-utils). Both run as child processes on $DISPLAY.
namespace vorn::test
{

// The whole screen, ARGB with alpha 0xFF, top row first.
struct XScreenPicture
{
    uint32_t width = 0;
    uint32_t height = 0;
    std::vector<uint32_t> argb;

    uint32_t At(int64_t x, int64_t y) const
    {
        if (x < 0 || y < 0 || x >= int64_t(width) || y >= int64_t(height))
            return 0;
        return argb[size_t(y) * width + size_t(x)];
    }
};

namespace xscreen_detail
{

inline uint32_t Big32(const std::string& bytes, size_t at)
{
    return uint32_t(uint8_t(bytes[at])) << 24 | uint32_t(uint8_t(bytes[at + 1])) << 16 |
           uint32_t(uint8_t(bytes[at + 2])) << 8 | uint32_t(uint8_t(bytes[at + 3]));
}

// The 8-bit level of a channel under mask in a pixel value.
inline uint32_t Channel(uint32_t pixel, uint32_t mask)
{
    if (mask == 0)
        return 0;
    int shift = 0;
    while (((mask >> shift) & 1u) == 0)
        ++shift;
    const uint32_t max = mask >> shift;
    return uint32_t((uint64_t((pixel & mask) >> shift) * 255u + max / 2) / max);
}

} // namespace xscreen_detail

// Reads an xwd dump: a true-colour Z pixmap of 24 or 32 bits a pixel, as an
// X server of depth 24 gives. False with the reason for anything else.
inline bool ParseXwd(const std::string& bytes, XScreenPicture& out, std::string& reason)
{
    using xscreen_detail::Big32;
    constexpr size_t kHeader = 100;
    if (bytes.size() < kHeader)
    {
        reason = "xwd: short header";
        return false;
    }
    const uint32_t headerSize = Big32(bytes, 0), format = Big32(bytes, 8);
    const uint32_t width = Big32(bytes, 16), height = Big32(bytes, 20), byteOrder = Big32(bytes, 28);
    const uint32_t bitsPerPixel = Big32(bytes, 44), bytesPerLine = Big32(bytes, 48);
    const uint32_t redMask = Big32(bytes, 56), greenMask = Big32(bytes, 60), blueMask = Big32(bytes, 64);
    const uint32_t colours = Big32(bytes, 76);
    if (Big32(bytes, 4) != 7 || format != 2 || (bitsPerPixel != 24 && bitsPerPixel != 32) || width == 0 ||
        height == 0 || width > 16384 || height > 16384)
    {
        reason = "xwd: not a true-colour picture";
        return false;
    }
    const uint64_t pixelsAt = uint64_t(headerSize) + uint64_t(colours) * 12u;
    const uint64_t need = pixelsAt + uint64_t(bytesPerLine) * height;
    if (headerSize < kHeader || uint64_t(bytesPerLine) * 8u < uint64_t(width) * bitsPerPixel ||
        need > bytes.size())
    {
        reason = "xwd: the picture is cut short";
        return false;
    }
    const uint32_t step = bitsPerPixel / 8;
    out.width = width;
    out.height = height;
    out.argb.assign(size_t(width) * height, 0);
    for (uint32_t y = 0; y < height; ++y)
    {
        const size_t row = size_t(pixelsAt) + size_t(y) * bytesPerLine;
        for (uint32_t x = 0; x < width; ++x)
        {
            uint32_t pixel = 0;
            for (uint32_t i = 0; i < step; ++i)
            {
                const uint32_t byte = uint8_t(bytes[row + size_t(x) * step + i]);
                pixel |= byteOrder == 0 ? byte << (8 * i) : byte << (8 * (step - 1 - i));
            }
            out.argb[size_t(y) * width + x] = 0xFF000000u | xscreen_detail::Channel(pixel, redMask) << 16 |
                                               xscreen_detail::Channel(pixel, greenMask) << 8 |
                                               xscreen_detail::Channel(pixel, blueMask);
        }
    }
    return true;
}

// The root window of $DISPLAY now, through "xwd -root" written into file.
inline bool ReadXScreen(const std::string& file, XScreenPicture& out, std::string& reason)
{
    const std::string command = "xwd -root -silent -out '" + file + "' 2>&1";
    if (std::system(command.c_str()) != 0)
    {
        reason = "xwd failed (scripts/deps installs x11-apps)";
        return false;
    }
    std::ifstream in(file, std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    return ParseXwd(bytes, out, reason);
}

// A top-level window's place on the screen, as X has it.
struct XWindowPlace
{
    int32_t x = 0;
    int32_t y = 0;
    int32_t width = 0;
    int32_t height = 0;
};

// The window named title among the root's children ("xwininfo -root -tree"),
// the first such when several are.
inline bool FindXWindow(const std::string& title, XWindowPlace& out, std::string& reason)
{
    const CommandOutput listed = RunCommand("xwininfo -root -tree 2>&1");
    if (listed.status < 0)
    {
        reason = "xwininfo did not start";
        return false;
    }
    const std::string& text = listed.text;
    // A line: 0x200006 "title": ("res" "class")  640x480+320+272  +320+272
    const std::string name = "\"" + title + "\":";
    const size_t at = text.find(name);
    if (at == std::string::npos)
    {
        reason = "xwininfo knows no window \"" + title + "\"";
        return false;
    }
    const size_t end = text.find('\n', at);
    const std::string line = text.substr(at, end == std::string::npos ? std::string::npos : end - at);
    const size_t classes = line.rfind(')');
    int w = 0, h = 0, rx = 0, ry = 0, ax = 0, ay = 0;
    if (classes == std::string::npos ||
        std::sscanf(line.c_str() + classes + 1, " %dx%d%d%d %d%d", &w, &h, &rx, &ry, &ax, &ay) != 6)
    {
        reason = "xwininfo line not understood: " + line;
        return false;
    }
    out = XWindowPlace{ax, ay, w, h};
    return true;
}

// The picture as a binary PPM, to look at.
inline void WritePpm(const std::string& file, const XScreenPicture& picture)
{
    std::ofstream out(file, std::ios::binary);
    out << "P6\n" << picture.width << " " << picture.height << "\n255\n";
    for (const uint32_t pixel : picture.argb)
    {
        const char rgb[3] = {char((pixel >> 16) & 0xFF), char((pixel >> 8) & 0xFF), char(pixel & 0xFF)};
        out.write(rgb, 3);
    }
}

} // namespace vorn::test
