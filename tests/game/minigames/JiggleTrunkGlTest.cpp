// The trunk on the OpenGL device: while breathing, the bent grid is drawn over
// the breath picture.
#include "game/minigames/CJiggleTrunk.h"
#include "tests/engine/graphics/pictures/PictureFiles.h"
#include "tests/game/minigames/PuzzleGl.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace game::test
{
namespace
{

constexpr uint32_t kTrunkGlRoom = 0xFF101010u;
constexpr uint32_t kTop = 0xFFFF0000u;
constexpr uint32_t kBottom = 0xFF0000FFu;

// 2560 wide: the breath's amplitude is 10 pixels. The breath picture, 60 x 60
// at (100, 100), is red above its middle and blue below; its grid cells are 20.
const char* const kTrunkGlRoomIni = "[Room]\nClass=JiggleTrunk\nRoomSize=2560 256\n";
const char* const kTrunkGlObjects = "[background]\nClass=rectangle\nSize=256 256\nColor=FF101010\nClickable=0\n"
                             "[SKY]\nClass=rectangle\nSize=10 10\nColor=00000000\nClickable=0\n"
                             "[BREATH]\nClass=sprite\nImage=BREATH\nPosition=100 100\nClickable=0\n"
                             "[HAND]\nClass=rectangle\nSize=10 10\nColor=00000000\n"
                             "[HAND_MATCH]\nClass=rectangle\nSize=10 10\nColor=00000000\n"
                             "[MATCH_VIDEO]\nClass=rectangle\nSize=10 10\nColor=00000000\n"
                             "[MATCH_FLAME_VIDEO]\nClass=rectangle\nSize=10 10\nColor=00000000\n";

std::vector<uint32_t> Halves()
{
    std::vector<uint32_t> pixels(60 * 60);
    for (uint32_t y = 0; y < 60; ++y)
        for (uint32_t x = 0; x < 60; ++x)
            pixels[y * 60 + x] = y < 30 ? kTop : kBottom;
    return pixels;
}

TEST(JiggleTrunkGl, TheBreathingGridStretchesTheBands)
{
    vorn::test::OnGlServer(
        L"jiggle trunk breath", 256,
        [](vorn::test::GlServerRig& rig)
        {
            qe::test::GlChapterRig services(
                [](const qe::test::FileWriter& write)
                {
                    write("qe_setup.ini", "[Inventory]\nClass=Inventory\n");
                    write("_Locations/Village/Trunk/room.ini", kTrunkGlRoomIni);
                    write("_Locations/Village/Trunk/objects.ini", kTrunkGlObjects);
                    write("_Locations/Village/Trunk/Images/BREATH.png", vorn::test::MakePng(60, 60, Halves()));
                });
            qe::CRoomResourcesMap rooms;
            const auto trunk = MakeGlPuzzleRoom<CJiggleTrunk>(services, rooms, "Trunk", kTrunkGlRoomIni);
            if (trunk->IsInert())
            {
                rig.failures << "inert; ";
                return;
            }
            // Not breathing: only the picture.
            rig.Frame([&] { trunk->Render(); },
                      [&]
                      {
                          rig.ExpectPixel(130, 125, kTop, "the top half at rest");
                          rig.ExpectPixel(130, 135, kBottom, "the bottom half at rest");
                      });
            // Breathing (mode 0 holds the rest place, the inner nodes 10 up):
            // the bottom band is stretched up over the middle.
            trunk->JiggleBreathStart("none", 0);
            trunk->Update(0.1f);
            rig.Frame([&] { trunk->Render(); },
                      [&]
                      {
                          rig.ExpectPixel(130, 125, kBottom, "the bottom half stretched up");
                          rig.ExpectPixel(130, 105, kTop, "the top band above the inner nodes");
                          rig.ExpectPixel(130, 165, kTrunkGlRoom, "below the picture");
                      });
        });
}

} // namespace
} // namespace game::test
