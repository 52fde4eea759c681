/*
 * Builds the village's slingshot room under the given folder: its pictures, three tones, its ini
 * and list files, its strings and its chapter script. Small painters in the anonymous namespace
 * return ARGB pixel vectors, either filled directly or per pixel through PaintPuzzlePicture, and
 * MakeSlingshotData passes each one with its size to WritePuzzlePicture. The text constants are
 * joined with the shared puzzle pieces from DemoSquare and DemoHutCabinet before writing. Every
 * write is chained with &&, so the first failure skips the rest and leaves its reason in error.
 */
#include "tools/demodata/DemoSlingshot.h"

#include "tools/demodata/DemoHutCabinet.h"
#include "tools/demodata/DemoSquare.h"
#include "tools/fontbuild/PngFile.h"

#include <cmath>
#include <cstdint>
#include <vector>

namespace vorn::tools
{
namespace
{

namespace fs = std::filesystem;

// The room is 1024 x 768; the 16 x 12 background in the layouts is zoomed 64 times to fill it (16
// * 64 = 1024, 12 * 64 = 768).
const char* const kSlingRoomIni = "[Room]\n"
                             "Class=Slingshot\n"
                             "RoomSize=1024 768\nShowPos=0 0\n";
// Only SLINGSHOT_CENTER and SLINGSHOT_STONE lack Clickable=0, so the pouch and the stone are the
// parts the player can take.
const char* const kSlingLayouts = "back {Position=0 0;Zoom=64 64;ZoomCenter=0 0;Clickable=0}\n"
                             "NEST {Position=600 100;Clickable=0}\n"
                             "SLINGSHOT {Position=400 540;Clickable=0}\n"
                             "SLINGSHOT_LEFT {Position=420 537;Clickable=0}\n"
                             "SLINGSHOT_RIGHT {Position=520 537;Clickable=0}\n"
                             "SLINGSHOT_CENTER {Position=480 585}\n"
                             "SLINGSHOT_STONE {Position=490 580}\n"
                             "N_KUSTI_PERED {Position=0 700;Clickable=0}\n"
                             "SOLVED {Position=640 560;Clickable=0}\n";
// The two takeable parts get the hand cursor; SOLVED starts hidden until the script shows it after
// a hit.
const char* const kSlingItems =
    "[SLINGSHOT_STONE]\nCursorForNormal=hand\n[SLINGSHOT_CENTER]\nCursorForNormal=hand\n[SOLVED]\nVisible=0\n";
// Hit, the nest falls from the branch to the ground.
const char* const kSlingScript = "local function Fallen()\n"
                                 "  local nest = room:GetItem('NEST')\n"
                                 "  if nest then nest:Hide() end\n"
                                 "  ShowSolved()\n"
                                 "end\n"
                                 "function OnEntry()\n"
                                 "  DropReturn()\n"
                            "  room:Start()\n"
                            "  if cstore.nest_hit ~= nil then Fallen() end\n"
                            "end\n"
                            "function OnPuzzleWin()\n"
                            "  Fallen()\n"
                            "  cstore.nest_hit = 1\n"
                            "  SolvedMoment()\n"
                            "  if solve then solve:Enable(false) end\n"
                            "end\n"
                            "function OnNotPuzzleWin()\n"
                            "  cstore.nest_missed = (cstore.nest_missed or 0) + 1\n"
                            "  local goal = room:GetItem('GOAL')\n"
                            "  if goal then goal:SetTextId('MG_Missed') end\n"
                            "  room:GetItem(\"SLINGSHOT_STONE\"):Show()\n"
                            "  room:Start()\n"
                            "end\n";

// Begins with a UTF-8 byte order mark; MG_Missed is the text OnNotPuzzleWin sets on the goal item
// after a miss.
const char* const kSlingStrings = "\xEF\xBB\xBF"
                             "; The slingshot's own texts.\n"
                             "MG_Description = \"Take the stone in the pouch, pull it back and let go when the red "
                             "sight rests on the nest.\"\n"
                             "MG_Hint = \"The red sight moves the other way from your pull: pull down to raise it, "
                             "to the side away from the nest to bring it over. Let go only when the sight rests "
                             "on the nest.\"\n"
                             "MG_Missed = \"Missed: the stone flew wide of the nest. Pull again, and let go when "
                             "the red sight rests on the nest.\"\n"
                             "MG_Solved = \"A hit! The nest tumbles out of the tree.\"\n";

// A filled disc of that colour on a transparent square.
std::vector<uint32_t> PSlingDisc(const uint32_t size, const uint32_t argb)
{
    // The product is taken in size_t; pixels left at 0 stay fully transparent.
    std::vector<uint32_t> pixels(size_t(size) * size, 0);
    // The centre is (r, r); for size 20, r = 10.
    const int r = int(size) / 2;
    for (uint32_t y = 0; y < size; ++y)
        for (uint32_t x = 0; x < size; ++x)
        {
            const int dx = int(x) - r, dy = int(y) - r;
            // Strict less-than keeps the edge out: with size 20, the pixel at x = 0 (dx = -10) on
            // the centre row stays clear.
            if (dx * dx + dy * dy < r * r)
                pixels[size_t(y) * size + x] = argb;
        }
    return pixels;
}

// A ring of that colour: the sight.
std::vector<uint32_t> PRing(const uint32_t size, const uint32_t argb)
{
    std::vector<uint32_t> pixels(size_t(size) * size, 0);
    const int r = int(size) / 2;
    for (uint32_t y = 0; y < size; ++y)
        for (uint32_t x = 0; x < size; ++x)
        {
            const int dx = int(x) - r, dy = int(y) - r;
            const int d2 = dx * dx + dy * dy;
            // A band about 3 pixels wide inside the rim: for size 20, r = 10, so pixels with 49 <=
            // d2 < 100 are set.
            if (d2 < r * r && d2 >= (r - 3) * (r - 3))
                pixels[size_t(y) * size + x] = argb;
        }
    return pixels;
}

// A band: a thin rubber cord from the fork's tip (the top corner on the
// fork's side) to the pouch (the opposite bottom corner). Its lower edge
// follows the pouch, so the cord stretches as a cord, not as a block.
constexpr uint32_t kBandW = 60, kBandH = 48;
std::vector<uint32_t> PBandCord(const bool left)
{
    return PaintPuzzlePicture(kBandW, kBandH,
                              [left](float x, float y)
                              {
                                  // t runs from 0 at the fork's side to 1 at the pouch's side; the
                                  // right cord mirrors x so both start at their outer top corner.
                                  const float t = (left ? x : float(kBandW) - x) / float(kBandW);
                                  // Vertical distance from the cord's centre line y = 2 + 44t,
                                  // which runs from 2 to 46 inside the 48-pixel height.
                                  const float d = std::fabs(y - t * float(kBandH - 4) - 2.0f);
                                  // Solid within 1.5 pixels, half alpha out to 2.5 for a soft
                                  // edge, transparent beyond.
                                  return d < 1.5f ? 0xFF5A3020u : d < 2.5f ? 0x805A3020u : 0u;
                              });
}

// The nest: a bowl of twigs with three pale eggs in it.
constexpr uint32_t kNestW = 100, kNestH = 60;
// Per-pixel painter for a 100 x 60 picture, given to PaintPuzzlePicture for both the nest and the
// solved image.
uint32_t PNest(float x, float y)
{
    // Coordinates normalised to the bowl's ellipse, centred at (50, 30) with radii 48 and 28.
    const float bx = (x - 50.0f) / 48.0f, by = (y - 30.0f) / 28.0f;
    // Eggs are tested before the bowl so they are drawn over it; each is an ellipse 9 wide and 12
    // tall about y = 22, cut off at y = 30.
    for (const float ex : {32.0f, 50.0f, 68.0f})
    {
        const float dx = (x - ex) / 9.0f, dy = (y - 22.0f) / 12.0f;
        if (dx * dx + dy * dy <= 1.0f && y < 30.0f)
            return 0xFFE8E0C8u;
    }
    // Only the ellipse below y = 24 is bowl, which leaves its top open for the eggs.
    if (y < 24.0f || bx * bx + by * by > 1.0f)
        return 0;
    // Two diagonal stripe families, 2 pixels of every 9 and of every 11; the +90 keeps the second
    // sum positive for this picture (x = 0, y = 60 gives -54 + 90 = 36), so the modulo is never
    // negative.
    const bool twig = (int(x + y * 0.7f) % 9) < 2 || (int(x - y * 0.9f + 90.0f) % 11) < 2;
    return twig ? 0xFF4A3018u : 0xFF7A5430u;
}

// The sight after the goal band: aimed high it rises into the band, and it
// must stay in sight there.
const char* const kSightObject = "[SIGHT]\nClass=sprite\nPosition=490 200\nClickable=0\n";

} // namespace

// Paths are built under folder; the script goes to the chapter "Arrival", not into the room.
bool MakeSlingshotData(const fs::path& folder, std::string& error)
{
    const fs::path room = folder / "_Locations" / "Village" / "Slingshot";
    const fs::path images = room / "Images";
    // NEST and SOLVED are the same painted nest, one placed on the branch and one on the ground.
    return WritePuzzlePicture(images / "back.png", 16, 12, std::vector<uint32_t>(16 * 12, 0xFF6090C0u),
                              error) &&
           WritePuzzlePicture(images / "NEST.png", kNestW, kNestH, PaintPuzzlePicture(kNestW, kNestH, PNest),
                              error) &&
           WritePuzzlePicture(images / "SOLVED.png", kNestW, kNestH, PaintPuzzlePicture(kNestW, kNestH, PNest),
                              error) &&
           WritePuzzlePicture(images / "SIGHT.png", 20, 20, PRing(20, 0xFFFF2020u), error) &&
           WritePuzzlePicture(images / "SLINGSHOT.png", 200, 40, PuzzleBlock(200, 40, 0xFF604020u), error) &&
           WritePuzzlePicture(images / "SLINGSHOT_LEFT.png", kBandW, kBandH, PBandCord(true), error) &&
           WritePuzzlePicture(images / "SLINGSHOT_RIGHT.png", kBandW, kBandH, PBandCord(false), error) &&
           WritePuzzlePicture(images / "SLINGSHOT_CENTER.png", 40, 20, PuzzleBlock(40, 20, 0xFF906040u),
                              error) &&
           WritePuzzlePicture(images / "SLINGSHOT_STONE.png", 20, 20, PSlingDisc(20, 0xFF808080u), error) &&
           WritePuzzlePicture(images / "N_KUSTI_PERED.png", 1024, 68, PuzzleBlock(1024, 68, 0xFF306020u),
                              error) &&
           WritePuzzleTone(room / "Sounds" / "preparing_shot.wav", 220.0f, 0.2f, error) &&
           WritePuzzleTone(room / "Sounds" / "shot_hit.wav", 660.0f, 0.15f, error) &&
           WritePuzzleTone(room / "Sounds" / "shot_fail.wav", 110.0f, 0.25f, error) &&
           WriteText(room / "room.ini", kSlingRoomIni, error) &&
           WriteText(room / "objects.ini", std::string(kPuzzleGoalObjects) + kSightObject, error) &&
           WriteText(room / "layouts.list", std::string(kSlingLayouts) + kPuzzleExitLayout, error) &&
           WriteText(room / "items.ini", std::string(kSlingItems) + kPuzzleExitItem, error) &&
           WritePuzzleExit(room, error) &&
           WriteText(room / "Locale" / "room.strings", kSlingStrings, error) &&
           WriteText(folder / "_Chapters" / "Arrival" / "Slingshot.lua",
                     std::string(kSlingScript) + kPuzzleSkipScript + kPuzzleSolvedScript, error);
}

} // namespace vorn::tools
