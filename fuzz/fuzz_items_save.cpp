// A room's saved logic items from an untrusted archive tree (saved games come
// from outside), read into a room that already holds items, slaves and a clone.
// Only the archive's exception may leave the reader; whatever was read answers
// the mouse, draws and saves again.
#include "engine/core/fs/aOptionsFile.h"
#include "engine/core/serialize/aSerializeException.h"
#include "engine/core/serialize/aSerializeUnit.h"
#include "fuzz/ArchiveTreeFuzz.h"
#include "fuzz/ItemsFuzzRun.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

using vorn::aSerialize::aSerializeException;
using vorn::aSerialize::aSerializeUnit;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > (1u << 16))
        return 0;
    vorn::fuzz::VizFuzzRig::Get();
    aSerializeUnit tree;
    if (!vorn::fuzz::ReadArchiveTree(data, size, tree))
        return 0;

    vorn::aFileSystem::aOptionsFile objects;
    objects.Parse(
        "[door]\nClass=rectangle\nSize=4 4\n[door_hover]\nClass=rectangle\nSize=4 4\n"
        "[s_door]\nClass=rectangle\nSize=2 2\n[coin]\nClass=rectangle\nSize=3 3\n[lamp]\nSize=2 2\n");
    vorn::aFileSystem::aOptionsFile items;
    items.Parse("[coin]\nISpyGroup=coins\n");
    qe::CLogicItemManager manager;
    manager.CreateItems("Fuzz", nullptr, &objects, &items);
    manager.CloneItem(manager.GetItem("coin", false), "_0", false);
    tree.Rewind();
    try
    {
        tree.SerializeChild(manager);
        tree.Finish();
    }
    catch (const aSerializeException&)
    {
        tree.Abort();
    }
    vorn::fuzz::ExerciseItems(manager);
    return 0;
}
