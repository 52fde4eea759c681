/*
 * Draws every picture of the demo in code and writes it, with masks, cursors, fonts, an animation,
 * a particle group and texts, into a data tree. PCanvas is the one drawing surface: its shapes
 * blend over what is already there, and each item painter in kItemPainters draws on a 64-pixel
 * grid scaled by s, so the same code yields both the 64 x 64 pictures and the 48 x 48 inventory
 * icons. MakeDemoData writes the shared pictures, the icon sheet and the fonts, then the "Gate"
 * room, the cursors and the strings. Each writer stops at the first failure and leaves its reason
 * in error. PDoor's rectangle is shared by the gate picture, its mask and the open-door picture,
 * so all three line up.
 */
#include "tools/demodata/DemoData.h"

#include "engine/core/ByteOrder.h"
#include "engine/core/fs/aFSCore.h"
#include "engine/core/fs/aPakWriter.h"
#include "tools/demodata/DemoSquare.h"
#include "tools/common/ToolSupport.h"
#include "tools/fontbuild/FontBaker.h"
#include "tools/fontbuild/PngFile.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <vector>

namespace vorn::tools
{
namespace
{

namespace fs = std::filesystem;

constexpr float kPi = 3.14159265f;

// Mixes all four channels, alpha included, with t clamped to 0..1. For example, 0xFF000000 to
// 0xFFFFFFFF at t = 0.5 gives 127.5 per colour channel, which rounds to 128, so the result is
// 0xFF808080.
uint32_t PMix(uint32_t a, uint32_t b, float t)
{
    t = std::min(std::max(t, 0.0f), 1.0f);
    uint32_t out = 0;
    for (int shift = 0; shift < 32; shift += 8)
    {
        const float ca = float((a >> shift) & 0xFF), cb = float((b >> shift) & 0xFF);
        out |= uint32_t(std::lround(ca + (cb - ca) * t)) << shift;
    }
    return out;
}

// The engine's own generator, so that scattered details come out the same everywhere.
class PRandom
{
public:
    explicit PRandom(uint32_t seed) : m_state(seed) {}
    int32_t Next(int32_t range)
    {
        // The state wraps modulo 2^32, so a given seed always gives the same sequence, and the
        // order of the calls fixes which value each caller gets.
        m_state = m_state * 214013u + 2531011u;
        // Bits 16..30 give 0..32767, which is reduced modulo range. range must be above zero, and
        // a range above 32768 cannot be filled.
        return int32_t((m_state >> 16) & 0x7FFF) % range;
    }

private:
    uint32_t m_state;
};

// An ARGB picture with the few shapes the demo's pictures are made of. Shapes
// are blended over what is there, their edges smoothed by coverage.
class PCanvas
{
public:
    PCanvas(uint32_t width, uint32_t height, uint32_t fill = 0)
        : m_width(width), m_height(height), m_pixels(size_t(width) * height, fill)
    {
    }

    uint32_t Width() const { return m_width; }
    uint32_t Height() const { return m_height; }
    const std::vector<uint32_t>& Pixels() const { return m_pixels; }

    // Source-over on straight, unpremultiplied colours: the source alpha is scaled by coverage,
    // which is capped at 1. Pixels outside the canvas and a coverage of zero or less are ignored.
    // For example, opaque red at coverage 0.5 over a transparent pixel gives alpha 128 with the
    // colour left pure red; over an opaque pixel it gives an even mix of the two colours.
    void Blend(int32_t x, int32_t y, uint32_t argb, float coverage = 1.0f)
    {
        if (x < 0 || y < 0 || x >= int32_t(m_width) || y >= int32_t(m_height) || coverage <= 0.0f)
            return;
        uint32_t& dst = m_pixels[size_t(y) * m_width + size_t(x)];
        const float sa = float(argb >> 24) / 255.0f * std::min(coverage, 1.0f);
        const float da = float(dst >> 24) / 255.0f;
        const float oa = sa + da * (1.0f - sa);
        // Both the source and the pixel are fully transparent: the pixel stays as it is, and the
        // division below cannot be by zero.
        if (oa <= 0.0f)
            return;
        uint32_t out = uint32_t(std::lround(oa * 255.0f)) << 24;
        for (int shift = 0; shift < 24; shift += 8)
        {
            const float sc = float((argb >> shift) & 0xFF), dc = float((dst >> shift) & 0xFF);
            out |= uint32_t(std::lround((sc * sa + dc * da * (1.0f - sa)) / oa)) << shift;
        }
        dst = out;
    }

    // Half-open bounds: x1 and y1 themselves are not filled. The rectangle goes through Blend, so
    // it is clipped and translucent colours blend.
    void FillRect(int32_t x0, int32_t y0, int32_t x1, int32_t y1, uint32_t argb)
    {
        for (int32_t y = y0; y < y1; ++y)
            for (int32_t x = x0; x < x1; ++x)
                Blend(x, y, argb);
    }

    // Rows y0 .. y1 - 1 from top to bottom colour, replacing what is there.
    void Gradient(int32_t y0, int32_t y1, uint32_t top, uint32_t bottom)
    {
        // Only the visible rows are written, but t is still measured over the full y0..y1 span.
        // Because the divisor is y1 - y0 - 1, the last row is exactly bottom. A span of one row
        // gets top.
        for (int32_t y = std::max(y0, 0); y < std::min(y1, int32_t(m_height)); ++y)
        {
            const uint32_t colour =
                PMix(top, bottom, y1 - y0 > 1 ? float(y - y0) / float(y1 - y0 - 1) : 0.0f);
            std::fill_n(m_pixels.begin() + ptrdiff_t(y) * m_width, m_width, colour);
        }
    }

    void FillEllipse(float cx, float cy, float rx, float ry, uint32_t argb)
    {
        // The box is one pixel wider on each side, so the smoothed rim is not cut off.
        Shape(cx - rx - 1, cy - ry - 1, cx + rx + 1, cy + ry + 1, argb,
              [=](float x, float y)
              {
                  const float n =
                      std::sqrt(((x - cx) / rx) * ((x - cx) / rx) + ((y - cy) / ry) * ((y - cy) / ry));
                  // An approximate distance inside the edge: the normalised radius n is scaled by
                  // the smaller semi-axis. On the edge, n = 1 and the coverage is 0.5; a pixel or
                  // more inside, it reaches full coverage.
                  return (1.0f - n) * std::min(rx, ry) + 0.5f;
              });
    }

    void Ring(float cx, float cy, float inner, float outer, uint32_t argb)
    {
        Shape(cx - outer - 1, cy - outer - 1, cx + outer + 1, cy + outer + 1, argb,
              [=](float x, float y)
              {
                  const float d = std::hypot(x - cx, y - cy);
                  // The distance to the nearer of the two circles, so both the inner and the outer
                  // rim are smoothed. Between inner and outer the coverage is at least 0.5.
                  return std::min(outer - d, d - inner) + 0.5f;
              });
    }

    // Everything below the curve top(x), its upper edge smoothed.
    void FillBelow(const std::function<float(float)>& top, uint32_t argb)
    {
        for (int32_t x = 0; x < int32_t(m_width); ++x)
        {
            const float edge = top(float(x) + 0.5f);
            // Starts at the row holding the edge; Blend caps the rows below at full coverage. For
            // example, an edge at 100.3 gives row 100 a coverage of 0.7 and row 101 a coverage of
            // 1.7, capped to 1.
            for (int32_t y = std::max(int32_t(std::floor(edge)), 0); y < int32_t(m_height); ++y)
                Blend(x, y, argb, float(y) + 1.0f - edge);
        }
    }

private:
    // coverage(x, y) at pixel centres: the distance inside the shape's edge plus a half.
    void Shape(float x0, float y0, float x1, float y1, uint32_t argb,
               const std::function<float(float, float)>& coverage)
    {
        // Inclusive bounds from floor to ceil, so partly covered pixels are visited. Blend drops
        // those off the canvas and those with no coverage.
        for (int32_t y = int32_t(std::floor(y0)); y <= int32_t(std::ceil(y1)); ++y)
            for (int32_t x = int32_t(std::floor(x0)); x <= int32_t(std::ceil(x1)); ++x)
                Blend(x, y, argb, coverage(float(x) + 0.5f, float(y) + 0.5f));
    }

    uint32_t m_width;
    uint32_t m_height;
    std::vector<uint32_t> m_pixels;
};

// The door of the gate, in the gate picture and as its hit area.
struct PDoor
{
    // Half-open in the same way as FillRect. The door is 152 x 260 pixels, the size POpenDoor
    // takes and where the "door_open" layout places it.
    static constexpr int32_t left = 436, top = 300, right = 588, bottom = 560;
};

PCanvas PGate()
{
    PCanvas c(1024, 768);
    c.Gradient(0, 520, 0xFF0B1026, 0xFF3A2E5C);
    // A fixed seed, so the stars land in the same places on every run. Each star draws x, y and
    // then its brightness in that order, and reordering these calls would move every star.
    PRandom random(1);
    for (int star = 0; star < 60; ++star)
    {
        const int32_t x = random.Next(1024), y = random.Next(480);
        c.FillRect(x, y, x + 2, y + 2, PMix(0xFFB0B8D0, 0xFFFFFFFF, float(random.Next(100)) / 100.0f));
    }
    // The moon and its halo, clear below the aim's band along the top (it ends at 92).
    c.FillEllipse(820, 164, 52, 52, 0x40F4EBC0);
    c.FillEllipse(820, 164, 44, 44, 0xFFF4EBC0);
    // Gradient replaces pixels, so the ground has to come after the sky. The moon, which ends at
    // row 216, and the stars, which stay above row 480, are not touched.
    c.Gradient(520, 768, 0xFF1E2B1A, 0xFF0E160C);
    // Two pillars, the lintel, and the door between them.
    c.FillRect(356, 236, 436, 580, 0xFF6B6B73);
    c.FillRect(588, 236, 668, 580, 0xFF6B6B73);
    c.FillRect(336, 200, 688, 250, 0xFF7D7D86);
    for (int32_t y = 270; y < 580; y += 34)
    {
        c.FillRect(356, y, 436, y + 2, 0xFF55555C);
        c.FillRect(588, y, 668, y + 2, 0xFF55555C);
    }
    // The planks are dark two-pixel lines every 19 pixels, drawn over the door after its fill.
    c.FillRect(PDoor::left, PDoor::top, PDoor::right, PDoor::bottom, 0xFF4A2E1B);
    for (int32_t x = PDoor::left + 19; x < PDoor::right; x += 19)
        c.FillRect(x, PDoor::top, x + 2, PDoor::bottom, 0xFF36200F);
    c.FillEllipse(566, 430, 6, 6, 0xFFC8A040);
    // A dark strip across the door's width, from row 260 down to the door's top, drawn last so it
    // covers the lintel's mortar there.
    c.FillRect(PDoor::left, 260, PDoor::right, PDoor::top, 0xFF101020);
    return c;
}

PCanvas PField()
{
    PCanvas c(1024, 768);
    // The sun's halo is translucent (alpha 0x50) and blends over the sky before the solid disc is
    // drawn on it.
    c.Gradient(0, 768, 0xFF2A1E4A, 0xFFF0905A);
    c.FillEllipse(300, 470, 70, 70, 0x50FFD890);
    c.FillEllipse(300, 470, 56, 56, 0xFFFFE0A0);
    const struct
    {
        float base, amplitude, frequency, phase;
        uint32_t colour;
    } hills[] = {
        {460, 30, 0.006f, 0.5f, 0xFF5A6A3A},
        {540, 40, 0.004f, 2.0f, 0xFF3E5230},
        {640, 25, 0.009f, 4.0f, 0xFF2A3A22},
    };
    // The hills are drawn from the farthest to the nearest. Each FillBelow blends over the earlier
    // ones, so a nearer hill hides the lower part of a farther one.
    for (const auto& hill : hills)
        c.FillBelow([&](float x)
                    { return hill.base + hill.amplitude * std::sin(x * hill.frequency + hill.phase); },
                    hill.colour);
    return c;
}

// The items, drawn on a 64-pixel grid scaled by s at (ox, oy).
void PKey(PCanvas& c, float ox, float oy, float s)
{
    // Old iron gone to rust: a dark brown outline round a rust-brown key,
    // blotched with orange, so it reads as rusty even at icon size.
    const uint32_t edge = 0xFF4A2814, rust = 0xFF9A5428, blotch = 0xFFD07830;
    // Maps a rectangle on the 64-pixel grid to canvas pixels, cutting corners to whole pixels at
    // each scale.
    const auto rect = [&](float x0, float y0, float x1, float y1, uint32_t argb)
    { c.FillRect(int32_t(ox + x0 * s), int32_t(oy + y0 * s), int32_t(ox + x1 * s), int32_t(oy + y1 * s), argb); };
    c.Ring(ox + 18 * s, oy + 32 * s, 5 * s, 15 * s, edge);
    rect(29, 27, 61, 37, edge);
    rect(44, 35, 52, 47, edge);
    rect(53, 35, 60, 43, edge);
    // The rust shapes sit a little inside the outline shapes drawn before them, so a thin dark
    // edge stays visible around the key.
    c.Ring(ox + 18 * s, oy + 32 * s, 6.5f * s, 13.5f * s, rust);
    rect(31, 29, 59, 35, rust);
    rect(46, 35, 50, 45, rust);
    rect(55, 35, 58, 41, rust);
    c.FillEllipse(ox + 11 * s, oy + 26 * s, 3 * s, 2.5f * s, blotch);
    c.FillEllipse(ox + 24 * s, oy + 41 * s, 3 * s, 2 * s, blotch);
    c.FillEllipse(ox + 40 * s, oy + 32 * s, 3.5f * s, 2 * s, blotch);
    c.FillEllipse(ox + 48 * s, oy + 41 * s, 1.5f * s, 2 * s, blotch);
}

void PLantern(PCanvas& c, float ox, float oy, float s)
{
    // The handle is a ring above the body. The body, its lit glass and the flame are then drawn in
    // order, each over the one before.
    c.Ring(ox + 32 * s, oy + 14 * s, 7 * s, 10 * s, 0xFF2C2C34);
    c.FillRect(int32_t(ox + 17 * s), int32_t(oy + 18 * s), int32_t(ox + 47 * s), int32_t(oy + 56 * s),
               0xFF3C3C44);
    c.FillRect(int32_t(ox + 21 * s), int32_t(oy + 22 * s), int32_t(ox + 43 * s), int32_t(oy + 52 * s),
               0xFFFFC860);
    c.FillEllipse(ox + 32 * s, oy + 38 * s, 4 * s, 8 * s, 0xFFFFF4D0);
    c.FillRect(int32_t(ox + 13 * s), int32_t(oy + 54 * s), int32_t(ox + 51 * s), int32_t(oy + 60 * s),
               0xFF2C2C34);
}

void PCoin(PCanvas& c, float ox, float oy, float s)
{
    c.FillEllipse(ox + 32 * s, oy + 32 * s, 26 * s, 26 * s, 0xFFE0B030);
    c.FillEllipse(ox + 32 * s, oy + 32 * s, 20 * s, 20 * s, 0xFFC89620);
    c.FillRect(int32_t(ox + 29 * s), int32_t(oy + 20 * s), int32_t(ox + 35 * s), int32_t(oy + 44 * s),
               0xFFE8C050);
}

void PBottle(PCanvas& c, float ox, float oy, float s)
{
    c.FillRect(int32_t(ox + 26 * s), int32_t(oy + 10 * s), int32_t(ox + 38 * s), int32_t(oy + 26 * s),
               0xC0A0D0E0);
    c.FillRect(int32_t(ox + 27 * s), int32_t(oy + 4 * s), int32_t(ox + 37 * s), int32_t(oy + 11 * s),
               0xFF7A5030);
    // Translucent glass (alpha 0xC0), so the oil ellipse drawn next shows through and blends into
    // it.
    c.FillEllipse(ox + 32 * s, oy + 42 * s, 19 * s, 19 * s, 0xC040A060);
    c.FillEllipse(ox + 32 * s, oy + 47 * s, 13 * s, 12 * s, 0xE0D08020);
}

void PHorseshoe(PCanvas& c, float ox, float oy, float s)
{
    const uint32_t iron = 0xFF8A8A94;
    const auto rect = [&](float x0, float y0, float x1, float y1, uint32_t argb)
    { c.FillRect(int32_t(ox + x0 * s), int32_t(oy + y0 * s), int32_t(ox + x1 * s), int32_t(oy + y1 * s), argb); };
    // The top bar and the two arms overlap, and the rounded corners are ellipses at the upper
    // corners. The dark nail holes are drawn on top.
    rect(14, 8, 50, 36, iron);
    rect(8, 14, 20, 58, iron);
    rect(44, 14, 56, 58, iron);
    c.FillEllipse(ox + 16 * s, oy + 16 * s, 8 * s, 8 * s, iron);
    c.FillEllipse(ox + 48 * s, oy + 16 * s, 8 * s, 8 * s, iron);
    for (const float y : {24.0f, 38.0f, 50.0f})
    {
        c.FillEllipse(ox + 14 * s, oy + y * s, 2 * s, 2 * s, 0xFF2C2C34);
        c.FillEllipse(ox + 50 * s, oy + y * s, 2 * s, 2 * s, 0xFF2C2C34);
    }
}

// An arrow of trodden earth pointing left, out of the courtyard to the field.
void PPath(PCanvas& c, float ox, float oy, float s)
{
    for (int32_t y = 0; y < 64; ++y)
    {
        // half grows from 0 to 31 and then shrinks back, so the head is a triangle. For example,
        // at y = 0 the tip is at x = 32, at y = 31 it is at x = 1, and every row runs to x = 34.
        const float half = y < 32 ? float(y) : float(63 - y);
        const int32_t tip = int32_t(32 - half);
        c.FillRect(int32_t(ox + float(tip) * s), int32_t(oy + float(y) * s), int32_t(ox + 34 * s),
                   int32_t(oy + float(y + 1) * s), 0xFFB89868);
        // Rows 20..43 add the shaft from x = 34 to x = 62.
        if (y >= 20 && y < 44)
            c.FillRect(int32_t(ox + 34 * s), int32_t(oy + float(y) * s), int32_t(ox + 62 * s),
                       int32_t(oy + float(y + 1) * s), 0xFFB89868);
    }
}

using PItemPainter = void (*)(PCanvas&, float, float, float);

// DemoItemPixels and WriteDemoItemPicture look entries up by name. MakeDemoData takes the first
// kIconCount entries as icons, so their order counts.
const struct
{
    const char* name;
    PItemPainter paint;
} kItemPainters[] = {{"key", PKey},       {"lantern", PLantern},     {"coin", PCoin},
              {"bottle", PBottle}, {"horseshoe", PHorseshoe}, {"path", PPath}};
// The first four are the inventory's icons.
constexpr size_t kIconCount = 4;

// Each frame is one 48-pixel column of a single strip. kCandleAnim's Width, Height and AutoFrames
// repeat these numbers and have to match them.
constexpr int32_t kFrameCount = 8, kFrameWidth = 48, kFrameHeight = 64;

// A candle whose flame sways and flickers over the frames.
PCanvas PCandleFrames()
{
    PCanvas c(kFrameCount * kFrameWidth, kFrameHeight);
    for (int32_t i = 0; i < kFrameCount; ++i)
    {
        const float ox = float(i * kFrameWidth);
        // One full cycle over the eight frames, so the sway returns to its start when the loop
        // wraps. The height wobbles at twice that rate, between 7 and 13.
        const float phase = 2.0f * kPi * float(i) / float(kFrameCount);
        c.FillRect(int32_t(ox) + 17, 36, int32_t(ox) + 31, 64, 0xFFF0E6C8);
        c.FillRect(int32_t(ox) + 27, 36, int32_t(ox) + 31, 64, 0xFFD8CCAE);
        c.FillRect(int32_t(ox) + 23, 29, int32_t(ox) + 25, 37, 0xFF2A2018);
        const float sway = 2.0f * std::sin(phase), height = 10.0f + 3.0f * std::sin(2.0f * phase);
        c.FillEllipse(ox + 24 + sway, 28 - height * 0.5f, 9, height + 5, 0x30FFB040);
        // The core's colour runs from orange at the first frame to yellow at the last; unlike the
        // sway, it does not come back around.
        c.FillEllipse(ox + 24 + sway, 28 - height * 0.5f, 5, height * 0.8f,
                      PMix(0xFFFF8C20, 0xFFFFD040, float(i) / float(kFrameCount - 1)));
        c.FillEllipse(ox + 24 + sway * 0.5f, 30 - height * 0.3f, 2.5f, height * 0.4f, 0xFFFFF8E0);
    }
    return c;
}

// At 10 frames per second, the eight frames take 0.8 seconds.
const char* const kCandleAnim = "; A candle that flickers for as long as it is shown.\n"
                                "[_General_]\n"
                                "Width=48\n"
                                "Height=64\n"
                                "NLoops=0\n"
                                "AutoStart=1\n"
                                "\n"
                                "[_Play_]\n"
                                "flame=(Fps=10)(NLoops=1)\n"
                                "\n"
                                "[flame]\n"
                                "Texture=candle_flame\n"
                                "AutoFrames=8\n";

// UTF-8 with its signature, so that the text reader does not take it for ANSI.
const char* const kDemoStrings =
    "\xEF\xBB\xBF"
    "; The demo scene's texts.\n"
    "TITLE = \"Marrowfield Gate\"\n"
    "INTRO = \"The old gate stands at the end of the field. Find the key, light the "
    "lantern and step through before the moon sets.\"\n"
    "HINT = \"Click the door to open it.\\nYou need the key.\"\n"
    "ITEM_KEY = \"Rusty key\"\n"
    "ITEM_LANTERN = \"Lantern\"\n"
    "ITEM_COIN = \"Old coin\"\n"
    "ITEM_BOTTLE = \"Bottle of lamp oil\"\n"
    "GREETING_RU = \"\xD0\x94\xD0\xBE\xD0\xB1\xD1\x80\xD0\xBE "
    "\xD0\xBF\xD0\xBE\xD0\xB6\xD0\xB0\xD0\xBB\xD0\xBE\xD0\xB2\xD0\xB0\xD1\x82\xD1\x8C "
    "\xD0\xB2 \xD0\x9C\xD0\xB0\xD1\x80\xD1\x80\xD0\xBE\xD1\x83\xD1\x84\xD0\xB8\xD0\xBB"
    "\xD0\xB4!\"\n";

// Encodes the canvas as PNG and writes it. If encoding fails, nothing is written.
bool PWritePicture(const PCanvas& canvas, const fs::path& file, std::string& error)
{
    std::vector<uint8_t> png;
    return EncodePngArgb(canvas.Width(), canvas.Height(), canvas.Pixels(), png, error) &&
           WriteBytes(file, png, error);
}

// A hit area over the whole gate picture: set where the door is painted.
bool PWriteMask(const fs::path& file, std::string& error)
{
    // One byte per pixel, 1 inside the door's half-open rectangle and 0 elsewhere, at the gate
    // picture's size.
    const uint32_t width = 1024, height = 768;
    std::vector<uint8_t> bits(size_t(width) * height, 0);
    for (int32_t y = PDoor::top; y < PDoor::bottom; ++y)
        std::fill_n(bits.begin() + ptrdiff_t(y) * width + PDoor::left, PDoor::right - PDoor::left, 1);
    std::vector<uint8_t> png;
    return EncodePngBits(width, height, bits, png, error) && WriteBytes(file, png, error);
}

// The room's door mask. A mask is placed like a picture, its top-left corner at
// its Position, so it is the size of the door's click area and lies where "@door"
// lies.
bool PWriteDoorMask(const fs::path& file, std::string& error)
{
    // Every bit is set. The size matches the "@door" layout's Size of 128 256, and the mask is
    // placed at the same Position.
    const uint32_t width = 128, height = 256;
    const std::vector<uint8_t> bits(size_t(width) * height, 1);
    std::vector<uint8_t> png;
    return EncodePngBits(width, height, bits, png, error) && WriteBytes(file, png, error);
}

// Bakes the face at size over the default code ranges and writes the font as name under folder. A
// bake failure writes nothing.
bool PWriteFont(const fs::path& face, int32_t size, const fs::path& folder, const std::string& name,
                std::string& error)
{
    BakedFont font;
    return BakeFont(face, size, DefaultCodeRanges(), font, error) && WriteFont(font, folder, name, error);
}

// The courtyard well: a stone ring under a little roof, 128 x 128.
PCanvas PWell()
{
    PCanvas c(128, 128);
    c.FillRect(20, 4, 108, 16, 0xFF5A3A22);
    c.FillRect(12, 14, 116, 22, 0xFF6A4A2A);
    c.FillRect(26, 20, 32, 84, 0xFF4A2E1B);
    c.FillRect(96, 20, 102, 84, 0xFF4A2E1B);
    c.FillRect(30, 40, 98, 44, 0xFF3A2414);
    // The rope and the bucket hang in the middle, where a click finds them.
    c.FillRect(63, 44, 65, 54, 0xFFB0A080);
    c.FillRect(52, 54, 76, 80, 0xFF7A5030);
    c.FillRect(52, 60, 76, 62, 0xFF4A2E1B);
    // The well's dark mouth is drawn before the stone front, which covers its lower half. The
    // flatter ellipse drawn last lies on the front's top edge as the rim's shadow.
    c.FillEllipse(64, 88, 52, 12, 0xFF101418);
    c.FillRect(12, 88, 116, 124, 0xFF7D7D86);
    for (int32_t y = 96; y < 124; y += 10)
        c.FillRect(12, y, 116, y + 2, 0xFF55555C);
    for (int32_t x = 30; x < 116; x += 24)
        c.FillRect(x, 88, x + 2, 124, 0xFF55555C);
    c.FillEllipse(64, 88, 52, 8, 0xFF202830);
    return c;
}

// The door swung open: the gatehouse's lamplight through the arch.
PCanvas POpenDoor()
{
    // The size of PDoor's rectangle, so it covers the painted door exactly at the layout's
    // Position 436 300. The 12-pixel dark column at the left is the leaf standing open.
    PCanvas c(PDoor::right - PDoor::left, PDoor::bottom - PDoor::top);
    c.Gradient(0, int32_t(c.Height()), 0xFF1A1410, 0xFF6A4A24);
    c.FillEllipse(float(c.Width()) / 2, float(c.Height()) * 0.6f, 40, 60, 0x60FFC860);
    c.FillRect(0, 0, 12, int32_t(c.Height()), 0xFF4A2E1B);
    return c;
}

// A soft warm dot, the lantern's sparks.
PCanvas PFlame()
{
    PCanvas c(16, 16);
    for (int32_t y = 0; y < 16; ++y)
        for (int32_t x = 0; x < 16; ++x)
        {
            // d is the distance from the centre as a fraction of the 8-pixel radius. The coverage
            // (1 - d)^1.5 falls quickly towards the rim and is zero at d = 1 and beyond.
            const float d = std::hypot(float(x) + 0.5f - 8.0f, float(y) + 0.5f - 8.0f) / 8.0f;
            if (d < 1.0f)
                c.Blend(x, y, 0xFFFFD890, std::pow(1.0f - d, 1.5f));
        }
    return c;
}

// The demo room, "Gate" of the category "Village": the chapter's courtyard. The
// gate and the things in it are its visual objects, laid out by "layouts.list"
// and "objects.ini" as a content maker writes them, with its own pictures,
// animation, particles, font and texts. The coin, the bottle and the horseshoe
// are its hidden objects; the well opens the close-up once they are found.
const char* const kRoomLayouts = "gate {Position=0 0;Clickable=0}\n"
                                 "m_door {Position=448 260}\n"
                                 "@door {Position=448 260;Size=128 256}\n"
                                 "door_open {Position=436 300;Clickable=0}\n"
                                 "well {Position=120 440}\n"
                                 "lantern {Position=676 250;Clickable=0}\n"
                                 "coin {Position=820 560;RotateAngle=20;RotateCenter=32 32}\n"
                                 "bottle {Position=900 440}\n"
                                 "horseshoe {Position=300 560}\n"
                                 "path {Position=8 560}\n"
                                 "well_hover {Position=120 440}\n"
                                 "coin_hover {Position=820 560;RotateAngle=20;RotateCenter=32 32}\n"
                                 "bottle_hover {Position=900 440}\n"
                                 "horseshoe_hover {Position=300 560}\n"
                                 "path_hover {Position=8 560}\n";

// The things to find light up and show the hand, the well and the path too;
// the door shows the eye. The well waits for the things to be found.
const char* const kRoomItems = "[door]\nCursorForNormal=look\n"
                               "[door_open]\nVisible=0\n"
                               "[well]\nCursorForNormal=look\nVisible=0\n"
                               "[coin]\nCursorForNormal=hand\nIsISpyItem=1\n"
                               "[bottle]\nCursorForNormal=hand\nIsISpyItem=1\n"
                               "[horseshoe]\nCursorForNormal=hand\nIsISpyItem=1\n"
                               "[path]\nCursorForNormal=dir_left\n";

// The title in the room's own font, the game's title face at the same size,
// so that the room stands alone and its title looks as every room's does.
const char* const kRoomObjects = "[candle]\n"
                                 "Class=animation\n"
                                 "Position=700 580\n"
                                 "\n"
                                 "; Sparks rising from the lantern's flame.\n"
                                 "[lantern_fire]\n"
                                 "Class=particles\n"
                                 "Position=708 288\n"
                                 "Clickable=0\n"
                                 "\n"
                                 "[caption]\n"
                                 "Class=text\n"
                                 "Position=40 20\n"
                                 "Size=944 40\n"
                                 "StringID=ROOM_TITLE\n"
                                 "Font=Room\n"
                                 "HorzFormat=center\n"
                                 "TextColor=FFF0E0B0\n"
                                 "Clickable=0\n";

// texture names "flame", the flame.png that PWriteRoom writes beside this group; the group file
// and the room's particles object are both named lantern_fire.
const char* const kLanternFire = "[sparks]\n"
                                 "version=1\n"
                                 "fps=30\n"
                                 "max_particles=40\n"
                                 "emitter_type=0\n"
                                 "emitter_life=-1 -1\n"
                                 "emitter_size=0 6\n"
                                 "emit_per_sec=16 20\n"
                                 "velocity=10 24\n"
                                 "gravity=-30 -20\n"
                                 "particle_life=0.6 1.0\n"
                                 "size_min=10 10\n"
                                 "size_mid=7 7\n"
                                 "size_max=2 2\n"
                                 "color=FFFFF0C0 C0FFB040 00FF6010\n"
                                 "blend_mode=1\n"
                                 "texture=flame\n";

// Starts with the UTF-8 signature, as kDemoStrings does.
const char* const kRoomStrings = "\xEF\xBB\xBF"
                                 "; The demo room's own texts.\n"
                                 "ROOM_TITLE = \"The courtyard\"\n";
// The hidden objects' captions in the task list, by item name.
const char* const kRoomItemStrings = "\xEF\xBB\xBF"
                                     "coin = \"Old coin\"\n"
                                     "bottle = \"Bottle of lamp oil\"\n"
                                     "horseshoe = \"Horseshoe\"\n";

// A thing's picture, and under the mouse the same thing in a warm glow.
bool PWriteItem(const PCanvas& picture, const fs::path& images, const std::string& name, std::string& error)
{
    // The glow is two translucent warm ellipses, the outer one filling the picture's bounds less a
    // pixel.
    PCanvas hover(picture.Width(), picture.Height());
    const float cx = float(picture.Width()) / 2, cy = float(picture.Height()) / 2;
    hover.FillEllipse(cx, cy, cx - 1, cy - 1, 0x50FFE8A0);
    hover.FillEllipse(cx, cy, cx * 0.75f, cy * 0.75f, 0x50FFF0C0);
    for (uint32_t y = 0; y < picture.Height(); ++y)
        for (uint32_t x = 0; x < picture.Width(); ++x)
        {
            const uint32_t argb = picture.Pixels()[size_t(y) * picture.Width() + x];
            // Each pixel of the picture is laid over the glow with its own alpha as its weight, so
            // the glow still shows where the picture is transparent.
            hover.Blend(int32_t(x), int32_t(y), argb | 0xFF000000u, float(argb >> 24) / 255.0f);
        }
    // Writes name.png and name_hover.png, the pair that each thing and its "_hover" entry in
    // kRoomLayouts refer to.
    return PWritePicture(picture, images / (name + ".png"), error) &&
           PWritePicture(hover, images / (name + "_hover.png"), error);
}

// Writes the "Gate" room below folder. The fonts come from fontFolder, and the chain stops at the
// first failure.
bool PWriteRoom(const fs::path& folder, const fs::path& fontFolder, std::string& error)
{
    const fs::path room = folder / "_Locations" / "Village" / "Gate";
    if (!PWritePicture(PGate(), room / "Images" / "gate.png", error) ||
        !PWriteDoorMask(room / "Images" / "m_door.mask", error) ||
        !PWriteItem(PWell(), room / "Images", "well", error) ||
        !PWritePicture(POpenDoor(), room / "Images" / "door_open.png", error))
        return false;
    for (const auto& item : kItemPainters)
    {
        PCanvas picture(64, 64);
        item.paint(picture, 0, 0, 1.0f);
        const std::string name = item.name;
        // The key has no picture in the room.
        if (name == "key")
            continue;
        // The lantern hangs at the gate: it takes no clicks and does not glow.
        if (name == "lantern" ? !PWritePicture(picture, room / "Images" / "lantern.png", error)
                              : !PWriteItem(picture, room / "Images", name, error))
            return false;
    }
    // The room has its own copies of the candle strip and animation, under AdvAnims, as well as
    // the copies MakeDemoData writes under Pictures.
    return PWritePicture(PCandleFrames(), room / "AdvAnims" / "candle_flame.png", error) &&
           WriteText(room / "ParticleGroups" / "lantern_fire.psys_group", kLanternFire, error) &&
           PWritePicture(PFlame(), room / "ParticleGroups" / "flame.png", error) &&
           WriteText(room / "AdvAnims" / "candle.anim", kCandleAnim, error) &&
           PWriteFont(fontFolder / "DejaVuSans-Bold.ttf", 24, room / "Fonts", "Room", error) &&
           WriteText(room / "Locale" / "room.strings", kRoomStrings, error) &&
           WriteText(room / "Locale" / "items.strings", kRoomItemStrings, error) &&
           WriteText(room / "layouts.list", kRoomLayouts, error) &&
           WriteText(room / "Locale" / "aims.strings", kAimStrings, error) &&
           WriteText(room / "objects.ini", std::string(kRoomObjects) + kAimObjects, error) &&
           WriteText(room / "items.ini", kRoomItems, error);
}

bool PWriteCursor(const PCanvas& picture, uint16_t hotX, uint16_t hotY, const fs::path& file, std::string& error)
{
    return WriteCursorFile(picture.Width(), picture.Height(), picture.Pixels(), hotX, hotY, file, error);
}

// The game's cursors, "gamedata:Cursors": the arrow, the hand over things to
// take and the eye over things to look at.
bool PWriteCursors(const fs::path& folder, std::string& error)
{
    constexpr uint32_t kOutline = 0xFF000000, kFace = 0xFFFFFFFF;
    PCanvas arrow(32, 32);
    for (int32_t y = 0; y < 20; ++y)
    {
        // The arrow widens by two pixels every three rows. For example, at row 9 the width is 7:
        // the outline covers x = 0..7 and the white face x = 1..6, leaving a one-pixel edge on
        // each side.
        const int32_t width = y * 2 / 3 + 1;
        arrow.FillRect(0, y, width + 1, y + 1, kOutline);
        arrow.FillRect(1, y, width, y + 1, kFace);
    }
    arrow.FillRect(0, 20, 15, 21, kOutline);
    PCanvas hand(32, 32);
    hand.FillRect(10, 0, 16, 14, kOutline);
    hand.FillRect(11, 1, 15, 14, kFace);
    hand.FillEllipse(16, 20, 10, 10, kOutline);
    hand.FillEllipse(16, 20, 9, 9, kFace);
    PCanvas eye(32, 32);
    eye.FillEllipse(16, 16, 15, 9, kOutline);
    eye.FillEllipse(16, 16, 14, 8, kFace);
    eye.FillEllipse(16, 16, 5, 5, 0xFF305080);
    eye.FillEllipse(16, 16, 2, 2, kOutline);
    // The ways out: a broad arrow pointing where the way leads (left, right,
    // up), its tip the hot spot. Drawn pointing up, then turned.
    const auto way = [&](int turns)
    {
        const auto inside = [](int32_t x, int32_t y, int32_t grow)
        {
            // grow = 1 enlarges the head and the shaft by one pixel, so a pixel inside the
            // enlarged shape but not the plain one becomes outline.
            const bool head = y <= 15 + grow && std::abs(x - 16) <= y + grow;
            const bool shaft = y > 15 - grow && y <= 31 && std::abs(x - 16) <= 4 + grow;
            return head || shaft;
        };
        PCanvas turned(32, 32);
        for (int32_t y = 0; y < 32; ++y)
            for (int32_t x = 0; x < 32; ++x)
            {
                const uint32_t argb = inside(x, y, 0) ? kFace : inside(x, y, 1) ? kOutline : 0u;
                int32_t tx = x, ty = y;
                for (int i = 0; i < turns; ++i)
                {
                    const int32_t t = tx;
                    // Each turn maps (x, y) to (31 - y, x), a quarter turn clockwise. For example,
                    // the tip at (16, 0) goes to (31, 16) after one turn, so one turn points right
                    // and three point left.
                    tx = 31 - ty;
                    ty = t;
                }
                if (argb != 0u)
                    turned.Blend(tx, ty, argb);
            }
        return turned;
    };
    return PWriteCursor(arrow, 0, 0, folder / "arrow.cur", error) &&
           PWriteCursor(hand, 13, 1, folder / "hand.cur", error) &&
           PWriteCursor(eye, 16, 16, folder / "look.cur", error) &&
           PWriteCursor(way(0), 16, 0, folder / "dir_top.cur", error) &&
           PWriteCursor(way(1), 31, 16, folder / "dir_right.cur", error) &&
           PWriteCursor(way(3), 0, 16, folder / "dir_left.cur", error);
}

} // namespace

std::vector<uint32_t> DemoFieldPixels()
{
    // A copy of the 1024 x 768 field picture's pixels.
    return PField().Pixels();
}

std::vector<uint32_t> DemoItemPixels(const std::string& name)
{
    for (const auto& item : kItemPainters)
        if (name == item.name)
        {
            PCanvas picture(64, 64);
            item.paint(picture, 0, 0, 1.0f);
            return picture.Pixels();
        }
    // An unknown name gives an empty vector. A known one gives its 64 x 64 picture.
    return {};
}

bool WriteDemoItemPicture(const std::string& name, const fs::path& file, std::string& error)
{
    for (const auto& item : kItemPainters)
        if (name == item.name)
        {
            PCanvas picture(64, 64);
            item.paint(picture, 0, 0, 1.0f);
            return PWritePicture(picture, file, error);
        }
    // Unlike DemoItemPixels, an unknown name is a failure with a reason.
    error = "no demo item " + name;
    return false;
}

bool WriteCursorFile(uint32_t width, uint32_t height, const std::vector<uint32_t>& argb, uint16_t hotX,
                     uint16_t hotY, const fs::path& file, std::string& error)
{
    std::vector<uint8_t> png;
    if (!EncodePngArgb(width, height, argb, png, error))
        return false;
    std::vector<uint8_t> out;
    // A standard icon-format header: a reserved zero, type 2 for a cursor, and one image.
    AppendLE16(out, 0);
    AppendLE16(out, 2); // a cursor
    AppendLE16(out, 1);
    // Width and height are kept in one byte each, so only their low 8 bits are written; the colour
    // count and the reserved byte that follow are zero.
    out.push_back(uint8_t(width));
    out.push_back(uint8_t(height));
    out.push_back(0);
    out.push_back(0);
    // In a cursor's directory entry, the hot spot takes the place of the icon's planes and bit
    // count.
    AppendLE16(out, hotX);
    AppendLE16(out, hotY);
    AppendLE32(out, uint32_t(png.size()));
    // The PNG data starts right after the 6-byte header and the single 16-byte directory entry, at
    // byte 22.
    AppendLE32(out, 6 + 16);
    out.insert(out.end(), png.begin(), png.end());
    return WriteBytes(file, out, error);
}

bool MakeDemoData(const fs::path& folder, const fs::path& fontFolder, std::string& error)
{
    const fs::path pictures = folder / "Pictures";
    if (!PWritePicture(PGate(), pictures / "Backgrounds" / "gate.png", error) ||
        !PWritePicture(PField(), pictures / "Backgrounds" / "field.png", error) ||
        !PWriteMask(pictures / "Masks" / "gate_door.mask", error))
        return false;

    // Icons are 48 pixels, so each painter runs at scale 48 / 64 = 0.75.
    const int32_t icon = 48;
    PCanvas icons(uint32_t(icon) * kIconCount, uint32_t(icon));
    std::string sheet;
    int32_t x = 0;
    for (size_t i = 0; i < kIconCount; ++i)
    {
        const auto& item = kItemPainters[i];
        PCanvas picture(64, 64);
        item.paint(picture, 0, 0, 1.0f);
        if (!PWritePicture(picture, pictures / "Items" / (std::string(item.name) + ".png"), error))
            return false;
        // The icon is drawn into its own 48-pixel slot of the strip. For example, the third
        // painter, the coin, lands at x = 96 and gets "icon_coin {Rect=96 0 48 48}".
        item.paint(icons, float(x), 0, float(icon) / 64.0f);
        sheet += "icon_" + std::string(item.name) + " {Rect=" + std::to_string(x) + " 0 " +
                 std::to_string(icon) + " " + std::to_string(icon) + "}\n";
        x += icon;
    }
    if (!PWritePicture(icons, pictures / "Inventory" / "icons.png", error) ||
        !WriteText(pictures / "Inventory" / "icons.sprites", sheet, error) ||
        !PWritePicture(PCandleFrames(), pictures / "Anims" / "candle_flame.png", error) ||
        !WriteText(pictures / "Anims" / "candle.anim", kCandleAnim, error))
        return false;

    if (!PWriteFont(fontFolder / "DejaVuSans.ttf", 18, folder / "Fonts", "Main", error) ||
        !PWriteFont(fontFolder / "DejaVuSans-Bold.ttf", 24, folder / "Fonts", "Title", error))
        return false;

    return PWriteRoom(folder, fontFolder, error) && PWriteCursors(folder / "Cursors", error) &&
           WriteText(folder / "Text" / "demo.strings", kDemoStrings, error) &&
           WriteText(folder / "GUI" / "_Common" / "Locale" / "App_name.txt", "\xEF\xBB\xBFMarrowfield Gate",
                     error);
}

bool AppendText(const fs::path& file, const std::string& text, std::string& error)
{
    // The file is never created here: only an existing file is added to.
    if (!fs::exists(file))
    {
        error = "cannot add to " + file.string() + ": it does not exist";
        return false;
    }
    // Binary append mode, so the text goes after the existing bytes with no line ending
    // translated.
    std::ofstream out(file, std::ios::binary | std::ios::app);
    out << text;
    // Flushing before the check lets a failed write show up in the stream's state.
    out.flush();
    if (!out)
    {
        error = "cannot add to " + file.string();
        return false;
    }
    return true;
}

bool PackFolder(const fs::path& folder, const fs::path& archive, std::string& error)
{
    // Packing needs the engine's file system instance.
    if (aFileSystem::aFSCore::GetInstance() == nullptr)
    {
        error = "no file system to pack with";
        return false;
    }
    aFileSystem::aPakWriter writer;
    // The whole tree below folder goes into one archive. A failure to add it or to save it gives
    // the same reason.
    if (!writer.AddFolderTree(RealPath(folder)) || !writer.Save(RealPath(archive)))
    {
        error = "cannot pack " + folder.string() + " into " + archive.string();
        return false;
    }
    return true;
}

} // namespace vorn::tools
