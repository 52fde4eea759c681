#include "tools/demodata/DemoHutCabinet.h"
#include "tools/demodata/DemoSquare.h"

#include "tools/demodata/WavWriter.h"
#include "tools/fontbuild/PngFile.h"

#include <algorithm>
#include <cmath>

namespace vorn::tools
{
namespace
{

namespace fs = std::filesystem;

// Opened as a close-up it fills the screen; the board, 192 x 384, sits in the
// middle of the room left between the goal band and the panel, in a cabinet.
// A = 1 x 1 at column 0, row 3 (inside columns 0-1, rows 3-5, which a drop must
// leave clear); B = 1 x 2 at column 0, rows 0-1; the wall at column 1, row 2.
// Dragging A two cells to the right and letting go solves it.
const char* const kCabinetRoomIni = "[Room]\n"
                             "Class=HutCabinetMG\n"
                             "RoomSize=1024 768\n"
                             "ShowPos=0 0\n"
                             "[Puzzle]\n"
                             "ScrCoord=416 160\n"
                             "ScrBlockSize=64 64\n"
                             "ChestSize=3 6\n"
                             "[MapRoute]\n"
                             "0=+++\n"
                             "1=+++\n"
                             "2=+#+\n"
                             "3=+++\n"
                             "4=+++\n"
                             "5=+++\n"
                             "[ObjectsMap]\n"
                             "ID=A, B\n"
                             "Color_A=FFD05030\n"
                             "Color_B=FF3070D0\n"
                             "0=B..\n"
                             "1=B..\n"
                             "2=...\n"
                             "3=A..\n"
                             "4=...\n"
                             "5=...\n";

// The room is a small picture drawn 64 times its size; the cabinet stands on
// it and the board's floor is a shape right after the cabinet.
const char* const kCabinetObjects = "[chest]\n"
                             "Class=rectangle\n"
                             "PrevObject=cabinet_front\n"
                             "Position=416 160\n"
                             "Size=192 384\n"
                             "Color=FF6A4A2A\n"
                             "Clickable=0\n";
const char* const kCabinetLayouts = "back {Position=0 0;Zoom=64 64;ZoomCenter=0 0;Clickable=0}\n"
                             "cabinet_front {Position=376 104;Clickable=0}\n"
                             "wall {Position=480 288;Clickable=0}\n"
                             "FIGURE_A {Position=416 352}\n"
                             "FIGURE_B {Position=416 160}\n"
                             "SOLVED {Position=656 116;Clickable=0}\n";
const char* const kCabinetItems = "[FIGURE_A]\nCursorForNormal=hand\n"
                           "[FIGURE_B]\nCursorForNormal=hand\n"
                           "[SOLVED]\nVisible=0\n";

// The open cabinet, with the seal inside, stays four seconds before the
// chapter is completed, as long as the other puzzles' solved moments (the
// store keeps the solve: a game saved meanwhile ends when it is continued); a
// room played outside a chapter only notes it. Left during those seconds, it
// updates no more: leaving completes the chapter then.
const char* const kCabinetScript = "local shown = 0\n"
                            "function OnPuzzleWin()\n"
                            "  cstore.hut_open = 1\n"
                            "  local goal = room:GetItem('GOAL')\n"
                            "  if goal then goal:SetTextId('MG_Solved') end\n"
                            "  local look = room:GetItem('SOLVED')\n"
                            "  if look then look:Show() end\n"
                            "  if solve then solve:Enable(false) end\n"
                            "end\n"
                            "function OnUpdate(dt)\n"
                            "  if cstore.hut_open == nil or chapter == nil or shown < 0 then return end\n"
                            "  shown = shown + dt\n"
                            "  if shown >= 4 then\n"
                            "    shown = -1\n"
                            "    chapter:MarkChapterCompleted()\n"
                            "  end\n"
                            "end\n"
                            "function OnExit()\n"
                            "  if cstore.hut_open == nil or chapter == nil or shown < 0 then return end\n"
                            "  shown = -1\n"
                            "  chapter:MarkChapterCompleted()\n"
                            "end\n";

// What the minigame hint tells.
const char* const kCabinetStrings = "\xEF\xBB\xBF"
                             "; The cabinet's own texts.\n"
                             "MG_Description = \"Drag the red block to the right edge of its row.\"\n"
                             "MG_Hint = \"Drag the red block to the right edge of its row. If the blue block is in "
                             "the way or has been moved down, drag the blue block back up to the top first.\"\n"
                             "MG_Solved = \"The cabinet opens. Inside lies the iron seal that kept the gate shut for a "
                             "hundred years: it will never bar it again.\"\n";

// The closed cabinet the board is set in, 272 x 504: a cornice, a wooden
// front with the board's recess, hinges on the left, a brass handle on the
// right, and two feet.
constexpr uint32_t kCabinetW = 272, kCabinetH = 504;
uint32_t PClosedCabinet(const float x, const float y)
{
    const float w = float(kCabinetW), h = float(kCabinetH);
    if (y < 28.0f)
        return y > 23.0f ? 0xFF3A2414u : 0xFF6A4424u;
    if (y > h - 24.0f)
        return (x > 16.0f && x < 56.0f) || (x > w - 56.0f && x < w - 16.0f) ? 0xFF5A3A1Eu : 0u;
    if (x < 8.0f || x > w - 8.0f)
        return 0u;
    if (x < 11.0f || x > w - 11.0f || y > h - 27.0f)
        return 0xFF3A2414u;
    // The recess the board lies in (the board's floor covers its middle).
    if (x > 34.0f && x < w - 34.0f && y > 50.0f && y < 446.0f)
        return 0xFF2A1A0Eu;
    const bool hinge = x > 12.0f && x < 24.0f && (std::fabs(y - 102.0f) < 12.0f || std::fabs(y - 392.0f) < 12.0f);
    if (hinge)
        return 0xFF303038u;
    if (x > w - 26.0f && x < w - 16.0f && std::fabs(y - 248.0f) < 28.0f)
        return 0xFFC8A040u;
    return std::fmod(y, 32.0f) < 2.0f ? 0xFF6A4220u : 0xFF7A4E28u;
}

// Solved: the cabinet with both doors swung wide and, on its shelf, the
// gate's iron seal with its gold mark.
constexpr uint32_t kOpenCabinetW = 360, kOpenCabinetH = 480;
uint32_t POpenCabinet(const float x, const float y)
{
    const float w = float(kOpenCabinetW), h = float(kOpenCabinetH);
    // The doors, seen edge-on as they swing out: narrow leaves either side.
    if (x < 60.0f || x > w - 60.0f)
    {
        const float edge = x < 60.0f ? x : w - x;
        const float top = 40.0f - edge * 0.4f, bottom = h - 40.0f + edge * 0.4f;
        if (y < top || y > bottom)
            return 0;
        return std::fmod(y, 48.0f) < 3.0f ? 0xFF3A2414u : 0xFF7A4E28u;
    }
    // The frame, then the dark inside with one shelf.
    if (x < 78.0f || x > w - 78.0f || y < 18.0f || y > h - 18.0f)
        return 0xFF5A3A1Eu;
    if (std::fabs(y - 330.0f) < 8.0f)
        return 0xFF6A4424u;
    // The seal on the shelf: an iron disc with a gold gate drawn on it.
    const float dx = x - w * 0.5f, dy = y - 250.0f;
    const float r = std::sqrt(dx * dx + dy * dy);
    if (r < 70.0f)
    {
        const bool post = std::fabs(std::fabs(dx) - 24.0f) < 5.0f && dy > -30.0f && dy < 36.0f;
        const bool arch = dy <= -30.0f && std::fabs(std::sqrt(dx * dx + (dy + 30.0f) * (dy + 30.0f)) - 24.0f) < 5.0f;
        if (post || arch)
            return 0xFFE8C050u;
        return r > 62.0f ? 0xFF303038u : 0xFF5A5A64u;
    }
    // Its glow on the dark back.
    const float glow = std::max(0.0f, 1.0f - (r - 70.0f) / 90.0f);
    return 0xFF000000u | (uint32_t(26 + 120 * glow) << 16) | (uint32_t(18 + 90 * glow) << 8) | uint32_t(12 + 30 * glow);
}

} // namespace

std::vector<uint32_t> PuzzleBlock(const uint32_t w, const uint32_t h, const uint32_t argb)
{
    std::vector<uint32_t> pixels(size_t(w) * h, argb);
    const uint32_t dark = (argb & 0xFF000000u) | ((argb >> 1) & 0x007F7F7Fu);
    for (uint32_t y = 0; y < h; ++y)
        for (uint32_t x = 0; x < w; ++x)
            if (x == 0 || y == 0 || x + 1 == w || y + 1 == h)
                pixels[size_t(y) * w + x] = dark;
    return pixels;
}

bool WritePuzzlePicture(const fs::path& file, const uint32_t w, const uint32_t h,
                        const std::vector<uint32_t>& argb, std::string& error)
{
    std::vector<uint8_t> png;
    return EncodePngArgb(w, h, argb, png, error) && WriteBytes(file, png, error);
}

bool WritePuzzleTone(const fs::path& file, const float hertz, const float seconds, std::string& error)
{
    return WriteBytes(file, EncodeToneWav(hertz, seconds), error);
}

bool MakeHutCabinetData(const fs::path& folder, std::string& error)
{
    const fs::path room = folder / "_Locations" / "Village" / "HutCabinet";
    return WritePuzzlePicture(room / "Images" / "back.png", 16, 12,
                              std::vector<uint32_t>(16 * 12, 0xFF3A2A1Cu), error) &&
           WritePuzzlePicture(room / "Images" / "cabinet_front.png", kCabinetW, kCabinetH,
                              PaintPuzzlePicture(kCabinetW, kCabinetH, PClosedCabinet), error) &&
           WritePuzzlePicture(room / "Images" / "wall.png", 64, 64, PuzzleBlock(64, 64, 0xFF202020u),
                              error) &&
           WritePuzzlePicture(room / "Images" / "FIGURE_A.png", 64, 64, PuzzleBlock(64, 64, 0xFFD05030u),
                              error) &&
           WritePuzzlePicture(room / "Images" / "SOLVED.png", kOpenCabinetW, kOpenCabinetH,
                              PaintPuzzlePicture(kOpenCabinetW, kOpenCabinetH, POpenCabinet), error) &&
           WritePuzzlePicture(room / "Images" / "FIGURE_B.png", 64, 128, PuzzleBlock(64, 128, 0xFF3070D0u),
                              error) &&
           WritePuzzleTone(room / "Sounds" / "drag_b.wav", 330.0f, 0.03f, error) &&
           WritePuzzleTone(room / "Sounds" / "drag.wav", 110.0f, 0.1f, error) &&
           WritePuzzleTone(room / "Sounds" / "drag_e.wav", 220.0f, 0.03f, error) &&
           WriteText(room / "room.ini", kCabinetRoomIni, error) &&
           WriteText(room / "Locale" / "room.strings", kCabinetStrings, error) &&
           WriteText(room / "objects.ini", std::string(kCabinetObjects) + kPuzzleGoalObjects, error) &&
           WriteText(room / "layouts.list", std::string(kCabinetLayouts) + kPuzzleExitLayout, error) &&
           WriteText(room / "items.ini", std::string(kCabinetItems) + kPuzzleExitItem, error) &&
           WritePuzzleExit(room, error) &&
           WriteText(folder / "_Chapters" / "Arrival" / "HutCabinet.lua", std::string(kCabinetScript) + kPuzzleSkipScript,
                     error);
}

} // namespace vorn::tools
