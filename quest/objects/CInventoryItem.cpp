#include "quest/objects/CInventoryItem.h"

#include "engine/core/ILog.h"
#include "engine/core/serialize/SerializeStrings.h"
#include "engine/core/serialize/SerializeValues.h"
#include "engine/core/serialize/aSerializeException.h"
#include "engine/core/serialize/aSerializeUnit.h"
#include "quest/objects/CLogicItem.h"

namespace qe
{

using vorn::aSerialize::aSerializeException;
using vorn::aSerialize::aSerializeUnit;

namespace
{

// A shared picture in its archive form: the count of its holders, 0 for none,
// then its kind, name and section. Items have no pictures yet, so one is written
// as none, and a stored one cannot be made.
void PSerializeNoPicture(aSerializeUnit& unit)
{
    uint32_t holders = 0;
    unit.SerializeSize(holders);
    if (holders != 0)
        throw aSerializeException(aSerializeException::CreateFailed, L"visual object");
}

} // namespace

CInventoryItem::CInventoryItem(const CLogicItem* const basedOnItem)
{
    Create(basedOnItem, 0);
}

bool CInventoryItem::Create(const CLogicItem* const basedOnItem, const int32_t /*setSize*/)
{
    if (basedOnItem == nullptr)
    {
        vorn::LogLine("qe::CInventoryItem::Create(). Invalid call, parameter 'basedOnItem' is NULL!");
        return false;
    }
    m_name = basedOnItem->GetName();
    m_textId = basedOnItem->GetTaskTextId();
    m_ISpy = basedOnItem->IsISpyItem();
    // No logic item has a picture before the visual objects exist.
    vorn::LogLine("qe::CInventoryItem::Create(). Nor exists visualize object in logic item!");
    return false;
}

vorn::Point CInventoryItem::GetCursorHotSpot() const
{
    return vorn::Point();
}

void CInventoryItem::Update(float /*dt*/) {}

void CInventoryItem::Render(float /*alpha*/, const vorn::aVector2* /*offset*/,
                            const vorn::aVector2* /*scale*/)
{
}

void CInventoryItem::Serialize(aSerializeUnit& unit, uint8_t /*version*/)
{
    using namespace vorn::aSerialize;
    SerializeString(unit, m_name);
    SerializeString(unit, m_textId);
    SerializeInteger(unit, m_kind);
    PSerializeNoPicture(unit);
    // The cursor picture is the icon itself.
    bool samePicture = true;
    SerializeBool(unit, samePicture);
    if (!samePicture)
        PSerializeNoPicture(unit);
    SerializeInteger(unit, m_setSize);
    SerializeInteger(unit, m_counter);
    SerializeBool(unit, m_ISpy);
}

void CInventoryItem::RegisterLuaClass(lua_State* L)
{
    // The script class keeps its historic spelling.
    LuaObjectClass cls(L, "CInventroryItem", LuaIndexStyle::Table);
    if (!cls.IsNew())
        return;
    cls.Method("GetName", &CInventoryItem::GetName);
}

void CInventoryItem::GetMetaTable(lua_State* L)
{
    RegisterLuaClass(L);
}

} // namespace qe
