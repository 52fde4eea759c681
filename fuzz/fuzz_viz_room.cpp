// A room's "layouts.list" and "objects.ini" from untrusted bytes (room folders
// are content, and mods bring their own): the two files are the input split at
// its first zero byte. Every object made is drawn, hit-tested, cloned, saved
// and read back.
#include "engine/core/fs/AnsiFile.h"
#include "engine/core/fs/aOptionsFile.h"
#include "engine/core/serialize/aSerializeUnit.h"
#include "fuzz/VizFuzzRig.h"
#include "quest/objects/CVizObjectManager.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

using vorn::aSerialize::aSerializeUnit;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > (1u << 16))
        return 0;
    vorn::fuzz::VizFuzzRig& rig = vorn::fuzz::VizFuzzRig::Get();
    const std::string input(reinterpret_cast<const char*>(data), size);
    const size_t split = input.find('\0');
    const std::string layoutsText = input.substr(0, split);
    const std::string objectsText = split == std::string::npos ? std::string() : input.substr(split + 1);

    vorn::aFileSystem::AnsiFile layouts;
    layouts.AddText(layoutsText, false);
    const std::vector<std::string> lines(layouts.GetLines().begin(), layouts.GetLines().end());
    vorn::aFileSystem::aOptionsFile objects;
    objects.Parse(objectsText);

    qe::CVizObjectManager manager;
    std::vector<std::string> names;
    manager.CreateObjects("Fuzz", &lines, &objects, (size & 1) != 0, names);
    if (names.size() != manager.GetObjects().size())
        __builtin_trap();
    std::vector<qe::CVizObject*> made;
    for (const std::string& name : names)
    {
        const qe::CVizObjectPtr object = manager.GetObjectA(name, false);
        if (!object)
            __builtin_trap();
        made.push_back(object.get());
    }
    rig.Exercise(made);

    aSerializeUnit unit(aSerializeUnit::ModeWrite);
    unit.SerializeChild(manager);
    unit.Finish();
    unit.Rewind();
    qe::CVizObjectManager restored;
    unit.SerializeChild(restored);
    unit.Finish();
    if (restored.GetObjects().size() != manager.GetObjects().size())
        __builtin_trap();
    return 0;
}
