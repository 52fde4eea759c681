#pragma once

#include "engine/core/fs/aPath.h"

#include <cstdint>
#include <vector>

namespace vorn
{

namespace aSerialize
{
class aSerializeUnit;
}

struct TrajectoryPoint
{
    enum Type : int32_t
    {
        PASS = 0,    // the curve passes through it
        CONTROL = 3, // a control point of a Bezier segment
    };

    float x = 0.0f;
    float y = 0.0f;
    int32_t type = PASS;
    uint8_t flag = 0; // carried through files
};

// Key points with a curve kind and a closed flag, saved to and loaded from a
// small checksummed archive file.
class aTrajectory
{
public:
    enum Kind : int32_t
    {
        CATMULL_ROM = 0,
        BEZIER = 1,
        POLYLINE = 2, // any other value gives no path
    };

    // Key points a file may hold; more is refused as damage.
    static constexpr uint32_t kMaxKeyPoints = 65536;

    aTrajectory() = default;
    aTrajectory(const aTrajectory&) = default;
    aTrajectory& operator=(const aTrajectory&) = default;
    virtual ~aTrajectory() = default;

    // False, logged, when the archive cannot be written.
    virtual bool SaveTrajectory(const aFileSystem::aPath& path);
    // False, logged, for a missing or damaged file, a key point that is not a
    // finite number, or more than kMaxKeyPoints of them. The fields read before
    // the failure may stay.
    virtual bool LoadTrajectory(const aFileSystem::aPath& path);

    // The trajectory as the root of an archive tree: written in write mode,
    // read in read mode. Throws aSerializeException for damage (BadSize for a
    // key point that is not finite or for too many of them).
    void Serialize(aSerialize::aSerializeUnit& root);

    int32_t GetKind() const { return m_kind; }
    void SetKind(int32_t kind) { m_kind = kind; }
    bool IsClosed() const { return m_closed; }
    void SetClosed(bool closed) { m_closed = closed; }
    const std::vector<TrajectoryPoint>& GetKeyPoints() const { return m_keyPoints; }
    std::vector<TrajectoryPoint>& GetKeyPoints() { return m_keyPoints; }

protected:
    int32_t m_kind = CATMULL_ROM;
    bool m_closed = false;
    std::vector<TrajectoryPoint> m_keyPoints;
};

} // namespace vorn
