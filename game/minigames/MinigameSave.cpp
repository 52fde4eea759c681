/*
 * Read-and-write helpers for the puzzle rooms' saved forms. Each helper moves one value through
 * the same unit in both directions. When reading, it checks what was read before handing it back,
 * and refuses a bad value through RefuseSavedValue, so the caller's field keeps its old value.
 * Child sections are opened by POpenSection, which moves a one-byte version. SerializeGameRoomPart
 * builds on it, and so do OpenElement and the element count check used by SerializeElements.
 */
#include "game/minigames/MinigameSave.h"

#include "engine/core/ILog.h"
#include "engine/core/serialize/SerializeValues.h"
#include "game/app/CGameRoom.h"

#include <cmath>
#include <limits>

using vorn::aSerialize::aSerializeException;
using vorn::aSerialize::aSerializeUnit;

void RefuseSavedValue(const std::string& logHead, const std::string& text)
{
    vorn::LogLine(logHead + text);
    // Every refusal raises the same BadSize serialize exception after its log line, whatever the
    // cause.
    throw aSerializeException(aSerializeException::BadSize);
}

void RequireSavedCount(const aSerializeUnit& unit, const size_t count, const size_t wanted,
                       const std::string& what, const std::string& logHead)
{
    // Writing never refuses; only a read compares. For example, a saved count of 8 where Init
    // fixed 9 throws.
    if (unit.GetMode() == aSerializeUnit::ModeRead && count != wanted)
        RefuseSavedValue(logHead, "the saved " + what + " count " + std::to_string(count) + " is not " +
                                      std::to_string(wanted) + "!");
}

namespace
{

// The next unnamed child section with its version byte transferred (written
// 0); null outside writing and reading.
aSerializeUnit* POpenSection(aSerializeUnit& unit, uint8_t& version)
{
    uint8_t keep = 0;
    aSerializeUnit* const child = unit.OpenChild(vorn::aSerialize::UnnamedSectionName(keep), keep);
    // Zeroed first, so writing stores 0 and a null child still leaves the caller a defined
    // version.
    version = 0;
    if (child != nullptr)
        child->SerializeBytes(&version, 1);
    return child;
}

} // namespace

void SerializeGameRoomPart(aSerializeUnit& unit, CGameRoom& room)
{
    uint8_t version = 0;
    aSerializeUnit* const child = POpenSection(unit, version);
    if (child == nullptr)
        return;
    // The qualified call runs CGameRoom's own Serialize and does not dispatch to a derived room's
    // override.
    room.CGameRoom::Serialize(*child, version);
    child->Finish();
}

void SerializeFlag(aSerializeUnit& unit, bool& value, const std::string& logHead)
{
    // Stored as one byte; a read accepts only 0 or 1, so a saved 2 is refused and the flag keeps
    // its value.
    uint8_t byte = value ? 1 : 0;
    unit.SerializeBytes(&byte, 1);
    if (unit.GetMode() != aSerializeUnit::ModeRead)
        return;
    if (byte > 1)
        RefuseSavedValue(logHead, "a saved flag is neither 0 nor 1!");
    value = byte == 1;
}

void SerializeInt(aSerializeUnit& unit, int32_t& value, const int32_t low, const int32_t high,
                  const std::string& logHead)
{
    // Works on a copy, so an out-of-range read (for example 12 for the range 0..9) never reaches
    // value.
    int32_t stored = value;
    vorn::aSerialize::SerializeInteger(unit, stored);
    if (unit.GetMode() != aSerializeUnit::ModeRead)
        return;
    if (stored < low || stored > high)
        RefuseSavedValue(logHead, "the saved value " + std::to_string(stored) + " lies outside " +
                                      std::to_string(low) + ".." + std::to_string(high) + "!");
    value = stored;
}

void SerializeFiniteFloat(aSerializeUnit& unit, float& value, const std::string& logHead)
{
    float stored = value;
    vorn::aSerialize::SerializeFloat(unit, stored);
    if (unit.GetMode() != aSerializeUnit::ModeRead)
        return;
    if (!std::isfinite(stored))
        RefuseSavedValue(logHead, "a saved number is not finite!");
    value = stored;
}

uint32_t SerializeElementCount(aSerializeUnit& unit, const size_t count, const uint32_t maxCount,
                               const std::string& logHead)
{
    // A count past 2^32-1 is saturated rather than wrapped when it is written.
    uint32_t stored = count > std::numeric_limits<uint32_t>::max() ? std::numeric_limits<uint32_t>::max()
                                                                   : static_cast<uint32_t>(count);
    unit.SerializeSize(stored);
    if (unit.GetMode() != aSerializeUnit::ModeRead)
        return stored;
    // The limit is checked before the caller resizes, so a damaged count cannot make a huge
    // vector.
    if (stored > maxCount)
        RefuseSavedValue(logHead, "the saved count " + std::to_string(stored) + " is above " +
                                      std::to_string(maxCount) + "!");
    try
    {
        // The count must also fit the child sections left in the unit. The unit's own exception is
        // replaced by a logged refusal, so every failure here reads the same way in the log.
        unit.CheckChildCount(stored);
    }
    catch (const aSerializeException&)
    {
        RefuseSavedValue(logHead,
                         "the saved count " + std::to_string(stored) + " is above the sections left!");
    }
    return stored;
}

aSerializeUnit& OpenElement(aSerializeUnit& unit)
{
    uint8_t version = 0;
    aSerializeUnit* const child = POpenSection(unit, version);
    // Unlike SerializeGameRoomPart, a missing section here is an error, because the caller expects
    // an element to follow.
    if (child == nullptr)
        throw aSerializeException(aSerializeException::NoOperation);
    return *child;
}
