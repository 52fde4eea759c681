#pragma once

#include "engine/core/ByteOrder.h"
#include "engine/core/serialize/aSerializeUnit.h"

#include <cstdint>
#include <cstring>
#include <type_traits>

namespace vorn::aSerialize
{

// Plain values in their little-endian byte form, whatever the machine's order,
// so that saved files are the same everywhere.

// The low `bytes` bytes (1 to 4) of value; reading fills value from them.
inline void SerializeLittle(aSerializeUnit& unit, uint32_t& value, int32_t bytes)
{
    uint8_t buffer[4] = {};
    WriteLEBytes(buffer, value, static_cast<size_t>(bytes));
    unit.SerializeBytes(buffer, bytes);
    if (unit.GetMode() == aSerializeUnit::ModeRead)
        value = static_cast<uint32_t>(ReadLEBytes(buffer, static_cast<size_t>(bytes)));
}

// Integers of up to 32 bits in as many bytes as their type has.
template <class T> void SerializeInteger(aSerializeUnit& unit, T& value)
{
    static_assert(std::is_integral<T>::value && sizeof(T) <= 4, "an integer of up to 32 bits");
    uint32_t wide = static_cast<uint32_t>(value);
    SerializeLittle(unit, wide, static_cast<int32_t>(sizeof(T)));
    value = static_cast<T>(wide);
}

// The float's 32 bits.
inline void SerializeFloat(aSerializeUnit& unit, float& value)
{
    uint32_t bits = 0;
    std::memcpy(&bits, &value, sizeof bits);
    SerializeLittle(unit, bits, 4);
    std::memcpy(&value, &bits, sizeof bits);
}

// The double's 64 bits, low word first.
inline void SerializeDouble(aSerializeUnit& unit, double& value)
{
    uint64_t bits = 0;
    std::memcpy(&bits, &value, sizeof bits);
    uint32_t low = static_cast<uint32_t>(bits);
    uint32_t high = static_cast<uint32_t>(bits >> 32);
    SerializeLittle(unit, low, 4);
    SerializeLittle(unit, high, 4);
    bits = (static_cast<uint64_t>(high) << 32) | low;
    std::memcpy(&value, &bits, sizeof bits);
}

// One byte, 1 or 0; any other byte reads as true.
inline void SerializeBool(aSerializeUnit& unit, bool& value)
{
    uint8_t byte = value ? 1 : 0;
    unit.SerializeBytes(&byte, 1);
    value = byte != 0;
}

} // namespace vorn::aSerialize
