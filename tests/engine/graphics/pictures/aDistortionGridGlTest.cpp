#include "engine/graphics/pictures/aDistortionGrid.h"

#include "engine/graphics/pictures/aImage.h"
#include "tests/engine/graphics/GlServerRig.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>

// A grid drawn by the graphics server on the OpenGL device, on SDL's offscreen
// driver, in a child process.
namespace vorn::test
{
namespace
{

void OnOpenGLGrid(const std::function<void(GlServerRig&)>& body)
{
    OnGlServer(L"grid test", 64, body);
}

// The 4 x 4 picture on a 3 x 3 grid drawn at (8, 8) eight times enlarged: each
// quarter covers 16 x 16 pixels. The pixels read lie where filtering only mixes
// texels of one quarter. They are read inside the frame, before the present.
TEST(DistortionGridGl, DrawsThePictureOverItsNodes)
{
    OnOpenGLGrid(
        [](GlServerRig& rig)
        {
            const aImage picture = rig.Picture(4, 4, QuarterPixels(4));
            aDistortionGrid grid(3, 3);
            grid.SetImage(&picture);

            rig.Frame(
                [&]
                {
                    grid.Draw(8.0f, 8.0f, 8.0f);
                    rig.ExpectPixel(16, 16, kRed, "rest top-left");
                    rig.ExpectPixel(32, 16, kGreen, "rest top-right");
                    rig.ExpectPixel(16, 32, kBlue, "rest bottom-left");
                    rig.ExpectPixel(32, 32, kWhite, "rest bottom-right");
                    rig.ExpectPixel(4, 16, kBlack, "left of the grid");
                    rig.ExpectPixel(44, 32, kBlack, "right of the grid");
                });

            // The right column two grid units further right: the right half stretches
            // from 16 to 32 pixels wide, the left half stays.
            for (uint32_t row = 0; row < 3; ++row)
                grid.SetNode(2, row, 2.0f, 0.0f, 0);
            rig.Frame(
                [&]
                {
                    grid.Draw(8.0f, 8.0f, 8.0f);
                    rig.ExpectPixel(16, 16, kRed, "stretched top-left");
                    rig.ExpectPixel(44, 16, kGreen, "stretched top-right");
                    rig.ExpectPixel(44, 30, kWhite, "stretched bottom-right");
                    rig.ExpectPixel(60, 36, kBlack, "right of the stretched grid");
                });

            // Node colours modulate the picture; the scale applies to both axes.
            grid.ResetNodes(0xFF808080);
            rig.Frame(
                [&]
                {
                    grid.Draw(0.0f, 0.0f, 4.0f);
                    rig.ExpectPixel(4, 4, 0xFF800000, "grey top-left");
                    rig.ExpectPixel(12, 12, 0xFF808080, "grey bottom-right");
                    rig.ExpectPixel(20, 4, kBlack, "right of the small grid");
                    rig.ExpectPixel(4, 20, kBlack, "below the small grid");
                });
        });
}

} // namespace
} // namespace vorn::test
