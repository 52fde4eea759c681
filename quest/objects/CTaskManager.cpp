/*
 * Keeps an owned, ordered list of game tasks in which removals leave null gaps in m_slots, while
 * m_tree holds live counts over ranges of slots as a binary indexed tree, so a list place maps to
 * its slot by a descent and each removal touches only log-many nodes. m_byName and m_places form a
 * two-way index: name to tasks by slot, and task to its slot and name key. PIndex and PUnindex
 * keep that index in step through every append, removal, rebuild and rename. Adds go through
 * PAppend, which extends the tree in place and connects the task's events to OnTaskEvent. Bulk
 * changes (compaction, EraseWhere, Shuffle, reads) gather the live tasks and call PRebuild, which
 * renumbers the slots and indexes them again. Removal events go out only once the structures are
 * consistent again, while the removed task is still alive.
 */
#include "quest/objects/CTaskManager.h"

#include "engine/core/ILog.h"
#include "engine/core/aRandom.h"
#include "engine/core/serialize/aSerializeUnit.h"

#include <algorithm>
#include <utility>

namespace qe
{

namespace
{

// Lowest set bit of p, which is the length of the slot range that tree node p covers: p=12 (binary
// 1100) gives 4, so node 12 counts slots 9 to 12.
size_t PLowBit(const size_t p)
{
    return p & (~p + 1);
}

} // namespace

CTaskManager::~CTaskManager() = default;

void CTaskManager::PIndex(CGameTask* const task, const size_t slot)
{
    // try_emplace keeps an existing key, so tasks of one name share one map, and its slot keys
    // keep them in list order.
    const auto named = m_byName.try_emplace(task->GetName()).first;
    named->second.emplace(slot, task);
    // The place points at the map's own key string, which stays valid until that key is erased
    // along with its last task.
    m_places[task] = PPlace{slot, &named->first};
}

void CTaskManager::PUnindex(const CGameTask* const task)
{
    const auto place = m_places.find(task);
    if (place == m_places.end())
        return;
    // The key is looked up before the place is erased, because both the name pointer and the slot
    // are read from the place.
    const auto named = m_byName.find(*place->second.name);
    const size_t slot = place->second.slot;
    m_places.erase(place);
    if (named == m_byName.end())
        return;
    named->second.erase(slot);
    // Erasing the empty key ends the name string, and by then no place refers to it.
    if (named->second.empty())
        m_byName.erase(named);
}

void CTaskManager::PRebuild(std::vector<TaskPtr> tasks)
{
    m_slots = std::move(tasks);
    // Callers pass only live tasks, so every slot counts.
    m_live = m_slots.size();
    // Every slot holds one task: each node counts its whole range.
    m_tree.resize(m_slots.size());
    // Node p (1-based) covers slots p-lowbit(p)+1 to p, and with all of them full it holds
    // lowbit(p): node 6 covers slots 5 and 6 and holds 2.
    for (size_t p = 1; p <= m_tree.size(); ++p)
        m_tree[p - 1] = static_cast<uint32_t>(PLowBit(p));
    m_byName.clear();
    m_places.clear();
    // Every old place is stale after renumbering, so both indexes are built again from scratch.
    for (size_t slot = 0; slot < m_slots.size(); ++slot)
        PIndex(m_slots[slot].get(), slot);
}

size_t CTaskManager::PSlotAt(const size_t index) const
{
    // The descent keeps pos as the largest slot count whose live total is below index+1, so pos
    // ends as the zero-based slot of that task. With slots [A, gap, B, C] the nodes are 1,1,1,3,
    // and index 1 runs like this: step 4 is refused (3 is not below 2), step 2 is taken (pos 2,
    // left 1), step 1 is refused, so slot 2 (B) is returned.
    size_t step = 1;
    while (step * 2 <= m_tree.size())
        step *= 2;
    size_t pos = 0;
    uint64_t left = uint64_t{index} + 1;
    for (; step != 0; step /= 2)
    {
        if (pos + step <= m_tree.size() && m_tree[pos + step - 1] < left)
        {
            pos += step;
            left -= m_tree[pos - 1];
        }
    }
    return pos;
}

CGameTask* CTaskManager::PFirstNamed(const std::string& name, const std::string* const tag) const
{
    const auto named = m_byName.find(name);
    if (named == m_byName.end())
        return nullptr;
    // In slot order, which is list order.
    for (const auto& held : named->second)
    {
        // A null tag matches any tag; otherwise the tags must be equal.
        if (tag == nullptr || held.second->GetTag() == *tag)
            return held.second;
    }
    return nullptr;
}

void CTaskManager::PAppend(TaskPtr task)
{
    CGameTask* const added = task.get();
    // p is the 1-based tree node that the new slot will have.
    const size_t p = m_slots.size() + 1;
    // The new node counts its own task and the slots before it in its range.
    uint64_t before = 0;
    // The loop walks the nodes that tile slots p-lowbit(p)+1 to p-1: for p=8 it adds nodes 7, 6
    // and 4, covering slots 1 to 7. For an odd p that range is empty, so the node holds just 1.
    for (size_t x = p - 1; x > p - PLowBit(p); x -= PLowBit(x))
        before += m_tree[x - 1];
    m_slots.push_back(std::move(task));
    m_tree.push_back(static_cast<uint32_t>(before + 1));
    ++m_live;
    PIndex(added, p - 1);
    // Every appended task is connected, including those restored by Serialize.
    aEventSender<CGameTask>::Connect(added, this, &CTaskManager::OnTaskEvent);
}

bool CTaskManager::PAddNew(const char* const function, TaskPtr task)
{
    // Only the name is checked, whatever the tag.
    if (Exists(task->GetName()))
    {
        vorn::LogLine(std::string(function) + "(). Task " + task->GetName() + " already exists!");
        return false;
    }
    CGameTask* const added = task.get();
    PAppend(std::move(task));
    // The event is sent after PAppend, so listeners already find the task both by place and by
    // name.
    SendEvent(TM_Added, added);
    return true;
}

bool CTaskManager::AddSingleWithTag(const std::string& name, const std::string& tag)
{
    // When AcceptsName refuses the name, nothing is created and no event is sent.
    if (!CGameTask::AcceptsName(name, tag, "qe::CTaskManager::AddSingleWithTag"))
        return false;
    return PAddNew("qe::CTaskManager::AddSingleWithTag", std::make_unique<CGameTask>(name, tag));
}

bool CTaskManager::AddGroupWithTag(const std::string& name, const int32_t total, const std::string& tag)
{
    if (!CGameTask::AcceptsName(name, tag, "qe::CTaskManager::AddGroupWithTag"))
        return false;
    // The cast keeps the low 16 bits: 70000 becomes 4464 and -1 becomes 65535.
    return PAddNew("qe::CTaskManager::AddGroupWithTag",
                   std::make_unique<CGameTask>(name, tag, static_cast<uint16_t>(total)));
}

void CTaskManager::PRemoveSlot(const size_t slot)
{
    // Moving the task out leaves a null gap, and the local keeps the task alive until its removal
    // event has been sent.
    TaskPtr task = std::move(m_slots[slot]);
    PUnindex(task.get());
    --m_live;
    // This climbs the nodes whose ranges hold the slot: slot 2 (node 3) decrements nodes 3, 4, 8
    // and so on, up to the tree's size.
    for (size_t p = slot + 1; p <= m_tree.size(); p += PLowBit(p))
        --m_tree[p - 1];
    // Gaps at the end go at once; the others when they outnumber the tasks.
    while (!m_slots.empty() && !m_slots.back())
    {
        // Popping the last node is sound because node p counts only slots up to p.
        m_slots.pop_back();
        m_tree.pop_back();
    }
    // With 40 slots and 19 tasks the 21 gaps outnumber the tasks, so the list is rebuilt to 19
    // slots. Lists of at most 16 slots keep their gaps.
    if (m_slots.size() > 16 && m_slots.size() - m_live > m_live)
    {
        std::vector<TaskPtr> kept;
        kept.reserve(m_live);
        for (TaskPtr& held : m_slots)
            if (held)
                kept.push_back(std::move(held));
        PRebuild(std::move(kept));
    }
    // A listener may query or change the list here, so the slot passed in must not be used after
    // compaction.
    SendEvent(TM_Removing, task.get());
}

bool CTaskManager::Erase(const std::string& name)
{
    // Only the first task of that name in list order is removed.
    if (const CGameTask* const task = PFirstNamed(name, nullptr))
    {
        PRemoveSlot(m_places.at(task).slot);
        return true;
    }
    vorn::LogLine("qe::CTaskManager::Erase(). Task " + name + " not found!");
    return false;
}

bool CTaskManager::EraseAt(const int32_t index)
{
    // A negative index becomes a huge unsigned value after the cast, so -1 fails this same check.
    if (static_cast<uint32_t>(index) >= m_live)
    {
        vorn::LogLine("qe::CTaskManager::EraseAt(). Index " + std::to_string(index) + " is out of the list!");
        return false;
    }
    PRemoveSlot(PSlotAt(static_cast<size_t>(index)));
    return true;
}

int32_t CTaskManager::EraseWhere(const std::function<bool(const CGameTask&)>& drop)
{
    std::vector<TaskPtr> kept;
    std::vector<TaskPtr> erased;
    // drop sees each live task once, in list order, before any event is sent.
    for (TaskPtr& task : m_slots)
        if (task)
            (drop(*task) ? erased : kept).push_back(std::move(task));
    PRebuild(std::move(kept));
    // The erased tasks stay owned by erased while their events go out, and are destroyed on
    // return.
    for (const TaskPtr& task : erased)
        SendEvent(TM_Removing, task.get());
    return static_cast<int32_t>(erased.size());
}

void CTaskManager::PClear()
{
    // An already empty list sends no cleared event.
    if (m_live == 0)
        return;
    // Destroyed before the event, so listeners see the empty list.
    std::vector<TaskPtr> gone;
    // Swapping first leaves every member empty before any task's destructor runs.
    gone.swap(m_slots);
    m_tree.clear();
    m_byName.clear();
    m_places.clear();
    m_live = 0;
    gone.clear();
    SendEvent(TM_Cleared, nullptr);
}

void CTaskManager::ClearAll()
{
    PClear();
}

void CTaskManager::ClearCompleted()
{
    // A listener of the removal may change the list: the place is found again each step.
    size_t i = 0;
    // i advances only past a kept task, because a removal shifts the later tasks down one place:
    // [done, done, open] removes at 0, removes at 0 again, then keeps the task at 0 and ends with
    // i=1.
    while (i < m_live)
    {
        const size_t slot = PSlotAt(i);
        if (m_slots[slot]->IsCompleted())
            PRemoveSlot(slot);
        else
            ++i;
    }
}

void CTaskManager::Shuffle()
{
    std::vector<TaskPtr> tasks;
    tasks.reserve(m_live);
    for (TaskPtr& task : m_slots)
        if (task)
            tasks.push_back(std::move(task));
    const size_t count = tasks.size();
    // Each place swaps with a strictly later one, so in a list of two or more no task stays in its
    // place; with three tasks, place 0 takes 1 or 2 and place 1 takes 2. Inside the loop count-1-k
    // is at least 1, so the modulo never divides by zero.
    for (size_t k = 0; k + 1 < count; ++k)
    {
        const size_t other = k + 1 + static_cast<size_t>(vorn::Random()) % (count - 1 - k);
        std::swap(tasks[k], tasks[other]);
    }
    PRebuild(std::move(tasks));
    SendEvent(TM_Shuffled, nullptr);
}

CGameTask* CTaskManager::PFindTask(const std::string& name, const bool log) const
{
    if (CGameTask* const task = PFirstNamed(name, nullptr))
        return task;
    // Exists passes false, so probing for a name logs nothing.
    if (log)
        vorn::LogLine("qe::CTaskManager::PFindTask(). Task " + name + " not found!");
    return nullptr;
}

CGameTask* CTaskManager::PFindTaskWithTag(const std::string& name, const std::string& tag) const
{
    return PFirstNamed(name, &tag);
}

CGameTask* CTaskManager::GetTaskByNum(const int32_t index) const
{
    // A negative index is out of range too.
    if (static_cast<uint32_t>(index) >= m_live)
    {
        vorn::LogLine("qe::CTaskManager::GetTaskByNum(). Task with num " + std::to_string(index) +
                      " not exists!");
        return nullptr;
    }
    return m_slots[PSlotAt(static_cast<size_t>(index))].get();
}

bool CTaskManager::IsAllCompleted() const
{
    bool all = true;
    // Once all is false the && skips IsCompleted, but every task is still visited.
    PForEach([&](const CGameTask& task) { all = all && task.IsCompleted(); });
    return all;
}

bool CTaskManager::IsCompletedWithTag(const std::string& tag) const
{
    bool all = true;
    // A task with another tag counts as done, so only the tasks that carry the tag decide the
    // result.
    PForEach([&](const CGameTask& task) { all = all && (task.GetTag() != tag || task.IsCompleted()); });
    return all;
}

int32_t CTaskManager::GetCompletedCount() const
{
    int32_t count = 0;
    PForEach([&](const CGameTask& task) { count += task.IsCompleted() ? 1 : 0; });
    return count;
}

int CTaskManager::OnTaskEvent(CGameTask* const task, const int32_t code, void* data)
{
    switch (code)
    {
    case CGameTask::TASK_CounterChanged:
        SendEvent(TM_CounterChanged, task);
        break;
    case CGameTask::TASK_Completed:
        SendEvent(TM_Completed, task);
        break;
    case CGameTask::TASK_RowText:
        // Unlike the other cases, this one passes on the event's data pointer rather than the
        // task.
        SendEvent(TM_RowText, data);
        break;
    case CGameTask::TASK_Replaced:
        // The task has a new name: found under it from now on.
        if (const auto place = m_places.find(task); place != m_places.end())
        {
            // The slot is read before PUnindex erases the place, so the task keeps its list place
            // and only moves to its new name's key.
            const size_t slot = place->second.slot;
            PUnindex(task);
            PIndex(task, slot);
        }
        SendEvent(TM_Replaced, task);
        break;
    default:
        break;
    }
    return 0;
}

void CTaskManager::Serialize(vorn::aSerialize::aSerializeUnit& unit, uint8_t /*version*/)
{
    using vorn::aSerialize::aSerializeUnit;
    if (unit.GetMode() == aSerializeUnit::ModeWrite)
    {
        // The count is of live tasks, and the tasks follow in list order with no gaps.
        uint32_t count = static_cast<uint32_t>(m_live);
        unit.SerializeSize(count);
        PForEach([&](CGameTask& task) { unit.SerializeChild(task); });
        return;
    }
    if (unit.GetMode() != aSerializeUnit::ModeRead)
        return;
    uint32_t count = 0;
    unit.SerializeSize(count);
    // Each task is a child of its own: a count past the children left is refused
    // before anything is made.
    unit.CheckChildCount(count);
    // Every task is read into loaded before the current list is touched.
    std::vector<TaskPtr> loaded;
    for (uint32_t i = 0; i < count; ++i)
    {
        auto task = std::make_unique<CGameTask>();
        unit.SerializeChild(*task);
        loaded.push_back(std::move(task));
    }
    // PClear sends the cleared event only if the old list had tasks. PAppend skips the name check,
    // so duplicate names from a save are kept.
    PClear();
    for (TaskPtr& task : loaded)
        PAppend(std::move(task));
}

void CTaskManager::RegisterLuaClass(lua_State* L)
{
    LuaObjectClass cls(L, "CTaskManager", LuaIndexStyle::Table);
    // Methods are bound only when the class is new, so a repeat call binds nothing.
    if (!cls.IsNew())
        return;
    cls.Method("ClearAll", &CTaskManager::ClearAll)
        .Method("ClearCompleted", &CTaskManager::ClearCompleted)
        .Method("AddSingle", &CTaskManager::AddSingle)
        .Method("AddSingleWithTag", &CTaskManager::AddSingleWithTag)
        .Method("AddGroup", &CTaskManager::AddGroup)
        .Method("AddGroupWithTag", &CTaskManager::AddGroupWithTag)
        .Method("Shuffle", &CTaskManager::Shuffle)
        .Method("Erase", &CTaskManager::Erase)
        .Method("Exists", &CTaskManager::Exists)
        .Method("GetTask", &CTaskManager::GetTask)
        .Method("GetCount", &CTaskManager::GetCount)
        .Method("GetTaskByNum", &CTaskManager::GetTaskByNum)
        .Method("IsAllCompleted", &CTaskManager::IsAllCompleted)
        .Method("IsCompletedWithTag", &CTaskManager::IsCompletedWithTag)
        .Method("GetCompletedCount", &CTaskManager::GetCompletedCount);
}

void CTaskManager::GetMetaTable(lua_State* L)
{
    RegisterLuaClass(L);
}

} // namespace qe
