// The dialogue panel, the minigame hint and the pause menu drawn from the demo
// data the tool makes (font "Main" baked from DejaVu): recorded on the
// headless device and read back from the OpenGL one. The panel shows the
// keeper's line in his colour with the next button, and after two nexts his
// last line with the close button.
#include "engine/core/serialize/aSerializeUnit.h"
#include "engine/graphics/aFont.h"
#include "engine/graphics/aInputServer.h"
#include "engine/graphics/resources/aResManager.h"
#include "engine/graphics/resources/aStringResource.h"
#include "engine/gui/Widget.h"
#include "game/ui/CGameSettings.h"
#include "game/ui/CHintMG.h"
#include "game/ui/CInGameMenu.h"
#include "game/ui/CPersSpeakTop.h"
#include "platform/headless/HeadlessInputSystem.h"
#include "platform/input/KeyCodes.h"
#include "quest/script/CDialogManager.h"
#include "tests/engine/core/fs/TestFileSystem.h"
#include "tests/engine/graphics/FramePlacements.h"
#include "tests/engine/graphics/GlServerRig.h"
#include "tests/engine/graphics/GraphicsFixture.h"
#include "tests/game/ui/SpeakSection.h"
#include "tests/support/ClassesUpToGame.h"
#include "tools/demodata/DemoSpeak.h"
#include "tools/fontbuild/FontBaker.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace
{

using vorn::aFileSystem::aPath;
using vorn::aSerialize::aSerializeUnit;

// The keeper speaks in his own colour.
constexpr uint32_t kKeeperColor = 0xFFA0D0FFu;

// What the players would look at.
enum class Look
{
    FirstLine,
    LastLine,
    Hint,
    Menu,
};

// The demo's dialogs over the graphics server that exists: data made and
// loaded, the dialogue panel restored on the keeper's first line.
struct SpeakScene
{
    SpeakScene()
    {
        // Classes are registered and the headless devices installed as the input system before the
        // input server and dialogs exist; the destructor undoes this in reverse.
        vorn::test::RegisterClassesUpToGame();
        vorn::platform::SetInputSystem(&devices);
        input = std::make_unique<vorn::aInputServer>([] { return vorn::test::Placed(0, 0, 1024, 768); });
        // gamedata: names the data folder under the test directory, which is the folder the demo
        // data and font are written into below.
        files.core.SetAssign(L"gamedata", aPath(L"testdir:data"));
        std::string error;
        vorn::tools::BakedFont font;
        const std::filesystem::path data = files.dir.Path() / "data";
        // The && chain stops at the first step that fails, leaving its reason in error; the font
        // is baked at size 18 from DejaVuSans over the default code ranges and written under Fonts
        // as Main.
        made = vorn::tools::MakeSpeakData(data, error) &&
               vorn::tools::BakeFont(std::filesystem::path(vorn::tools::kDejaVuFolder) / "DejaVuSans.ttf", 18,
                                     vorn::tools::DefaultCodeRanges(), font, error) &&
               vorn::tools::WriteFont(font, data / "Fonts", "Main", error);
        // On failure the scene stays half-built with made false and null dialog pointers; each
        // test checks made before touching any dialog.
        if (!made)
        {
            failures << "demo data: " << error << "; ";
            return;
        }
        // The speaker colour map is what makes kKeeperColor appear in the first-line and last-line
        // expectations, both of which are the Keeper's lines.
        settings.SpeakerColorsMap.emplace("Keeper", kKeeperColor);
        // Loading on one thread, all at once, so the fonts and both string tables are in place
        // before speak.gui creates the dialogs that use them.
        resources.EnableLoadOnMultiThreads(false);
        resources.AddDirToTask<vorn::aFont>(aPath(L"gamedata:Fonts"), "", nullptr, nullptr, false, false);
        resources.AddStringDirToTask(aPath(L"gamedata:GUI\\PersSpeakTop\\Locale"), "PersSpeakTop", nullptr, nullptr,
                                     false, false);
        resources.AddStringDirToTask(aPath(L"gamedata:_Chapters\\Arrival\\Locale"), "Arrival", nullptr, nullptr,
                                     false, false);
        resources.LoadTasks(vorn::LOAD_MODE_AT_ONCE);
        ui = std::make_unique<qe::CDialogManager>();
        ui->LoadAndCreateDialogs("gamedata:GUI/speak.gui");
        // dynamic_cast gives null for a missing dialog or one of another class, and both cases are
        // caught by the check below.
        speak = dynamic_cast<CPersSpeakTop*>(ui->GetDialog("PersSpeakTop"));
        hint = dynamic_cast<CHintMG*>(ui->GetDialog("HintMG"));
        menu = dynamic_cast<CInGameMenu*>(ui->GetDialog("InGameMenu"));
        if (speak == nullptr || hint == nullptr || menu == nullptr)
        {
            failures << "dialogs not made; ";
            made = false;
            return;
        }
        RestoreConversation();
    }

    ~SpeakScene()
    {
        // Resetting here drops the dialogs and the input server while resources, settings and
        // files still exist and before the input system is unset; by member order alone, input
        // would be destroyed after those three.
        ui.reset();
        input.reset();
        vorn::platform::SetInputSystem(nullptr);
    }

    // A save made while the keeper's first line was shown.
    void RestoreConversation()
    {
        // The section is written, rewound and read back through speak->Serialize, the path a saved
        // game takes; it holds three records with the current index 0, so the panel starts on the
        // first line.
        aSerializeUnit unit(aSerializeUnit::ModeWrite);
        speak->GetWindow()->SetVisible(true);
        game::test::WriteSpeakSection(unit, *speak, CPersSpeakTop::MODE_Showing, 0, 3,
                                      {"Arrival_01_Keeper", "Arrival_02_Anna", "Arrival_03_Keeper"}, "Arrival");
        unit.Finish();
        unit.Rewind();
        speak->Serialize(unit, 0);
        unit.Finish();
        // Both the shown state and the three records must come back, or every later expectation
        // would be testing a panel that was never restored.
        if (!speak->IsShown() || speak->GetRecords().size() != 3)
            failures << "conversation not restored; ";
    }

    // Brings the dialogs to what the moment shows.
    void Arrange(Look look)
    {
        switch (look)
        {
        case Look::FirstLine:
            break;
        case Look::LastLine:
            // Two nexts take the index from 0 to 2, the third and last record, Arrival_03_Keeper;
            // the check catches a press that was swallowed.
            speak->SetUserAction(CPersSpeakTop::ACTION_Next);
            speak->SetUserAction(CPersSpeakTop::ACTION_Next);
            if (speak->GetIndex() != 2)
                failures << "not on the last line; ";
            break;
        case Look::Hint:
            // Each case starts from the state the case before it left: Hint closes the panel still
            // open from LastLine, and Menu closes that hint, so only the latest dialog draws.
            speak->Close();
            hint->Show();
            break;
        case Look::Menu:
            hint->Close();
            menu->Show();
            break;
        }
    }

    // Declared first so it is destroyed last, after the input server that reads from it.
    vorn::platform::HeadlessInputSystem devices;
    std::unique_ptr<vorn::aInputServer> input;
    vorn::test::TestFileSystem files;
    vorn::aResManager resources;
    CGameSettings settings;
    std::unique_ptr<qe::CDialogManager> ui;
    // The three pointers are owned by ui and are only valid while ui lives.
    CPersSpeakTop* speak = nullptr;
    CHintMG* hint = nullptr;
    CInGameMenu* menu = nullptr;
    // True only once the data, the font and all three dialogs were made.
    bool made = false;
    // Collects messages from setup, the restore and Arrange; every test expects it empty at the
    // end.
    std::ostringstream failures;
};

// Arrange is cumulative, so looks must be visited in this order.
const Look kLooks[] = {Look::FirstLine, Look::LastLine, Look::Hint, Look::Menu};

class SpeakVisibleTest : public vorn::test::GraphicsTest
{
protected:
    SpeakVisibleTest() { Make(); }

    // Every vertex colour drawn in one frame of the GUI.
    std::set<uint32_t> Colours(SpeakScene& scene)
    {
        // Calls are cleared first so only this frame counts; colours left over from an earlier
        // look would otherwise pass the drawn checks and fail the absent ones.
        machine->ClearCalls();
        EXPECT_TRUE(Frame([&] { scene.ui->Render(); }));
        std::set<uint32_t> colours;
        // Colours are gathered from plain and textured vertices and, for sprite draws, the
        // sprite's own colour; as a set, a colour drawn by many calls counts once, hence the
        // comparisons with 1 and 0.
        for (const auto& call : machine->Calls())
        {
            for (const auto& vertex : call.colorVertices)
                colours.insert(vertex.color);
            for (const auto& vertex : call.texturedVertices)
                colours.insert(vertex.color);
            if (call.op == HeadlessOp::SpriteDraw)
                colours.insert(call.sprite.color);
        }
        return colours;
    }
};

} // namespace

TEST_F(SpeakVisibleTest, TheDialogsDrawTheirPanelsTextsAndButtonsOnTheRecordingDevice)
{
    SpeakScene scene;
    ASSERT_TRUE(scene.made) << scene.failures.str();
    struct Expect
    {
        Look look;
        std::vector<uint32_t> drawn;
        std::vector<uint32_t> absent;
    };
    using namespace vorn::tools;
    // Each row names colours that must appear and colours that must not. On the first line
    // kSpeakTextColor is absent because the Keeper's colour replaces it; on the last line Next
    // gives way to Close.
    const Expect expects[] = {
        {Look::FirstLine, {kSpeakPanelColor, kSpeakNameColor, kKeeperColor, kSpeakNextColor}, {kSpeakCloseColor, kSpeakTextColor}},
        {Look::LastLine, {kSpeakPanelColor, kSpeakNameColor, kKeeperColor, kSpeakCloseColor}, {kSpeakNextColor}},
        {Look::Hint, {kHintPanelColor, kHintOkColor}, {kSpeakPanelColor, kMenuPanelColor}},
        {Look::Menu, {kMenuPanelColor, kMenuButtonColor}, {kHintPanelColor, kSpeakPanelColor}},
    };
    // The rows follow kLooks order, which Arrange's cumulative steps need.
    for (const Expect& e : expects)
    {
        scene.Arrange(e.look);
        const std::set<uint32_t> colours = Colours(scene);
        for (const uint32_t colour : e.drawn)
            EXPECT_EQ(colours.count(colour), 1u) << static_cast<int>(e.look) << " " << std::hex << colour;
        for (const uint32_t colour : e.absent)
            EXPECT_EQ(colours.count(colour), 0u) << static_cast<int>(e.look) << " " << std::hex << colour;
    }
    // Catches failures Arrange recorded without failing an expectation itself.
    EXPECT_EQ(scene.failures.str(), "");
}

// Space turns the talk's lines as its button does, and ends it on the last.
TEST_F(SpeakVisibleTest, SpaceTurnsTheLinesAsTheButtonDoes)
{
    SpeakScene scene;
    ASSERT_TRUE(scene.made) << scene.failures.str();
    // A press is one frame with Space held and one with it released, each followed by an input
    // update and a GUI update of 0.04 seconds, so the key is seen going down and then up.
    const auto space = [&scene]
    {
        for (const bool held : {true, false})
        {
            vorn::platform::HeadlessInputSystem::Frame frame;
            if (held)
                frame.keys = {vorn::platform::Key::Space};
            scene.devices.Push(frame);
            scene.input->Update();
            scene.ui->GetGuiServer().Update(0.04f);
        }
    };
    // Index 0, 1, 2 and then hidden: the third press lands on the last line and ends the talk, as
    // the close button would.
    ASSERT_EQ(scene.speak->GetIndex(), 0);
    space();
    EXPECT_EQ(scene.speak->GetIndex(), 1);
    space();
    EXPECT_EQ(scene.speak->GetIndex(), 2);
    space();
    EXPECT_FALSE(scene.speak->IsShown());
    EXPECT_EQ(scene.failures.str(), "");
}

TEST(SpeakVisibleGl, TheDialogsShowTheirPanelsTextsAndButtons)
{
    vorn::test::OnGlServer(
        L"game dialogs", 1024,
        [](vorn::test::GlServerRig& rig)
        {
            SpeakScene scene;
            // The rig reports the setup failures; nothing can be drawn without the dialogs.
            if (!scene.made)
            {
                rig.failures << scene.failures.str();
                return;
            }
            using namespace vorn::tools;
            for (const Look look : kLooks)
            {
                scene.Arrange(look);
                // The first lambda draws the frame and the second checks the pixels read back from
                // it.
                rig.Frame(
                    [&] { scene.ui->Render(); },
                    [&]
                    {
                        switch (look)
                        {
                        case Look::FirstLine:
                            rig.ExpectPixel(600, 115, kSpeakPanelColor, "panel");
                            rig.ExpectPixel(890, 45, kSpeakNextColor, "next button, inside the panel");
                            rig.ExpectPixel(1000, 75, kSpeakNextColor, "next button, no close button");
                            break;
                        case Look::LastLine:
                            rig.ExpectPixel(600, 115, kSpeakPanelColor, "panel");
                            // Where Next was: the click that went on through the talk ends it.
                            rig.ExpectPixel(890, 45, kSpeakCloseColor, "close button");
                            rig.ExpectPixel(1000, 75, kSpeakCloseColor, "close button");
                            break;
                        case Look::Hint:
                            // Once the panel is closed, the spot it covered reads opaque black.
                            rig.ExpectPixel(600, 115, 0xFF000000u, "panel gone");
                            rig.ExpectPixel(280, 250, kHintPanelColor, "hint panel");
                            rig.ExpectPixel(512, 490, kHintOkColor, "hint OK");
                            break;
                        case Look::Menu:
                            rig.ExpectPixel(330, 200, kMenuPanelColor, "menu panel");
                            rig.ExpectPixel(512, 290, kMenuButtonColor, "resume");
                            break;
                        }
                    });
                // A second frame only for the two speech looks, to check that text was drawn on
                // the panel and not just its background.
                if (look == Look::FirstLine || look == Look::LastLine)
                    rig.Frame([&] { scene.ui->Render(); },
                              [&]
                              {
                                  // Some pixel of the name's box and of the message's box carries text.
                                  const auto any = [&](uint32_t x0, uint32_t y0, uint32_t w, uint32_t h)
                                  {
                                      std::vector<uint32_t> pixels;
                                      // Reads a w by h block of pixels starting at x0, y0 from the
                                      // device.
                                      rig.server->GetDevice()->ReadPixels(
                                          nullptr, vorn::platform::gfx::LockArea{x0, y0, w, h}, pixels);
                                      // Alpha is masked off, so a pixel counts when its RGB
                                      // differs from the panel's: a pixel in kKeeperColor counts,
                                      // a bare panel pixel does not.
                                      return std::count_if(pixels.begin(), pixels.end(), [](uint32_t p)
                                                           { return (p & 0xFFFFFF) != (kSpeakPanelColor & 0xFFFFFF); });
                                  };
                                  // The name's box is 180 by 30 at 24, 20; the message's box is
                                  // 760 by 60 at 220, 20.
                                  if (any(24, 20, 180, 30) == 0)
                                      rig.failures << "no name drawn; ";
                                  if (any(220, 20, 760, 60) == 0)
                                      rig.failures << "no message drawn; ";
                              });
            }
            // Appended after all looks, so a failure in Arrange shows in the rig's report.
            rig.failures << scene.failures.str();
        });
}
