#include "tools/demodata/DemoJiggleTrunk.h"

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

const char* const kTrunkRoomIni = "[Room]\n"
                             "Class=JiggleTrunk\n"
                             "RoomSize=1024 768\nShowPos=0 0\n"
                             "[Main]\n"
                             "times1=0.5, 1, 1.5, 2\n";

// The hand reaches in from the bottom right; the flame sits on the match's tip,
// up and left of the pivot (1010, 720). The breath lies mid-room.
const char* const kTrunkLayouts = "back {Position=0 0;Zoom=64 64;ZoomCenter=0 0;Clickable=0}\n"
                             "SKY {Position=0 0;Zoom=16 16;ZoomCenter=0 0;Clickable=0}\n"
                             "BREATH {Position=432 320;Clickable=0}\n"
                             "HAND {Position=820 420;Clickable=0}\n"
                             "HAND_MATCH {Position=840 380;Clickable=0}\n"
                             "MATCH_VIDEO {Position=834 368;Clickable=0}\n"
                             "MATCH_FLAME_VIDEO {Position=828 336}\n"
                             "SOLVED {Position=422 250;Clickable=0}\n";
// An open trunk stays still when entered again.
const char* const kTrunkScript = "function OnEntry()\n"
                                 "  solved_return = nil\n"
                            "  room:JiggleSkyStart()\n"
                            "  if cstore ~= nil and cstore.trunk_open ~= nil then\n"
                            "    ShowSolved()\n"
                            "    return\n"
                            "  end\n"
                            "  room:JiggleHandStart()\n"
                            "  room.sfx:PlayEx('breath', true, 1.0, 0.0)\n"
                            "  room:JiggleBreathStart('breath', 1)\n"
                            "end\n"
                            // The match blown out stills the hand and the breath: the trunk opens.
                            "function Solve()\n"
                            "  room:JiggleHandStop()\n"
                            "  room:JiggleBreathStop()\n"
                            "  room.sfx:Stop('breath')\n"
                            "  room:GetItem('MATCH_FLAME_VIDEO'):Hide()\n"
                            "  cstore.trunk_open = 1\n"
                            "  SolvedMoment()\n"
                            "  if solve then solve:Enable(false) end\n"
                            "end\n"
                            "function OnMouseClickOnItem_MATCH_FLAME_VIDEO(item)\n"
                            "  Solve()\n"
                            "  return true\n"
                            "end\n";
const char* const kTrunkItems = "[MATCH_FLAME_VIDEO]\nCursorForNormal=hand\n[SOLVED]\nVisible=0\n";
const char* const kTrunkStrings = "\xEF\xBB\xBF"
                             "; The trunk's own texts.\n"
                             "MG_Description = \"Something breathes in the trunk, and the hand shakes. Click the "
                             "match's flame to blow it out.\"\n"
                             "MG_Solved = \"The flame drives the creature off: the trunk lies open.\"\n";

// Light and dark bands across: the grid's bending shows as bent bands.
std::vector<uint32_t> PBreath()
{
    std::vector<uint32_t> pixels(size_t(160) * 120);
    for (uint32_t y = 0; y < 120; ++y)
        for (uint32_t x = 0; x < 160; ++x)
            pixels[size_t(y) * 160 + x] = (y / 10) % 2 == 0 ? 0xFFD0B090u : 0xFF604830u;
    return pixels;
}

// Solved: the trunk with its lid thrown back, empty and still, over the
// breathing bands.
constexpr uint32_t kOpenTrunkW = 180, kOpenTrunkH = 190;
uint32_t POpenTrunk(float x, float y)
{
    const bool band = std::fmod(x, 60.0f) < 6.0f;
    if (y < 70.0f)
    {
        // The lid, leaning back: narrower towards its top.
        const float inset = 20.0f * (1.0f - y / 70.0f);
        return x > inset && x < kOpenTrunkW - inset ? (band ? 0xFF303030u : 0xFF6A4020u) : 0u;
    }
    if (y < 90.0f)
        return x > 10.0f && x < kOpenTrunkW - 10.0f ? 0xFF120C08u : 0xFF6A4020u;
    if (std::fabs(x - kOpenTrunkW * 0.5f) < 10.0f && y > 96.0f && y < 120.0f)
        return 0xFFD0B040u;
    return band ? 0xFF303030u : 0xFF8A5A30u;
}

} // namespace

bool MakeJiggleTrunkData(const fs::path& folder, std::string& error)
{
    const fs::path room = folder / "_Locations" / "Village" / "JiggleTrunk";
    const fs::path images = room / "Images";
    return WritePuzzlePicture(images / "back.png", 16, 12, std::vector<uint32_t>(16 * 12, 0xFF181420u), error) &&
           WritePuzzlePicture(images / "SKY.png", 64, 24, std::vector<uint32_t>(64 * 24, 0xFF304070u), error) &&
           WritePuzzlePicture(images / "BREATH.png", 160, 120, PBreath(), error) &&
           WritePuzzlePicture(images / "SOLVED.png", kOpenTrunkW, kOpenTrunkH,
                              PaintPuzzlePicture(kOpenTrunkW, kOpenTrunkH, POpenTrunk), error) &&
           WritePuzzlePicture(images / "HAND.png", 120, 120, PuzzleBlock(120, 120, 0xFFC09070u), error) &&
           WritePuzzlePicture(images / "HAND_MATCH.png", 8, 60, PuzzleBlock(8, 60, 0xFFE0D0A0u), error) &&
           WritePuzzlePicture(images / "MATCH_VIDEO.png", 12, 12, PuzzleBlock(12, 12, 0xFFA02010u), error) &&
           WritePuzzlePicture(images / "MATCH_FLAME_VIDEO.png", 24, 32, PuzzleBlock(24, 32, 0xFFFFC040u),
                              error) &&
           WritePuzzleTone(room / "Sounds" / "breath.wav", 90.0f, 2.0f, error) &&
           WriteText(room / "room.ini", kTrunkRoomIni, error) &&
           WriteText(room / "objects.ini", kPuzzleGoalObjects, error) &&
           WriteText(room / "layouts.list", std::string(kTrunkLayouts) + kPuzzleExitLayout, error) &&
           WriteText(room / "items.ini", std::string(kTrunkItems) + kPuzzleExitItem, error) &&
           WritePuzzleExit(room, error) &&
           WriteText(room / "Locale" / "room.strings", kTrunkStrings, error) &&
           WriteText(folder / "_Chapters" / "Arrival" / "JiggleTrunk.lua",
                     std::string(kTrunkScript) + kPuzzleSkipScript + kPuzzleSolvedScript, error);
}

} // namespace vorn::tools
