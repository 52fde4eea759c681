#pragma once

// Expected archive bytes spelled out in tests: size fields (with their check
// bits) written by the archive itself, and pieces joined.
#include "engine/core/serialize/aSerializeUnit.h"

#include <cstdint>
#include <initializer_list>
#include <string>
#include <vector>

namespace vorn::test
{

inline std::vector<uint8_t> SizeField(uint32_t value)
{
    aSerialize::aSerializeUnit unit(aSerialize::aSerializeUnit::ModeWrite);
    unit.SerializeSize(value);
    return unit.GetData();
}

// A narrow string as the archive stores it: its size field, then its bytes.
inline std::vector<uint8_t> StringField(const std::string& text)
{
    std::vector<uint8_t> bytes = SizeField(static_cast<uint32_t>(text.size()));
    bytes.insert(bytes.end(), text.begin(), text.end());
    return bytes;
}

// What from writes, read back by to (players, stores: anything with Serialize(unit)).
template <class From, class To> void Resave(From& from, To& to)
{
    aSerialize::aSerializeUnit unit(aSerialize::aSerializeUnit::ModeWrite);
    from.Serialize(unit);
    unit.Finish();
    unit.Rewind();
    to.Serialize(unit);
    unit.Finish();
}

inline std::vector<uint8_t> Concat(std::initializer_list<std::vector<uint8_t>> parts)
{
    std::vector<uint8_t> all;
    for (const std::vector<uint8_t>& part : parts)
        all.insert(all.end(), part.begin(), part.end());
    return all;
}

} // namespace vorn::test
