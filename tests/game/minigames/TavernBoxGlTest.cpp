// The tavern box on the OpenGL device: a turning reel's symbols show only
// inside its window; the bundled room is solved by the mouse.
#include "engine/core/aRandom.h"
#include "game/minigames/CTavernBoxMG.h"
#include "quest/objects/CLogicItemManager.h"
#include "tests/engine/graphics/pictures/PictureFiles.h"
#include "tests/game/minigames/DemoPuzzlePlays.h"
#include "tests/game/minigames/PuzzleGl.h"
#include "tools/demodata/DemoTavernBox.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace game::test
{
namespace
{

constexpr uint32_t kTavernRoom = 0xFF101010u;
constexpr uint32_t kSymbols[5] = {0xFFFF0000u, 0xFF00FF00u, 0xFF0000FFu, 0xFFFFFF00u, 0xFF00FFFFu};

// Reel 0 at x 20: a window 40 high at y 100, symbols of 30 at y 105; reels 40 apart.
const char* const kTavernRoomIni = "[Room]\nClass=TavernBoxMG\nRoomSize=256 256\n"
                             "[Main]\nSpeed=40\nSpace=320\nSymbols=1, 1, 1, 1, 1\n";

std::string TavernGlObjects()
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
                    write("_Locations/Village/Box/room.ini", kTavernRoomIni);
                    write("_Locations/Village/Box/objects.ini", TavernGlObjects());
                    write("_Locations/Village/Box/Images/REEL_BACK.png",
                          vorn::test::MakePng(30, 60, std::vector<uint32_t>(30 * 60, 0xFF808080u)));
                });
            qe::CRoomResourcesMap rooms;
            const auto box = MakeGlPuzzleRoom<CTavernBoxMG>(services, rooms, "Box", kTavernRoomIni);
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
                          rig.ExpectPixel(35, 90, kTavernRoom, "the old symbol above the window");
                          rig.ExpectPixel(35, 110, kSymbols[old], "the old symbol in the window");
                          rig.ExpectPixel(35, 130, kSymbols[(old + 1) % 5], "the new symbol in the window");
                          rig.ExpectPixel(35, 145, kTavernRoom, "the new symbol below the window");
                          rig.ExpectPixel(75, 120, kSymbols[box->GetRolls()[1].index],
                                          "the next reel at rest");
                      });
        });
}

// The bundled box: the room's colour, the symbols' colours and, in each symbol,
// a column through its shape from 36 to 44 pixels down (the ring's lies right
// of its hole); reel i's window is 80 x 100 at (300 + 104 i, 300), its symbol
// at rest 10 below the window's top.
constexpr uint32_t kTavernDemoRoom = 0xFF281C14u;
// The box's wooden frame over the windows' top edge: a symbol turned above its
// window is hidden under it.
constexpr uint32_t kTavernDemoFrame = 0xFF5A3A22u;
constexpr uint32_t kDemoSymbols[5] = {0xFFE04040u, 0xFF40C040u, 0xFF4060E0u, 0xFFE0C040u, 0xFFC040C0u};
constexpr int32_t kDemoProbeX[5] = {40, 40, 40, 65, 40};
int32_t DemoReelX(const int32_t reel)
{
    return 300 + 104 * reel;
}
// A symbol under the window's shadow and light.
uint32_t DemoShown(const int32_t symbol)
{
    return Over(Over(kDemoSymbols[symbol], 0x30000000u), 0x18FFFFFFu);
}

// The bundled room played by the same clicks as on the recording device. Half
// way through the last turn the other reels show their targets and the last
// one its old and its target symbol cut by the window; when it ends the reels
// vanish.
TEST(TavernBoxGl, TheDemoRoomIsSolvedByTheMouse)
{
    vorn::test::OnGlServer(
        L"tavern box play", 1024,
        [](vorn::test::GlServerRig& rig)
        {
            PuzzleSound sound;
            qe::test::GlChapterRig services([](const qe::test::FileWriter& write)
                                            { write("qe_setup.ini", "[Inventory]\nClass=Inventory\n"); },
                                            1024, 768);
            qe::CRoomResourcesMap rooms;
            vorn::SeedRandom(kTavernDemoSeed);
            const auto box = MakeGlDemoPuzzleRoom<CTavernBoxMG>(
                services, rooms, "TavernBox", &vorn::tools::MakeTavernBoxData, rig.failures);
            if (!box)
                return;
            CountWins(*box);
            std::vector<int32_t> turns = TavernDemoTurns(*box);
            const int32_t last = turns.back();
            turns.pop_back();
            PlayTavernTurns(services.devices, services.input, *box, turns, rig.failures);
            ClickTavernReel(services.devices, services.input, *box, last, rig.failures);
            for (int frame = 0; frame < 5; ++frame)
                box->Update(0.05f);
            if (box->GetSpin() != 50.0f)
                rig.failures << "not half way: " << box->GetSpin() << "; ";
            const int32_t old = (last + 4) % 5;
            rig.Frame([&] { box->Render(); },
                      [&]
                      {
                          for (int32_t reel = 0; reel < 5; ++reel)
                              if (reel != last)
                                  rig.ExpectPixel(DemoReelX(reel) + kDemoProbeX[reel], 350, DemoShown(reel),
                                                  "reel " + std::to_string(reel) + " at its target");
                          const int32_t oldX = DemoReelX(last) + kDemoProbeX[old];
                          const int32_t newX = DemoReelX(last) + kDemoProbeX[last];
                          rig.ExpectPixel(oldX, 296, kTavernDemoFrame, "the old symbol above the window");
                          rig.ExpectPixel(oldX, 306, DemoShown(old), "the old symbol in the window");
                          rig.ExpectPixel(newX, 396, DemoShown(last), "the target symbol in the window");
                          rig.ExpectPixel(newX, 404, kTavernDemoRoom, "the target symbol below the window");
                      });
            FinishTavernTurn(*box, rig.failures);
            ExpectTavernSolved(services.devices, services.input, *box, rig.failures);
            rig.Frame([&] { box->Render(); },
                      [&]
                      {
                          for (int32_t reel = 0; reel < 5; ++reel)
                          {
                              const int32_t x = DemoReelX(reel) + kDemoProbeX[reel];
                              rig.ExpectPixel(x, 350, kTavernDemoRoom, "reel " + std::to_string(reel) + " gone");
                              rig.ExpectPixel(x, 435, kTavernDemoRoom, "button " + std::to_string(reel) + " gone");
                          }
                      });
        });
}

} // namespace
} // namespace game::test
