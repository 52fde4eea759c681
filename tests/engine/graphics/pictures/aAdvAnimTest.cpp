/*
 * Checks how aAdvAnim turns options text into settings, blocks of frames and a play list, and how
 * Update, SetFrame and SetReverse step through that list in time. Load parses text with
 * aOptionsFile and hands LoadFromOptions a lookup that maps names to the pictures Picture
 * registered, answering an empty Texture for any other name. RecordingAnim logs every frame, block
 * and end hook and shows the current frame as its source x, so blocks made by Block are told apart
 * by x alone. OwnLines drops the ini reader's lines about repeated keys, leaving what the
 * animation itself logs to the shared LogCapture.
 */
#include "engine/graphics/pictures/aAdvAnim.h"

#include "engine/core/TextUtils.h"
#include "engine/core/fs/aOptionsFile.h"
#include "tests/engine/core/fs/TestFileSystem.h"
#include "tests/support/LogCapture.h"
#include "tests/support/MemoryTotal.h"

#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace vorn
{
namespace
{

using advAnim::AnimFrame;
using advAnim::PlayEntry;
using advAnim::Texture;

// Frames whose source x tells them apart: "Frame=(Rect=x 0 1 1)" for each x.
std::string Block(const std::string& name, const std::vector<int>& xs)
{
    // Each frame is 1 by 1 at (x, 0): Block("a", {0, 1}) gives "[a]\nFrame=(Rect=0 0 1
    // 1)\nFrame=(Rect=1 0 1 1)\n".
    std::string text = "[" + name + "]\n";
    for (const int x : xs)
        text += "Frame=(Rect=" + std::to_string(x) + " 0 1 1)\n";
    return text;
}

// Hears every hook; shows the frame on show as the x of its source.
class RecordingAnim : public aAdvAnim
{
public:
    std::string Shown() const
    {
        const advAnim::aAdvAnimBlock* const block = GetCurrentBlock();
        // "-" means no current block or an index past its frames, as a play entry without a block
        // section gives.
        if (block == nullptr || block->GetFrameIndex() >= block->GetFrames().size())
            return "-";
        return std::to_string(block->GetFrames()[block->GetFrameIndex()].src.x);
    }
    int Count(const std::string& event) const
    {
        int count = 0;
        for (const std::string& e : events)
            count += e == event ? 1 : 0;
        return count;
    }

    std::vector<std::string> events;

protected:
    void OnFrameChanged() override { events.push_back("frame " + std::to_string(GetFrameNumber())); }
    // The block is named from the play list entry at the current index, so it names what the list
    // asked for.
    void OnBlockChanged() override { events.push_back("block " + GetPlayList()[GetEntryIndex()].block); }
    void OnEnd() override { events.push_back("end"); }
};

class AdvAnimTest : public testing::Test
{
protected:
    // Pictures the lookup knows: name -> image and size.
    void Picture(const std::string& name, uint32_t width, uint32_t height)
    {
        // The images are owned through pointers in a map, so the raw pointer a Texture keeps stays
        // valid as more pictures are added.
        images[name] = std::make_unique<aImage>();
        textures[name] = Texture{images[name].get(), width, height};
    }

    void Load(aAdvAnim& anim, const std::string& text)
    {
        aFileSystem::aOptionsFile file;
        file.Parse(text);
        anim.LoadFromOptions(file,
                             [this](const std::string& name)
                             {
                                 const auto found = textures.find(name);
                                 // An unknown name gives an empty Texture, so the frames after
                                 // such a Texture key get a null image.
                                 return found != textures.end() ? found->second : Texture{};
                             });
    }

    // The log lines other than the ini reader's about repeated keys, which every
    // block of several frames gives.
    std::vector<std::wstring> OwnLines() const
    {
        std::vector<std::wstring> lines;
        for (const std::wstring& line : log.Lines())
        {
            // rfind from position 0 tests only for the prefix.
            if (line.rfind(L"error create section key", 0) != 0)
                lines.push_back(line);
        }
        return lines;
    }

    std::map<std::string, std::unique_ptr<aImage>> images;
    std::map<std::string, Texture> textures;
    test::LogCapture log;
};

TEST_F(AdvAnimTest, TypeExtensionAndWeights)
{
    const aAdvAnim anim;
    EXPECT_EQ(anim.GetTypeName(), "AdvAnim");
    EXPECT_EQ(std::wstring(anim.GetExtensions()), L"anim");
    EXPECT_EQ(anim.GetAvgCreationSpeed(L"anim"), 4000u);
    // Extensions match case-sensitively: "Anim" gets 200, the weight of an unknown extension.
    EXPECT_EQ(anim.GetAvgCreationSpeed(L"Anim"), 200u);
}

TEST_F(AdvAnimTest, GeneralSectionSetsTheAnimation)
{
    aAdvAnim anim;
    // The text set here must be cleared by the load.
    anim.SetText("left from before");
    Load(anim, "[_General_]\n"
               "width=30\n"
               "HEIGHT=20\n"
               "Speed=0.5\n"
               "Reverse=1\n"
               "PingPong=2\n"
               "PixelIndent=1\n"
               "AutoStart=1\n"
               "ShowStoped=0\n"
               "NLoops=3\n" +
                   Block("a", {0, 1}) + "[_Play_]\na=(Fps=10)\n");
    EXPECT_EQ(anim.GetWidth(), 30);
    EXPECT_EQ(anim.GetHeight(), 20);
    EXPECT_FLOAT_EQ(anim.GetSpeed(), 0.5f);
    EXPECT_TRUE(anim.IsReverse());
    EXPECT_TRUE(anim.IsPingPong());
    EXPECT_TRUE(anim.GetPixelIndent());
    EXPECT_FALSE(anim.GetShowStopped());
    EXPECT_EQ(anim.GetLoops(), 3u);
    EXPECT_TRUE(anim.IsPlaying());
    EXPECT_TRUE(anim.GetText().empty());
    // Reverse starts at the end of the list.
    EXPECT_TRUE(anim.IsBackwards());
    // With two frames, starting at the end means frame number 1.
    EXPECT_EQ(anim.GetFrameNumber(), 1);

    // Without the section the box and flags stay as they were; AutoStart is off.
    Load(anim, Block("a", {0}) + "[_Play_]\na=\n");
    EXPECT_EQ(anim.GetWidth(), 30);
    EXPECT_TRUE(anim.IsReverse());
    EXPECT_FALSE(anim.GetShowStopped());
    // NLoops, unlike the box and flags, goes back to 1 when the section is missing.
    EXPECT_EQ(anim.GetLoops(), 1u);
    EXPECT_FALSE(anim.IsPlaying());

    // The section's name is matched exactly: this one is a block.
    aAdvAnim fresh;
    Load(fresh, "[_general_]\nWidth=5\n");
    EXPECT_EQ(fresh.GetWidth(), 0);
    EXPECT_TRUE(fresh.GetShowStopped());
    EXPECT_EQ(fresh.GetBlocks().count("_general_"), 1u);
    // Nothing in these loads logs a line of its own.
    EXPECT_TRUE(OwnLines().empty());
}

TEST_F(AdvAnimTest, PlayEntriesReadTheirGroups)
{
    aAdvAnim anim;
    Load(anim, Block("a", {0, 1, 2}) + Block("b", {5}) +
                   "[_Play_]\n"
                   "a=(Fps=12)(NLoops=2)\n"
                   "b=walk(Reverse=1)(PingPong=1)(Other=4)\n"
                   "c=(fps=12)(Fps =13)(NLoops= 3)\n"
                   "a=Fps=12\n");
    // Entry b shows the values of unset keys: Fps 30 and NLoops 1; the word "walk" before the
    // groups and the unknown Other key change nothing.
    const struct
    {
        std::string block;
        uint32_t fps, loops;
        bool reverse, pingPong;
    } expected[] = {
        {"a", 12, 2, false, false},
        {"b", 30, 1, true, true},
        // Keys are not trimmed and match exactly; a value is read as StrToInt does (leading blanks skipped).
        {"c", 30, 3, false, false},
        // A single plain value holds no parameters.
        {"a", 30, 1, false, false},
    };
    ASSERT_EQ(anim.GetPlayList().size(), std::size(expected));
    for (size_t i = 0; i < std::size(expected); ++i)
    {
        const PlayEntry& entry = anim.GetPlayList()[i];
        EXPECT_EQ(entry.block, expected[i].block) << i;
        EXPECT_EQ(entry.fps, expected[i].fps) << i;
        EXPECT_EQ(entry.loops, expected[i].loops) << i;
        EXPECT_EQ(entry.reverse, expected[i].reverse) << i;
        EXPECT_EQ(entry.pingPong, expected[i].pingPong) << i;
    }
    // 2 x 3 + 1 x 1 + the empty block c (made by the play list) + 1 x 3.
    EXPECT_EQ(anim.GetTotalFrames(), 10u);
    // Naming c in the play list creates an empty block owned by this animation.
    ASSERT_EQ(anim.GetBlocks().count("c"), 1u);
    EXPECT_TRUE(anim.GetBlocks().at("c").GetFrames().empty());
    EXPECT_EQ(anim.GetBlocks().at("c").GetOwner(), &anim);
}

TEST_F(AdvAnimTest, EndlessEntriesMakeTheTotalTheLargestCount)
{
    aAdvAnim anim;
    Load(anim, Block("a", {0, 1}) + "[_Play_]\na=(NLoops=0)\n");
    // A single endless entry makes the total UINT32_MAX.
    EXPECT_EQ(anim.GetTotalFrames(), UINT32_MAX);
    // Past the end: the sum wraps as a 32-bit count.
    Load(anim, Block("a", {0, 1}) + "[_Play_]\na=(NLoops=0)\na=(NLoops=1)\n");
    // UINT32_MAX plus the second entry's 2 frames is 2^32 + 1, which as a 32-bit count is 1.
    EXPECT_EQ(anim.GetTotalFrames(), 1u);
}

TEST_F(AdvAnimTest, FramesComeFromTheCurrentTexture)
{
    Picture("hero", 64, 64);
    Picture("tail", 16, 16);
    aAdvAnim anim;
    Load(anim, "[walk]\n"
               "Frame=(Rect=0 0 64 48)(Disp=10 5)\n"
               "Texture=hero\n"
               "Frame=(Rect=1 2)(Disp=7)(Skip=1)\n"
               "Frame=plain\n"
               "Texture=tail\n"
               "Frame=x(Rect=-3 4 5 6)\n"
               "Texture=nowhere\n"
               "Frame=(Disp=-1 -2)\n"
               "Other=(Rect=1 1 1 1)\n");
    // Each Frame takes the texture of the nearest Texture key above it: the first frame precedes
    // any and gets null, and "nowhere" is unknown to the lookup. Rect with two numbers leaves the
    // size 0, Disp with one leaves y 0 and text before the groups is ignored, while "plain"
    // without parentheses and the Other key make no frame.
    const struct
    {
        aImage* image;
        Rect src;
        int32_t dispX, dispY;
    } expected[] = {
        {nullptr, Rect(0, 0, 64, 48), 10, 5},
        {images["hero"].get(), Rect(1, 2, 0, 0), 7, 0},
        {images["tail"].get(), Rect(-3, 4, 5, 6), 0, 0},
        {nullptr, Rect(0, 0, 0, 0), -1, -2},
    };
    const std::vector<AnimFrame>& frames = anim.GetBlocks().at("walk").GetFrames();
    ASSERT_EQ(frames.size(), std::size(expected));
    for (size_t i = 0; i < frames.size(); ++i)
    {
        EXPECT_EQ(frames[i].image, expected[i].image) << i;
        EXPECT_EQ(frames[i].src, expected[i].src) << i;
        EXPECT_EQ(frames[i].dispX, expected[i].dispX) << i;
        EXPECT_EQ(frames[i].dispY, expected[i].dispY) << i;
    }
}

TEST_F(AdvAnimTest, AutoFramesWalkThePictureRowByRow)
{
    Picture("strip", 100, 40);
    Picture("small", 20, 40);
    // In "five" a 30 by 20 box on a 100 by 40 picture steps x through 0, 30, 60, 90 before
    // wrapping to y 20; PixelIndent adds one pixel between frames, giving 31, 62, 93 and row 21;
    // asked for 100 frames the walk stops after the two rows that fit in 40 pixels of height; each
    // AutoFrames key starts again at (0, 0) and appends; a 20 pixel wide picture holds no 30 pixel
    // box.
    const struct
    {
        const char* name;
        std::string general;
        std::string keys;
        std::vector<std::pair<int, int>> at;
    } cases[] = {
        // The last frame of a row may reach past the picture.
        {"five",
         "Width=30\nHeight=20\n",
         "Texture=strip\nAutoFrames=5\n",
         {{0, 0}, {30, 0}, {60, 0}, {90, 0}, {0, 20}}},
        {"indent",
         "Width=30\nHeight=20\nPixelIndent=1\n",
         "Texture=strip\nAutoFrames=5\n",
         {{0, 0}, {31, 0}, {62, 0}, {93, 0}, {0, 21}}},
        {"stops below the picture",
         "Width=30\nHeight=20\n",
         "Texture=strip\nAutoFrames=100\n",
         {{0, 0}, {30, 0}, {60, 0}, {90, 0}, {0, 20}, {30, 20}, {60, 20}, {90, 20}}},
        {"two keys",
         "Width=50\nHeight=40\n",
         "Texture=strip\nAutoFrames=1\nAutoFrames=2\n",
         {{0, 0}, {0, 0}, {50, 0}}},
        {"picture smaller than the box", "Width=30\nHeight=20\n", "Texture=small\nAutoFrames=5\n", {}},
        {"no texture", "Width=30\nHeight=20\n", "AutoFrames=5\n", {}},
        {"missing texture", "Width=30\nHeight=20\n", "Texture=nowhere\nAutoFrames=5\n", {}},
        {"zero count", "Width=30\nHeight=20\n", "Texture=strip\nAutoFrames=0\n", {}},
        // A box without area, or a negative one, would repeat the same frame for
        // ever (AutoFrames=-1 asks for 2^32 - 1 of them): the key is skipped.
        {"zero width", "Width=0\nHeight=20\n", "Texture=strip\nAutoFrames=-1\n", {}},
        {"zero height", "Width=30\nHeight=0\n", "Texture=strip\nAutoFrames=-1\n", {}},
        {"negative box", "Width=-5\nHeight=-5\n", "Texture=strip\nAutoFrames=-1\n", {}},
    };
    for (const auto& c : cases)
    {
        aAdvAnim anim;
        Load(anim, "[_General_]\n" + c.general + "[run]\n" + c.keys);
        const std::vector<AnimFrame>& frames = anim.GetBlocks().at("run").GetFrames();
        ASSERT_EQ(frames.size(), c.at.size()) << c.name;
        for (size_t i = 0; i < frames.size(); ++i)
        {
            // Every frame is the size of the box.
            EXPECT_EQ(frames[i].src, Rect(int16_t(c.at[i].first), int16_t(c.at[i].second),
                                          uint16_t(anim.GetWidth()), uint16_t(anim.GetHeight())))
                << c.name << " " << i;
            EXPECT_EQ(frames[i].image, images["strip"].get()) << c.name;
        }
    }
}

TEST_F(AdvAnimTest, AutoFramesOfTinyBoxesAreBounded)
{
    Picture("big", 1024, 1024);
    aAdvAnim anim;
    // A 1 by 1 box on a 1024 by 1024 picture has room for over a million frames, so both -1 and
    // 4000000000 are cut to MAX_FRAMES.
    Load(anim, "[_General_]\nWidth=1\nHeight=1\n[dust]\nTexture=big\nAutoFrames=-1\n");
    EXPECT_EQ(anim.GetBlocks().at("dust").GetFrames().size(), advAnim::aAdvAnimBlock::MAX_FRAMES);
    aAdvAnim huge;
    Load(huge, "[_General_]\nWidth=1\nHeight=1\n[dust]\nTexture=big\nAutoFrames=4000000000\n");
    EXPECT_EQ(huge.GetBlocks().at("dust").GetFrames().size(), advAnim::aAdvAnimBlock::MAX_FRAMES);
    // Each says so, with the key's line.
    ASSERT_EQ(OwnLines().size(), 2u);
    EXPECT_NE(OwnLines()[1].find(L"AutoFrames=4000000000 at "), std::wstring::npos);
    EXPECT_NE(OwnLines()[1].find(L" line 6 is no count of 0 to 65536 frames"), std::wstring::npos);
    // A word for the count makes no frames, and says so too.
    aAdvAnim word;
    Load(word, "[_General_]\nWidth=1\nHeight=1\n[dust]\nTexture=big\nAutoFrames=four\n");
    EXPECT_TRUE(word.GetBlocks().at("dust").GetFrames().empty());
    ASSERT_EQ(OwnLines().size(), 3u);
    EXPECT_NE(OwnLines()[2].find(L"AutoFrames=four at "), std::wstring::npos);
    EXPECT_NE(OwnLines()[2].find(L" line 6 is no number: no frames are made."), std::wstring::npos);
}

// A section of a few bytes makes up to 65,536 frames: eight such blocks held
// some 20 MB outside the memory account. They are held against it as they are
// made; past it, the animation is left empty, as a missing file leaves it.
TEST_F(AdvAnimTest, FramesPastTheMemoryTotalLeaveTheAnimationEmptyNamingTheFile)
{
    Picture("big", 1024, 1024);
    std::string text = "[_General_]\nWidth=1\nHeight=1\n[_Play_]\nb0=(30,1)\n";
    for (int i = 0; i < 8; ++i)
        text += "[b" + std::to_string(i) + "]\nTexture=big\nAutoFrames=-1\n";
    test::TestFileSystem fs;
    fs.dir.Write("many.anim", text);
    aFileSystem::aOptionsFile file;
    ASSERT_TRUE(file.Load(test::TestFileSystem::Path(L"many.anim")));
    const auto lookup = [this](const std::string& name) { return textures.at(name); };
    // The bytes eight full blocks of frames take: 8 times MAX_FRAMES times one AnimFrame.
    const uint64_t frames = 8 * uint64_t{advAnim::aAdvAnimBlock::MAX_FRAMES} * sizeof(advAnim::AnimFrame);
    const uint64_t before = aMemoryAccount::GetUsed();
    {
        // This total leaves 4 MiB beyond the frames, so the load fits.
        const test::MemoryTotal total(frames + (uint64_t{4} << 20));
        aAdvAnim held;
        held.LoadFromOptions(file, lookup);
        EXPECT_EQ(held.GetBlocks().size(), 8u);
        EXPECT_GE(aMemoryAccount::GetUsed() - before, frames) << "the frames are held while the animation lives";
        // A copy past the account is refused as the file is: empty, and told.
        const test::MemoryTotal full(frames / 4);
        // The account already holds at least the frames, four times this total, so the copy must
        // be refused without moving the used figure.
        const uint64_t used = aMemoryAccount::GetUsed();
        aAdvAnim refused(held);
        EXPECT_TRUE(refused.GetBlocks().empty());
        EXPECT_TRUE(refused.GetPlayList().empty());
        EXPECT_EQ(refused.GetTotalFrames(), 0u);
        EXPECT_EQ(aMemoryAccount::GetUsed(), used);
        // The copy's refusal is logged under operator= and names the file the frames came from.
        EXPECT_TRUE(log.Contains(L"aAdvAnim::operator=(). \"testdir:many.anim\": a copy"));
    }
    // Destroying both animations gives back every byte they held.
    EXPECT_EQ(aMemoryAccount::GetUsed(), before);
    {
        // Loaded straight from the file under this small total, the animation is refused and left
        // empty.
        const test::MemoryTotal total(frames / 4);
        aAdvAnim refused;
        refused.LoadFromOptions(file, lookup);
        EXPECT_TRUE(refused.GetBlocks().empty());
        EXPECT_TRUE(refused.GetPlayList().empty());
        EXPECT_EQ(aMemoryAccount::GetUsed(), before) << "the empty animation holds nothing while it lives";
        bool told = false;
        // The refusal must be a line naming the file and containing "refused".
        for (const std::wstring& line : log.Lines())
            told = told || (line.find(L"many.anim") != std::wstring::npos &&
                            line.find(L"refused") != std::wstring::npos);
        EXPECT_TRUE(told);
    }
    EXPECT_EQ(aMemoryAccount::GetUsed(), before);
}

// Each animation holds what its blocks and frames take, not the account's step
// of a megabyte: 200 small ones alive at once fit in a few megabytes.
TEST_F(AdvAnimTest, SmallAnimationsHoldWhatTheyMake)
{
    Picture("small", 64, 64);
    test::TestFileSystem fs;
    fs.dir.Write("small.anim", "[_General_]\nWidth=16\nHeight=16\n[b]\nTexture=small\nAutoFrames=4\n");
    aFileSystem::aOptionsFile file;
    ASSERT_TRUE(file.Load(test::TestFileSystem::Path(L"small.anim")));
    const auto lookup = [this](const std::string& name) { return textures.at(name); };
    const uint64_t before = aMemoryAccount::GetUsed();
    {
        const test::MemoryTotal total(uint64_t{32} << 20);
        // Two hundred animations of four frames each must together hold under 1 MiB, so none may
        // be charged a whole megabyte.
        std::vector<aAdvAnim> animations(200);
        for (aAdvAnim& animation : animations)
        {
            animation.LoadFromOptions(file, lookup);
            ASSERT_EQ(animation.GetBlocks().size(), 1u) << "an honest animation refused";
        }
        EXPECT_LT(aMemoryAccount::GetUsed() - before, uint64_t{1} << 20);
    }
    EXPECT_EQ(aMemoryAccount::GetUsed(), before);
}

TEST_F(AdvAnimTest, FramesSequencePicksFramesAfterAllKeys)
{
    // Items are split on commas and blanks and taken as indices into the block's frames: "2, 0,0
    // 7" picks frames 2, 0 and 0 and skips 7, past the three frames; with no valid index the block
    // is left with no frames.
    const struct
    {
        const char* name;
        std::string keys;
        std::vector<int> xs;
    } cases[] = {
        {"the example", "FramesSequence=2, 0,0 7\n", {2, 0, 0}},
        {"only the last counts", "FramesSequence=1\nFramesSequence=1 1 0\n", {1, 1, 0}},
        {"negative and empty items skipped", "FramesSequence=, -1 ,,2\n", {2}},
        {"nothing valid", "FramesSequence=9\n", {}},
    };
    for (const auto& c : cases)
    {
        aAdvAnim anim;
        // The sequence stands first but applies to the frames that follow it.
        Load(anim, "[a]\n" + c.keys + Block("a", {0, 1, 2}).substr(4));
        std::vector<int> xs;
        for (const AnimFrame& frame : anim.GetBlocks().at("a").GetFrames())
            xs.push_back(frame.src.x);
        EXPECT_EQ(xs, c.xs) << c.name;
    }
}

TEST_F(AdvAnimTest, SectionsOfOneNameAddToOneBlock)
{
    aAdvAnim anim;
    // The second [a] section appends frame 2 to a's two frames instead of making a new block.
    Load(anim, Block("a", {0, 1}) + Block("b", {5}) + Block("a", {2}));
    ASSERT_EQ(anim.GetBlocks().size(), 2u);
    EXPECT_EQ(anim.GetBlocks().at("a").GetFrames().size(), 3u);
}

TEST_F(AdvAnimTest, ValuesThatWouldStallPlayingAreHeldToSaneOnes)
{
    // Rates of 0, below 0 or not a number take the entry default, up to 1000 are kept and above
    // are cut to MAX_FPS; each replaced value logs a line naming the key and value.
    const struct
    {
        const char* value;
        uint32_t fps;
        bool logged;
    } rates[] = {{"12", 12, false},
                 {"0", advAnim::PlayEntry().fps, true}, // a rate that never steps on takes the default
                 {"-5", advAnim::PlayEntry().fps, true},
                 {"fast", advAnim::PlayEntry().fps, true},
                 {"1000", 1000, false},
                 {"1001", aAdvAnim::MAX_FPS, true}};
    // The capture keeps the lines of every earlier load, so the expected count grows with each
    // logged case.
    size_t lines = 0;
    for (const auto& r : rates)
    {
        aAdvAnim anim;
        Load(anim, Block("a", {0}) + "[_Play_]\na=(Fps=" + r.value + ")\n");
        EXPECT_EQ(anim.GetPlayList()[0].fps, r.fps) << r.value;
        lines += r.logged ? 1 : 0;
        ASSERT_EQ(OwnLines().size(), lines) << r.value;
        if (r.logged)
        {
            EXPECT_NE(OwnLines().back().find(L"Fps=" + vorn::StringToWString(r.value) + L" at "), std::wstring::npos)
                << r.value;
        }
    }

    // Zero, negative, NaN and minus infinite speeds fall back to 1, while plus infinity and very
    // large values are cut to MAX_SPEED.
    const struct
    {
        const char* value;
        float speed;
    } speeds[] = {{"0.5", 0.5f},
                  {"0", 1.0f},
                  {"-2", 1.0f},
                  {"nan", 1.0f},
                  {"-inf", 1.0f},
                  {"inf", aAdvAnim::MAX_SPEED},
                  {"1e30", aAdvAnim::MAX_SPEED}};
    for (const auto& s : speeds)
    {
        aAdvAnim anim;
        Load(anim, std::string("[_General_]\nSpeed=") + s.value + "\n");
        EXPECT_EQ(anim.GetSpeed(), s.speed) << s.value;
    }
    EXPECT_EQ(OwnLines().size(), lines) << "speeds are held without a line";
}

// Update sequences: every entry at 10 frames a second, one frame time per call.
TEST_F(AdvAnimTest, UpdateStepsThroughThePlayList)
{
    // At Fps=10 each Update(0.1f) is one frame time, so each call moves one frame.
    const std::string a = Block("a", {0, 1, 2}) + "[_Play_]\na=(Fps=10)\n";
    const std::string ab =
        Block("a", {0, 1, 2}) + Block("b", {10, 11}) + "[_Play_]\na=(Fps=10)\nb=(Fps=10)\n";
    // "one pass" shows 0, 1, 2 and stays on 2 after the third call, when the pass ends once and
    // playing stops; with NLoops=0 two frames end a pass every two calls, so six calls give three
    // ends and it still plays; at Fps=5 each frame takes two calls.
    const struct
    {
        const char* name;
        std::string general; // besides AutoStart=1
        std::string body;
        int calls;
        std::string shown; // before the first call, then after each
        int ends;
        bool playing;
    } cases[] = {
        {"one pass", "", a, 3, "0 1 2 2", 1, false},
        {"list reversed", "Reverse=1\n", a, 3, "2 1 0 0", 1, false},
        {"entry reversed", "", Block("a", {0, 1, 2}) + "[_Play_]\na=(Fps=10)(Reverse=1)\n", 3, "2 1 0 0", 1,
         false},
        // The list turns after each pass; the turning frame shows twice.
        {"list ping-pong", "NLoops=2\nPingPong=1\n", a, 6, "0 1 2 2 1 0 0", 2, false},
        {"entry ping-pong", "", Block("a", {0, 1, 2}) + "[_Play_]\na=(Fps=10)(PingPong=1)(NLoops=2)\n", 6,
         "0 1 2 2 1 0 0", 1, false},
        {"entry loops", "", Block("a", {0, 1, 2}) + "[_Play_]\na=(Fps=10)(NLoops=2)\n", 6, "0 1 2 0 1 2 2", 1,
         false},
        {"reversed entry loops", "Reverse=1\n", Block("a", {0, 1, 2}) + "[_Play_]\na=(Fps=10)(NLoops=2)\n", 6,
         "2 1 0 2 1 0 0", 1, false},
        // A call that ends exactly at a block's end still starts the next block.
        {"two blocks", "", ab, 5, "0 1 2 10 11 11", 1, false},
        {"two blocks reversed", "Reverse=1\n", ab, 5, "11 10 2 1 0 0", 1, false},
        {"two blocks ping-pong", "NLoops=2\nPingPong=1\n", ab, 10, "0 1 2 10 11 11 10 2 1 0 0", 2, false},
        {"endless passes", "NLoops=0\n", Block("a", {0, 1}) + "[_Play_]\na=(Fps=10)\n", 6, "0 1 0 1 0 1 0", 3,
         true},
        {"slower entry", "", Block("a", {0, 1, 2}) + "[_Play_]\na=(Fps=5)\n", 4, "0 0 1 1 2", 0, true},
        // An entry without a block section is passed over, counting one frame.
        {"missing block", "",
         Block("a", {0, 1, 2}) + Block("b", {10, 11}) + "[_Play_]\na=(Fps=10)\nx=(Fps=10)\nb=(Fps=10)\n", 5,
         "0 1 2 - 11 11", 1, false},
    };
    for (const auto& c : cases)
    {
        RecordingAnim anim;
        Load(anim, "[_General_]\nAutoStart=1\n" + c.general + c.body);
        // Every case adds AutoStart=1, so the animation plays from the first Update.
        ASSERT_TRUE(anim.IsPlaying()) << c.name;
        std::string shown = anim.Shown();
        for (int i = 0; i < c.calls; ++i)
        {
            anim.Update(0.1f);
            shown += " " + anim.Shown();
        }
        EXPECT_EQ(shown, c.shown) << c.name;
        EXPECT_EQ(anim.Count("end"), c.ends) << c.name;
        EXPECT_EQ(anim.IsPlaying(), c.playing) << c.name;
    }
    EXPECT_TRUE(OwnLines().empty());
}

TEST_F(AdvAnimTest, HooksFollowEveryStep)
{
    RecordingAnim anim;
    Load(anim, "[_General_]\nAutoStart=1\nNLoops=2\n" + Block("a", {0, 1}) + Block("b", {10}) +
                   "[_Play_]\na=(Fps=10)\nb=(Fps=10)\n");
    // One long call steps every frame of both passes.
    anim.Update(10.0f);
    // The frame hook fires before the block hook on entering b, whose frame is numbered 2 after
    // a's 0 and 1; the second pass starts with a block hook only, without one for frame 0.
    const std::vector<std::string> expected = {
        "frame 1", "frame 2", "block b", "end", "block a", "frame 1", "frame 2", "block b", "end",
    };
    EXPECT_EQ(anim.events, expected);
    EXPECT_FALSE(anim.IsPlaying());
}

TEST_F(AdvAnimTest, LeftoverTimeStaysInTheFrame)
{
    RecordingAnim anim;
    Load(anim, "[_General_]\nAutoStart=1\n" + Block("a", {0, 1, 2, 3}) + "[_Play_]\na=(Fps=10)\n");
    // 0.25 s at 10 frames a second steps two frames and keeps the remaining 0.05 s in frame 2, so
    // a further 0.06 s brings it to 0.11 s, past one frame time, and frame 3 shows.
    anim.Update(0.25f);
    EXPECT_EQ(anim.Shown(), "2");
    EXPECT_EQ(anim.events, (std::vector<std::string>{"frame 1", "frame 2"}));
    EXPECT_NEAR(anim.GetCurrentBlock()->GetTime(), 0.05f, 1e-6f);
    anim.Update(0.06f);
    EXPECT_EQ(anim.Shown(), "3");
}

TEST_F(AdvAnimTest, UpdateDoesNothingWhenStoppedPausedOrWithoutTime)
{
    RecordingAnim anim;
    Load(anim, Block("a", {0, 1, 2}) + "[_Play_]\na=(Fps=10)\n");
    // AutoStart missing: stopped at the first frame.
    EXPECT_FALSE(anim.IsPlaying());
    anim.Update(0.1f);
    EXPECT_EQ(anim.Shown(), "0");

    anim.Play();
    // A paused update does not advance; after unpausing, zero, NaN and infinite steps are ignored
    // too, and no hook fires.
    anim.SetPaused(true);
    anim.Update(0.1f);
    anim.SetPaused(false);
    for (const float dt : {0.0f, NAN, INFINITY, -INFINITY})
        anim.Update(dt);
    EXPECT_EQ(anim.Shown(), "0");
    EXPECT_TRUE(anim.events.empty());
    anim.Update(0.1f);
    EXPECT_EQ(anim.Shown(), "1");
}

TEST_F(AdvAnimTest, AnimationsWithoutFramesEndAfterOnePass)
{
    // Each plays only blocks without frames; whatever the loop count, one Update ends it with one
    // end event and it stops.
    const struct
    {
        const char* name;
        std::string file;
    } cases[] = {
        {"endless", "[_General_]\nAutoStart=1\nNLoops=0\n[_Play_]\na=\nb=\n"},
        {"ping-pong", "[_General_]\nAutoStart=1\nNLoops=0\nPingPong=1\n[a]\n[_Play_]\na=\n"},
        {"nearly endless", "[_General_]\nAutoStart=1\nNLoops=-1\n[_Play_]\na=\n"},
    };
    for (const auto& c : cases)
    {
        RecordingAnim anim;
        Load(anim, c.file);
        ASSERT_TRUE(anim.IsPlaying()) << c.name;
        anim.Update(0.1f);
        EXPECT_EQ(anim.Count("end"), 1) << c.name;
        EXPECT_FALSE(anim.IsPlaying()) << c.name;
    }
}

TEST_F(AdvAnimTest, HugeStepsOfEndlessAnimationsEnd)
{
    RecordingAnim anim;
    // Speed=inf is cut to MAX_SPEED and Fps=-5 falls back to the default rate.
    Load(anim, "[_General_]\nAutoStart=1\nNLoops=0\nSpeed=inf\n" + Block("a", {0, 1}) +
                   "[_Play_]\na=(Fps=-5)(NLoops=0)\n");
    // Each frame lasts 1/100000 s, lost in the rounding of such a time.
    anim.Update(1e9f);
    anim.Update(3e38f);
    EXPECT_TRUE(anim.IsPlaying());
    // Both huge steps give at most four hooks in all, instead of one per frame, and the endless
    // animation keeps playing.
    EXPECT_LE(anim.events.size(), 4u);
}

TEST_F(AdvAnimTest, SetFrameJumpsIntoTheRightEntry)
{
    RecordingAnim anim;
    Load(anim, "[_General_]\nAutoStart=1\n" + Block("a", {0, 1, 2}) + Block("b", {10, 11}) +
                   "[_Play_]\na=(Fps=10)(NLoops=2)\nx=\nb=(Fps=10)(PingPong=1)(NLoops=2)\n");
    // Frames 0 to 5 are a's three frames twice, x has no block and adds none, and b's two frames
    // ping-pong twice as frames 6 to 9, showing 10, 11, 11, 10.
    ASSERT_EQ(anim.GetTotalFrames(), 10u);
    const struct
    {
        uint32_t n;
        bool answer;
        std::string shown;
        uint32_t entry;
    } cases[] = {
        {0, true, "0", 0},  {4, true, "1", 0},  {6, true, "10", 2},
        {9, true, "10", 2}, {8, true, "11", 2}, {10, false, "11", 2},
    };
    for (const auto& c : cases)
    {
        // Frame 10 is past the total: SetFrame answers false and the frame and entry of the jump
        // to 8 remain; no jump fires a hook.
        EXPECT_EQ(anim.SetFrame(c.n), c.answer) << c.n;
        EXPECT_EQ(anim.Shown(), c.shown) << c.n;
        EXPECT_EQ(anim.GetEntryIndex(), c.entry) << c.n;
        if (c.answer)
        {
            EXPECT_EQ(anim.GetFrameNumber(), int32_t(c.n));
        }
    }
    EXPECT_TRUE(anim.events.empty());

    // Playing on from the jump: frame 9 is the last, shown backwards.
    ASSERT_TRUE(anim.SetFrame(9));
    anim.Update(0.1f);
    EXPECT_FALSE(anim.IsPlaying());

    // The pass has ended and the animation is stopped, and SetFrame answers false.
    ASSERT_FALSE(anim.SetFrame(0));
    anim.Play();
    Load(anim, Block("a", {0, 1}) + "[_Play_]\na=(NLoops=0)\n");
    anim.Play();
    // With an endless entry in the list, SetFrame(1) answers false even while playing.
    EXPECT_FALSE(anim.SetFrame(1));
}

TEST_F(AdvAnimTest, SetReverseTurnsTheRunningBlock)
{
    RecordingAnim anim;
    Load(anim, "[_General_]\nAutoStart=1\n" + Block("a", {0, 1, 2, 3}) + "[_Play_]\na=(Fps=10)\n");
    anim.Update(0.1f);
    anim.Update(0.1f);
    // After two frame times the block is on frame 2 with no time spent in it.
    ASSERT_EQ(anim.Shown(), "2");
    anim.SetReverse(true);
    EXPECT_TRUE(anim.IsBackwards());
    EXPECT_TRUE(anim.IsReverse());
    // The frame turns back at once and takes the time it has left.
    std::string shown;
    // Turned, 0.05 s moves it to frame 1 and another 0.05 s to frame 0; the last 0.1 s ends the
    // reversed pass there with one end event.
    for (const float dt : {0.05f, 0.05f, 0.1f})
    {
        anim.Update(dt);
        shown += anim.Shown();
    }
    EXPECT_EQ(shown, "100");
    EXPECT_EQ(anim.Count("end"), 1);
    EXPECT_FALSE(anim.IsPlaying());
}

TEST_F(AdvAnimTest, FrameRectAndHitTestMirrorInTheBox)
{
    aAdvAnim anim;
    // Box 40 by 30, frame 10 by 8 at Disp (3, 4): a horizontal mirror moves x to 40 - 3 - 10 = 27
    // and a vertical one y to 30 - 4 - 8 = 18; there is no Texture key, so the frame has no image.
    Load(anim, "[_General_]\nWidth=40\nHeight=30\n[a]\nFrame=(Rect=5 6 10 8)(Disp=3 4)\n[_Play_]\na=\n");
    const struct
    {
        uint8_t flip;
        Rect rect;
    } cases[] = {
        {FLIP_NONE, Rect(3, 4, 10, 8)},
        {FLIP_HORZ, Rect(27, 4, 10, 8)},
        {FLIP_VERT, Rect(3, 18, 10, 8)},
        {FLIP_FULL, Rect(27, 18, 10, 8)},
    };
    for (const auto& c : cases)
    {
        Rect rect;
        ASSERT_TRUE(anim.GetFrameRect(rect, c.flip));
        EXPECT_EQ(rect, c.rect) << int(c.flip);
        // Without an image every point answers 0.
        EXPECT_EQ(anim.HitTest(rect.x, rect.y, c.flip), 0u);
    }

    aAdvAnim empty;
    Rect rect;
    // With no blocks there is no frame, so GetFrameRect answers false.
    EXPECT_FALSE(empty.GetFrameRect(rect));
    EXPECT_EQ(empty.HitTest(0, 0), 0u);
}

TEST_F(AdvAnimTest, ExtremeOffsetsArePlacedAtTheEndsOfTheSixteenBitRange)
{
    // Box and frame are both 65535, so a mirrored x is 65535 - Disp - 65535, that is -Disp:
    // -2147483648 gives 2147483648, held to 32767, and 2147483647 gives -2147483647, held to
    // -32768; unmirrored Disp values outside -32768 to 32767 are held to those ends, and -100
    // mirrored gives 100.
    const struct
    {
        const char* disp;
        uint8_t flip;
        int16_t x, y;
    } cases[] = {
        {"-2147483648 -2147483648", FLIP_FULL, 32767, 32767},
        {"2147483647 2147483647", FLIP_FULL, -32768, -32768},
        {"2147483647 -2147483648", FLIP_NONE, 32767, -32768},
        {"40000 -40000", FLIP_NONE, 32767, -32768},
        {"-100 100", FLIP_HORZ, 100, 100},
    };
    for (const auto& c : cases)
    {
        aAdvAnim anim;
        Load(anim, std::string("[_General_]\nWidth=65535\nHeight=65535\n[a]\nFrame=(Rect=0 0 65535 65535)(Disp=") +
                       c.disp + ")\n[_Play_]\na=\n");
        Rect rect;
        ASSERT_TRUE(anim.GetFrameRect(rect, c.flip)) << c.disp;
        EXPECT_EQ(rect, Rect(c.x, c.y, 65535, 65535)) << c.disp << " flip " << int(c.flip);
    }
}

TEST_F(AdvAnimTest, CopiesOwnTheirBlocks)
{
    aAdvAnim anim;
    Load(anim, "[_General_]\nWidth=40\nHeight=30\n" + Block("a", {0, 1}) + "[_Play_]\na=(Fps=10)\n");
    anim.SetText("note");
    // CloneInstance copies the text and blocks, and each copied block's owner is the copy.
    const std::unique_ptr<aAdvAnim> copy(dynamic_cast<aAdvAnim*>(aAdvAnim::CloneInstance(&anim)));
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->GetText(), "note");
    EXPECT_EQ(copy->GetBlocks().at("a").GetOwner(), copy.get());
    EXPECT_EQ(anim.GetBlocks().at("a").GetOwner(), &anim);

    aAdvAnim assigned;
    assigned = *copy;
    // Assignment also makes the animation assigned to the owner of its blocks.
    EXPECT_EQ(assigned.GetBlocks().at("a").GetOwner(), &assigned);
    EXPECT_EQ(assigned.GetPlayList().size(), 1u);
    // The copy plays on its own.
    assigned.Play();
    // The copy plays and steps one frame while the source, never played, stays on frame 0.
    assigned.Update(0.1f);
    EXPECT_EQ(assigned.GetCurrentBlock()->GetFrameIndex(), 1u);
    EXPECT_EQ(anim.GetCurrentBlock()->GetFrameIndex(), 0u);
}

} // namespace
} // namespace vorn
