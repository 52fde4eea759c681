#include "game/app/CHintAnimManager.h"

#include "engine/core/serialize/aSerializeUnit.h"

using vorn::aSerialize::aSerializeUnit;

int32_t CHintAnimManager::ShowNextHint()
{
    return ANSWER_NOTHING;
}

void CHintAnimManager::ShowHint(const std::string&) {}
void CHintAnimManager::OnItemClick(int32_t, qe::CLogicItem*) {}
void CHintAnimManager::StopItemHint(const std::string&) {}
void CHintAnimManager::StopAll() {}
void CHintAnimManager::Update() {}
void CHintAnimManager::Render() {}

void CHintAnimManager::Serialize(aSerializeUnit& unit)
{
    if (unit.GetMode() == aSerializeUnit::ModeRead)
        m_queue.clear();
}

void CHintAnimManager::PFillQueue() {}

void CHintAnimManager::RegisterLuaClass(lua_State* L)
{
    qe::LuaObjectClass cls(L, "CHintManager", qe::LuaIndexStyle::Table);
    if (!cls.IsNew())
        return;
    cls.Method("Show", &CHintAnimManager::ShowHint);
}

void CHintAnimManager::GetMetaTable(lua_State* L)
{
    RegisterLuaClass(L);
}
