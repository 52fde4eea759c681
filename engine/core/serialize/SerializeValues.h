#pragma once

#include "engine/core/ByteOrder.h"
#include "engine/core/serialize/aSerializeUnit.h"

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <type_traits>

namespace vorn::aSerialize
{

// Plain values in their little-endian byte form, whatever the machine's order,
// so that saved files are the same everywhere. Each value's bytes are made by
// its Encode function alone: the field writers below and a run writer
// (aSerializeRun) both put them, so the two cannot drift apart.

// The most bytes one plain value takes.
constexpr size_t kMostValueBytes = 8;

// The low `bytes` bytes (1 to 4) of value; their count.
inline size_t EncodeLittle(const uint32_t value, const size_t bytes, uint8_t* const out)
{
    WriteLEBytes(out, value, bytes);
    return bytes;
}

// Integers of up to 32 bits in as many bytes as their type has.
template <class T> size_t EncodeInteger(const T value, uint8_t* const out)
{
    static_assert(std::is_integral<T>::value && sizeof(T) <= 4, "an integer of up to 32 bits");
    return EncodeLittle(static_cast<uint32_t>(value), sizeof(T), out);
}

// The float's 32 bits.
inline size_t EncodeFloat(const float value, uint8_t* const out)
{
    uint32_t bits = 0;
    std::memcpy(&bits, &value, sizeof bits);
    return EncodeLittle(bits, 4, out);
}

// The double's 64 bits, low word first.
inline size_t EncodeDouble(const double value, uint8_t* const out)
{
    uint64_t bits = 0;
    std::memcpy(&bits, &value, sizeof bits);
    EncodeLittle(static_cast<uint32_t>(bits), 4, out);
    EncodeLittle(static_cast<uint32_t>(bits >> 32), 4, out + 4);
    return 8;
}

// One byte, 1 or 0.
inline size_t EncodeBool(const bool value, uint8_t* const out)
{
    out[0] = value ? 1 : 0;
    return 1;
}

// The low `bytes` bytes (1 to 4) of value; reading fills value from them.
inline void SerializeLittle(aSerializeUnit& unit, uint32_t& value, int32_t bytes)
{
    uint8_t buffer[4] = {};
    EncodeLittle(value, static_cast<size_t>(bytes), buffer);
    unit.SerializeBytes(buffer, bytes);
    if (unit.GetMode() == aSerializeUnit::ModeRead)
        value = static_cast<uint32_t>(ReadLEBytes(buffer, static_cast<size_t>(bytes)));
}

// Integers of up to 32 bits in as many bytes as their type has.
template <class T> void SerializeInteger(aSerializeUnit& unit, T& value)
{
    static_assert(std::is_integral<T>::value && sizeof(T) <= 4, "an integer of up to 32 bits");
    uint8_t buffer[4] = {};
    const size_t bytes = EncodeInteger(value, buffer);
    unit.SerializeBytes(buffer, static_cast<int32_t>(bytes));
    if (unit.GetMode() == aSerializeUnit::ModeRead)
        value = static_cast<T>(ReadLEBytes(buffer, bytes));
}

// The float's 32 bits.
inline void SerializeFloat(aSerializeUnit& unit, float& value)
{
    uint8_t buffer[4] = {};
    unit.SerializeBytes(buffer, static_cast<int32_t>(EncodeFloat(value, buffer)));
    if (unit.GetMode() == aSerializeUnit::ModeRead)
    {
        const uint32_t bits = static_cast<uint32_t>(ReadLEBytes(buffer, 4));
        std::memcpy(&value, &bits, sizeof bits);
    }
}

// The double's 64 bits, low word first.
inline void SerializeDouble(aSerializeUnit& unit, double& value)
{
    uint8_t buffer[8] = {};
    unit.SerializeBytes(buffer, static_cast<int32_t>(EncodeDouble(value, buffer)));
    if (unit.GetMode() == aSerializeUnit::ModeRead)
    {
        const uint64_t bits = (static_cast<uint64_t>(ReadLEBytes(buffer + 4, 4)) << 32) | ReadLEBytes(buffer, 4);
        std::memcpy(&value, &bits, sizeof bits);
    }
}

// One byte, 1 or 0; any other byte reads as true.
inline void SerializeBool(aSerializeUnit& unit, bool& value)
{
    uint8_t byte = 0;
    unit.SerializeBytes(&byte, static_cast<int32_t>(EncodeBool(value, &byte)));
    value = byte != 0;
}

} // namespace vorn::aSerialize
