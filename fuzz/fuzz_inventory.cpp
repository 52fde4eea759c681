// The inventory's saved section with its items from untrusted bytes (saved games
// come from outside). The first byte chooses whether the inventory owns an alt
// and holds items before the read, and whether the section is the named
// "Inventory" child or the tree itself; the rest is an archive tree. Only the
// archive's exception may leave the reader, a failed read changes nothing, and
// whatever was read is clicked, drawn, saved and read back alike.
#include "fuzz/ArchiveTreeFuzz.h"
#include "fuzz/VizFuzzRig.h"

#include "engine/core/serialize/aSerializeException.h"
#include "engine/core/serialize/aSerializeUnit.h"
#include "quest/objects/CInventory.h"
#include "quest/objects/CInventoryItem.h"
#include "quest/world/CQeCursor.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

using vorn::aSerialize::aSerializeException;
using vorn::aSerialize::aSerializeUnit;

namespace
{

// Every cell as names and counters, the alt's after a bar.
std::string Describe(const qe::CInventory& inventory, bool withAlt = true)
{
    std::string out;
    for (int32_t c = 0; c < inventory.GetCellCount(); ++c)
    {
        out += "[";
        for (int32_t i = 0; i < inventory.GetItemCountInCell(c); ++i)
        {
            const qe::CInventoryItem* const item = inventory.GetItemFromCell(c, i);
            out += item->GetName() + "/" + item->GetTextId() + "/" + std::to_string(item->GetKind()) + "/" +
                   std::to_string(item->GetTaskSetOfItems()) + "/" + std::to_string(item->GetCounterSetOfItems()) +
                   (item->GetIcon() == item->GetCursorPicture() ? "=" : "+") + ";";
        }
        out += "]";
    }
    if (withAlt && inventory.OwnsAlt())
        out += "|" + Describe(*inventory.GetAlt());
    return out;
}

void Read(aSerializeUnit& unit, qe::CInventory& inventory, bool named)
{
    if (named)
        qe::SerializeInventoryEntity(unit, inventory);
    else
        inventory.Serialize(unit);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    vorn::fuzz::VizFuzzRig& rig = vorn::fuzz::VizFuzzRig::Get();
    aSerializeUnit tree;
    if (!vorn::fuzz::ReadFlaggedInputTree(data, size, (1u << 18), tree))
        return 0;
    const bool withAlt = (data[0] & 1) != 0;
    const bool named = (data[0] & 2) != 0;

    qe::CQeCursor cursor;
    qe::CInventory inventory;
    inventory.Init(withAlt);
    if ((data[0] & 4) != 0)
    {
        inventory.InsertEmptyCell(0);
        inventory.InsertEmptyCell(0);
    }
    // A failed read keeps the cells (the named section's own end is checked
    // after the cells were read); the alt's own read is whole or nothing.
    const std::string before = Describe(inventory, false);
    try
    {
        Read(tree, inventory, named);
    }
    catch (const aSerializeException&)
    {
        tree.Abort();
        if (!named && Describe(inventory, false) != before)
            __builtin_trap();
        return 0;
    }
    // What the section did not claim is the caller's error; the read stands.
    try
    {
        tree.Finish();
    }
    catch (const aSerializeException&)
    {
        tree.Abort();
    }

    // Saved again and read into a fresh inventory, it reads the same.
    const std::string read = Describe(inventory);
    aSerializeUnit again(aSerializeUnit::ModeWrite);
    Read(again, inventory, named);
    again.Finish();
    again.Rewind();
    qe::CInventory copy;
    copy.Init(withAlt);
    Read(again, copy, named);
    again.Finish();
    if (Describe(copy) != read)
        __builtin_trap();

    // What was read draws, updates and moves through the cursor.
    std::vector<qe::CVizObject*> pictures;
    for (int32_t c = 0; c < inventory.GetCellCount(); ++c)
        for (int32_t i = 0; i < inventory.GetItemCountInCell(c); ++i)
            if (qe::CVizObject* const picture = inventory.GetItemFromCell(c, i)->GetVizObject())
                pictures.push_back(picture);
    rig.Exercise(pictures);
    inventory.Update(0.02f);
    for (int32_t c = -1; c < inventory.GetCellCount() && c < 8; ++c)
    {
        inventory.OnCellClick(c);
        inventory.OnCellClick(c);
    }
    inventory.SwapWithAlt();
    inventory.ClearAll();
    return 0;
}
