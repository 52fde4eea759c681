#pragma once

#include "engine/core/serialize/aSerializeException.h"
#include "engine/core/serialize/aSerializeUnit.h"

#include <cstdint>
#include <functional>
#include <vector>

namespace vorn::aSerialize::test
{

using Bytes = std::vector<uint8_t>;

// The code of the archive error that fn raises; -1 when it raises none.
inline int32_t CodeOf(const std::function<void()>& fn)
{
    try
    {
        fn();
    }
    catch (const aSerializeException& e)
    {
        return e.GetCode();
    }
    return -1;
}

// A unit in read mode holding the bytes as its data.
inline aSerializeUnit ReadUnit(const Bytes& bytes)
{
    aSerializeUnit unit(aSerializeUnit::ModeWrite);
    unit.SerializeBytes(const_cast<uint8_t*>(bytes.data()), static_cast<int32_t>(bytes.size()));
    unit.Rewind();
    return unit;
}

inline Bytes SizeBytes(uint32_t value)
{
    aSerializeUnit unit(aSerializeUnit::ModeWrite);
    unit.SerializeSize(value);
    return unit.GetData();
}

// The stream bytes of a tree.
inline Bytes TransferOut(aSerializeUnit& tree)
{
    aSerializeUnit stream(aSerializeUnit::ModeWrite);
    tree.Transfer(stream);
    return stream.GetData();
}

} // namespace vorn::aSerialize::test
