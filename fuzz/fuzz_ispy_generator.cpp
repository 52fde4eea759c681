// A room's hidden-object generator from untrusted saved data: the unused
// candidates as the data store keeps them (a text) and the generator's own
// section (an archive tree), cut from one input at the first "\n%%\n". Only the
// archive's exception may leave the reader. Whatever was read keeps every
// candidate waiting at most once, saves and reads back the same, and never
// draws an excluded candidate while a room script adds, picks and replaces.
#include "engine/core/aRandom.h"
#include "engine/core/aVariant.h"
#include "engine/core/fs/aOptionsFile.h"
#include "engine/core/serialize/SerializeStrings.h"
#include "engine/core/serialize/aSerializeException.h"
#include "engine/core/serialize/aSerializeUnit.h"
#include "fuzz/ArchiveTreeFuzz.h"
#include "fuzz/InputParts.h"
#include "fuzz/VizFuzzRig.h"
#include "quest/objects/CGameTask.h"
#include "quest/objects/CISpyGenerator.h"
#include "quest/objects/CLogicItemManager.h"
#include "quest/objects/CTaskManager.h"
#include "quest/script/CGameDataStore.h"

#include <cstddef>
#include <cstdint>
#include <set>
#include <string>
#include <vector>

using vorn::aSerialize::aSerializeException;
using vorn::aSerialize::aSerializeUnit;

namespace
{

const char* const kRoom = "Fuzz";

// Singles of difficulties 0 to 3, a group of three (one item unflagged), a group
// of one, and an item that is no candidate.
void MakeItems(qe::CLogicItemManager& manager)
{
    const char* const names[] = {"bell", "cup", "lamp", "ring", "key1", "key2", "key3", "coin", "vase"};
    std::string objects;
    for (const char* name : names)
        objects += std::string("[") + name + "]\nClass=rectangle\nSize=4 4\n";
    vorn::aFileSystem::aOptionsFile objectsIni;
    objectsIni.Parse(objects);
    vorn::aFileSystem::aOptionsFile items;
    items.Parse("[bell]\nIsISpyItem=1\nDiffLevel=0\nVisible=0\n[cup]\nIsISpyItem=1\nDiffLevel=1\n"
                "[lamp]\nIsISpyItem=1\nDiffLevel=2\n[ring]\nIsISpyItem=1\nDiffLevel=3\n"
                "[key1]\nIsISpyItem=1\nISpyGroup=keys\n[key2]\nISpyGroup=keys\nDiffLevel=2\n"
                "[key3]\nIsISpyItem=1\nISpyGroup=keys\nVisible=0\n[coin]\nIsISpyItem=1\nISpyGroup=coins\nVisible=0\n"
                "[vase]\nDiffLevel=0\n");
    manager.CreateItems(kRoom, nullptr, &objectsIni, &items);
}

// The excluded names as the generator saves them.
std::vector<std::string> Excluded(qe::CISpyGenerator& generator)
{
    aSerializeUnit unit(aSerializeUnit::ModeWrite);
    generator.Serialize(unit);
    unit.Finish();
    unit.Rewind();
    std::vector<std::string> names;
    vorn::aSerialize::SerializeStringVector(unit, names);
    return names;
}

// Each unused candidate is a candidate and waits once.
void CheckUnused(const qe::CISpyGenerator& generator)
{
    std::vector<std::string> names;
    vorn::SplitString(generator.PJoinUnusedList(), names, ",");
    const std::set<std::string> distinct(names.begin(), names.end());
    if (distinct.size() != names.size() || static_cast<int32_t>(names.size()) != generator.GetUnusedCount() ||
        generator.GetUnusedCount() > generator.GetCount())
        __builtin_trap();
    for (const std::string& name : names)
        if (generator.GetEntries().count(name) == 0)
            __builtin_trap();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > (1u << 16))
        return 0;
    vorn::fuzz::VizFuzzRig::Get();
    const std::vector<std::string> parts =
        vorn::fuzz::CutInputParts(std::string(reinterpret_cast<const char*>(data), size), "\n%%\n", 2);

    qe::CLogicItemManager manager;
    MakeItems(manager);
    qe::CGameDataStore store;
    vorn::aVariant stored;
    stored.SetString(parts[0]);
    store.SetValue(std::string(kRoom) + "_nu_ispy", stored);
    qe::CTaskManager tasks;
    tasks.AddSingleWithTag("cup", "story");
    qe::CISpyGenerator generator;
    generator.Init(kRoom, &manager, &store, &tasks);
    CheckUnused(generator);

    aSerializeUnit tree;
    if (vorn::fuzz::ReadArchiveTree(reinterpret_cast<const uint8_t*>(parts[1].data()), parts[1].size(), tree))
    {
        tree.Rewind();
        try
        {
            generator.Serialize(tree);
            tree.Finish();
        }
        catch (const aSerializeException&)
        {
            tree.Abort();
        }
    }
    CheckUnused(generator);

    // What was read saves and reads back the same.
    const std::vector<std::string> excluded = Excluded(generator);
    qe::CISpyGenerator copy;
    copy.Init(kRoom, &manager, &store, &tasks);
    aSerializeUnit again(aSerializeUnit::ModeWrite);
    generator.Serialize(again);
    again.Finish();
    again.Rewind();
    copy.Serialize(again);
    again.Finish();
    if (Excluded(copy) != excluded || copy.PJoinUnusedList() != generator.PJoinUnusedList())
        __builtin_trap();

    // A room script's round; excluded candidates never become "ISpy" tasks.
    vorn::SeedRandom(static_cast<uint32_t>(size));
    const uint32_t maxDifficulty = size == 0 ? 0 : data[0] % 8;
    generator.AddTasks(3, maxDifficulty);
    for (const qe::CLogicItem* item : manager.GetDrawList())
        if (generator.IsItemInTasks(item))
            generator.OnItemPicked(item);
    generator.ReplaceCompletedTasks(maxDifficulty);
    generator.RemoveCompletedTasks();
    generator.AddTasks(8, 5);
    generator.RestoreVisible();
    CheckUnused(generator);
    // No two tasks share a name, the script's task stays, and each drawn task's items are shown.
    const std::set<std::string> out(excluded.begin(), excluded.end());
    std::set<std::string> names;
    for (int32_t i = 0; i < tasks.GetCount(); ++i)
    {
        const qe::CGameTask* const task = tasks.GetTaskByNum(i);
        if (!names.insert(task->GetName()).second)
            __builtin_trap();
        if (task->GetTag() != "ISpy")
            continue;
        if (out.count(task->GetName()) != 0)
            __builtin_trap();
        const auto entry = generator.GetEntries().find(task->GetName());
        if (entry == generator.GetEntries().end())
            __builtin_trap();
        if (entry->second.count == 0)
        {
            const qe::CLogicItem* const item = manager.GetItem(task->GetName(), false);
            if (item == nullptr || !item->IsVisible())
                __builtin_trap();
        }
        else
        {
            const qe::CLogicItemManager::ItemList* const items = manager.GetGroupItems(task->GetName());
            if (items == nullptr)
                __builtin_trap();
            for (const qe::CLogicItem* item : *items)
                if (!item->IsVisible())
                    __builtin_trap();
        }
    }
    const qe::CGameTask* const story = tasks.PFindTaskWithTag("cup", "story");
    if (story == nullptr || story->IsCompleted())
        __builtin_trap();
    return 0;
}
