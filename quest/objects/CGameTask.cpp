/*
 * Keeps a room task's counter, completion and in-place replacement, and sends each change as an
 * event to the task's listeners. Scripts reach IncCounter and MarkCompleted through wrappers that
 * first use the TASK_RowText query to learn how many characters the rows will lay out, charge the
 * script for them, and only then make the change. Replacement checks name and tag against the same
 * length limit, resets the counter and sends TASK_Replaced. Serialize moves the four fields in one
 * fixed order for both reading and writing.
 */
#include "quest/objects/CGameTask.h"

#include "engine/core/ILog.h"
#include "engine/core/TextUtils.h"
#include "engine/core/serialize/SerializeStrings.h"
#include "engine/core/serialize/SerializeValues.h"
#include "engine/core/serialize/aSerializeUnit.h"
#include "quest/script/CDialogBase.h"

namespace qe
{

CGameTask::CGameTask(const std::string& name, const std::string& tag) : m_name(name), m_tag(tag) {}

CGameTask::CGameTask(const std::string& name, const std::string& tag, const uint16_t total)
    : m_name(name), m_tag(tag), m_total(total)
{
}

void CGameTask::PLogError(const char* const text) const
{
    // Only IncCounter calls this, hence the fixed function name in the line.
    vorn::LogLine("qe::CGameTask::IncCounter(). Task " + m_name + ", " + text);
}

bool CGameTask::IncCounter()
{
    // A single task has no counter to raise; MarkCompleted is its only way to completion.
    if (IsSingle())
    {
        PLogError("error, this is single!");
        return false;
    }
    if (IsCompleted())
    {
        PLogError("error, already completed!");
        return false;
    }
    // This cannot wrap: the counter is below the total here, and the total is at most 65535.
    ++m_counter;
    SendEvent(TASK_CounterChanged, nullptr);
    // Example: with total 3 and counter 2, the counter becomes 3 and TASK_CounterChanged goes out
    // before TASK_Completed.
    if (IsCompleted())
        SendEvent(TASK_Completed, nullptr);
    return true;
}

void CGameTask::MarkCompleted()
{
    if (IsCompleted())
        return;
    // A group task jumps straight to its total without any TASK_CounterChanged event.
    m_counter = PCompletedCounter();
    SendEvent(TASK_Completed, nullptr);
}

double CGameTask::GetRowTextCharacters(const uint16_t counter)
{
    RowTextQuery query;
    query.task = this;
    query.counter = counter;
    // Each listener adds its own characters; with no listeners the answer is 0.
    SendEvent(TASK_RowText, &query);
    return query.characters;
}

namespace
{

// A script's change of the counter: each row showing the task lays out the
// wording of its new count (twice when the task completes: the count, then the
// completion), paid for before the change.
int LuaIncCounter(CGameTask& self, lua_State* L)
{
    if (self.IsGroup() && !self.IsCompleted())
    {
        // The cast is needed because the sum is promoted to int; the counter is below the total
        // here, so it never wraps.
        const auto next = static_cast<uint16_t>(self.GetCurrCounter() + 1);
        // Example: with total 5 and counter 4, next is 5, so the wording is charged twice.
        const double times = next >= self.GetMaxCount() ? 2.0 : 1.0;
        LuaChargeTextLayout(L, times * self.GetRowTextCharacters(next), 0.0, "CGameTask:IncCounter");
    }
    lua_pushboolean(L, self.IncCounter() ? 1 : 0);
    return 1;
}

int LuaMarkCompleted(CGameTask& self, lua_State* L)
{
    if (!self.IsCompleted())
        LuaChargeTextLayout(L, self.GetRowTextCharacters(self.IsSingle() ? 1 : self.GetMaxCount()), 0.0,
                            "CGameTask:MarkCompleted");
    self.MarkCompleted();
    return 0;
}

} // namespace

bool CGameTask::AcceptsName(const std::string& name, const std::string& tag, const char* const function)
{
    if (name.size() <= kMostNameBytes && tag.size() <= kMostNameBytes)
        return true;
    // Only the first 64 bytes of the name go into the log line. The line names the name when it is
    // too long, otherwise the tag.
    vorn::LogLine(std::string(function) + "(). Task " + vorn::QuoteString(name.substr(0, 64)) + " refused: its " +
                  (name.size() > kMostNameBytes ? "name of " + std::to_string(name.size())
                                                : "tag of " + std::to_string(tag.size())) +
                  " bytes is longer than the " + std::to_string(kMostNameBytes) + " a task's may be.");
    return false;
}

void CGameTask::PReplace(const std::string& name, const std::string& tag, const uint16_t total)
{
    // A refused replacement leaves the task as it was and sends no event.
    if (!AcceptsName(name, tag, "qe::CGameTask::Replace"))
        return;
    m_name = name;
    m_tag = tag;
    m_total = total;
    m_counter = 0;
    SendEvent(TASK_Replaced, this);
}

void CGameTask::ReplaceBySingle(const std::string& name)
{
    PReplace(name, std::string(), 0);
}

void CGameTask::ReplaceBySingleWithTag(const std::string& name, const std::string& tag)
{
    PReplace(name, tag, 0);
}

void CGameTask::ReplaceByGroup(const std::string& name, const int32_t total)
{
    // The cast keeps the low 16 bits: 65536 becomes 0, which makes a single task, and 70000
    // becomes 4464.
    PReplace(name, std::string(), static_cast<uint16_t>(total));
}

void CGameTask::ReplaceByGroupWithTag(const std::string& name, const int32_t total, const std::string& tag)
{
    PReplace(name, tag, static_cast<uint16_t>(total));
}

void CGameTask::Serialize(vorn::aSerialize::aSerializeUnit& unit, uint8_t /*version*/)
{
    using namespace vorn::aSerialize;
    SerializeString(unit, m_name);
    SerializeString(unit, m_tag);
    // Reading follows the same order, and the version is not consulted.
    SerializeInteger(unit, m_total);
    SerializeInteger(unit, m_counter);
}

void CGameTask::RegisterLuaClass(lua_State* L)
{
    LuaObjectClass cls(L, "CGameTask", LuaIndexStyle::Table);
    // Methods are bound only the first time the class is made in a given state.
    if (!cls.IsNew())
        return;
    cls.Method("GetName", &CGameTask::GetName)
        .Method("GetTag", &CGameTask::GetTag)
        .Method("IsSingle", &CGameTask::IsSingle)
        .Method("IsGroup", &CGameTask::IsGroup)
        .Method("GetMaxCount", &CGameTask::GetMaxCount)
        .Method("GetCurrCounter", &CGameTask::GetCurrCounter)
        .Method("IncCounter", &LuaIncCounter)
        .Method("IsCompleted", &CGameTask::IsCompleted)
        .Method("MarkCompleted", &LuaMarkCompleted)
        .Method("ReplaceBySingle", &CGameTask::ReplaceBySingle)
        .Method("ReplaceBySingleWithTag", &CGameTask::ReplaceBySingleWithTag)
        .Method("ReplaceByGroup", &CGameTask::ReplaceByGroup)
        .Method("ReplaceByGroupWithTag", &CGameTask::ReplaceByGroupWithTag);
}

void CGameTask::GetMetaTable(lua_State* L)
{
    RegisterLuaClass(L);
}

} // namespace qe
