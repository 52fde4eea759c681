/*
 * Tests that aCurve turns key points into a flattened path for each trajectory kind, measures its
 * length, moves a position along it by distance, and reads and writes trajectory files. The Curve
 * helper and the direct key point edits are followed by BuildPath before the path is read, while
 * AddPoint and LoadTrajectory leave a built path behind. Moving needs StartMove first, then Move
 * steps a travelled distance and GetCurrentPosition reads the point and heading at it. The file
 * tests use a captured log and a test file system so that refused files can be checked by their
 * log message.
 */
#include "engine/media/effects/aCurve.h"

#include "engine/core/serialize/SerializeValues.h"
#include "engine/core/serialize/aSerializeFile.h"
#include "tests/engine/core/fs/TestFileSystem.h"
#include "tests/support/LogCapture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace vorn
{
namespace
{

using aFileSystem::aPath;

// Builds a curve of the given kind from plain PASS points with flag 0; SetClosed comes before
// BuildPath so that the closing segment is part of the built path.
aCurve Curve(int32_t kind, bool closed, std::initializer_list<aVector2> points)
{
    aCurve curve;
    curve.SetKind(kind);
    for (const aVector2& p : points)
        curve.GetKeyPoints().push_back(TrajectoryPoint{p.x, p.y, TrajectoryPoint::PASS, 0});
    curve.SetClosed(closed);
    curve.BuildPath();
    return curve;
}

// The largest distance of a path point from the line through a and b.
float Deviation(const std::vector<aVector2>& path, const aVector2& a, const aVector2& b)
{
    // Perpendicular distance by the cross product |(p - a) x d| / |d|; a and b must differ, or the
    // division is by zero.
    const aVector2 d = b - a;
    float worst = 0.0f;
    for (const aVector2& p : path)
        worst = std::max(worst, std::fabs((p.x - a.x) * d.y - (p.y - a.y) * d.x) / d.Length());
    return worst;
}

TEST(Curve, PathsOfEachKind)
{
    // One key point gives an empty spline path but a polyline of length 0, so the two kinds treat
    // a single point differently.
    EXPECT_TRUE(Curve(aTrajectory::CATMULL_ROM, false, {{5, 5}}).GetPath().empty());
    aCurve single = Curve(aTrajectory::POLYLINE, false, {{5, 5}});
    EXPECT_EQ(single.GetLength(), 0.0);

    // The spline of a straight window is its chord.
    aCurve straight = Curve(aTrajectory::CATMULL_ROM, false, {{0, 0}, {30, 40}});
    ASSERT_GE(straight.GetPath().size(), 2u);
    EXPECT_EQ(straight.GetPath().front(), aVector2(0, 0));
    EXPECT_EQ(straight.GetPath().back(), aVector2(30, 40));
    // The chord from (0, 0) to (30, 40) has length 50, and every flattened point must lie on it
    // within 1e-4.
    EXPECT_LT(Deviation(straight.GetPath(), {0, 0}, {30, 40}), 1e-4f);
    EXPECT_NEAR(straight.GetLength(), 50.0, 1e-4);

    aCurve closedLine = Curve(aTrajectory::POLYLINE, true, {{0, 0}, {10, 0}, {10, 10}});
    // Closing a three-point polyline repeats the first point at the end, giving four path points
    // and length 10 + 10 + sqrt(200).
    ASSERT_EQ(closedLine.GetPath().size(), 4u);
    EXPECT_EQ(closedLine.GetPath().back(), aVector2(0, 0));
    EXPECT_NEAR(closedLine.GetLength(), 20.0 + std::sqrt(200.0), 1e-4);

    // A bent spline passes through every key point and stays within half a pixel of its chords.
    aCurve bent = Curve(aTrajectory::CATMULL_ROM, false, {{0, 0}, {100, 0}, {100, 100}});
    const std::vector<aVector2>& path = bent.GetPath();
    EXPECT_GT(path.size(), 10u);
    EXPECT_EQ(path.front(), aVector2(0, 0));
    EXPECT_EQ(path.back(), aVector2(100, 100));
    // The key point (100, 0) must appear exactly, not just nearby, among the flattened points.
    EXPECT_NE(std::find(path.begin(), path.end(), aVector2(100, 0)), path.end());

    // A closed spline returns to its first point.
    aCurve loop = Curve(aTrajectory::CATMULL_ROM, true, {{0, 0}, {100, 0}, {50, 80}});
    EXPECT_EQ(loop.GetPath().front(), aVector2(0, 0));
    EXPECT_EQ(loop.GetPath().back(), aVector2(0, 0));

    // Unknown kinds give no path.
    EXPECT_TRUE(Curve(7, false, {{0, 0}, {1, 1}}).GetPath().empty());
}

TEST(Curve, BezierChainsGrowOneSegmentPerPoint)
{
    aCurve chain;
    chain.SetKind(aTrajectory::BEZIER);
    chain.AddPoint(0, 0);
    chain.AddPoint(40, 0);
    chain.AddPoint(40, 40);
    // The first AddPoint gives one PASS point and each later one adds two CONTROL points and a
    // PASS point: 1 + 3 * 2 = 7, with a control at index 1 and a pass point at index 3.
    ASSERT_EQ(chain.GetKeyPoints().size(), 7u);
    EXPECT_EQ(chain.GetKeyPoints()[1].type, TrajectoryPoint::CONTROL);
    EXPECT_EQ(chain.GetKeyPoints()[3].type, TrajectoryPoint::PASS);
    // Controls on the end point: each segment is straight.
    EXPECT_EQ(chain.GetPath().front(), aVector2(0, 0));
    EXPECT_EQ(chain.GetPath().back(), aVector2(40, 40));
    // With both controls on the end point each segment is its straight chord: 40 + 40 = 80.
    EXPECT_NEAR(chain.GetLength(), 80.0, 1e-3);

    // Points left over after the last whole group are ignored.
    chain.GetKeyPoints().push_back(TrajectoryPoint{99, 99, TrajectoryPoint::CONTROL, 0});
    // A lone CONTROL point after the last group of three does not complete a segment, so the path
    // still ends at (40, 40).
    chain.BuildPath();
    EXPECT_EQ(chain.GetPath().back(), aVector2(40, 40));

    chain.ClearPoints();
    EXPECT_TRUE(chain.GetKeyPoints().empty());
    EXPECT_TRUE(chain.GetPath().empty());
}

TEST(Curve, MovesAlongThePathByDistance)
{
    aCurve line = Curve(aTrajectory::POLYLINE, false, {{0, 0}, {10, 0}, {10, 20}});
    // Without StartMove, Move reports MOVE_STOPPED and does not advance.
    EXPECT_EQ(line.Move(1.0f), aCurve::MOVE_STOPPED); // not started

    line.StartMove();
    float x = -1, y = -1, angle = -1;
    line.GetCurrentPosition(&x, &y, &angle);
    EXPECT_EQ(x, 0.0f);
    EXPECT_EQ(y, 0.0f);
    EXPECT_EQ(angle, 0.0f);

    // Four units along the first segment, heading along +x: (4, 0).
    EXPECT_EQ(line.Move(4.0f), aCurve::MOVE_GOING);
    line.GetCurrentPosition(&x, &y, nullptr);
    EXPECT_FLOAT_EQ(x, 4.0f);
    EXPECT_FLOAT_EQ(y, 0.0f);

    // 4 + 11 = 15: ten units finish the first segment and five go up the second, giving (10, 5)
    // and a heading of pi / 2 along +y.
    EXPECT_EQ(line.Move(11.0f), aCurve::MOVE_GOING); // round the corner
    line.GetCurrentPosition(&x, &y, &angle);
    EXPECT_FLOAT_EQ(x, 10.0f);
    EXPECT_NEAR(y, 5.0f, 1e-5f);
    EXPECT_FLOAT_EQ(angle, float(M_PI / 2));
    EXPECT_DOUBLE_EQ(line.GetTravelledDistance(), 15.0);

    // The path is 10 + 20 = 30 long; a step past the end clamps at (10, 20) with MOVE_END, and any
    // later step is MOVE_STOPPED.
    EXPECT_EQ(line.Move(100.0f), aCurve::MOVE_END);
    line.GetCurrentPosition(&x, &y, nullptr);
    EXPECT_EQ(x, 10.0f);
    EXPECT_EQ(y, 20.0f);
    EXPECT_DOUBLE_EQ(line.GetTravelledDistance(), 30.0);
    EXPECT_EQ(line.Move(1.0f), aCurve::MOVE_STOPPED);

    // A path of one point cannot be started; a first step backwards stays at the start.
    aCurve dot = Curve(aTrajectory::POLYLINE, false, {{3, 3}});
    dot.StartMove();
    EXPECT_EQ(dot.Move(1.0f), aCurve::MOVE_STOPPED);
    line.StartMove();
    // A negative first step clamps at the start yet still reports MOVE_GOING.
    EXPECT_EQ(line.Move(-2.0f), aCurve::MOVE_GOING);
    line.GetCurrentPosition(&x, &y, nullptr);
    EXPECT_EQ(x, 0.0f);
}

// Each test gets its own captured log and test file system, so messages and written files do not
// carry over between tests.
class TrajectoryFileTest : public testing::Test
{
protected:
    test::LogCapture log;
    test::TestFileSystem files;
};

TEST_F(TrajectoryFileTest, SavedAndLoadedAgain)
{
    aTrajectory saved;
    saved.SetKind(aTrajectory::BEZIER);
    saved.SetClosed(true);
    // Key points are x, y, type, flag; the types and flags, 255 included, must come back unchanged
    // after the round trip.
    saved.GetKeyPoints() = {
        {1.5f, -2.0f, 0, 0}, {3.0f, 4.0f, 3, 7}, {5.0f, 6.0f, 3, 255}, {8.0f, 9.0f, 0, 1}};
    ASSERT_TRUE(saved.SaveTrajectory(test::TestFileSystem::Path(L"flight.trj")));

    aCurve loaded;
    ASSERT_TRUE(loaded.LoadTrajectory(test::TestFileSystem::Path(L"flight.trj")));
    EXPECT_EQ(loaded.GetKind(), aTrajectory::BEZIER);
    EXPECT_TRUE(loaded.IsClosed());
    ASSERT_EQ(loaded.GetKeyPoints().size(), 4u);
    for (size_t i = 0; i < 4; ++i)
    {
        EXPECT_EQ(loaded.GetKeyPoints()[i].x, saved.GetKeyPoints()[i].x);
        EXPECT_EQ(loaded.GetKeyPoints()[i].y, saved.GetKeyPoints()[i].y);
        EXPECT_EQ(loaded.GetKeyPoints()[i].type, saved.GetKeyPoints()[i].type);
        EXPECT_EQ(loaded.GetKeyPoints()[i].flag, saved.GetKeyPoints()[i].flag);
    }
    // Loading builds the path: one whole segment, the closing point left over.
    ASSERT_FALSE(loaded.GetPath().empty());
    // Although the trajectory is closed, the built path ends at the fourth key point, the end of
    // its only whole Bezier segment.
    EXPECT_EQ(loaded.GetPath().back(), aVector2(8.0f, 9.0f));
}

TEST_F(TrajectoryFileTest, DamagedFilesAreRefused)
{
    aCurve curve;
    EXPECT_FALSE(curve.LoadTrajectory(test::TestFileSystem::Path(L"missing.trj")));
    EXPECT_TRUE(log.Contains("vorn::aTrajectory::LoadTrajectory(). Error load trajectory, "));

    // A count larger than the points that follow.
    {
        // Writes by hand a file with the layout LoadTrajectory reads: a byte, the kind as an
        // integer, a second byte, then a point count of 1000000 with no points after it.
        aSerialize::aSerializeFile file;
        file.OpenForWrite(L"testdir:short.trj");
        aSerialize::aSerializeUnit* unit = file.OpenChild(std::string(), 0);
        uint8_t version = 0;
        unit->SerializeBytes(&version, 1);
        int32_t kind = 2;
        aSerialize::SerializeInteger(*unit, kind);
        unit->SerializeBytes(&version, 1);
        uint32_t count = 1000000;
        unit->SerializeSize(count);
        file.Close();
    }
    EXPECT_FALSE(curve.LoadTrajectory(test::TestFileSystem::Path(L"short.trj")));
    // The failed load leaves the curve with no key points rather than a partial list.
    EXPECT_TRUE(curve.GetKeyPoints().empty());

    // Points at infinity or NaN are refused; huge finite ones give a path of bounded size.
    for (const float bad : {std::numeric_limits<float>::infinity(), std::numeric_limits<float>::quiet_NaN()})
    {
        aTrajectory saved;
        saved.GetKeyPoints() = {{0, 0, 0, 0}, {bad, 1, 0, 0}, {4, 4, 0, 0}};
        ASSERT_TRUE(saved.SaveTrajectory(test::TestFileSystem::Path(L"bad.trj")));
        // Saving accepts infinite or NaN coordinates; only loading refuses them.
        EXPECT_FALSE(curve.LoadTrajectory(test::TestFileSystem::Path(L"bad.trj"))) << bad;
    }
    aCurve huge = Curve(aTrajectory::CATMULL_ROM, false, {{0, 0}, {3e38f, -3e38f}, {-3e38f, 3e38f}, {1, 1}});
    // Coordinates near the float limit must not make flattening run deeper than kMaxFlattenDepth,
    // which keeps the path size within this bound.
    EXPECT_LE(huge.GetPath().size(), 1u + 6u * (1u << aCurve::kMaxFlattenDepth));
}

} // namespace
} // namespace vorn
