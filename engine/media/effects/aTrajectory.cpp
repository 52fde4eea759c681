/*
 * Writes and reads a trajectory as an archive tree: one unnamed child of the root holds a version
 * byte, the curve kind, the closed flag, the key point count and then one child per key point.
 * Serialize runs both ways, and the unit's mode decides which. On read it checks the stored count
 * and resizes the vector, so the same loop then fills each point. SaveTrajectory and
 * LoadTrajectory hand Serialize to RunArchive, which opens the file, runs it, closes the file, and
 * turns an archive exception into a logged false.
 */
#include "engine/media/effects/aTrajectory.h"

#include "engine/core/ILog.h"
#include "engine/core/serialize/SerializeValues.h"
#include "engine/core/serialize/aSerializeException.h"
#include "engine/core/serialize/aSerializeFile.h"

#include <cmath>

namespace vorn
{

using aSerialize::aSerializeException;
using aSerialize::aSerializeUnit;

namespace
{

// Fields go in the order version, x, y, type, flag. Writing and reading share these calls, so
// changing the order changes the file layout.
void SerializePoint(aSerializeUnit& unit, TrajectoryPoint& point)
{
    // Written as 0. On read the stored byte lands here, and the fields that follow are read the
    // same way whatever it holds.
    uint8_t version = 0;
    unit.SerializeBytes(&version, 1);
    aSerialize::SerializeFloat(unit, point.x);
    aSerialize::SerializeFloat(unit, point.y);
    aSerialize::SerializeInteger(unit, point.type);
    unit.SerializeBytes(&point.flag, 1);
    // Paths are built by halving until they are flat; a point at infinity never is.
    if (unit.GetMode() == aSerializeUnit::ModeRead && (!std::isfinite(point.x) || !std::isfinite(point.y)))
        throw aSerializeException(aSerializeException::BadSize, L"key point");
}

} // namespace

void aTrajectory::Serialize(aSerializeUnit& root)
{
    // Without a child nothing is read or written, and the trajectory keeps its fields.
    aSerializeUnit* const unit = root.OpenChild(std::string(), 0);
    if (unit == nullptr)
        return;
    uint8_t version = 0;
    unit->SerializeBytes(&version, 1);
    aSerialize::SerializeInteger(*unit, m_kind);
    aSerialize::SerializeBool(*unit, m_closed);
    // On write the count comes from the vector. On read SerializeSize replaces it with the stored
    // count.
    uint32_t count = static_cast<uint32_t>(m_keyPoints.size());
    unit->SerializeSize(count);
    if (unit->GetMode() == aSerializeUnit::ModeRead)
    {
        // Example: a stored count of 70000 throws BadSize before the vector grows, while 65536
        // passes.
        if (count > kMaxKeyPoints)
            throw aSerializeException(aSerializeException::BadSize, L"key points");
        unit->CheckChildCount(count);
        // The vector is resized before the loop, so the shared loop reads into each element.
        // Points past the stored count are dropped.
        m_keyPoints.resize(count);
    }
    for (TrajectoryPoint& point : m_keyPoints)
    {
        aSerializeUnit* const child = unit->OpenChild(std::string(), 0);
        SerializePoint(*child, point);
        child->Finish();
    }
    unit->Finish();
}

namespace
{

// Opens the file, transfers the trajectory and closes it; false, logged with
// the prefix, for the archive's exception.
template <class Open> bool RunArchive(aTrajectory& trajectory, const Open& open, const wchar_t* failure)
{
    aSerialize::aSerializeFile file;
    try
    {
        open(file);
        trajectory.Serialize(file);
        file.Close();
        return true;
    }
    catch (const aSerializeException& error)
    {
        // On an exception the file is aborted instead of closed.
        file.Abort();
        LogLineW(failure + error.GetMessage());
        return false;
    }
}

} // namespace

bool aTrajectory::SaveTrajectory(const aFileSystem::aPath& path)
{
    // The lambda holds path by reference, which is only safe because RunArchive calls it before
    // this return.
    return RunArchive(
        *this, [&path](aSerialize::aSerializeFile& file) { file.OpenForWrite(path.GetText()); },
        L"vorn::aTrajectory::SaveTrajectory(). Error saving trajectory, ");
}

bool aTrajectory::LoadTrajectory(const aFileSystem::aPath& path)
{
    return RunArchive(
        *this, [&path](aSerialize::aSerializeFile& file) { file.OpenForRead(path.GetText()); },
        L"vorn::aTrajectory::LoadTrajectory(). Error load trajectory, ");
}

} // namespace vorn
