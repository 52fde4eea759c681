/*
 * Tests for the video player dialog, each run over a fixture with a headless input device and a
 * test folder that PlayVideo reads from. A typical test loads a window description through
 * LoadPlayer and writes a generated Theora clip with WriteVideo before calling PlayVideo. It then
 * calls Step frame by frame and checks the player's state, the fader's and skip button's alpha,
 * the events taken from trace, and how often a log line appears. Later tests save and restore the
 * player through a serialize unit, feed it damaged archives, and call it from Lua under frame
 * budgets. LoadPlayer must come first: it empties trace, so each later Take sees only the calls
 * that follow.
 */
#include "game/ui/CVideoPlayer.h"

#include "engine/core/serialize/SerializeStrings.h"
#include "engine/core/serialize/SerializeValues.h"
#include "engine/core/serialize/aSerializeUnit.h"
#include "engine/gui/Widget.h"
#include "engine/media/video/aTheoraVideo.h"
#include "platform/input/KeyCodes.h"
#include "quest/script/CLuaScript.h"
#include "quest/script/LuaBudget.h"
#include "tests/engine/media/video/TheoraFiles.h"
#include "tests/game/ui/IntroFixture.h"
#include "tests/quest/script/ScriptFixture.h"
#include "tests/support/SoundFiles.h"
#include "tools/demodata/DemoIntro.h"

#include <gtest/gtest.h>

#include <cmath>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <limits>
#include <string>
#include <vector>

namespace
{

// The default window: full 1024 by 768 and hidden when loaded. It holds a ViewArea with the
// subtitle text inside it, a skip button in the lower right, and a fader shape over the whole
// window. These are the four names the player looks up; the window test lower down shows what it
// logs when three of them are absent.
const char* const kPlayerGui =
    "window VideoPlayer\n{\n  AreaRect 0 0 1024 768\n  Visible 0\n"
    "  widget ViewArea\n  {\n    AreaRect 0 0 1024 768\n"
    "    statictext VideoSubtitles\n    {\n      AreaRect 100 650 824 80\n    }\n  }\n"
    "  stylebutton VideoSkip\n  {\n    AreaRect 900 700 100 40\n  }\n"
    "  shape VideoFader\n  {\n    AreaRect 0 0 1024 768\n    FillColor FF000000\n  }\n}\n";

// NaN and infinity are passed as fade-in times, to check that only a positive, finite time starts
// a fade.
constexpr float kVideoNaN = std::numeric_limits<float>::quiet_NaN();
constexpr float kVideoInf = std::numeric_limits<float>::infinity();

// The player over the recording device, with the sound engine on a manual
// output and "video:" on the test folder.
class VideoPlayerTest : public intro::test::MediaDialogTest
{
protected:
    VideoPlayerTest() {}

    // The window is loaded as "player.gui" and the dialog named VideoPlayer is cast to the player
    // type. A failed cast only records a failure here and returns null, so each caller asserts on
    // the result before using it. Taking trace drops the events the load sent.
    CVideoPlayer* LoadPlayer(const std::string& gui = kPlayerGui)
    {
        Load(gui, "player.gui");
        auto* const dialog = dynamic_cast<CVideoPlayer*>(ui->GetDialog("VideoPlayer"));
        EXPECT_NE(dialog, nullptr);
        trace.Take();
        return dialog;
    }

    // A video of frames at fps (its length frames / fps seconds).
    void WriteVideo(const std::string& name, uint32_t w, uint32_t h, int frames, uint32_t fps)
    {
        // Generates an Ogg Theora clip and writes it as name.ogv into the test folder, where
        // PlayVideo(name) finds it. For example, 20 frames at an fps of 10 give a 2 s clip, and 4
        // frames at 10 give 0.4 s.
        vorn::test::theora::VideoParams params;
        params.width = w;
        params.height = h;
        params.frames = frames;
        params.fpsNumerator = fps;
        params.quality = 8;
        fs.dir.Write(name + ".ogv", vorn::test::theora::MakeOgg(params));
    }

    // One frame with the cursor at (x, y).
    void Step(CVideoPlayer& dialog, float dt, int32_t x = 500, int32_t y = 300)
    {
        // Each frame moves the cursor, so the skip button's rest timer always sees a position. The
        // default of (500, 300) never changes unless a test passes another.
        vorn::platform::HeadlessInputSystem::Frame frame;
        frame.moveCursor = true;
        frame.cursorX = x;
        frame.cursorY = y;
        devices.Push(frame);
        // Input is updated before the dialog, so the dialog reads this frame's cursor.
        input->Update();
        // A closed player is not updated, so after it closes, further steps only move the cursor.
        if (dialog.IsShown())
            dialog.Update(dt);
    }

    // A widget inside the VideoPlayer window, looked up by its name.
    vorn::GUI::Widget* Child(const char* name) { return Part("VideoPlayer", name); }
};

} // namespace

TEST_F(VideoPlayerTest, ThePictureFillsTheViewAreasWidthCentredInItsHeight)
{
    struct Case
    {
        uint32_t videoW, videoH;
        const char* area;
        float scale, x, y;
    };
    // The width of the picture is scaled to the area's width, and the picture is centred
    // vertically in the area, relative to the area's own corner. The first case gives 1024/800 =
    // 1.28 and a height of 450*1.28 = 576, so y = (768-576)/2 = 96. The second gives 400/64 =
    // 6.25, a height of 200 and y = 50. The third gives 320/64 = 5, a height of 320 and y =
    // (200-320)/2 = -60.
    const Case cases[] = {
        {800, 450, "1024 768", 1.28f, 0.0f, 96.0f},
        {64, 32, "400 300", 6.25f, 0.0f, 50.0f},
        {64, 64, "320 200", 5.0f, 0.0f, -60.0f}, // taller than the area: cut at top and bottom
    };
    for (const Case& c : cases)
    {
        const std::string gui = "window VideoPlayer\n{\n  AreaRect 0 0 1024 768\n  Visible 0\n"
                                "  widget ViewArea\n  {\n    AreaRect 50 50 " +
                                std::string(c.area) + "\n  }\n}\n";
        // A new dialog manager is made for each case, so the window is loaded again with this
        // case's view area instead of reusing the previous one.
        ui = std::make_unique<qe::CDialogManager>();
        tracing = false;
        CVideoPlayer* const dialog = LoadPlayer(gui);
        ASSERT_NE(dialog, nullptr);
        // Two frames are enough, since only the clip's size bears on the fit.
        WriteVideo("fit", c.videoW, c.videoH, 2, 25);
        dialog->PlayVideo("fit", 0.0f, 0.0f);
        ASSERT_NE(dialog->GetVideo(), nullptr) << c.area;
        EXPECT_FLOAT_EQ(dialog->GetDrawScale().x, c.scale) << c.area;
        EXPECT_FLOAT_EQ(dialog->GetDrawScale().y, c.scale) << c.area;
        EXPECT_FLOAT_EQ(dialog->GetDrawPosition().x, c.x) << c.area;
        EXPECT_FLOAT_EQ(dialog->GetDrawPosition().y, c.y) << c.area;
        dialog->Close();
    }
}

TEST_F(VideoPlayerTest, TheFaderClearsOverTheFadeInTime)
{
    CVideoPlayer* const dialog = LoadPlayer();
    ASSERT_NE(dialog, nullptr);
    WriteVideo("clip", 32, 32, 20, 10);
    vorn::GUI::Widget* const fader = Child("VideoFader");

    // A fade-in of 1 s and a fade-out of 0.5 s; the fader is shown at once.
    dialog->PlayVideo("clip", 1.0f, 0.5f);
    EXPECT_EQ(dialog->GetState(), CVideoPlayer::ST_FadeIn);
    EXPECT_TRUE(fader->IsVisible(true));
    EXPECT_EQ(trace.Take(), (std::vector<std::string>{"VideoPlayer.0-", "VideoPlayer.1+"}));
    struct Tick
    {
        float dt;
        int32_t state;
        bool faderShown;
        float alpha;
    };
    // The fader's alpha falls as 1 minus the elapsed time over the 1 s fade: 0.25 s leaves 0.75,
    // and 0.75 s leaves 0.25. At 1.0 s the state turns to Playing and the fader hides. Its alpha
    // then stays at the last value it reached instead of being set to zero.
    const Tick ticks[] = {{0.25f, CVideoPlayer::ST_FadeIn, true, 0.75f},
                          {0.5f, CVideoPlayer::ST_FadeIn, true, 0.25f},
                          {0.25f, CVideoPlayer::ST_Playing, false, 0.25f},
                          {0.25f, CVideoPlayer::ST_Playing, false, 0.25f}};
    for (const Tick& t : ticks)
    {
        Step(*dialog, t.dt);
        EXPECT_EQ(dialog->GetState(), t.state);
        EXPECT_EQ(fader->IsVisible(true), t.faderShown);
        EXPECT_NEAR(fader->GetAlpha(), t.alpha, 1e-5f);
    }

    // A time of 0, and one that is not positive and finite, shows the picture at once.
    for (const float fadeIn : {0.0f, -1.0f, kVideoNaN, kVideoInf})
    {
        dialog->PlayVideo("clip", fadeIn, 0.0f);
        EXPECT_EQ(dialog->GetState(), CVideoPlayer::ST_Playing) << fadeIn;
        EXPECT_FALSE(fader->IsVisible(true)) << fadeIn;
        Step(*dialog, 0.1f);
        EXPECT_EQ(dialog->GetState(), CVideoPlayer::ST_Playing) << fadeIn;
    }
    EXPECT_EQ(trace.Take(), std::vector<std::string>{}) << "a video replaced sends nothing";
}

TEST_F(VideoPlayerTest, TheSkipButtonDimsWhenTheMouseRestsAndReturnsWhenItMoves)
{
    CVideoPlayer* const dialog = LoadPlayer();
    ASSERT_NE(dialog, nullptr);
    // 20 frames at 2 fps make a 10 s clip. That is longer than the 6.25 s the ticks add up to, so
    // the clip plays throughout.
    WriteVideo("long", 32, 32, 20, 2);
    vorn::GUI::Widget* const skip = Child("VideoSkip");
    dialog->PlayVideo("long", 0.0f, 0.0f);
    EXPECT_FLOAT_EQ(skip->GetAlpha(), 1.0f);

    // Frames: dt, cursor x, skip state and alpha after the frame.
    struct Tick
    {
        float dt;
        int32_t x;
        int32_t state;
        float alpha;
    };
    // At rest it stays readable: faded down to the rest alpha, never away.
    const float rest = CVideoPlayer::kSkipRestAlpha;
    // Turns a shown fraction from 0 to 1 into an alpha between the rest alpha and 1.
    const auto faded = [rest](float shown) { return rest + (1.0f - rest) * shown; };
    // The rest timer starts after the first frame: 1.0 + 0.75 + 0.25 = 2 s, and then the fade-out
    // begins. Each fade takes 0.5 s, so one 0.25 s frame moves it by half. On the frame the cursor
    // moves, the alpha is first stepped by the old state, and only then does the state turn to
    // FadeIn. From Hidden the alpha stays at rest for that frame. In the middle of a fade-out it
    // drops once more, from 0.8 to 0.6, and climbs from there; 0.6 + 0.5 is capped at 1.
    const Tick ticks[] = {
        {0.1f, 500, CVideoPlayer::SK_Shown, 1.0f}, // the first position is taken as the rest
        {1.0f, 500, CVideoPlayer::SK_Shown, 1.0f},    {0.75f, 500, CVideoPlayer::SK_Shown, 1.0f},
        {0.25f, 500, CVideoPlayer::SK_FadeOut, 1.0f}, // 2 s of rest
        {0.25f, 500, CVideoPlayer::SK_FadeOut, faded(0.5f)}, {0.25f, 500, CVideoPlayer::SK_Hidden, rest},
        {0.5f, 500, CVideoPlayer::SK_Hidden, rest},   {0.1f, 510, CVideoPlayer::SK_FadeIn, rest},
        {0.25f, 510, CVideoPlayer::SK_FadeIn, faded(0.5f)},  {0.25f, 510, CVideoPlayer::SK_Shown, 1.0f},
        {0.1f, 510, CVideoPlayer::SK_Shown, 1.0f}, // the new position is stored
        {2.0f, 510, CVideoPlayer::SK_FadeOut, 1.0f},  {0.1f, 510, CVideoPlayer::SK_FadeOut, faded(0.8f)},
        {0.1f, 520, CVideoPlayer::SK_FadeIn, faded(0.6f)}, // turns back from the alpha it reached
        {0.25f, 520, CVideoPlayer::SK_Shown, 1.0f},
    };
    int frame = 0;
    for (const Tick& t : ticks)
    {
        Step(*dialog, t.dt, t.x);
        // The assertion guards the skip checks: a clip that ended would make them meaningless.
        ASSERT_EQ(dialog->GetState(), CVideoPlayer::ST_Playing) << frame;
        EXPECT_EQ(dialog->GetSkipState(), t.state) << frame;
        EXPECT_NEAR(skip->GetAlpha(), t.alpha, 1e-5f) << frame;
        ++frame;
    }
}

TEST_F(VideoPlayerTest, ASkipClickStopsTheVideoClosesAndFreesItsGroup)
{
    CVideoPlayer* const dialog = LoadPlayer();
    ASSERT_NE(dialog, nullptr);
    WriteVideo("clip", 32, 32, 20, 10);
    dialog->PlayVideo("clip", 0.0f, 0.0f);
    Step(*dialog, 0.1f);
    // After one step, the clip is held by the resource manager in the group named VideoPlayer. The
    // skip click must release it from that group.
    ASSERT_NE(resources.GetTheoraVideo("clip", "VideoPlayer", false), nullptr);
    trace.Take();

    Click(Child("VideoSkip"));
    EXPECT_FALSE(dialog->IsShown());
    EXPECT_EQ(dialog->GetState(), CVideoPlayer::ST_Stopped);
    EXPECT_EQ(dialog->GetVideo(), nullptr);
    EXPECT_EQ(resources.GetTheoraVideo("clip", "VideoPlayer", false), nullptr);
    // The trace after a skip holds only these two events. GetUserAction stays at -1, so the skip
    // sets no action code.
    EXPECT_EQ(trace.Take(), (std::vector<std::string>{"VideoPlayer.3:VideoSkip", "VideoPlayer.2"}))
        << "no user-action event for the skip";
    EXPECT_EQ(dialog->GetUserAction(), -1);

    // A stopped player ignores the code; other codes do nothing.
    dialog->SetUserAction(0);
    dialog->PlayVideo("clip", 0.0f, 0.0f);
    trace.Take();
    dialog->SetUserAction(1);
    EXPECT_TRUE(dialog->IsShown());
    EXPECT_EQ(trace.Take(), std::vector<std::string>{});
}

// The demo's skip control answers Escape, as the other screens' cancel does.
TEST_F(VideoPlayerTest, TheDemosSkipAnswersEscape)
{
    std::string error;
    const std::filesystem::path demo = fs.dir.Path() / "demo";
    // MakeIntroData writes the demo's data, including GUI/intro.gui. That file is read whole, in
    // binary mode, and used as the player's window.
    ASSERT_TRUE(vorn::tools::MakeIntroData(demo, error)) << error;
    std::ifstream file(demo / "GUI" / "intro.gui", std::ios::binary);
    const std::string gui((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    CVideoPlayer* const dialog = LoadPlayer(gui);
    ASSERT_NE(dialog, nullptr);
    WriteVideo("clip", 32, 32, 20, 10);
    dialog->PlayVideo("clip", 0.0f, 0.0f);
    Step(*dialog, 0.1f);
    ASSERT_TRUE(dialog->IsShown());
    vorn::platform::HeadlessInputSystem::Frame frame;
    frame.keys = {vorn::platform::Key::Escape};
    devices.Push(frame);
    input->Update();
    // Only the GUI server is updated here, not the dialog. The Escape key alone closes and stops
    // the player.
    ui->GetGuiServer().Update(0.1f);
    EXPECT_FALSE(dialog->IsShown());
    EXPECT_EQ(dialog->GetState(), CVideoPlayer::ST_Stopped);
}

TEST_F(VideoPlayerTest, TheEndOfTheVideoClosesTheDialog)
{
    CVideoPlayer* const dialog = LoadPlayer();
    ASSERT_NE(dialog, nullptr);
    // 4 frames at 10 fps give 0.4 s of video. At 0.05 s a step that is about 8 steps, and the
    // bounds 7 to 12 leave room either way. The cap of 100 steps ends the loop if the player never
    // closes.
    WriteVideo("short", 32, 32, 4, 10);
    dialog->PlayVideo("short", 0.0f, 0.0f);
    trace.Take();
    int frames = 0;
    while (dialog->IsShown() && frames < 100)
    {
        Step(*dialog, 0.05f);
        ++frames;
    }
    EXPECT_FALSE(dialog->IsShown());
    EXPECT_GE(frames, 7) << "0.4 s of video at 0.05 s a frame";
    EXPECT_LE(frames, 12);
    EXPECT_EQ(trace.Take(), std::vector<std::string>{"VideoPlayer.2"});
    // After the clip ends the fader is hidden, even though this clip was played without a fade.
    EXPECT_FALSE(Child("VideoFader")->IsVisible(true));
}

TEST_F(VideoPlayerTest, TheCloseEventMayPlayTheNextVideo)
{
    CVideoPlayer* const dialog = LoadPlayer();
    ASSERT_NE(dialog, nullptr);
    WriteVideo("short", 32, 32, 4, 10);
    WriteVideo("next", 32, 32, 20, 10);
    // When the name is no longer "short", chain.next has run and started "next" with a 1 s
    // fade-in. That is why the dialog is still shown and in FadeIn, not closed.
    intro::test::CloseChain chain(dialog);
    chain.next = [dialog] { dialog->PlayVideo("next", 1.0f, 0.0f); };
    dialog->PlayVideo("short", 0.0f, 0.0f);
    for (int i = 0; i < 40 && dialog->GetVideoName() == "short"; ++i)
        Step(*dialog, 0.05f);
    EXPECT_TRUE(dialog->IsShown());
    EXPECT_EQ(dialog->GetState(), CVideoPlayer::ST_FadeIn);
    EXPECT_TRUE(Child("VideoFader")->IsVisible(true)) << "the next video fades in";
}

TEST_F(VideoPlayerTest, AVideoThatCannotPlayIsLoggedAndEndsWithTheCloseEvent)
{
    CVideoPlayer* const dialog = LoadPlayer();
    ASSERT_NE(dialog, nullptr);
    // The broken case has a file, but its bytes are not a video. The absent case has no file at
    // all.
    fs.dir.Write("broken.ogv", "not a video");
    struct Case
    {
        const char* name;
        const char* logged;
    };
    // Each failure writes one log line naming its cause. Names containing "..", a slash, a drive
    // colon or a backslash are refused, and so are the empty name and a control character. The
    // dialog still shows, with both show events and no fader even though the fade-in is 1 s. The
    // next step, even one of zero length, closes it and sends only VideoPlayer.2.
    const Case cases[] = {
        {"absent", "Video not queued"}, {"broken", "Video not started"}, {"..", "Refused video name"},
        {"a/b", "Refused video name"},  {"c:x", "Refused video name"},   {"a\\..\\b", "Refused video name"},
        {"", "Refused video name"},     {"\x01", "Refused video name"},
    };
    for (const Case& c : cases)
    {
        log.Clear();
        dialog->PlayVideo(c.name, 1.0f, 0.0f);
        EXPECT_EQ(Count(std::string("CVideoPlayer::PlayVideo(). ") + c.logged), 1) << c.name;
        EXPECT_EQ(dialog->GetVideo(), nullptr) << c.name;
        EXPECT_FALSE(Child("VideoFader")->IsVisible(true)) << c.name;
        EXPECT_EQ(trace.Take(), (std::vector<std::string>{"VideoPlayer.0-", "VideoPlayer.1+"})) << c.name;
        Step(*dialog, 0.0f);
        EXPECT_FALSE(dialog->IsShown()) << c.name;
        EXPECT_EQ(trace.Take(), std::vector<std::string>{"VideoPlayer.2"}) << c.name;
    }

    // A failure while a video plays stops it first: its sound ends with it.
    WriteVideo("clip", 32, 32, 20, 10);
    dialog->PlayVideo("clip", 0.0f, 0.0f);
    ASSERT_NE(dialog->GetVideo(), nullptr);
    trace.Take();
    // A failing name given while "clip" plays releases "clip" from the group at once. The dialog
    // then closes on the next step, as it does for the other failures.
    dialog->PlayVideo("absent", 0.0f, 0.0f);
    EXPECT_EQ(resources.GetTheoraVideo("clip", "VideoPlayer", false), nullptr);
    Step(*dialog, 0.0f);
    EXPECT_EQ(trace.Take(), std::vector<std::string>{"VideoPlayer.2"});
}

TEST_F(VideoPlayerTest, SubtitleEntriesShowAsLinesAndClearWhenTheyEnd)
{
    CVideoPlayer* const dialog = LoadPlayer();
    ASSERT_NE(dialog, nullptr);
    WriteVideo("talk", 32, 32, 20, 10);
    fs.dir.Write("talk.srt", "1\n00:00:00,200 --> 00:00:00,600\nFirst line\nSecond line\n\n"
                             "2\n00:00:01,000 --> 00:00:01,500\nLater\n");
    vorn::GUI::Widget* const text = Child("VideoSubtitles");
    // Text is set before PlayVideo, to show that starting a clip clears it.
    text->SetText(L"left over");
    dialog->PlayVideo("talk", 0.0f, 0.0f);
    EXPECT_EQ(text->GetText(), L"") << "showing empties the subtitles";
    // The clock after each step is 0.1, 0.3, 0.5, 0.8, 1.1 and 1.7 s. The first entry runs from
    // 0.2 to 0.6 s and the second from 1.0 to 1.5 s. Between them, and after the second, the text
    // is empty. The lines of one entry are joined with "\r\n".
    const std::pair<float, const wchar_t*> steps[] = {
        {0.1f, L""},
        {0.2f, L"First line\r\nSecond line"},
        {0.2f, L"First line\r\nSecond line"},
        {0.3f, L""},
        {0.3f, L"Later"},
        {0.6f, L""},
    };
    for (const auto& [dt, expected] : steps)
    {
        Step(*dialog, dt);
        EXPECT_EQ(text->GetText(), expected);
    }
}

TEST_F(VideoPlayerTest, AWindowLackingWidgetsIsLoggedOnceAndStillPlays)
{
    // A window with only a static text named VideoSkip. The log line lists the other three names
    // in one message and is written once.
    const std::string gui = "window VideoPlayer\n{\n  AreaRect 0 0 1024 768\n  Visible 0\n"
                            "  statictext VideoSkip\n  {\n    AreaRect 0 0 10 10\n  }\n}\n";
    CVideoPlayer* const dialog = LoadPlayer(gui);
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(
        Count("CVideoPlayer::Init(). Dialog \"VideoPlayer\" lacks ViewArea, VideoSubtitles, VideoFader."), 1);
    WriteVideo("short", 32, 32, 4, 10);
    dialog->PlayVideo("short", 0.5f, 0.0f);
    // Without a view area the picture is drawn at scale 1. The clip still plays to its end and
    // closes, and RenderFrame then draws the window with none of the parts.
    EXPECT_FLOAT_EQ(dialog->GetDrawScale().x, 1.0f);
    for (int i = 0; i < 40 && dialog->IsShown(); ++i)
        Step(*dialog, 0.05f);
    EXPECT_FALSE(dialog->IsShown());
    RenderFrame();
}

TEST_F(VideoPlayerTest, SavesTheBaseFieldsUnnestedThenTheNameAndTimes)
{
    CVideoPlayer* const dialog = LoadPlayer();
    ASSERT_NE(dialog, nullptr);
    WriteVideo("clip", 32, 32, 20, 10);
    dialog->PlayVideo("clip", 0.75f, 0.25f);
    vorn::aSerialize::aSerializeUnit unit(vorn::aSerialize::aSerializeUnit::ModeWrite);
    dialog->Serialize(unit, 0);
    unit.Finish();

    // The same bytes written field by field: no child unit.
    vorn::aSerialize::aSerializeUnit expected(vorn::aSerialize::aSerializeUnit::ModeWrite);
    int32_t action = -1;
    std::string tag;
    bool shown = true;
    std::string name = "clip";
    float in = 0.75f, out = 0.25f;
    vorn::aSerialize::SerializeInteger(expected, action);
    vorn::aSerialize::SerializeString(expected, tag);
    vorn::aSerialize::SerializeBool(expected, shown);
    vorn::aSerialize::SerializeString(expected, name);
    vorn::aSerialize::SerializeFloat(expected, in);
    vorn::aSerialize::SerializeFloat(expected, out);
    expected.Finish();
    EXPECT_EQ(unit.GetData(), expected.GetData());

    // Reading over another video stops it; the restore starts the saved one from its beginning.
    WriteVideo("other", 32, 32, 20, 10);
    dialog->PlayVideo("other", 0.0f, 0.0f);
    for (int i = 0; i < 5; ++i)
        Step(*dialog, 0.1f);
    // Serialize is called again on the rewound unit to read it back, and "other" stops. The saved
    // name and times take its place, and no clip is loaded until the restore.
    unit.Rewind();
    dialog->Serialize(unit, 0);
    unit.Finish();
    EXPECT_EQ(dialog->GetVideo(), nullptr);
    EXPECT_EQ(resources.GetTheoraVideo("other", "VideoPlayer", false), nullptr);
    EXPECT_EQ(dialog->GetVideoName(), "clip");
    EXPECT_FLOAT_EQ(dialog->GetFadeInTime(), 0.75f);
    EXPECT_FLOAT_EQ(dialog->GetFadeOutTime(), 0.25f);
    EXPECT_TRUE(dialog->IsShown());
    // The restore loads "clip" again from frame 0, and because its fade-in is 0.75 s it starts in
    // FadeIn.
    ui->OnGameRestored();
    ASSERT_NE(dialog->GetVideo(), nullptr);
    EXPECT_EQ(dialog->GetVideo()->GetCurrentFrame(), 0);
    EXPECT_EQ(dialog->GetState(), CVideoPlayer::ST_FadeIn);

    // A closed player restores nothing.
    dialog->Close();
    ui->OnGameRestored();
    EXPECT_EQ(dialog->GetVideo(), nullptr);
}

TEST_F(VideoPlayerTest, ASavedNameThatCouldLeaveTheVideoFolderIsRefusedAtTheRestore)
{
    CVideoPlayer* const dialog = LoadPlayer();
    ASSERT_NE(dialog, nullptr);
    // The file exists, so only the check on the name can stop the restore.
    fs.dir.Write("secret.ogv", "");
    vorn::aSerialize::aSerializeUnit unit(vorn::aSerialize::aSerializeUnit::ModeWrite);
    int32_t action = -1;
    std::string tag;
    bool shown = true;
    std::string name = "../secret";
    float in = 0.0f, out = 0.0f;
    // The same field order as the save above, written by hand so the name can be one the player
    // would never save.
    vorn::aSerialize::SerializeInteger(unit, action);
    vorn::aSerialize::SerializeString(unit, tag);
    vorn::aSerialize::SerializeBool(unit, shown);
    vorn::aSerialize::SerializeString(unit, name);
    vorn::aSerialize::SerializeFloat(unit, in);
    vorn::aSerialize::SerializeFloat(unit, out);
    unit.Finish();
    unit.Rewind();
    dialog->Serialize(unit, 0);
    unit.Finish();
    trace.Take();
    // The refusal comes from PlayVideo during the restore, not from reading the archive. The
    // player closes on the next step, as it does for other failed names.
    ui->OnGameRestored();
    EXPECT_EQ(Count("CVideoPlayer::PlayVideo(). Refused video name"), 1);
    Step(*dialog, 0.0f);
    EXPECT_FALSE(dialog->IsShown());
    EXPECT_EQ(trace.Take(), std::vector<std::string>{"VideoPlayer.2"});
}

TEST_F(VideoPlayerTest, ADamagedSectionIsAnArchiveError)
{
    CVideoPlayer* const dialog = LoadPlayer();
    ASSERT_NE(dialog, nullptr);
    using intro::test::PutBytes;
    using intro::test::PutFloat;
    using intro::test::PutText;
    using vorn::aSerialize::aSerializeUnit;
    struct Case
    {
        const char* what;
        std::function<void(aSerializeUnit&)> tail;
    };
    // Each tail follows the base fields. The cases are: nothing at all; four bytes in place of the
    // name's size; a name without times; a name with one time; and both times followed by one
    // extra byte. Each must throw, either while reading or at Finish.
    const Case cases[] = {
        {"no name", [](aSerializeUnit&) {}},
        {"a bogus size",
         [](aSerializeUnit& u) {
             PutBytes(u, {0xFF, 0xFF, 0xFF, 0xFF});
         }},
        {"no times", [](aSerializeUnit& u) { PutText(u, "clip"); }},
        {"one time",
         [](aSerializeUnit& u)
         {
             PutText(u, "clip");
             PutFloat(u, 1);
         }},
        {"a byte too many",
         [](aSerializeUnit& u)
         {
             PutText(u, "clip");
             PutFloat(u, 1);
             PutFloat(u, 1);
             PutBytes(u, {0});
         }},
    };
    for (const Case& c : cases)
    {
        aSerializeUnit unit(aSerializeUnit::ModeWrite);
        // Only the base class's part is written here, so each tail supplies the player's own part.
        dialog->qe::CDialogBase::Serialize(unit, 0);
        c.tail(unit);
        unit.Finish();
        unit.Rewind();
        EXPECT_ANY_THROW({
            dialog->Serialize(unit, 0);
            unit.Finish();
        }) << c.what;
        // Abort drops the unit left unfinished after the throw, before the next case.
        unit.Abort();
    }
    // A string size beyond the bytes left: the name's characters cut off.
    aSerializeUnit unit(aSerializeUnit::ModeWrite);
    dialog->qe::CDialogBase::Serialize(unit, 0);
    PutText(unit, "a long video name");
    unit.Finish();
    std::vector<uint8_t> cut = unit.GetData();
    // Removing the last ten bytes leaves a name size that promises more characters than remain.
    // The bytes are copied into a new unit, so the read meets the cut end.
    cut.resize(cut.size() - 10);
    aSerializeUnit shortened(aSerializeUnit::ModeWrite);
    shortened.SerializeBytes(cut.data(), static_cast<int32_t>(cut.size()));
    shortened.Finish();
    shortened.Rewind();
    EXPECT_ANY_THROW({
        dialog->Serialize(shortened, 0);
        shortened.Finish();
    });
}

TEST_F(VideoPlayerTest, TheScriptClassChecksItsArgumentsStrictly)
{
    CVideoPlayer* const dialog = LoadPlayer();
    ASSERT_NE(dialog, nullptr);
    WriteVideo("clip", 32, 32, 20, 10);
    qe::CLuaScript script;
    script.Init();
    lua_State* const L = script.GetState();
    qe::LuaPushObject(L, dialog);
    lua_setglobal(L, "player");
    // Arguments are checked by type and count: a string fade time, a numeric name and a missing
    // fade-out are each rejected. Setting an unknown property is also an error. The metatable of
    // CVideoPlayer is CDialog, so the player's class sits under the dialog class.
    const qe::test::LuaCase cases[] = {
        {"player:PlayVideo('clip', '1', 0)", "error: bad argument"},
        {"player:PlayVideo(5, 1, 0)", "error: bad argument"},
        {"player:PlayVideo('clip', 1)", "error: bad argument"},
        {"player.Nothing = 1", "error: The property is not available."},
        {"player:PlayVideo('clip', 0.5, 2) return player:IsShown(), player:GetName()", "true,VideoPlayer"},
        {"return CVideoPlayer == getmetatable(player), getmetatable(CVideoPlayer) == CDialog", "true,true"},
    };
    qe::test::ExpectLuaCases(L, cases);
    // The fade-out of 2 comes from the one valid call in the cases.
    EXPECT_FLOAT_EQ(dialog->GetFadeOutTime(), 2.0f);
}

// A video's sound track is read whole when the video loads, in the script's
// call: a frame with little left never starts that load, and the call leaves
// nothing queued behind it.
// An offsets file costs its load by its lines, however few bytes each holds:
// 150,000 of them ran some 0.8 s in one call charged by their bytes. Charged
// by its lines, the call ends within a frame of 0.2 s and its eighth, paid or
// refused.
TEST_F(VideoPlayerTest, AVideosOffsetsAreChargedByTheirLines)
{
    CVideoPlayer* const dialog = LoadPlayer();
    ASSERT_NE(dialog, nullptr);
    WriteVideo("clip", 32, 32, 20, 10);
    std::string offsets;
    // 150,000 lines of six bytes each, 900,000 bytes in all.
    for (int i = 0; i < 150000; ++i)
        offsets += "10 20\n";
    fs.dir.Write("clip.pos", offsets);
    qe::CLuaScript script;
    script.Init();
    lua_State* const L = script.GetState();
    qe::LuaPushObject(L, dialog);
    lua_setglobal(L, "player");
    qe::test::ExpectLuaCase(L, "function Play() player:PlayVideo('clip', 0, 0) end", "");
    timespec start{};
    // Thread CPU time is used, so only this thread's work during the call is counted.
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &start);
    qe::LuaStartFrame(0.2);
    qe::CallLuaFunction(L, "Play");
    qe::LuaEndFrames();
    timespec end{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &end);
    // 0.2 s plus its eighth is 0.225 s, and 0.05 s more is allowed as a margin for the test's own
    // work around the call.
    EXPECT_LT(static_cast<double>(end.tv_sec - start.tv_sec) + 1e-9 * static_cast<double>(end.tv_nsec - start.tv_nsec),
              0.225 + 0.05);
}

TEST_F(VideoPlayerTest, AScriptsVideoIsChargedForItsSoundTrackBeforeItLoads)
{
    CVideoPlayer* const dialog = LoadPlayer();
    ASSERT_NE(dialog, nullptr);
    WriteVideo("clip", 32, 32, 20, 10);
    const std::vector<uint8_t> track = vorn::test::MakeSineWav(48000, 2, 1u << 21);
    // The track is written as clip.wav next to the clip, so loading the clip also loads this
    // sound.
    fs.dir.Write("clip.wav", std::string(track.begin(), track.end()));
    qe::CLuaScript script;
    script.Init();
    lua_State* const L = script.GetState();
    qe::LuaPushObject(L, dialog);
    lua_setglobal(L, "player");
    qe::test::ExpectLuaCase(L, "function Play() player:PlayVideo('clip', 0, 0) done = true end", "");

    // A budget of 0.002 s cannot cover the track. The call is stopped by the budget and returns
    // false. done stays nil, and neither the clip nor the sound is loaded or left queued.
    qe::LuaStartFrame(0.002);
    EXPECT_FALSE(qe::CallLuaFunction(L, "Play"));
    EXPECT_TRUE(qe::LuaStoppedByBudget(L));
    qe::LuaEndFrames();
    qe::test::ExpectLuaCase(L, "return done", "nil");
    EXPECT_EQ(dialog->GetVideo(), nullptr);
    EXPECT_EQ(resources.GetSound("clip", "VideoPlayer", false), nullptr);
    EXPECT_EQ(resources.GetQueuedBytes(), 0u) << "the sizing left its tasks queued";

    // A whole frame pays for it.
    qe::LuaStartFrame();
    EXPECT_TRUE(qe::CallLuaFunction(L, "Play"));
    qe::LuaEndFrames();
    EXPECT_NE(dialog->GetVideo(), nullptr);
    EXPECT_NE(resources.GetSound("clip", "VideoPlayer", false), nullptr);
}
