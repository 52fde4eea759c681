// The hut cabinet on the OpenGL device: the grid overlay shows while M is
// held; the bundled room is solved by the mouse.
#include "game/minigames/CHutCabinetMG.h"
#include "platform/input/KeyCodes.h"
#include "tests/game/minigames/DemoPuzzlePlays.h"
#include "tests/game/minigames/PuzzleGl.h"
#include "tools/demodata/DemoHutCabinet.h"

#include <gtest/gtest.h>

namespace game::test
{
namespace
{

// The floor matches the background rectangle's Color in objects.ini, so every pixel the overlay
// leaves bare must read exactly this value.
constexpr uint32_t kFloor = 0xFF404040u;
// Figure A's colour matches Color_A in kRoomIni and FIGURE_A's Color, so the figure's rectangle
// and its overlay cell share one colour.
constexpr uint32_t kFigureA = 0xFFFF0000u;
// The bundled room's colours.
constexpr uint32_t kDemoRoom = 0xFF3A2A1Cu;
// Expected pixels at cell centres in the bundled room, checked after the demo play.
constexpr uint32_t kDemoChest = 0xFF6A4A2Au;
constexpr uint32_t kDemoFigureA = 0xFFD05030u;
constexpr uint32_t kDemoFigureB = 0xFF3070D0u;

// A chest of 3 x 6 cells of 32 at (16, 16), the wall at column 1, row 2.
const char* const kRoomIni =
    "[Room]\nClass=HutCabinetMG\nRoomSize=256 256\n"
    "[Puzzle]\nScrCoord=16 16\nScrBlockSize=32 32\nChestSize=3 6\n"
    "[MapRoute]\n0=+++\n1=+++\n2=+#+\n3=+++\n4=+++\n5=+++\n"
    "[ObjectsMap]\nID=A, B\nColor_A=FFFF0000\n0=B..\n1=B..\n2=...\n3=A..\n4=...\n5=...\n";

// Chest cells are 32 pixels from (16, 16): column 1 covers x 48-80 and row 2 covers y 80-112, so
// (64, 96) is the wall's centre. (90, 200) lies in the open cell at column 2, row 5, and (200,
// 200) lies past the chest's right edge at x 112.
TEST(HutCabinetGl, TheGridOverlayShowsWhileMIsHeld)
{
    vorn::test::OnGlServer(
        L"hut cabinet overlay", 256,
        [](vorn::test::GlServerRig& rig)
        {
            qe::test::GlChapterRig services(
                [](const qe::test::FileWriter& write)
                {
                    write("qe_setup.ini", "[Inventory]\nClass=Inventory\n");
                    write("_Locations/Village/Hut/room.ini", kRoomIni);
                    write("_Locations/Village/Hut/objects.ini",
                          "[background]\nClass=rectangle\nSize=256 256\nColor=FF404040\nClickable=0\n"
                          "[FIGURE_A]\nClass=rectangle\nPosition=16 112\nSize=32 32\nColor=FFFF0000\n"
                          "[FIGURE_B]\nClass=rectangle\nPosition=16 16\nSize=32 64\nColor=FF0000FF\n");
                });
            qe::CRoomResourcesMap rooms;
            const auto hut = MakeGlPuzzleRoom<CHutCabinetMG>(services, rooms, "Hut", kRoomIni);
            // An inert room draws no overlay, so every pixel check would fail; one failure line is
            // written instead.
            if (hut->IsInert())
            {
                rig.failures << "inert; ";
                return;
            }
            // An open cell shows the chest's translucent green laid over the floor; the wall adds
            // white at alpha 0x50 on top of that.
            const uint32_t open = Over(kFloor, 0x2000FF00u);
            rig.Frame([&] { hut->Render(); },
                      [&]
                      {
                          // Without M the overlay draws nothing, so the wall and the open cell
                          // both show bare floor.
                          rig.ExpectPixel(64, 96, kFloor, "the wall without M");
                          rig.ExpectPixel(90, 200, kFloor, "an open cell without M");
                      });
            // The held M must be pushed before input.Update reads it, or the next Render would
            // still see no key.
            vorn::platform::HeadlessInputSystem::Frame held;
            held.keys = {vorn::platform::Key::M};
            services.devices.Push(held);
            services.input.Update();
            rig.Frame(
                [&] { hut->Render(); },
                [&]
                {
                    rig.ExpectPixel(64, 96, Over(open, 0x50FFFFFFu), "the wall");
                    rig.ExpectPixel(90, 200, open, "an open cell");
                    // Figure B has no Color_B, so its overlay cells are white at half alpha, laid
                    // over its blue rectangle.
                    rig.ExpectPixel(32, 128, Over(Over(kFigureA, 0x2000FF00u), 0x7FFF0000u), "figure A");
                    rig.ExpectPixel(32, 40, Over(Over(0xFF0000FFu, 0x2000FF00u), 0x7FFFFFFFu), "figure B");
                    rig.ExpectPixel(200, 200, kFloor, "outside the chest");
                });
        });
}

// The bundled room played by the same moves as on the recording device; at the
// end figure A lies in its last cell, two to the right of where it started.
TEST(HutCabinetGl, TheDemoRoomIsSolvedByTheMouse)
{
    vorn::test::OnGlServer(
        L"hut cabinet play", 1024,
        [](vorn::test::GlServerRig& rig)
        {
            PuzzleSound sound;
            qe::test::GlChapterRig services([](const qe::test::FileWriter& write)
                                            { write("qe_setup.ini", "[Inventory]\nClass=Inventory\n"); },
                                            1024, 768);
            qe::CRoomResourcesMap rooms;
            const auto hut = MakeGlDemoPuzzleRoom<CHutCabinetMG>(
                services, rooms, "HutCabinet", &vorn::tools::MakeHutCabinetData, rig.failures);
            // Without a room there is nothing to play or draw.
            if (!hut)
                return;
            // CountWins must wrap OnPuzzleWin before the play, because PlayHutDemo ends by
            // checking the count.
            CountWins(*hut);
            PlayHutDemo(services.devices, services.input, *hut, rig.failures);
            rig.Frame([&] { hut->Render(); },
                      [&]
                      {
                          // The demo leaves A's left edge at 544, so 544 + 32 = 576 is its cell's
                          // centre; row 3 starts at 160 + 3 * 64 = 352, giving y = 384.
                          rig.ExpectPixel(576, 384, kDemoFigureA, "figure A in its last cell");
                          // 416 + 32 = 448 is the centre of A's start cell, and 480 + 32 = 512 is
                          // the centre of the cell it crossed.
                          rig.ExpectPixel(448, 384, kDemoChest, "the cell it left");
                          rig.ExpectPixel(512, 384, kDemoChest, "the cell it passed");
                          rig.ExpectPixel(448, 224, kDemoFigureB, "figure B where it was");
                          // Below the way out in the top-left corner.
                          rig.ExpectPixel(50, 400, kDemoRoom, "the room around the chest");
                      });
        });
}

} // namespace
} // namespace game::test
