/*
 * Pins the integer Rect and float RectF geometry, Point parsing and segment crossing with
 * table-driven cases. Operations that should be symmetric are checked with their arguments in both
 * orders. Contains(x, y) cuts its coordinates to 16 bits while ContainsPoint keeps them whole, and
 * the two Contains tests record that difference side by side.
 */
#include "engine/core/Rect.h"

#include <gtest/gtest.h>

namespace vorn
{
namespace
{

TEST(RectTest, ContainsIsHalfOpen)
{
    // Half open: x and y run over 0 to 9, so a point at 10 on either axis is outside.
    const Rect r(0, 0, 10, 10);
    const struct
    {
        int32_t x, y;
        bool inside;
    } cases[] = {
        {0, 0, true}, {9, 9, true}, {10, 0, false}, {0, 10, false}, {-1, 0, false}, {5, 5, true},
    };
    for (const auto& c : cases)
    {
        EXPECT_EQ(r.Contains(c.x, c.y), c.inside) << c.x << "," << c.y;
        EXPECT_EQ(r.ContainsPoint(Point(c.x, c.y)), c.inside) << c.x << "," << c.y;
    }
    const Rect negative(-5, -5, 10, 10);
    EXPECT_TRUE(negative.Contains(-5, -5));
    EXPECT_FALSE(negative.Contains(5, 0));
    // The right edge is computed past 16 bits.
    const Rect wide(32000, 0, 1000, 1);
    // The right edge is 32000 + 1000 = 33000, above 32767, so 32900 is inside only if the sum is
    // not kept in 16 bits.
    EXPECT_TRUE(wide.ContainsPoint(Point(32900, 0)));
}

TEST(RectTest, ContainsCutsCoordinatesTo16Bits)
{
    const Rect r(0, 0, 10, 10);
    // 65536 + 3 cut to 16 bits is 3, which is inside; ContainsPoint keeps 65539, which is outside.
    EXPECT_TRUE(r.Contains(65536 + 3, 3));
    EXPECT_FALSE(r.ContainsPoint(Point(65536 + 3, 3)));
    const Rect wide(32000, 0, 1000, 1);
    EXPECT_TRUE(wide.Contains(32500, 0));
    // 33500 as a signed 16-bit value is 33500 - 65536 = -32036, left of the rectangle's start at
    // 32000.
    EXPECT_FALSE(wide.Contains(33500, 0)); // wraps to a negative 16-bit value
}

TEST(RectTest, IntersectAndIntersects)
{
    const struct
    {
        Rect a, b, expected;
        bool intersects;
    } cases[] = {
        {{0, 0, 10, 10}, {10, 0, 5, 5}, {10, 0, 0, 5}, false}, // touching: zero width
        {{0, 0, 10, 10}, {11, 0, 5, 5}, {0, 0, 0, 0}, false},
        {{0, 0, 10, 10}, {5, 5, 10, 10}, {5, 5, 5, 5}, true},
        {{0, 0, 10, 10}, {2, 3, 4, 5}, {2, 3, 4, 5}, true},
        {{-10, -10, 5, 5}, {-8, -20, 5, 30}, {-8, -10, 3, 5}, true},
        {{0, 0, 10, 10}, {0, 10, 10, 10}, {0, 10, 10, 0}, false},
    };
    // Touching rectangles give a zero-width or zero-height rectangle on the shared edge and do not
    // count as intersecting, while separate ones give all zeros; e.g. {-10,-10,5,5} and
    // {-8,-20,5,30} overlap on x from -8 to -5 (width 3) and on y from -10 to -5 (height 5).
    for (const auto& c : cases)
    {
        const Rect i = c.a.Intersect(c.b);
        EXPECT_EQ(i, c.expected) << i.x << "," << i.y << "," << i.w << "," << i.h;
        EXPECT_EQ(c.b.Intersect(c.a), c.expected);
        EXPECT_EQ(c.a.Intersects(c.b), c.intersects);
        EXPECT_EQ(c.b.Intersects(c.a), c.intersects);
    }
}

TEST(RectTest, InflateGrowsOnEverySideAndSaturates)
{
    const struct
    {
        Rect r;
        int32_t dx, dy;
        Rect expected;
    } cases[] = {
        {{10, 20, 30, 40}, 2, 3, {8, 17, 34, 46}},
        {{10, 20, 30, 40}, -5, -10, {15, 30, 20, 20}},
        {{0, 0, 10, 10}, 0, 0, {0, 0, 10, 10}},
        {{0, 0, 10, 10}, -10, -6, {10, 6, 0, 0}},              // shrunk past nothing: no wrap to 65526
        {{-32760, 32760, 65530, 65530}, 20, -20, {-32768, 32767, 65535, 65490}},
    };
    for (const auto& c : cases)
    {
        Rect r = c.r;
        // Inflate moves x and y back by dx and dy and grows w and h by twice each; in the last
        // case x = -32780 clamps to -32768, y = 32780 clamps to 32767, w = 65570 clamps to 65535
        // and h = 65530 - 40 = 65490.
        r.Inflate(c.dx, c.dy);
        EXPECT_EQ(r, c.expected) << r.x << "," << r.y << "," << r.w << "," << r.h;
    }
}

TEST(RectTest, RectFContainsPoint)
{
    // The rectangle spans 0.5 to 2.5 on both axes, so (1,1) and (2,2) are inside and (0,0) and
    // (3,1) are not.
    const RectF r(0.5f, 0.5f, 2.0f, 2.0f);
    EXPECT_TRUE(r.Contains(Point(1, 1)));
    EXPECT_TRUE(r.Contains(Point(2, 2)));
    EXPECT_FALSE(r.Contains(Point(0, 0)));
    EXPECT_FALSE(r.Contains(Point(3, 1)));
}

TEST(RectTest, RectFUnionHoldsBoth)
{
    const struct
    {
        RectF a, b, expected;
    } cases[] = {
        {{0, 0, 2, 2}, {1, 1, 3, 1}, {0, 0, 4, 2}},
        {{5, 5, 1, 1}, {-1, 2, 0, 0}, {-1, 2, 7, 4}}, // a point grows it too
        {{0, 0, 10, 10}, {2, 2, 1, 1}, {0, 0, 10, 10}},
    };
    for (const auto& c : cases)
    {
        // In the first case the right edge is max(2, 1 + 3) = 4 and the bottom is max(2, 1 + 1) =
        // 2, giving {0, 0, 4, 2} in either order.
        for (const RectF& u : {c.a.Union(c.b), c.b.Union(c.a)})
        {
            EXPECT_FLOAT_EQ(u.x, c.expected.x);
            EXPECT_FLOAT_EQ(u.y, c.expected.y);
            EXPECT_FLOAT_EQ(u.w, c.expected.w);
            EXPECT_FLOAT_EQ(u.h, c.expected.h);
        }
    }
}

TEST(PointTest, FromStringAndCompare)
{
    Point p(-1, -1);
    // Each blank-separated word is read as an integer; a missing second word leaves y as it was,
    // "-12abc" gives -12, and a third word is ignored.
    p.FromString("3    -4");
    EXPECT_EQ(p, Point(3, -4));
    p.FromString("7");
    EXPECT_EQ(p, Point(7, -4));
    p.FromString("  -12abc 5 9");
    EXPECT_EQ(p, Point(-12, 5));
    EXPECT_NE(p, Point(-12, 6));
}

TEST(IntersectSegmentsTest, OnlyStrictCrossingsCount)
{
    const struct
    {
        aVector2 a1, a2, b1, b2;
        bool crosses;
        aVector2 at;
    } cases[] = {
        {{0, 0}, {2, 2}, {0, 2}, {2, 0}, true, {1, 1}},
        {{0, 0}, {4, 0}, {1, -1}, {1, 3}, true, {1, 0}},
        {{0, 0}, {1, 1}, {1, 1}, {2, 0}, false, {}}, // touch at an end point
        {{0, 0}, {2, 0}, {1, 0}, {1, 2}, false, {}}, // T: an end on the other segment
        {{0, 0}, {2, 0}, {1, 0}, {3, 0}, false, {}}, // collinear overlap
        {{0, 0}, {2, 0}, {0, 1}, {2, 1}, false, {}}, // parallel
        {{0, 0}, {1, 0}, {2, -1}, {2, 1}, false, {}}, // the lines cross beyond the segment
    };
    for (const auto& c : cases)
    {
        // The sentinel shows the out-parameter is written only when the segments cross.
        aVector2 at(-9.0f, -9.0f);
        EXPECT_EQ(IntersectSegments(c.a1, c.a2, c.b1, c.b2, &at), c.crosses)
            << c.a1.ToString() << " " << c.a2.ToString() << " / " << c.b1.ToString() << " " << c.b2.ToString();
        if (c.crosses)
        {
            EXPECT_FLOAT_EQ(at.x, c.at.x);
            EXPECT_FLOAT_EQ(at.y, c.at.y);
        }
        else
        {
            EXPECT_EQ(at, aVector2(-9.0f, -9.0f)); // untouched
        }
        // The out-pointer may be left out and the answer is the same.
        EXPECT_EQ(IntersectSegments(c.a1, c.a2, c.b1, c.b2), c.crosses);
    }
}

} // namespace
} // namespace vorn
