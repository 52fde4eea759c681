#include "game/app/CHintSystem.h"

#include "engine/core/serialize/aSerializeUnit.h"
#include "quest/world/CRoomBase.h"

using vorn::aVector2;
using vorn::aFileSystem::aPath;
using vorn::aSerialize::aSerializeUnit;

void HintArrow::Start(const aVector2&, const aVector2&, bool, const float*, const aVector2&) {}
void HintArrow::Update(float) {}
void HintArrow::Render(const aVector2&) {}

CHintSystem::CHintSystem() = default;

CHintSystem::CHintSystem(const CHintSystem& other)
    : qe::CLuaScriptable(other), vorn::aSingleton<CHintSystem>(), m_arrowData(other.m_arrowData),
      m_rooms(other.m_rooms), m_map(other.m_map), m_items(other.m_items)
{
}

CHintSystem::~CHintSystem() = default;

void CHintSystem::Load(const aPath&) {}
bool CHintSystem::LoadArrowData(const aPath&) { return false; }
void CHintSystem::UpdateArrows(float) {}
void CHintSystem::RenderArrows(const aVector2&) {}

int32_t CHintSystem::ShowHint(qe::CRoomBase*, std::string& name)
{
    name.clear();
    return RESULT_NONE;
}

void CHintSystem::MarkItemTaken(const std::string&, const std::string&) {}
void CHintSystem::OnClickItem(const std::string&, const std::string&) {}
void CHintSystem::OnUseItem(const std::string&, const std::string&, const std::string&) {}
void CHintSystem::OnStoreEvent(const std::string&) {}
void CHintSystem::Cheat(const std::string&) {}
void CHintSystem::Serialize(aSerializeUnit&) {}

void CHintSystem::AddArrow(const aVector2&, const aVector2&, bool, const std::string&, const std::string&) {}
int32_t CHintSystem::SelectLowRangeItem(qe::CRoomBase&, std::string& name)
{
    name.clear();
    return RESULT_NONE;
}

void CHintSystem::RegisterLuaClass(lua_State* L)
{
    qe::LuaObjectClass cls(L, "CHintSystem", qe::LuaIndexStyle::Table);
    if (!cls.IsNew())
        return;
    cls.Method("Cheat", &CHintSystem::Cheat);
}

void CHintSystem::GetMetaTable(lua_State* L)
{
    RegisterLuaClass(L);
}
