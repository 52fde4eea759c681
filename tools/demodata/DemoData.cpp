#include "tools/demodata/DemoData.h"

#include "engine/core/ByteOrder.h"
#include "engine/core/fs/aFSCore.h"
#include "engine/core/fs/aPakWriter.h"
#include "tools/common/ToolSupport.h"
#include "tools/fontbuild/FontBaker.h"
#include "tools/fontbuild/PngFile.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <fstream>
#include <functional>
#include <vector>

namespace vorn::tools
{
namespace
{

namespace fs = std::filesystem;

constexpr float kPi = 3.14159265f;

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
        m_state = m_state * 214013u + 2531011u;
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

    void Blend(int32_t x, int32_t y, uint32_t argb, float coverage = 1.0f)
    {
        if (x < 0 || y < 0 || x >= int32_t(m_width) || y >= int32_t(m_height) || coverage <= 0.0f)
            return;
        uint32_t& dst = m_pixels[size_t(y) * m_width + size_t(x)];
        const float sa = float(argb >> 24) / 255.0f * std::min(coverage, 1.0f);
        const float da = float(dst >> 24) / 255.0f;
        const float oa = sa + da * (1.0f - sa);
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

    void FillRect(int32_t x0, int32_t y0, int32_t x1, int32_t y1, uint32_t argb)
    {
        for (int32_t y = y0; y < y1; ++y)
            for (int32_t x = x0; x < x1; ++x)
                Blend(x, y, argb);
    }

    // Rows y0 .. y1 - 1 from top to bottom colour, replacing what is there.
    void Gradient(int32_t y0, int32_t y1, uint32_t top, uint32_t bottom)
    {
        for (int32_t y = std::max(y0, 0); y < std::min(y1, int32_t(m_height)); ++y)
        {
            const uint32_t colour =
                PMix(top, bottom, y1 - y0 > 1 ? float(y - y0) / float(y1 - y0 - 1) : 0.0f);
            std::fill_n(m_pixels.begin() + ptrdiff_t(y) * m_width, m_width, colour);
        }
    }

    void FillEllipse(float cx, float cy, float rx, float ry, uint32_t argb)
    {
        Shape(cx - rx - 1, cy - ry - 1, cx + rx + 1, cy + ry + 1, argb,
              [=](float x, float y)
              {
                  const float n =
                      std::sqrt(((x - cx) / rx) * ((x - cx) / rx) + ((y - cy) / ry) * ((y - cy) / ry));
                  return (1.0f - n) * std::min(rx, ry) + 0.5f;
              });
    }

    void Ring(float cx, float cy, float inner, float outer, uint32_t argb)
    {
        Shape(cx - outer - 1, cy - outer - 1, cx + outer + 1, cy + outer + 1, argb,
              [=](float x, float y)
              {
                  const float d = std::hypot(x - cx, y - cy);
                  return std::min(outer - d, d - inner) + 0.5f;
              });
    }

    // Everything below the curve top(x), its upper edge smoothed.
    void FillBelow(const std::function<float(float)>& top, uint32_t argb)
    {
        for (int32_t x = 0; x < int32_t(m_width); ++x)
        {
            const float edge = top(float(x) + 0.5f);
            for (int32_t y = std::max(int32_t(std::floor(edge)), 0); y < int32_t(m_height); ++y)
                Blend(x, y, argb, float(y) + 1.0f - edge);
        }
    }

private:
    // coverage(x, y) at pixel centres: the distance inside the shape's edge plus a half.
    void Shape(float x0, float y0, float x1, float y1, uint32_t argb,
               const std::function<float(float, float)>& coverage)
    {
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
    static constexpr int32_t left = 436, top = 300, right = 588, bottom = 560;
};

PCanvas PGate()
{
    PCanvas c(1024, 768);
    c.Gradient(0, 520, 0xFF0B1026, 0xFF3A2E5C);
    PRandom random(1);
    for (int star = 0; star < 60; ++star)
    {
        const int32_t x = random.Next(1024), y = random.Next(480);
        c.FillRect(x, y, x + 2, y + 2, PMix(0xFFB0B8D0, 0xFFFFFFFF, float(random.Next(100)) / 100.0f));
    }
    c.FillEllipse(820, 130, 52, 52, 0x40F4EBC0);
    c.FillEllipse(820, 130, 44, 44, 0xFFF4EBC0);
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
    c.FillRect(PDoor::left, PDoor::top, PDoor::right, PDoor::bottom, 0xFF4A2E1B);
    for (int32_t x = PDoor::left + 19; x < PDoor::right; x += 19)
        c.FillRect(x, PDoor::top, x + 2, PDoor::bottom, 0xFF36200F);
    c.FillEllipse(566, 430, 6, 6, 0xFFC8A040);
    c.FillRect(PDoor::left, 260, PDoor::right, PDoor::top, 0xFF101020);
    return c;
}

PCanvas PField()
{
    PCanvas c(1024, 768);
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
    for (const auto& hill : hills)
        c.FillBelow([&](float x)
                    { return hill.base + hill.amplitude * std::sin(x * hill.frequency + hill.phase); },
                    hill.colour);
    return c;
}

// The items, drawn on a 64-pixel grid scaled by s at (ox, oy).
void PKey(PCanvas& c, float ox, float oy, float s)
{
    const uint32_t gold = 0xFFD4A62A;
    c.Ring(ox + 18 * s, oy + 32 * s, 6 * s, 13 * s, gold);
    c.FillRect(int32_t(ox + 30 * s), int32_t(oy + 29 * s), int32_t(ox + 60 * s), int32_t(oy + 35 * s), gold);
    c.FillRect(int32_t(ox + 46 * s), int32_t(oy + 35 * s), int32_t(ox + 50 * s), int32_t(oy + 45 * s), gold);
    c.FillRect(int32_t(ox + 54 * s), int32_t(oy + 35 * s), int32_t(ox + 58 * s), int32_t(oy + 41 * s), gold);
}

void PLantern(PCanvas& c, float ox, float oy, float s)
{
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
    c.FillEllipse(ox + 32 * s, oy + 42 * s, 19 * s, 19 * s, 0xC040A060);
    c.FillEllipse(ox + 32 * s, oy + 47 * s, 13 * s, 12 * s, 0xE0D08020);
}

using PItemPainter = void (*)(PCanvas&, float, float, float);

const struct
{
    const char* name;
    PItemPainter paint;
} kItems[] = {{"key", PKey}, {"lantern", PLantern}, {"coin", PCoin}, {"bottle", PBottle}};

constexpr int32_t kFrameCount = 8, kFrameWidth = 48, kFrameHeight = 64;

// A candle whose flame sways and flickers over the frames.
PCanvas PCandleFrames()
{
    PCanvas c(kFrameCount * kFrameWidth, kFrameHeight);
    for (int32_t i = 0; i < kFrameCount; ++i)
    {
        const float ox = float(i * kFrameWidth);
        const float phase = 2.0f * kPi * float(i) / float(kFrameCount);
        c.FillRect(int32_t(ox) + 17, 36, int32_t(ox) + 31, 64, 0xFFF0E6C8);
        c.FillRect(int32_t(ox) + 27, 36, int32_t(ox) + 31, 64, 0xFFD8CCAE);
        c.FillRect(int32_t(ox) + 23, 29, int32_t(ox) + 25, 37, 0xFF2A2018);
        const float sway = 2.0f * std::sin(phase), height = 10.0f + 3.0f * std::sin(2.0f * phase);
        c.FillEllipse(ox + 24 + sway, 28 - height * 0.5f, 9, height + 5, 0x30FFB040);
        c.FillEllipse(ox + 24 + sway, 28 - height * 0.5f, 5, height * 0.8f,
                      PMix(0xFFFF8C20, 0xFFFFD040, float(i) / float(kFrameCount - 1)));
        c.FillEllipse(ox + 24 + sway * 0.5f, 30 - height * 0.3f, 2.5f, height * 0.4f, 0xFFFFF8E0);
    }
    return c;
}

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

bool PWritePicture(const PCanvas& canvas, const fs::path& file, std::string& error)
{
    std::vector<uint8_t> png;
    return EncodePngArgb(canvas.Width(), canvas.Height(), canvas.Pixels(), png, error) &&
           WriteBytes(file, png, error);
}

bool PWriteMask(const fs::path& file, std::string& error)
{
    const uint32_t width = 1024, height = 768;
    std::vector<uint8_t> bits(size_t(width) * height, 0);
    for (int32_t y = PDoor::top; y < PDoor::bottom; ++y)
        std::fill_n(bits.begin() + ptrdiff_t(y) * width + PDoor::left, PDoor::right - PDoor::left, 1);
    std::vector<uint8_t> png;
    return EncodePngBits(width, height, bits, png, error) && WriteBytes(file, png, error);
}

bool PWriteFont(const fs::path& face, int32_t size, const fs::path& folder, const std::string& name,
                std::string& error)
{
    BakedFont font;
    return BakeFont(face, size, DefaultCodeRanges(), font, error) && WriteFont(font, folder, name, error);
}

// The demo room, "Gate" of the category "Village": the gate and the items as
// its visual objects, laid out by "layouts.list" and "objects.ini" as a content
// maker writes them, with its own pictures, animation, font and texts.
const char* const kRoomLayouts = "gate {Position=0 0;Clickable=0}\n"
                                 "m_door {Position=448 260}\n"
                                 "@door {Position=448 260;Size=128 256}\n"
                                 "key {Position=140 620;ZoomCenter=32 32}\n"
                                 "lantern {Position=240 620}\n"
                                 "coin {Position=340 620;RotateAngle=20;RotateCenter=32 32}\n"
                                 "bottle {Position=440 620}\n"
                                 "key_hover {Position=140 620;ZoomCenter=32 32}\n"
                                 "lantern_hover {Position=240 620}\n"
                                 "coin_hover {Position=340 620;RotateAngle=20;RotateCenter=32 32}\n"
                                 "bottle_hover {Position=440 620}\n";

// The items answer the mouse: the four things on the shelf light up and show the
// hand, the door shows the eye.
const char* const kRoomItems = "[door]\nCursorForNormal=look\n"
                               "[key]\nCursorForNormal=hand\n"
                               "[lantern]\nCursorForNormal=hand\n"
                               "[coin]\nCursorForNormal=hand\n"
                               "[bottle]\nCursorForNormal=hand\n";

const char* const kRoomObjects = "; Drawn after the gate: a shade behind the items' row.\n"
                                 "[shelf]\n"
                                 "Class=rectangle\n"
                                 "PrevObject=gate\n"
                                 "Position=120 604\n"
                                 "Size=400 96\n"
                                 "Color=80000000\n"
                                 "Clickable=0\n"
                                 "\n"
                                 "[candle]\n"
                                 "Class=animation\n"
                                 "Position=700 580\n"
                                 "\n"
                                 "[caption]\n"
                                 "Class=text\n"
                                 "Position=40 20\n"
                                 "Size=944 40\n"
                                 "StringID=ROOM_TITLE\n"
                                 "Font=Room\n"
                                 "HorzFormat=center\n"
                                 "TextColor=FF00FFFF\n"
                                 "Clickable=0\n";

const char* const kRoomStrings = "\xEF\xBB\xBF"
                                 "; The demo room's own texts.\n"
                                 "ROOM_TITLE = \"The gate\"\n";

bool PWriteRoom(const fs::path& folder, const fs::path& fontFolder, std::string& error)
{
    const fs::path room = folder / "_Locations" / "Village" / "Gate";
    if (!PWritePicture(PGate(), room / "Images" / "gate.png", error) ||
        !PWriteMask(room / "Images" / "m_door.mask", error))
        return false;
    for (const auto& item : kItems)
    {
        PCanvas picture(64, 64);
        item.paint(picture, 0, 0, 1.0f);
        if (!PWritePicture(picture, room / "Images" / (std::string(item.name) + ".png"), error))
            return false;
        // Under the mouse: the same thing in a warm glow.
        PCanvas hover(64, 64);
        hover.FillEllipse(32, 32, 31, 31, 0x50FFE8A0);
        hover.FillEllipse(32, 32, 24, 24, 0x50FFF0C0);
        item.paint(hover, 0, 0, 1.0f);
        if (!PWritePicture(hover, room / "Images" / (std::string(item.name) + "_hover.png"), error))
            return false;
    }
    return PWritePicture(PCandleFrames(), room / "AdvAnims" / "candle_flame.png", error) &&
           WriteText(room / "AdvAnims" / "candle.anim", kCandleAnim, error) &&
           PWriteFont(fontFolder / "DejaVuSans-Bold.ttf", 16, room / "Fonts", "Room", error) &&
           WriteText(room / "Locale" / "room.strings", kRoomStrings, error) &&
           WriteText(room / "layouts.list", kRoomLayouts, error) &&
           WriteText(room / "objects.ini", kRoomObjects, error) &&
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
    return PWriteCursor(arrow, 0, 0, folder / "arrow.cur", error) &&
           PWriteCursor(hand, 13, 1, folder / "hand.cur", error) &&
           PWriteCursor(eye, 16, 16, folder / "look.cur", error);
}

} // namespace

bool WriteCursorFile(uint32_t width, uint32_t height, const std::vector<uint32_t>& argb, uint16_t hotX,
                     uint16_t hotY, const fs::path& file, std::string& error)
{
    std::vector<uint8_t> png;
    if (!EncodePngArgb(width, height, argb, png, error))
        return false;
    std::vector<uint8_t> out;
    AppendLE16(out, 0);
    AppendLE16(out, 2); // a cursor
    AppendLE16(out, 1);
    out.push_back(uint8_t(width));
    out.push_back(uint8_t(height));
    out.push_back(0);
    out.push_back(0);
    AppendLE16(out, hotX);
    AppendLE16(out, hotY);
    AppendLE32(out, uint32_t(png.size()));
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

    const int32_t icon = 48;
    PCanvas icons(uint32_t(icon) * 4, uint32_t(icon));
    std::string sheet;
    int32_t x = 0;
    for (const auto& item : kItems)
    {
        PCanvas picture(64, 64);
        item.paint(picture, 0, 0, 1.0f);
        if (!PWritePicture(picture, pictures / "Items" / (std::string(item.name) + ".png"), error))
            return false;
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
    if (!fs::exists(file))
    {
        error = "cannot add to " + file.string() + ": it does not exist";
        return false;
    }
    std::ofstream out(file, std::ios::binary | std::ios::app);
    out << text;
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
    if (aFileSystem::aFSCore::GetInstance() == nullptr)
    {
        error = "no file system to pack with";
        return false;
    }
    aFileSystem::aPakWriter writer;
    if (!writer.AddFolderTree(RealPath(folder)) || !writer.Save(RealPath(archive)))
    {
        error = "cannot pack " + folder.string() + " into " + archive.string();
        return false;
    }
    return true;
}

} // namespace vorn::tools
