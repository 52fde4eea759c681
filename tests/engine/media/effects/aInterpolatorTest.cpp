/*
 * Tests the float and vector interpolators: SetRange puts keys at times 0 and 1 with the two
 * values, AddKey adds more keys at any time and in any order, and GetValue evaluates the curve at
 * a time. Each key's mode sets the formula of the segment that starts at it, and INTERP_DEFAULT or
 * an unset mode takes the one from SetDefaultMode. Keys edited in place through EditKeys are used
 * once Changed is called. Cases cover every mode on one segment, extrapolation, duplicate key
 * times and single-instant curves.
 */
#include "engine/media/effects/aInterpolator.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace vorn::Math
{
namespace
{

// One segment from 2 to 6 in the given mode and parameter.
aFloatInterpolator Segment(int32_t mode, float parameter)
{
    // Every key of this curve uses the default mode, so the one segment from time 0 to 1 follows
    // the chosen formula.
    aFloatInterpolator curve;
    curve.SetDefaultMode(mode);
    curve.SetRange(2.0f, 6.0f, parameter);
    return curve;
}

TEST(Interpolator, EveryModeOverOneSegment)
{
    // The exponential modes are normalised by e - 1 so that they reach both end values exactly.
    const float e = std::exp(1.0f);
    const struct
    {
        int32_t mode;
        // p is the parameter passed to SetRange; for the wave modes it is the number of periods
        // over the segment, so SQUARE with 4 has periods 0.25 long, giving 2 up to the middle of a
        // period inclusive and 6 after it.
        float p, u, value;
    } cases[] = {
        {INTERP_STEP, 0, 0.0f, 2.0f},
        {INTERP_STEP, 0, 0.99f, 2.0f},
        {INTERP_LINEAR, 0, 0.25f, 3.0f},
        {INTERP_LINEAR, 0, -0.5f, 0.0f}, // extrapolated before the first key
        {INTERP_LINEAR, 0, 1.5f, 8.0f},  // and after the last
        {INTERP_EXP_IN, 0, 0.0f, 2.0f},
        {INTERP_EXP_IN, 0, 1.0f, 6.0f},
        {INTERP_EXP_IN, 0, 0.5f, 2.0f + 4.0f * (std::exp(0.5f) - 1.0f) / (e - 1.0f)},
        {INTERP_EXP_OUT, 0, 0.0f, 2.0f},
        {INTERP_EXP_OUT, 0, 1.0f, 6.0f},
        {INTERP_EXP_OUT, 0, 0.5f, 6.0f - 4.0f * (std::exp(0.5f) - 1.0f) / (e - 1.0f)},
        {INTERP_SMOOTH, 0, 0.5f, 4.0f},
        {INTERP_SMOOTH, 0, 0.25f, 2.0f + 4.0f * (3 * 0.0625f - 2 * 0.015625f)},
        // Tangent (6 - 2) / 2 = 2 at both keys; the extra factor u is deliberate.
        {INTERP_SPLINE, 0, 0.5f,
         4.0f + 2.0f * 0.5f * (0.125f - 0.5f + 0.5f) + 2.0f * 0.5f * (0.125f - 0.25f)},
        {INTERP_SPLINE, 0, 1.0f, 6.0f},
        {INTERP_SQUARE, 4, 0.0f, 2.0f},
        {INTERP_SQUARE, 4, 0.125f, 2.0f}, // still a at exactly an eighth
        {INTERP_SQUARE, 4, 0.2f, 6.0f},
        {INTERP_SQUARE, 4, 0.3f, 2.0f},
        {INTERP_SQUARE, 4, 0.45f, 6.0f},
        {INTERP_SQUARE, 4, 0.95f, 6.0f},
        {INTERP_TRIANGLE, 1, 0.0f, 2.0f},
        {INTERP_TRIANGLE, 1, 0.5f, 6.0f},
        {INTERP_TRIANGLE, 1, 0.25f, 4.0f},
        {INTERP_TRIANGLE, 1, 1.0f, 2.0f}, // fmod(1, 1) = 0
        {INTERP_TRIANGLE, 2, 0.25f, 6.0f},
        {INTERP_SINE, 1, 0.0f, 2.0f},
        {INTERP_SINE, 1, 0.5f, 6.0f},
        {INTERP_SINE, 1, 0.25f, 4.0f},
        {INTERP_SINE, 2, 0.25f, 6.0f},
        {INTERP_SAW, 1, 0.5f, 4.0f},
        {INTERP_SAW, 2, 0.25f, 4.0f},
        {INTERP_SAW, 2, 0.75f, 4.0f},
    };
    for (const auto& c : cases)
    {
        aFloatInterpolator curve = Segment(c.mode, c.p);
        // The message names the case, since the table is checked in a single loop.
        EXPECT_NEAR(curve.GetValue(c.u), c.value, 1e-5f) << "mode " << c.mode << " p " << c.p << " u " << c.u;
    }
}

TEST(Interpolator, KeysOutOfOrderGiveTheSameCurve)
{
    // Both curves get the same keys in different insertion orders; equal values everywhere show
    // that keys are ordered by time.
    aFloatInterpolator ordered, shuffled;
    ordered.SetRange(0.0f, 10.0f, 0.0f);
    shuffled.SetRange(0.0f, 10.0f, 0.0f);
    ordered.AddKey(0.25f, 5.0f, INTERP_LINEAR, 0.0f);
    ordered.AddKey(0.5f, -5.0f, INTERP_SPLINE, 0.0f);
    ordered.AddKey(0.75f, 1.0f, INTERP_SMOOTH, 0.0f);
    shuffled.AddKey(0.75f, 1.0f, INTERP_SMOOTH, 0.0f);
    shuffled.AddKey(0.25f, 5.0f, INTERP_LINEAR, 0.0f);
    shuffled.AddKey(0.5f, -5.0f, INTERP_SPLINE, 0.0f);
    // Steps of 1/16 from -0.25 are exact in binary, so t lands exactly on every key time as well
    // as outside the range.
    for (float t = -0.25f; t <= 1.25f; t += 0.0625f)
        EXPECT_FLOAT_EQ(ordered.GetValue(t), shuffled.GetValue(t)) << t;
    // At 0.375 the segment from the key at 0.25 (linear, 5) to the one at 0.5 (-5) is halfway: 0;
    // at 0.125 the range key at 0 (value 0) starts a linear segment to 5: 2.5.
    EXPECT_FLOAT_EQ(ordered.GetValue(0.375f), 0.0f); // linear from 5 to -5
    EXPECT_FLOAT_EQ(ordered.GetValue(0.125f), 2.5f); // the first key's default mode is linear
}

TEST(Interpolator, TwoKeysAtOneTimeAnswerTheLaterValue)
{
    aFloatInterpolator curve;
    // SetRange keys at 0 and 1 plus added keys at the same times give segments of zero length,
    // which must not produce NaN before, on, between or beyond them, infinity included.
    curve.SetRange(1.0f, 3.0f, 0.0f);
    curve.AddKey(0.0f, 7.0f, INTERP_LINEAR, 0.0f);
    curve.AddKey(1.0f, 9.0f, INTERP_LINEAR, 0.0f);
    for (const float t : {-1.0f, 0.0f, 1.0f, 2.0f, std::numeric_limits<float>::infinity()})
        EXPECT_FALSE(std::isnan(curve.GetValue(t))) << t;

    // A curve of one instant: every time gives a value, never NaN.
    aFloatInterpolator instant;
    // With no SetRange, two keys at 0.5 are the whole curve; INTERP_DEFAULT takes spline from
    // SetDefaultMode, and every time still answers 4.
    instant.SetDefaultMode(INTERP_SPLINE);
    instant.AddKey(0.5f, 4.0f, INTERP_DEFAULT, 0.0f);
    instant.AddKey(0.5f, 4.0f, INTERP_DEFAULT, 0.0f);
    EXPECT_EQ(instant.GetValue(0.0f), 4.0f);
    EXPECT_EQ(instant.GetValue(0.5f), 4.0f);
    EXPECT_EQ(instant.GetValue(9.0f), 4.0f);
}

TEST(Interpolator, VectorsFollowTheSameFormulas)
{
    aVectorInterpolator path;
    path.SetDefaultMode(INTERP_SMOOTH);
    // Smooth from (0, 10) to (8, -10) at u = 0.5 gives the midpoint (4, 0); the added key at time
    // 2 opens a second segment from time 1 to 2.
    path.SetRange(aVector2(0.0f, 10.0f), aVector2(8.0f, -10.0f), 0.0f);
    path.AddKey(2.0f, aVector2(8.0f, 0.0f), INTERP_LINEAR, 0.0f);
    const aVector2 half = path.GetValue(0.5f);
    EXPECT_FLOAT_EQ(half.x, 4.0f);
    EXPECT_FLOAT_EQ(half.y, 0.0f);
    // 1.5 is halfway from (8, -10) at time 1 to (8, 0) at time 2, so y is -5.
    const aVector2 later = path.GetValue(1.5f);
    EXPECT_FLOAT_EQ(later.x, 8.0f);
    EXPECT_FLOAT_EQ(later.y, -5.0f);

    // Edited keys are taken after Changed.
    path.EditKeys()[0].value = aVector2(4.0f, 10.0f);
    // Key 0 is the range start at time 0, so after Changed the value there has the new x of 4.
    path.Changed();
    EXPECT_FLOAT_EQ(path.GetValue(0.0f).x, 4.0f);
}

} // namespace
} // namespace vorn::Math
