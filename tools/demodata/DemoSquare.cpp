#include "tools/demodata/DemoSquare.h"

#include "tools/demodata/DemoHutCabinet.h"
#include "tools/demodata/TheoraWriter.h"
#include "tools/demodata/VorbisWriter.h"
#include "tools/fontbuild/PngFile.h"

#include <algorithm>
#include <utility>
#include <cmath>
#include <cstdint>
#include <vector>

namespace vorn::tools
{

// Offered once per room: "Enable" restarts the recharge, and the room keeps
// its skip state in the save. The solve the button runs raises the room's
// own solved event, so the payoff is the same as by play.
const char* const kPuzzleSkipScript = "function OnFirstEntry()\n"
                                      "  if solve then solve:Enable(true) end\n"
                                      "end\n"
                                      "function OnDialogEvent_Solve(dialog, action)\n"
                                      "  if solve then solve:Solve() end\n"
                                      "end\n"
                                      "function OnMouseClickOnItem_EXIT(item)\n"
                                      "  return chapter ~= nil and chapter:ExitCloseup()\n"
                                      "end\n";

// The two halves of the solved moment: the look, and the moment that calls it.
#define VORN_PUZZLE_SHOW_SOLVED                                                                                 \
    "function ShowSolved()\n"                                                                                   \
    "  local look = room:GetItem('SOLVED')\n"                                                                   \
    "  if look then look:Show() end\n"                                                                          \
    "end\n"
// The return to the square waits in the chapter store, which the save keeps:
// a game closed within the moment comes back to it (a restored room is not
// entered again, and its script's own variables start empty). Entered again in
// the same run, a return still pending from a win on the way out is dropped.
#define VORN_PUZZLE_SOLVED_MOMENT                                                                               \
    "function SolvedMoment()\n"                                                                                 \
    "  local goal = room:GetItem('GOAL')\n"                                                                     \
    "  if goal then goal:SetTextId('MG_Solved') end\n"                                                          \
    "  ShowSolved()\n"                                                                                          \
    "  solved_wait = 4\n"                                                                                       \
    "  if cstore ~= nil then cstore['return_' .. room:GetName()] = 1 end\n"                                     \
    "end\n"                                                                                                     \
    "function DropReturn()\n"                                                                                   \
    "  solved_wait = nil\n"                                                                                     \
    "  if cstore ~= nil then cstore['return_' .. room:GetName()] = nil end\n"                                   \
    "end\n"                                                                                                     \
    "function OnUpdate(dt)\n"                                                                                   \
    "  if cstore == nil or cstore['return_' .. room:GetName()] == nil then return end\n"                        \
    "  solved_wait = (solved_wait or 4) - dt\n"                                                                 \
    "  if solved_wait > 0 then return end\n"                                                                    \
    "  DropReturn()\n"                                                                                          \
    "  if chapter ~= nil and chapter:IsInCloseup() then chapter:ExitCloseup() end\n"                            \
    "end\n"
const char* const kPuzzleSolvedScript = VORN_PUZZLE_SHOW_SOLVED VORN_PUZZLE_SOLVED_MOMENT;
const char* const kPuzzleSolvedNoLookScript = "function ShowSolved() end\n" VORN_PUZZLE_SOLVED_MOMENT;
#undef VORN_PUZZLE_SHOW_SOLVED
#undef VORN_PUZZLE_SOLVED_MOMENT

const char* const kPuzzleExitLayout = "EXIT {Position=8 8}\n";
const char* const kPuzzleGoalObjects = "[GOAL_BAND]\n"
                                       "Class=rectangle\n"
                                       "Position=64 6\n"
                                       "Size=884 60\n"
                                       "Color=C0181410\n"
                                       "Clickable=0\n"
                                       "[GOAL]\n"
                                       "Class=text\n"
                                       "Position=72 8\n"
                                       "Size=868 56\n"
                                       "Font=Main\n"
                                       "StringID=MG_Description\n"
                                       "TextColor=FFF0E0B0\n"
                                       "HorzFormat=center\n"
                                       "VertFormat=center\n"
                                       "WordWrap=1\n"
                                       "Clickable=0\n";
const char* const kPuzzleExitItem = "[EXIT]\nCursorForNormal=dir_left\n";

std::vector<uint32_t> PaintPuzzlePicture(uint32_t w, uint32_t h, const std::function<uint32_t(float, float)>& paint)
{
    std::vector<uint32_t> pixels(size_t(w) * h);
    for (uint32_t y = 0; y < h; ++y)
        for (uint32_t x = 0; x < w; ++x)
            pixels[size_t(y) * w + x] = paint(float(x) + 0.5f, float(y) + 0.5f);
    return pixels;
}

// A way out, w x h: a trodden path (or an arched doorway) of that colour with
// a pale arrow on it pointing where it leads.
std::vector<uint32_t> WayOutPicture(uint32_t w, uint32_t h, uint32_t argb, const std::string& way, bool doorway)
{
    std::vector<uint32_t> pixels(size_t(w) * h, 0u);
    const float cx = float(w) * 0.5f, cy = float(h) * 0.5f;
    const uint32_t dark = (argb & 0xFF000000u) | ((argb >> 1) & 0x007F7F7Fu);
    for (uint32_t y = 0; y < h; ++y)
        for (uint32_t x = 0; x < w; ++x)
        {
            const float fx = float(x) + 0.5f, fy = float(y) + 0.5f;
            float inside = 0.0f; // above 0 inside the shape, in pixels
            if (doorway)
            {
                const float r = cx - 2.0f, dx = fx - cx, dy = fy - r;
                inside = fy >= r ? std::min(r - std::fabs(dx), float(h) - fy)
                                 : r - std::sqrt(dx * dx + dy * dy);
            }
            else
            {
                const float nx = (fx - cx) / cx, ny = (fy - cy) / cy;
                inside = (1.0f - std::sqrt(nx * nx + ny * ny)) * std::min(cx, cy);
            }
            if (inside <= 0.0f)
                continue;
            uint32_t colour = inside < 4.0f ? dark : doorway ? 0xFF1A120Cu : argb;
            // The arrow, pointing right, turned to the way's direction.
            float ax = (fx - cx) / std::min(cx, cy), ay = (fy - cy) / std::min(cx, cy);
            if (way == "left")
                ax = -ax;
            else if (way == "top" || way == "bottom")
            {
                std::swap(ax, ay);
                if (way == "top")
                    ax = -ax;
            }
            const bool head = ax >= 0.05f && ax <= 0.6f && std::fabs(ay) <= 0.6f - ax;
            const bool shaft = ax > -0.6f && ax < 0.1f && std::fabs(ay) <= 0.16f;
            if (head || shaft)
                colour = 0xFFF4ECD0u;
            pixels[size_t(y) * w + x] = colour;
        }
    return pixels;
}

// The story's next aim, under the title of each room of the way: the aim
// after the furthest step the chapter store shows done (a game saved before a
// step had its key still finds its place). An aim that is done in another room
// than the one the player stands in names the way there instead ("WAY_" and
// the place, then the room: the line follows the player).
const char* const kAimScript = "local aims = {\n"
                               "  {'found_all', 'AIM_FIND'}, {'key_taken', 'AIM_WELL'}, {'gate_open', 'AIM_GATE'},\n"
                               "  {'keeper_spoke', 'AIM_KEEPER'}, {'chapel_open', 'AIM_CHAPEL'}, {'box_open', 'AIM_BOX'},\n"
                               "  {'nest_hit', 'AIM_NEST'}, {'trunk_open', 'AIM_TRUNK'}, {'tower_door', 'AIM_TOWER'},\n"
                               "  {'maze_done', 'AIM_MAZE'}, {'tank_drained', 'AIM_TANK'},\n"
                               "}\n"
                               "local aim_places = {\n"
                               "  AIM_KEEPER = 'GATEHOUSE', AIM_CABINET = 'GATEHOUSE', AIM_CHAPEL = 'SQUARE',\n"
                               "  AIM_BOX = 'SQUARE', AIM_NEST = 'SQUARE', AIM_TRUNK = 'SQUARE', AIM_TOWER = 'SQUARE',\n"
                               "  AIM_MAZE = 'SQUARE', AIM_TANK = 'SQUARE',\n"
                               "}\n"
                               "local aim_rooms = {Gate = true, Field = true, Gatehouse = true, Square = true}\n"
                               "local aim_shown = nil\n"
                               "function AimNow()\n"
                               "  local at = 1\n"
                               "  for i, aim in ipairs(aims) do\n"
                               "    if cstore[aim[1]] ~= nil then at = i + 1 end\n"
                               "  end\n"
                               "  local id = aims[at] and aims[at][2] or 'AIM_CABINET'\n"
                               "  local place = aim_places[id]\n"
                               "  local here = room and room:GetName() or ''\n"
                               "  if place == nil or not aim_rooms[here] or string.upper(here) == place then return id end\n"
                               "  return 'WAY_' .. place .. '_' .. here\n"
                               "end\n"
                               "function AimStale() return AimNow() ~= aim_shown end\n"
                               "function ShowAim()\n"
                               "  local line = room:GetItem('aim')\n"
                               "  if line == nil then return end\n"
                               "  aim_shown = AimNow()\n"
                               "  line:SetTextId(aim_shown)\n"
                               "end\n";

const char* const kAimObjects = "[aim_band]\n"
                                "Class=rectangle\n"
                                "Position=112 62\n"
                                "Size=800 30\n"
                                "Color=B0181410\n"
                                "Clickable=0\n"
                                "[aim]\n"
                                "Class=text\n"
                                "Position=120 62\n"
                                "Size=784 30\n"
                                "StringID=AIM_FIND\n"
                                "Font=Main\n"
                                "HorzFormat=center\n"
                                "VertFormat=center\n"
                                "TextColor=FFF0E0B0\n"
                                "Clickable=0\n";

// The aims as said where they are done, then the ways to those places from
// each other room of the way.
const char* const kAimStrings =
    "\xEF\xBB\xBF"
    "; The story's next aim, shown under the room's title.\n"
    "AIM_FIND = \"Next: find the three things named in the list below.\"\n"
    "AIM_WELL = \"Next: look into the well. Something glints down there.\"\n"
    "AIM_GATE = \"Next: open the door in the gate with the key from the well.\"\n"
    "AIM_KEEPER = \"Next: speak to the keeper.\"\n"
    "AIM_CHAPEL = \"Next: open the chapel door.\"\n"
    "AIM_BOX = \"Next: open the puzzle box in the tavern.\"\n"
    "AIM_NEST = \"Next: knock the nest out of the tree.\"\n"
    "AIM_TRUNK = \"Next: open the old trunk.\"\n"
    "AIM_TOWER = \"Next: knock on the tower's door.\"\n"
    "AIM_MAZE = \"Next: cross the stepping stones by the tower.\"\n"
    "AIM_TANK = \"Next: drain the old tank beside the fountain.\"\n"
    "AIM_CABINET = \"Next: the tank is dry. Open the cabinet.\"\n"
    "; The ways to the village square and to the gatehouse.\n"
    "WAY_SQUARE_Gate = \"Next: take the path to the field, then the lane to the square.\"\n"
    "WAY_SQUARE_Field = \"Next: take the lane to the village square.\"\n"
    "WAY_SQUARE_Gatehouse = \"Next: go out to the courtyard, then on to the village square.\"\n"
    "WAY_GATEHOUSE_Gate = \"Next: go through the door into the gatehouse.\"\n"
    "WAY_GATEHOUSE_Field = \"Next: take the path back to the courtyard and the gatehouse.\"\n"
    "WAY_GATEHOUSE_Square = \"Next: go back to the gatehouse, by the field and the courtyard.\"\n";

// A pale arrow pointing left on a dark square.
bool WritePuzzleExit(const std::filesystem::path& room, std::string& error)
{
    const uint32_t size = 48;
    std::vector<uint32_t> pixels = PuzzleBlock(size, size, 0xFF30302Cu);
    for (uint32_t y = 8; y < size - 8; ++y)
        for (uint32_t x = 8; x < size - 8; ++x)
        {
            const int32_t dy = int32_t(y) - int32_t(size / 2);
            const bool head = x < 24 && int32_t(x) - 8 >= (dy < 0 ? -dy : dy);
            const bool shaft = x >= 20 && dy >= -4 && dy <= 4;
            if (head || shaft)
                pixels[size_t(y) * size + x] = 0xFFE8E0C8u;
        }
    return WritePuzzlePicture(room / "Images" / "EXIT.png", size, size, pixels, error);
}

namespace
{

namespace fs = std::filesystem;

// A way in: its item, the puzzle room it opens, the store key that shows it
// (none: shown from the start), the one its puzzle's solve sets, and its
// colour, place and size.
struct PWay
{
    const char* item;
    const char* room;
    const char* shownBy;
    const char* solvedBy;
    uint32_t color;
    int32_t x, y;
    uint32_t w, h;
};

const PWay kWays[] = {
    {"chapel", "Chapel", nullptr, "chapel_open", 0xFF9A9AA8u, 80, 160, 180, 300},
    {"tavern", "TavernBox", "chapel_open", "box_open", 0xFF8A5A30u, 300, 260, 160, 200},
    {"tree", "Slingshot", "box_open", "nest_hit", 0xFF3A7A30u, 500, 120, 120, 340},
    {"trunk", "JiggleTrunk", "nest_hit", "trunk_open", 0xFF6A4020u, 630, 400, 140, 90},
    {"tower", "TowerExt", "trunk_open", "tower_door", 0xFF5A5A6Au, 840, 100, 120, 390},
    {"stones", "TowerMaze", "tower_door", "maze_done", 0xFF7A7A80u, 840, 500, 120, 60},
    {"tank", "TowerTank", "maze_done", "tank_drained", 0xFF2A6A5Au, 660, 540, 140, 100},
};

// Pictures a player tells apart: each way drawn as the thing it is, its
// middle always solid (a click there opens it). The way's colour is the
// thing's main colour. Solved, it is drawn as its puzzle left it: a door
// open, the nest fallen, the lid up, the tank empty.
uint32_t PDarker(const uint32_t argb, const uint32_t shift)
{
    return (argb & 0xFF000000u) | ((argb >> shift) & (shift == 1 ? 0x007F7F7Fu : 0x003F3F3Fu));
}

std::vector<uint32_t> PWayPicture(const PWay& way, bool solved)
{
    const int32_t w = int32_t(way.w), h = int32_t(way.h);
    std::vector<uint32_t> pixels(size_t(w) * size_t(h), 0u);
    const auto put = [&](int32_t x, int32_t y, uint32_t argb)
    {
        if (x >= 0 && y >= 0 && x < w && y < h)
            pixels[size_t(y) * size_t(w) + size_t(x)] = argb;
    };
    const auto box = [&](int32_t x0, int32_t y0, int32_t x1, int32_t y1, uint32_t argb)
    {
        for (int32_t y = y0; y < y1; ++y)
            for (int32_t x = x0; x < x1; ++x)
                put(x, y, argb);
    };
    // A roof from (x0, base) to (x1, base) up to its peak at top.
    const auto roof = [&](int32_t x0, int32_t x1, int32_t base, int32_t top, uint32_t argb)
    {
        const float mid = float(x0 + x1) * 0.5f, half = float(x1 - x0) * 0.5f;
        for (int32_t y = top; y < base; ++y)
        {
            const float reach = half * float(y - top) / float(base - top);
            box(int32_t(mid - reach), y, int32_t(mid + reach) + 1, y + 1, argb);
        }
    };
    const auto ellipse = [&](float cx, float cy, float rx, float ry, uint32_t argb)
    {
        for (int32_t y = 0; y < h; ++y)
            for (int32_t x = 0; x < w; ++x)
            {
                const float dx = (float(x) + 0.5f - cx) / rx, dy = (float(y) + 0.5f - cy) / ry;
                if (dx * dx + dy * dy <= 1.0f)
                    put(x, y, argb);
            }
    };
    const uint32_t main = way.color, dark = PDarker(way.color, 1), window = 0xFFE8C060u;
    const std::string name = way.item;
    if (name == "chapel")
    {
        // A stone nave under a steep roof, a cross above, an arched door.
        box(10, h * 2 / 5, w - 10, h, main);
        roof(0, w, h * 2 / 5, h / 8, 0xFF5A4A48u);
        box(w / 2 - 3, 0, w / 2 + 3, h / 8 + 4, 0xFFE0D8C0u);
        box(w / 2 - 14, 10, w / 2 + 14, 16, 0xFFE0D8C0u);
        box(w / 2 - 22, h - 80, w / 2 + 22, h, solved ? window : 0xFF3A2A20u);
        ellipse(float(w) / 2, float(h - 80), 22, 22, solved ? window : 0xFF3A2A20u);
        ellipse(float(w) / 2, float(h) * 0.52f, 16, 16, 0xFFC8B070u);
    }
    else if (name == "tavern")
    {
        // A house with a red roof, a lit window, a door and a sign on a bracket.
        box(8, h * 2 / 5, w - 8, h, main);
        roof(0, w, h * 2 / 5, 0, 0xFF8A2A20u);
        box(20, h / 2, 56, h / 2 + 30, window);
        box(w / 2 + 10, h - 64, w / 2 + 42, h, solved ? window : 0xFF3A2010u);
        if (solved)
            box(w / 2 + 42, h - 64, w / 2 + 50, h, 0xFF3A2010u);
        box(w - 60, h * 2 / 5 + 8, w - 4, h * 2 / 5 + 12, 0xFF202020u);
        box(w - 52, h * 2 / 5 + 12, w - 12, h * 2 / 5 + 40, 0xFFD8B040u);
        box(w / 2 - 8, h / 2 + 8, w / 2 + 8, h / 2 + 24, dark);
    }
    else if (name == "tree")
    {
        // A trunk and a round crown with a nest in it.
        box(w / 2 - 14, h * 2 / 5, w / 2 + 14, h, 0xFF5A3A20u);
        ellipse(float(w) / 2, float(h) * 0.3f, float(w) / 2, float(h) * 0.28f, main);
        if (solved)
            ellipse(22, float(h - 12), 18, 10, 0xFF8A6A3Au);
        else
            ellipse(float(w) / 2 - 20, float(h) * 0.22f, 18, 10, 0xFF8A6A3Au);
    }
    else if (name == "trunk")
    {
        // A chest: a rounded lid, iron bands and a lock.
        box(0, h / 3, w, h, main);
        ellipse(float(w) / 2, float(h) / 3 + 1, float(w) / 2, float(h) / 3, dark);
        box(0, h / 3, w, h / 3 + 6, 0xFF303030u);
        box(16, h / 3, 26, h, 0xFF303030u);
        box(w - 26, h / 3, w - 16, h, 0xFF303030u);
        box(w / 2 - 8, h / 2 - 4, w / 2 + 8, h / 2 + 14, 0xFFD0B040u);
        if (solved)
        {
            // The lid thrown back, the dark inside showing under it.
            box(0, 0, w, h / 3 - 4, dark);
            box(0, h / 3 - 10, w, h / 3 - 4, 0xFF303030u);
            box(6, h / 3, w - 6, h / 3 + 16, 0xFF140C06u);
        }
    }
    else if (name == "tower")
    {
        // A tall tower, crenellated, with narrow lit windows and a door.
        box(8, 24, w - 8, h, main);
        for (int32_t x = 8; x < w - 8; x += 26)
            box(x, 0, std::min(x + 14, w - 8), 24, main);
        for (int32_t y = 70; y < h - 120; y += 90)
            box(w / 2 - 6, y, w / 2 + 6, y + 30, window);
        box(w / 2 - 20, h - 70, w / 2 + 20, h, solved ? window : 0xFF2A2018u);
        if (solved)
            box(w / 2 + 20, h - 70, w / 2 + 28, h, 0xFF2A2018u);
        box(w / 2 - 20, h / 2 - 10, w / 2 + 20, h / 2 + 10, dark);
    }
    else if (name == "stones")
    {
        // Stepping stones through water towards the tower.
        ellipse(float(w) / 2, float(h) / 2, float(w) / 2, float(h) / 2, 0xFF3060A0u);
        const float stones[3][4] = {{0.2f, 0.55f, 14, 9}, {0.5f, 0.5f, 16, 10}, {0.8f, 0.45f, 14, 9}};
        for (const auto& stone : stones)
        {
            // Crossed, the way is lit with a golden edge.
            if (solved)
                ellipse(float(w) * stone[0], float(h) * stone[1], stone[2] + 3, stone[3] + 3, 0xFFD8A040u);
            ellipse(float(w) * stone[0], float(h) * stone[1], stone[2], stone[3], main);
        }
    }
    else
    {
        // The tank: an iron-banded cylinder with a pipe and its valve.
        box(10, h / 5, w - 30, h - 10, main);
        ellipse(float(w - 20) / 2, float(h) / 5, float(w - 40) / 2, float(h) / 8, PDarker(main, 1));
        ellipse(float(w - 20) / 2, float(h - 10), float(w - 40) / 2, float(h) / 10, main);
        box(10, h / 2 - 3, w - 30, h / 2 + 3, 0xFF303030u);
        box(w - 30, h - 34, w, h - 26, 0xFF505050u);
        ellipse(float(w - 10), float(h - 30), 9, 9, 0xFFB03020u);
        // Its gauge glass: full of water, or empty and a puddle under the valve.
        box(20, h / 5 + 10, 30, h - 16, 0xFF202020u);
        if (!solved)
            box(22, h / 5 + 14, 28, h - 18, 0xFF4080C0u);
        else
            ellipse(float(w - 14), float(h - 6), 14, 5, 0xFF4080C0u);
    }
    return pixels;
}

// A solved puzzle's mark: a white tick on a green disc with a dark rim.
uint32_t PTick(float x, float y)
{
    const float dx = x - 20.0f, dy = y - 20.0f, d = std::sqrt(dx * dx + dy * dy);
    if (d >= 19.5f)
        return 0u;
    if (d >= 17.0f)
        return 0xFF1A2A10u;
    // The tick: a short stroke down to (17, 27), a long one up to (30, 12).
    const auto near = [&](float x0, float y0, float x1, float y1)
    {
        const float vx = x1 - x0, vy = y1 - y0;
        const float t = std::min(1.0f, std::max(0.0f, ((x - x0) * vx + (y - y0) * vy) / (vx * vx + vy * vy)));
        const float px = x0 + vx * t - x, py = y0 + vy * t - y;
        return px * px + py * py < 9.0f;
    };
    return near(10.0f, 19.0f, 17.0f, 27.0f) || near(17.0f, 27.0f, 30.0f, 12.0f) ? 0xFFFFFFFFu : 0xFF3A8A2Au;
}

std::string PScript()
{
    std::string script = std::string(kAimScript) + "local ways = {\n";
    for (const PWay& way : kWays)
        if (way.shownBy != nullptr)
            script += std::string("  {'") + way.item + "', '" + way.shownBy + "'},\n";
    script += "}\nlocal solved = {\n";
    for (const PWay& way : kWays)
        script += std::string("  {'") + way.item + "', '" + way.solvedBy + "'},\n";
    script += "}\n"
              "-- Each puzzle solved opens the way to the next, and its own way\n"
              "-- shows its tick, so the player sees what is left.\n"
              "local function Open()\n"
              "  for _, way in ipairs(ways) do\n"
              "    if cstore[way[2]] ~= nil then room:GetItem(way[1]):Show() end\n"
              "  end\n"
              "  for _, done in ipairs(solved) do\n"
              "    if cstore[done[2]] ~= nil then\n"
              "      room:GetItem(done[1] .. '_solved'):Show()\n"
              "      room:GetItem(done[1] .. '_done'):Show()\n"
              "    end\n"
              "  end\n"
              "end\n"
              "-- The banner stirs in the wind on each visit: it swings, sways,\n"
              "-- billows and warms in the light, and settles the other way.\n"
              "-- The way it last swung is kept with the game; a game saved\n"
              "-- without it (or with any other value) swings away from where\n"
              "-- the banner rests, and a new one, resting straight, as the first.\n"
              "local function Stir()\n"
              "  local banner = room:GetItem('banner')\n"
              "  if banner == nil then return end\n"
              "  local last = cstore.banner_swing\n"
              "  if last ~= 1 and last ~= -1 then\n"
              "    last = banner:GetRotateAngle() < 0 and -1 or 1\n"
              "  end\n"
              "  local swing = -last\n"
              "  cstore.banner_swing = swing\n"
              "  banner.effects:Play('Rotate', 10 * swing, 1.5)\n"
              "  banner.effects:Play('Move', 700 + 6 * swing, 124, 1.5)\n"
              "  banner.effects:Play('Zoom', 1, 1.1, 0.8)\n"
              "  banner.effects:Play('Color', swing > 0 and 'FFFFFFFF' or 'FFFFE0B0', 1.2)\n"
              "end\n"
              "function OnEntry()\n"
              "  room.sfx:Play('bell')\n"
              "  Open()\n"
              "  Stir()\n"
              "  ShowAim()\n"
              "end\n"
              "function OnReturnFromCloseup(name)\n"
              "  Open()\n"
              "  ShowAim()\n"
              "end\n"
              "-- Kept up while a close-up is over the square: a puzzle solved there\n"
              "-- shows here as the close-up zooms out, not once it has gone.\n"
              "function OnUpdate(dt)\n"
              "  if AimStale() then\n"
              "    Open()\n"
              "    ShowAim()\n"
              "  end\n"
              "end\n"
              "function OnMouseClickOnItem_lane(item) return chapter:JumpRoom('Field') end\n";
    for (const PWay& way : kWays)
        script += std::string("function OnMouseClickOnItem_") + way.item + "(item) return chapter:JumpCloseup('" +
                  way.room + "') end\n";
    return script;
}

// The fountain: a looping video with its own sound beside it, so the picture
// keeps to the water's sound. Its right half is the picture's alpha.
constexpr uint32_t kFountainSize = 128;
constexpr int kFountainFrames = 32;
constexpr uint32_t kFountainFps = 8;
constexpr uint32_t kFountainRate = 22050;

// The fountain stands on the cobbles in front of the tavern and the tree.
const char* const kSquareObjects = "[fountain]\n"
                             "Class=video\n"
                             "Position=404 452\n"
                             "VideoLoop=1\n"
                             "VideoType=HRGBA\n"
                             "Clickable=0\n"
                             // The square's title along its top.
                             "[caption]\n"
                             "Class=text\n"
                             "Position=40 20\n"
                             "Size=944 40\n"
                             "StringID=ROOM_TITLE\n"
                             "Font=Title\n"
                             "HorzFormat=center\n"
                             "TextColor=FFF0E0B0\n"
                             "Clickable=0\n";

// The stone basin with its water and the jet rising and falling once a second.
uint8_t PFountain(int plane, int frame, uint32_t x, uint32_t y)
{
    const float scale = plane == 0 ? 1.0f : 2.0f;
    const uint32_t half = uint32_t(float(kFountainSize) / scale);
    const bool alpha = x >= half;
    const float px = float(alpha ? x - half : x) * scale, py = float(y) * scale;
    const float phase = float(frame % int(kFountainFps)) / float(kFountainFps) * 6.2831853f;
    const float top = 34.0f + 10.0f * std::sin(phase);
    const bool basin = py >= 92.0f && py < 124.0f && px >= 8.0f && px < 120.0f;
    const bool water = basin && py < 104.0f && px >= 14.0f && px < 114.0f;
    const bool jet = py >= top && py < 92.0f && std::fabs(px - 64.0f) < 5.0f + (py - top) * 0.06f;
    if (alpha)
        return plane == 0 ? (basin || jet ? 235 : 16) : 128;
    if (jet || water)
    {
        const float ripple = std::sin((px + float(frame) * 5.0f) / 5.0f);
        return plane == 0 ? uint8_t(jet ? 210.0f : 120.0f + 30.0f * ripple) : plane == 1 ? 165 : 105;
    }
    if (basin)
        return plane == 0 ? 150 : 128;
    return plane == 0 ? 16 : 128;
}

// Running water: noise through a soft low-pass, swelling with the jet.
std::vector<float> PFountainSound()
{
    std::vector<float> samples(size_t(kFountainRate) * kFountainFrames / kFountainFps);
    uint32_t seed = 0x2F6E2B1u;
    float low = 0.0f;
    for (size_t i = 0; i < samples.size(); ++i)
    {
        seed = seed * 1664525u + 1013904223u;
        const float noise = float(seed >> 8) / float(1u << 24) * 2.0f - 1.0f;
        low += 0.2f * (noise - low);
        const float t = float(i) / float(kFountainRate);
        samples[i] = 0.5f * low * (0.7f + 0.3f * std::sin(t * 6.2831853f));
    }
    return samples;
}

bool PWriteFountain(const fs::path& room, std::string& error)
{
    const std::string video = EncodeTheora(kFountainSize * 2, kFountainSize, kFountainFrames, kFountainFps, PFountain);
    const std::vector<uint8_t> sound = EncodeVorbisMono(kFountainRate, PFountainSound());
    if (video.empty() || sound.empty())
    {
        error = "the fountain's video or its sound does not encode";
        return false;
    }
    return WriteBytes(room / "Video" / "fountain.ogv", std::vector<uint8_t>(video.begin(), video.end()), error) &&
           WriteBytes(room / "Video" / "fountain.ogg", sound, error) &&
           WriteText(room / "objects.ini", std::string(kSquareObjects) + kAimObjects, error);
}

const char* const kSquareStrings = "\xEF\xBB\xBF"
                             "; The square's own texts.\n"
                             "ROOM_TITLE = \"The village square\"\n";

} // namespace

bool MakeSquareData(const fs::path& folder, std::string& error)
{
    const fs::path room = folder / "_Locations" / "Village" / "Square";
    std::string layouts = "back {Position=0 0;Zoom=64 64;ZoomCenter=0 0;Clickable=0}\n"
                          "lane {Position=40 500}\n"
                          // The banner hangs from a pole standing on the cobbles, its
                          // swing clear below the aim's band (which ends at 92).
                          "pole {Position=696 112;Clickable=0}\n"
                          "banner {Position=700 124;RotateCenter=40 0;Clickable=0}\n"
                          // The fountain's shadow on the cobbles under its basin.
                          "fountain_shadow {Position=396 564;Clickable=0}\n";
    std::string items = "[lane]\nCursorForNormal=dir_left\n";
    // A dusk sky over the square's cobbles (the picture is drawn 64 times its size).
    std::vector<uint32_t> back(16 * 12, 0xFF5A5A50u);
    for (size_t i = 0; i < 16 * 7; ++i)
        back[i] = i < 16 * 3 ? 0xFF283858u : 0xFF3A4A6Au;
    if (!WritePuzzlePicture(room / "Images" / "back.png", 16, 12, back, error) ||
        !WritePuzzlePicture(room / "Images" / "lane.png", 200, 80,
                            WayOutPicture(200, 80, 0xFFC8B080u, "left", false), error) ||
        !WritePuzzlePicture(room / "Images" / "banner.png", 80, 140, PuzzleBlock(80, 140, 0xFFA83028u), error) ||
        !WritePuzzlePicture(room / "Images" / "pole.png", 100, 384,
                            PaintPuzzlePicture(100, 384,
                                               [](float x, float y)
                                               {
                                                   const bool bar = y >= 6.0f && y < 13.0f;
                                                   const bool post = x >= 86.0f && x < 96.0f;
                                                   const bool foot = y >= 374.0f && x >= 78.0f;
                                                   return bar || post || foot ? 0xFF3A2A1Cu : 0u;
                                               }),
                            error) ||
        !WritePuzzlePicture(room / "Images" / "fountain_shadow.png", 144, 24,
                            PaintPuzzlePicture(144, 24,
                                               [](float x, float y)
                                               {
                                                   const float dx = (x - 72.0f) / 72.0f, dy = (y - 12.0f) / 12.0f;
                                                   const float d = dx * dx + dy * dy;
                                                   return d < 1.0f ? uint32_t((1.0f - d) * 140.0f) << 24 : 0u;
                                               }),
                            error))
        return false;
    for (const PWay& way : kWays)
    {
        layouts += std::string(way.item) + " {Position=" + std::to_string(way.x) + " " + std::to_string(way.y) +
                   "}\n";
        items += std::string("[") + way.item + "]\nCursorForNormal=hand\n" +
                 (way.shownBy != nullptr ? "Visible=0\n" : "");
        if (!WritePuzzlePicture(room / "Images" / (std::string(way.item) + ".png"), way.w, way.h,
                                PWayPicture(way, false), error))
            return false;
    }
    // Each way's solved look over it, shown once its puzzle is solved; a click
    // there still reaches the way under it.
    for (const PWay& way : kWays)
    {
        layouts += std::string(way.item) + "_solved {Position=" + std::to_string(way.x) + " " +
                   std::to_string(way.y) + ";Clickable=0}\n";
        items += std::string("[") + way.item + "_solved]\nVisible=0\n";
        if (!WritePuzzlePicture(room / "Images" / (std::string(way.item) + "_solved.png"), way.w, way.h,
                                PWayPicture(way, true), error))
            return false;
    }
    // Each way's tick, shown once its puzzle is solved: at its top corner towards
    // the room's middle, where the open journal covers it (none shows beside
    // it), and clear below the aim's band (which ends at 92).
    for (const PWay& way : kWays)
    {
        const int32_t x = way.x + int32_t(way.w) / 2 < 512 ? way.x + int32_t(way.w) - 28 : way.x - 12;
        layouts += std::string(way.item) + "_done {Position=" + std::to_string(x) + " " +
                   std::to_string(std::max(way.y - 12, 104)) + ";Clickable=0}\n";
        items += std::string("[") + way.item + "_done]\nVisible=0\n";
    }
    for (const PWay& way : kWays)
        if (!WritePuzzlePicture(room / "Images" / (std::string(way.item) + "_done.png"), 40, 40,
                                PaintPuzzlePicture(40, 40, PTick), error))
            return false;
    // The square's bell, and the skip button's sound among the interface's.
    return PWriteFountain(room, error) && WritePuzzleTone(room / "Sounds" / "bell.wav", 520.0f, 0.3f, error) &&
           WritePuzzleTone(folder / "Sounds" / "Interface" / "skip_puzzle.wav", 880.0f, 0.15f, error) &&
           WriteText(room / "room.ini", "[Room]\nClass=GameRoom\nRoomSize=1024 768\n", error) &&
           WriteText(room / "layouts.list", layouts, error) && WriteText(room / "items.ini", items, error) &&
           WriteText(room / "Locale" / "room.strings", kSquareStrings, error) &&
           WriteText(room / "Locale" / "aims.strings", kAimStrings, error) &&
           WriteText(folder / "_Chapters" / "Arrival" / "Square.lua", PScript(), error);
}

} // namespace vorn::tools
