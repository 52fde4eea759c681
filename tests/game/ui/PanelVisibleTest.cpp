// The game panel as the player sees it, on the recording device and, in a
// child process, on the OpenGL device: three items in the strip with their
// icons at the cell centres and a white counter, hint particles circling a cell
// over the panel, a flight landing on the cell where the strip then draws the
// item, a flight to the journal ending on the book button, and the central area
// hidden after the idle time with only its edge left.
#include "engine/core/fs/aOptionsFile.h"
#include "engine/core/fs/AnsiFile.h"
#include "engine/graphics/aFont.h"
#include "engine/graphics/aInputServer.h"
#include "engine/graphics/pictures/Sprite.h"
#include "engine/graphics/pictures/aImage.h"
#include "engine/graphics/resources/aResManager.h"
#include "engine/media/effects/aParticleSystem.h"
#include "game/app/CItemFly2Inv.h"
#include "game/ui/CGamePanel.h"
#include "game/ui/CGameSettings.h"
#include "platform/headless/HeadlessInputSystem.h"
#include "quest/objects/CInventory.h"
#include "quest/objects/CInventoryItem.h"
#include "quest/objects/CItemPickAnimBase.h"
#include "quest/objects/CLogicItemManager.h"
#include "quest/objects/CVizObject.h"
#include "quest/script/CDialogManager.h"
#include "tests/engine/core/fs/TestFileSystem.h"
#include "tests/engine/graphics/GlServerRig.h"
#include "tests/engine/graphics/GraphicsFixture.h"
#include "tests/engine/graphics/pictures/PictureFiles.h"
#include "tests/game/ui/InventoryStripFixture.h"
#include "tests/support/ClassesUpToGame.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <functional>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

namespace
{

using vorn::aVector2;
using vorn::platform::gfx::HeadlessCall;
using vorn::platform::gfx::HeadlessOp;

constexpr uint32_t kRed = 0xFFC02020u, kGreen = 0xFF206020u, kBlue = 0xFF2020C0u, kYellow = 0xFFC0C020u;
constexpr uint32_t kCentral = 0xFF202020u, kBlack = 0xFF000000u, kWhite = 0xFFFFFFFFu;
// The hint's particle added to the central area's colour.
constexpr uint32_t kParticle = 0xFF406080u, kParticleOverCentral = 0xFF6080A0u;

// The strip of the panel tests (cells of 64 from (240, 640), one every 68),
// the central area a dark shape; the cell centres.
constexpr int32_t kCellY = 672;
constexpr int32_t CellX(int32_t i) { return 272 + 68 * i; }
// The closed book's button: (80, 610), 100 x 80.
constexpr int32_t kBookX = 130, kBookY = 650;

std::string VisibleGui()
{
    std::string gui = strip_test::StripGui();
    const std::string from = "  widget Panel_CENTER\n  {\n    AreaRect 200 20 600 148\n";
    gui.replace(gui.find(from), from.size(),
                "  shape Panel_CENTER\n  {\n    AreaRect 200 20 600 148\n    FillColor FF202020\n    PenWidth 0\n");
    return gui;
}

// The caption font "system": each digit a white 6 x 10 box.
std::string DigitFont()
{
    std::string font = "[General]\r\nTexture=art\\system.png\r\nCharSpacing=1\r\n[Charlist]\r\n";
    for (int digit = 0; digit < 10; ++digit)
        font += std::to_string(30 + digit) + "=0 0 6 10 0 0\r\n";
    return font;
}

std::string Hex(uint32_t color)
{
    char text[9];
    std::snprintf(text, sizeof text, "%08X", color);
    return text;
}

// Everything the panel draws with, the same on both devices, made once the
// graphics server exists: the GUI, the fonts, the "hint" particle (one still
// 16 x 16 particle added to what is below), the game settings, the items
// "red", "green", "blue" and "yellow" (50 x 50 rectangles) and an inventory
// holding one red, three green and one blue.
struct PanelScene
{
    PanelScene()
    {
        vorn::test::RegisterClassesUpToGame();
        vorn::platform::SetInputSystem(&devices);
        input = std::make_unique<vorn::aInputServer>([] { return vorn::aFramePlacement::Unscaled(1024, 768); });
        resources.EnableLoadOnMultiThreads(false);
        files.dir.Write("res/system.font", DigitFont());
        files.dir.Write("res/system.png", vorn::test::MakePng(8, 16, std::vector<uint32_t>(8 * 16, kWhite)));
        resources.AddOneResourceToTask<vorn::aFont>(vorn::test::TestFileSystem::Path(L"res"), "system.font", "",
                                                    nullptr, nullptr, true, true);
        resources.LoadTasks(vorn::LOAD_MODE_AT_ONCE);
        resources.AddResource("hint", "", HintParticle());

        settings.GameModes.resize(1);
        settings.GamePanel.CP_IdleTimeForHide = 1.0f;
        settings.GamePanel.CP_ScrollTime = 0.5f;
        settings.GamePanel.CP_HeaderHeight = 8;
        settings.HintEffect.ShowTime = 2.0f;
        settings.HintEffect.MinPoints = 8.0f;
        settings.HintEffect.AddPointOverMinRad = 0.0f;

        std::string objects;
        std::string ispy;
        for (const auto& [name, color] : {std::pair<const char*, uint32_t>{"red", kRed},
                                          {"green", kGreen},
                                          {"blue", kBlue},
                                          {"yellow", kYellow}})
        {
            resources.AddResource(name, "Visible", Square(color));
            objects += std::string("[") + name + "]\nClass=sprite\nImage=" + name + "\nPosition=0 0\n";
            ispy += std::string("[") + name + "]\nIsISpyItem=1\n";
        }
        vorn::aFileSystem::aOptionsFile ini;
        ini.Parse(objects);
        vorn::aFileSystem::aOptionsFile itemsIni;
        itemsIni.Parse(ispy);
        items.CreateItems("Visible", nullptr, &ini, &itemsIni);
        for (const auto& [name, count] : {std::pair<const char*, int>{"red", 1}, {"green", 3}, {"blue", 1}})
            for (int k = 0; k < count; ++k)
            {
                const qe::CInventoryItem carried(items.GetItem(name, false));
                inventory.AddItem(&carried);
            }

        files.dir.Write("panel.gui", VisibleGui());
        ui = std::make_unique<qe::CDialogManager>();
        ui->LoadAndCreateDialogs("testdir:panel.gui");
        panel = dynamic_cast<CGamePanel*>(ui->GetDialog("GamePanel"));
        if (panel != nullptr)
        {
            panel->Show();
            panel->SetChapter(nullptr, &inventory);
        }
    }

    ~PanelScene()
    {
        if (panel != nullptr)
            panel->SetChapter(nullptr, nullptr);
        ui.reset();
        input.reset();
        vorn::platform::SetInputSystem(nullptr);
    }

    // A picture of side x side pixels of one colour.
    static vorn::aImage Filled(uint32_t side, uint32_t color)
    {
        vorn::aImage image;
        image.Create(side, side);
        vorn::ImageLockInfo info;
        if (image.Lock(info, nullptr, false))
        {
            for (uint32_t y = 0; y < side; ++y)
                for (uint32_t x = 0; x < side; ++x)
                    info.pixels[y * info.pitch + x] = color;
            image.Unlock();
        }
        return image;
    }

    static std::shared_ptr<vorn::Sprite> Square(uint32_t color)
    {
        return std::make_shared<vorn::Sprite>(Filled(50, color), vorn::Rect(0, 0, 50, 50));
    }

    static std::shared_ptr<vorn::aParticleSystem> HintParticle()
    {
        const vorn::aImage white = Filled(8, kWhite);
        vorn::aFileSystem::AnsiFile lines;
        lines.AddText("fps 10\nemitter_life 0 0\nemit_per_sec 1 1\nemitter_rtime -1 -1\nvelocity 0 0\n"
                      "size_min 16 16\nsize_mid 16 16\nsize_max 16 16\nblend_mode 1\n"
                      "color FF406080 FF406080 FF406080 0 0\n",
                      true);
        auto system = std::make_shared<vorn::aParticleSystem>();
        system->ReadSettings(lines, "hint");
        system->SetSprite(vorn::Sprite(white, vorn::Rect(0, 0, 8, 8)));
        return system;
    }

    // One frame of the panel with the mouse at (x, y).
    void Update(float dt, int32_t x, int32_t y)
    {
        vorn::platform::HeadlessInputSystem::Frame frame;
        frame.moveCursor = true;
        frame.cursorX = x;
        frame.cursorY = y;
        devices.Push(frame);
        input->Update();
        panel->Update(dt);
    }

    // A flight of a fresh copy of the item's picture: type "ItemFly2Inv" or "ItemFly2Journal".
    std::shared_ptr<qe::CItemPickAnimBase> Fly(const char* type, const std::string& name)
    {
        auto item = std::make_shared<qe::CInventoryItem>(items.GetItem(name, false));
        pictures.emplace_back(item->GetVizObject()->Clone(name));
        pictures.back()->SetPosition(aVector2(500.0f, 300.0f));
        return qe::CItemPickAnimBase::Create(type, pictures.back().get(), 1, item, nullptr, name);
    }

    vorn::platform::HeadlessInputSystem devices;
    std::unique_ptr<vorn::aInputServer> input;
    vorn::test::TestFileSystem files;
    vorn::aResManager resources;
    CGameSettings settings;
    qe::CLogicItemManager items;
    qe::CInventory inventory;
    std::unique_ptr<qe::CDialogManager> ui;
    CGamePanel* panel = nullptr;
    std::vector<qe::CVizObjectPtr> pictures;
};

enum class Moment
{
    Strip,
    HintFound,
    HintCircle,
    LandedInStrip,
    OnTheBook,
    Hidden,
};

// Plays the panel through the moments; draw renders a frame (the GUI, then
// what the extra function draws over it) and checks it.
void PlayPanel(PanelScene& scene, std::ostream& failures,
               const std::function<void(Moment, const std::function<void()>&)>& look)
{
    if (scene.panel == nullptr)
    {
        failures << "no panel; ";
        return;
    }
    CGamePanel& panel = *scene.panel;
    const auto gui = [&] { scene.ui->Render(); };
    look(Moment::Strip, gui);

    // The hint finds its cell in a drawn frame; half a second later its
    // particles stand round the cell, 32 from its centre.
    if (!panel.SetHintItem("green"))
        failures << "no hint item; ";
    look(Moment::HintFound, gui);
    scene.Update(0.5f, 10, 10);
    look(Moment::HintCircle, gui);
    // The hint ends; the mouse moves each frame so that the strip stays.
    for (int frame = 0; frame < 4; ++frame)
        scene.Update(0.5f, 10 + frame % 2, 10);

    // An item flies into the strip's next cell for a second, then the strip holds it there.
    const auto flight = scene.Fly("ItemFly2Inv", "yellow");
    if (!flight)
    {
        failures << "no flight; ";
        return;
    }
    for (int frame = 0; frame < 4; ++frame)
    {
        scene.Update(0.25f, 20 + frame % 2, 10);
        flight->Update(0.2499f);
    }
    if (flight->IsFinished())
        failures << "the flight ended early; ";
    look(Moment::LandedInStrip, [&] { flight->Render(); });
    flight->Update(0.01f);
    if (!flight->IsFinished() || !panel.IsAutoHideAllowed())
        failures << "the flight did not end; ";
    const qe::CInventoryItem yellow(scene.items.GetItem("yellow", false));
    scene.inventory.AddItem(&yellow);
    look(Moment::LandedInStrip, gui);

    // A journal flight's last frame puts the picture on the closed book.
    const auto toBook = scene.Fly("ItemFly2Journal", "yellow");
    toBook->Update(0.5f);
    toBook->Update(0.5f);
    if (!toBook->IsFinished())
        failures << "the book flight goes on; ";
    look(Moment::OnTheBook, [&] { toBook->Render(); });

    // Two seconds of a still mouse outside: the central area hides.
    for (int frame = 0; frame < 40; ++frame)
        scene.Update(0.05f, 10, 10);
    if (panel.GetSlideState() != CGamePanel::SL_Hidden)
        failures << "slide state " << panel.GetSlideState() << "; ";
    look(Moment::Hidden, gui);
}

TEST(PanelVisibleGl, StripHintFlightsAndTheHiddenCentralArea)
{
    vorn::test::OnGlServer(
        L"game panel", 1024,
        [](vorn::test::GlServerRig& rig)
        {
            PanelScene scene;
            PlayPanel(scene, rig.failures,
                      [&](const Moment moment, const std::function<void()>& draw)
                      {
                          rig.Frame(draw,
                                    [&]
                                    {
                                        switch (moment)
                                        {
                                        case Moment::Strip:
                                            rig.ExpectPixel(CellX(0), kCellY, kRed, "red icon");
                                            rig.ExpectPixel(CellX(1), kCellY, kGreen, "green icon");
                                            rig.ExpectPixel(CellX(2), kCellY, kBlue, "blue icon");
                                            rig.ExpectPixel(CellX(3), kCellY, kCentral, "empty cell");
                                            // 32 x 32 icons: the cell's corner shows the central area.
                                            rig.ExpectPixel(CellX(0) - 20, kCellY - 20, kCentral, "cell corner");
                                            rig.ExpectPixel(CellX(1), 700, kWhite, "counter 3");
                                            rig.ExpectPixel(CellX(0), 700, kCentral, "no counter on one item");
                                            break;
                                        case Moment::HintFound:
                                            // The hinted icon drawn again, added to itself.
                                            rig.ExpectPixel(CellX(1), kCellY, 0xFF40C040u, "hinted icon");
                                            break;
                                        case Moment::HintCircle:
                                        {
                                            // The first particle at the phase of half a radian.
                                            const int32_t x = CellX(1) + int32_t(std::lround(32 * std::cos(0.5)));
                                            const int32_t y = kCellY + int32_t(std::lround(32 * std::sin(0.5)));
                                            rig.ExpectPixel(uint32_t(x), uint32_t(y), kParticleOverCentral,
                                                            "hint particle");
                                            rig.ExpectPixel(CellX(1), kCellY - 45, kCentral, "outside the circle");
                                            break;
                                        }
                                        case Moment::LandedInStrip:
                                            rig.ExpectPixel(CellX(3), kCellY, kYellow, "on the fourth cell");
                                            rig.ExpectPixel(CellX(3) + 14, kCellY + 14, kYellow,
                                                            "icon corner inside");
                                            break;
                                        case Moment::OnTheBook:
                                            // Shrunk towards half the 100 x 80 button, 44 x 44 at the end.
                                            rig.ExpectPixel(kBookX, kBookY, kYellow, "book centre");
                                            rig.ExpectPixel(kBookX - 18, kBookY + 18, kYellow, "book corner");
                                            rig.ExpectPixel(kBookX + 24, kBookY, kBlack, "beside the book");
                                            break;
                                        case Moment::Hidden:
                                            rig.ExpectPixel(CellX(0), kCellY, kBlack, "strip gone");
                                            rig.ExpectPixel(500, 700, kBlack, "central area gone");
                                            rig.ExpectPixel(500, 764, kCentral, "its top edge");
                                            break;
                                        }
                                    });
                      });
        });
}

// The same on the recording device: where the rectangles and texts go.
class PanelVisibleHeadless : public vorn::test::GraphicsTest
{
protected:
    // "colour@left,top" of each filled shape, "sprite@x,y" of each sprite (pictures
    // and glyphs), rounded; "quad colour" of each textured vertex.
    std::vector<std::string> Drawn(const std::function<void()>& draw)
    {
        machine->ClearCalls();
        EXPECT_TRUE(Frame(draw));
        std::vector<std::string> out;
        for (const HeadlessCall& call : machine->Calls())
        {
            if (call.op == HeadlessOp::DrawPrimitive && !call.colorVertices.empty())
            {
                float left = 1e9f, top = 1e9f;
                for (const auto& vertex : call.colorVertices)
                    left = std::min(left, vertex.x), top = std::min(top, vertex.y);
                out.push_back(Hex(call.colorVertices.front().color) + "@" + std::to_string(std::lround(left)) + "," +
                              std::to_string(std::lround(top)));
            }
            for (const auto& vertex : call.texturedVertices)
                out.push_back("quad " + Hex(vertex.color));
            if (call.op == HeadlessOp::SpriteDraw)
                out.push_back("sprite@" + std::to_string(std::lround(call.sprite.x)) + "," +
                              std::to_string(std::lround(call.sprite.y)));
        }
        return out;
    }

    static bool Has(const std::vector<std::string>& drawn, const std::string& what)
    {
        return std::find(drawn.begin(), drawn.end(), what) != drawn.end();
    }
};

TEST_F(PanelVisibleHeadless, StripHintFlightsAndTheHiddenCentralArea)
{
    Make();
    PanelScene scene;
    std::ostringstream failures;
    int landings = 0;
    PlayPanel(scene, failures,
              [&](const Moment moment, const std::function<void()>& draw)
              {
                  const std::vector<std::string> drawn = Drawn(draw);
                  SCOPED_TRACE(::testing::PrintToString(drawn));
                  switch (moment)
                  {
                  case Moment::Strip:
                      // 32 x 32 icons centred in their cells, the counter's glyph above the cell's bottom.
                      EXPECT_TRUE(Has(drawn, Hex(kCentral) + "@200,620"));
                      for (const char* at : {"sprite@256,656", "sprite@324,656", "sprite@392,656", "sprite@337,694"})
                          EXPECT_TRUE(Has(drawn, at)) << at;
                      EXPECT_EQ(std::count_if(drawn.begin(), drawn.end(),
                                              [](const std::string& what) { return what.rfind("sprite", 0) == 0; }),
                                4);
                      break;
                  case Moment::HintFound:
                      EXPECT_EQ(std::count(drawn.begin(), drawn.end(), "sprite@324,656"), 2);
                      break;
                  case Moment::HintCircle:
                      // Eight particles over the green cell, after its second, additive drawing.
                      EXPECT_EQ(std::count(drawn.begin(), drawn.end(), "quad " + Hex(kParticle)), 8 * 6)
                          << "two triangles of each particle";
                      break;
                  case Moment::LandedInStrip:
                      // The last frame of the flight and the strip's icon in one place.
                      EXPECT_TRUE(Has(drawn, "sprite@460,656"));
                      ++landings;
                      break;
                  case Moment::OnTheBook:
                      EXPECT_EQ(drawn, std::vector<std::string>{"sprite@108,628"});
                      break;
                  case Moment::Hidden:
                      EXPECT_TRUE(Has(drawn, Hex(kCentral) + "@200,760"));
                      EXPECT_FALSE(Has(drawn, Hex(kCentral) + "@200,620"));
                      break;
                  }
              });
    EXPECT_EQ(landings, 2);
    EXPECT_EQ(failures.str(), "");
}

} // namespace
