// A room's "layouts.list", "objects.ini" and "items.ini" from untrusted bytes
// (room folders are content, and mods bring their own): the input split at its
// first two zero bytes. Every item made answers the mouse, is cloned, moved,
// drawn, saved, and the save read back into a room made from the same files.
#include "engine/core/fs/AnsiFile.h"
#include "engine/core/fs/aOptionsFile.h"
#include "engine/core/serialize/aSerializeUnit.h"
#include "fuzz/ItemsFuzzRun.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

using vorn::aSerialize::aSerializeUnit;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > (1u << 16))
        return 0;
    vorn::fuzz::VizFuzzRig::Get();
    const std::string input(reinterpret_cast<const char*>(data), size);
    std::string parts[3];
    size_t start = 0;
    for (int i = 0; i < 3 && start <= input.size(); ++i)
    {
        const size_t end = i < 2 ? input.find('\0', start) : std::string::npos;
        parts[i] = input.substr(start, end == std::string::npos ? std::string::npos : end - start);
        start = end == std::string::npos ? input.size() + 1 : end + 1;
    }

    vorn::aFileSystem::AnsiFile layouts;
    layouts.AddText(parts[0], false);
    const std::vector<std::string> lines(layouts.GetLines().begin(), layouts.GetLines().end());
    vorn::aFileSystem::aOptionsFile objects;
    objects.Parse(parts[1]);
    vorn::aFileSystem::aOptionsFile items;
    items.Parse(parts[2]);

    qe::CLogicItemManager manager;
    manager.CreateItems("Fuzz", &lines, &objects, &items);
    for (const qe::CLogicItem* const item : manager.GetDrawList())
        if (manager.GetItem(item->GetName(), false) != item || item->GetCurrentVizObject() == nullptr)
            __builtin_trap();
    vorn::fuzz::ExerciseItems(manager);

    aSerializeUnit unit(aSerializeUnit::ModeWrite);
    unit.SerializeChild(manager);
    unit.Finish();
    unit.Rewind();
    qe::CLogicItemManager restored;
    restored.CreateItems("Fuzz", &lines, &objects, &items);
    unit.SerializeChild(restored);
    unit.Finish();
    if (restored.GetItemCount() != manager.GetItemCount())
        __builtin_trap();
    return 0;
}
