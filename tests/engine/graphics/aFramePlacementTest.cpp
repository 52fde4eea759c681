#include "engine/graphics/aFramePlacement.h"

#include "tests/engine/graphics/FramePlacements.h"

#include <gtest/gtest.h>

#include <cstdint>

namespace vorn
{
namespace
{

using test::Placed;

// A 1024 x 768 game in the windows it meets.
const aFramePlacement kHalfWindow = Placed(0, 0, 512, 384);
const aFramePlacement kOddWindow = Placed(0, 0, 1000, 750);
// Wide full screen: 1366 x 768 at scale 1 with bars of 171 on the left.
const aFramePlacement kWide1366 = Placed(171, 0, 1024, 768);
// 1920 x 1080 at scale 1.40625, bars of 240.
const aFramePlacement kWide1920 = Placed(240, 0, 1440, 1080);
// A square window: bars above and below.
const aFramePlacement kSquare = Placed(0, 128, 1024, 768);
const aFramePlacement kUpscaledOdd = Placed(7, 3, 1500, 1100);

struct WindowToGameCase
{
    const char* name;
    aFramePlacement placement;
    int32_t windowX, windowY;
    int32_t gameX, gameY;
};

TEST(aFramePlacementTest, WindowPixelsMapToTheGamePointTheyShow)
{
    const WindowToGameCase cases[] = {
        // Each window pixel of a half-size window covers two game points; its
        // centre lies on the second.
        {"half window", kHalfWindow, 100, 50, 201, 101},
        {"half window, last pixel", kHalfWindow, 511, 383, 1023, 767},
        {"half window, beyond the right edge", kHalfWindow, 512, 0, 1025, 1},
        {"wide 1366, left bar's last pixel", kWide1366, 170, 0, -1, 0},
        {"wide 1366, frame's first pixel", kWide1366, 171, 0, 0, 0},
        {"wide 1366, frame's last pixel", kWide1366, 1194, 767, 1023, 767},
        {"wide 1366, right bar's first pixel", kWide1366, 1195, 0, 1024, 0},
        {"wide 1366, far left of the window", kWide1366, -30, -1, -201, -1},
        {"wide 1920, left bar", kWide1920, 239, 0, -1, 0},
        {"wide 1920, first pixel", kWide1920, 240, 0, 0, 0},
        {"wide 1920, last pixel", kWide1920, 1679, 1079, 1023, 767},
        {"wide 1920, right bar", kWide1920, 1680, 1080, 1024, 768},
        {"square, bar above", kSquare, 0, 127, 0, -1},
        {"square, top row", kSquare, 0, 128, 0, 0},
        {"square, bottom row", kSquare, 1023, 895, 1023, 767},
        {"square, bar below", kSquare, 0, 896, 0, 768},
        {"far beyond a half window", kHalfWindow, INT32_MAX, INT32_MIN, INT32_MAX, INT32_MIN},
    };
    for (const WindowToGameCase& c : cases)
    {
        Point game;
        ASSERT_TRUE(c.placement.WindowToGame(c.windowX, c.windowY, game)) << c.name;
        EXPECT_EQ(game, Point(c.gameX, c.gameY)) << c.name;
    }
}

// Presses are taken inside the game screen only, so the frame's edge in the
// window must be the game screen's edge exactly.
TEST(aFramePlacementTest, OnlyPixelsOfTheFrameMapInsideTheGameScreen)
{
    for (const aFramePlacement& placement :
         {kHalfWindow, kOddWindow, kWide1366, kWide1920, kSquare, kUpscaledOdd})
    {
        for (int32_t px = placement.x - 3; px < placement.x + placement.width + 3; ++px)
        {
            Point game;
            ASSERT_TRUE(placement.WindowToGame(px, placement.y, game));
            const bool inFrame = px >= placement.x && px < placement.x + placement.width;
            ASSERT_EQ(game.x >= 0 && game.x < placement.gameWidth, inFrame) << "x " << px;
        }
        for (int32_t py = placement.y - 3; py < placement.y + placement.height + 3; ++py)
        {
            Point game;
            ASSERT_TRUE(placement.WindowToGame(placement.x, py, game));
            const bool inFrame = py >= placement.y && py < placement.y + placement.height;
            ASSERT_EQ(game.y >= 0 && game.y < placement.gameHeight, inFrame) << "y " << py;
        }
    }
}

TEST(aFramePlacementTest, TheCursorPutOnAGamePointReadsBackAsThatPoint)
{
    // Where the frame is not enlarged each pixel shows a point of its own, and
    // that point is put back on that very pixel.
    for (const aFramePlacement& placement : {kHalfWindow, kOddWindow, kWide1366, kSquare})
    {
        for (int32_t px = placement.x; px < placement.x + placement.width; ++px)
        {
            const int32_t py = placement.y + (px - placement.x) % placement.height;
            Point shown;
            Point window;
            ASSERT_TRUE(placement.WindowToGame(px, py, shown));
            ASSERT_TRUE(placement.GameToWindow(shown.x, shown.y, window));
            ASSERT_EQ(window, Point(px, py)) << "pixel " << px;
        }
    }
    // Where the frame is not shrunk every game point is shown, so every one
    // survives the way to the window and back.
    for (const aFramePlacement& placement : {kWide1366, kWide1920, kSquare, kUpscaledOdd})
    {
        for (int32_t g = 0; g < placement.gameWidth; ++g)
        {
            const int32_t gy = g % placement.gameHeight;
            Point window;
            Point back;
            ASSERT_TRUE(placement.GameToWindow(g, gy, window));
            ASSERT_TRUE(placement.WindowToGame(window.x, window.y, back));
            ASSERT_EQ(back, Point(g, gy));
        }
    }
}

TEST(aFramePlacementTest, AnEmptyPlacementMapsNothing)
{
    aFramePlacement minimised = kHalfWindow;
    minimised.width = 0;
    minimised.height = 0;
    Point out(5, 6);
    EXPECT_FALSE(minimised.WindowToGame(10, 10, out));
    EXPECT_FALSE(minimised.GameToWindow(10, 10, out));
    EXPECT_FALSE(aFramePlacement{}.WindowToGame(10, 10, out));
    EXPECT_EQ(out, Point(5, 6));
}

} // namespace
} // namespace vorn
