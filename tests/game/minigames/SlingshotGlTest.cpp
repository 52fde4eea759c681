// The slingshot on the OpenGL device: a pull stretches the bands' pictures
// after the pouch.
#include "game/minigames/CSlingshot.h"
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

// The room's background colour, expected wherever no band or other item covers a pixel.
constexpr uint32_t kSlingGlRoom = 0xFF101010u;
// Both band pictures are filled with this opaque colour, so a pixel of it can only be band.
constexpr uint32_t kBand = 0xFFFF0000u;

// On 256 x 256 the aiming area is (87, 183) 112 x 26; the stone's centre is
// (125, 190); the left band 30 x 4 at (95, 180).
const char* const kSlingGlRoomIni = "[Room]\nClass=Slingshot\nRoomSize=256 256\n";
// The stone sprite's top-left (120, 185) with its 10 x 10 picture gives the centre (125, 190) that
// the press uses.
const char* const kSlingGlObjects =
    "[background]\nClass=rectangle\nSize=256 256\nColor=FF101010\nClickable=0\n"
    "[NEST]\nClass=rectangle\nPosition=150 20\nSize=40 30\nColor=FF604020\n"
    "[SIGHT]\nClass=rectangle\nPosition=120 60\nSize=10 10\nColor=FFFFFFFF\n"
    "[SLINGSHOT]\nClass=rectangle\nPosition=0 0\nSize=4 4\nColor=FF101010\n"
    "[SLINGSHOT_LEFT]\nClass=sprite\nPosition=95 180\nClickable=0\n"
    "[SLINGSHOT_RIGHT]\nClass=sprite\nPosition=130 180\nClickable=0\n"
    "[SLINGSHOT_CENTER]\nClass=rectangle\nPosition=115 188\nSize=20 6\n"
    "Color=FF0000FF\n"
    "[SLINGSHOT_STONE]\nClass=sprite\nPosition=120 185\n"
    "[N_KUSTI_PERED]\nClass=rectangle\nPosition=0 240\nSize=256 16\nColor=FF00FF00\n";

TEST(SlingshotGl, APullStretchesTheBands)
{
    vorn::test::OnGlServer(
        L"slingshot bands", 256,
        [](vorn::test::GlServerRig& rig)
        {
            qe::test::GlChapterRig services(
                [](const qe::test::FileWriter& write)
                {
                    write("qe_setup.ini", "[Inventory]\nClass=Inventory\n");
                    write("_Locations/Village/Sling/room.ini", kSlingGlRoomIni);
                    write("_Locations/Village/Sling/objects.ini", kSlingGlObjects);
                    // Each band is 30 x 4 of solid kBand, so the left band at rest covers x
                    // 95..124 and y 180..183.
                    for (const char* const band : {"SLINGSHOT_LEFT", "SLINGSHOT_RIGHT"})
                        write(std::string("_Locations/Village/Sling/Images/") + band + ".png",
                              vorn::test::MakePng(30, 4, std::vector<uint32_t>(30 * 4, kBand)));
                    write("_Locations/Village/Sling/Images/SLINGSHOT_STONE.png",
                          vorn::test::MakePng(10, 10, std::vector<uint32_t>(100, 0xFF808080u)));
                });
            qe::CRoomResourcesMap rooms;
            const auto sling = MakeGlPuzzleRoom<CSlingshot>(services, rooms, "Sling", kSlingGlRoomIni);
            // An inert room takes no pull, so the rest of the checks would only add noise; one
            // failure is recorded instead.
            if (sling->IsInert())
            {
                rig.failures << "inert; ";
                return;
            }
            // Each side of the aiming area truncated: 87.5, 183.3, 112.5, 26.7.
            if (sling->GetAimArea() != vorn::Rect(87, 183, 112, 26))
                rig.failures << "aim area not truncated; ";
            // The slingshot takes no press on its stone until it is started.
            sling->Start();
            rig.Frame([&] { sling->Render(); },
                      [&]
                      {
                          // (110, 181) lies inside the left band's 30 x 4 rectangle at rest.
                          rig.ExpectPixel(110, 181, kBand, "the left band at rest");
                          // This pixel is checked again after the pull to show that the band has
                          // moved over it.
                          rig.ExpectPixel(85, 190, kSlingGlRoom, "below the band at rest");
                      });
            qe::CLogicItem* const stone = sling->GetItemManager()->GetItem("SLINGSHOT_STONE", false);
            // The press falls on the stone's centre, so the pull below moves it by the pointer's
            // offset.
            sling->OnMousePressOnItem(stone, vorn::Point(125, 190), 0);
            // The pointer moves by (-30, 10) and stays inside the aiming area, so both axes
            // follow.
            sling->OnMouseUpdate(vorn::Point(95, 200));
            // Moving the stone's top-left (120, 185) by (-30, 10) gives (90, 195).
            if (!sling->IsAiming() || stone->GetPosition() != vorn::aVector2(90, 195))
                rig.failures << "not pulled; ";
            // The lower edge of the left band now runs from (65, 194) to (95, 194).
            rig.Frame([&] { sling->Render(); },
                      [&]
                      {
                          // Only the lower nodes move, so the band becomes a slanted quad; at y
                          // 190 its left edge is near x 74, which puts x 85 inside it.
                          rig.ExpectPixel(85, 190, kBand, "the left band stretched down and left");
                          // The upper nodes keep their rest offsets, so the top row still covers x
                          // 95..124.
                          rig.ExpectPixel(120, 181, kBand, "the left band's upper edge stays");
                          // At x 60 the pixel is left of the slanted edge, even at the lower
                          // corner's x of 65.
                          rig.ExpectPixel(60, 190, kSlingGlRoom, "left of the stretched band");
                      });
        });
}

} // namespace
} // namespace game::test
