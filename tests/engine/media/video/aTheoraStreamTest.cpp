#include "engine/media/video/aTheoraStream.h"

#include "engine/core/TextUtils.h"
#include "engine/core/aMemoryAccount.h"
#include "engine/core/fs/aFileSystem.h"
#include "tests/engine/core/fs/TestFileSystem.h"
#include "tests/engine/media/video/ReferenceDecode.h"
#include "tests/engine/media/video/TheoraFiles.h"
#include "tests/support/LogCapture.h"
#include "tests/support/MemoryTotal.h"
#include "tests/support/ZipWriter.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <string>
#include <vector>

namespace vorn
{
namespace
{

using aFileSystem::aPath;
namespace th = test::theora;

class aTheoraStreamTest : public testing::Test
{
protected:
    aPath Write(const std::string& name, const std::string& bytes) const
    {
        files.dir.Write(name, bytes);
        return test::TestFileSystem::Path(StringToWString(name));
    }

    aPath Video(const th::VideoParams& params, const std::string& name = "clip.ogv") const
    {
        return Write(name, th::MakeOgg(params));
    }

    static th::VideoParams Frames(int frames)
    {
        th::VideoParams params;
        params.width = 16;
        params.height = 16;
        params.frames = frames;
        return params;
    }

    // Decodes frames with NextFrame until the end; the number decoded.
    static int DecodeToEnd(aTheoraStream& stream)
    {
        int decoded = 0;
        while (stream.NextFrame())
            ++decoded;
        return decoded;
    }

    static size_t OpenFiles()
    {
        size_t count = 0;
        for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator("/proc/self/fd"))
            ++count;
        return count;
    }

    test::LogCapture log;
    test::TestFileSystem files;
};

TEST_F(aTheoraStreamTest, DecodesEveryFrameThenEndsByTheLoopFlag)
{
    const aPath path = Video(Frames(10));
    aTheoraStream stream;
    EXPECT_EQ(stream.GetState(), aTheoraStream::STATE_RESET);

    ASSERT_TRUE(stream.Open(path, false, ""));
    EXPECT_EQ(stream.GetState(), aTheoraStream::STATE_PLAYING);
    EXPECT_EQ(stream.GetWidth(), 16u);
    EXPECT_EQ(stream.GetHeight(), 16u);
    EXPECT_EQ(stream.GetCurrentFrame(), 0);
    EXPECT_FLOAT_EQ(stream.GetFrameDuration(), 0.04f);
    EXPECT_EQ(DecodeToEnd(stream), 9);
    EXPECT_EQ(stream.GetState(), aTheoraStream::STATE_CLOSED);
    EXPECT_FALSE(stream.IsPlaying());
    EXPECT_EQ(stream.GetWidth(), 0u);

    // Looping: the end starts the file again at its first frame, decoded, as
    // after Open; the next frame is the second.
    ASSERT_TRUE(stream.Open(path, true, ""));
    EXPECT_TRUE(stream.IsLooped());
    EXPECT_EQ(DecodeToEnd(stream), 9);
    EXPECT_EQ(stream.GetState(), aTheoraStream::STATE_PLAYING);
    EXPECT_EQ(stream.GetCurrentFrame(), 0);
    EXPECT_TRUE(stream.HasNewFrame());
    EXPECT_TRUE(stream.NextFrame());
    EXPECT_EQ(stream.GetCurrentFrame(), 1);
    EXPECT_TRUE(stream.NextFrame());
    EXPECT_EQ(stream.GetCurrentFrame(), 2);
}

TEST_F(aTheoraStreamTest, ReadsThroughArchives)
{
    files.core.SetAssign(L"gamedata", aPath(L"testdir:GameData"));
    files.dir.Write("videos.pak", test::ZipWriter().Stored("Intro.ogv", th::MakeOgg(Frames(3))).Bytes());
    ASSERT_TRUE(aFileSystem::AddContainer(L"gamedata:", test::TestFileSystem::Path(L"videos.pak")));
    aTheoraStream stream;
    ASSERT_TRUE(stream.Open(aPath(L"gamedata:intro.ogv"), false, ""));
    EXPECT_EQ(DecodeToEnd(stream), 2);
}

// Layout 0 writes colour and keeps alpha; the alpha layouts take alpha from the
// red of the other half, and keep the colour where it is 0.
TEST_F(aTheoraStreamTest, ConvertsExactlyAsTheDecodedPlanesSay)
{
    struct Case
    {
        const char* layout;
        int layoutId;
        uint32_t width, height, picX, picY;
    };
    const Case cases[] = {
        {"", 0, 32, 32, 0, 0},       {"none", 0, 21, 19, 3, 5},  {"hrgba", 1, 64, 24, 0, 0},
        {"HRGBA", 1, 40, 20, 2, 3}, {"VRGBA", 2, 32, 48, 0, 0}, {"vRgBa", 2, 30, 44, 4, 1},
        // Many eight-pair chroma runs and a tail, over the whole range of values.
        {"", 0, 150, 22, 2, 1},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(std::string(c.layout) + " " + std::to_string(c.width) + "x" + std::to_string(c.height) + "+" +
                     std::to_string(c.picX) + "+" + std::to_string(c.picY));
        th::VideoParams params;
        params.width = c.width;
        params.height = c.height;
        params.picX = c.picX;
        params.picY = c.picY;
        params.frames = 4;
        // The alpha half: stripes of black (alpha 0) and white (alpha 255) over noise.
        params.sample = [c](int plane, int frame, uint32_t x, uint32_t y) -> uint8_t
        {
            const uint32_t scale = plane == 0 ? 1 : 2;
            const uint32_t px = x * scale, py = y * scale;
            const bool alphaHalf = (c.layoutId == 1 && px >= c.picX + c.width / 2) ||
                                   (c.layoutId == 2 && py >= c.picY + c.height / 2);
            if (!alphaHalf)
                return th::NoiseSample(plane, frame, x, y);
            if (plane != 0)
                return 128;
            return ((px / 8 + py / 8 + uint32_t(frame)) & 1) != 0 ? 235 : 0;
        };
        const std::string bytes = th::MakeOgg(params);
        const std::vector<th::DecodedFrame> frames = th::DecodeAll(bytes, th::kTheoraSerial);
        ASSERT_EQ(frames.size(), 4u);

        aTheoraStream stream;
        ASSERT_TRUE(stream.Open(Write("convert.ogv", bytes), false, c.layout));
        EXPECT_EQ(stream.GetAlphaLayout(), c.layoutId);
        const uint32_t width = stream.GetWidth(), height = stream.GetHeight();
        std::vector<uint32_t> pixels(size_t(width) * height, 0x5A123456u);
        size_t transparent = 0;
        for (size_t f = 0; f < frames.size(); ++f)
        {
            uint32_t refWidth = 0, refHeight = 0;
            const std::vector<uint32_t> expected = th::ReferencePixels(frames[f], c.layoutId, pixels, refWidth, refHeight);
            ASSERT_EQ(refWidth, width);
            ASSERT_EQ(refHeight, height);
            ASSERT_TRUE(stream.RenderFrame(pixels.data(), width, width, height)) << "frame " << f;
            for (size_t i = 0; i < pixels.size(); ++i)
                ASSERT_EQ(pixels[i], expected[i]) << "frame " << f << " pixel " << i % width << "," << i / width;
            for (uint32_t p : pixels)
                transparent += (p >> 24) == 0 ? 1 : 0;
            // Nothing new to convert until the next frame.
            EXPECT_FALSE(stream.RenderFrame(pixels.data(), width, width, height));
            if (f + 1 < frames.size())
            {
                ASSERT_TRUE(stream.NextFrame());
            }
        }
        if (c.layoutId != 0)
        {
            EXPECT_GT(transparent, 0u);
        }
    }
}

TEST_F(aTheoraStreamTest, AlphaLayoutsHalveThePicture)
{
    struct Case
    {
        const char* layout;
        uint32_t width, height, expectedWidth, expectedHeight;
    };
    const Case cases[] = {{"HRGBA", 640, 240, 320, 240}, {"VRGBA", 320, 480, 320, 240}, {"", 320, 240, 320, 240}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.layout);
        th::VideoParams params;
        params.width = c.width;
        params.height = c.height;
        params.frames = 1;
        params.quality = 10;
        aTheoraStream stream;
        ASSERT_TRUE(stream.Open(Video(params), false, c.layout));
        EXPECT_EQ(stream.GetWidth(), c.expectedWidth);
        EXPECT_EQ(stream.GetHeight(), c.expectedHeight);
        // A destination larger than the picture is written only where the picture is.
        std::vector<uint32_t> pixels(size_t(c.width + 2) * (c.height + 2), 0x01020304u);
        ASSERT_TRUE(stream.RenderFrame(pixels.data(), c.width + 2, c.width + 2, c.height + 2));
        EXPECT_EQ(pixels[c.expectedWidth], 0x01020304u);
        EXPECT_EQ(pixels[size_t(c.expectedHeight) * (c.width + 2)], 0x01020304u);
    }
}

TEST_F(aTheoraStreamTest, AdvanceFollowsTheSoundClock)
{
    struct Case
    {
        int64_t msAhead; // of the picture's time, at 40 ms a frame
        int decoded;
    };
    // One frame fewer than the sound is ahead, at least one; a picture ahead
    // waits. Whole frames ahead count whole, never a hair short.
    const Case cases[] = {{340, 7}, {120, 2}, {100, 1}, {80, 1}, {60, 1}, {40, 1},
                          {39, 0}, {20, 0},  {-120, 0}, {40000, 24}};
    const aPath path = Video(Frames(30));
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.msAhead);
        aTheoraStream stream;
        ASSERT_TRUE(stream.Open(path, false, ""));
        for (int i = 0; i < 5; ++i)
            ASSERT_TRUE(stream.NextFrame());
        const int before = stream.GetCurrentFrame();
        const int64_t soundMs = std::llround(double(stream.GetFrameTime()) * 1000.0) + c.msAhead;
        const float step = stream.Advance(0.5f, soundMs);
        EXPECT_EQ(stream.GetCurrentFrame() - before, c.decoded);
        EXPECT_FLOAT_EQ(step, float(c.decoded) * stream.GetFrameDuration());
    }
}

// Frames are decoded in the game's frame, each in one library call that works
// by the frame's pixels. A video that claims a million frames a second, or
// whose sound runs far ahead, had every frame up to its clock decoded in one
// Advance: 100 keyframes of 2048 x 2048 (a few KB) were decoded in one call,
// about 15 s on a loaded machine; one 8192 x 4096 keyframe of 491 bytes costs 0.2 s.
TEST_F(aTheoraStreamTest, OneAdvanceDecodesABoundedNumberOfPixels)
{
    th::VideoParams params;
    params.width = 2048;
    params.height = 2048;
    params.frames = 1;
    params.copies = 39;
    params.quality = 0;
    params.fpsNumerator = 1000000;
    params.sample = [](int, int, uint32_t, uint32_t) { return uint8_t(128); };
    const aPath path = Video(params);
    for (const int64_t soundMs : {int64_t(-1), int64_t(40000)})
    {
        SCOPED_TRACE(soundMs);
        aTheoraStream stream;
        ASSERT_TRUE(stream.Open(path, false, ""));
        const int before = stream.GetCurrentFrame();
        stream.Advance(0.04f, soundMs);
        const int decoded = stream.GetCurrentFrame() - before;
        // A quarter of the largest frame's pixels: 2 such frames.
        EXPECT_GE(decoded, 1);
        EXPECT_LE(decoded, 2);
        // The rest follows in later steps.
        stream.Advance(0.04f, soundMs);
        EXPECT_GT(stream.GetCurrentFrame() - before, decoded);
    }
}

TEST_F(aTheoraStreamTest, OwnClockCarriesTheRemainder)
{
    aTheoraStream stream;
    ASSERT_TRUE(stream.Open(Video(Frames(40)), false, ""));
    int total = 0;
    float moved = 0.0f;
    for (int step = 0; step < 10; ++step)
    {
        const int before = stream.GetCurrentFrame();
        moved += stream.Advance(0.1f, -1);
        const int decoded = stream.GetCurrentFrame() - before;
        EXPECT_TRUE(decoded == 2 || decoded == 3) << "step " << step << " decoded " << decoded;
        total += decoded;
    }
    // One second at 25 frames a second, give or take the rounding of the last step.
    EXPECT_GE(total, 24);
    EXPECT_LE(total, 25);
    EXPECT_NEAR(moved, float(total) * 0.04f, 1e-4f);
}

TEST_F(aTheoraStreamTest, EndsCloseOrStartAgainAtTheNextEndHandling)
{
    const aPath path = Video(Frames(5));
    for (const bool loop : {false, true})
    {
        SCOPED_TRACE(loop);
        aTheoraStream stream;
        ASSERT_TRUE(stream.Open(path, loop, ""));
        stream.Advance(10.0f, -1);
        EXPECT_EQ(stream.GetCurrentFrame(), 4);
        EXPECT_EQ(stream.GetState(), loop ? aTheoraStream::STATE_ENDED_LOOP : aTheoraStream::STATE_ENDED);
        EXPECT_TRUE(stream.IsPlaying());
        EXPECT_EQ(stream.Advance(1.0f, -1), 0.0f);
        EXPECT_TRUE(stream.HandleEnd());
        EXPECT_EQ(stream.IsPlaying(), loop);
        EXPECT_EQ(stream.GetState(), loop ? aTheoraStream::STATE_PLAYING : aTheoraStream::STATE_CLOSED);
        if (loop)
        {
            EXPECT_EQ(stream.GetCurrentFrame(), 0);
            EXPECT_GT(stream.Advance(0.1f, -1), 0.0f);
        }
    }
}

TEST_F(aTheoraStreamTest, PauseHoldsThePicture)
{
    aTheoraStream stream;
    ASSERT_TRUE(stream.Open(Video(Frames(10)), false, ""));
    stream.SetPause(true);
    EXPECT_TRUE(stream.IsPaused());
    EXPECT_FALSE(stream.IsPlaying());
    EXPECT_EQ(stream.Advance(1.0f, -1), 0.0f);
    EXPECT_FALSE(stream.NextFrame());
    EXPECT_EQ(stream.GetCurrentFrame(), 0);
    stream.SetPause(false);
    EXPECT_EQ(stream.GetState(), aTheoraStream::STATE_PLAYING);
    EXPECT_TRUE(stream.NextFrame());
    stream.Close();
    stream.SetPause(false);
    EXPECT_EQ(stream.GetState(), aTheoraStream::STATE_CLOSED);
}

TEST_F(aTheoraStreamTest, ReopenStartsACopyAtTheFirstFrame)
{
    aTheoraStream first;
    ASSERT_TRUE(first.Open(Video(Frames(10)), true, "vrgba"));
    first.Advance(0.2f, -1);
    first.SetPause(true);
    aTheoraStream copy;
    ASSERT_TRUE(copy.Reopen(first));
    EXPECT_EQ(copy.GetCurrentFrame(), 0);
    EXPECT_TRUE(copy.IsPaused());
    EXPECT_TRUE(copy.IsLooped());
    EXPECT_EQ(copy.GetAlphaLayout(), aTheoraStream::ALPHA_VRGBA);
    EXPECT_EQ(copy.GetHeight(), 8u);

    aTheoraStream closed, fromClosed;
    EXPECT_FALSE(fromClosed.Reopen(closed));
    EXPECT_FALSE(fromClosed.IsPlaying());
}

TEST_F(aTheoraStreamTest, FilesThatCannotBeOpenedAreClosedAgain)
{
    const std::string good = th::MakeOgg(Frames(3));
    th::VideoParams foreignOnly = Frames(3);
    foreignOnly.foreignStreamFirst = true;
    std::string noTheora = th::MakeOgg(foreignOnly);
    noTheora.resize(noTheora.find("OggS", 4)); // the foreign beginning page alone
    th::VideoParams damaged = Frames(3);
    damaged.damagedCommentHeader = true;
    // A changed byte fails the page's checksum: libogg reports a hole.
    std::string badPage = good;
    badPage[badPage.find("theora", badPage.find("theora") + 6)] ^= 1;
    struct Case
    {
        const char* name;
        std::string bytes;
        const char* logged; // null: nothing logged
    };
    const Case cases[] = {
        {"empty", "", nullptr},
        {"noise", std::string(5000, 'x'), nullptr},
        // Beginning pages that run out say nothing; the video logs the failed open.
        {"only a foreign stream", noTheora, nullptr},
        {"cut after the first page", good.substr(0, good.find("OggS", 4)),
         "aTheoraStream::ParseHeaders() - End of file while searching for codec headers."},
        {"damaged page", badPage,
         "aTheoraStream::ParseHeaders() - Error parsing Theora stream headers; corrupt stream? (nothing read?)"},
        {"damaged header", th::MakeOgg(damaged),
         "aTheoraStream::ParseHeaders() - Error parsing Theora stream headers; corrupt stream?  (failed to decode)"},
    };
    const size_t before = OpenFiles();
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        log.Clear();
        aTheoraStream stream;
        EXPECT_FALSE(stream.Open(Write("bad.ogv", c.bytes), false, ""));
        EXPECT_EQ(stream.GetState(), aTheoraStream::STATE_RESET);
        EXPECT_EQ(OpenFiles(), before);
        if (c.logged != nullptr)
        {
            EXPECT_TRUE(log.Contains(std::string(c.logged))) << (log.Lines().empty() ? "" : WStringToString(log.Lines()[0]));
        }
        else
        {
            EXPECT_TRUE(log.Lines().empty());
        }
        // The same object opens a good file afterwards.
        EXPECT_TRUE(stream.Open(Write("good.ogv", good), false, ""));
    }
    aTheoraStream stream;
    EXPECT_FALSE(stream.Open(test::TestFileSystem::Path(L"missing.ogv"), false, ""));
}

TEST_F(aTheoraStreamTest, AForeignStreamBeforeTheVideoIsSkipped)
{
    th::VideoParams params = Frames(3);
    params.foreignStreamFirst = true;
    aTheoraStream stream;
    ASSERT_TRUE(stream.Open(Video(params), false, ""));
    EXPECT_EQ(DecodeToEnd(stream), 2);
}

TEST_F(aTheoraStreamTest, SkeletonFourGivesLengthAndFrameCount)
{
    th::VideoParams params = Frames(10);
    params.skeleton = {th::Fishead(4, 0, 123456, 789),
                     th::Fisbone(th::kTheoraSerial, 25, 1),
                     th::SkeletonIndex(th::kTheoraSerial, {{100, 0}, {2000, 160}, {5000, 320}}, 1000, 0, 400),
                     // A damaged record later keeps the good one.
                     th::SkeletonIndex(th::kTheoraSerial, {{1, 1}}, 0, 0, 900)};
    aTheoraStream stream;
    ASSERT_TRUE(stream.Open(Video(params), false, ""));
    EXPECT_FLOAT_EQ(stream.GetVideoTime(), 0.4f);
    EXPECT_EQ(stream.GetTotalFrames(), 10);
    const aSkeletonInfo& skeleton = stream.GetSkeleton();
    EXPECT_EQ(skeleton.segmentLength, 123456);
    EXPECT_EQ(skeleton.contentByteOffset, 789);
    ASSERT_EQ(skeleton.keypoints.size(), 3u);
    EXPECT_EQ(skeleton.keypoints[2].offset, 5000);
    EXPECT_EQ(skeleton.keypoints[2].time, 320);
    EXPECT_TRUE(log.Lines().empty());
    EXPECT_EQ(DecodeToEnd(stream), 9);

    // Skeleton 3 (and none at all) plays but has no length.
    params.skeleton = {th::Fishead(3, 0), th::Fisbone(th::kTheoraSerial, 25, 1)};
    for (const bool withSkeleton : {true, false})
    {
        if (!withSkeleton)
            params.skeleton.clear();
        log.Clear();
        aTheoraStream old;
        ASSERT_TRUE(old.Open(Video(params), false, ""));
        EXPECT_EQ(old.GetVideoTime(), 0.0f);
        EXPECT_EQ(old.GetTotalFrames(), 0);
        EXPECT_TRUE(log.Contains("VideoStream::Skeleton::GetVideoTime(). Recreate video with OGG Skeleton 4.0!"));
        EXPECT_TRUE(log.Contains("VideoStream::Skeleton::GetTotalFrames(). Recreate video with OGG Skeleton 4.0!"));
        EXPECT_EQ(DecodeToEnd(old), 9);
    }
}

// Every record is read inside its body only; a bad one changes nothing.
TEST_F(aTheoraStreamTest, SkeletonReaderStaysInsideTheBody)
{
    const auto read = [](const std::string& body, aSkeletonInfo info = aSkeletonInfo())
    {
        ReadSkeletonBody(reinterpret_cast<const uint8_t*>(body.data()), body.size(), info);
        return info;
    };
    aSkeletonInfo good = read(th::SkeletonIndex(1, {{10, 20}, {30, 40}}, 100, 50, 250));
    ASSERT_EQ(good.keypoints.size(), 2u);
    EXPECT_EQ(good.keypoints[1].offset, 30);
    EXPECT_EQ(good.keypoints[1].time, 40);
    EXPECT_FLOAT_EQ(good.firstSampleTime, 0.5f);
    EXPECT_FLOAT_EQ(good.lastSampleEndTime, 2.5f);

    const std::string index = th::SkeletonIndex(1, {{10, 20}, {30, 40}}, 100, 50, 250);
    std::string overlong = th::SkeletonIndex(1, {}, 100, 0, 0, 1);
    overlong += std::string(11, '\x01') + "\x81";
    struct Case
    {
        const char* name;
        std::string body;
    };
    const Case cases[] = {
        {"count beyond the bytes", th::SkeletonIndex(1, {{10, 20}}, 100, 0, 0, 0xFFFFFFFFll)},
        {"count of 2^40", th::SkeletonIndex(1, {{10, 20}}, 100, 0, 0, 1ll << 40 | 2)},
        {"zero denominator", th::SkeletonIndex(1, {{10, 20}}, 0, 0, 0)},
        {"header cut short", index.substr(0, 41)},
        {"numbers cut short", index.substr(0, index.size() - 1)},
        {"number of more than 64 bits", overlong},
        {"inside other data", "garbage index" + std::string(1, '\0') + "xyz"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        const aSkeletonInfo after = read("data " + c.body, good);
        EXPECT_EQ(after.keypoints.size(), 2u);
        EXPECT_FLOAT_EQ(after.firstSampleTime, 0.5f);
        EXPECT_FLOAT_EQ(after.lastSampleEndTime, 2.5f);
    }

    // Short heads: versions only from 12 bytes on, lengths only from 80.
    aSkeletonInfo head = read(th::Fishead(4, 1, 77, 88).substr(0, 79));
    EXPECT_EQ(head.versionMajor, 4);
    EXPECT_EQ(head.versionMinor, 1);
    EXPECT_EQ(head.segmentLength, 0);
    head = read(th::Fishead(4, 1, 77, 88).substr(0, 11));
    EXPECT_EQ(head.versionMajor, 0);
    head = read(th::Fisbone(1, 30, 1).substr(0, 27));
    EXPECT_EQ(head.granuleRateNumerator, 0.0f);
    head = read(th::Fisbone(1, 30, 1));
    EXPECT_EQ(head.granuleRateNumerator, 30.0f);
}

} // namespace
} // namespace vorn

namespace vorn
{
namespace
{

// A header of a few bytes makes the decoder allocate its reference frames and
// tables, many times the picture: they are held against the memory account while
// the stream is open, and a video the account has no room for is not opened,
// with a line naming the file.
TEST_F(aTheoraStreamTest, TheDecodersFramesAreHeldInTheMemoryAccount)
{
    th::VideoParams params;
    params.width = 512;
    params.height = 512;
    params.frames = 2;
    const aPath path = Video(params, "large.ogv");
    const uint64_t pixels = uint64_t{512} * 512;
    const uint64_t before = aMemoryAccount::GetUsed();
    {
        aTheoraStream stream;
        ASSERT_TRUE(stream.Open(path, false, ""));
        // At least its three reference frames of a byte and a half a pixel.
        EXPECT_GE(aMemoryAccount::GetUsed() - before, 3 * pixels * 3 / 2) << "the decoder outside the account";
        EXPECT_TRUE(stream.NextFrame());
    }
    EXPECT_EQ(aMemoryAccount::GetUsed(), before) << "given back with the stream";
    {
        const test::MemoryTotal total(2 * pixels);
        aTheoraStream stream;
        EXPECT_FALSE(stream.Open(path, false, ""));
        EXPECT_FALSE(stream.NextFrame());
        bool told = false;
        for (const std::wstring& line : log.Lines())
            told = told ||
                   (line.find(L"large.ogv") != std::wstring::npos && line.find(L"refused") != std::wstring::npos);
        EXPECT_TRUE(told);
    }
    EXPECT_EQ(aMemoryAccount::GetUsed(), before);
}

} // namespace
} // namespace vorn
