#pragma once

#include "engine/core/aVector2.h"
#include "engine/media/effects/aTrajectory.h"

#include <cstdint>
#include <vector>

namespace vorn
{

// A trajectory turned into a dense polyline (Catmull-Rom spline, cubic Bezier
// chain or the key points themselves) and a point that moves along it by
// distance.
class aCurve : public aTrajectory
{
public:
    enum MoveResult : int32_t
    {
        MOVE_GOING = 0,
        MOVE_END = 1,     // the end of the path was reached; the motion stops
        MOVE_STOPPED = 2, // no motion under way
    };

    // Halvings of one interval while flattening: a curve that is not flat after
    // this many (points far apart, or a wild shape) gets its points as they are.
    static constexpr int kMaxFlattenDepth = 10;

    aCurve() = default;
    aCurve(const aCurve&) = default;
    aCurve& operator=(const aCurve&) = default;

    // The path is rebuilt after a successful load.
    bool LoadTrajectory(const aFileSystem::aPath& path) override;

    // Appends a key point the curve passes through. On a Bezier chain with
    // points already, two control points at the same place come first.
    void AddPoint(float x, float y);
    // Removes every key point and opens the curve.
    void ClearPoints();
    // Rebuilds the path from the key points and stops any motion.
    void BuildPath();

    // The sum of the path's segment lengths (cached).
    double GetLength();

    // Starts at the first path point; refused (nothing moves) for a path of
    // fewer than two points.
    void StartMove();
    // A MoveResult.
    int32_t Move(float distance);
    void GetCurrentPosition(float* x, float* y, float* angle) const;
    double GetTravelledDistance() const { return m_travelled; }
    bool IsMoving() const { return m_moving; }

    const std::vector<aVector2>& GetPath() const { return m_path; }

private:
    void PBuildCatmullRom();
    void PBuildBezier();
    template <class F>
    void PFlatten(const F& curve, float a, float b, const aVector2& start, const aVector2& end, int depth);

    std::vector<aVector2> m_path;
    double m_length = 0.0;
    bool m_moving = false;
    float m_x = 0.0f;
    float m_y = 0.0f;
    double m_direction = 0.0;
    double m_segmentLength = 0.0;
    double m_segmentDistance = 0.0;
    int32_t m_segment = -1;
    double m_travelled = 0.0;
};

} // namespace vorn
