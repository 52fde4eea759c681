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

// Stones of 80 pixels: A at the bottom, B above it, D above B, C right of B.
// The stones A, B and D are drawn by the room with the block pictures; their
// items only place them and take the clicks.
const char* const kMazeObjects = "[MAZE_WATER]\nClass=rectangle\nPosition=0 0\nSize=1024 768\nColor=FF2850A0\n"
                             "Clickable=0\n"
                             "[BLOCK1]\nClass=sprite\nPosition=0 0\nClickable=0\n"
                             "[BLOCK2]\nClass=sprite\nPosition=0 0\nClickable=0\n"
                             "[BLOCK3]\nClass=sprite\nPosition=0 0\nClickable=0\n"
                             "[BLOCK4]\nClass=sprite\nPosition=0 0\nClickable=0\n"
                             "[BLOCK5]\nClass=sprite\nPosition=0 0\nClickable=0\n"
                             "[A]\nClass=object\nPosition=472 620\nSize=80 80\n"
                             "[B]\nClass=object\nPosition=472 460\nSize=80 80\n"
                             "[D]\nClass=object\nPosition=472 300\nSize=80 80\n"
                             "[C]\nClass=sprite\nPosition=672 460\n"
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
// Four frames of 40 x 60 at 8 a second, played once: a run takes half a second.
const char* const kRunAnim = "[_General_]\n"
                             "Width=40\n"
                             "Height=60\n"
                             "[_Play_]\n"
                             "run=(Fps=8)\n"
                             "[run]\n"
                             "Texture=man_run\n"
                             "AutoFrames=4\n";
const char* const kMazeScript = "function OnPuzzleWin()\n"
                            "  cstore.maze_done = 1\n"
                            "  if solve then solve:Enable(false) end\n"
                            "end\n";
const char* const kMazeStrings = "\xEF\xBB\xBF"
                             "; The maze's own texts.\n"
                             "MG_Description = \"Click a stone beside the one the man stands on: he runs to it and "
                             "the next stones rise. Bring him to the platform with the flag.\"\n";

// The man in four poses side by side: a body and legs that swing.
std::vector<uint32_t> PManFrames()
{
    const uint32_t w = 160, h = 60;
    std::vector<uint32_t> pixels(size_t(w) * h, 0);
    for (uint32_t f = 0; f < 4; ++f)
        for (uint32_t y = 0; y < h; ++y)
            for (uint32_t x = 0; x < 40; ++x)
            {
                const int dx = int(x) - 20, dy = int(y);
                const bool head = (dx * dx + (dy - 8) * (dy - 8)) < 49;
                const bool body = dx > -6 && dx < 6 && dy >= 15 && dy < 38;
                const int swing = (f % 2 == 0 ? 1 : -1) * (dy - 38) / 3;
                const bool legs = dy >= 38 && dy < 60 && (std::abs(dx - swing) < 3 || std::abs(dx + swing) < 3);
                if (head || body || legs)
                    pixels[size_t(y) * w + f * 40 + x] = head ? 0xFFF0C8A0u : 0xFF803020u;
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
    for (const char* man : {"MAN_RUN_0", "MAN_RUN_2", "MAN_RUN_4", "MAN_RUN_6"})
        if (!WriteText(room / "AdvAnims" / (std::string(man) + ".anim"), kRunAnim, error))
            return false;
    return WritePuzzlePicture(room / "AdvAnims" / "man_run.png", 160, 60, PManFrames(), error) &&
           WritePuzzlePicture(images / "C.png", 80, 80, PGoal(), error) &&
           WritePuzzleTone(room / "Sounds" / "steps.wav", 240.0f, 0.1f, error) &&
           WritePuzzleTone(room / "Sounds" / "platform_appear.wav", 520.0f, 0.2f, error) &&
           WriteText(room / "room.ini", kMazeRoomIni, error) &&
           WriteText(room / "objects.ini", std::string(kMazeObjects) + "[EXIT]\nClass=sprite\nPosition=8 8\n", error) &&
           WriteText(room / "items.ini", std::string(kMazeItems) + kPuzzleExitItem, error) &&
           WritePuzzleExit(room, error) &&
           WriteText(room / "Locale" / "room.strings", kMazeStrings, error) &&
           WriteText(folder / "_Chapters" / "Arrival" / "TowerMaze.lua", std::string(kMazeScript) + kPuzzleSkipScript,
                     error);
}

} // namespace vorn::tools
