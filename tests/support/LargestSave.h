#pragma once

// The largest save a game may bring back, built as a save brings it in: the
// global store and a chapter's store each hold as many keys as their bytes
// allow (the most entries, the costliest shape to read, write and tell), every
// key of the chapter's store changed since any room heard it, and the
// chapter's values taking what the stores and their changes leave of the
// write cap. The benchmarks of saving and the program's own row use these, so
// both time and play the same save.

#include "engine/core/aVariant.h"
#include "engine/core/serialize/SerializeStrings.h"
#include "engine/core/serialize/SerializeValues.h"
#include "engine/core/serialize/aSerializeUnit.h"
#include "quest/script/CGameDataStore.h"
#include "quest/world/CStoreChangeLog.h"

#include <cstdint>
#include <cstdio>
#include <string>

namespace vorn::test
{

// The most keys a store may hold written back: short keys of whole numbers.
inline uint32_t LargestStoreKeyCount()
{
    return uint32_t(qe::CGameDataStore::kScriptBytesLimit / (qe::CGameDataStore::kEntryBytes + 7));
}

// The index-th of them, in ascending order.
inline std::string LargestStoreKey(const uint32_t index)
{
    char key[16];
    std::snprintf(key, sizeof key, "k%06u", index);
    return key;
}

// A store's section holding them, as a store writes it.
inline void WriteLargestStore(aSerialize::aSerializeUnit& unit)
{
    const uint32_t keys = LargestStoreKeyCount();
    uint32_t count = keys;
    unit.Reserve(size_t(keys) * (qe::CGameDataStore::kEntryBytes + 7));
    unit.SerializeSize(count);
    for (uint32_t i = 0; i < keys; ++i)
    {
        std::string name = LargestStoreKey(i);
        aSerialize::SerializeString(unit, name);
        int32_t tag = aVariant::TYPE_INT;
        aSerialize::SerializeInteger(unit, tag);
        int32_t value = int32_t(i);
        aSerialize::SerializeInteger(unit, value);
    }
}

// Fills store with them as a save brings them in: no store events.
inline void FillLargestStore(qe::CGameDataStore& store)
{
    aSerialize::aSerializeUnit unit(aSerialize::aSerializeUnit::ModeWrite);
    WriteLargestStore(unit);
    unit.Rewind();
    store.Serialize(unit, 0);
}

// Every key of the store changed, in ascending order, as a chapter notes its
// store's changes; no room has heard any.
inline void NoteEveryKeyChanged(const qe::CGameDataStore& store, qe::CStoreChangeLog& changes)
{
    for (const auto& entry : store.GetValues())
        changes.NoteChange(entry.first);
}

// The chapter's own values beside both stores at their bound, every chapter
// key changed: the most bytes the write cap leaves them with the rooms of a
// chapter saved too.
constexpr uint64_t kLargestSaveValuesBytes = uint64_t{10752} << 10;

} // namespace vorn::test
