#include "engine/media/video/aTheoraVideo.h"

#include "engine/core/TextUtils.h"
#include "engine/graphics/resources/aResManager.h"
#include "platform/headless/ManualAudioOutput.h"
#include "tests/engine/core/fs/TestFileSystem.h"
#include "tests/support/ClassesUpToMedia.h"
#include "tests/engine/graphics/GraphicsFixture.h"
#include "tests/engine/graphics/pictures/PictureFiles.h"
#include "tests/engine/media/video/TheoraFiles.h"
#include "tests/support/SoundFiles.h"
#include "tests/support/SplitLog.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <deque>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace vorn
{
namespace
{

using aFileSystem::aPath;
using platform::gfx::HeadlessOp;
namespace th = test::theora;

constexpr uint32_t kVideoOutputRate = 48000;

// A graphics server on the recording device, the sound engine on the manual
// output (sound is on, and time passes only when the test pulls), a folder
// "testdir:" and a resource manager with the graphics and media types.
class aTheoraVideoTest : public test::GraphicsTest
{
protected:
    aTheoraVideoTest()
    {
        Make();
        test::RegisterClassesUpToMedia();
        platform::audio::SetAudioOutput(&output);
    }
    ~aTheoraVideoTest() override
    {
        aSound::GetEngine().Release();
        platform::audio::SetAudioOutput(nullptr);
    }

    // The sound track beside clip.ogv: milliseconds of a constant level.
    void WriteSoundTrack(const uint32_t milliseconds, const std::string& name = "clip")
    {
        const std::vector<uint8_t> wav = test::MakeWav(
            kVideoOutputRate, 1, 32, true, std::vector<float>(size_t(kVideoOutputRate) * milliseconds / 1000, 0.25f));
        Write(name + ".wav", std::string(wav.begin(), wav.end()));
    }
    // Plays milliseconds of sound; the level of the mix's first frame.
    float Listen(const uint32_t milliseconds)
    {
        const std::vector<float> mix = output.Pull(kVideoOutputRate * milliseconds / 1000);
        return mix.empty() ? 0.0f : mix[0];
    }

    static th::VideoParams Params(int frames, uint32_t width = 16, uint32_t height = 16)
    {
        th::VideoParams params;
        params.width = width;
        params.height = height;
        params.frames = frames;
        return params;
    }

    void Write(const std::string& name, const std::string& bytes) const { files.dir.Write(name, bytes); }

    // Queues clip.ogv with whatever companions were written, and loads it.
    aTheoraVideo* Load(const th::VideoParams& params, const std::string& name = "clip")
    {
        Write(name + ".ogv", th::MakeOgg(params));
        EXPECT_TRUE(manager.AddTheoraVideoToTask(test::TestFileSystem::Path(L""), name, "g", nullptr, nullptr,
                                                 true, true));
        manager.LoadTasks(LOAD_MODE_AT_ONCE);
        return manager.GetTheoraVideo(name, "g", true);
    }

    // The frame picture's pixels.
    static std::vector<uint32_t> Pixels(const aTheoraVideo& video)
    {
        std::vector<uint32_t> out;
        for (uint32_t y = 0; y < video.GetHeight(); ++y)
            for (uint32_t x = 0; x < video.GetWidth(); ++x)
                out.push_back(video.GetFrameImage().GetPixel(int32_t(x), int32_t(y)));
        return out;
    }

    // What a stream of its own converts at the video's frame, over opaque black.
    std::vector<uint32_t> Expected(const aTheoraVideo& video, const std::string& layout = "")
    {
        aTheoraStream stream;
        EXPECT_TRUE(stream.Open(video.GetPath(), false, layout));
        while (stream.GetCurrentFrame() < video.GetCurrentFrame())
            EXPECT_TRUE(stream.NextFrame());
        std::vector<uint32_t> pixels(size_t(video.GetWidth()) * video.GetHeight(), 0xFF000000u);
        stream.RenderFrame(pixels.data(), video.GetWidth(), video.GetWidth(), video.GetHeight());
        return pixels;
    }

    float DrawnX(const aTheoraVideo& video, const aVector2& position, const aVector2* scale = nullptr)
    {
        machine->ClearCalls();
        Frame([&] { video.Draw(position, 0xFFFFFFFF, nullptr, scale); });
        return LastCall(HeadlessOp::SpriteDraw).sprite.x;
    }

    float DrawnY()
    {
        return LastCall(HeadlessOp::SpriteDraw).sprite.y;
    }

    platform::audio::ManualAudioOutput output{kVideoOutputRate};
    test::TestFileSystem files;
    aResManager manager;
};

TEST_F(aTheoraVideoTest, RunsOnItsOwnClockWithoutASoundTrack)
{
    aTheoraVideo* const video = Load(Params(20));
    ASSERT_NE(video, nullptr);
    EXPECT_EQ(video->GetAlphaAt(0, 0), 0); // no picture before Play
    EXPECT_EQ(video->GetWidth(), 0u);
    ASSERT_TRUE(video->Play(false, ""));
    EXPECT_EQ(video->GetWidth(), 16u);
    EXPECT_EQ(video->GetHeight(), 16u);
    ASSERT_TRUE(video->GetFrameImage().HasTexture());
    EXPECT_EQ(Pixels(*video), Expected(*video));

    int frames = 0;
    for (int step = 0; step < 4; ++step)
    {
        const int before = video->GetCurrentFrame();
        EXPECT_TRUE(video->Update(0.1f));
        const int decoded = video->GetCurrentFrame() - before;
        EXPECT_TRUE(decoded == 2 || decoded == 3) << decoded;
        frames += decoded;
    }
    EXPECT_GE(frames, 9);
    EXPECT_EQ(Pixels(*video), Expected(*video));
    // Without an alpha layout the picture keeps the alpha it was made with.
    EXPECT_EQ(video->GetAlphaAt(5, 5), 255);
    EXPECT_EQ(video->GetAlphaAt(16, 0), 0);
    EXPECT_EQ(video->GetAlphaAt(0, -1), 0);
}

TEST_F(aTheoraVideoTest, SubtitlesAdvanceByThePictureTime)
{
    Write("clip.srt", "1\n00:00:00,200 --> 00:00:00,400\nFirst words\n");
    aTheoraVideo* const video = Load(Params(20));
    ASSERT_NE(video, nullptr);
    ASSERT_EQ(video->GetSubtitles().GetEntries().size(), 1u);
    ASSERT_TRUE(video->Play(false, ""));
    EXPECT_EQ(video->GetCurrentSubtitle(), nullptr);
    bool shown = false;
    for (int step = 0; step < 12; ++step)
    {
        video->Update(0.05f);
        EXPECT_NEAR(video->GetSubtitles().GetTime(), float(video->GetCurrentFrame()) * 0.04f, 1e-4f);
        const auto* const lines = video->GetCurrentSubtitle();
        const float time = video->GetSubtitles().GetTime();
        EXPECT_EQ(lines != nullptr, time >= 0.2f && time < 0.4f) << time;
        if (lines != nullptr)
        {
            shown = true;
            EXPECT_EQ(*lines, std::vector<std::wstring>{L"First words"});
        }
    }
    EXPECT_TRUE(shown);
    video->Stop();
    EXPECT_FALSE(video->IsPlaying());
}

// Each pass of a looping video, and each Play after a Stop, shows its
// subtitles from the start again.
TEST_F(aTheoraVideoTest, SubtitlesShowAgainAfterALoopAndAfterAStop)
{
    Write("clip.srt", "1\n00:00:00,100 --> 00:00:00,300\nAgain\n");
    aTheoraVideo* const video = Load(Params(10));
    ASSERT_NE(video, nullptr);
    // The updates of 40 ms in which the subtitle shows, per pass over the clip.
    const auto passes = [&](const int updates)
    {
        std::vector<int> shown{0};
        for (int i = 0; i < updates; ++i)
        {
            const int before = video->GetCurrentFrame();
            EXPECT_TRUE(video->Update(0.04f));
            if (video->GetCurrentFrame() < before)
            {
                shown.push_back(0);
            }
            if (video->GetCurrentSubtitle() != nullptr)
            {
                ++shown.back();
            }
        }
        return shown;
    };
    ASSERT_TRUE(video->Play(true, ""));
    const std::vector<int> looping = passes(40);
    ASSERT_GE(looping.size(), 4u);
    for (size_t pass = 0; pass + 1 < looping.size(); ++pass)
    {
        EXPECT_GE(looping[pass], 4) << "pass " << pass;
    }

    video->Stop();
    EXPECT_EQ(video->GetCurrentSubtitle(), nullptr);
    EXPECT_EQ(video->GetSubtitles().GetEntries().size(), 1u);
    ASSERT_TRUE(video->Play(false, ""));
    EXPECT_GE(passes(9).front(), 4);
    // Playing again while playing starts the subtitles over too, and so does
    // a copy, which plays from its first frame.
    ASSERT_TRUE(video->Play(false, ""));
    EXPECT_FLOAT_EQ(video->GetSubtitles().GetTime(), 0.0f);
    passes(5);
    ASSERT_NE(video->GetCurrentSubtitle(), nullptr);
    const std::unique_ptr<aResource> clone(aResource::Clone(video));
    const aTheoraVideo* const copy = dynamic_cast<const aTheoraVideo*>(clone.get());
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->GetCurrentFrame(), 0);
    EXPECT_FLOAT_EQ(copy->GetSubtitles().GetTime(), 0.0f);
    EXPECT_EQ(copy->GetCurrentSubtitle(), nullptr);
}

TEST_F(aTheoraVideoTest, TheMaskGivesAlphaAndLayoutsWriteTheirOwn)
{
    std::vector<uint32_t> mask(16 * 16);
    for (size_t i = 0; i < mask.size(); ++i)
        mask[i] = uint32_t(i) << 24 | 0x123456;
    Write("clip.png", test::MakePng(16, 16, mask));
    aTheoraVideo* const video = Load(Params(4));
    ASSERT_NE(video, nullptr);
    ASSERT_TRUE(video->GetAlphaMask().HasTexture());
    ASSERT_TRUE(video->Play(false, ""));
    for (int i : {0, 17, 100, 255})
        EXPECT_EQ(video->GetAlphaAt(i % 16, i / 16), i);
    video->Update(1.0f);
    EXPECT_EQ(video->GetAlphaAt(15, 15), 255);
    EXPECT_EQ(video->GetAlphaAt(1, 0), 1);

    // "HRGBA" in any case: alpha from the right half, every frame.
    th::VideoParams packed = Params(4, 32, 16);
    packed.sample = [](int plane, int frame, uint32_t x, uint32_t y) -> uint8_t
    {
        const bool alphaHalf = x * (plane == 0 ? 1 : 2) >= 16;
        if (!alphaHalf)
            return th::NoiseSample(plane, frame, x, y);
        return plane != 0 ? 128 : (y * (plane == 0 ? 1 : 2) < 8 ? 0 : 235);
    };
    aTheoraVideo* const alpha = Load(packed, "packed");
    ASSERT_NE(alpha, nullptr);
    ASSERT_TRUE(alpha->Play(false, "hrgba"));
    EXPECT_EQ(alpha->GetWidth(), 16u);
    EXPECT_EQ(Pixels(*alpha), Expected(*alpha, "HRGBA"));
    EXPECT_EQ(alpha->GetAlphaAt(8, 2), 0);
    EXPECT_GT(alpha->GetAlphaAt(8, 13), 200);
}

TEST_F(aTheoraVideoTest, FrameOffsetsMoveTheirFramesOnly)
{
    Write("clip.pos", "1 2\n\n \t3 4 \n5 6\n");
    aTheoraVideo* const video = Load(Params(10));
    ASSERT_NE(video, nullptr);
    ASSERT_EQ(video->GetFrameOffsets().size(), 3u);
    ASSERT_TRUE(video->Play(false, ""));
    const aVector2 at(100.0f, 50.0f);
    EXPECT_FLOAT_EQ(DrawnX(*video, at), 101.0f);
    EXPECT_FLOAT_EQ(DrawnY(), 52.0f);
    const aVector2 scale(2.0f, 3.0f);
    EXPECT_FLOAT_EQ(DrawnX(*video, at, &scale), 102.0f);
    EXPECT_FLOAT_EQ(DrawnY(), 56.0f);
    ASSERT_TRUE(video->NextFrame());
    ASSERT_TRUE(video->NextFrame());
    EXPECT_FLOAT_EQ(DrawnX(*video, at), 105.0f);
    ASSERT_TRUE(video->NextFrame());
    EXPECT_FLOAT_EQ(DrawnX(*video, at), 100.0f);
    EXPECT_FLOAT_EQ(DrawnY(), 50.0f);
}

TEST_F(aTheoraVideoTest, AFailedPlayLogsToTheFileOnly)
{
    Write("clip.srt", "1\n00:00:00,200 --> 00:00:00,400\nWords\n");
    aTheoraVideo* const video = Load(Params(3));
    ASSERT_NE(video, nullptr);
    files.dir.Write("clip.ogv", "not a video");
    test::SplitLog split;
    EXPECT_FALSE(video->Play(false, ""));
    EXPECT_FALSE(video->IsPlaying());
    EXPECT_EQ(split.file, std::vector<std::wstring>{L"Error Open Theora video: testdir:\\clip.ogv"});
    EXPECT_TRUE(split.screen.empty());
    // Nothing shows; the entries wait for a Play that works.
    EXPECT_EQ(video->GetCurrentSubtitle(), nullptr);
    EXPECT_EQ(video->GetSubtitles().GetEntries().size(), 1u);
    EXPECT_FALSE(video->Update(0.1f));
}

TEST_F(aTheoraVideoTest, RenderingOffKeepsThePictureWhileFramesRun)
{
    aTheoraVideo* const video = Load(Params(10));
    ASSERT_NE(video, nullptr);
    ASSERT_TRUE(video->Play(false, ""));
    const std::vector<uint32_t> first = Pixels(*video);
    video->SetRenderEnabled(false);
    video->Update(0.2f);
    EXPECT_GE(video->GetCurrentFrame(), 4);
    EXPECT_EQ(Pixels(*video), first);
    video->SetRenderEnabled(true);
    ASSERT_TRUE(video->NextFrame());
    EXPECT_EQ(Pixels(*video), Expected(*video));
}

TEST_F(aTheoraVideoTest, EndsAndLoopsAndPauses)
{
    aTheoraVideo* const video = Load(Params(10));
    ASSERT_NE(video, nullptr);
    const platform::gfx::ITexture* texture = nullptr;
    for (const bool loop : {false, true})
    {
        SCOPED_TRACE(loop);
        ASSERT_TRUE(video->Play(loop, ""));
        // A picture of the right size is kept from one Play to the next.
        if (texture != nullptr)
        {
            EXPECT_EQ(video->GetFrameImage().GetTexture(), texture);
        }
        texture = video->GetFrameImage().GetTexture();
        EXPECT_TRUE(video->Update(1.0f));
        EXPECT_EQ(video->IsPlaying(), loop);
        EXPECT_EQ(video->GetCurrentFrame(), loop ? 0 : 9);
    }
    ASSERT_TRUE(video->Play(true, ""));
    EXPECT_TRUE(video->Update(0.1f));
    EXPECT_GE(video->GetCurrentFrame(), 1);

    video->SetPause(true);
    EXPECT_TRUE(video->IsPaused());
    const int frame = video->GetCurrentFrame();
    EXPECT_FALSE(video->Update(1.0f));
    EXPECT_EQ(video->GetCurrentFrame(), frame);
    video->SetPause(false);
    EXPECT_TRUE(video->Update(0.1f));
    EXPECT_GT(video->GetCurrentFrame(), frame);
}

TEST_F(aTheoraVideoTest, ACloneStartsAgainAndAnAssignmentWaitsForPlay)
{
    Write("clip.pos", "1 1\n");
    aTheoraVideo* const video = Load(Params(10));
    ASSERT_NE(video, nullptr);
    ASSERT_TRUE(video->Play(true, ""));
    video->Update(0.2f);

    const std::unique_ptr<aResource> clone(aResource::Clone(video));
    const aTheoraVideo* const copy = dynamic_cast<const aTheoraVideo*>(clone.get());
    ASSERT_NE(copy, nullptr);
    EXPECT_TRUE(copy->IsPlaying());
    EXPECT_EQ(copy->GetCurrentFrame(), 0);
    EXPECT_EQ(copy->GetWidth(), 16u);
    EXPECT_NE(copy->GetFrameImage().GetTexture(), video->GetFrameImage().GetTexture());
    EXPECT_EQ(Pixels(*copy), Expected(*copy));
    EXPECT_EQ(copy->GetFrameOffsets().size(), 1u);

    aTheoraVideo assigned;
    assigned = *video;
    EXPECT_FALSE(assigned.IsPlaying());
    EXPECT_TRUE(assigned.GetPath().Equals(video->GetPath()));
    ASSERT_TRUE(assigned.Play(false, ""));
    EXPECT_EQ(assigned.GetCurrentFrame(), 0);
}

TEST_F(aTheoraVideoTest, IsAResourceWithItsCompanionsQueuedFirst)
{
    aTheoraVideo video;
    EXPECT_EQ(video.GetTypeName(), "TheoraVideo");
    EXPECT_EQ(std::wstring(video.GetExtensions()), L"ogv");
    EXPECT_EQ(video.GetAvgCreationSpeed(L"ogv"), 100000u);
    EXPECT_EQ(video.GetAvgCreationSpeed(L"mkv"), 100000u);
    bool sequential = false;
    EXPECT_TRUE(video.OnAddToTask(test::TestFileSystem::Path(L"clip.ogv"), nullptr, "g", &sequential));
    EXPECT_TRUE(sequential);

    // Missing companions are silent; the queued ones load before the video.
    Write("clip.png", test::MakePng(2, 2, test::MakePattern(2, 2)));
    log.Clear();
    aTheoraVideo* const loaded = Load(Params(2));
    ASSERT_NE(loaded, nullptr);
    EXPECT_TRUE(loaded->GetAlphaMask().HasTexture());
    EXPECT_FALSE(log.Contains("not found"));
    EXPECT_NE(manager.GetImage("clip", "g", false), nullptr);
    EXPECT_EQ(manager.GetSubtitles("clip", "g", false), nullptr);
    EXPECT_EQ(manager.GetTheoraVideo("clip", "other", false), nullptr);
    EXPECT_TRUE(manager.AddDirToTask<aTheoraVideo>(test::TestFileSystem::Path(L""), "dir", nullptr, nullptr, true,
                                                   true));
    manager.LoadTasks(LOAD_MODE_AT_ONCE);
    EXPECT_NE(manager.GetTheoraVideo("clip", "dir", false), nullptr);
}

TEST_F(aTheoraVideoTest, FollowsItsSoundTrack)
{
    Write("clip.srt", "1\n00:00:00,300 --> 00:00:00,500\nWords\n");
    WriteSoundTrack(2000);
    aTheoraVideo* const video = Load(Params(30));
    ASSERT_NE(video, nullptr);
    ASSERT_TRUE(video->Play(false, ""));
    // The frame's seconds do not move the picture; the sound has not played yet.
    EXPECT_TRUE(video->Update(0.5f));
    EXPECT_EQ(video->GetCurrentFrame(), 0);

    struct Step
    {
        uint32_t listen; // milliseconds of sound played before the update
        int frame;       // one frame behind the sound, several at once after a long step
        bool subtitle;
    };
    const Step steps[] = {{220, 3, false}, {290, 10, true}, {200, 15, false}};
    for (const Step& step : steps)
    {
        SCOPED_TRACE(step.frame);
        EXPECT_GT(Listen(step.listen), 0.0f);
        EXPECT_TRUE(video->Update(0.0f));
        EXPECT_EQ(video->GetCurrentFrame(), step.frame);
        // The subtitles moved by the decoded frames' time.
        EXPECT_NEAR(video->GetSubtitles().GetTime(), float(step.frame) * 0.04f, 1e-4f);
        EXPECT_EQ(video->GetCurrentSubtitle() != nullptr, step.subtitle);
    }
}

TEST_F(aTheoraVideoTest, PauseAndStopReachTheSoundTrack)
{
    WriteSoundTrack(2000);
    aTheoraVideo* const video = Load(Params(30));
    ASSERT_NE(video, nullptr);
    ASSERT_TRUE(video->Play(false, ""));
    EXPECT_GT(Listen(100), 0.0f);
    // The track plays among the effects.
    aSound::aFmodMainChannelsGroup* const effects = aSound::GetMainGroupInterface("~SFX~", false);
    ASSERT_NE(effects, nullptr);
    effects->SetVolume(0.0f);
    EXPECT_EQ(Listen(120), 0.0f);
    effects->SetVolume(1.0f);
    // A frame behind the sound's 220 ms, then no further while the sound stays there.
    EXPECT_TRUE(video->Update(0.0f));
    EXPECT_TRUE(video->Update(0.0f));
    EXPECT_EQ(video->GetCurrentFrame(), 4);

    video->SetPause(true);
    EXPECT_EQ(Listen(500), 0.0f);
    EXPECT_FALSE(video->Update(0.5f));
    video->SetPause(false);
    // The sound waited with the picture.
    EXPECT_TRUE(video->Update(0.0f));
    EXPECT_EQ(video->GetCurrentFrame(), 4);
    EXPECT_GT(Listen(80), 0.0f);
    EXPECT_TRUE(video->Update(0.0f));
    EXPECT_EQ(video->GetCurrentFrame(), 5);

    video->Stop();
    EXPECT_EQ(Listen(10), 0.0f);
    EXPECT_FALSE(video->IsPlaying());
    // Playing again starts the track from its beginning.
    ASSERT_TRUE(video->Play(false, ""));
    EXPECT_GT(Listen(80), 0.0f);
    EXPECT_TRUE(video->Update(0.0f));
    EXPECT_EQ(video->GetCurrentFrame(), 1);
}

TEST_F(aTheoraVideoTest, KeepsItsOwnClockUnlessItsTrackIsHeard)
{
    struct Case
    {
        const char* name;
        uint32_t track; // milliseconds of sound track; 0: no file
        bool soundOn;   // whether the output opens
        uint32_t listen;
        bool ownClock;
    };
    const Case cases[] = {
        {"heard", 2000, true, 0, false},
        {"no_track", 0, true, 0, true},
        {"sound_off", 2000, false, 0, true},
        {"track_ended", 100, true, 200, true},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        aSound::GetEngine().Release();
        output.SetOpenFails(!c.soundOn);
        aSound::GetEngine().Init();
        ASSERT_EQ(aSound::GetEngine().IsSoundEnabled(), c.soundOn);
        if (c.track != 0)
            WriteSoundTrack(c.track, c.name);
        aTheoraVideo* const video = Load(Params(30), c.name);
        ASSERT_NE(video, nullptr);
        ASSERT_TRUE(video->Play(false, ""));
        if (c.listen != 0)
            Listen(c.listen);
        for (int step = 0; step < 4; ++step)
        {
            const int before = video->GetCurrentFrame();
            EXPECT_TRUE(video->Update(0.1f));
            const int decoded = video->GetCurrentFrame() - before;
            if (c.ownClock)
            {
                EXPECT_TRUE(decoded == 2 || decoded == 3) << decoded;
            }
            else
            {
                EXPECT_EQ(decoded, 0);
            }
        }
    }
}

// The picture and its track loop together: the stream owns the loop and starts
// the track again from its beginning on every pass, whatever the track's length.
TEST_F(aTheoraVideoTest, ALoopingVideoWithASoundTrackLoops)
{
    for (const uint32_t track : {360u, 400u, 440u, 480u, 520u, 2000u})
    {
        SCOPED_TRACE(track);
        const std::string name = "clip" + std::to_string(track);
        WriteSoundTrack(track, name);
        aTheoraVideo* const video = Load(Params(10), name);
        ASSERT_NE(video, nullptr);
        ASSERT_TRUE(video->Play(true, ""));
        int wraps = 0;
        int held = 0;
        int longestHold = 0;
        int highest = 0;
        for (int update = 0; update < 100; ++update)
        {
            Listen(40);
            const int before = video->GetCurrentFrame();
            ASSERT_TRUE(video->Update(0.04f));
            const int frame = video->GetCurrentFrame();
            highest = std::max(highest, frame);
            if (frame < before)
            {
                ++wraps;
            }
            held = frame == before ? held + 1 : 0;
            longestHold = std::max(longestHold, held);
        }
        // Four seconds of a 0.4-second clip.
        EXPECT_GE(wraps, 8);
        EXPECT_EQ(highest, 9);
        EXPECT_LE(longestHold, 1);
        EXPECT_TRUE(video->IsPlaying());
        // The track is heard again at the start of a pass.
        for (int update = 0; update < 12 && video->GetCurrentFrame() != 0; ++update)
        {
            Listen(40);
            ASSERT_TRUE(video->Update(0.04f));
        }
        EXPECT_EQ(video->GetCurrentFrame(), 0);
        EXPECT_GT(Listen(10), 0.0f);
        video->Stop();
    }
}

// Every pass of a looping video with a sound track runs as the first: the
// same frames for the same steps, each drawn in the step it is reported, and
// the subtitles at the picture's time, whether the track ends before the
// picture, with it or after it.
TEST_F(aTheoraVideoTest, EachPassOfALoopWithASoundTrackRunsAsTheFirst)
{
    for (const uint32_t track : {200u, 400u, 2000u})
    {
        SCOPED_TRACE(track);
        const std::string name = "loop" + std::to_string(track);
        Write(name + ".srt", "1\n00:00:00,100 --> 00:00:00,300\nAgain\n");
        WriteSoundTrack(track, name);
        aTheoraVideo* const video = Load(Params(10), name);
        ASSERT_NE(video, nullptr);
        ASSERT_TRUE(video->Play(true, ""));
        std::vector<std::vector<int>> passes{{video->GetCurrentFrame()}};
        std::vector<std::vector<float>> times{{video->GetSubtitles().GetTime()}};
        for (int update = 0; update < 40; ++update)
        {
            Listen(40);
            const int before = video->GetCurrentFrame();
            ASSERT_TRUE(video->Update(0.04f));
            const int frame = video->GetCurrentFrame();
            if (frame < before)
            {
                passes.emplace_back();
                times.emplace_back();
            }
            passes.back().push_back(frame);
            times.back().push_back(video->GetSubtitles().GetTime());
            EXPECT_EQ(Pixels(*video), Expected(*video)) << "update " << update << ", frame " << frame;
        }
        ASSERT_GE(passes.size(), 4u);
        // The sound a whole frame ahead moves the picture on: no frame is held
        // twice within a pass.
        for (size_t pass = 0; pass + 1 < passes.size(); ++pass)
            for (size_t step = 2; step < passes[pass].size(); ++step)
                EXPECT_EQ(passes[pass][step], passes[pass][step - 1] + 1) << "pass " << pass << ", step " << step;
        for (int frame = 0; frame < 10; ++frame)
            EXPECT_NE(std::find(passes[0].begin(), passes[0].end(), frame), passes[0].end()) << frame;
        for (size_t pass = 1; pass + 1 < passes.size(); ++pass)
        {
            EXPECT_EQ(passes[pass], passes[0]) << "pass " << pass;
            EXPECT_EQ(times[pass], times[0]) << "pass " << pass;
        }
        video->Stop();
    }
}

TEST_F(aTheoraVideoTest, CopiesPlayTheSoundTrackTheyTake)
{
    WriteSoundTrack(2000);
    const aTheoraVideo* const loaded = Load(Params(30));
    ASSERT_NE(loaded, nullptr);
    std::unique_ptr<aResource> clone(aResource::Clone(loaded));
    aTheoraVideo assigned;
    assigned = *loaded;
    for (aTheoraVideo* const copy : {dynamic_cast<aTheoraVideo*>(clone.get()), &assigned})
    {
        ASSERT_NE(copy, nullptr);
        EXPECT_EQ(Listen(10), 0.0f);
        ASSERT_TRUE(copy->Play(false, ""));
        EXPECT_GT(Listen(220), 0.0f);
        EXPECT_TRUE(copy->Update(0.5f));
        EXPECT_EQ(copy->GetCurrentFrame(), 3);
        copy->Stop();
    }
    // A video going away takes its sound with it.
    ASSERT_TRUE(dynamic_cast<aTheoraVideo&>(*clone).Play(false, ""));
    EXPECT_GT(Listen(10), 0.0f);
    clone.reset();
    EXPECT_EQ(Listen(10), 0.0f);
}

// A copy of a playing video plays a track of its own beside the original's,
// and leaves the original's alone when it goes.
TEST_F(aTheoraVideoTest, ACopyOfAPlayingVideoLeavesTheOriginalHeard)
{
    WriteSoundTrack(2000);
    aTheoraVideo* const video = Load(Params(30));
    ASSERT_NE(video, nullptr);
    for (const bool cloned : {true, false})
    {
        SCOPED_TRACE(cloned);
        ASSERT_TRUE(video->Play(false, ""));
        EXPECT_FLOAT_EQ(Listen(100), 0.25f);
        {
            std::unique_ptr<aResource> clone;
            aTheoraVideo assigned;
            aTheoraVideo* copy = &assigned;
            if (cloned)
            {
                clone.reset(aResource::Clone(video));
                copy = dynamic_cast<aTheoraVideo*>(clone.get());
                ASSERT_NE(copy, nullptr);
            }
            else
            {
                assigned = *video;
                ASSERT_TRUE(assigned.Play(false, ""));
            }
            EXPECT_TRUE(copy->IsPlaying());
            EXPECT_FLOAT_EQ(Listen(100), 0.5f);
            copy->Stop();
            EXPECT_FLOAT_EQ(Listen(100), 0.25f);
            ASSERT_TRUE(copy->Play(false, ""));
            EXPECT_FLOAT_EQ(Listen(100), 0.5f);
        }
        // The copy is gone; the original plays on, picture and sound.
        EXPECT_FLOAT_EQ(Listen(100), 0.25f);
        EXPECT_TRUE(video->IsPlaying());
        const int before = video->GetCurrentFrame();
        EXPECT_TRUE(video->Update(0.0f));
        EXPECT_GT(video->GetCurrentFrame(), before);
        video->Stop();
    }
}

// A seek by single frames (a restored room, a script that skips to the end)
// takes the track along: the picture follows the track, and a track left
// behind would hold the picture still until it caught up.
TEST_F(aTheoraVideoTest, ATrackFollowsThePictureAfterASeek)
{
    struct Case
    {
        uint32_t track; // ms; the clip lasts 1200
        bool loop;
        bool heard;     // whether the track still plays after the seek
    };
    const Case cases[] = {{1200, false, true}, {1200, true, true}, {600, false, false}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(std::to_string(c.track) + (c.loop ? " looping" : ""));
        const std::string name = "seek" + std::to_string(c.track) + (c.loop ? "loop" : "");
        WriteSoundTrack(c.track, name);
        aTheoraVideo* const video = Load(Params(30), name);
        ASSERT_NE(video, nullptr);
        ASSERT_TRUE(video->Play(c.loop, ""));
        Listen(40);
        ASSERT_TRUE(video->Update(0.04f));
        while (video->GetCurrentFrame() < 25)
        {
            ASSERT_TRUE(video->NextFrame());
        }
        int updates = 0;
        while (updates < 10 && video->GetCurrentFrame() == 25)
        {
            Listen(40);
            ASSERT_TRUE(video->Update(0.04f));
            ++updates;
        }
        // The track's first update after the seek sets it at the picture,
        // which then waits its usual frame behind: a few updates, not the
        // second the track lags.
        EXPECT_LE(updates, 3);
        EXPECT_GT(video->GetCurrentFrame(), 25);
        EXPECT_EQ(Listen(10) > 0.0f, c.heard);
        video->Stop();
    }
}

// So do the subtitles: a restored room shows the line of the frame it shows.
TEST_F(aTheoraVideoTest, SubtitlesFollowASeek)
{
    Write("clip.srt", "1\n00:00:00,900 --> 00:00:01,300\nLater\n");
    aTheoraVideo* const video = Load(Params(30));
    ASSERT_NE(video, nullptr);
    ASSERT_TRUE(video->Play(false, ""));
    while (video->GetCurrentFrame() < 25)
    {
        ASSERT_TRUE(video->NextFrame());
    }
    EXPECT_NEAR(video->GetSubtitles().GetTime(), 25 * 0.04f, 1e-4f);
    ASSERT_NE(video->GetCurrentSubtitle(), nullptr);
    EXPECT_EQ(*video->GetCurrentSubtitle(), std::vector<std::wstring>{L"Later"});
}

// Videos load on a worker while a script may delete their group on the main
// thread: the mask, sound and subtitles are copied from shares of them (the
// sanitizers see freed ones).
TEST_F(aTheoraVideoTest, ItsPartsAreCopiedWhileTheirGroupIsDeletedUnderThem)
{
    std::deque<std::wstring> lines;
    for (int i = 0; i < 2000; ++i)
    {
        lines.push_back(L"00:00:01,000 --> 00:00:02,000");
        lines.push_back(L"a line of text");
    }
    Subtitles big;
    big.ReadLines(lines);
    manager.AddResource("clip", "g", std::make_shared<Subtitles>(big));
    std::atomic<bool> done{false};
    std::thread worker([&] {
        for (int i = 0; i < 500; ++i)
        {
            aTheoraVideo video;
            video.Load(test::TestFileSystem::Path(L"clip.ogv"), "g", nullptr, nullptr);
        }
        done = true;
    });
    while (!done)
    {
        const auto next = std::make_shared<Subtitles>(big);
        manager.DeleteGroup("g");
        manager.AddResource("clip", "g", next);
    }
    worker.join();
}

} // namespace
} // namespace vorn
