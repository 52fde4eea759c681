#include "tools/demodata/DemoTowerMaze.h"

#include "tools/demodata/DemoHutCabinet.h"
#include "tools/demodata/DemoSquare.h"
#include "tools/fontbuild/PngFile.h"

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
                             "B = A, C, D\n"
                             "D = B\n"
                             "C =\n";

// Stones of 80 pixels: A at the bottom, B above it, D above B, C right of B;
// the start stone and the man on it clear of the game panel (from 640).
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
                             "[C]\nClass=sprite\nPosition=672 300\n"
                             "[MAN_RUN_0]\nClass=animation\nPosition=0 0\nClickable=0\n"
                             "[MAN_RUN_2]\nClass=animation\nPosition=0 0\nClickable=0\n"
                             "[MAN_RUN_4]\nClass=animation\nPosition=0 0\nClickable=0\n"
                             "[MAN_RUN_6]\nClass=animation\nPosition=0 0\nClickable=0\n";
const char* const kMazeItems = "[BLOCK1]\nVisible=0\n[BLOCK2]\nVisible=0\n[BLOCK3]\nVisible=0\n"
                           "[BLOCK4]\nVisible=0\n[BLOCK5]\nVisible=0\n"
                           "[A]\nCursorForNormal=hand\n[B]\nVisible=0\nCursorForNormal=hand\n"
                           "[C]\nVisible=0\nCursorForNormal=hand\n[D]\nVisible=0\nCursorForNormal=hand\n"
                           "[MAN_RUN_0]\nVisible=0\n[MAN_RUN_2]\nVisible=0\n[MAN_RUN_4]\nVisible=0\n"
                           "[MAN_RUN_6]\nVisible=0\n";
// Four frames at 8 a second, played once: a run takes half a second. The maze
// places a run's frame at the stone the man leaves, so the frames themselves
// carry him across to the next stone, where the last one leaves him standing.
std::string PRunAnim(const std::string& texture, const uint32_t width, const uint32_t height)
{
    return "[_General_]\nWidth=" + std::to_string(width) + "\nHeight=" + std::to_string(height) +
           "\n[_Play_]\nrun=(Fps=8)\n[run]\nTexture=" + texture + "\nAutoFrames=4\n";
}
// The man standing at the flag is the maze's solved look.
const char* const kMazeScript = "function OnEntry() solved_return = nil end\n"
                                "function OnPuzzleWin()\n"
                            "  cstore.maze_done = 1\n"
                            "  SolvedMoment()\n"
                            "  if solve then solve:Enable(false) end\n"
                            "end\n";
const char* const kMazeStrings = "\xEF\xBB\xBF"
                             "; The maze's own texts.\n"
                             "MG_Description = \"Click a stone next to the man's: he runs to it and the next stones "
                             "rise. Bring him to the flag's platform. Leaving sends him back to the start.\"\n"
                             "MG_Solved = \"The man reaches the flag: the way into the tower is open.\"\n";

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
           WritePuzzleTone(room / "Sounds" / "steps.wav", 240.0f, 0.1f, error) &&
           WritePuzzleTone(room / "Sounds" / "platform_appear.wav", 520.0f, 0.2f, error) &&
           WriteText(room / "room.ini", kMazeRoomIni, error) &&
           WriteText(room / "objects.ini", std::string(kMazeObjects) + "[EXIT]\nClass=sprite\nPosition=8 8\n" + kPuzzleGoalObjects, error) &&
           WriteText(room / "items.ini", std::string(kMazeItems) + kPuzzleExitItem, error) &&
           WritePuzzleExit(room, error) &&
           WriteText(room / "Locale" / "room.strings", kMazeStrings, error) &&
           WriteText(folder / "_Chapters" / "Arrival" / "TowerMaze.lua",
                     std::string(kMazeScript) + kPuzzleSkipScript + kPuzzleSolvedNoLookScript, error);
}

} // namespace vorn::tools
