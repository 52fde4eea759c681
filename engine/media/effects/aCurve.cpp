/*
 * Turns a trajectory's key points into a dense polyline and moves a point along it by distance.
 * BuildPath runs after every change of key points and after a load. It builds a Catmull-Rom
 * spline, a cubic Bezier chain or a plain polyline from the points. The two curve forms evaluate
 * each segment through a lambda and hand the pieces to PFlatten, which subdivides until a piece
 * lies within half a unit of its chord. StartMove and Move then walk the polyline segment by
 * segment, keeping the current segment and the distance into it. GetLength caches the total length
 * until the next rebuild.
 */
#include "engine/media/effects/aCurve.h"

#include <cmath>

namespace vorn
{

namespace
{

aVector2 PointOf(const TrajectoryPoint& point)
{
    return aVector2(point.x, point.y);
}

double Distance(const aVector2& a, const aVector2& b)
{
    const double dx = double(b.x) - double(a.x);
    const double dy = double(b.y) - double(a.y);
    return std::sqrt(dx * dx + dy * dy);
}

} // namespace

// A failed load leaves the path as it was.
bool aCurve::LoadTrajectory(const aFileSystem::aPath& path)
{
    if (!aTrajectory::LoadTrajectory(path))
        return false;
    BuildPath();
    return true;
}

// On a Bezier chain the points are stored as pass, control, control, pass, and so on, the groups
// of three that PBuildBezier reads. With both controls at the new point, the piece equals s r^3 +
// e (1 - r^3), a straight run from the previous point.
void aCurve::AddPoint(float x, float y)
{
    if (m_kind == BEZIER && !m_keyPoints.empty())
    {
        m_keyPoints.push_back(TrajectoryPoint{x, y, TrajectoryPoint::CONTROL, 0});
        m_keyPoints.push_back(TrajectoryPoint{x, y, TrajectoryPoint::CONTROL, 0});
    }
    m_keyPoints.push_back(TrajectoryPoint{x, y, TrajectoryPoint::PASS, 0});
    BuildPath();
}

void aCurve::ClearPoints()
{
    m_keyPoints.clear();
    m_closed = false;
    BuildPath();
}

// Clears the cached length and any motion first. Fewer than two key points, or an unknown kind,
// leave the path empty, so StartMove refuses.
void aCurve::BuildPath()
{
    m_length = 0.0;
    m_moving = false;
    m_path.clear();
    if (m_keyPoints.size() < 2)
        return;
    switch (m_kind)
    {
    case CATMULL_ROM:
        PBuildCatmullRom();
        break;
    case BEZIER:
        PBuildBezier();
        break;
    case POLYLINE:
        for (const TrajectoryPoint& point : m_keyPoints)
            m_path.push_back(PointOf(point));
        if (m_closed)
            m_path.push_back(PointOf(m_keyPoints.front()));
        break;
    default:
        break;
    }
}

// cross^2 / chord is the squared distance of the middle point from the line through start and end.
// Below 0.25, which is half a unit, the piece counts as flat and only end is appended, so the
// caller must already have appended start. For start (0,0) and end (10,0), a middle of (5,1) gives
// 1 and splits, while (5,0.4) gives 0.16 and stays flat. The depth cap bounds one call at 1024
// pieces.
template <class F>
void aCurve::PFlatten(const F& curve, const float a, const float b, const aVector2& start,
                      const aVector2& end, const int depth)
{
    const float m = (a + b) / 2.0f;
    const aVector2 middle = curve(m);
    const float dx = end.x - start.x;
    const float dy = end.y - start.y;
    const float cross = (middle.x - start.x) * dy - (middle.y - start.y) * dx;
    const float chord = dx * dx + dy * dy;
    // Written so that NaN (overflowed points) counts as flat, and the depth is capped.
    if ((dx == 0.0f && dy == 0.0f) || !(cross * cross / chord >= 0.25f) || depth >= kMaxFlattenDepth)
    {
        m_path.push_back(end);
        return;
    }
    PFlatten(curve, a, m, start, middle, depth + 1);
    PFlatten(curve, m, b, middle, end, depth + 1);
}

// Pads the key points with a neighbour at each end. Open curves repeat their end points; closed
// ones put the last point before the first and the first two after it, so the join wraps. Three
// open keys give k0, k0, k1, k2, k2 and two segments; n closed keys give n segments.
void aCurve::PBuildCatmullRom()
{
    std::vector<aVector2> points;
    points.reserve(m_keyPoints.size() + 3);
    if (m_closed)
        points.push_back(PointOf(m_keyPoints.back()));
    else
        points.push_back(PointOf(m_keyPoints.front()));
    for (const TrajectoryPoint& point : m_keyPoints)
        points.push_back(PointOf(point));
    if (m_closed)
    {
        points.push_back(PointOf(m_keyPoints[0]));
        points.push_back(PointOf(m_keyPoints[1]));
    }
    else
        points.push_back(PointOf(m_keyPoints.back()));

    // The spline passes through p1 at t 0 and p2 at t 1, so pushing the first point once and
    // letting each segment append the rest leaves no gaps.
    m_path.push_back(points[1]);
    for (size_t i = 0; i + 3 < points.size(); ++i)
    {
        const aVector2& p0 = points[i];
        const aVector2& p1 = points[i + 1];
        const aVector2& p2 = points[i + 2];
        const aVector2& p3 = points[i + 3];
        const auto spline = [&](const float t)
        {
            const float t2 = t * t;
            const float t3 = t2 * t;
            const auto axis = [&](float v0, float v1, float v2, float v3)
            {
                return 0.5f * (2.0f * v1 + (v2 - v0) * t + (2.0f * v0 - 5.0f * v1 + 4.0f * v2 - v3) * t2 +
                               (v3 + 3.0f * v1 - v0 - 3.0f * v2) * t3);
            };
            return aVector2(axis(p0.x, p1.x, p2.x, p3.x), axis(p0.y, p1.y, p2.y, p3.y));
        };
        // Splitting at 0.5 first means that a segment whose middle happens to lie on its chord,
        // such as an S shape, is still tested half by half.
        const aVector2 middle = spline(0.5f);
        PFlatten(spline, 0.0f, 0.5f, p1, middle, 0);
        PFlatten(spline, 0.5f, 1.0f, middle, p2, 0);
    }
}

// Points run start, control, control, end, then control, control, end, and so on; closing appends
// the first point as the last end. Four points give one cubic, and so do five, whose fifth point
// is ignored.
void aCurve::PBuildBezier()
{
    std::vector<aVector2> points;
    points.reserve(m_keyPoints.size() + 1);
    for (const TrajectoryPoint& point : m_keyPoints)
        points.push_back(PointOf(point));
    if (m_closed)
        points.push_back(points.front());

    m_path.push_back(points[0]);
    // Groups of three after the first point; a last group that is not whole is ignored.
    for (size_t i = 0; i + 3 < points.size(); i += 3)
    {
        const aVector2& s = points[i];
        const aVector2& c1 = points[i + 1];
        const aVector2& c2 = points[i + 2];
        const aVector2& e = points[i + 3];
        const auto bezier = [&](const float t)
        {
            const float r = 1.0f - t;
            const float w0 = r * r * r, w1 = 3.0f * t * r * r, w2 = 3.0f * t * t * r, w3 = t * t * t;
            return aVector2(w0 * s.x + w1 * c1.x + w2 * c2.x + w3 * e.x,
                            w0 * s.y + w1 * c1.y + w2 * c2.y + w3 * e.y);
        };
        // Four fixed quarters go to PFlatten, so a middle point on the chord cannot hide a bend.
        const aVector2 quarter = bezier(0.25f);
        const aVector2 half = bezier(0.5f);
        const aVector2 threeQuarters = bezier(0.75f);
        PFlatten(bezier, 0.0f, 0.25f, s, quarter, 0);
        PFlatten(bezier, 0.25f, 0.5f, quarter, half, 0);
        PFlatten(bezier, 0.5f, 0.75f, half, threeQuarters, 0);
        PFlatten(bezier, 0.75f, 1.0f, threeQuarters, e, 0);
    }
}

// A zero length reads as not yet computed, so an empty or point-sized path is summed again on each
// call; BuildPath resets the cache.
double aCurve::GetLength()
{
    if (m_length != 0.0)
        return m_length;
    double length = 0.0;
    for (size_t i = 1; i < m_path.size(); ++i)
        length += Distance(m_path[i - 1], m_path[i]);
    m_length = length;
    return m_length;
}

// Segment -1 with length 0 makes the first Move's loop enter segment 0. The direction starts from
// the first path point toward the second.
void aCurve::StartMove()
{
    if (m_path.size() < 2)
    {
        m_moving = false;
        return;
    }
    m_segmentDistance = 0.0;
    m_segmentLength = 0.0;
    m_segment = -1;
    m_travelled = 0.0;
    m_moving = true;
    m_x = m_path[0].x;
    m_y = m_path[0].y;
    m_direction = std::atan2(m_path[1].y - m_path[0].y, m_path[1].x - m_path[0].x);
}

// Each loop turn enters the next segment and takes off the length of the one left, so zero-length
// segments from repeated points are passed over. For the path (0,0), (3,4), (3,10), Move(7) enters
// segment 0 (length 5), carries 2 into segment 1 (length 6) and lands at (3,6). Reaching the last
// point snaps to it, sets the travelled distance to the full length and stops.
int32_t aCurve::Move(const float distance)
{
    if (!m_moving)
        return MOVE_STOPPED;
    m_travelled += distance;
    m_segmentDistance += distance;
    while (m_segmentDistance >= m_segmentLength)
    {
        ++m_segment;
        m_segmentDistance -= m_segmentLength;
        const size_t index = size_t(m_segment);
        if (index + 1 >= m_path.size())
        {
            m_x = m_path.back().x;
            m_y = m_path.back().y;
            m_travelled = GetLength();
            m_moving = false;
            return MOVE_END;
        }
        const aVector2& from = m_path[index];
        const aVector2& to = m_path[index + 1];
        m_direction = std::atan2(double(to.y) - double(from.y), double(to.x) - double(from.x));
        m_segmentLength = Distance(from, to);
    }
    // A first step backwards has not entered the path yet.
    if (m_segment < 0)
        return MOVE_GOING;
    // Later negative distances slide back along the current segment, past its start if large
    // enough; earlier segments are not entered again.
    const aVector2& from = m_path[size_t(m_segment)];
    m_x = float(from.x + std::cos(m_direction) * m_segmentDistance);
    m_y = float(from.y + std::sin(m_direction) * m_segmentDistance);
    return MOVE_GOING;
}

// Null outputs are skipped. The angle is the current segment's atan2 direction, in radians.
void aCurve::GetCurrentPosition(float* x, float* y, float* angle) const
{
    if (x != nullptr)
        *x = m_x;
    if (y != nullptr)
        *y = m_y;
    if (angle != nullptr)
        *angle = float(m_direction);
}

} // namespace vorn
