/*
 * Writes the tavern box puzzle room below folder: its pictures, painted here pixel by pixel, a
 * turning tone, its ini, object, layout and item files, its strings and its chapter script. Each
 * helper above returns pixels, or one pixel's colour, for one picture. The shared pieces of
 * DemoSquare.h (goal band, exit, skip and solved scripts) are appended to the room's own texts.
 * The writes are chained with &&, so the first failing one ends the run and leaves its reason in
 * error.
 */
#include "tools/demodata/DemoTavernBox.h"

#include "tools/demodata/DemoHutCabinet.h"
#include "tools/demodata/DemoSquare.h"
#include "tools/fontbuild/PngFile.h"

#include <algorithm>
#include <cstdint>
#include <vector>

namespace vorn::tools
{
namespace
{

namespace fs = std::filesystem;

const char* const kTavernRoomIni = "[Room]\n"
                             "Class=TavernBoxMG\n"
                             "RoomSize=1024 768\nShowPos=0 0\n"
                             "[Main]\n"
                             "Speed=200\n"
                             "Symbols=1, 2, 3, 4, 5\n";

// The first reel at x 300: a window 100 high at y 300, symbols of 80 at y 310,
// the button under it; the other four reels are cloned 104 pixels apart.
const char* const kTavernObjects = "[REEL_BACK]\n"
                             "Class=tiled_sprite\n"
                             "Image=reel_back\n"
                             "PrevObject=back\n"
                             "Position=300 300\n"
                             "Clickable=0\n";
// back.png is 16 x 12, zoomed 64 times from its top-left corner, which gives the room's 1024 x
// 768. BOX, 536 x 190 at 280 280, leaves its open middle at x 298 to 798 and y 298 to 456. The
// first reel's window (300 to 380, 300 to 400) and its button (rows 420 to 450) sit in that
// opening, and the fifth reel, 4 x 104 further right, ends at 796.
const char* const kTavernLayouts = "back {Position=0 0;Zoom=64 64;ZoomCenter=0 0;Clickable=0}\n"
                             "BOX {Position=280 280;Clickable=0}\n"
                             "SYM1 {Position=300 310;Clickable=0}\n"
                             "SYM2 {Position=300 310;Clickable=0}\n"
                             "SYM3 {Position=300 310;Clickable=0}\n"
                             "SYM4 {Position=300 310;Clickable=0}\n"
                             "SYM5 {Position=300 310;Clickable=0}\n"
                             "REEL_SHADOW {Position=300 300;Clickable=0}\n"
                             "REEL_LIGHT {Position=300 300;Clickable=0}\n"
                             "BUTTON {Position=300 420}\n"
                             "SOLVED {Position=280 150;Clickable=0}\n";
// Among these layouts only BUTTON is clickable, so it alone gets the hand cursor.
const char* const kTavernItems = "[BUTTON]\nCursorForNormal=hand\n[SOLVED]\nVisible=0\n";
// DropReturn runs before the box starts. box_open is set only by OnPuzzleWin, and it shows the
// solved look on every later entry. The win stores the key before SolvedMoment, so a save taken
// during the moment already has the box open. The skip button's solve is then disabled, guarded
// for when it is absent.
const char* const kTavernScript = "function OnEntry()\n"
                                  "  DropReturn()\n"
                            "  room:Start()\n"
                            "  if cstore.box_open ~= nil then ShowSolved() end\n"
                            "end\n"
                            "function OnPuzzleWin()\n"
                            "  cstore.box_open = 1\n"
                            "  SolvedMoment()\n"
                            "  if solve then solve:Enable(false) end\n"
                            "end\n";
// Begins with the UTF-8 byte order mark. The order in MG_Description (disc, bar, cross, ring,
// square) is that of PSymbol's shapes 0 to 4, written as SYM1 to SYM5.
const char* const kTavernStrings = "\xEF\xBB\xBF"
                             "; The box's own texts.\n"
                             "MG_Description = \"Turn each reel with the button under it until the reels show, "
                             "from the left: the disc, the bar, the cross, the ring and the square.\"\n"
                             "MG_Hint = \"Each click of a button turns the reel above it on by one symbol. Leave a "
                             "reel alone once it shows its symbol, and go on with the next one.\"\n"
                             "MG_Solved = \"The reels click into place, and the box opens.\"\n";

// Symbol k: a disc, a bar, a cross, a ring, a square, each in its own colour.
std::vector<uint32_t> PSymbol(const int k)
{
    // Each shape is centred on pixel 40 40 and tested per pixel. The disc has radius 30 (d2 below
    // 900), the ring keeps radii 20 to 30, the bar is 63 x 19, the cross is two 15 x 63 bars and
    // the square is 47 x 47. Any k other than 0 to 3 draws the square, and pixels outside the
    // shape stay 0.
    const uint32_t size = 80;
    const uint32_t colors[] = {0xFFE04040u, 0xFF40C040u, 0xFF4060E0u, 0xFFE0C040u, 0xFFC040C0u};
    std::vector<uint32_t> pixels(size_t(size) * size, 0);
    for (uint32_t y = 0; y < size; ++y)
        for (uint32_t x = 0; x < size; ++x)
        {
            const int dx = int(x) - 40, dy = int(y) - 40;
            const int d2 = dx * dx + dy * dy;
            bool on = false;
            switch (k)
            {
            case 0:
                on = d2 < 900;
                break;
            case 1:
                on = dy > -10 && dy < 10 && dx > -32 && dx < 32;
                break;
            case 2:
                on = (dx > -8 && dx < 8 && dy > -32 && dy < 32) || (dy > -8 && dy < 8 && dx > -32 && dx < 32);
                break;
            case 3:
                on = d2 < 900 && d2 > 400;
                break;
            default:
                on = dx > -24 && dx < 24 && dy > -24 && dy < 24;
                break;
            }
            if (on)
                pixels[size_t(y) * size + x] = colors[k];
        }
    return pixels;
}

// Dark and light bands, 40 pixels each: the reel's surface scrolling by.
std::vector<uint32_t> PReelBack()
{
    // Bands are 40 rows each (y / 40), alternating, so the 200-row tile holds five bands that
    // start and end light.
    std::vector<uint32_t> pixels(size_t(80) * 200);
    for (uint32_t y = 0; y < 200; ++y)
        for (uint32_t x = 0; x < 80; ++x)
            pixels[size_t(y) * 80 + x] = (y / 40) % 2 == 0 ? 0xFFE8DCC0u : 0xFFC8B890u;
    return pixels;
}

// The box around the reels and their buttons: a frame of dark wood with brass
// corners, open in the middle (the reels are drawn under it).
constexpr uint32_t kBoxW = 536, kBoxH = 190;
uint32_t PBox(float x, float y)
{
    // Corners are tested first, so each 20 x 20 brass square also covers the pixels where it
    // overlaps the transparent opening. The rest is wood, darkest in a 6-pixel outer rim: 10, 100
    // is neither corner, opening nor rim, and gets the middle brown.
    const bool corner = (x < 20 || x > kBoxW - 20) && (y < 20 || y > kBoxH - 20);
    if (corner)
        return 0xFFC8A040u;
    if (x > 18 && x < kBoxW - 18 && y > 18 && y < kBoxH - 14)
        return 0;
    return x < 6 || y < 6 || x > kBoxW - 6 || y > kBoxH - 6 ? 0xFF3A2414u : 0xFF5A3A22u;
}

// Solved: the lid thrown open above the reels, gold light rising from inside,
// and in the box (its reels gone still) a heap of old coins.
constexpr uint32_t kLidW = 536, kLidH = 300, kLidBase = 130;
// Placed at 280 150, the picture's row kLidBase (130) falls on y 280, the box's top edge. The lid
// and glow therefore rise above the box, and the coins (rows 210 to 262, screen 360 to 412) lie
// over the reel window.
uint32_t PLidOpen(float x, float y)
{
    // The lid stands tilted back: narrower at its top edge.
    const float inset = 40.0f * (1.0f - y / 40.0f);
    // Row 0 is inset 40 pixels on each side and row 39 only 1. Rows 0 to 5 and 35 to 39 are brass.
    // Pixels beside the lid fall through to the glow.
    if (y < 40 && x > inset && x < kLidW - inset)
        return y < 6 || y > 34 ? 0xFFC8A040u : 0xFF6A4428u;
    if (y >= kLidBase)
    {
        // Seven ellipses with radii 20 x 12, their centres 22 apart from x 200, at y 250, 236 and
        // 222 in turn. The first one hit wins, with its outer part (normalised distance above 0.6)
        // darker.
        for (int i = 0; i < 7; ++i)
        {
            const float cx = 200.0f + 22.0f * float(i), cy = 250.0f - 14.0f * float(i % 3);
            const float dx = (x - cx) / 20.0f, dy = (y - cy) / 12.0f;
            if (dx * dx + dy * dy <= 1.0f)
                return dx * dx + dy * dy > 0.6f ? 0xFFA07818u : 0xFFE8C040u;
        }
        return 0;
    }
    // The glow ellipse is centred at the middle of row 130, spanning the half-width and 130 rows,
    // with alpha 200 at its centre. At x 268, row 65, dy is -0.5, glow is 0.75 and alpha is 150.
    const float dx = (x - kLidW * 0.5f) / (kLidW * 0.5f), dy = (y - kLidBase) / float(kLidBase);
    const float glow = 1.0f - (dx * dx + dy * dy);
    if (glow <= 0.0f)
        return 0;
    return (uint32_t(std::min(glow, 1.0f) * 200.0f) << 24) | 0xFFE080u;
}

} // namespace

bool MakeTavernBoxData(const fs::path& folder, std::string& error)
{
    const fs::path room = folder / "_Locations" / "Village" / "TavernBox";
    const fs::path images = room / "Images";
    // The names SYM1 to SYM5 come from k + 1, matching the layouts and the room's Symbols list.
    for (int k = 0; k < 5; ++k)
        if (!WritePuzzlePicture(images / ("SYM" + std::to_string(k + 1) + ".png"), 80, 80, PSymbol(k), error))
            return false;
    return WritePuzzlePicture(images / "back.png", 16, 12, std::vector<uint32_t>(16 * 12, 0xFF281C14u),
                              error) &&
           WritePuzzlePicture(images / "BOX.png", kBoxW, kBoxH, PaintPuzzlePicture(kBoxW, kBoxH, PBox), error) &&
           WritePuzzlePicture(images / "SOLVED.png", kLidW, kLidH, PaintPuzzlePicture(kLidW, kLidH, PLidOpen),
                              error) &&
           WritePuzzlePicture(images / "reel_back.png", 80, 200, PReelBack(), error) &&
           WritePuzzlePicture(images / "REEL_SHADOW.png", 80, 100,
                              std::vector<uint32_t>(80 * 100, 0x30000000u), error) &&
           WritePuzzlePicture(images / "REEL_LIGHT.png", 80, 100, PuzzleBlock(80, 100, 0x18FFFFFFu), error) &&
           WritePuzzlePicture(images / "BUTTON.png", 80, 30, PuzzleBlock(80, 30, 0xFF806040u), error) &&
           WritePuzzleTone(room / "Sounds" / "rotating_roll.wav", 180.0f, 0.08f, error) &&
           WriteText(room / "room.ini", kTavernRoomIni, error) &&
           WriteText(room / "objects.ini", std::string(kTavernObjects) + kPuzzleGoalObjects, error) &&
           WriteText(room / "layouts.list", std::string(kTavernLayouts) + kPuzzleExitLayout, error) &&
           WriteText(room / "items.ini", std::string(kTavernItems) + kPuzzleExitItem, error) &&
           WritePuzzleExit(room, error) &&
           WriteText(room / "Locale" / "room.strings", kTavernStrings, error) &&
           WriteText(folder / "_Chapters" / "Arrival" / "TavernBox.lua",
                     std::string(kTavernScript) + kPuzzleSkipScript + kPuzzleSolvedScript, error);
}

} // namespace vorn::tools
