/*
 * Checks that an aAdvAnim loaded through the resource manager finds its texture among the loaded
 * pictures and places, draws and hit-tests its frames inside its box. The fixture writes
 * res/strip.png from a known pattern. LoadAnim writes an .anim file, queues it, loads all tasks at
 * once and looks the animation up by name. Recorded keeps only the sprite draws issued between
 * beginScene and endScene. Each draw case is checked against a direct draw of the same source
 * rectangle from the strip image, and each hit test against PatternAt.
 */
#include "engine/graphics/GraphicsClasses.h"
#include "engine/graphics/pictures/aAdvAnim.h"
#include "engine/graphics/resources/aResManager.h"
#include "tests/engine/core/fs/TestFileSystem.h"
#include "tests/engine/graphics/GraphicsFixture.h"
#include "tests/engine/graphics/pictures/PictureFiles.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace vorn
{
namespace
{

using platform::gfx::HeadlessCall;
using platform::gfx::HeadlessOp;
using platform::gfx::SpriteDraw;

constexpr uint32_t kAnimPictureW = 8;
constexpr uint32_t kAnimPictureH = 4;

// A box of 20 x 12 with two frames of the 8 x 4 picture "strip": its left half
// at (2, 3) and its right half at (10, 1).
const char* const kWalk = "[_General_]\n"
                          "Width=20\n"
                          "Height=12\n"
                          "AutoStart=1\n"
                          "[walk]\n"
                          "Texture=strip\n"
                          "Frame=(Rect=0 0 4 4)(Disp=2 3)\n"
                          "Frame=(Rect=4 0 4 4)(Disp=10 1)\n"
                          "[_Play_]\n"
                          "walk=(Fps=10)\n";

class AdvAnimDrawTest : public test::GraphicsTest
{
protected:
    // PatternAt reads the same pattern the PNG is made from, so a hit test's answer can be checked
    // against a known pixel value.
    AdvAnimDrawTest() : pattern(test::MakePattern(kAnimPictureW, kAnimPictureH))
    {
        RegisterGraphicsClasses();
        Make();
        files.dir.Write("res/strip.png", test::MakePng(kAnimPictureW, kAnimPictureH, pattern));
    }

    aAdvAnim* LoadAnim(const std::string& name, const std::string& text)
    {
        files.dir.Write("res/" + name + ".anim", text);
        EXPECT_TRUE(manager.AddOneResourceToTask<aAdvAnim>(test::TestFileSystem::Path(L"res"),
                                                           StringToWString(name + ".anim"), "g", nullptr,
                                                           nullptr, true, true));
        // Loading at once finishes the queued animation and the texture it names before GetTyped
        // looks the animation up.
        manager.LoadTasks(LOAD_MODE_AT_ONCE);
        return manager.GetTyped<aAdvAnim>(name, "g", false);
    }

    uint32_t PatternAt(int32_t x, int32_t y) const { return pattern[size_t(y) * kAnimPictureW + size_t(x)]; }

    // The sprite draws made while draw ran inside a frame.
    template <typename F> std::vector<SpriteDraw> Recorded(F&& draw)
    {
        // The scene is begun before the recorded calls are cleared, so only the calls draw makes
        // are kept, and of those only sprite draws.
        EXPECT_TRUE(server->beginScene());
        machine->ClearCalls();
        draw();
        std::vector<SpriteDraw> drawn;
        for (const HeadlessCall& call : machine->Calls())
        {
            if (call.op == HeadlessOp::SpriteDraw)
                drawn.push_back(call.sprite);
        }
        server->endScene();
        return drawn;
    }

    std::vector<uint32_t> pattern;
    test::TestFileSystem files;
    aResManager manager;
};

// Two draws match when their source rectangle, scale, centre, rotation, position and colour agree;
// floats are compared with gtest's few-ulp tolerance.
void ExpectSameDraw(const SpriteDraw& a, const SpriteDraw& b, const std::string& name)
{
    EXPECT_EQ(a.sourceLeft, b.sourceLeft) << name;
    EXPECT_EQ(a.sourceTop, b.sourceTop) << name;
    EXPECT_EQ(a.sourceRight, b.sourceRight) << name;
    EXPECT_EQ(a.sourceBottom, b.sourceBottom) << name;
    EXPECT_FLOAT_EQ(a.scaleX, b.scaleX) << name;
    EXPECT_FLOAT_EQ(a.scaleY, b.scaleY) << name;
    EXPECT_FLOAT_EQ(a.centreX, b.centreX) << name;
    EXPECT_FLOAT_EQ(a.centreY, b.centreY) << name;
    EXPECT_FLOAT_EQ(a.rotation, b.rotation) << name;
    EXPECT_FLOAT_EQ(a.x, b.x) << name;
    EXPECT_FLOAT_EQ(a.y, b.y) << name;
    EXPECT_EQ(a.color, b.color) << name;
}

TEST_F(AdvAnimDrawTest, LoadQueuesItsTexturesAndCutsFramesFromThem)
{
    aAdvAnim* const anim = LoadAnim("walk", kWalk);
    ASSERT_NE(anim, nullptr);
    const aImage* const strip = manager.GetImage("strip", "g", false);
    ASSERT_NE(strip, nullptr);
    const std::vector<advAnim::AnimFrame>& frames = anim->GetBlocks().at("walk").GetFrames();
    ASSERT_EQ(frames.size(), 2u);
    // Both frames point at the very image the manager holds for "strip".
    EXPECT_EQ(frames[0].image, strip);
    EXPECT_EQ(frames[1].image, strip);
    EXPECT_TRUE(anim->IsPlaying());

    // A second animation uses the picture already loaded.
    aAdvAnim* const again = LoadAnim("again", kWalk);
    ASSERT_NE(again, nullptr);
    EXPECT_EQ(again->GetBlocks().at("walk").GetFrames()[0].image, strip);
}

TEST_F(AdvAnimDrawTest, AnAnimationThatCannotBeReadIsNotQueued)
{
    // none.anim was never written, so there is nothing to read and AddOneResourceToTask answers
    // false.
    EXPECT_FALSE(manager.AddOneResourceToTask<aAdvAnim>(test::TestFileSystem::Path(L"res"), L"none.anim", "g",
                                                        nullptr, nullptr, false, false));
}

TEST_F(AdvAnimDrawTest, DrawPlacesTheFrameInTheBox)
{
    aAdvAnim* const anim = LoadAnim("walk", kWalk);
    ASSERT_NE(anim, nullptr);
    const aImage& strip = *manager.GetImage("strip", "g", false);
    const Rect src(0, 0, 4, 4);
    const aVector2 scale(2.0f, 3.0f);
    const aVector2 centre(1.0f, 1.0f);
    // The first frame is Rect 0 0 4 4 at Disp (2, 3) in a 20 by 12 box drawn at (100, 50): plain
    // gives (102, 53); scale (2, 3) scales the offset to (4, 9), giving (104, 59); a horizontal
    // mirror puts the frame at 20 - 2 - 4 = 14, so x 114; a vertical one at 12 - 3 - 4 = 5, so y
    // 55. The pivot is relative to the frame: box middle (10, 6) minus Disp gives (8, 3), the
    // centre (1, 1) gives (-1, -2), and mirrored 10 - 14 = -4.
    const struct
    {
        const char* name;
        const aVector2* scale;
        float angle;
        const aVector2* centre;
        uint8_t flip;
        // What the frame's image is drawn with.
        float x, y;
        std::optional<aVector2> pivot;
    } cases[] = {
        {"plain", nullptr, 0.0f, nullptr, FLIP_NONE, 102.0f, 53.0f, std::nullopt},
        {"scaled offset", &scale, 0.0f, nullptr, FLIP_NONE, 104.0f, 59.0f, std::nullopt},
        {"centre passed on unturned", nullptr, 0.0f, &centre, FLIP_NONE, 102.0f, 53.0f, centre},
        {"mirrored in the box", nullptr, 0.0f, nullptr, FLIP_HORZ, 114.0f, 53.0f, std::nullopt},
        {"upside down in the box", nullptr, 0.0f, nullptr, FLIP_VERT, 102.0f, 55.0f, std::nullopt},
        // Turning: the whole box turns about its middle, or about the given centre.
        {"turned", nullptr, 0.5f, nullptr, FLIP_NONE, 102.0f, 53.0f, aVector2(8.0f, 3.0f)},
        {"turned about a centre", nullptr, 0.5f, &centre, FLIP_NONE, 102.0f, 53.0f, aVector2(-1.0f, -2.0f)},
        {"turned and mirrored", nullptr, 0.5f, nullptr, FLIP_HORZ, 114.0f, 53.0f, aVector2(-4.0f, 3.0f)},
    };
    for (const auto& c : cases)
    {
        const std::vector<SpriteDraw> drawn =
            Recorded([&] { anim->Draw(100.0f, 50.0f, 0x80FF0000, c.scale, c.angle, c.centre, c.flip); });
        // The expected draw takes the pivot as a pointer, null when the case has none.
        const aVector2* const pivot = c.pivot ? &*c.pivot : nullptr;
        const std::vector<SpriteDraw> expected =
            Recorded([&] { strip.Draw(c.x, c.y, &src, 0x80FF0000, c.scale, c.angle, pivot, c.flip); });
        ASSERT_EQ(drawn.size(), 1u) << c.name;
        ASSERT_EQ(expected.size(), 1u) << c.name;
        ExpectSameDraw(drawn[0], expected[0], c.name);
    }
}

TEST_F(AdvAnimDrawTest, StoppedAnimationsDrawOnlyWhenShownStopped)
{
    // "shown" has no _General_ section, so it is stopped but still draws; "hidden" sets
    // ShowStoped=0 and draws only once played; "bare" names a texture the manager never loaded, so
    // it neither draws nor answers a hit test.
    aAdvAnim* const shown =
        LoadAnim("shown", "[walk]\nTexture=strip\nFrame=(Rect=0 0 4 4)\n[_Play_]\nwalk=\n");
    aAdvAnim* const hidden =
        LoadAnim("hidden",
                 "[_General_]\nShowStoped=0\n[walk]\nTexture=strip\nFrame=(Rect=0 0 4 4)\n[_Play_]\nwalk=\n");
    aAdvAnim* const noImage =
        LoadAnim("bare", "[walk]\nTexture=nowhere\nFrame=(Rect=0 0 4 4)\n[_Play_]\nwalk=\n");
    ASSERT_NE(shown, nullptr);
    ASSERT_NE(hidden, nullptr);
    ASSERT_NE(noImage, nullptr);
    EXPECT_FALSE(shown->IsPlaying());
    EXPECT_EQ(Recorded([&] { shown->Draw(0.0f, 0.0f); }).size(), 1u);
    EXPECT_TRUE(Recorded([&] { hidden->Draw(0.0f, 0.0f); }).empty());
    hidden->Play();
    EXPECT_EQ(Recorded([&] { hidden->Draw(0.0f, 0.0f); }).size(), 1u);
    EXPECT_TRUE(Recorded([&] { noImage->Draw(0.0f, 0.0f); }).empty());
    EXPECT_EQ(noImage->HitTest(0, 0), 0u);
}

TEST_F(AdvAnimDrawTest, HitTestReadsTheFramePixelUnderTheBoxPoint)
{
    aAdvAnim* const anim = LoadAnim("walk", kWalk);
    ASSERT_NE(anim, nullptr);
    // Box points map through Disp (2, 3): (2, 3) is pixel (0, 0) and (5, 6) is (3, 3), while x 6
    // or y 7 fall just past the 4 by 4 frame. Mirrored horizontally the frame spans box x 14 to 17
    // with its columns reversed; mirrored vertically it spans y 5 to 8 with its rows reversed.
    const struct
    {
        int32_t x, y;
        uint8_t flip;
        int32_t px, py; // the picture's pixel, or -1 for none
    } cases[] = {
        {2, 3, FLIP_NONE, 0, 0},
        {5, 6, FLIP_NONE, 3, 3},
        {3, 4, FLIP_NONE, 1, 1},
        {1, 3, FLIP_NONE, -1, -1},
        {6, 3, FLIP_NONE, -1, -1},
        {2, 7, FLIP_NONE, -1, -1},
        // The frame's left edge in a mirrored box shows its rightmost pixel.
        {14, 3, FLIP_HORZ, 3, 0},
        {17, 3, FLIP_HORZ, 0, 0},
        {2, 3, FLIP_HORZ, -1, -1},
        {2, 5, FLIP_VERT, 0, 3},
        {2, 8, FLIP_VERT, 0, 0},
        {14, 5, FLIP_FULL, 3, 3},
    };
    for (const auto& c : cases)
    {
        const uint32_t expected = c.px < 0 ? 0 : PatternAt(c.px, c.py);
        EXPECT_EQ(anim->HitTest(c.x, c.y, c.flip), expected) << c.x << ", " << c.y << " flip " << int(c.flip);
    }

    // The second frame takes the right half of the picture.
    anim->Update(0.1f);
    // At Fps=10 the 0.1 s step is one frame time, so the second frame shows: Disp (10, 1) over
    // Rect 4 0 4 4 makes box (10, 1) read pixel (4, 0), and (2, 3) now lies outside it.
    EXPECT_EQ(anim->HitTest(10, 1), PatternAt(4, 0));
    EXPECT_EQ(anim->HitTest(13, 4), PatternAt(7, 3));
    EXPECT_EQ(anim->HitTest(2, 3), 0u);
}

} // namespace
} // namespace vorn
