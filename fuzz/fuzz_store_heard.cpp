// Which store changes each room heard, from untrusted bytes (the chapter's
// saved section): only the archive's exception may leave the reader, a failed
// read keeps what was known, every room's entry ends, and what was read is
// written again and reads back to the same entries.
#include "engine/core/serialize/aSerializeException.h"
#include "engine/core/serialize/aSerializeUnit.h"
#include "quest/script/CGameDataStore.h"
#include "quest/world/CStoreChangeLog.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

using vorn::aSerialize::aSerializeException;
using vorn::aSerialize::aSerializeUnit;

namespace
{

std::vector<std::string> Entry(qe::CStoreChangeLog& log, const std::string& room)
{
    std::vector<std::string> heard;
    log.BeginCatchUp(room);
    // Gathered a key at a time, as a frame short of time would.
    for (size_t steps = 0; !log.GatherCatchUp(room, 1); ++steps)
        if (steps > 64)
            __builtin_trap();
    while (const std::string* key = log.NextCatchUpKey(room))
    {
        heard.push_back(*key);
        if (heard.size() > 8)
            __builtin_trap();
    }
    return heard;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > (1u << 20))
        return 0;
    // The store the section was written after: a few keys, as the seeds' were.
    qe::CGameDataStore store;
    for (const char* key : {"a", "b", "c", "door", "gate", "lamp", "well", "zeta"})
    {
        vorn::aVariant value;
        value.SetInt(1);
        store.SetValue(key, value);
    }
    aSerializeUnit unit(aSerializeUnit::ModeWrite);
    std::vector<uint8_t> bytes(data, data + size);
    if (!bytes.empty())
        unit.SerializeBytes(bytes.data(), static_cast<int32_t>(bytes.size()));
    unit.Rewind();

    qe::CStoreChangeLog log;
    log.NoteChange("door");
    try
    {
        log.Serialize(unit, store);
    }
    catch (const aSerializeException&)
    {
        unit.Abort();
        if (log.GetChangedKeyCount() != 1 || log.GetChangeCount() != 1)
            __builtin_trap();
        return 0;
    }
    unit.Abort();

    aSerializeUnit again(aSerializeUnit::ModeWrite);
    log.Serialize(again, store);
    again.Rewind();
    qe::CStoreChangeLog copy;
    copy.Serialize(again, store);
    for (const char* room : {"Hall", "Cellar", "Drawer", "Garret"})
        if (Entry(log, room) != Entry(copy, room))
            __builtin_trap();
    // A change after is heard at the next entry.
    log.NoteChange("zeta");
    if (Entry(log, "Hall") != std::vector<std::string>{"zeta"})
        __builtin_trap();
    return 0;
}
