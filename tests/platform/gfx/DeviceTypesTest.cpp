#include "platform/gfx/DeviceTypes.h"
#include "platform/gfx/ResultNames.h"

#include <gtest/gtest.h>

#include <cmath>

namespace vorn::platform::gfx
{
namespace
{

TEST(FitFrame, FitsTheFrameByOneFactorAndCentresIt)
{
    struct Case
    {
        uint32_t frameW, frameH, windowW, windowH;
        PresentRect expected;
    };
    const Case cases[] = {
        {1024, 768, 1024, 768, {0, 0, 1024, 768, 1024, 768}},    // unscaled
        {1024, 768, 1920, 1080, {240, 0, 1440, 1080, 1024, 768}}, // 4:3 on a wide desktop: bars left and right
        {1366, 768, 1920, 1080, {0, 0, 1920, 1079, 1366, 768}},  // nearly the desktop's shape
        {1024, 768, 1024, 1024, {0, 128, 1024, 768, 1024, 768}},  // bars above and below
        {1024, 768, 921, 691, {0, 0, 921, 691, 1024, 768}},      // a window shrunk to fit the work area
        {1024, 768, 0, 768, {0, 0, 0, 0, 1024, 768}},            // no window yet
    };
    for (const Case& c : cases)
        EXPECT_EQ(FitFrame(c.frameW, c.frameH, c.windowW, c.windowH), c.expected)
            << c.frameW << "x" << c.frameH << " in " << c.windowW << "x" << c.windowH;
}

TEST(PresentRect, MapsWindowPointsIntoTheFrameAndBack)
{
    // Every frame pixel's window pixel maps back to it wherever the frame is not shrunk.
    const PresentRect rects[] = {FitFrame(64, 48, 64, 48), FitFrame(64, 48, 150, 48), FitFrame(64, 48, 200, 190),
                                 FitFrame(1024, 768, 1920, 1080)};
    for (const PresentRect& rect : rects)
    {
        for (int32_t f = 0; f < int32_t(rect.frameWidth); ++f)
        {
            int32_t wx = 0, wy = 0, fx = 0, fy = 0;
            rect.FrameToWindow(f, f % int32_t(rect.frameHeight), wx, wy);
            rect.WindowToFrame(wx, wy, fx, fy);
            ASSERT_EQ(fx, f) << "frame width " << rect.width;
            ASSERT_EQ(fy, f % int32_t(rect.frameHeight));
        }
    }

    // 4:3 on 16:9: the bars lie outside the frame on both sides.
    const PresentRect wide = FitFrame(1024, 768, 1920, 1080);
    int32_t fx = 0, fy = 0;
    wide.WindowToFrame(239, 0, fx, fy);
    EXPECT_EQ(fx, -1);
    wide.WindowToFrame(240, 0, fx, fy);
    EXPECT_EQ(fx, 0);
    wide.WindowToFrame(1679, 1079, fx, fy);
    EXPECT_EQ(fx, 1023);
    EXPECT_EQ(fy, 767);
    wide.WindowToFrame(1680, 0, fx, fy);
    EXPECT_EQ(fx, 1024);

    // Half size: each window pixel shows the frame pixel under its centre.
    const PresentRect half = FitFrame(1024, 768, 512, 384);
    half.WindowToFrame(100, 50, fx, fy);
    EXPECT_EQ(fx, 201);
    EXPECT_EQ(fy, 101);
}

TEST(VertexCountFor, CountsTheVerticesOfEachPrimitiveType)
{
    const std::pair<PrimitiveType, uint32_t> cases[] = {
        {PrimitiveType::PointList, 3},    {PrimitiveType::LineList, 6},      {PrimitiveType::LineStrip, 4},
        {PrimitiveType::TriangleList, 9}, {PrimitiveType::TriangleStrip, 5}, {PrimitiveType::TriangleFan, 5},
    };
    for (const auto& [type, expected] : cases)
        EXPECT_EQ(VertexCountFor(type, 3), expected) << int(type);
    EXPECT_EQ(VertexCountFor(PrimitiveType::LineStrip, 0), 0u);
}

TEST(ComputeSpriteQuad, PlacesScalesAndTurnsTheSource)
{
    SpriteQuad quad;
    SpriteDraw draw;
    EXPECT_FALSE(ComputeSpriteQuad(draw, 0, 0, quad));

    // A source rectangle at (10, 20) scaled by 2 about its corner.
    draw.useSource = true;
    draw.sourceLeft = 16;
    draw.sourceTop = 8;
    draw.sourceRight = 48;
    draw.sourceBottom = 24;
    draw.scaleX = draw.scaleY = 2.0f;
    draw.x = 10.0f;
    draw.y = 20.0f;
    ASSERT_TRUE(ComputeSpriteQuad(draw, 64, 32, quad));
    const float xs[4] = {10, 74, 10, 74}, ys[4] = {20, 20, 52, 52};
    const float us[4] = {0.25f, 0.75f, 0.25f, 0.75f}, vs[4] = {0.25f, 0.25f, 0.75f, 0.75f};
    for (int i = 0; i < 4; ++i)
    {
        EXPECT_FLOAT_EQ(quad.x[i], xs[i]);
        EXPECT_FLOAT_EQ(quad.y[i], ys[i]);
        EXPECT_FLOAT_EQ(quad.u[i], us[i]);
        EXPECT_FLOAT_EQ(quad.v[i], vs[i]);
    }

    // Negative scale mirrors about the corner: the picture lies left of x.
    draw.scaleX = -1.0f;
    draw.scaleY = 1.0f;
    ASSERT_TRUE(ComputeSpriteQuad(draw, 64, 32, quad));
    EXPECT_FLOAT_EQ(quad.x[1], 10.0f - 32.0f);

    // A quarter turn about the middle of a 32 x 16 picture: the top-left corner goes to the top right.
    draw.scaleX = 1.0f;
    draw.rotation = float(M_PI / 2);
    draw.centreX = 16.0f;
    draw.centreY = 8.0f;
    draw.x = draw.y = 0.0f;
    ASSERT_TRUE(ComputeSpriteQuad(draw, 64, 32, quad));
    EXPECT_NEAR(quad.x[0], 24.0f, 1e-4);
    EXPECT_NEAR(quad.y[0], -8.0f, 1e-4);

    draw.sourceRight = draw.sourceLeft;
    EXPECT_FALSE(ComputeSpriteQuad(draw, 64, 32, quad));
}

TEST(WantsVSync, FollowsTheIntervalThenTheSwapEffect)
{
    PresentParameters params;
    params.windowed = true;
    params.swapEffect = SwapEffect::Copy;
    EXPECT_FALSE(WantsVSync(params));
    params.swapEffect = SwapEffect::CopyVSync;
    EXPECT_TRUE(WantsVSync(params));
    params.windowed = false;
    params.presentationInterval = PresentInterval::Immediate;
    EXPECT_FALSE(WantsVSync(params));
    params.presentationInterval = PresentInterval::One;
    params.swapEffect = SwapEffect::Copy;
    EXPECT_TRUE(WantsVSync(params));
}

TEST(ResultName, NamesTheCodesLogLinesPrint)
{
    const std::pair<Result, const char*> cases[] = {
        {Result::Ok, "D3D_OK"},
        {Result::DeviceLost, "D3DERR_DEVICELOST"},
        {Result::DeviceNotReset, "D3DERR_DEVICENOTRESET"},
        {Result::DriverInternalError, "D3DERR_DRIVERINTERNALERROR"},
        {Result::InvalidCall, "D3DERR_INVALIDCALL"},
        {Result::OutOfVideoMemory, "D3DERR_OUTOFVIDEOMEMORY"},
        {Result::NotAvailable, "D3DERR_NOTAVAILABLE"},
        {Result::OutOfMemory, "E_OUTOFMEMORY"},
        {Result::InputLost, "DIERR_INPUTLOST"},
        {Result(int32_t(0x887600FF)), "0x887600FF"},
    };
    for (const auto& [result, name] : cases)
        EXPECT_EQ(ResultName(result), name);
    EXPECT_EQ(static_cast<uint32_t>(Result::DriverInternalError), 0x88760827u);
}

} // namespace
} // namespace vorn::platform::gfx
