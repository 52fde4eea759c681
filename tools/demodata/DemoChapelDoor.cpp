#include "tools/demodata/DemoChapelDoor.h"
#include "tools/demodata/DemoHutCabinet.h"
#include "tools/demodata/DemoSquare.h"

#include "tools/demodata/WavWriter.h"
#include "tools/fontbuild/PngFile.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <functional>
#include <vector>

namespace vorn::tools
{
namespace
{

namespace fs = std::filesystem;
using namespace chapel;

// Each ring is a band of stone around its gems' circle. The "holes" pictures
// are one size, so the rings share their centre: a hub each, turning with
// its ring.
constexpr int kBandHalf = 13;
constexpr int kHubSize = 12;
constexpr uint32_t kRingColors[3] = {0xFF8A7A60u, 0xFF7A6A50u, 0xFF6A5A40u};
constexpr uint32_t kHubColor = 0xFF302820u;
// The template of ring k is gem kGemOfRing[k] + 1.
constexpr int kGemOfRing[3] = {1, 2, 0};
constexpr uint32_t kGearColor = 0xFFA08040u;
// The gears' middle line, clear of the game panel along the bottom (from 640).
constexpr int kGearsY = 596;

using PPaint = std::function<uint32_t(float dx, float dy)>;

// A w x h picture painted by its offset from the centre.
std::vector<uint32_t> PDoorPicture(int w, int h, const PPaint& paint)
{
    std::vector<uint32_t> pixels(size_t(w) * size_t(h));
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            pixels[size_t(y) * size_t(w) + size_t(x)] = paint(x + 0.5f - w * 0.5f, y + 0.5f - h * 0.5f);
    return pixels;
}

uint32_t PBand(float dx, float dy, float inner, float outer, uint32_t color)
{
    const float r = std::sqrt(dx * dx + dy * dy);
    return r >= inner && r <= outer ? color : 0;
}

// A gear of that size: a toothed wheel with a hub and spokes, so that its
// turning as a lock opens can be seen.
uint32_t PGear(float dx, float dy, float size)
{
    const float r = std::sqrt(dx * dx + dy * dy), half = size * 0.5f;
    const float angle = std::atan2(dy, dx);
    const bool tooth = std::fmod(angle + 6.2831853f, 6.2831853f / 10.0f) < 6.2831853f / 20.0f;
    if (r > half || (r > half - 5.0f && !tooth))
        return 0;
    if (r < 3.0f)
        return 0xFF302820u;
    const bool spoke = std::fabs(dx) < 2.0f || std::fabs(dy) < 2.0f;
    if (r < half - 9.0f && !spoke && r > 5.0f)
        return 0;
    return r > half - 7.0f ? 0xFFB89050u : kGearColor;
}

std::string PHex(uint32_t argb)
{
    static const char* const kDigits = "0123456789ABCDEF";
    std::string text(8, '0');
    for (int i = 7; i >= 0; --i, argb >>= 4)
        text[size_t(i)] = kDigits[argb & 0xF];
    return text;
}

struct PTone
{
    const char* name;
    float hz;
};
const PTone kTones[] = {{"switch_stone", 660},
                        {"lock_opening", 220},
                        {"rotate_ring", 110},
                        {"push_ring", 330},
                        {"release_ring", 440}};

// Entered, the puzzle starts; solved, the chapter learns how. A door won as
// the player left it (OnPuzzleWin1) could not take back its skip button, which
// by then was the next room's: it does so when entered again. Either way the
// hints learn it is done ("chapel_done").
const char* const kChapelScript = "function OnEntry()\n"
                                  "  DropReturn()\n"
                                  "  goal_return = nil\n"
                                  "  room:Start()\n"
                                  // The answer to a stuck gem left on the way out gives way to the goal.
                                  "  local goal = room:GetItem('GOAL')\n"
                                  "  if goal and (cstore == nil or cstore.chapel_open == nil) then\n"
                                  "    goal:SetTextId('MG_Description')\n"
                                  "  end\n"
                                  "  if cstore ~= nil and cstore.chapel_open ~= nil and solve then\n"
                                  "    solve:Enable(false)\n"
                                  "  end\n"
                                  // Solved, by play or by the skip button, the door stands open.
                                  "  if cstore ~= nil and cstore.chapel_open ~= nil then ShowSolved() end\n"
                                  "end\n"
                                  "function OnPuzzleWin()\n"
                                  "  goal_return = nil\n"
                                  "  cstore.chapel_open = 1\n"
                                  "  cstore.chapel_done = 1\n"
                                  "  SolvedMoment()\n"
                                  "  if solve then solve:Enable(false) end\n"
                                  "end\n"
                                  "function OnGemStuck()\n"
                                  "  local goal = room:GetItem('GOAL')\n"
                                  "  if goal then goal:SetTextId('MG_Stuck') end\n"
                                  "  goal_return = 4\n"
                                  "end\n"
                                  "function OnGemMoved()\n"
                                  "  goal_return = nil\n"
                                  "  local goal = room:GetItem('GOAL')\n"
                                  "  if goal then goal:SetTextId('MG_Description') end\n"
                                  "end\n"
                                  "function OnPuzzleWin1()\n"
                                  "  cstore.chapel_open = 2\n"
                                  "  cstore.chapel_done = 1\n"
                                  "end\n";

// The answer to a stuck gem stays a few seconds, then the goal is back: with
// no skip and the hint on its own charge, the band is where the rule is read.
// Follows the solved moment's OnUpdate, which it keeps.
const char* const kChapelGoalReturnScript = "local SolvedUpdate = OnUpdate\n"
                                            "function OnUpdate(dt)\n"
                                            "  SolvedUpdate(dt)\n"
                                            "  if goal_return == nil then return end\n"
                                            "  goal_return = goal_return - dt\n"
                                            "  if goal_return > 0 then return end\n"
                                            "  goal_return = nil\n"
                                            "  local goal = room:GetItem('GOAL')\n"
                                            "  if goal then goal:SetTextId('MG_Description') end\n"
                                            "end\n";

// Where the door's last lock leaves the locks and the bars: locks 1 and 3 slid
// left, lock 2 right, each bar dropped. A door solved by the skip button, or
// entered again once solved, shows them so too, as its open door does.
constexpr int kLockSlide[3] = {-200, 200, -130};
constexpr int kBarDrop = 240;

std::string PChapelOpenScript()
{
    std::string moves;
    for (int k = 0; k < 3; ++k)
    {
        const std::string n = std::to_string(k + 1);
        moves += "  Place('LOCK" + n + "', " + std::to_string(kLockX[k] + kLockSlide[k]) + ", " +
                 std::to_string(kLockY[k]) + ")\n" + "  Place('BAR" + n + "', " + std::to_string(kBarX + 40 * k) +
                 ", " + std::to_string(kBarY + kBarDrop) + ")\n";
    }
    return "local ShowDoorOpen = ShowSolved\n"
           "local function Place(name, x, y)\n"
           "  local item = room:GetItem(name)\n"
           "  if item and ctypes then item:SetPosition(ctypes:Vector2(x, y)) end\n"
           "end\n"
           "function ShowSolved()\n"
           "  ShowDoorOpen()\n" +
           moves + "end\n";
}

// The goal in the band, the next move the hint button tells, and the answer
// to a click on a gem that cannot move.
const char* const kChapelStrings = "\xEF\xBB\xBF"
                                   "; The chapel door's own texts.\n"
                                   "MG_Description = \"Open all three locks. Drag a ring to turn it; click a gem "
                                   "beside the dark hole of the next ring to move it in. Five of one colour in the "
                                   "inner ring open its lock.\"\n"
                                   "MG_Hint = \"Turn a ring until the dark hole sits beside a gem of the colour "
                                   "you are gathering, then click that gem. Fill the inner ring with one colour at a "
                                   "time: five of a colour slide its lock on the left aside and drop a grey bar at "
                                   "the top right.\"\n"
                                   "MG_Stuck = \"That gem has no empty hole beside it in the next ring: turn a ring "
                                   "until the dark hole lines up with the gem.\"\n"
                             "MG_Solved = \"The locks fall open: the chapel door is free.\"\n";

const char* const kChapelIni = "[Room]\n"
                               "Class=ChapelDoorMG\n"
                               "RoomSize=1024 768\nShowPos=0 0\n"
                               "[Main]\n"
                               "vLock=100\n"
                               "vBar=180\n"
                               "numberNotUnLock=2\n";

// The gem templates are only measured and copied.
const char* const kChapelItems =
    "[GEM1]\nVisible=0\n[GEM2]\nVisible=0\n[GEM3]\nVisible=0\n"
    "[GEM1_SHADOW]\nVisible=0\n[GEM2_SHADOW]\nVisible=0\n[GEM3_SHADOW]\nVisible=0\n[GEM_EMPTY]\nVisible=0\n";

// A picture, or a plain rectangle of one colour where no pixels are given.
struct PPlaced
{
    std::string name;
    int x;
    int y;
    int w;
    int h;
    std::vector<uint32_t> pixels;
    uint32_t color;
    bool clickable;
    bool turns; // about its centre
};

std::vector<PPlaced> PChapelPictures()
{
    // The floor under everything.
    std::vector<PPlaced> placed{{"chapel_bg", 0, 0, 1024, 768, {}, kBackgroundColor, false, false}};
    for (int k = 0; k < 3; ++k)
    {
        const int outer = kRingRadius[k] + kBandHalf;
        const float inner = float(kRingRadius[k] - kBandHalf);
        placed.push_back(
            {"C" + std::to_string(k + 1), kCentreX - outer, kCentreY - outer, 2 * outer, 2 * outer,
             PDoorPicture(2 * outer, 2 * outer,
                      [&](float dx, float dy) { return PBand(dx, dy, inner, float(outer), kRingColors[k]); }),
             0, true, true});
    }
    for (int k = 0; k < 3; ++k)
        placed.push_back({"C" + std::to_string(k + 1) + "_HOLES",
                          kCentreX - kHubSize / 2,
                          kCentreY - kHubSize / 2,
                          kHubSize,
                          kHubSize,
                          {},
                          kHubColor,
                          false,
                          true});
    const float half = kGemSize * 0.5f;
    for (const bool shadow : {true, false})
        for (int g = 0; g < 3; ++g)
        {
            int ring = 0;
            while (kGemOfRing[ring] != g)
                ++ring;
            const int x = kCentreX + kRingRadius[ring] - kGemSize / 2 + (shadow ? 2 : 0);
            const uint32_t color = shadow ? 0x80000000u : kGemColors[g];
            placed.push_back(
                {"GEM" + std::to_string(g + 1) + (shadow ? "_SHADOW" : ""), x, kCentreY - kGemSize / 2,
                 kGemSize, kGemSize,
                 PDoorPicture(kGemSize, kGemSize,
                          [half, color](float dx, float dy) { return PBand(dx, dy, 0.0f, half, color); }),
                 0, !shadow, true});
        }
    // The empty slot: a dark hole with a pale rim, laid where the empty pin lies.
    placed.push_back({"GEM_EMPTY", kCentreX + kRingRadius[2] - kGemSize / 2, kCentreY - kGemSize / 2, kGemSize,
                      kGemSize,
                      PDoorPicture(kGemSize, kGemSize,
                                   [half](float dx, float dy)
                                   {
                                       const float r = std::sqrt(dx * dx + dy * dy);
                                       return r > half ? 0u : r > half - 2.0f ? 0xFFC8B898u : 0xFF120E0Au;
                                   }),
                      0, false, true});
    for (int k = 0; k < 3; ++k)
        placed.push_back({"LOCK" + std::to_string(k + 1),
                          kLockX[k],
                          kLockY[k],
                          kLockW,
                          kLockH,
                          {},
                          kLockColors[k],
                          false,
                          false});
    for (int k = 0; k < 3; ++k)
        placed.push_back({"BAR" + std::to_string(k + 1),
                          kBarX + 40 * k,
                          kBarY,
                          kBarW,
                          kBarH,
                          {},
                          kBarColor,
                          false,
                          false});
    const struct
    {
        const char* name;
        int x;
        int size;
    } gears[] = {{"GEAR1", 720, 30},
                 {"BIG_GEAR1", 752, 44},
                 {"GEAR2", 820, 30},
                 {"BIG_GEAR2", 852, 44},
                 {"GEAR3", 920, 30}};
    for (const auto& gear : gears)
        placed.push_back({gear.name, gear.x, kGearsY - gear.size / 2, gear.size, gear.size,
                          PDoorPicture(gear.size, gear.size,
                                       [size = float(gear.size)](float dx, float dy) { return PGear(dx, dy, size); }),
                          0, false, true});
    return placed;
}

// The door swung open: a stone arch, lamplight inside, the door's leaf turned
// aside. Shown over the rings once the chapel is solved.
constexpr int kOpenW = 220, kOpenH = 280;
uint32_t POpenDoor(float x, float y)
{
    const float cx = kOpenW * 0.5f, spring = 110.0f;
    const auto inArch = [&](float r) {
        const float dx = x - cx, dy = y - spring;
        return std::fabs(dx) <= r && (y >= spring || dx * dx + dy * dy <= r * r);
    };
    if (!inArch(110.0f))
        return 0;
    if (!inArch(92.0f))
        return 0xFF8A8478u;
    // The leaf, swung in against the left jamb.
    if (x < cx - 50.0f && y > spring - 60.0f + (x - 18.0f) * 0.3f)
        return 0xFF4A2E1Bu;
    const float t = std::min(std::max((y - 20.0f) / float(kOpenH - 20), 0.0f), 1.0f);
    return 0xFF000000u | (uint32_t(255 - 20 * t) << 16) | (uint32_t(224 - 70 * t) << 8) | uint32_t(150 - 90 * t);
}

} // namespace

bool MakeChapelDoorRoom(const fs::path& folder, std::string& error)
{
    const fs::path room = folder / "_Locations" / "Village" / "Chapel";
    std::string layouts;
    std::string objects;
    for (const PPlaced& picture : PChapelPictures())
    {
        std::string keys = "Position=" + std::to_string(picture.x) + " " + std::to_string(picture.y);
        if (picture.pixels.empty())
            keys = "Class=rectangle;" + keys + ";Size=" + std::to_string(picture.w) + " " +
                   std::to_string(picture.h) + ";Color=" + PHex(picture.color);
        else
        {
            std::vector<uint8_t> png;
            if (!EncodePngArgb(uint32_t(picture.w), uint32_t(picture.h), picture.pixels, png, error) ||
                !WriteBytes(room / "Images" / (picture.name + ".png"), png, error))
                return false;
        }
        layouts += picture.name + " {" + keys + (picture.clickable ? "" : ";Clickable=0") + "}\n";
        if (picture.turns)
            objects += "[" + picture.name + "]\nRotateCenter=" + std::to_string(picture.w / 2) + " " +
                       std::to_string(picture.h / 2) + "\n";
    }
    for (const PTone& tone : kTones)
        if (!WriteBytes(room / "Sounds" / (std::string(tone.name) + ".wav"), EncodeToneWav(tone.hz, 0.03f), error))
            return false;
    return WriteText(room / "room.ini", kChapelIni, error) &&
           WritePuzzlePicture(room / "Images" / "SOLVED.png", kOpenW, kOpenH,
                              PaintPuzzlePicture(kOpenW, kOpenH, POpenDoor), error) &&
           WriteText(room / "layouts.list",
                     layouts + "SOLVED {Position=" + std::to_string(kCentreX - kOpenW / 2) + " " +
                         std::to_string(kCentreY - kOpenH / 2 - 10) + ";Clickable=0}\n" + kPuzzleExitLayout,
                     error) &&
           WriteText(room / "objects.ini", objects + kPuzzleGoalObjects, error) &&
           WriteText(room / "items.ini", std::string(kChapelItems) + "[SOLVED]\nVisible=0\n" + kPuzzleExitItem,
                     error) &&
           WritePuzzleExit(room, error) &&
           WriteText(room / "Locale" / "room.strings", kChapelStrings, error) &&
           WriteText(folder / "_Chapters" / "Arrival" / "Chapel.lua",
                     std::string(kChapelScript) + kPuzzleSkipScript + kPuzzleSolvedScript +
                         kChapelGoalReturnScript + PChapelOpenScript(),
                     error);
}

} // namespace vorn::tools
