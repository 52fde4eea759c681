#pragma once

#include "engine/core/SeededHash.h"
#include "engine/core/aEventReceiver.h"
#include "engine/core/aEventSender.h"
#include "quest/objects/CGameTask.h"
#include "quest/script/LuaBind.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

namespace vorn::aSerialize
{
class aSerializeUnit;
}

namespace qe
{

// A room's ordered list of tasks, which it owns. It passes every change of a task
// and of the list on as its own events.
class CTaskManager : public vorn::Utils::aEventSender<CTaskManager>,
                     public vorn::Utils::aEventReceiver,
                     public CLuaScriptable
{
public:
    enum TaskManagerEvent : int32_t
    {
        TM_Cleared = 0,        // the list was emptied
        TM_CounterChanged = 1, // argument of 1 to 5: the task
        TM_Completed = 2,
        TM_Replaced = 3,
        TM_Added = 4,
        TM_Removing = 5, // sent before the task is destroyed
        TM_Shuffled = 6,
        TM_RowText = 7, // argument: the task's CGameTask::RowTextQuery
    };

    CTaskManager() = default;
    CTaskManager(const CTaskManager&) = delete;
    CTaskManager& operator=(const CTaskManager&) = delete;
    ~CTaskManager() override;

    // False (logged) when a task of that name exists. Totals keep their low 16 bits;
    // a group of total 0 is a single task.
    bool AddSingle(const std::string& name) { return AddSingleWithTag(name, std::string()); }
    bool AddSingleWithTag(const std::string& name, const std::string& tag);
    bool AddGroup(const std::string& name, int32_t total)
    {
        return AddGroupWithTag(name, total, std::string());
    }
    bool AddGroupWithTag(const std::string& name, int32_t total, const std::string& tag);

    // False (logged) when no task has that name.
    bool Erase(const std::string& name);
    // The task at that place; false (logged) outside the list.
    bool EraseAt(int32_t index);
    // Every task drop answers true for, in one pass, the others kept in order;
    // each erased one sends its removing event. The number erased.
    int32_t EraseWhere(const std::function<bool(const CGameTask&)>& drop);
    // Destroys every task; only the emptied event, and only for a list that had tasks.
    void ClearAll();
    void ClearCompleted();
    // Moves every task off its place (lists of two or more); always sends the shuffled event.
    void Shuffle();

    bool Exists(const std::string& name) const { return PFindTask(name, false) != nullptr; }
    // Null (logged) when no task has that name.
    CGameTask* GetTask(const std::string& name) const { return PFindTask(name, true); }
    int32_t GetCount() const { return static_cast<int32_t>(m_live); }
    // Null (logged) outside the list.
    CGameTask* GetTaskByNum(int32_t index) const;

    // True for an empty list.
    bool IsAllCompleted() const;
    // True when no task carries the tag.
    bool IsCompletedWithTag(const std::string& tag) const;
    int32_t GetCompletedCount() const;

    // The first task of that name in list order (case-sensitive); null when none.
    CGameTask* PFindTask(const std::string& name, bool log) const;
    // The first task of that name and tag in list order; null when none.
    CGameTask* PFindTaskWithTag(const std::string& name, const std::string& tag) const;

    // The count, then each task as an unnamed child. A read that fails keeps the
    // list as it was; one that succeeds replaces it without added events.
    void Serialize(vorn::aSerialize::aSerializeUnit& unit, uint8_t version);

    static void RegisterLuaClass(lua_State* L);
    void GetMetaTable(lua_State* L) override;

private:
    using TaskPtr = std::unique_ptr<CGameTask>;
    // Where a task is: its slot, and the name it is indexed under (a key of
    // m_byName, which stays put while the key has tasks).
    struct PPlace
    {
        size_t slot = 0;
        const std::string* name = nullptr;
    };

    int OnTaskEvent(CGameTask* task, int32_t code, void* data);
    void PAppend(TaskPtr task);
    // Appends and announces the task unless its name is taken (logged under function).
    bool PAddNew(const char* function, TaskPtr task);
    // Takes the task in slot out of the list, announces it, then destroys it.
    void PRemoveSlot(size_t slot);
    void PClear();
    // The slot of the task at a place in the list; the place must be in it.
    size_t PSlotAt(size_t index) const;
    // The first of the tasks of that name in list order, by its slot; null when none.
    CGameTask* PFirstNamed(const std::string& name, const std::string* tag) const;
    void PIndex(CGameTask* task, size_t slot);
    void PUnindex(const CGameTask* task);
    // Fills the slots again from tasks in order, no gaps, and indexes them.
    void PRebuild(std::vector<TaskPtr> tasks);
    template <class F> void PForEach(F&& f) const
    {
        for (const TaskPtr& task : m_slots)
            if (task)
                f(*task);
    }

    // The tasks in list order, with gaps where tasks were taken out (closed
    // when the gaps outnumber the tasks). m_tree counts the tasks of ranges of
    // slots (a binary indexed tree), so a place is found in log time and
    // taking tasks out one at a time stays linear overall.
    std::vector<TaskPtr> m_slots;
    std::vector<uint32_t> m_tree;
    size_t m_live = 0;
    // The tasks of each name by their slots: a damaged save or a rename may
    // give many tasks one name, and each still goes in log time. Keyed by a
    // hash a save or a script cannot aim at.
    std::unordered_map<std::string, std::map<size_t, CGameTask*>, vorn::SeededHash> m_byName;
    std::unordered_map<const CGameTask*, PPlace> m_places;
};

} // namespace qe
