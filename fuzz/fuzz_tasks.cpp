// A room's task list from untrusted bytes (saved games come from outside). The
// first byte tells whether the list holds a task before the read; the rest is an
// archive tree, read as the list's own section. Only the archive's exception may
// leave the reader; a failed read keeps the list and tells nobody, a good one
// announces only the emptying, and the list then writes what it read and
// survives what scripts do to it.
#include "fuzz/ArchiveTreeFuzz.h"

#include "engine/core/aEventReceiver.h"
#include "engine/core/aRandom.h"
#include "engine/core/serialize/aSerializeException.h"
#include "engine/core/serialize/aSerializeUnit.h"
#include "quest/objects/CTaskManager.h"

#include <cstddef>
#include <cstdint>
#include <string>

using vorn::aSerialize::aSerializeException;
using vorn::aSerialize::aSerializeUnit;

namespace
{

class Listener : public vorn::Utils::aEventReceiver
{
public:
    explicit Listener(qe::CTaskManager& manager)
    {
        vorn::Utils::aEventSender<qe::CTaskManager>::Connect(&manager, this, &Listener::OnEvent);
    }
    int OnEvent(qe::CTaskManager*, int32_t code, void*)
    {
        events += std::to_string(code) + ",";
        return 0;
    }
    std::string events;
};

std::string Describe(const qe::CTaskManager& manager)
{
    std::string text;
    for (int32_t i = 0; i < manager.GetCount(); ++i)
    {
        const qe::CGameTask* const task = manager.GetTaskByNum(i);
        text += task->GetName() + '\0' + task->GetTag() + '\0' + std::to_string(task->GetMaxCount()) + '/' +
                std::to_string(task->GetCurrCounter()) + '\0';
    }
    return text;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    aSerializeUnit tree;
    if (!vorn::fuzz::ReadFlaggedInputTree(data, size, (1u << 20), tree))
        return 0;

    qe::CTaskManager manager;
    if (data[0] & 1)
        manager.AddGroup("before", 2);
    const std::string before = Describe(manager);
    Listener listener(manager);
    try
    {
        manager.Serialize(tree, 0);
    }
    catch (const aSerializeException&)
    {
        tree.Abort();
        if (!listener.events.empty() || Describe(manager) != before)
            __builtin_trap();
        return 0;
    }
    if (listener.events != ((data[0] & 1) ? "0," : ""))
        __builtin_trap();

    const std::string read = Describe(manager);
    aSerializeUnit again(aSerializeUnit::ModeWrite);
    manager.Serialize(again, 0);
    again.Finish();
    again.Rewind();
    qe::CTaskManager copy;
    copy.Serialize(again, 0);
    again.Finish();
    if (Describe(copy) != read)
        __builtin_trap();

    // What a room script may do next.
    vorn::SeedRandom(size);
    manager.Shuffle();
    for (int32_t i = 0; i < manager.GetCount(); ++i)
        manager.GetTaskByNum(i)->IncCounter();
    manager.ClearCompleted();
    if (manager.GetCompletedCount() != 0)
        __builtin_trap();
    return 0;
}
