/*
 * Implements the cursor's shape, visibility and position, which reach the graphics and input
 * servers and do nothing (or give defaults) when a server is absent, and the item the cursor
 * carries. Every change of item goes through PSetItem: it copies the item, takes the old one off
 * with its removal event, then sends the set event. RemoveItem and PReplaceItem share m_removing,
 * so that an item replaced while its removal event is still being sent stays alive in m_leaving
 * until that event ends. Serialize writes a flag and then the item, and RegisterLuaClass gives
 * scripts their methods.
 */
#include "quest/world/CQeCursor.h"

#include "engine/core/ILog.h"
#include "engine/core/TextUtils.h"
#include "engine/core/aVector2.h"
#include "engine/core/fs/aFSCore.h"
#include "engine/core/serialize/SerializeValues.h"
#include "engine/core/serialize/aSerializeUnit.h"
#include "engine/graphics/aGraphServer.h"
#include "engine/graphics/aInputServer.h"
#include "quest/objects/CInventoryItem.h"
#include "quest/objects/CLogicItem.h"
#include "quest/script/CQeSetup.h"
#include "quest/world/CRoomResourcesMap.h"

namespace qe
{

using vorn::aSerialize::aSerializeUnit;

CQeCursor::CQeCursor() = default;
CQeCursor::~CQeCursor() = default;

void CQeCursor::SetType(const std::string& name)
{
    // Without a graphics server there is no shape to change.
    vorn::aGraphServer* const server = vorn::aGraphServer::GetServer();
    // A name equal to the current shape returns before SetCursor, so a repeated call sends no
    // EVENT_TypeChanged.
    if (server == nullptr || server->GetCursorName() == name)
        return;
    server->SetCursor(name, std::string());
    // Listeners get a pointer to this local copy, which is valid only during SendEvent.
    std::string shape = name;
    SendEvent(EVENT_TypeChanged, &shape);
}

void CQeCursor::SetTypeArrow()
{
    SetType("arrow");
}

void CQeCursor::Show()
{
    if (vorn::aGraphServer* const server = vorn::aGraphServer::GetServer())
        server->ShowCursor(true);
}

void CQeCursor::Hide()
{
    if (vorn::aGraphServer* const server = vorn::aGraphServer::GetServer())
        server->ShowCursor(false);
}

bool CQeCursor::IsVisible() const
{
    const vorn::aGraphServer* const server = vorn::aGraphServer::GetServer();
    return server != nullptr && server->IsCursorShown();
}

vorn::Point CQeCursor::GetPosition() const
{
    const vorn::aInputServer* const input = vorn::aInputServer::GetInstance();
    // Without an input server the position is a default-constructed Point.
    return input != nullptr ? input->GetMousePos() : vorn::Point();
}

void CQeCursor::SetPosition(const vorn::Point& position)
{
    if (vorn::aInputServer* const input = vorn::aInputServer::GetInstance())
        input->SetMousePos(position.x, position.y);
}

bool CQeCursor::SetIventoryItem(const CInventoryItem* const invItem)
{
    if (invItem == nullptr)
    {
        vorn::LogLine("qe::CQeCursor::SetIventoryItem(). Invalid call, parameter 'invItem' is NULL!");
        return false;
    }
    PSetItem(*invItem, true);
    return true;
}

void CQeCursor::PSetItem(const CInventoryItem& invItem, const bool fromInventory)
{
    // Copied before the carried item goes: the caller may hand over that very item.
    auto copy = std::make_unique<CInventoryItem>(invItem);
    // Only the cursor's copy becomes KIND_Cursor; the caller's item keeps its kind.
    copy->SetKind(CInventoryItem::KIND_Cursor);
    // Checked before RemoveItem, which deletes the carried item; when it is the one passed in,
    // invItem no longer refers to a live item after that call.
    const bool ownItem = &invItem == m_item.get();
    RemoveItem();
    PReplaceItem(std::move(copy));
    m_itemFromInventory = fromInventory;
    const vorn::aInputServer* const input = vorn::aInputServer::GetInstance();
    // The left press count is kept so that IsItemTakenInThisPress can tell this press from later
    // ones: an item taken during press 5 counts as taken in this press until the count becomes 6.
    m_takenInPress = input != nullptr && input->IsMouseButtonDown(0);
    m_takenPress = m_takenInPress ? input->GetMouseButtonPressCount(0) : 0;
    // An item from outside is handed to listeners as the caller's own object; a re-set of the
    // carried item hands over the new copy instead.
    CInventoryItem* const handed = ownItem ? m_item.get() : const_cast<CInventoryItem*>(&invItem);
    SendEvent(EVENT_ItemSet, handed);
}

bool CQeCursor::IsItemTakenInThisPress() const
{
    const vorn::aInputServer* const input = vorn::aInputServer::GetInstance();
    // Stays false after a restore, and becomes false once a new left press changes the count.
    return m_item != nullptr && m_takenInPress && input != nullptr &&
           input->GetMouseButtonPressCount(0) == m_takenPress;
}

bool CQeCursor::SetItemFromRoom(const CLogicItem* const roomItem)
{
    if (roomItem == nullptr)
    {
        vorn::LogLine("qe::CQeCursor::SetItemFromRoom(). Invalid call, parameter 'roomItem' is NULL!");
        return false;
    }
    CInventoryItem item;
    // When Create fails nothing changes: the item already carried stays on the cursor.
    if (!item.Create(roomItem, 0))
        return false;
    PSetItem(item, false);
    if (const CQeSetup* const setup = CQeSetup::GetInstance())
        PlayOptionalSound(setup->GetSound(CQeSetup::SOUND_ItemSetOnCursor), false);
    return true;
}

void CQeCursor::RemoveItem()
{
    // One removal at a time: a listener that takes the item off again finds it going.
    if (!m_item || m_removing)
        return;
    // While this is set, a nested RemoveItem returns at once, and PReplaceItem moves the item to
    // m_leaving instead of deleting it.
    m_removing = true;
    CInventoryItem* const item = m_item.get();
    SendEvent(EVENT_ItemRemoved, item);
    m_removing = false;
    // The listeners are done, so an item they replaced can now be deleted.
    m_leaving.reset();
    // A listener that put a new item on the cursor during the event keeps it; only the item that
    // was being removed is deleted.
    if (m_item.get() == item)
        m_item.reset();
}

void CQeCursor::PReplaceItem(std::unique_ptr<CInventoryItem> next)
{
    // The item of a removal under way lives until its listeners are done.
    if (m_removing && m_item && !m_leaving)
        m_leaving = std::move(m_item);
    m_item = std::move(next);
}

bool CQeCursor::IsItemNameEqual(const std::string& name) const
{
    if (m_item != nullptr && m_item->GetName() == name)
        return true;
    // A misspelt name would only ever answer false: the player hears the room's
    // "does not fit" without end. Each unknown name is logged once.
    constexpr size_t kMaxUnknownNames = 32;
    CRoomResourcesMap* const rooms = CRoomResourcesMap::GetInstance();
    // Empty names, names that some room has, names already logged, and anything past 32 distinct
    // names are not logged, so the set cannot grow without bound.
    if (rooms != nullptr && !name.empty() && m_unknownNames.size() < kMaxUnknownNames && m_unknownNames.count(name) == 0 &&
        !rooms->IsObjectOfSomeRoom(name))
    {
        m_unknownNames.insert(name);
        vorn::LogLine("qe::CQeCursor::IsItemNameEqual(). No room has an item " + vorn::QuoteString(name) +
                      ": the comparison is always false" + vorn::aFileSystem::aChapterFiles::ScriptWhere());
    }
    return false;
}

void CQeCursor::Update(const float dt)
{
    if (m_item)
        m_item->Update(dt);
}

void CQeCursor::Draw()
{
    if (!m_item)
        return;
    const vorn::Point mouse = GetPosition();
    const vorn::Point hotSpot = m_item->GetCursorHotSpot();
    // The hot spot is subtracted so that it sits under the pointer: with the mouse at (100,50) and
    // a hot spot of (8,4), the item is drawn at (92,46).
    const vorn::aVector2 at(static_cast<float>(mouse.x) - static_cast<float>(hotSpot.x),
                            static_cast<float>(mouse.y) - static_cast<float>(hotSpot.y));
    m_item->Render(1.0f, &at, nullptr);
}

void CQeCursor::Serialize(aSerializeUnit& unit, uint8_t /*version*/)
{
    // When writing, this holds the cursor's state; when reading, SerializeBool replaces it with
    // the saved flag.
    bool carried = m_item != nullptr;
    vorn::aSerialize::SerializeBool(unit, carried);
    if (unit.GetMode() == aSerializeUnit::ModeRead)
    {
        if (!carried)
        {
            // A save with no item deletes the carried one without a removal event.
            PReplaceItem(nullptr);
            return;
        }
        // An item already carried is reused as the object the saved section is read into.
        if (!m_item)
            PReplaceItem(std::make_unique<CInventoryItem>());
        // Whence it came is not saved: the game gives room items back before saving.
        m_itemFromInventory = true;
        m_takenInPress = false;
    }
    if (carried)
        unit.SerializeChild(*m_item);
}

void CQeCursor::RegisterLuaClass(lua_State* L)
{
    // The methods are added only when this Lua state gets the class table for the first time.
    LuaObjectClass cls(L, "CQeCursor", LuaIndexStyle::Table);
    if (!cls.IsNew())
        return;
    cls.Method("GetPosition", &CQeCursor::GetPosition)
        .Method("SetPosition", &CQeCursor::SetPosition)
        .Method("SetType", &CQeCursor::SetType)
        .Method("SetTypeArrow", &CQeCursor::SetTypeArrow)
        .Method("Show", &CQeCursor::Show)
        .Method("Hide", &CQeCursor::Hide)
        .Method("IsVisible", &CQeCursor::IsVisible)
        .Method("SetIventoryItem", &CQeCursor::SetIventoryItem)
        .Method("GetItem", &CQeCursor::GetItem)
        .Method("IsItemExisting", &CQeCursor::IsItemExisting)
        .Method("IsItemNameEqual", &CQeCursor::IsItemNameEqual)
        .Method("RemoveItem", &CQeCursor::RemoveItem);
}

void CQeCursor::GetMetaTable(lua_State* L)
{
    RegisterLuaClass(L);
}

} // namespace qe
