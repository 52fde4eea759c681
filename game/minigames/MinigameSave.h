#pragma once

#include "engine/core/serialize/aSerializeException.h"
#include "engine/core/serialize/aSerializeUnit.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

class CGameRoom;

// Helpers of the puzzle rooms' saved forms. Every refusal writes one log line
// (logHead followed by the text) and raises the archive's error 4.

[[noreturn]] void RefuseSavedValue(const std::string& logHead, const std::string& text);

// Reading only: refuses a count of a container whose size Init fixed ("the
// saved <what> count <count> is not <wanted>!").
void RequireSavedCount(const vorn::aSerialize::aSerializeUnit& unit, size_t count, size_t wanted,
                       const std::string& what, const std::string& logHead);

// The game room's part: an unnamed child section, a version byte (0 written,
// the stored one handed over when reading), CGameRoom::Serialize inside it.
void SerializeGameRoomPart(vorn::aSerialize::aSerializeUnit& unit, CGameRoom& room);

// Raw little-endian fields; reading refuses what cannot be used.
void SerializeFlag(vorn::aSerialize::aSerializeUnit& unit, bool& value, const std::string& logHead);
void SerializeInt(vorn::aSerialize::aSerializeUnit& unit, int32_t& value, int32_t low, int32_t high,
                  const std::string& logHead);
void SerializeFiniteFloat(vorn::aSerialize::aSerializeUnit& unit, float& value, const std::string& logHead);

// A container of element records: the count in a size field, then each element
// as an unnamed child section with a version byte 0 and its fields (each(child,
// element)). Reading refuses a count above maxCount or above the sections left,
// before resizing (new elements take their defaults).
template <class T, class Each>
void SerializeElements(vorn::aSerialize::aSerializeUnit& unit, std::vector<T>& elements, uint32_t maxCount,
                       const std::string& logHead, Each&& each);

// The two steps of SerializeElements, for containers that are not vectors: the
// checked count, and the next element's section (its version byte transferred;
// the caller finishes it).
uint32_t SerializeElementCount(vorn::aSerialize::aSerializeUnit& unit, size_t count, uint32_t maxCount,
                               const std::string& logHead);
vorn::aSerialize::aSerializeUnit& OpenElement(vorn::aSerialize::aSerializeUnit& unit);

template <class T, class Each>
void SerializeElements(vorn::aSerialize::aSerializeUnit& unit, std::vector<T>& elements,
                       const uint32_t maxCount, const std::string& logHead, Each&& each)
{
    const uint32_t count = SerializeElementCount(unit, elements.size(), maxCount, logHead);
    if (unit.GetMode() == vorn::aSerialize::aSerializeUnit::ModeRead)
        elements.resize(count);
    if (unit.GetMode() == vorn::aSerialize::aSerializeUnit::ModeNone)
        return;
    for (T& element : elements)
    {
        vorn::aSerialize::aSerializeUnit& child = OpenElement(unit);
        each(child, element);
        child.Finish();
    }
}
