#include "quest/objects/CTaskManager.h"

#include "engine/core/ILog.h"
#include "engine/core/aRandom.h"
#include "engine/core/serialize/aSerializeUnit.h"

#include <algorithm>
#include <utility>

namespace qe
{

CTaskManager::~CTaskManager() = default;

void CTaskManager::PAppend(TaskPtr task)
{
    CGameTask* const added = task.get();
    m_tasks.push_back(std::move(task));
    aEventSender<CGameTask>::Connect(added, this, &CTaskManager::OnTaskEvent);
}

bool CTaskManager::PAddNew(const char* const function, TaskPtr task)
{
    if (Exists(task->GetName()))
    {
        vorn::LogLine(std::string(function) + "(). Task " + task->GetName() + " already exists!");
        return false;
    }
    CGameTask* const added = task.get();
    PAppend(std::move(task));
    SendEvent(TM_Added, added);
    return true;
}

bool CTaskManager::AddSingleWithTag(const std::string& name, const std::string& tag)
{
    return PAddNew("qe::CTaskManager::AddSingleWithTag", std::make_unique<CGameTask>(name, tag));
}

bool CTaskManager::AddGroupWithTag(const std::string& name, const int32_t total, const std::string& tag)
{
    return PAddNew("qe::CTaskManager::AddGroupWithTag",
                   std::make_unique<CGameTask>(name, tag, static_cast<uint16_t>(total)));
}

void CTaskManager::PRemoveAt(const size_t index)
{
    TaskPtr task = std::move(m_tasks[index]);
    m_tasks.erase(m_tasks.begin() + static_cast<std::ptrdiff_t>(index));
    SendEvent(TM_Removing, task.get());
}

bool CTaskManager::Erase(const std::string& name)
{
    for (size_t i = 0; i < m_tasks.size(); ++i)
    {
        if (m_tasks[i]->GetName() == name)
        {
            PRemoveAt(i);
            return true;
        }
    }
    vorn::LogLine("qe::CTaskManager::Erase(). Task " + name + " not found!");
    return false;
}

bool CTaskManager::EraseAt(const int32_t index)
{
    if (static_cast<uint32_t>(index) >= m_tasks.size())
    {
        vorn::LogLine("qe::CTaskManager::EraseAt(). Index " + std::to_string(index) + " is out of the list!");
        return false;
    }
    PRemoveAt(static_cast<size_t>(index));
    return true;
}

int32_t CTaskManager::EraseWhere(const std::function<bool(const CGameTask&)>& drop)
{
    std::deque<TaskPtr> kept;
    std::deque<TaskPtr> erased;
    for (TaskPtr& task : m_tasks)
        (drop(*task) ? erased : kept).push_back(std::move(task));
    m_tasks = std::move(kept);
    for (const TaskPtr& task : erased)
        SendEvent(TM_Removing, task.get());
    return static_cast<int32_t>(erased.size());
}

void CTaskManager::PClear()
{
    if (m_tasks.empty())
        return;
    // Destroyed before the event, so listeners see the empty list.
    std::deque<TaskPtr>().swap(m_tasks);
    SendEvent(TM_Cleared, nullptr);
}

void CTaskManager::ClearAll()
{
    PClear();
}

void CTaskManager::ClearCompleted()
{
    // A listener of the removal may change the list: the bound is read again each step.
    size_t i = 0;
    while (i < m_tasks.size())
    {
        if (m_tasks[i]->IsCompleted())
            PRemoveAt(i);
        else
            ++i;
    }
}

void CTaskManager::Shuffle()
{
    const size_t count = m_tasks.size();
    for (size_t k = 0; k + 1 < count; ++k)
    {
        const size_t other = k + 1 + static_cast<size_t>(vorn::Random()) % (count - 1 - k);
        std::swap(m_tasks[k], m_tasks[other]);
    }
    SendEvent(TM_Shuffled, nullptr);
}

CGameTask* CTaskManager::PFindTask(const std::string& name, const bool log) const
{
    for (const TaskPtr& task : m_tasks)
    {
        if (task->GetName() == name)
            return task.get();
    }
    if (log)
        vorn::LogLine("qe::CTaskManager::PFindTask(). Task " + name + " not found!");
    return nullptr;
}

CGameTask* CTaskManager::PFindTaskWithTag(const std::string& name, const std::string& tag) const
{
    for (const TaskPtr& task : m_tasks)
    {
        if (task->GetName() == name && task->GetTag() == tag)
            return task.get();
    }
    return nullptr;
}

CGameTask* CTaskManager::GetTaskByNum(const int32_t index) const
{
    // A negative index is out of range too.
    if (static_cast<uint32_t>(index) >= m_tasks.size())
    {
        vorn::LogLine("qe::CTaskManager::GetTaskByNum(). Task with num " + std::to_string(index) +
                      " not exists!");
        return nullptr;
    }
    return m_tasks[static_cast<size_t>(index)].get();
}

bool CTaskManager::IsAllCompleted() const
{
    return std::all_of(m_tasks.begin(), m_tasks.end(),
                       [](const TaskPtr& task) { return task->IsCompleted(); });
}

bool CTaskManager::IsCompletedWithTag(const std::string& tag) const
{
    return std::all_of(m_tasks.begin(), m_tasks.end(),
                       [&](const TaskPtr& task) { return task->GetTag() != tag || task->IsCompleted(); });
}

int32_t CTaskManager::GetCompletedCount() const
{
    return static_cast<int32_t>(std::count_if(m_tasks.begin(), m_tasks.end(),
                                              [](const TaskPtr& task) { return task->IsCompleted(); }));
}

int CTaskManager::OnTaskEvent(CGameTask* const task, const int32_t code, void* /*data*/)
{
    switch (code)
    {
    case CGameTask::TASK_CounterChanged:
        SendEvent(TM_CounterChanged, task);
        break;
    case CGameTask::TASK_Completed:
        SendEvent(TM_Completed, task);
        break;
    case CGameTask::TASK_Replaced:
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
        uint32_t count = static_cast<uint32_t>(m_tasks.size());
        unit.SerializeSize(count);
        for (const TaskPtr& task : m_tasks)
            unit.SerializeChild(*task);
        return;
    }
    if (unit.GetMode() != aSerializeUnit::ModeRead)
        return;
    uint32_t count = 0;
    unit.SerializeSize(count);
    // Each task is a child of its own: a count past the children left is refused
    // before anything is made.
    unit.CheckChildCount(count);
    std::deque<TaskPtr> loaded;
    for (uint32_t i = 0; i < count; ++i)
    {
        auto task = std::make_unique<CGameTask>();
        unit.SerializeChild(*task);
        loaded.push_back(std::move(task));
    }
    PClear();
    for (TaskPtr& task : loaded)
        PAppend(std::move(task));
}

void CTaskManager::RegisterLuaClass(lua_State* L)
{
    LuaObjectClass cls(L, "CTaskManager", LuaIndexStyle::Table);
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
