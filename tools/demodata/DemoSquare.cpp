#include "tools/demodata/DemoSquare.h"

#include "tools/demodata/DemoHutCabinet.h"
#include "tools/fontbuild/PngFile.h"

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

const char* const kPuzzleExitLayout = "EXIT {Position=8 8}\n";
const char* const kPuzzleExitItem = "[EXIT]\nCursorForNormal=hand\n";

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
// (none: shown from the start) and its colour, place and size.
struct PWay
{
    const char* item;
    const char* room;
    const char* shownBy;
    uint32_t color;
    int32_t x, y;
    uint32_t w, h;
};

const PWay kWays[] = {
    {"chapel", "Chapel", nullptr, 0xFF9A9AA8u, 80, 160, 180, 300},
    {"tavern", "TavernBox", "chapel_open", 0xFF8A5A30u, 300, 260, 160, 200},
    {"tree", "Slingshot", "box_open", 0xFF3A7A30u, 500, 120, 120, 340},
    {"trunk", "JiggleTrunk", "nest_hit", 0xFF6A4020u, 660, 400, 140, 90},
    {"tower", "TowerExt", "trunk_open", 0xFF5A5A6Au, 840, 60, 120, 400},
    {"stones", "TowerMaze", "tower_door", 0xFF7A7A80u, 840, 500, 120, 60},
    {"tank", "TowerTank", "maze_done", 0xFF2A6A5Au, 660, 540, 140, 100},
};

std::string PScript()
{
    std::string script = "local ways = {\n";
    for (const PWay& way : kWays)
        if (way.shownBy != nullptr)
            script += std::string("  {'") + way.item + "', '" + way.shownBy + "'},\n";
    script += "}\n"
              "-- Each puzzle solved opens the way to the next.\n"
              "local function Open()\n"
              "  for _, way in ipairs(ways) do\n"
              "    if cstore[way[2]] ~= nil then room:GetItem(way[1]):Show() end\n"
              "  end\n"
              "end\n"
              "function OnEntry()\n"
              "  room.sfx:Play('bell')\n"
              "  Open()\n"
              "end\n"
              "function OnReturnFromCloseup(name) Open() end\n"
              "function OnMouseClickOnItem_lane(item) return chapter:JumpRoom('Field') end\n";
    for (const PWay& way : kWays)
        script += std::string("function OnMouseClickOnItem_") + way.item + "(item) return chapter:JumpCloseup('" +
                  way.room + "') end\n";
    return script;
}

const char* const kSquareStrings = "\xEF\xBB\xBF"
                             "; The square's own texts.\n"
                             "ROOM_TITLE = \"The village square\"\n";

} // namespace

bool MakeSquareData(const fs::path& folder, std::string& error)
{
    const fs::path room = folder / "_Locations" / "Village" / "Square";
    std::string layouts = "back {Position=0 0;Zoom=64 64;ZoomCenter=0 0;Clickable=0}\n"
                          "lane {Position=40 500}\n";
    std::string items = "[lane]\nCursorForNormal=hand\n";
    if (!WritePuzzlePicture(room / "Images" / "back.png", 16, 12, std::vector<uint32_t>(16 * 12, 0xFF4A5A3Au),
                            error) ||
        !WritePuzzlePicture(room / "Images" / "lane.png", 200, 80, PuzzleBlock(200, 80, 0xFFC8B080u), error))
        return false;
    for (const PWay& way : kWays)
    {
        layouts += std::string(way.item) + " {Position=" + std::to_string(way.x) + " " + std::to_string(way.y) +
                   "}\n";
        items += std::string("[") + way.item + "]\nCursorForNormal=hand\n" +
                 (way.shownBy != nullptr ? "Visible=0\n" : "");
        if (!WritePuzzlePicture(room / "Images" / (std::string(way.item) + ".png"), way.w, way.h,
                                PuzzleBlock(way.w, way.h, way.color), error))
            return false;
    }
    // The square's bell, and the skip button's sound among the interface's.
    return WritePuzzleTone(room / "Sounds" / "bell.wav", 520.0f, 0.3f, error) &&
           WritePuzzleTone(folder / "Sounds" / "Interface" / "skip_puzzle.wav", 880.0f, 0.15f, error) &&
           WriteText(room / "room.ini", "[Room]\nClass=GameRoom\nRoomSize=1024 768\n", error) &&
           WriteText(room / "layouts.list", layouts, error) && WriteText(room / "items.ini", items, error) &&
           WriteText(room / "Locale" / "room.strings", kSquareStrings, error) &&
           WriteText(folder / "_Chapters" / "Arrival" / "Square.lua", PScript(), error);
}

} // namespace vorn::tools
