#pragma once

// An archive tree read from fuzzed bytes, as a saved file's stream holds it.
#include "engine/core/serialize/aSerializeException.h"
#include "engine/core/serialize/aSerializeUnit.h"

#include <cstddef>
#include <cstdint>
#include <vector>

namespace vorn::fuzz
{

// False when the bytes are no whole tree.
inline bool ReadArchiveTree(const uint8_t* data, size_t size, aSerialize::aSerializeUnit& tree)
{
    using aSerialize::aSerializeUnit;
    aSerializeUnit stream(aSerializeUnit::ModeWrite);
    stream.SerializeBytes(const_cast<uint8_t*>(data), static_cast<int32_t>(size));
    stream.Rewind();
    try
    {
        tree.Transfer(stream);
        stream.Finish();
    }
    catch (const aSerialize::aSerializeException&)
    {
        return false;
    }
    return true;
}

// The fuzz input as a rewound archive tree; false when it is larger than cap or
// no whole tree.
inline bool ReadInputTree(const uint8_t* data, size_t size, size_t cap, aSerialize::aSerializeUnit& tree)
{
    if (size > cap || !ReadArchiveTree(data, size, tree))
        return false;
    tree.Rewind();
    return true;
}

// The same after the input's first byte, which the caller reads as flags; false
// for an empty input too.
inline bool ReadFlaggedInputTree(const uint8_t* data, size_t size, size_t cap, aSerialize::aSerializeUnit& tree)
{
    return size >= 1 && ReadInputTree(data + 1, size - 1, cap - 1, tree);
}

// The stream bytes of the tree write fills: what a save file would hold.
template <class Write> std::vector<uint8_t> WrittenTreeBytes(Write write)
{
    using aSerialize::aSerializeUnit;
    aSerializeUnit tree(aSerializeUnit::ModeWrite);
    write(tree);
    tree.Finish();
    aSerializeUnit stream(aSerializeUnit::ModeWrite);
    tree.Transfer(stream);
    return stream.GetData();
}

} // namespace vorn::fuzz
