#include "tools/demodata/DemoTowerMaze.h"

#include "tools/demodata/DemoHutCabinet.h"
#include "tools/demodata/DemoSquare.h"
#include "tools/fontbuild/PngFile.h"

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <vector>

namespace vorn::tools
{
namespace
{

namespace fs = std::filesystem;

const char* const kMazeRoomIni = "[Room]\n"
                             "Class=TowerMazeMG\n"
                             "RoomSize=1024 768\nShowPos=0 0\n"
                             "[Links]\n"
                             "A = B\n"
                             "B = A, D, F\n"
                             "D = B, E\n"
                             "E = D, C\n"
                             "F = B, G\n"
                             "G = F\n"
                             "C =\n";

// Stones of 80 pixels: A at the bottom, B above it, D above B, E right of D,
// F left of B and G above F; the goal C right of B. The way is A, B, D, E, C:
// C lies beside B but rises only from E, and F and G lead nowhere. The start
// stone and the man on it clear of the game panel (from 640).
// The stones A, B and D are drawn by the room with the block pictures; their
// items only place them and take the clicks.
const char* const kMazeObjects = "[MAZE_WATER]\nClass=rectangle\nPosition=0 0\nSize=1024 768\nColor=FF2850A0\n"
                             "Clickable=0\n"
                             "[BLOCK1]\nClass=sprite\nPosition=0 0\nClickable=0\n"
                             "[BLOCK2]\nClass=sprite\nPosition=0 0\nClickable=0\n"
                             "[BLOCK3]\nClass=sprite\nPosition=0 0\nClickable=0\n"
                             "[BLOCK4]\nClass=sprite\nPosition=0 0\nClickable=0\n"
                             "[BLOCK5]\nClass=sprite\nPosition=0 0\nClickable=0\n"
                             "[A]\nClass=object\nPosition=472 460\nSize=80 80\n"
                             "[B]\nClass=object\nPosition=472 300\nSize=80 80\n"
                             "[D]\nClass=object\nPosition=472 140\nSize=80 80\n"
                             "[E]\nClass=object\nPosition=672 140\nSize=80 80\n"
                             "[F]\nClass=object\nPosition=272 300\nSize=80 80\n"
                             "[G]\nClass=object\nPosition=272 140\nSize=80 80\n"
                             "[C]\nClass=sprite\nPosition=672 300\n"
                             // The solved look over the stones, under the men.
                             "[SOLVED]\nClass=sprite\nPosition=460 128\nClickable=0\n"
                             "[MAN_RUN_0]\nClass=animation\nPosition=0 0\nClickable=0\n"
                             "[MAN_RUN_2]\nClass=animation\nPosition=0 0\nClickable=0\n"
                             "[MAN_RUN_4]\nClass=animation\nPosition=0 0\nClickable=0\n"
                             "[MAN_RUN_6]\nClass=animation\nPosition=0 0\nClickable=0\n";
const char* const kMazeItems = "[BLOCK1]\nVisible=0\n[BLOCK2]\nVisible=0\n[BLOCK3]\nVisible=0\n"
                           "[BLOCK4]\nVisible=0\n[BLOCK5]\nVisible=0\n"
                           "[A]\nCursorForNormal=hand\n[B]\nVisible=0\nCursorForNormal=hand\n"
                           "[C]\nVisible=0\nCursorForNormal=hand\n[D]\nVisible=0\nCursorForNormal=hand\n"
                           "[E]\nVisible=0\nCursorForNormal=hand\n[F]\nVisible=0\nCursorForNormal=hand\n"
                           "[G]\nVisible=0\nCursorForNormal=hand\n"
                           "[MAN_RUN_0]\nVisible=0\n[MAN_RUN_2]\nVisible=0\n[MAN_RUN_4]\nVisible=0\n"
                           "[MAN_RUN_6]\nVisible=0\n[SOLVED]\nVisible=0\n";
// Four frames at 8 a second, played once: a run takes half a second. The maze
// places a run's frame at the stone the man leaves, so the frames themselves
// carry him across to the next stone, where the last one leaves him standing.
std::string PRunAnim(const std::string& texture, const uint32_t width, const uint32_t height)
{
    return "[_General_]\nWidth=" + std::to_string(width) + "\nHeight=" + std::to_string(height) +
           "\n[_Play_]\nrun=(Fps=8)\n[run]\nTexture=" + texture + "\nAutoFrames=4\n";
}
// The solved look shows the man at the flag: it stands for the room's own
// man, wherever a skip left him and on the start where the room puts him
// back when the player comes again.
const char* const kMazeScript = "function HideMen()\n"
                                "  for _, name in ipairs({'MAN_RUN_0', 'MAN_RUN_2', 'MAN_RUN_4', 'MAN_RUN_6'}) do\n"
                                "    local man = room:GetItem(name)\n"
                                "    if man then man:Hide() end\n"
                                "  end\n"
                                "end\n"
                                "function OnEntry()\n"
                                "  DropReturn()\n"
                                "  if cstore.maze_done ~= nil then HideMen() end\n"
                                "end\n"
                                "function OnPuzzleWin()\n"
                            "  cstore.maze_done = 1\n"
                            "  SolvedMoment()\n"
                            "  if solve then solve:Enable(false) end\n"
                            "end\n";
const char* const kMazeStrings = "\xEF\xBB\xBF"
                             "; The maze's own texts.\n"
                             "MG_Description = \"Click a stone or platform risen beside the man: he runs there, "
                             "and what is beside him then rises. Bring him onto the flag's platform. Leave, and he "
                             "starts again.\"\n"
                             "MG_Hint = \"Only a stone beside the man can be clicked. Not every way leads on: "
                             "where one ends, go back. The flag's platform rises from the stone above it.\"\n"
                             "MG_Solved = \"The man reaches the flag: the way to the old tank is open. It stands "
                             "in the square, beside the fountain.\"\n";

// One run: four poses side by side, each frame width x height, the man (40 x 60)
// at (x0, y0) in the first and moved by (dx, dy) in all by the last.
struct PRun
{
    const char* item;
    const char* texture;
    uint32_t width, height;
    int x0, y0, dx, dy;
};

// The stones lie 160 pixels apart upwards and 200 sideways; a standing man's
// feet are on his stone's lower edge, 20 pixels in from its left.
const PRun kRuns[] = {
    {"MAN_RUN_0", "man_run_up", 40, 220, 0, 160, 0, -160},
    {"MAN_RUN_2", "man_run_right", 260, 80, 20, 20, 200, 0},
    {"MAN_RUN_4", "man_run_down", 40, 240, 0, 20, 0, 160},
    {"MAN_RUN_6", "man_run_left", 260, 80, 200, 20, -200, 0},
};

std::vector<uint32_t> PManFrames(const PRun& run)
{
    const uint32_t w = run.width * 4, h = run.height;
    std::vector<uint32_t> pixels(size_t(w) * h, 0);
    for (uint32_t f = 0; f < 4; ++f)
    {
        // Rounded down both ways, so that frame f of one way and frame 3 - f of
        // the way back show the man on the same pixel.
        const auto along = [f](const int d)
        { return d * int(f) >= 0 ? d * int(f) / 3 : -((2 - d * int(f)) / 3); };
        const int left = run.x0 + along(run.dx), top = run.y0 + along(run.dy);
        for (int y = 0; y < 60; ++y)
            for (int x = 0; x < 40; ++x)
            {
                const int dx = x - 20, dy = y;
                const bool head = (dx * dx + (dy - 8) * (dy - 8)) < 49;
                const bool body = dx > -6 && dx < 6 && dy >= 15 && dy < 38;
                const int swing = (f % 2 == 0 ? 1 : -1) * (dy - 38) / 3;
                const bool legs = dy >= 38 && dy < 60 && (std::abs(dx - swing) < 3 || std::abs(dx + swing) < 3);
                if (head || body || legs)
                    pixels[size_t(top + y) * w + f * run.width + uint32_t(left + x)] =
                        head ? 0xFFF0C8A0u : 0xFF803020u;
            }
    }
    return pixels;
}

// The goal: a round platform with a flag.
std::vector<uint32_t> PGoal()
{
    std::vector<uint32_t> pixels(size_t(80) * 80, 0);
    for (uint32_t y = 0; y < 80; ++y)
        for (uint32_t x = 0; x < 80; ++x)
        {
            const int dx = int(x) - 40, dy = int(y) - 40;
            if (dx * dx + dy * dy < 1521)
                pixels[size_t(y) * 80 + x] = 0xFFB0A080u;
            if (x >= 40 && x < 43 && y >= 10 && y < 40)
                pixels[size_t(y) * 80 + x] = 0xFF302010u;
            if (x >= 43 && x < 60 && y >= 10 && y < 20)
                pixels[size_t(y) * 80 + x] = 0xFFE02020u;
        }
    return pixels;
}

// The solved look, 310 x 432 placed at (460, 128): the stones of the way
// (A below, B and D above it, E right of D, the goal below E) lit and joined
// by a golden trail, a gold ring round the goal, and on it the man, arms up,
// by the flag: standing where the last run leaves him, so a played win and a
// skipped one look the same.
constexpr uint32_t kSolvedW = 310, kSolvedH = 432;

uint32_t PSolved(float x, float y)
{
    const auto in = [&](float x0, float y0, float w, float h) { return x >= x0 && x < x0 + w && y >= y0 && y < y0 + h; };
    const float gx = x - 252.0f, gy = y - 212.0f, g = std::sqrt(gx * gx + gy * gy);
    // The man: his head, body and legs, his arms raised.
    const float mx = x - 232.0f, my = y - 192.0f;
    const float hx = mx - 20.0f, hy = my - 8.0f;
    if (hx * hx + hy * hy < 49.0f)
        return 0xFFF0C8A0u;
    const bool body = mx > 14.0f && mx < 26.0f && my >= 15.0f && my < 38.0f;
    const bool legs = my >= 38.0f && my < 60.0f && (std::fabs(mx - 15.0f) < 3.0f || std::fabs(mx - 25.0f) < 3.0f);
    const bool arms = my >= 0.0f && my < 20.0f &&
                      (std::fabs(mx - (10.0f - (20.0f - my) * 0.3f)) < 2.5f ||
                       std::fabs(mx - (30.0f + (20.0f - my) * 0.3f)) < 2.5f);
    if (body || legs || arms)
        return 0xFF803020u;
    // The flag on its pole.
    if (in(252, 162, 3, 30))
        return 0xFF302010u;
    if (in(255, 162, 17, 10))
        return 0xFFE02020u;
    if (std::fabs(g - 44.0f) < 3.0f)
        return 0xFFF0C040u;
    if (g < 39.0f)
        return 0xFFC8B888u;
    // The stones of the way, lit, with a golden edge.
    const struct
    {
        float x, y;
    } way[] = {{12, 332}, {12, 172}, {12, 12}, {212, 12}};
    for (const auto& stone : way)
        if (in(stone.x, stone.y, 80, 80))
        {
            const float ox = x - stone.x, oy = y - stone.y;
            return ox < 4.0f || oy < 4.0f || ox >= 76.0f || oy >= 76.0f ? 0xFFF0C040u : 0xFFB8AC90u;
        }
    // The trail of golden dots between them: up from A to D, across to E, down to the goal.
    const bool upTrail = std::fabs(x - 52.0f) < 4.0f && ((y >= 252.0f && y < 332.0f) || (y >= 92.0f && y < 172.0f));
    const bool sideTrail = std::fabs(y - 52.0f) < 4.0f && x >= 92.0f && x < 212.0f;
    const bool downTrail = std::fabs(x - 252.0f) < 4.0f && y >= 92.0f && y < 166.0f;
    const bool dot = (sideTrail ? int(x) : int(y)) % 16 < 8;
    return dot && (upTrail || sideTrail || downTrail) ? 0xFFF0C040u : 0u;
}

} // namespace

bool MakeTowerMazeData(const fs::path& folder, std::string& error)
{
    const fs::path room = folder / "_Locations" / "Village" / "TowerMaze";
    const fs::path images = room / "Images";
    const uint32_t blocks[] = {0xFF8A8A90u, 0xFF7A7060u, 0xFF9A9080u, 0xFF6A7A70u, 0xFF8A7A8Au};
    for (int n = 0; n < 5; ++n)
        if (!WritePuzzlePicture(images / ("BLOCK" + std::to_string(n + 1) + ".png"), 80, 80,
                                PuzzleBlock(80, 80, blocks[n]), error))
            return false;
    for (const PRun& run : kRuns)
        if (!WriteText(room / "AdvAnims" / (std::string(run.item) + ".anim"),
                       PRunAnim(run.texture, run.width, run.height), error) ||
            !WritePuzzlePicture(room / "AdvAnims" / (std::string(run.texture) + ".png"), run.width * 4, run.height,
                                PManFrames(run), error))
            return false;
    return WritePuzzlePicture(images / "C.png", 80, 80, PGoal(), error) &&
           WritePuzzlePicture(images / "SOLVED.png", kSolvedW, kSolvedH,
                              PaintPuzzlePicture(kSolvedW, kSolvedH, PSolved), error) &&
           WritePuzzleTone(room / "Sounds" / "steps.wav", 240.0f, 0.1f, error) &&
           WritePuzzleTone(room / "Sounds" / "platform_appear.wav", 520.0f, 0.2f, error) &&
           WriteText(room / "room.ini", kMazeRoomIni, error) &&
           WriteText(room / "objects.ini", std::string(kMazeObjects) + "[EXIT]\nClass=sprite\nPosition=8 8\n" + kPuzzleGoalObjects, error) &&
           WriteText(room / "items.ini", std::string(kMazeItems) + kPuzzleExitItem, error) &&
           WritePuzzleExit(room, error) &&
           WriteText(room / "Locale" / "room.strings", kMazeStrings, error) &&
           WriteText(folder / "_Chapters" / "Arrival" / "TowerMaze.lua",
                     std::string(kMazeScript) + kPuzzleSkipScript + kPuzzleSolvedScript +
                         "function ShowSolved()\n"
                         "  local look = room:GetItem('SOLVED')\n"
                         "  if look then look:Show() end\n"
                         "  HideMen()\n"
                         "end\n", error);
}

} // namespace vorn::tools
