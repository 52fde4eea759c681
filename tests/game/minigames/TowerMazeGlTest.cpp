// The tower maze on the OpenGL device: the stones' blocks lie over the water,
// a fading stone's block in its fade colour.
#include "game/minigames/CTowerMazeMG.h"
#include "quest/objects/CLogicItemManager.h"
#include "tests/engine/graphics/pictures/PictureFiles.h"
#include "tests/game/minigames/PuzzleGl.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace game::test
{
namespace
{

// Colour of the water rectangle; it matches Color=FF2040A0 in MazeGlObjects, so any pixel where
// nothing is drawn over the water reads this value.
constexpr uint32_t kWater = 0xFF2040A0u;
// Every block picture is filled with this one opaque colour, so a pixel inside a fully shown block
// reads exactly this.
constexpr uint32_t kBlock = 0xFFC0A060u;

// Stones of 40: A at (100, 180), B above it at (100, 100), D above B, C (the goal) right of B.
const char* const kMazeGlRoomIni = "[Room]\nClass=TowerMazeMG\nRoomSize=256 256\n"
                             "[Links]\nA = B\nB = A, C, D\nD = B\nC =\n";
// Four frames at 10 a second: each Update(0.1f) below moves the run on by one frame, and frame 2
// is the halfway frame.
const char* const kMazeGlRun = "[_General_]\nWidth=10\nHeight=20\n"
                         "[run]\nTexture=strip\nFrame=(Rect=0 0 10 20)\nFrame=(Rect=10 0 10 20)\n"
                         "Frame=(Rect=0 0 10 20)\nFrame=(Rect=10 0 10 20)\n"
                         "[_Play_]\nrun=(Fps=10)\n";

// The water is listed first, so the blocks are drawn over it. The stones are plain objects, so at
// a stone's place only its block or the water shows.
std::string MazeGlObjects()
{
    std::string text = "[MAZE_WATER]\nClass=rectangle\nSize=256 256\nColor=FF2040A0\nClickable=0\n";
    for (int n = 1; n <= 5; ++n)
        text += "[BLOCK" + std::to_string(n) + "]\nClass=sprite\nPosition=0 0\nClickable=0\n";
    for (const char* man : {"MAN_RUN_0", "MAN_RUN_2", "MAN_RUN_4", "MAN_RUN_6"})
        text += std::string("[") + man + "]\nClass=animation\nPosition=0 0\n";
    return text + "[A]\nClass=object\nPosition=100 180\nSize=40 40\n"
                  "[B]\nClass=object\nPosition=100 100\nSize=40 40\n"
                  "[D]\nClass=object\nPosition=100 20\nSize=40 40\n"
                  "[C]\nClass=object\nPosition=180 100\nSize=40 40\n";
}

// Only A, the start, begins visible; the maze itself shows the stones linked from the one the man
// stands on.
const char* const kMazeGlItems = "[B]\nVisible=0\n[C]\nVisible=0\n[D]\nVisible=0\n[BLOCK1]\nVisible=0\n[BLOCK2]\nVisible=0\n"
                           "[BLOCK3]\nVisible=0\n[BLOCK4]\nVisible=0\n[BLOCK5]\nVisible=0\n"
                           "[MAN_RUN_0]\nVisible=0\n[MAN_RUN_2]\nVisible=0\n[MAN_RUN_4]\nVisible=0\n"
                           "[MAN_RUN_6]\nVisible=0\n";

TEST(TowerMazeGl, BlocksLieOverTheWaterInTheirStonesFadeColour)
{
    vorn::test::OnGlServer(
        L"tower maze blocks", 256,
        [](vorn::test::GlServerRig& rig)
        {
            qe::test::GlChapterRig services(
                [](const qe::test::FileWriter& write)
                {
                    write("qe_setup.ini", "[Inventory]\nClass=Inventory\n");
                    const std::string dir = "_Locations/Village/Maze/";
                    write(dir + "room.ini", kMazeGlRoomIni);
                    write(dir + "objects.ini", MazeGlObjects());
                    write(dir + "items.ini", kMazeGlItems);
                    for (int n = 1; n <= 5; ++n)
                        write(dir + "Images/BLOCK" + std::to_string(n) + ".png",
                              vorn::test::MakePng(40, 40, std::vector<uint32_t>(40 * 40, kBlock)));
                    // A 20 x 20 picture holds the two 10 x 20 frames that kMazeGlRun cuts from it.
                    write(dir + "AdvAnims/strip.png",
                          vorn::test::MakePng(20, 20, std::vector<uint32_t>(400, 0xFF000000u)));
                    for (const char* man : {"MAN_RUN_0", "MAN_RUN_2", "MAN_RUN_4", "MAN_RUN_6"})
                        write(dir + "AdvAnims/" + man + ".anim", kMazeGlRun);
                });
            qe::CRoomResourcesMap rooms;
            const auto maze = MakeGlPuzzleRoom<CTowerMazeMG>(services, rooms, "Maze", kMazeGlRoomIni);
            // An inert maze would not run, so the checks below would fail anyway. The test reports
            // it once and stops.
            if (maze->IsInert())
            {
                rig.failures << "inert; ";
                return;
            }
            // From A to B: at the halfway frame C and D start to fade in; one frame later they are a fifth in.
            maze->OnMousePressOnItem(maze->GetItemManager()->GetItem("B", false), vorn::Point(110, 110), 0);
            // Update 1 gives frame 1, update 2 gives frame 2, where C and D appear at alpha 0, and
            // update 3 gives 255 / 5 = 51.
            for (int i = 0; i < 3; ++i)
                maze->Update(0.1f);
            auto* const d = maze->GetItemManager()->GetItem("D", false);
            if (!d->IsVisible() || d->GetColor().GetAlpha() != 51)
                rig.failures << "D not a fifth in: " << int(d->GetColor().GetAlpha()) << "; ";
            rig.Frame([&] { maze->Render(); },
                      [&]
                      {
                          rig.ExpectPixel(20, 20, kWater, "the water");
                          // (130, 200) lies inside A's 40 x 40 square at (100, 180).
                          rig.ExpectPixel(130, 200, kBlock, "the start's block");
                          rig.ExpectPixel(130, 110, kBlock, "B's block");
                          // 0x33 is 51, the alpha of D's block. D spans (100, 20) to (140, 60), so
                          // this pixel shows the block blended over the water at that alpha.
                          rig.ExpectPixel(130, 40, Over(kWater, 0x33000000u | (kBlock & 0xFFFFFFu)),
                                          "D's block a fifth in");
                          // (200, 110) lies inside C at (180, 100). It reads as pure water because
                          // no block is drawn for the goal.
                          rig.ExpectPixel(200, 110, kWater, "the goal draws no block");
                      });
        });
}

} // namespace
} // namespace game::test
