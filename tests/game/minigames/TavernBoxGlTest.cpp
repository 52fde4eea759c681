// The tavern box on the OpenGL device: a turning reel's symbols show only
// inside its window.
#include "game/minigames/CTavernBoxMG.h"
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

constexpr uint32_t kRoom = 0xFF101010u;
constexpr uint32_t kSymbols[5] = {0xFFFF0000u, 0xFF00FF00u, 0xFF0000FFu, 0xFFFFFF00u, 0xFF00FFFFu};

// Reel 0 at x 20: a window 40 high at y 100, symbols of 30 at y 105; reels 40 apart.
const char* const kRoomIni = "[Room]\nClass=TavernBoxMG\nRoomSize=256 256\n"
                             "[Main]\nSpeed=40\nSpace=320\nSymbols=1, 1, 1, 1, 1\n";

std::string Objects()
{
    std::string text = "[background]\nClass=rectangle\nSize=256 256\nColor=FF101010\nClickable=0\n"
                       "[REEL_BACK]\nClass=tiled_sprite\nPosition=20 0\nClickable=0\n";
    char colour[9];
    for (int k = 0; k < 5; ++k)
    {
        std::snprintf(colour, sizeof colour, "%08X", kSymbols[k]);
        text += "[SYM" + std::to_string(k + 1) +
                "]\nClass=rectangle\nPosition=20 105\nSize=30 30\nColor=" + colour + "\n";
    }
    return text + "[REEL_SHADOW]\nClass=rectangle\nPosition=20 100\nSize=30 40\nColor=00000000\nClickable=0\n"
                  "[REEL_LIGHT]\nClass=rectangle\nPosition=20 100\nSize=30 40\nColor=00000000\nClickable=0\n"
                  "[BUTTON]\nClass=rectangle\nPosition=20 150\nSize=30 15\nColor=FF202020\n";
}

TEST(TavernBoxGl, ATurningReelIsClippedToItsWindow)
{
    vorn::test::OnGlServer(
        L"tavern box reel", 256,
        [](vorn::test::GlServerRig& rig)
        {
            qe::test::GlChapterRig services(
                [](const qe::test::FileWriter& write)
                {
                    write("qe_setup.ini", "[Inventory]\nClass=Inventory\n");
                    write("_Locations/Village/Box/room.ini", kRoomIni);
                    write("_Locations/Village/Box/objects.ini", Objects());
                    write("_Locations/Village/Box/Images/REEL_BACK.png",
                          vorn::test::MakePng(30, 60, std::vector<uint32_t>(30 * 60, 0xFF808080u)));
                });
            qe::CRoomResourcesMap rooms;
            const auto box = MakeGlPuzzleRoom<CTavernBoxMG>(services, rooms, "Box", kRoomIni);
            if (box->IsInert())
            {
                rig.failures << "inert; ";
                return;
            }
            box->Start();
            const int32_t old = box->GetRolls()[0].index;
            box->OnMouseClickOnItem(box->GetItemManager()->GetItem("BUTTON", false), vorn::Point(30, 155), 0);
            box->Update(0.5f); // half the window: the old symbol at 85-115, the new one at 125-155
            if (!box->IsSpinning() || box->GetSpin() != 20.0f)
                rig.failures << "not half way; ";
            rig.Frame([&] { box->Render(); },
                      [&]
                      {
                          rig.ExpectPixel(35, 90, kRoom, "the old symbol above the window");
                          rig.ExpectPixel(35, 110, kSymbols[old], "the old symbol in the window");
                          rig.ExpectPixel(35, 130, kSymbols[(old + 1) % 5], "the new symbol in the window");
                          rig.ExpectPixel(35, 145, kRoom, "the new symbol below the window");
                          rig.ExpectPixel(75, 120, kSymbols[box->GetRolls()[1].index],
                                          "the next reel at rest");
                      });
        });
}

} // namespace
} // namespace game::test
