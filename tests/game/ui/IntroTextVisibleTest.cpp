// The story text and the cut-scene player on the demo game's data, as the
// player sees them: on the recording device (what is drawn where, the texts
// and voices) and on the OpenGL device (pixels of the cover, the background
// video, the cut-scene and its letterbox).
#include "engine/core/TextUtils.h"
#include "engine/graphics/aInputServer.h"
#include "engine/gui/Widget.h"
#include "engine/media/sound/aSound.h"
#include "engine/media/video/aTheoraVideo.h"
#include "platform/headless/HeadlessInputSystem.h"
#include "platform/headless/ManualAudioOutput.h"
#include "tests/engine/graphics/FramePlacements.h"
#include "tests/engine/graphics/GlServerRig.h"
#include "tests/game/ui/IntroFixture.h"
#include "tests/support/ClassesUpToGame.h"
#include "tests/support/TempDir.h"
#include "tests/support/GameFontWidth.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

namespace
{

using vorn::platform::gfx::HeadlessOp;

// Opaque ARGB colours the OpenGL test reads back from the screen; this one is expected wherever
// the intro's background shows.
constexpr uint32_t kBackColor = 0xFF101820u; // the intro's "Back"
// Expected at (908, 28), a point of the cut-scene's skip button that its caption leaves uncovered.
constexpr uint32_t kSkipColor = 0xFF9A3418u; // the player's "VideoSkip"

// Sprite draw lines are picked out by a fragment such as their source rectangle, placement and
// tint.
bool Holds(const std::string& text, const char* part)
{
    return text.find(part) != std::string::npos;
}

// Half of each colour channel: the cover at alpha 0.5 over a picture.
uint32_t Halved(uint32_t argb)
{
    // Alpha stays opaque; the loop halves the bytes at shifts 0, 8 and 16, rounding down, so a
    // channel of 0x81 becomes 0x40.
    uint32_t out = 0xFF000000u;
    for (int shift = 0; shift < 24; shift += 8)
        out |= (((argb >> shift) & 0xFF) / 2) << shift;
    return out;
}

// Loads the demo game's data into a temporary folder before each test and keeps the story screen
// and the video player; Step and SpriteDraws drive them one frame at a time.
class IntroVisibleTest : public intro::test::MediaDialogTest
{
protected:
    void SetUp() override
    {
        // An empty string means the demo loaded; any other text is the reason, printed by the
        // assertion, which also ends SetUp.
        const std::string failure =
            intro::test::LoadIntroDemo(data.Path() / "gamedata", fs.core, resources, *ui);
        ASSERT_EQ(failure, "");
        introText = dynamic_cast<CIntroText*>(ui->GetDialog("IntroText"));
        player = dynamic_cast<CVideoPlayer*>(ui->GetDialog("VideoPlayer"));
    }

    // One frame of the dialog manager: input, every shown dialog, drawing.
    void Step(float dt, bool held = false)
    {
        vorn::platform::HeadlessInputSystem::Frame frame;
        // Button 0 is held for this whole frame; a click is one held frame followed by one
        // released frame.
        frame.buttons[0] = held;
        devices.Push(frame);
        // The input server reads the pushed frame here, so the dialogs updated below already see
        // its button state.
        input->Update();
        for (qe::CDialogBase* dialog :
             {static_cast<qe::CDialogBase*>(introText), static_cast<qe::CDialogBase*>(player)})
            if (dialog->IsShown())
                dialog->Update(dt);
    }

    // The sprite draws of one frame of the GUI, as the device writes them.
    std::vector<std::string> SpriteDraws()
    {
        // Clearing first means the texts returned come only from this frame's render.
        machine->ClearCalls();
        RenderFrame();
        return machine->Texts({HeadlessOp::SpriteDraw});
    }

    vorn::test::TempDir data;
    CIntroText* introText = nullptr;
    CVideoPlayer* player = nullptr;
};

} // namespace

// The story screen moves on at a click, Space or Enter (and Escape): its
// prompts say so, each on one line of its place in the game's font.
TEST_F(IntroVisibleTest, ThePromptsNameTheKeysThatMoveOnAndFitOneLine)
{
    std::string error;
    vorn::tools::BakedFont font;
    ASSERT_TRUE(vorn::test::BakeGameFont(font, error)) << error;
    const auto width = [&font](const std::wstring& text) { return vorn::test::BakedTextWidth(font, text); };
    const vorn::GUI::Widget* const prompt = Part("IntroText", "ContinueMsg");
    // Both prompts must name all three keys and fit within the one ContinueMsg widget.
    for (const char* id : {"Continue", "Exit"})
    {
        const std::wstring text = resources.GetStringText(id, "IntroText", false);
        for (const wchar_t* key : {L"Click", L"Space", L"Enter"})
            EXPECT_NE(text.find(key), std::wstring::npos) << id << " names " << vorn::WStringToString(key);
        EXPECT_LE(width(text), prompt->GetArea().w) << id;
    }
}

TEST_F(IntroVisibleTest, TheStoryRunsItsTwoPartsWithVoicesOverTheLanternOnTheRecordingDevice)
{
    ASSERT_NE(introText->GetBackgroundVideo(), nullptr);
    introText->SetOptions("IntroText:Arrival", 0.5f, 0.5f, "");
    introText->Show();
    // Text and voice of the first part are in place right after Show, before any frame has run.
    vorn::GUI::Widget* const message = Part("IntroText", "IntroMsg");
    EXPECT_EQ(message->GetText(),
              L"Night falls over Marrowfield. The gate has not opened in a hundred years.");
    EXPECT_EQ(Part("IntroText", "ContinueMsg")->GetText(), L"Click, or press Space or Enter, to continue");
    ASSERT_NE(introText->GetVoice(), nullptr);
    EXPECT_TRUE(const_cast<vorn::aSound*>(introText->GetVoice())->IsPlaying()) << "vo_arrival1";

    // Half a second in, the lamp's 160 x 640 source is drawn at (0, 61) with a white tint.
    Step(0.5f);
    const std::vector<std::string> draws = SpriteDraws();
    EXPECT_TRUE(std::any_of(draws.begin(), draws.end(),
                            [](const std::string& t) { return Holds(t, "src 0,0,160,640 at 0,61 FFFFFFFF"); }))
        << "the lamp, 160 x 640 beside its alpha, at (0, 61)";

    // Press frame, release frame, then half a second before the second part's text is checked.
    Step(0.0f, true);
    Step(0.0f);
    Step(0.5f);
    EXPECT_EQ(message->GetText(), L"Tonight a light burns behind it. Anna, a traveller who grew up on the old "
                                  L"stories of the gate, has come to open it.");
    EXPECT_TRUE(const_cast<vorn::aSound*>(introText->GetVoice())->IsPlaying()) << "vo_arrival2";
    Step(0.5f);
    Step(0.0f, true);
    Step(0.0f);
    Step(0.5f);
    EXPECT_FALSE(introText->IsShown());
}

TEST_F(IntroVisibleTest, TheCutSceneFillsTheWidthWithItsSubtitlesOnTheRecordingDevice)
{
    player->PlayVideo("cutscene", 0.5f, 0.0f);
    ASSERT_NE(player->GetVideo(), nullptr);
    vorn::GUI::Widget* const subtitles = Part("VideoPlayer", "VideoSubtitles");
    // Drawn before any update: 256 x 128 at scale 4 is 1024 x 512, and (768 - 512) / 2 = 128 puts
    // it at y 128.
    const std::vector<std::string> draws = SpriteDraws();
    EXPECT_TRUE(std::any_of(draws.begin(), draws.end(),
                            [](const std::string& t)
                            { return Holds(t, "src 0,0,256,128 scale 4,4 at 0,128 FFFFFFFF"); }))
        << "256 x 128 at scale 4, centred in 768";
    // Each line stays at least two and a half seconds, long enough to be read.
    const std::pair<float, const wchar_t*> steps[] = {
        {0.25f, L""},
        {0.5f, L"The gate creaks.\r\nSomeone is coming."},
        {2.5f, L"The gate creaks.\r\nSomeone is coming."},
        {1.5f, L"The gate creaks.\r\nSomeone is coming."},
        {0.5f, L""},
        {0.5f, L"Hide!"},
        {2.5f, L"Hide!"},
    };
    // The times add up: nothing at 0.25 s, the first line from 0.75 s until at least 4.75 s, blank
    // at 5.25 s, Hide! from 5.75 s until at least 8.25 s.
    for (const auto& [dt, text] : steps)
    {
        Step(dt);
        EXPECT_EQ(subtitles->GetText(), text);
    }
    // Up to forty frames of 0.1 s, four seconds, for the video to run out; the loop stops as soon
    // as the player closes.
    for (int i = 0; i < 40 && player->IsShown(); ++i)
        Step(0.1f);
    EXPECT_FALSE(player->IsShown()) << "the end of the cut-scene closes it";
}

// Builds its own audio output, input system, resources and dialog manager on a 1024 OpenGL server;
// pixel checks and failures are recorded through the rig.
TEST(IntroVisibleGlTest, TheCoverClearsOffTheLanternAndTheCutSceneOnOpenGl)
{
    vorn::test::OnGlServer(
        L"intro", 1024,
        [](vorn::test::GlServerRig& rig)
        {
            vorn::test::RegisterClassesUpToGame();
            vorn::platform::audio::ManualAudioOutput output{48000};
            vorn::platform::audio::SetAudioOutput(&output);
            vorn::platform::HeadlessInputSystem devices;
            vorn::platform::SetInputSystem(&devices);
            {
                vorn::aInputServer input([] { return vorn::test::Placed(0, 0, 1024, 1024); });
                vorn::test::TempDir data;
                vorn::aFileSystem::aFSCore core;
                core.RegisterPlugins();
                vorn::aResManager resources;
                qe::CDialogManager ui;
                const std::string failure =
                    intro::test::LoadIntroDemo(data.Path() / "gamedata", core, resources, ui);
                // A load failure is written to rig.failures and the rest of the lambda is skipped.
                if (!failure.empty())
                {
                    rig.failures << failure << "; ";
                    return;
                }
                auto* const introText = dynamic_cast<CIntroText*>(ui.GetDialog("IntroText"));
                auto* const player = dynamic_cast<CVideoPlayer*>(ui.GetDialog("VideoPlayer"));
                const auto draw = [&ui] { ui.Render(); };

                introText->SetOptions("IntroText:Arrival", 0.5f, 0.5f, "");
                introText->Show();
                // Right after Show, before any update, the story screen lies under an opaque black
                // cover.
                rig.Frame(draw, [&] { rig.ExpectPixel(512, 100, vorn::test::kBlack, "intro covered"); });
                introText->Update(0.5f);
                const vorn::aTheoraVideo* const lantern = introText->GetBackgroundVideo();
                if (lantern == nullptr)
                {
                    rig.failures << "no lantern; ";
                    return;
                }
                // The flame is opaque; round the lamp the story screen shows through.
                const uint32_t flame = lantern->GetFrameImage().GetPixel(76, 158) | 0xFF000000u;
                // The lantern is drawn at (0, 61), so frame pixel (76, 158) lands at (76, 219);
                // (90, 71) is inside the 160-wide lamp, where the back colour shows through.
                rig.Frame(draw,
                          [&]
                          {
                              rig.ExpectPixel(76, 61 + 158, flame, "the lantern's flame");
                              rig.ExpectPixel(90, 61 + 10, kBackColor, "clear round the lamp");
                              rig.ExpectPixel(512, 100, kBackColor, "the intro's back");
                          });
                introText->Close();

                player->PlayVideo("cutscene", 0.5f, 0.0f);
                if (player->GetVideo() == nullptr)
                {
                    rig.failures << "no cut-scene; ";
                    return;
                }
                // The cut-scene also starts under black; two updates of 0.25 s take the cover from
                // half to gone.
                rig.Frame(draw, [&] { rig.ExpectPixel(512, 384, vorn::test::kBlack, "cut-scene covered"); });
                player->Update(0.25f);
                // The gate's wall: one flat colour, so the widening's filter keeps it. The
                // picture is four times wider on screen, under a 128-pixel letterbox.
                const uint32_t dusk = player->GetVideo()->GetFrameImage().GetPixel(160, 80) | 0xFF000000u;
                // At scale 4, frame pixel (160, 80) covers screen x 640 to 643 and y 448 to 451;
                // (642, 450) lies inside that block.
                rig.Frame(draw, [&] { rig.ExpectPixel(642, 128 + 322, Halved(dusk), "cover half way"); });
                player->Update(0.25f);
                rig.Frame(draw,
                          [&]
                          {
                              rig.ExpectPixel(642, 128 + 322, dusk, "the cut-scene");
                              // y 64 lies in the 128-pixel band above the picture.
                              rig.ExpectPixel(512, 64, vorn::test::kBlack, "the letterbox");
                              rig.ExpectPixel(908, 28, kSkipColor, "the skip button, clear of its caption");
                          });
                player->Close();
            }
            // These run after the inner block, so the dialogs, resources and input server are
            // destroyed before input, sound engine and audio output are taken down.
            vorn::platform::SetInputSystem(nullptr);
            vorn::aSound::GetEngine().Release();
            vorn::platform::audio::SetAudioOutput(nullptr);
        });
}
