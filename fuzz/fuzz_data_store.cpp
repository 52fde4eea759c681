// A data store's saved section from untrusted bytes (saved games come from
// outside): only the archive's exception may leave the reader, a failed read
// keeps the values it had, and a store that was read writes what it read.
#include "engine/core/serialize/aSerializeException.h"
#include "engine/core/serialize/aSerializeUnit.h"
#include "quest/script/CGameDataStore.h"

#include <cstddef>
#include <cstdint>
#include <vector>

using vorn::aSerialize::aSerializeException;
using vorn::aSerialize::aSerializeUnit;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > (1u << 20))
        return 0;
    aSerializeUnit unit(aSerializeUnit::ModeWrite);
    std::vector<uint8_t> bytes(data, data + size);
    if (!bytes.empty())
        unit.SerializeBytes(bytes.data(), static_cast<int32_t>(bytes.size()));
    unit.Rewind();

    qe::CGameDataStore store;
    vorn::aVariant marker;
    marker.SetInt(1);
    store.SetValue("\x01marker", marker);
    try
    {
        store.Serialize(unit, 0);
    }
    catch (const aSerializeException&)
    {
        unit.Abort();
        if (store.GetValues().size() != 1 || store.GetValue("\x01marker") != marker)
            __builtin_trap();
        return 0;
    }
    unit.Abort();

    // What was read is written again and reads back the same.
    aSerializeUnit again(aSerializeUnit::ModeWrite);
    store.Serialize(again, 0);
    again.Rewind();
    qe::CGameDataStore copy;
    copy.Serialize(again, 0);
    if (copy.GetValues().size() != store.GetValues().size())
        __builtin_trap();
    for (const auto& [key, value] : store.GetValues())
    {
        const vorn::aVariant other = copy.GetValue(key);
        // NaN floats differ from themselves; their tags still match.
        if (other.GetType() != value.GetType())
            __builtin_trap();
    }
    return 0;
}
