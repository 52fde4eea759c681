/*
 * Tests the splash sequence by loading a settings.ini through the "branding:" assign, which points
 * at the test's own folder, and then stepping it frame by frame. Each step pushes one scripted
 * input frame, updates the input server and then updates the sequence, so input is seen in the
 * same frame. After each step, Run checks how many splashes remain and the current splash's time
 * and alpha. Drawn records the draw calls of a single frame of the sequence so fills and sprites
 * can be checked separately.
 */
#include "game/ui/SplashSequence.h"

#include "engine/graphics/aInputServer.h"
#include "engine/graphics/resources/aResManager.h"
#include "engine/media/sound/aSound.h"
#include "engine/media/video/aTheoraVideo.h"
#include "game/ui/CSplashBase.h"
#include "game/ui/CSplashVideo.h"
#include "platform/headless/HeadlessInputSystem.h"
#include "platform/headless/ManualAudioOutput.h"
#include "tests/engine/core/fs/TestFileSystem.h"
#include "tests/engine/graphics/FramePlacements.h"
#include "tests/engine/graphics/GraphicsFixture.h"
#include "tests/engine/graphics/pictures/PictureFiles.h"
#include "tests/engine/media/video/TheoraFiles.h"
#include "tests/support/ClassesUpToGame.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>
#include <string>
#include <vector>

namespace vorn
{
namespace
{

namespace Key = platform::Key;
using platform::gfx::HeadlessOp;

// Fed in as frame times and written as ini values to check that non-finite input counts as 0.
constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
constexpr float kInf = std::numeric_limits<float>::infinity();

// One frame: its dt and input, then what the sequence shows afterwards (the
// number of splashes left, the current splash's time and alpha).
struct Step
{
    float dt;
    std::vector<uint8_t> keys;
    bool click;
    // Once this is 0 there is no current splash, and Run ignores time and alpha.
    size_t count;
    float time;
    float alpha;
};

// The splashes on the recording device, with scripted input, a resource manager
// and the sound engine on a manual output (videos need both), the settings in
// "branding:".
class SplashTest : public test::GraphicsTest
{
protected:
    SplashTest()
    {
        Make();
        test::RegisterClassesUpToGame();
        platform::audio::SetAudioOutput(&output);
        platform::SetInputSystem(&devices);
        // The input server is placed at 0,0 with size 1024x768. The positions and scales expected
        // below follow from this size, such as (1024 − 64) / 2 = 480.
        input = std::make_unique<aInputServer>([] { return test::Placed(0, 0, 1024, 768); });
        // Maps the assign to the temporary folder where files.dir writes settings and pictures.
        files.core.SetAssign(L"branding", aFileSystem::aPath(files.dir.Path().wstring()));
    }
    ~SplashTest() override
    {
        // The input server is dropped before the headless input system is uninstalled, and sound
        // before its output, the reverse of the constructor.
        input.reset();
        platform::SetInputSystem(nullptr);
        aSound::GetEngine().Release();
        platform::audio::SetAudioOutput(nullptr);
    }

    bool Load(const std::string& ini)
    {
        files.dir.Write("settings.ini", ini);
        return sequence.Load(aFileSystem::aPath(L"branding:settings.ini"));
    }

    void Advance(float dt, const std::vector<uint8_t>& keys = {}, bool click = false)
    {
        platform::HeadlessInputSystem::Frame frame;
        // A click means the left button is held for this one frame; the next frame releases it
        // unless it is set again.
        frame.keys = keys;
        frame.buttons[0] = click;
        devices.Push(frame);
        // The input server has to take the pushed frame before the sequence updates, or the
        // sequence would react one frame late.
        input->Update();
        sequence.Update(dt);
    }

    void Run(const char* name, const std::vector<Step>& steps)
    {
        for (size_t i = 0; i < steps.size(); ++i)
        {
            const Step& step = steps[i];
            Advance(step.dt, step.keys, step.click);
            const std::string where = std::string(name) + ", frame " + std::to_string(i);
            ASSERT_EQ(sequence.GetSplashCount(), step.count) << where;
            // A finished sequence has no current splash, so its time and alpha are not read.
            if (step.count == 0)
            {
                EXPECT_EQ(sequence.GetState(), SplashSequence::STATE_FINISHED) << where;
                EXPECT_FALSE(sequence.IsRunning()) << where;
                continue;
            }
            EXPECT_TRUE(sequence.IsRunning()) << where;
            EXPECT_FLOAT_EQ(sequence.GetCurrent()->GetTime(), step.time) << where;
            EXPECT_NEAR(sequence.GetCurrent()->GetAlpha(), step.alpha, 1e-5f) << where;
        }
    }

    // The draw calls of one frame of the sequence.
    std::vector<platform::gfx::HeadlessCall> Drawn(HeadlessOp op)
    {
        // Clearing first keeps only this frame's calls, so each Drawn call sees a single frame.
        machine->ClearCalls();
        EXPECT_TRUE(Frame([this] { sequence.Draw(); }));
        std::vector<platform::gfx::HeadlessCall> out;
        for (const platform::gfx::HeadlessCall& call : machine->Calls())
            if (call.op == op)
                out.push_back(call);
        return out;
    }

    platform::audio::ManualAudioOutput output{48000};
    platform::HeadlessInputSystem devices;
    std::unique_ptr<aInputServer> input;
    test::TestFileSystem files;
    aResManager manager;
    SplashSequence sequence;
};

} // namespace

TEST_F(SplashTest, LoadKeepsTheSplashesThatLast)
{
    struct Case
    {
        const char* name;
        const char* ini;
        bool loaded;
        size_t count;
    };
    // A splash is kept only when its total time is above 0 after negative and non-finite times are
    // counted as 0. Load returns false when none are kept, and the state stays idle.
    const Case cases[] = {
        {"no sections", "", false, 0},
        {"all three times 0", "[video]\nShowTime=0\nFadeInTime=0\nFadeOutTime=0\n", false, 0},
        {"negative times count as 0", "[video]\nShowTime=-1\nFadeInTime=-2\n", false, 0},
        {"NaN times count as 0", "[video]\nShowTime=nan\nFadeInTime=NAN\nFadeOutTime=-nan\n", false, 0},
        {"infinite times count as 0", "[video]\nShowTime=inf\nFadeOutTime=-inf\n", false, 0},
        {"a type in capitals", "[VIDEO]\nShowTime=1\n", true, 1},
        {"an unknown type is skipped", "[slideshow]\nShowTime=1\n[Video]\nShowTime=1\n", true, 1},
        {"times at the float limit", "[video]\nFadeInTime=3.4e38\nShowTime=3.4e38\nFadeOutTime=1e39\n", true, 1},
        {"a picture that is not there", "[image]\nResourceName=none\nShowTime=1\n", false, 0},
    };
    for (const Case& c : cases)
    {
        // The log is cleared per case, which is why the message check afterwards reloads the
        // unknown-type ini on its own.
        log.Clear();
        EXPECT_EQ(Load(c.ini), c.loaded) << c.name;
        EXPECT_EQ(sequence.GetSplashCount(), c.count) << c.name;
        EXPECT_EQ(sequence.GetState(), c.loaded ? SplashSequence::STATE_SHOWING : SplashSequence::STATE_IDLE)
            << c.name;
    }
    Load("[slideshow]\nShowTime=1\n");
    EXPECT_TRUE(log.Contains("SplashSequence::Load(). Unknown splash type [slideshow], skipped."));
}

TEST_F(SplashTest, AMissingSettingsFileIsLoggedAndShowsNothing)
{
    // No settings.ini is written, so the file itself is missing.
    EXPECT_FALSE(sequence.Load(aFileSystem::aPath(L"branding:settings.ini")));
    EXPECT_TRUE(log.Contains("Error show splashes - branding:settings.ini"));
    Advance(1.0f);
    EXPECT_EQ(sequence.GetState(), SplashSequence::STATE_IDLE);
}

TEST_F(SplashTest, ShowsAtFullAlphaThenTheNextSplash)
{
    files.dir.Write("logo.png", test::MakePng(4, 4, test::MakePattern(4, 4)));
    ASSERT_TRUE(Load("[Image]\nResourceName=Logo\nShowTime=2\n[video]\nFadeInTime=1\nShowTime=1\n"));
    // The frame that passes the image's 2 s switches to the video, which starts at 0 without the
    // leftover 0.5 s. The video is at full alpha at 2.0, the end of its 1 s fade-in plus 1 s show,
    // and 0.01 s later it is gone.
    Run("show 2 s",
        {
            {1.0f, {}, false, 2, 1.0f, 1.0f},
            {1.0f, {}, false, 2, 2.0f, 1.0f},
            {0.5f, {}, false, 1, 0.0f, 0.0f},
            {0.5f, {}, false, 1, 0.5f, 0.5f},
            {1.5f, {}, false, 1, 2.0f, 1.0f},
            {0.01f, {}, false, 0, 0.0f, 0.0f},
        });
    Advance(1.0f);
    EXPECT_EQ(sequence.GetState(), SplashSequence::STATE_FINISHED);
}

TEST_F(SplashTest, InputSkipsToTheFadeOutOnlyDuringTheShow)
{
    struct Case
    {
        const char* name;
        const char* ini;
        std::vector<Step> steps;
    };
    const std::vector<uint8_t> space = {Key::Space};
    const std::vector<uint8_t> escape = {Key::Escape};
    const std::vector<uint8_t> enter = {Key::Return};
    // A skip sets the time to the start of the fade-out, 1 + 3 = 4.0, rather than adding dt.
    // Clicks during the fade-in or the fade-out change nothing. At 4.25 the expected 0.84375
    // equals 1 − (3·0.25² − 2·0.25³), a quarter of the way through a 1 s fade-out.
    const Case cases[] = {
        {"clicks in the fade-in, the show and the fade-out",
         "[video]\nFadeInTime=1\nShowTime=3\nFadeOutTime=1\nSkip=1\n",
         {
             {0.5f, {}, true, 1, 0.5f, 0.5f},
             {0.75f, {}, false, 1, 1.25f, 1.0f},
             {0.75f, {}, true, 1, 4.0f, 1.0f},
             {0.0f, {}, false, 1, 4.0f, 1.0f},
             {0.25f, {}, true, 1, 4.25f, 0.84375f},
             {0.75f, {}, false, 1, 5.0f, 0.0f},
             {0.01f, {}, false, 0, 0.0f, 0.0f},
         }},
        {"Skip 0: nothing shortens it", "[video]\nFadeInTime=1\nShowTime=3\nFadeOutTime=1\nSkip=0\n",
         {
             {0.5f, {}, true, 1, 0.5f, 0.5f},
             {0.5f, {}, false, 1, 1.0f, 1.0f},
             {1.0f, space, true, 1, 2.0f, 1.0f},
             {1.0f, {}, false, 1, 3.0f, 1.0f},
             {0.5f, escape, true, 1, 3.5f, 1.0f},
         }},
        {"Space skips, Enter does not", "[video]\nShowTime=10\nSkip=1\n",
         {
             {1.0f, enter, false, 1, 1.0f, 1.0f},
             {1.0f, space, false, 1, 10.0f, 1.0f},
             {0.1f, {}, false, 0, 0.0f, 0.0f},
         }},
        {"a key held from the fade-in does not skip; Escape pressed does",
         "[video]\nFadeInTime=2\nShowTime=10\nSkip=1\n",
         {
             {1.0f, space, false, 1, 1.0f, 0.5f},
             {1.5f, space, false, 1, 2.5f, 1.0f},
             {0.5f, {}, false, 1, 3.0f, 1.0f},
             {0.5f, escape, false, 1, 12.0f, 1.0f},
         }},
        {"non-finite and negative frame times count as 0", "[video]\nFadeInTime=nan\nShowTime=1\nFadeOutTime=-2\n",
         {
             {0.5f, {}, false, 1, 0.5f, 1.0f},
             {kNaN, {}, false, 1, 0.5f, 1.0f},
             {kInf, {}, false, 1, 0.5f, 1.0f},
             {-3.0f, {}, false, 1, 0.5f, 1.0f},
             {0.6f, {}, false, 0, 0.0f, 0.0f},
         }},
        {"an infinite show time counts as 0", "[video]\nFadeInTime=1\nShowTime=inf\n",
         {
             {1.0f, {}, false, 1, 1.0f, 1.0f},
             {0.1f, {}, false, 0, 0.0f, 0.0f},
         }},
    };
    for (const Case& c : cases)
    {
        Advance(0.0f); // lets go of the last case's keys
        ASSERT_TRUE(Load(c.ini)) << c.name;
        Run(c.name, c.steps);
    }
}

TEST_F(SplashTest, DrawsThePictureOverTheFadeColours)
{
    files.dir.Write("Logo.png", test::MakePng(64, 32, test::MakePattern(64, 32)));
    struct Case
    {
        const char* name;
        const char* renderType;
        float x;
        float y;
        float scaleX;
        float scaleY;
    };
    const Case cases[] = {
        {"stretched", "0", 0, 0, 16, 24},
        {"centred", "1", 480, 368, 1, 1},
        {"any other value: top left", "7", 0, 0, 1, 1},
    };
    for (const Case& c : cases)
    {
        // FadeInColor has a 0x prefix and FadeOutColor has none, and both are expected to give the
        // same ARGB value.
        ASSERT_TRUE(Load(std::string("[Image]\nResourceName=logo\nFadeInTime=1\nShowTime=2\nFadeOutTime=1\n"
                                     "FadeInColor=0xFF102030\nFadeOutColor=80405060\nRenderType=") +
                         c.renderType + "\n"))
            << c.name;
        // Half way through the 1 s fade-in, one fill in the fade-in colour is drawn behind a
        // half-transparent sprite. Stretched scales are 1024/64 = 16 and 768/32 = 24.
        Advance(0.5f);
        const auto fills = Drawn(HeadlessOp::DrawPrimitive);
        ASSERT_EQ(fills.size(), 1u) << c.name;
        ASSERT_FALSE(fills[0].colorVertices.empty());
        EXPECT_EQ(fills[0].colorVertices[0].color, 0xFF102030u) << c.name;
        const auto sprites = Drawn(HeadlessOp::SpriteDraw);
        ASSERT_EQ(sprites.size(), 1u) << c.name;
        EXPECT_EQ(sprites[0].sprite.x, c.x) << c.name;
        EXPECT_EQ(sprites[0].sprite.y, c.y) << c.name;
        EXPECT_EQ(sprites[0].sprite.scaleX, c.scaleX) << c.name;
        EXPECT_EQ(sprites[0].sprite.scaleY, c.scaleY) << c.name;
        EXPECT_EQ(sprites[0].sprite.color, 0x7FFFFFFFu) << c.name; // alpha 0.5, truncated

        Advance(1.0f); // the show: no fill
        EXPECT_TRUE(Drawn(HeadlessOp::DrawPrimitive).empty()) << c.name;
        EXPECT_EQ(Drawn(HeadlessOp::SpriteDraw)[0].sprite.color, 0xFFFFFFFFu) << c.name;
        // The time is now 0.5 + 1.0 + 1.5 = 3.0, exactly the end of fade-in plus show, and the
        // fade-out fill already draws there.
        Advance(1.5f);
        const auto fadeOut = Drawn(HeadlessOp::DrawPrimitive);
        ASSERT_EQ(fadeOut.size(), 1u) << c.name;
        EXPECT_EQ(fadeOut[0].colorVertices[0].color, 0x80405060u) << c.name;
    }
}

// Two splashes of one video file share its resource: the first one's end
// leaves it to the second, and the last one removes it.
TEST_F(SplashTest, TwoVideoSplashesOfOneFileShareTheVideo)
{
    test::theora::VideoParams params;
    params.width = 16;
    params.height = 16;
    params.frames = 20;
    files.dir.Write("clip.ogv", test::theora::MakeOgg(params));
    ASSERT_TRUE(Load("[video]\nResourceName=clip.ogv\nShowTime=0.5\n[video]\nResourceName=clip.ogv\nShowTime=0.5\n"
                     "RenderType=1\n"));
    ASSERT_EQ(sequence.GetSplashCount(), 2u);
    // The resource is filed under the name without its extension and in the video splash group;
    // loading the sequence already created it.
    aTheoraVideo* const video = manager.GetTheoraVideo("clip", CSplashVideo::kGroup, false);
    ASSERT_NE(video, nullptr);
    EXPECT_EQ(static_cast<CSplashVideo*>(sequence.GetCurrent())->GetVideo(), video);

    Advance(0.1f);
    EXPECT_TRUE(video->IsPlaying());
    const auto stretched = Drawn(HeadlessOp::SpriteDraw);
    ASSERT_FALSE(stretched.empty());
    // The first splash has no RenderType, so it is stretched: 1024/16 = 64 and 768/16 = 48.
    EXPECT_EQ(stretched.back().sprite.scaleX, 64.0f);
    EXPECT_EQ(stretched.back().sprite.scaleY, 48.0f);

    // The total is 0.1 + 0.5 = 0.6 s, past the first splash's 0.5 s.
    Advance(0.5f); // the first ends
    ASSERT_EQ(sequence.GetSplashCount(), 1u);
    EXPECT_EQ(manager.GetTheoraVideo("clip", CSplashVideo::kGroup, false), video);
    EXPECT_EQ(static_cast<CSplashVideo*>(sequence.GetCurrent())->GetVideo(), video);
    Advance(0.1f);
    EXPECT_TRUE(video->IsPlaying());
    const auto centred = Drawn(HeadlessOp::SpriteDraw);
    ASSERT_FALSE(centred.empty());
    // Centred, the 16x16 frame sits at (1024 − 16) / 2 = 504 and (768 − 16) / 2 = 376.
    EXPECT_EQ(centred.back().sprite.x, 504.0f);
    EXPECT_EQ(centred.back().sprite.y, 376.0f);

    // A copy made through the splash family holds the video too.
    std::unique_ptr<CSplashBase> copy(CSplashBase::Clone(sequence.GetCurrent()));
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->GetTypeName(), "video");
    // The sequence finishes and releases its splashes, but the copy still holds the video. Only
    // resetting the copy removes it from the manager.
    Advance(0.5f);
    EXPECT_EQ(sequence.GetState(), SplashSequence::STATE_FINISHED);
    EXPECT_EQ(manager.GetTheoraVideo("clip", CSplashVideo::kGroup, false), video);
    copy.reset();
    EXPECT_EQ(manager.GetTheoraVideo("clip", CSplashVideo::kGroup, false), nullptr);
}

TEST_F(SplashTest, AMissingVideoKeepsItsTiming)
{
    // A video that cannot be found still loads the splash, with a null video and its timing kept.
    ASSERT_TRUE(Load("[video]\nResourceName=gone.ogv\nFadeInTime=1\nShowTime=1\n"));
    EXPECT_EQ(static_cast<CSplashVideo*>(sequence.GetCurrent())->GetVideo(), nullptr);
    Advance(0.5f);
    // The fade-in fill still draws, but with no video there is no sprite.
    EXPECT_EQ(Drawn(HeadlessOp::DrawPrimitive).size(), 1u);
    EXPECT_TRUE(Drawn(HeadlessOp::SpriteDraw).empty());
    // The total is 0.5 + 1.6 = 2.1 s, past the 2 s of fade-in plus show.
    Advance(1.6f);
    EXPECT_EQ(sequence.GetState(), SplashSequence::STATE_FINISHED);
}

} // namespace vorn
