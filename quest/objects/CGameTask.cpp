#include "quest/objects/CGameTask.h"

#include "engine/core/ILog.h"
#include "engine/core/serialize/SerializeStrings.h"
#include "engine/core/serialize/SerializeValues.h"
#include "engine/core/serialize/aSerializeUnit.h"

namespace qe
{

CGameTask::CGameTask(const std::string& name, const std::string& tag) : m_name(name), m_tag(tag) {}

CGameTask::CGameTask(const std::string& name, const std::string& tag, const uint16_t total)
    : m_name(name), m_tag(tag), m_total(total)
{
}

CGameTask::~CGameTask()
{
    for (CLuaScriptable** const box : m_scriptBoxes)
        *box = nullptr;
}

void LuaPushCGameTask(lua_State* L, CGameTask* const task)
{
    if (task == nullptr)
    {
        lua_pushnil(L);
        return;
    }
    task->m_scriptBoxes.insert(LuaPushObjectBox(L, task));
}

int CGameTask::LuaReleaseBox(lua_State* L)
{
    if (lua_type(L, 1) != LUA_TUSERDATA || lua_objlen(L, 1) != sizeof(CLuaScriptable*) ||
        !lua_getmetatable(L, 1))
        return 0;
    const bool ours = lua_rawequal(L, -1, lua_upvalueindex(1)) != 0;
    lua_pop(L, 1);
    if (!ours)
        return 0;
    auto* const box = static_cast<CLuaScriptable**>(lua_touserdata(L, 1));
    if (*box != nullptr)
        static_cast<CGameTask*>(*box)->m_scriptBoxes.erase(box);
    *box = nullptr;
    return 0;
}

void CGameTask::PLogError(const char* const text) const
{
    vorn::LogLine("qe::CGameTask::IncCounter(). Task " + m_name + ", " + text);
}

bool CGameTask::IncCounter()
{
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
    ++m_counter;
    SendEvent(TASK_CounterChanged, nullptr);
    if (IsCompleted())
        SendEvent(TASK_Completed, nullptr);
    return true;
}

void CGameTask::MarkCompleted()
{
    if (IsCompleted())
        return;
    m_counter = PCompletedCounter();
    SendEvent(TASK_Completed, nullptr);
}

void CGameTask::PReplace(const std::string& name, const std::string& tag, const uint16_t total)
{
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
    SerializeInteger(unit, m_total);
    SerializeInteger(unit, m_counter);
}

void CGameTask::RegisterLuaClass(lua_State* L)
{
    LuaObjectClass cls(L, "CGameTask", LuaIndexStyle::Table);
    if (!cls.IsNew())
        return;
    cls.Method("GetName", &CGameTask::GetName)
        .Method("GetTag", &CGameTask::GetTag)
        .Method("IsSingle", &CGameTask::IsSingle)
        .Method("IsGroup", &CGameTask::IsGroup)
        .Method("GetMaxCount", &CGameTask::GetMaxCount)
        .Method("GetCurrCounter", &CGameTask::GetCurrCounter)
        .Method("IncCounter", &CGameTask::IncCounter)
        .Method("IsCompleted", &CGameTask::IsCompleted)
        .Method("MarkCompleted", &CGameTask::MarkCompleted)
        .Method("ReplaceBySingle", &CGameTask::ReplaceBySingle)
        .Method("ReplaceBySingleWithTag", &CGameTask::ReplaceBySingleWithTag)
        .Method("ReplaceByGroup", &CGameTask::ReplaceByGroup)
        .Method("ReplaceByGroupWithTag", &CGameTask::ReplaceByGroupWithTag);
    lua_pushvalue(L, cls.Index());
    lua_pushcclosure(L, &CGameTask::LuaReleaseBox, 1);
    lua_setfield(L, cls.Index(), "__gc");
}

void CGameTask::GetMetaTable(lua_State* L)
{
    RegisterLuaClass(L);
}

} // namespace qe
