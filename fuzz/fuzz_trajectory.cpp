// Trajectory files from arbitrary bytes (the archive tree, the CRC being the
// archive's own concern): only the archive's exception may leave the reader, a
// key point read is always finite, and the path built from it is bounded and
// walks to its end.
#include "engine/core/serialize/aSerializeException.h"
#include "engine/core/serialize/aSerializeUnit.h"
#include "engine/media/effects/aCurve.h"

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>

using namespace vorn;
using aSerialize::aSerializeException;
using aSerialize::aSerializeUnit;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    aSerializeUnit stream(aSerializeUnit::ModeWrite);
    stream.SerializeBytes(const_cast<uint8_t*>(data), static_cast<int32_t>(size));
    stream.Rewind();
    aSerializeUnit tree;
    aCurve curve;
    try
    {
        tree.Transfer(stream);
        tree.Rewind();
        curve.Serialize(tree);
        tree.Finish();
    }
    catch (const aSerializeException&)
    {
        return 0;
    }
    for (const TrajectoryPoint& point : curve.GetKeyPoints())
    {
        if (!std::isfinite(point.x) || !std::isfinite(point.y))
            std::abort();
    }
    curve.BuildPath();
    // Every window or segment adds at most 2^depth points per interval.
    const size_t bound = 2 + (curve.GetKeyPoints().size() + 4) * 4 * (size_t(1) << aCurve::kMaxFlattenDepth);
    if (curve.GetPath().size() > bound)
        std::abort();
    const double length = curve.GetLength();
    curve.StartMove();
    const float step = std::isfinite(length) ? float(length / 200.0) + 1.0f : 1.0e30f;
    for (int i = 0; i < 400 && curve.Move(step) == aCurve::MOVE_GOING; ++i)
    {
    }
    float x = 0.0f, y = 0.0f, angle = 0.0f;
    curve.GetCurrentPosition(&x, &y, &angle);
    return 0;
}
