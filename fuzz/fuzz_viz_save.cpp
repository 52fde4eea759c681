// A room's saved visual objects from an untrusted archive tree (saved games
// come from outside): read into a manager that already holds objects of every
// kind, and as a shared object record. Only the archive's exception may leave
// the readers; whatever was read draws, hit-tests and saves again.
#include "engine/core/fs/aOptionsFile.h"
#include "engine/core/serialize/aSerializeException.h"
#include "engine/core/serialize/aSerializeUnit.h"
#include "fuzz/VizFuzzRig.h"
#include "quest/objects/CVizObjectManager.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

using vorn::aSerialize::aSerializeException;
using vorn::aSerialize::aSerializeUnit;

namespace
{

// One object of each kind, named as a save names them.
void MakeRoom(qe::CVizObjectManager& manager)
{
    vorn::aFileSystem::aOptionsFile objects;
    objects.Parse("[box]\nClass=rectangle\nSize=4 4\n[lamp]\nClass=sprite\n[m_hole]\nClass=mask\n"
                  "[tile]\nClass=tiled_sprite\n[walk]\nClass=animation\n[fire]\nClass=particles\n"
                  "[label]\nClass=text\nStringID=a\n[clip]\nClass=video\n[door]\nSize=2 2\n");
    std::vector<std::string> names;
    manager.CreateObjects("Fuzz", nullptr, &objects, false, names);
}

void Exercise(qe::CVizObjectManager& manager)
{
    std::vector<qe::CVizObject*> objects;
    for (const auto& entry : manager.GetObjects())
        objects.push_back(entry.second.get());
    vorn::fuzz::VizFuzzRig::Get().Exercise(objects);
    aSerializeUnit again(aSerializeUnit::ModeWrite);
    again.SerializeChild(manager);
    again.Finish();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > (1u << 16))
        return 0;
    vorn::fuzz::VizFuzzRig::Get();
    aSerializeUnit stream(aSerializeUnit::ModeWrite);
    stream.SerializeBytes(const_cast<uint8_t*>(data), static_cast<int32_t>(size));
    stream.Rewind();
    aSerializeUnit tree;
    try
    {
        tree.Transfer(stream);
        stream.Finish();
    }
    catch (const aSerializeException&)
    {
        return 0;
    }

    qe::CVizObjectManager manager;
    MakeRoom(manager);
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
    Exercise(manager);

    tree.Rewind();
    qe::CVizObjectPtr object = manager.GetObjectA("lamp", false);
    try
    {
        qe::SerializeVizObjectPtr(tree, object);
        tree.Finish();
    }
    catch (const aSerializeException&)
    {
        tree.Abort();
    }
    if (object)
        vorn::fuzz::VizFuzzRig::Get().Exercise({object.get()});
    return 0;
}
