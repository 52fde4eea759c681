// The game cursor's saved section from untrusted bytes (saved games come from
// outside). The first byte tells whether the cursor carries an item before the
// read; the rest is an archive tree. Only the archive's exception may leave the
// reader, and a cursor that was read writes what it read.
#include "fuzz/ArchiveTreeFuzz.h"

#include "engine/core/serialize/aSerializeException.h"
#include "engine/core/serialize/aSerializeUnit.h"
#include "quest/objects/CInventoryItem.h"
#include "quest/world/CQeCursor.h"

#include <cstddef>
#include <cstdint>

using vorn::aSerialize::aSerializeException;
using vorn::aSerialize::aSerializeUnit;

namespace
{

bool SameItem(const qe::CInventoryItem* a, const qe::CInventoryItem* b)
{
    if (a == nullptr || b == nullptr)
        return a == b;
    return a->GetName() == b->GetName() && a->GetTextId() == b->GetTextId() && a->GetKind() == b->GetKind() &&
           a->GetTaskSetOfItems() == b->GetTaskSetOfItems() &&
           a->GetCounterSetOfItems() == b->GetCounterSetOfItems() &&
           a->IsBasedOnISpyItem() == b->IsBasedOnISpyItem();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    aSerializeUnit tree;
    if (!vorn::fuzz::ReadFlaggedInputTree(data, size, (1u << 20), tree))
        return 0;

    qe::CQeCursor cursor;
    if (data[0] & 1)
    {
        const qe::CInventoryItem held;
        cursor.SetIventoryItem(&held);
    }
    try
    {
        cursor.Serialize(tree, 0);
        tree.Finish();
    }
    catch (const aSerializeException&)
    {
        tree.Abort();
        return 0;
    }

    aSerializeUnit again(aSerializeUnit::ModeWrite);
    cursor.Serialize(again, 0);
    again.Rewind();
    qe::CQeCursor copy;
    copy.Serialize(again, 0);
    again.Finish();
    if (!SameItem(cursor.GetItem(), copy.GetItem()))
        __builtin_trap();
    return 0;
}
