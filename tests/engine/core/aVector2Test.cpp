/*
 * Checks the 2D float vector: arithmetic on each component with numbers and with vectors, length
 * and normalizing, conversion to and from polar form, and its text form both ways. Exact equality
 * is used where the float results are exact, and tolerances where trigonometry rounds.
 */
#include "engine/core/aVector2.h"

#include <gtest/gtest.h>

#include <cmath>

namespace vorn
{
namespace
{

TEST(aVector2Test, Arithmetic)
{
    aVector2 v(1.0f, 2.0f);
    EXPECT_EQ(v + aVector2(3.0f, 4.0f), aVector2(4.0f, 6.0f));
    EXPECT_EQ(v - aVector2(3.0f, 5.0f), aVector2(-2.0f, -3.0f));
    EXPECT_EQ(v * 2.0f, aVector2(2.0f, 4.0f));
    EXPECT_EQ(v * aVector2(3.0f, -1.0f), aVector2(3.0f, -2.0f));
    EXPECT_EQ(aVector2(3.0f, 1.0f) / aVector2(2.0f, 4.0f), aVector2(1.5f, 0.25f));
    v += aVector2(1.0f, 1.0f);
    v *= 3.0f;
    v *= aVector2(0.5f, 2.0f);
    EXPECT_EQ(v, aVector2(3.0f, 18.0f));
    EXPECT_NE(v, aVector2(3.0f, 18.5f));
}

// Division by a number multiplies by its reciprocal, which rounds differently
// from a true quotient: 3 / 7 and 3 * (1 / 7) differ in the last bit.
TEST(aVector2Test, DivisionByNumberUsesTheReciprocal)
{
    // volatile makes the divisor a value read at run time, so the quotients below are computed
    // rather than fixed in advance.
    volatile float seven = 7.0f;
    const float reciprocal = 1.0f / seven;
    const float viaReciprocal = 3.0f * reciprocal;
    // This guard makes sure the chosen numbers really round differently; otherwise the following
    // checks could not tell the two ways apart.
    ASSERT_NE(viaReciprocal, 3.0f / seven);
    EXPECT_EQ((aVector2(3.0f, 3.0f) / seven).x, viaReciprocal);
    aVector2 v(3.0f, 3.0f);
    v /= seven;
    EXPECT_EQ(v.y, viaReciprocal);
}

TEST(aVector2Test, LengthAndNormalized)
{
    EXPECT_EQ(aVector2(3.0f, 4.0f).Length(), 5.0f);
    const aVector2 n = aVector2(3.0f, 4.0f).Normalized();
    EXPECT_FLOAT_EQ(n.x, 0.6f);
    EXPECT_FLOAT_EQ(n.y, 0.8f);
    // Normalizing the zero vector divides by a zero length and yields NaN.
    EXPECT_TRUE(std::isnan(aVector2(0.0f, 0.0f).Normalized().x));
}

TEST(aVector2Test, PolarForms)
{
    const float pi = 3.14159265f;
    const struct
    {
        aVector2 in;
        float length;
        float angle;
    } cases[] = {
        {{0.0f, -1.0f}, 1.0f, 3.0f * pi / 2.0f},
        {{0.0f, 0.0f}, 0.0f, 0.0f},
        {{2.0f, 0.0f}, 2.0f, 0.0f},
        {{-1.0f, 0.0f}, 1.0f, pi},
        {{0.0f, 3.0f}, 3.0f, pi / 2.0f},
        {{1.0f, -1.0f}, std::sqrt(2.0f), 7.0f * pi / 4.0f},
    };
    for (const auto& c : cases)
    {
        // Starting from 9, 9 ensures stale values cannot pass for results.
        aVector2 polar(9.0f, 9.0f);
        // AssignPolar stores the length in x and the angle in y, with angles from 0 to 2 pi:
        // straight down gives 3 pi / 2, not -pi / 2, and the zero vector gives angle 0.
        polar.AssignPolar(c.in);
        EXPECT_FLOAT_EQ(polar.x, c.length) << c.in.ToString();
        EXPECT_FLOAT_EQ(polar.y, c.angle) << c.in.ToString();
        // Converting back must give the original point within 1e-5.
        const aVector2 back = polar.PolarToCartesian();
        EXPECT_NEAR(back.x, c.in.x, 1e-5f);
        EXPECT_NEAR(back.y, c.in.y, 1e-5f);
    }
    // 2 pi is the float 6.2831855: straight down is exactly that minus acos(0).
    aVector2 down;
    down.AssignPolar(aVector2(0.0f, -1.0f));
    EXPECT_EQ(down.y, 6.2831855f - std::acos(0.0f));
}

TEST(aVector2Test, TextForms)
{
    EXPECT_EQ(aVector2(0.5f, 2.0f).ToString(), "0.5 2");
    // Large values print in exponent form.
    EXPECT_EQ(aVector2(-1e10f, 0.0f).ToString(), "-1e+10 0");

    const struct
    {
        const char* text;
        aVector2 expected;
    } cases[] = {
        {"3     4.5", {3.0f, 4.5f}},  {"7", {7.0f, -1.0f}},   {"", {-1.0f, -1.0f}},
        {"  8 9 10", {8.0f, 9.0f}},   {"abc 2", {0.0f, 2.0f}}, {"1.5e1 -2", {15.0f, -2.0f}},
        // A tab typed between the numbers of a layout's "Position" is a blank too.
        {"100\t450", {100.0f, 450.0f}}, {"8 \t 9", {8.0f, 9.0f}},
    };
    for (const auto& c : cases)
    {
        // Each case starts from -1, -1 so that fields the text does not supply stay unchanged: "7"
        // sets only x, and an empty string sets neither.
        aVector2 v(-1.0f, -1.0f);
        // Text that is not a number reads as 0, a third number is ignored, exponents are read, and
        // any run of spaces or tabs separates the two numbers.
        v.FromString(c.text);
        EXPECT_EQ(v, c.expected) << '"' << c.text << '"';
    }
}

} // namespace
} // namespace vorn
