#include "tools/demodata/DemoJiggleTrunk.h"

#include "tools/demodata/DemoHutCabinet.h"
#include "tools/demodata/DemoSquare.h"
#include "tools/fontbuild/PngFile.h"

#include <algorithm>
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
                                 "  DropReturn()\n"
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
                             "MG_Hint = \"Follow the shaking hand with the pointer and click the small flame at "
                             "the tip of the match itself.\"\n"
                             "MG_Solved = \"The match goes out, and the breathing stops: the trunk lies open.\"\n";

// The closed trunk: a domed lid over a wooden body, iron bands and a lock.
// The room bends its picture as the thing inside breathes.
constexpr uint32_t kTrunkW = 160, kTrunkH = 120;
uint32_t PClosedTrunk(const float x, const float y)
{
    const float w = float(kTrunkW);
    // The lid's dome: lower at its ends.
    const float dome = 14.0f * (1.0f - std::pow((x - w * 0.5f) / (w * 0.5f), 2.0f));
    if (y < 20.0f - dome)
        return 0;
    const bool band = std::fabs(x - 30.0f) < 5.0f || std::fabs(x - w + 30.0f) < 5.0f;
    const bool seam = std::fabs(y - 44.0f) < 2.0f;
    const bool lock = std::fabs(x - w * 0.5f) < 9.0f && y > 38.0f && y < 60.0f;
    if (lock)
        return std::fabs(x - w * 0.5f) < 2.0f && y > 46.0f && y < 54.0f ? 0xFF101010u : 0xFFD0A840u;
    if (seam || y > kTrunkH - 4.0f || x < 3.0f || x > w - 3.0f)
        return 0xFF2A1A0Eu;
    if (band)
        return 0xFF505058u;
    // Planks: a darker line every 16 pixels, the lid a shade lighter.
    const uint32_t wood = y < 44.0f ? 0xFF8A5A30u : 0xFF74482Au;
    return std::fmod(y, 16.0f) < 1.5f ? 0xFF4A3018u : wood;
}

// The hand holding the match up, seen from the side: a fist closed round the
// stick's foot (the stick's column, 20 to 28, runs down into it), the thumb
// over it, the wrist going off to the bottom right.
constexpr uint32_t kHandW = 120, kHandH = 120;
uint32_t PShakingHand(const float x, const float y)
{
    constexpr uint32_t kSkin = 0xFFD8A888u, kShade = 0xFFA87860u;
    // The wrist and sleeve.
    const float t = std::clamp(((x - 60.0f) * 60.0f + (y - 75.0f) * 45.0f) / 5625.0f, 0.0f, 1.0f);
    if (t > 0.0f && std::hypot(x - 60.0f - 60.0f * t, y - 75.0f - 45.0f * t) < 20.0f)
        return t > 0.55f ? 0xFF3A4A6Au : kSkin;
    // Four curled fingers, stacked down the left of the fist.
    for (int f = 0; f < 4; ++f)
    {
        const float cy = 28.0f + 16.0f * float(f), dx = x - 14.0f, dy = y - cy;
        if (dx * dx / 196.0f + dy * dy / 64.0f < 1.0f)
            return dx * dx / 196.0f + dy * dy / 64.0f > 0.7f ? kShade : kSkin;
    }
    // The back of the fist.
    const float dx = (x - 50.0f) / 42.0f, dy = (y - 55.0f) / 38.0f;
    if (dx * dx + dy * dy < 1.0f)
        return dx * dx + dy * dy > 0.85f ? kShade : kSkin;
    // The thumb, pressed over the stick at the fist's top.
    const float tx = (x - 30.0f) / 20.0f, ty = (y - 18.0f) / 7.0f;
    if (tx * tx + ty * ty < 1.0f)
        return kSkin;
    return 0;
}

// The flame: a yellow drop with a white heart on a faint glow, which keeps
// nearly the whole 24 x 32 answering a click.
uint32_t PMatchFlame(const float x, const float y)
{
    const float dx = (x - 12.0f) / 9.0f, dy = (y - 20.0f) / 11.0f;
    const float drop = dx * dx + (dy < 0.0f ? dy * dy * 0.45f : dy * dy);
    if (drop < 0.25f)
        return 0xFFFFF8E0u;
    if (drop < 1.0f)
        return 0xFFFFB030u;
    // A glow that fades out around the flame: the picture's corners are clear,
    // so no square shows around it.
    if (drop < 2.0f)
        return (uint32_t(80.0f * (2.0f - drop)) << 24) | 0x00FFC040u;
    return 0u;
}

// Solved: the trunk with its lid thrown back, empty and still, over the
// closed one.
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
           WritePuzzlePicture(images / "BREATH.png", kTrunkW, kTrunkH,
                              PaintPuzzlePicture(kTrunkW, kTrunkH, PClosedTrunk), error) &&
           WritePuzzlePicture(images / "SOLVED.png", kOpenTrunkW, kOpenTrunkH,
                              PaintPuzzlePicture(kOpenTrunkW, kOpenTrunkH, POpenTrunk), error) &&
           WritePuzzlePicture(images / "HAND.png", kHandW, kHandH, PaintPuzzlePicture(kHandW, kHandH, PShakingHand),
                              error) &&
           WritePuzzlePicture(images / "HAND_MATCH.png", 8, 60, PuzzleBlock(8, 60, 0xFFE0D0A0u), error) &&
           WritePuzzlePicture(images / "MATCH_VIDEO.png", 12, 12, PuzzleBlock(12, 12, 0xFFA02010u), error) &&
           WritePuzzlePicture(images / "MATCH_FLAME_VIDEO.png", 24, 32, PaintPuzzlePicture(24, 32, PMatchFlame),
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
