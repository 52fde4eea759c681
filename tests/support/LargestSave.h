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

// A store's section of count keys, each named by key(index) and holding its
// index as a whole number, as a store writes it.
template <typename KeyName>
void WriteStoreKeys(aSerialize::aSerializeUnit& unit, const uint32_t count, const KeyName& key)
{
    uint32_t size = count;
    unit.Reserve(size_t(count) * (qe::CGameDataStore::kEntryBytes + 7));
    unit.SerializeSize(size);
    for (uint32_t i = 0; i < count; ++i)
    {
        std::string name = key(i);
        aSerialize::SerializeString(unit, name);
        int32_t tag = aVariant::TYPE_INT;
        aSerialize::SerializeInteger(unit, tag);
        int32_t value = int32_t(i);
        aSerialize::SerializeInteger(unit, value);
    }
}

// Fills store with count such keys as a save brings them in: no store events.
template <typename KeyName>
void FillStoreKeys(qe::CGameDataStore& store, const uint32_t count, const KeyName& key)
{
    aSerialize::aSerializeUnit unit(aSerialize::aSerializeUnit::ModeWrite);
    WriteStoreKeys(unit, count, key);
    unit.Rewind();
    store.Serialize(unit, 0);
}

// A store's section holding the most keys, as a store writes it.
inline void WriteLargestStore(aSerialize::aSerializeUnit& unit)
{
    WriteStoreKeys(unit, LargestStoreKeyCount(), LargestStoreKey);
}

// Fills store with them as a save brings them in: no store events.
inline void FillLargestStore(qe::CGameDataStore& store)
{
    FillStoreKeys(store, LargestStoreKeyCount(), LargestStoreKey);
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
