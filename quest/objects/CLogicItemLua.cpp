// The script class "CItem": the item's operations under the same names, every
// argument type-checked strictly, items handed over as new values, nil for none.
#include "quest/objects/CItemEffectManager.h"
#include "quest/objects/CLogicItem.h"
#include "quest/objects/CLogicItemManager.h"
#include "quest/script/CDialogBase.h"

namespace qe
{

namespace
{

// Operations whose item result would be a script-visible extra: scripts get none.
void LuaAddSlaveItem(CLogicItem& self, CLogicItem* const item, const int32_t mask)
{
    // AddSlaveItem's answer is dropped, so a refused link (the item itself, or one that already
    // controls this one) shows in the log only, and the script gets no value back.
    self.AddSlaveItem(item, mask);
}

void LuaSetOwnerItem(CLogicItem& self, CLogicItem* const item)
{
    // The relation is set as given; SetOwnerItem returns nothing, so the script call has no result
    // either.
    self.SetOwnerItem(item);
}

// Each of the item's pictures checks the text it shows, then lays the new one
// out and sums it: each step is paid for, for all pictures, before it runs, so
// a refusal leaves every picture as it was.
void LuaSetTextId(CLogicItem& self, const std::string& id, lua_State* L)
{
    // The compare cost is charged first and under the script method's name, so a refused charge
    // stops the call before any layout is measured or any picture changes.
    LuaChargeTextCompare(L, self.GetTextIdCompare(id), "CItem:SetTextId");
    // The layout work is measured over all of the item's pictures without changing any of them, so
    // the second charge can still refuse with nothing done.
    const CVizObject::TextIdWork work = self.GetTextIdWork(id);
    // Both counts are widened to double for the charge, the number of pictures laid out and the
    // number summed, as GetTextIdWork reported them.
    LuaChargeTextLayout(L, static_cast<double>(work.laidOut), static_cast<double>(work.summed), "CItem:SetTextId");
    // Only reached after both charges went through; the checked setter skips the work
    // GetTextIdWork has already measured.
    self.SetCheckedTextId(id);
}

// The read-only property "effects": the item's effect manager.
int LuaGetEffects(lua_State* L)
{
    // The closure built in RegisterLuaClass carries nil as its first upvalue and the class table
    // as its second, and the item is resolved with the help of that second one.
    auto* const self = static_cast<CLogicItem*>(LuaGetSelf(L, lua_upvalueindex(2)));
    // The manager stays owned by the item, and it is null until Load or Create has run.
    LuaPushObject(L, self->GetEffectManager());
    return 1;
}

void LuaMoveItemAfter(CLogicItemManager& self, CLogicItem* const item, CLogicItem* const after,
                      const bool slaves)
{
    self.MoveItemAfter(item, after, slaves);
}

void LuaMoveItemBefore(CLogicItemManager& self, CLogicItem* const item, CLogicItem* const before,
                       const bool slaves)
{
    self.MoveItemBefore(item, before, slaves);
}

} // namespace

void CLogicItemManager::RegisterLuaClass(lua_State* L)
{
    // Registration runs once per Lua state: when the class already exists, IsNew is false and
    // nothing is added again.
    LuaObjectClass cls(L, "CLogicItemManager", LuaIndexStyle::Table);
    if (!cls.IsNew())
        return;
    // Most entries bind the manager's members directly; the two relative moves go through the
    // wrappers above, which take the slaves flag as a third argument.
    cls.Method("CloneItem", &CLogicItemManager::CloneItem)
        .Method("CloneItemWithAutoName", &CLogicItemManager::CloneItemWithAutoName)
        .Method("GetItem", &CLogicItemManager::GetItem)
        .Method("IsItemExisting", &CLogicItemManager::IsItemExisting)
        .Method("GetItemCount", &CLogicItemManager::GetItemCount)
        .Method("GetItemByNum", &CLogicItemManager::GetItemByNum)
        .Method("GetFirstItem", &CLogicItemManager::GetFirstItem)
        .Method("GetLastItem", &CLogicItemManager::GetLastItem)
        .Method("GetBackground", &CLogicItemManager::GetBackground)
        .Method("GetForegroundEffects", &CLogicItemManager::GetForegroundEffects)
        .Method("MoveItemAfter", &LuaMoveItemAfter)
        .Method("MoveItemBefore", &LuaMoveItemBefore)
        .Method("MoveItemToFront", &CLogicItemManager::MoveItemToFront)
        .Method("MoveItemToBack", &CLogicItemManager::MoveItemToBack);
}

void CLogicItemManager::GetMetaTable(lua_State* L)
{
    RegisterLuaClass(L);
}

void CLogicItem::RegisterLuaClass(lua_State* L)
{
    // Built only on the first call for a state; later calls find the class and skip the whole
    // block, the "effects" property included.
    LuaObjectClass cls(L, "CItem", LuaIndexStyle::Chained);
    if (cls.IsNew())
    {
        // Each entry binds a member under the same script name. The Control constants let scripts
        // build the masks that AddSlaveItem takes as a sum of bits, for example CONTROL_Position +
        // CONTROL_Zoom = 4 + 8 = 12.
        cls.Method("GetName", &CLogicItem::GetName)
            .Method("IsShadowItem", &CLogicItem::IsShadowItem)
            .Method("IsISpyItem", &CLogicItem::IsISpyItem)
            .Method("GetISpyGroup", &CLogicItem::GetISpyGroup)
            .Method("GetDiffLevel", &CLogicItem::GetDiffLevel)
            .Method("SetOwnerItem", &LuaSetOwnerItem)
            .Method("GetOwnerItem", &CLogicItem::GetOwnerItem)
            .Method("AddSlaveItem", &LuaAddSlaveItem)
            .Method("DelSlaveItem", &CLogicItem::DelSlaveItem)
            .Method("DelAllSlaves", &CLogicItem::DelAllSlaves)
            .Method("GetSlaveCount", &CLogicItem::GetSlaveCount)
            .Method("GetSlaveByNum", &CLogicItem::GetSlaveByNum)
            .Method("GetSlaveOwnerControl", &CLogicItem::GetSlaveOwnerControl)
            .Method("EnableSlavesControl", &CLogicItem::EnableSlavesControl)
            .Method("IsSlavesControlEnabled", &CLogicItem::IsSlavesControlEnabled)
            .Method("IsVisible", &CLogicItem::IsVisible)
            .Method("SetVisible", &CLogicItem::SetVisible)
            .Method("Show", &CLogicItem::Show)
            .Method("Hide", &CLogicItem::Hide)
            .Method("IsEnabled", &CLogicItem::IsEnabled)
            .Method("SetEnabled", &CLogicItem::SetEnabled)
            .Method("Enable", &CLogicItem::Enable)
            .Method("Disable", &CLogicItem::Disable)
            .Method("GetPosition", &CLogicItem::GetPosition)
            .Method("SetPosition", &CLogicItem::SetPosition)
            .Method("GetZoom", &CLogicItem::GetZoom)
            .Method("SetZoom", &CLogicItem::SetZoom)
            .Method("GetColor", &CLogicItem::GetColor)
            .Method("SetColor", &CLogicItem::SetColor)
            .Method("GetRotateAngle", &CLogicItem::GetRotateAngle)
            .Method("SetRotateAngle", &CLogicItem::SetRotateAngle)
            .Method("GetRotCenter", &CLogicItem::GetRotCenter)
            .Method("SetRotCenter", &CLogicItem::SetRotCenter)
            .Method("GetFlipMode", &CLogicItem::GetFlipMode)
            .Method("SetFlipMode", &CLogicItem::SetFlipMode)
            .Method("GetBlendMode", &CLogicItem::GetBlendMode)
            .Method("SetBlendMode", &CLogicItem::SetBlendMode)
            .Method("IsClickable", &CLogicItem::IsClickable)
            .Method("SetClickable", &CLogicItem::SetClickable)
            .Method("GetCursorForNormal", &CLogicItem::GetCursorForNormal)
            .Method("SetCursorForNormal", &CLogicItem::SetCursorForNormal)
            .Method("GetCursorForDisabled", &CLogicItem::GetCursorForDisabled)
            .Method("SetCursorForDisabled", &CLogicItem::SetCursorForDisabled)
            .Method("GetNoZoomSize", &CLogicItem::GetNoZoomSize)
            .Method("GetWidth", &CLogicItem::GetWidth)
            .Method("GetHeight", &CLogicItem::GetHeight)
            .Method("GetRect", &CLogicItem::GetRect)
            .Method("GetTag", &CLogicItem::GetTag)
            .Method("SetTag", &CLogicItem::SetTag)
            .Method("SetTextId", &LuaSetTextId)
            .Method("IsAnimatedObject", &CLogicItem::IsAnimatedObject)
            .Method("PlayAnimation", &CLogicItem::PlayAnimation)
            .Method("IsAnimPlaying", &CLogicItem::IsAnimPlaying)
            .Method("SetAnimPause", &CLogicItem::SetAnimPause)
            .Method("IsAnimPaused", &CLogicItem::IsAnimPaused)
            .Const("CONTROL_All", CONTROL_All)
            .Const("CONTROL_Visible", CONTROL_Visible)
            .Const("CONTROL_Enabled", CONTROL_Enabled)
            .Const("CONTROL_Position", CONTROL_Position)
            .Const("CONTROL_Zoom", CONTROL_Zoom)
            .Const("CONTROL_ZoomCenter", CONTROL_ZoomCenter)
            .Const("CONTROL_Color", CONTROL_Color)
            .Const("CONTROL_RotAngle", CONTROL_RotAngle)
            .Const("CONTROL_RotCenter", CONTROL_RotCenter)
            .Const("CONTROL_FlipMode", CONTROL_FlipMode)
            .Const("CONTROL_BlendMode", CONTROL_BlendMode)
            .Const("CONTROL_Animations", CONTROL_Animations);
        // Two upvalues for the getter: the first is left nil, and the second is the class table
        // that LuaGetEffects reads.
        lua_pushnil(L);
        lua_pushvalue(L, cls.Index());
        lua_pushcclosure(L, &LuaGetEffects, 2);
        LuaSetPropertyFunction(L, cls.Index(), "effects", 1);
    }
}

void CLogicItem::GetMetaTable(lua_State* L)
{
    // Registers the class on its first call; every later call does nothing.
    RegisterLuaClass(L);
}

void LuaPushCItem(lua_State* L, CLogicItem* const item)
{
    // Wraps the pointer in a fresh script value each time, so two pushes of the same item give two
    // values.
    LuaPushObject(L, item);
}

bool LuaIsCItem(lua_State* L, const int index)
{
    // Positive indices and pseudo-indices are kept as they are; a relative one becomes absolute so
    // it names the same slot even if the match pushes values. Example: with 5 values on the stack,
    // -2 becomes 5 - 2 + 1 = 4.
    const int absolute = index > 0 || index <= LUA_REGISTRYINDEX ? index : lua_gettop(L) + index + 1;
    return LuaMatchObject<CLogicItem>(L, absolute);
}

} // namespace qe
