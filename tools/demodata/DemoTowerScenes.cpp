/*
 * Writes two village rooms below folder, "TowerExt" and "TowerTank", along with their scripts in
 * the chapter "Arrival". Each room builder chains its writes with &&, so the first write that
 * returns false stops the rest and ends the build. Pictures come from one of two sources: whole
 * pixel vectors (PCloudRing, PGlow, PuzzleBlock), or per-pixel functions of (x, y) handed to
 * PaintPuzzlePicture. Each room's Lua text is its own script followed by the shared
 * kPuzzleSkipScript and kPuzzleSolvedScript. In TowerExt three knocks on the door set
 * "tower_door"; in TowerTank a click on the valve starts the drain, and "SinkEnd" sets
 * "tank_drained".
 */
#include "tools/demodata/DemoTowerScenes.h"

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

// The room is 1024 by 768, matching the 16 by 12 background drawn at Zoom=64 (16*64 = 1024, 12*64
// = 768).
const char* const kExtRoomIni = "[Room]\nClass=TowerExt\nRoomSize=1024 768\nShowPos=0 0\n";
// The tower stands on its hill; the door at its foot.
const char* const kExtLayouts = "BACKGROUND {Position=0 0;Zoom=64 64;ZoomCenter=0 0;Clickable=0}\n"
                                "HILL {Position=0 600;Clickable=0}\n"
                                "TOWER {Position=412 100;Clickable=0}\n"
                                "CLOUD_CIRCLE {Position=384 200;Clickable=0}\n"
                                "DOOR {Position=472 520}\n"
                                "SOLVED {Position=472 520;Clickable=0}\n";
// On entry the script hides the cloud ring and starts the turning. If the chapter store already
// holds tower_door, it also hides the door and shows the solved look, so a solved room stays open
// on every later visit. Solve is the only place that sets tower_door. knocks lives as long as the
// script does, and OnExit zeroes it. Trace: the first click makes 1, the second 2, and the third
// reaches 3 and calls Solve; leaving after two knocks means three more are needed.
const char* const kExtScript = "function OnEntry()\n"
                               "  DropReturn()\n"
                               "  room:GetItem(\"CLOUD_CIRCLE\"):Hide()\n"
                               "  room:RotateStart()\n"
                               "  if cstore.tower_door ~= nil then\n"
                               "    room:GetItem('DOOR'):Hide()\n"
                               "    ShowSolved()\n"
                               "  end\n"
                               "end\n"
                               // The door knocked on opens, and the way to the stones with it.
                               "function Solve()\n"
                               "  room:RotateEnd()\n"
                               "  room:GetItem('DOOR'):Hide()\n"
                               "  cstore.tower_door = 1\n"
                               "  SolvedMoment()\n"
                               "  if solve then solve:Enable(false) end\n"
                               "end\n"
                               // Three knocks open it; leaving the room starts the count again.
                               "local knocks = 0\n"
                               "function OnExit()\n"
                               "  knocks = 0\n"
                               "end\n"
                               "function OnMouseClickOnItem_DOOR(item)\n"
                               "  room.sfx:Play('knock')\n"
                               "  knocks = knocks + 1\n"
                               "  if knocks >= 3 then Solve() end\n"
                               "  return true\n"
                               "end\n";
// The open-door picture SOLVED is 80 by 120, the size of DOOR.png, and its layout sits at the
// door's own position (472, 520). It starts hidden, so showing it takes the door's place exactly.
const char* const kExtItems = "[DOOR]\nCursorForNormal=hand\n[SOLVED]\nVisible=0\n";
// The leading three bytes are the UTF-8 byte order mark.
const char* const kExtStrings = "\xEF\xBB\xBF"
                                "; The tower's own texts.\n"
                                "MG_Description = \"The tower's door is shut. Knock three times: it opens onto the "
                                "stepping stones to the tower's old tank.\"\n"
                                "MG_Hint = \"Click the shut door at the foot of the tower three times to knock.\"\n"
                                "MG_Solved = \"The door swings open. Next, back in the square: cross the "
                                "stepping stones at the tower's foot.\"\n";

// The tank: the main liquid 120 high, the small ones beside it, the glows
// above and the raven drawn last.
const char* const kTankRoomIni = "[Room]\nClass=TowerTank\nRoomSize=1024 768\nShowPos=0 0\n";
// The tank picture is 224 wide at x 388 and spans 388 to 612. It frames the 200-wide main liquid
// at x 400 to 600 with 12 pixels on each side. Its 8-pixel iron border leaves 4 pixels of glass
// beside the water. The drained puddle, also 200 wide, lies at x 400 under the liquid.
const char* const kTankLayouts = "back {Position=0 0;Zoom=64 64;ZoomCenter=0 0;Clickable=0}\n"
                                 "LIQUID_MAIN {Position=400 400;Clickable=0}\n"
                                 "LIQUID_N1 {Position=300 440;Clickable=0}\n"
                                 "LIQUID_N2 {Position=660 460;Clickable=0}\n"
                                 "LIQUID_N3 {Position=400 390;Clickable=0}\n"
                                 "BULB_GLOW1 {Position=300 200;Clickable=0}\n"
                                 "BULB_GLOW2 {Position=660 200;Clickable=0}\n"
                                 "LOCK_GLOW {Position=480 300;Clickable=0}\n"
                                 "DOOR_FIX_GLOW {Position=800 420;Clickable=0}\n"
                                 "TANK {Position=388 380;Clickable=0}\n"
                                 "SOLVED {Position=400 470;Clickable=0}\n"
                                 "RAVEN {Position=860 120}\n"
                                "VALVE {Position=480 560}\n";
// The valve turned drains the tank; a skip ends the drain at once.
const char* const kTankScript = "function OnEntry()\n"
                                "  DropReturn()\n"
                                "  if cstore.tank_drained ~= nil then ShowSolved() end\n"
                                "end\n"
                                "function OnMouseClickOnItem_VALVE(item)\n"
                                "  room:GetItem('VALVE'):Hide()\n"
                                "  room.sfx:Play('valve')\n"
                                "  room:SinkStart()\n"
                                "  return true\n"
                                "end\n"
                                "function SinkEnd()\n"
                                "  cstore.tank_drained = 1\n"
                                "  SolvedMoment()\n"
                                "  if solve then solve:Enable(false) end\n"
                                "end\n"
                                "function Solve()\n"
                                "  room:GetItem('VALVE'):Hide()\n"
                                "  room:SinkStart()\n"
                                "  room:SinkExit()\n"
                                "end\n";
// The valve takes the hand cursor, and the puddle stays hidden until the solved look shows it.
const char* const kTankItems = "[VALVE]\nCursorForNormal=hand\n[SOLVED]\nVisible=0\n";
const char* const kTankStrings = "\xEF\xBB\xBF"
                                 "; The tank's own texts.\n"
                                 "MG_Description = \"Turn the valve under the tank to let the water out.\"\n"
                                 "MG_Hint = \"Click the valve at the bottom of the tank, in the middle, to turn it.\"\n"
                                 "MG_Solved = \"The tank runs dry. Far off, in the gatehouse, a latch falls.\"\n";

// A ring of cloud: opaque between two radii, brighter towards its middle.
std::vector<uint32_t> PCloudRing(const uint32_t w, const uint32_t h)
{
    // Every pixel starts at 0, fully transparent, and only the ring is coloured.
    std::vector<uint32_t> pixels(size_t(w) * h, 0);
    for (uint32_t y = 0; y < h; ++y)
        for (uint32_t x = 0; x < w; ++x)
        {
            // Each axis is scaled so that the box's half-size becomes 1, which turns the ellipse
            // inscribed in the box into a unit circle. For 256 by 96, a pixel 100 to the right of
            // centre on the middle row gets dx = 0.78 and r = 0.61, which lies in the ring.
            const double dx = (double(x) - w / 2.0) / (w / 2.0);
            const double dy = (double(y) - h / 2.0) / (h / 2.0);
            const double r = dx * dx + dy * dy;
            // r is the squared distance, so the inner edge lies at about 0.63 of the half-size. A
            // pixel 64 right of centre has r = 0.25 and falls in the empty hole.
            if (r < 1.0 && r > 0.4)
                pixels[size_t(y) * w + x] = 0xFFC8D0E0u;
        }
    return pixels;
}

// A soft round glow.
std::vector<uint32_t> PGlow(const uint32_t size, const uint32_t rgb)
{
    // Pixels outside the circle stay transparent.
    std::vector<uint32_t> pixels(size_t(size) * size, 0);
    const double half = size / 2.0;
    for (uint32_t y = 0; y < size; ++y)
        for (uint32_t x = 0; x < size; ++x)
        {
            // Alpha falls linearly with the squared distance, and rgb must fit in 24 bits because
            // alpha is ORed into the top byte. For size 48 (half 24), pixel (36, 24) has dx = 0.5
            // and r = 0.25, which gives alpha 191. The centre gets 255, and the edge gets 0.
            const double dx = (x - half) / half, dy = (y - half) / half;
            const double r = dx * dx + dy * dy;
            if (r < 1.0)
                pixels[size_t(y) * size + x] = (uint32_t((1.0 - r) * 255.0) << 24) | rgb;
        }
    return pixels;
}

// The tower: grey stone, crenellated, narrow lit windows, a dark arch at its
// foot where the door sits.
constexpr uint32_t kTowerW = 200, kTowerH = 520;
uint32_t PTower(float x, float y)
{
    // Battlements: in the top 30 rows every odd 25-pixel column band (x 25 to 49, 75 to 99 and so
    // on) is cut away, which gives four gaps across the 200-pixel width.
    if (y < 30.0f && int(x / 25.0f) % 2 == 1)
        return 0;
    // Windows are a 14-pixel strip centred on x 100, lit where y % 110 is 61 to 109. The y < 380
    // limit keeps three of them: y 61 to 109, 171 to 219 and 281 to 329.
    const bool window = std::fabs(x - 100.0f) < 7.0f && (int(y) % 110) > 60 && y < 380.0f;
    if (window)
        return 0xFFE8C060u;
    // Mortar: a 2-pixel line every 24 rows, and vertical joints every 40 pixels, shifted by 20 on
    // alternate courses to stagger the bricks.
    const bool joint = int(y) % 24 < 2 || (int(x + (int(y) / 24 % 2) * 20) % 40) < 2;
    return joint ? 0xFF4A4A56u : 0xFF6A6A78u;
}

// The hill the tower stands on, dark grass against the night.
uint32_t PHill(float x, float y)
{
    // The top edge is a Gaussian bump centred at x 512. The crest is at y 10, and at the picture's
    // ends it is about 57 (60 - 50 * e^-2.9).
    const float top = 60.0f - 50.0f * std::exp(-((x - 512.0f) / 300.0f) * ((x - 512.0f) / 300.0f));
    return y >= top ? 0xFF1E3020u : 0u;
}

// The door knocked open: lamplight on the first steps of the stair.
constexpr uint32_t kOpenDoorW = 80, kOpenDoorH = 120;
uint32_t POpenTowerDoor(float x, float y)
{
    // A 6-pixel dark frame on the sides and top. The bottom is left open so the light meets the
    // ground.
    if (x < 6.0f || x > 74.0f || y < 6.0f)
        return 0xFF2A2018u;
    const bool step = y > 70.0f && int(y - 70.0f) % 16 < 3;
    // The light drops one step per row from 230. Red is light + 25 capped at 255, green is three
    // quarters and blue a third of light. At y 50: light 180 gives red 205, green 135, blue 60.
    const uint32_t light = uint32_t(std::max(0.0f, 230.0f - y));
    return step ? 0xFF6A4A24u : 0xFF000000u | (std::min(light + 25u, 255u) << 16) | ((light * 3 / 4) << 8) | (light / 3);
}

// The valve: a red hand-wheel of four spokes round its hub, 64 x 64.
uint32_t PValve(float x, float y)
{
    // Regions are tested by radius from the centre (32, 32), with the rim first. Spokes are only
    // drawn where r < 24, so they end inside the rim, and the 7-pixel hub covers their crossing.
    const float dx = x - 32.0f, dy = y - 32.0f, r = std::sqrt(dx * dx + dy * dy);
    // The rim is 6 pixels thick, with darker 1.5-pixel bands at its inner and outer edges.
    if (r >= 24.0f && r < 30.0f)
        return r < 25.5f || r >= 28.5f ? 0xFF601810u : 0xFFC83828u;
    if (r < 7.0f)
        return r < 3.0f ? 0xFF601810u : 0xFFC83828u;
    if (r < 24.0f && (std::fabs(dx) < 2.5f || std::fabs(dy) < 2.5f))
        return 0xFFB03020u;
    return 0u;
}

// The raven perched on the wall, 40 x 30, facing left: a dark bird with a
// lighter rim, a grey beak and a pale eye, so it reads as a bird on the dark
// wall and not as a hole in the picture.
uint32_t PRaven(float x, float y)
{
    // This is a normalized ellipse test: the point is inside when the scaled squared offsets sum
    // below 1.
    const auto inEllipse = [x, y](float cx, float cy, float rx, float ry)
    { return ((x - cx) * (x - cx)) / (rx * rx) + ((y - cy) * (y - cy)) / (ry * ry) < 1.0f; };
    // The eye is tested first so it stays on top of the head.
    if (inEllipse(9.0f, 9.0f, 1.6f, 1.6f))
        return 0xFFE8D070u;
    // The beak is a wedge opening rightwards from its tip at x 1. Its half-height grows 0.45 per
    // pixel, reaching about 2.2 at x 6.
    if (x >= 1.0f && x < 6.0f && std::fabs(y - 10.5f) < (x - 1.0f) * 0.45f)
        return 0xFF8A8478u;
    // The body is the union of the head circle, the body ellipse, and a tail band from x 28 to 39
    // that drops half a pixel per pixel.
    const bool body = inEllipse(10.0f, 10.0f, 5.0f, 5.0f) || inEllipse(21.0f, 16.0f, 11.0f, 7.0f) ||
                      (x >= 28.0f && x < 39.0f && y >= 12.0f + (x - 28.0f) * 0.5f && y < 17.0f + (x - 28.0f) * 0.5f);
    // Legs are tested before the body check, so they still show below the body where body is
    // false.
    const bool legs = (std::fabs(x - 19.0f) < 0.8f || std::fabs(x - 24.0f) < 0.8f) && y >= 22.0f && y < 29.0f;
    if (legs)
        return 0xFF8A8478u;
    if (!body)
        return 0u;
    // The rim: a pixel further out on any side falls outside the bird.
    const bool rim = !(inEllipse(10.0f, 10.0f, 4.0f, 4.0f) || inEllipse(21.0f, 16.0f, 10.0f, 6.0f));
    // The tail band gets no rim and stays the darkest colour.
    const bool tail = x >= 30.0f;
    return rim && !tail ? 0xFF5A5A6Cu : 0xFF16161Cu;
}

// The tank's iron frame and glass: the water shows through until it drains.
constexpr uint32_t kTankW = 224, kTankH = 150;
uint32_t PTankFrame(float x, float y)
{
    // The iron border is 8 pixels on the sides and bottom and 6 at the top.
    if (x < 8.0f || x > kTankW - 8.0f || y > kTankH - 8.0f || y < 6.0f)
        return 0xFF505860u;
    // The glass is mostly transparent (alpha 0x30), so the liquid drawn under it shows through.
    // Every 56 pixels a 3-pixel bar splits it into four panes across the 224-pixel width.
    return std::fmod(x, 56.0f) < 3.0f ? 0xFF3A4048u : 0x30A0C0E0u;
}

// Drained: a wet floor, a few drops left.
constexpr uint32_t kPuddleW = 200, kPuddleH = 50;
uint32_t PPuddle(float x, float y)
{
    // The puddle is an ellipse centred at (100, 40) with radii 90 by 8, drawn at alpha 0xC0 so the
    // floor shows faintly through.
    const float dx = (x - 100.0f) / 90.0f, dy = (y - 40.0f) / 8.0f;
    if (dx * dx + dy * dy <= 1.0f)
        return 0xC0406A80u;
    for (const float cx : {60.0f, 110.0f, 150.0f})
    {
        // The drops sit at x 60, 110 and 150, with centres at y 14 + cx / 10 (20, 25 and 29). Each
        // is 3 by 5 in radius.
        const float ex = (x - cx) / 3.0f, ey = (y - 14.0f - cx / 10.0f) / 5.0f;
        if (ex * ex + ey * ey <= 1.0f)
            return 0xFF80B0D0u;
    }
    return 0;
}

// Writes TowerExt. The order of the chain only decides which failure is met first, since each
// write stands alone.
bool PMakeExt(const fs::path& folder, std::string& error)
{
    const fs::path room = folder / "_Locations" / "Village" / "TowerExt";
    const fs::path images = room / "Images";
    return WritePuzzlePicture(images / "BACKGROUND.png", 16, 12, std::vector<uint32_t>(16 * 12, 0xFF101830u),
                              error) &&
           WritePuzzlePicture(images / "CLOUD_CIRCLE.png", 256, 96, PCloudRing(256, 96), error) &&
           WritePuzzlePicture(images / "TOWER.png", kTowerW, kTowerH, PaintPuzzlePicture(kTowerW, kTowerH, PTower),
                              error) &&
           WritePuzzlePicture(images / "HILL.png", 1024, 168, PaintPuzzlePicture(1024, 168, PHill), error) &&
           WritePuzzlePicture(images / "SOLVED.png", kOpenDoorW, kOpenDoorH,
                              PaintPuzzlePicture(kOpenDoorW, kOpenDoorH, POpenTowerDoor), error) &&
           WriteText(room / "room.ini", kExtRoomIni, error) &&
           WriteText(room / "objects.ini", kPuzzleGoalObjects, error) &&
           WriteText(room / "layouts.list", std::string(kExtLayouts) + kPuzzleExitLayout, error) &&
           WriteText(room / "items.ini", std::string(kExtItems) + kPuzzleExitItem, error) &&
           WritePuzzleExit(room, error) &&
           WriteText(room / "Locale" / "room.strings", kExtStrings, error) &&
           WritePuzzlePicture(images / "DOOR.png", 80, 120, PuzzleBlock(80, 120, 0xFF5A3A20u), error) &&
           WritePuzzleTone(room / "Sounds" / "knock.wav", 140.0f, 0.12f, error) &&
           WriteText(folder / "_Chapters" / "Arrival" / "TowerExt.lua",
                     std::string(kExtScript) + kPuzzleSkipScript + kPuzzleSolvedScript, error);
}

// Writes TowerTank in the same pattern. The two bulb glows share one warm colour, and the lock and
// door glows share one green.
bool PMakeTank(const fs::path& folder, std::string& error)
{
    const fs::path room = folder / "_Locations" / "Village" / "TowerTank";
    const fs::path images = room / "Images";
    return WritePuzzlePicture(images / "back.png", 16, 12, std::vector<uint32_t>(16 * 12, 0xFF302820u),
                              error) &&
           WritePuzzlePicture(images / "LIQUID_MAIN.png", 200, 120, PuzzleBlock(200, 120, 0xFF30A040u),
                              error) &&
           WritePuzzlePicture(images / "LIQUID_N1.png", 60, 80, PuzzleBlock(60, 80, 0xFF30A040u), error) &&
           WritePuzzlePicture(images / "LIQUID_N2.png", 60, 60, PuzzleBlock(60, 60, 0xFF30A040u), error) &&
           WritePuzzlePicture(images / "LIQUID_N3.png", 200, 10, PuzzleBlock(200, 10, 0xFF60D070u), error) &&
           WritePuzzlePicture(images / "BULB_GLOW1.png", 48, 48, PGlow(48, 0xFFE080u), error) &&
           WritePuzzlePicture(images / "BULB_GLOW2.png", 48, 48, PGlow(48, 0xFFE080u), error) &&
           WritePuzzlePicture(images / "LOCK_GLOW.png", 48, 48, PGlow(48, 0x80FF80u), error) &&
           WritePuzzlePicture(images / "DOOR_FIX_GLOW.png", 48, 48, PGlow(48, 0x80FF80u), error) &&
           WritePuzzlePicture(images / "RAVEN.png", 40, 30, PaintPuzzlePicture(40, 30, PRaven), error) &&
           WritePuzzlePicture(images / "TANK.png", kTankW, kTankH, PaintPuzzlePicture(kTankW, kTankH, PTankFrame),
                              error) &&
           WritePuzzlePicture(images / "SOLVED.png", kPuddleW, kPuddleH,
                              PaintPuzzlePicture(kPuddleW, kPuddleH, PPuddle), error) &&
           WriteText(room / "room.ini", kTankRoomIni, error) &&
           WriteText(room / "objects.ini", kPuzzleGoalObjects, error) &&
           WriteText(room / "layouts.list", std::string(kTankLayouts) + kPuzzleExitLayout, error) &&
           WriteText(room / "items.ini", std::string(kTankItems) + kPuzzleExitItem, error) &&
           WritePuzzleExit(room, error) &&
           WriteText(room / "Locale" / "room.strings", kTankStrings, error) &&
           WritePuzzlePicture(images / "VALVE.png", 64, 64, PaintPuzzlePicture(64, 64, PValve), error) &&
           WritePuzzleTone(room / "Sounds" / "valve.wav", 200.0f, 0.3f, error) &&
           WriteText(folder / "_Chapters" / "Arrival" / "TowerTank.lua",
                     std::string(kTankScript) + kPuzzleSkipScript + kPuzzleSolvedScript, error);
}

} // namespace

// The exterior is written first. If it fails, the tank is never written and error keeps the
// exterior's reason.
bool MakeTowerScenesData(const fs::path& folder, std::string& error)
{
    return PMakeExt(folder, error) && PMakeTank(folder, error);
}

} // namespace vorn::tools
