// The tower scenes on the OpenGL device: the turning cloud drawn on its grid
// after the background, and the drained main liquid cut from its top.
#include "game/minigames/CTowerExt.h"
#include "game/minigames/CTowerTank.h"
#include "quest/objects/CLogicItem.h"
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

// kSky is the background rectangle's Color FF101830 written in both rooms' objects.ini, so any
// pixel where only the room shows reads kSky; kCloud and kLiquid fill the generated pictures, so
// every pixel of them reads that colour.
constexpr uint32_t kSky = 0xFF101830u;
constexpr uint32_t kCloud = 0xFFC0C8D0u;
constexpr uint32_t kLiquid = 0xFF30A040u;

TEST(TowerScenesGl, TheCloudIsDrawnOnItsGridAfterTheBackground)
{
    vorn::test::OnGlServer(
        L"tower exterior cloud", 256,
        [](vorn::test::GlServerRig& rig)
        {
            // The same room.ini text goes to disk and to MakeGlPuzzleRoom, so the loaded room and
            // the constructed one agree on class and size.
            const char* const roomIni = "[Room]\nClass=TowerExt\nRoomSize=256 256\n";
            qe::test::GlChapterRig services(
                [&](const qe::test::FileWriter& write)
                {
                    write("qe_setup.ini", "[Inventory]\nClass=Inventory\n");
                    write("_Locations/Village/Ext/room.ini", roomIni);
                    write("_Locations/Village/Ext/objects.ini",
                          "[BACKGROUND]\nClass=rectangle\nSize=256 256\nColor=FF101830\nClickable=0\n"
                          "[CLOUD_CIRCLE]\nClass=sprite\nPosition=28 40\nClickable=0\n");
                    // A solid 200 by 80 picture: any pixel of it that lands in the frame reads
                    // exactly kCloud, so one probe per area is enough.
                    write("_Locations/Village/Ext/Images/CLOUD_CIRCLE.png",
                          vorn::test::MakePng(200, 80, std::vector<uint32_t>(200 * 80, kCloud)));
                });
            qe::CRoomResourcesMap rooms;
            const auto ext = MakeGlPuzzleRoom<CTowerExt>(services, rooms, "Ext", roomIni);
            // An inert scene did not find its items, so nothing below could draw the cloud; the
            // test records a failure and returns instead of probing pixels.
            if (ext->IsInert())
            {
                rig.failures << "inert; ";
                return;
            }
            // Hidden, the sprite at 28 40 would otherwise cover y 40 to 120 and paint both sky
            // probes; with it hidden, cloud at y 80 and sky at 50 and 110 can only come from the
            // room drawing the picture on its grid.
            ext->GetItemManager()->GetItem("CLOUD_CIRCLE", false)->Hide();
            ext->RotateStart();
            // A zero step sets the turn's start pose without advancing it.
            ext->Update(0.0f);
            // At rest the ring's top edge lies 56 below the centre, its bottom edge 24 below:
            // the picture is drawn flipped and flattened between y 64 and 96.
            rig.Frame([&] { ext->Render(); },
                      [&]
                      {
                          // x 128 is the middle of the 256-wide room; y 80 lies inside the
                          // flattened band 64 to 96, while 50 and 110 lie outside it.
                          rig.ExpectPixel(128, 80, kCloud, "the cloud on its grid");
                          rig.ExpectPixel(128, 50, kSky, "the sky above the flattened ring");
                          rig.ExpectPixel(128, 110, kSky, "the sky below it");
                      });
        });
}

TEST(TowerScenesGl, TheDrainedLiquidLosesItsTopRows)
{
    vorn::test::OnGlServer(
        L"tower tank drain", 256,
        [](vorn::test::GlServerRig& rig)
        {
            const char* const roomIni = "[Room]\nClass=TowerTank\nRoomSize=256 256\n";
            qe::test::GlChapterRig services(
                [&](const qe::test::FileWriter& write)
                {
                    write("qe_setup.ini", "[Inventory]\nClass=Inventory\n");
                    write("_Locations/Village/Tank/room.ini", roomIni);
                    std::string objects = "[background]\nClass=rectangle\nSize=256 256\nColor=FF101830\n"
                                          "Clickable=0\n"
                                          "[LIQUID_MAIN]\nClass=sprite\nPosition=20 40\nClickable=0\n"
                                          "[LIQUID_N1]\nClass=sprite\nPosition=150 40\nClickable=0\n"
                                          "[LIQUID_N2]\nClass=sprite\nPosition=200 40\nClickable=0\n"
                                          "[LIQUID_N3]\nClass=sprite\nPosition=150 200\nClickable=0\n";
                    // The glows and the raven are only written so Init finds every item it needs
                    // and the scene is not inert; their small rectangles at 0 0 and 240 240 stay
                    // clear of the probes.
                    for (const char* glow : {"BULB_GLOW1", "BULB_GLOW2", "LOCK_GLOW", "DOOR_FIX_GLOW"})
                        objects += std::string("[") + glow +
                                   "]\nClass=rectangle\nPosition=0 0\nSize=4 4\nColor=FFFFFF00\n";
                    objects += "[RAVEN]\nClass=rectangle\nPosition=240 240\nSize=8 8\nColor=FF000000\n";
                    write("_Locations/Village/Tank/objects.ini", objects);
                    const auto block = [&](const char* name, uint32_t w, uint32_t h)
                    {
                        write(std::string("_Locations/Village/Tank/Images/") + name + ".png",
                              vorn::test::MakePng(w, h, std::vector<uint32_t>(size_t(w) * h, kLiquid)));
                    };
                    // The main liquid at 20 40, 100 by 120, covers x 20 to 120 and y 40 to 160
                    // when full.
                    block("LIQUID_MAIN", 100, 120);
                    block("LIQUID_N1", 20, 20);
                    block("LIQUID_N2", 20, 20);
                    block("LIQUID_N3", 20, 4);
                });
            qe::CRoomResourcesMap rooms;
            const auto tank = MakeGlPuzzleRoom<CTowerTank>(services, rooms, "Tank", roomIni);
            if (tank->IsInert())
            {
                rig.failures << "inert; ";
                return;
            }
            tank->SinkStart();
            tank->Update(1.0f); // 60 rows gone: the liquid spans 100..160
            rig.Frame([&] { tank->Render(); },
                      [&]
                      {
                          // y 80 was liquid before the drain (40 to 160) and now lies above the
                          // new top at 100; y 165 is below the bottom, which the drain does not
                          // move.
                          rig.ExpectPixel(70, 80, kSky, "drained rows show the room");
                          rig.ExpectPixel(70, 130, kLiquid, "the rest of the liquid");
                          rig.ExpectPixel(70, 165, kSky, "nothing below the bottom");
                      });
        });
}

} // namespace
} // namespace game::test
