// A chapter with the game's rooms and show effects on the OpenGL device: the
// room fades in from black, a close-up grows out of the mouse into its place
// in its frame and shrinks back.
#include "engine/graphics/resources/aResManager.h"
#include "game/app/CCloseupEffect.h"
#include "game/app/CGameRoom.h"
#include "game/app/CRoomShow.h"
#include "tests/engine/graphics/GlServerRig.h"
#include "tests/engine/graphics/GraphicsFixture.h"
#include "tests/engine/graphics/pictures/PictureFiles.h"
#include "tests/quest/world/ChapterFixture.h"
#include "tests/support/ClassesUpToGame.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

namespace game::test
{
namespace
{

using qe::CChapterBase;
using qe::test::FileWriter;
using qe::test::GlChapterRig;
using vorn::platform::gfx::HeadlessCall;
using vorn::platform::gfx::HeadlessOp;

// Opaque ARGB colours. Background writes them as eight hex digits, and the headless test finds the
// same text in the recorded vertex colours, e.g. FF8040C0.
constexpr uint32_t kHallColor = 0xFF8040C0u;
constexpr uint32_t kBoxColor = 0xFF20C040u;
// The frame pieces, 8 x 8 each, in piece order.
constexpr uint32_t kPieceColors[CloseupFrame::PieceCount] = {
    0xFFFF0000u, 0xFF00FF00u, 0xFF0000FFu, 0xFFFFFF00u, 0xFFFF00FFu, 0xFF00FFFFu, 0xFFFFFFFFu, 0xFF808080u};
// Each frame piece is 8 x 8, so the frame reaches 8 pixels beyond the 160 x 120 close-up on every
// side.
constexpr int kPiece = 8;
// A 4:3 close-up on the 256 x 256 screen: 160 x 120, its own x 48, opened 68
// below the top.
constexpr int kBoxX = 48;
// kBoxX is (256 - 160) / 2, where the close-up centres on the 256 wide screen. On 1024 wide it is
// 432, which the headless test works out itself.
constexpr int kBoxY = 68;

std::string Background(const int w, const int h, const uint32_t color)
{
    // Eight hex digits plus the terminating null.
    char hex[9];
    std::snprintf(hex, sizeof hex, "%08X", color);
    return "[background]\nClass=rectangle\nPosition=0 0\nSize=" + std::to_string(w) + " " +
           std::to_string(h) + "\nClickable=0\nColor=" + hex + "\n";
}

// The hall fills a screen of w x h; the close-up is 160 x 120.
void WriteShowChapter(const FileWriter& write, const int w, const int h)
{
    // Rooms are shown by RoomShow and close-ups by CloseupEffect; PlayShowChapter checks that
    // these classes are the effects actually used.
    write("qe_setup.ini", "[Inventory]\nClass=Inventory\n[Room]\nRoomShowEffect=RoomShow\n"
                          "CloseupShowEffect=CloseupEffect\n");
    // Both rooms are listed with CRLF, and StartAndLoad is asked to load them by these names.
    write("_Chapters/show/_rooms.list", "Hall\r\nBox\r\n");
    write("_Locations/Village/Hall/room.ini", "[Room]\nClass=GameRoom\n");
    write("_Locations/Village/Hall/objects.ini", Background(w, h, kHallColor));
    // The Box room's size matches the 160 x 120 that the checks use for the close-up's width and
    // centre.
    write("_Locations/Village/Box/room.ini", "[Room]\nClass=GameRoom\nRoomSize=160 120\n");
    write("_Locations/Village/Box/objects.ini", Background(160, 120, kBoxColor));
    // Each frame piece is a solid 8 x 8 PNG under its CloseupFrame name in GamePanel, the folder
    // PlayShowChapter loads sprites from.
    for (int32_t i = 0; i < CloseupFrame::PieceCount; ++i)
        write(std::string("GamePanel/") + CloseupFrame::kPieceNames[i] + ".png",
              vorn::test::MakePng(kPiece, kPiece, std::vector<uint32_t>(kPiece * kPiece, kPieceColors[i])));
}

// The moments the players would look at.
enum class ShowMoment
{
    HallHalfWay,
    HallShown,
    CloseupOpened,
    HallAgain,
};

// Plays the chapter on a screen whose width is screenWidth: a jump to the hall,
// then the close-up opened with the mouse at (40, 200) and closed again. look
// draws and checks each moment; what the rooms do is checked here.
void PlayShowChapter(GlChapterRig& services, const float screenWidth, std::ostream& failures,
                     const std::function<void(ShowMoment, CChapterBase&)>& look)
{
    // Classes are registered before the chapter starts, so the classes named in the ini files can
    // be made.
    vorn::test::RegisterClassesUpToGame();
    // The GamePanel sprites are loaded at once, so the frame pieces exist before the close-up
    // opens.
    services.resources.AddDirToTask<vorn::Sprite>(vorn::aFileSystem::aPath(L"gamedata:GamePanel"),
                                                  "GamePanel", nullptr, nullptr, false, false);
    services.resources.LoadTasks(vorn::LOAD_MODE_AT_ONCE);
    CChapterBase chapter;
    // Any failure here is recorded and look is never called, so none of the moments are checked.
    if (!services.setupLoaded ||
        !chapter.OneTimeInit("show", vorn::aFileSystem::aPath(L"gamedata:_Chapters\\show"),
                             &services.global) ||
        !qe::test::StartAndLoad(chapter, {"Hall", "Box"}))
    {
        failures << "chapter not started; ";
        return;
    }
    // Steps the chapter at 60 frames a second until its top state is top, for at most 100 frames
    // (about 1.67 s). A state that is still different is recorded, not fatal.
    const auto updateUntil = [&](const int32_t top)
    {
        for (int frame = 0; frame < 100 && chapter.GetTopState() != top; ++frame)
            chapter.Update(1.0f / 60);
        if (chapter.GetTopState() != top)
            failures << "top " << chapter.GetTopState() << " instead of " << top << "; ";
    };

    // The hall comes out of black.
    services.Mouse(40, 200, false);
    if (!chapter.JumpRoom("Hall"))
        failures << "no jump; ";
    updateUntil(CChapterBase::CS_Showing);
    if (dynamic_cast<CRoomShow*>(chapter.GetShowEffect().get()) == nullptr)
        failures << "not shown by RoomShow; ";
    // A sixth of a second into the showing. The GL test expects the hall at level 128 of 255 here,
    // and the headless test a black veil of alpha 0x7F, which is 255 - 128.
    chapter.Update(1.0f / 6);
    look(ShowMoment::HallHalfWay, chapter);
    updateUntil(CChapterBase::CS_Work);
    look(ShowMoment::HallShown, chapter);

    // A click's close-up starts at a tenth of its size at the mouse.
    if (!chapter.JumpCloseup("Box"))
        failures << "no close-up; ";
    updateUntil(CChapterBase::CS_Showing);
    // The room just opened should be the close-up; nothing below can be checked without it, hence
    // the return.
    const auto box = std::dynamic_pointer_cast<CGameRoom>(chapter.GetCurrentRoom());
    if (!box || dynamic_cast<CCloseupEffect*>(chapter.GetShowEffect().get()) == nullptr)
    {
        failures << "no game close-up; ";
        return;
    }
    if (std::fabs(box->GetZoom().x - 0.1f) > 1e-5f || box->GetCloseupOrigin().x != 40.0f ||
        box->GetCloseupOrigin().y != 200.0f)
        failures << "not a tenth at the mouse: zoom " << box->GetZoom().x << ", origin "
                 << box->GetCloseupOrigin().x << ", " << box->GetCloseupOrigin().y << "; ";
    // 0.27 s later it stands at its own x, 68 from the top.
    for (int frame = 0; frame < 17; ++frame)
        chapter.Update(1.0f / 60);
    updateUntil(CChapterBase::CS_Work);
    // The close-up is centred horizontally: 48 on 256, 432 on 1024. Its y is always 68.
    const float boxX = (screenWidth - 160) / 2;
    if (box->GetPosition().x != boxX || box->GetPosition().y != kBoxY)
        failures << "opened at " << box->GetPosition().x << ", " << box->GetPosition().y << "; ";
    look(ShowMoment::CloseupOpened, chapter);

    // It closes back towards the mouse and comes back whole for its next opening.
    if (!chapter.ExitCloseup())
        failures << "no exit; ";
    // At 0.15 s into the closing, zoom should lie between 0.4 and 0.6. The box's centre, x + 80 ×
    // zoom, should lie between the mouse's 40 and the opened centre boxX + 80, so it is moving
    // back towards the mouse.
    chapter.Update(0.15f);
    const float half = box->GetZoom().x;
    const float centreX = box->GetPosition().x + 160 * half / 2;
    if (!(half < 0.6f && half > 0.4f) || !(centreX < boxX + 80 && centreX > 40))
        failures << "closing at zoom " << half << ", centre x " << centreX << "; ";
    updateUntil(CChapterBase::CS_Work);
    // After closing, the hall is current again and the box room's zoom, alpha and position are
    // back at their opened values, ready for its next opening.
    if (chapter.GetCurrentRoom()->GetName() != "Hall" || box->GetZoom().x != 1.0f ||
        box->GetAlpha() != 1.0f || box->GetPosition().x != boxX || box->GetPosition().y != kBoxY)
        failures << "close-up not given back whole; ";
    look(ShowMoment::HallAgain, chapter);
}

// Each channel scaled by level / 255, as a black veil of alpha 255 - level leaves it.
uint32_t Darkened(const uint32_t color, const uint32_t level)
{
    // Alpha is always 0xFF, and integer division rounds each channel down. Darkened(kHallColor,
    // 128) gives 0xFF402060: 0x80 becomes 64, 0x40 becomes 32 and 0xC0 becomes 96.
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
            // The hall is 256 x 256, the same size passed to OnGlServer. The frame's outer edges
            // are left 40, top 60, right 216 and bottom 196.
            GlChapterRig services([](const FileWriter& write) { WriteShowChapter(write, 256, 256); });
            const int left = kBoxX - kPiece;
            const int top = kBoxY - kPiece;
            const int right = kBoxX + 160 + kPiece;
            const int bottom = kBoxY + 120 + kPiece;
            PlayShowChapter(
                services, 256, rig.failures,
                [&](const ShowMoment moment, CChapterBase& chapter)
                {
                    rig.Frame(
                        [&] { chapter.Render(); },
                        [&]
                        {
                            switch (moment)
                            {
                            case ShowMoment::HallHalfWay:
                                // The screen's centre, which lies in the hall alone at every hall
                                // moment.
                                rig.ExpectPixel(128, 128, Darkened(kHallColor, 128), "hall half-way");
                                break;
                            case ShowMoment::HallShown:
                            case ShowMoment::HallAgain:
                                rig.ExpectPixel(128, 128, kHallColor, "hall");
                                break;
                            // The point (10, 250) lies below the frame's bottom at 196, so it
                            // should show the hall under a veil of alpha 0xA0, i.e. level 95.
                            case ShowMoment::CloseupOpened:
                                rig.ExpectPixel(kBoxX + 80, kBoxY + 60, kBoxColor, "close-up centre");
                                rig.ExpectPixel(kBoxX + 10, kBoxY + 10, kBoxColor,
                                                "close-up top left inside");
                                // Each corner check lies one or two pixels inside the outer edge,
                                // within the 8 x 8 corner piece; for example right - 2 is 214,
                                // inside 208 to 215.
                                rig.ExpectPixel(left + 1, top + 1, kPieceColors[CloseupFrame::LeftTop],
                                                "left top");
                                rig.ExpectPixel(right - 2, top + 1, kPieceColors[CloseupFrame::RightTop],
                                                "right top");
                                rig.ExpectPixel(left + 1, bottom - 2, kPieceColors[CloseupFrame::LeftBottom],
                                                "left bottom");
                                rig.ExpectPixel(right - 2, bottom - 2,
                                                kPieceColors[CloseupFrame::RightBottom], "right bottom");
                                // Edge checks lie midway along a side and 4 to 6 pixels inside the
                                // outer edge, within that edge's piece.
                                rig.ExpectPixel(left + 4, kBoxY + 60, kPieceColors[CloseupFrame::Left],
                                                "left edge");
                                rig.ExpectPixel(right - 6, kBoxY + 60, kPieceColors[CloseupFrame::Right],
                                                "right edge");
                                rig.ExpectPixel(kBoxX + 80, top + 4, kPieceColors[CloseupFrame::Top],
                                                "top edge");
                                rig.ExpectPixel(kBoxX + 80, bottom - 6, kPieceColors[CloseupFrame::Bottom],
                                                "bottom edge");
                                // The hall behind under the close-up shade.
                                rig.ExpectPixel(10, 250, Darkened(kHallColor, 255 - 0xA0), "hall behind");
                                break;
                            }
                        });
                });
        });
}

// The same on the recording device with the game's 1024 x 768 screen.
class ShowEffectsHeadless : public vorn::test::GraphicsTest
{
};

// The same chapter recorded by the headless device instead of drawn, so it checks what the device
// was asked to draw rather than pixels.
TEST_F(ShowEffectsHeadless, TheRoomFadesInAndACloseupGrowsFromTheMouseIntoItsFrame)
{
    // Make, from GraphicsTest, sets up the server and machine used below.
    Make();
    GlChapterRig services([](const FileWriter& write) { WriteShowChapter(write, 1024, 768); });
    std::ostringstream failures;
    const int boxX = (1024 - 160) / 2;
    PlayShowChapter(services, 1024, failures,
                    [&](const ShowMoment moment, CChapterBase& chapter)
                    {
                        ASSERT_TRUE(server->beginScene());
                        // The calls are cleared after beginScene, so only this moment's Render is
                        // recorded.
                        machine->ClearCalls();
                        chapter.Render();
                        // Filled shapes by colour and their first corner; sprites by place.
                        std::vector<std::string> shapes;
                        std::vector<std::pair<int, int>> sprites;
                        for (const HeadlessCall& call : machine->Calls())
                        {
                            // Only primitives with colour vertices count, keyed by the first
                            // vertex's colour and position as "AARRGGBB@x,y".
                            if (call.op == HeadlessOp::DrawPrimitive && !call.colorVertices.empty())
                            {
                                char text[40];
                                std::snprintf(text, sizeof text, "%08X@%d,%d", call.colorVertices[0].color,
                                              int(call.colorVertices[0].x), int(call.colorVertices[0].y));
                                shapes.emplace_back(text);
                            }
                            if (call.op == HeadlessOp::SpriteDraw)
                                sprites.emplace_back(int(call.sprite.x), int(call.sprite.y));
                        }
                        server->endScene();
                        const auto has = [&shapes](const std::string& shape)
                        { return std::find(shapes.begin(), shapes.end(), shape) != shapes.end(); };
                        switch (moment)
                        {
                        case ShowMoment::HallHalfWay:
                            // Half-way: the hall plus a black full-screen veil of alpha 0x7F,
                            // matching the GL test's level 128.
                            EXPECT_TRUE(has("FF8040C0@0,0")) << ::testing::PrintToString(shapes);
                            EXPECT_TRUE(has("7F000000@0,0")) << ::testing::PrintToString(shapes);
                            break;
                        case ShowMoment::HallShown:
                        case ShowMoment::HallAgain:
                            // Exactly the hall's one rectangle and no sprites, so no veil or frame
                            // is left after showing or after closing.
                            EXPECT_EQ(shapes, std::vector<std::string>{"FF8040C0@0,0"});
                            EXPECT_TRUE(sprites.empty());
                            break;
                        case ShowMoment::CloseupOpened:
                            // The order is checked too: the hall, then a full-screen shade of
                            // alpha 0xA0, then the box at (432, 68).
                            EXPECT_EQ(shapes,
                                      (std::vector<std::string>{"FF8040C0@0,0", "A0000000@0,0",
                                                                "FF20C040@" + std::to_string(boxX) + ",68"}));
                            // Corner sprites are found by their top left. The left and top pieces
                            // start 8 before the box, and the right and bottom ones start at its
                            // far edges, x 592 and y 188; the edge pieces are not checked here.
                            for (const auto& corner : {std::make_pair(boxX - kPiece, kBoxY - kPiece),
                                                       std::make_pair(boxX + 160, kBoxY - kPiece),
                                                       std::make_pair(boxX - kPiece, kBoxY + 120),
                                                       std::make_pair(boxX + 160, kBoxY + 120)})
                                EXPECT_NE(std::find(sprites.begin(), sprites.end(), corner), sprites.end())
                                    << corner.first << "," << corner.second;
                            break;
                        }
                    });
    // Failures from PlayShowChapter are gathered into one stream and checked once, at the end.
    EXPECT_EQ(failures.str(), "");
}

} // namespace
} // namespace game::test
