// A chapter with the game's rooms and show effects on the OpenGL device: the
// room fades in from black, a close-up grows out of the mouse into its place
// in its frame and shrinks back.
#include "engine/graphics/resources/aResManager.h"
#include "game/app/CCloseupEffect.h"
#include "game/app/CGameRoom.h"
#include "game/app/CRoomShow.h"
#include "tests/engine/graphics/GlServerRig.h"
#include "tests/engine/graphics/pictures/PictureFiles.h"
#include "tests/quest/world/ChapterFixture.h"
#include "tests/support/ClassesUpToGame.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

namespace game::test
{
namespace
{

using qe::CChapterBase;
using qe::test::FileWriter;
using qe::test::GlChapterRig;

constexpr uint32_t kHallColor = 0xFF8040C0u;
constexpr uint32_t kBoxColor = 0xFF20C040u;
// The frame pieces, 8 x 8 each, in piece order.
constexpr uint32_t kPieceColors[CloseupFrame::PieceCount] = {
    0xFFFF0000u, 0xFF00FF00u, 0xFF0000FFu, 0xFFFFFF00u, 0xFFFF00FFu, 0xFF00FFFFu, 0xFFFFFFFFu, 0xFF808080u};
constexpr int kPiece = 8;
// A 4:3 close-up on the 256 x 256 screen: 160 x 120, its own x 48, opened 68
// below the top.
constexpr int kBoxX = 48;
constexpr int kBoxY = 68;

std::string Background(const int w, const int h, const uint32_t color)
{
    char hex[9];
    std::snprintf(hex, sizeof hex, "%08X", color);
    return "[background]\nClass=rectangle\nPosition=0 0\nSize=" + std::to_string(w) + " " +
           std::to_string(h) + "\nClickable=0\nColor=" + hex + "\n";
}

void WriteShowChapter(const FileWriter& write)
{
    write("qe_setup.ini", "[Inventory]\nClass=Inventory\n[Room]\nRoomShowEffect=RoomShow\n"
                          "CloseupShowEffect=CloseupEffect\n");
    write("_Chapters/show/_rooms.list", "Hall\r\nBox\r\n");
    write("_Locations/Village/Hall/room.ini", "[Room]\nClass=GameRoom\n");
    write("_Locations/Village/Hall/objects.ini", Background(256, 256, kHallColor));
    write("_Locations/Village/Box/room.ini", "[Room]\nClass=GameRoom\nRoomSize=160 120\n");
    write("_Locations/Village/Box/objects.ini", Background(160, 120, kBoxColor));
    for (int32_t i = 0; i < CloseupFrame::PieceCount; ++i)
        write(std::string("GamePanel/") + CloseupFrame::kPieceNames[i] + ".png",
              vorn::test::MakePng(kPiece, kPiece, std::vector<uint32_t>(kPiece * kPiece, kPieceColors[i])));
}

// Each channel scaled by level / 255, as a black veil of alpha 255 - level leaves it.
uint32_t Darkened(const uint32_t color, const uint32_t level)
{
    uint32_t out = 0xFF000000u;
    for (const int shift : {0, 8, 16})
        out |= (((color >> shift) & 0xFFu) * level / 255u) << shift;
    return out;
}

TEST(ShowEffectsGl, TheRoomFadesInAndACloseupGrowsFromTheMouseIntoItsFrame)
{
    vorn::test::OnGlServer(
        L"game show effects", 256,
        [](vorn::test::GlServerRig& rig)
        {
            GlChapterRig services(&WriteShowChapter);
            vorn::test::RegisterClassesUpToGame();
            services.resources.AddDirToTask<vorn::Sprite>(vorn::aFileSystem::aPath(L"gamedata:GamePanel"),
                                                          "GamePanel", nullptr, nullptr, false, false);
            services.resources.LoadTasks(vorn::LOAD_MODE_AT_ONCE);
            CChapterBase chapter;
            if (!services.setupLoaded ||
                !chapter.OneTimeInit("show", vorn::aFileSystem::aPath(L"gamedata:_Chapters\\show"),
                                     &services.global) ||
                !qe::test::StartAndLoad(chapter, {"Hall", "Box"}))
            {
                rig.failures << "chapter not started; ";
                return;
            }
            const auto updateUntil = [&](const int32_t top)
            {
                for (int frame = 0; frame < 100 && chapter.GetTopState() != top; ++frame)
                    chapter.Update(1.0f / 60);
                if (chapter.GetTopState() != top)
                    rig.failures << "top " << chapter.GetTopState() << " instead of " << top << "; ";
            };

            // The hall comes out of black: half-way, half its colour.
            services.Mouse(40, 200, false);
            if (!chapter.JumpRoom("Hall"))
                rig.failures << "no jump; ";
            updateUntil(CChapterBase::CS_Showing);
            if (dynamic_cast<CRoomShow*>(chapter.GetShowEffect().get()) == nullptr)
                rig.failures << "not shown by RoomShow; ";
            chapter.Update(1.0f / 6);
            rig.Frame([&] { chapter.Render(); },
                      [&] { rig.ExpectPixel(128, 128, Darkened(kHallColor, 128), "hall half-way"); });
            updateUntil(CChapterBase::CS_Work);
            rig.Frame([&] { chapter.Render(); },
                      [&] { rig.ExpectPixel(128, 128, kHallColor, "hall shown"); });

            // A click's close-up starts at a tenth of its size at the mouse.
            if (!chapter.JumpCloseup("Box"))
                rig.failures << "no close-up; ";
            updateUntil(CChapterBase::CS_Showing);
            const auto box = std::dynamic_pointer_cast<CGameRoom>(chapter.GetCurrentRoom());
            if (!box || dynamic_cast<CCloseupEffect*>(chapter.GetShowEffect().get()) == nullptr)
            {
                rig.failures << "no game close-up; ";
                return;
            }
            if (std::fabs(box->GetZoom().x - 0.1f) > 1e-5f || box->GetCloseupOrigin().x != 40.0f ||
                box->GetCloseupOrigin().y != 200.0f)
                rig.failures << "not a tenth at the mouse: zoom " << box->GetZoom().x << ", origin "
                             << box->GetCloseupOrigin().x << ", " << box->GetCloseupOrigin().y << "; ";
            // 0.27 s later it stands at its x, 68 from the top, in its frame.
            for (int frame = 0; frame < 17; ++frame)
                chapter.Update(1.0f / 60);
            updateUntil(CChapterBase::CS_Work);
            if (box->GetPosition().x != kBoxX || box->GetPosition().y != kBoxY)
                rig.failures << "opened at " << box->GetPosition().x << ", " << box->GetPosition().y << "; ";
            const int left = kBoxX - kPiece;
            const int top = kBoxY - kPiece;
            const int right = kBoxX + 160 + kPiece;
            const int bottom = kBoxY + 120 + kPiece;
            rig.Frame(
                [&] { chapter.Render(); },
                [&]
                {
                    rig.ExpectPixel(kBoxX + 80, kBoxY + 60, kBoxColor, "close-up centre");
                    rig.ExpectPixel(kBoxX + 10, kBoxY + 10, kBoxColor, "close-up top left inside");
                    rig.ExpectPixel(left + 1, top + 1, kPieceColors[CloseupFrame::LeftTop], "left top");
                    rig.ExpectPixel(right - 2, top + 1, kPieceColors[CloseupFrame::RightTop], "right top");
                    rig.ExpectPixel(left + 1, bottom - 2, kPieceColors[CloseupFrame::LeftBottom],
                                    "left bottom");
                    rig.ExpectPixel(right - 2, bottom - 2, kPieceColors[CloseupFrame::RightBottom],
                                    "right bottom");
                    rig.ExpectPixel(left + 4, kBoxY + 60, kPieceColors[CloseupFrame::Left], "left edge");
                    rig.ExpectPixel(right - 6, kBoxY + 60, kPieceColors[CloseupFrame::Right], "right edge");
                    rig.ExpectPixel(kBoxX + 80, top + 4, kPieceColors[CloseupFrame::Top], "top edge");
                    rig.ExpectPixel(kBoxX + 80, bottom - 6, kPieceColors[CloseupFrame::Bottom],
                                    "bottom edge");
                    // The hall behind under the close-up shade.
                    rig.ExpectPixel(10, 250, Darkened(kHallColor, 255 - 0xA0), "hall behind");
                });

            // It closes back to the mouse and comes back whole for its next opening.
            if (!chapter.ExitCloseup())
                rig.failures << "no exit; ";
            chapter.Update(0.15f);
            const float half = box->GetZoom().x;
            const float centreX = box->GetPosition().x + 160 * half / 2;
            if (!(half < 0.6f && half > 0.4f) || !(centreX < 128 && centreX > 40))
                rig.failures << "closing at zoom " << half << ", centre x " << centreX << "; ";
            updateUntil(CChapterBase::CS_Work);
            if (chapter.GetCurrentRoom()->GetName() != "Hall" || box->GetZoom().x != 1.0f ||
                box->GetAlpha() != 1.0f || box->GetPosition().x != kBoxX || box->GetPosition().y != kBoxY)
                rig.failures << "close-up not given back whole; ";
            rig.Frame([&] { chapter.Render(); },
                      [&] { rig.ExpectPixel(128, 128, kHallColor, "hall again"); });
        });
}

} // namespace
} // namespace game::test
