#include "engine/graphics/pictures/aImage.h"

#include "tests/engine/core/fs/TestFileSystem.h"
#include "tests/engine/graphics/GlServerRig.h"
#include "tests/engine/graphics/pictures/PictureFiles.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <string>

// Images loaded from files and drawn by the graphics server on the OpenGL
// device, on SDL's offscreen driver, each test in a child process.
namespace vorn::test
{
namespace
{

constexpr float kQuarterTurn = 1.5707964f;

struct ImageRig : GlServerRig
{
    TestFileSystem files;

    // A 4 x 4 PNG of four 2 x 2 quarters (red, green / blue, white), each pixel
    // with the given alpha.
    aImage Quarters(uint32_t alpha = 0xFF)
    {
        const std::string name = "quarters" + std::to_string(alpha) + ".png";
        files.dir.Write(name, MakePng(4, 4, QuarterPixels(4, alpha)));
        aImage image;
        if (!image.Load(TestFileSystem::Path(StringToWString(name)), "g", nullptr, nullptr) ||
            !image.HasTexture())
            failures << "picture not loaded; ";
        return image;
    }
};

void OnOpenGLImage(const std::function<void(ImageRig&)>& body)
{
    OnGlServer<ImageRig>(L"image test", 64, body);
}

// The 4 x 4 picture drawn at (8, 8) eight times enlarged: each quarter covers
// 16 x 16 pixels. The pixels read lie where filtering only mixes texels of one
// quarter; they are read inside the frame, before the present.
TEST(aImageGl, DrawsFlippedTurnedAndTintedPictures)
{
    OnOpenGLImage(
        [](ImageRig& rig)
        {
            const aImage picture = rig.Quarters();
            const aVector2 eight(8.0f, 8.0f);
            struct Case
            {
                const char* name;
                float angle;
                uint8_t flip;
                uint32_t colour;
                // top-left, top-right, bottom-left, bottom-right
                uint32_t expected[4];
            };
            const Case cases[] = {
                {"plain", 0.0f, FLIP_NONE, kWhite, {kRed, kGreen, kBlue, kWhite}},
                {"horizontal", 0.0f, FLIP_HORZ, kWhite, {kGreen, kRed, kWhite, kBlue}},
                {"vertical", 0.0f, FLIP_VERT, kWhite, {kBlue, kWhite, kRed, kGreen}},
                {"both", 0.0f, FLIP_FULL, kWhite, {kWhite, kBlue, kGreen, kRed}},
                {"quarter turn", kQuarterTurn, FLIP_NONE, kWhite, {kBlue, kRed, kWhite, kGreen}},
                {"quarter turn, mirrored", kQuarterTurn, FLIP_HORZ, kWhite, {kWhite, kGreen, kBlue, kRed}},
                {"tinted", 0.0f, FLIP_NONE, 0xFF808080, {0xFF800000, 0xFF008000, 0xFF000080, 0xFF808080}},
            };
            for (const Case& c : cases)
            {
                rig.Frame(
                    [&]
                    {
                        picture.Draw(8.0f, 8.0f, nullptr, c.colour, &eight, c.angle, nullptr, c.flip);
                        const std::string name = c.name;
                        rig.ExpectPixel(16, 16, c.expected[0], name + " top-left");
                        rig.ExpectPixel(32, 16, c.expected[1], name + " top-right");
                        rig.ExpectPixel(16, 32, c.expected[2], name + " bottom-left");
                        rig.ExpectPixel(32, 32, c.expected[3], name + " bottom-right");
                        rig.ExpectPixel(4, 4, kBlack, name + " outside");
                        rig.ExpectPixel(44, 44, kBlack, name + " outside");
                    });
            }
        });
}

TEST(aImageGl, DrawsAPartAndBlendsTranslucentPixels)
{
    OnOpenGLImage(
        [](ImageRig& rig)
        {
            const aImage picture = rig.Quarters();
            const aImage half = rig.Quarters(0x80);
            const aVector2 eight(8.0f, 8.0f);
            const Rect rightHalf(2, 0, 2, 4);
            rig.Frame(
                [&]
                {
                    // The right half only, at the left of the screen.
                    picture.Draw(0.0f, 0.0f, &rightHalf, kWhite, &eight);
                    rig.ExpectPixel(8, 8, kGreen, "part top");
                    rig.ExpectPixel(8, 24, kWhite, "part bottom");
                    rig.ExpectPixel(20, 8, kBlack, "beyond the part");
                    // Half alpha over the black clear colour.
                    half.DrawAtPoint(32, 32, kWhite, &eight);
                    rig.ExpectPixel(40, 40, 0xFF800000, "translucent red");
                    rig.ExpectPixel(56, 56, 0xFF808080, "translucent white");
                });
        });
}

} // namespace
} // namespace vorn::test
