/*
 * Builds inventory items from a room's logic items and keeps everything they need after the room
 * is gone: name, text id, caption and private clones of the icon and cursor pictures. Create fills
 * an item; GetVizObject picks the picture that Update, Render and the size getters work on,
 * according to the kind. UpdateCaption looks the text id up in the picture's room string group
 * and, when asked, loads the room's locale files to find it. Serialize writes the fields and a
 * flag for a cursor picture shared with the icon, and rebuilds the caption after a read.
 * SerializeInventoryItemPtr wraps a shared item with a holder count.
 */
#include "quest/objects/CInventoryItem.h"

#include "engine/core/ILog.h"
#include "engine/core/serialize/SerializeStrings.h"
#include "engine/core/serialize/SerializeValues.h"
#include "engine/core/serialize/aSerializeUnit.h"
#include "engine/graphics/resources/aResManager.h"
#include "engine/graphics/resources/aStringResource.h"
#include "quest/objects/CLogicItem.h"

namespace qe
{

using vorn::aSerialize::aSerializeUnit;

namespace
{

// A clone of the picture under its own name, set up for a cell or the cursor:
// at the origin, unzoomed, unturned, opaque white.
CVizObjectPtr PCloneForInventory(const CVizObject& source)
{
    // The clone keeps the source's name. A null clone is returned as it is, and callers then hold
    // no picture.
    CVizObjectPtr copy(source.Clone(source.GetName()));
    if (!copy)
        return copy;
    // The placement, zoom, angle and tint the picture had in the room are reset, so a cell or the
    // cursor places and scales it itself.
    copy->SetPosition(vorn::aVector2(0.0f, 0.0f));
    copy->SetZoom(vorn::aVector2(1.0f, 1.0f));
    copy->SetRotateAngle(0.0f);
    copy->SetColor(vorn::aColor(0xFFFFFFFFu));
    return copy;
}

const vorn::aStringResource* PFindString(const std::string& id, const std::string& group)
{
    // Without a resource manager no string can be found, and the caption stays empty.
    vorn::aResManager* const manager = vorn::aResManager::GetInstance();
    return manager != nullptr ? manager->GetString(id, group, false) : nullptr;
}

// Queues one strings file of the room's "Locale" folder into the room's group and loads it at once.
void PLoadRoomStrings(const CVizObject& picture, const wchar_t* file)
{
    vorn::aResManager* const manager = vorn::aResManager::GetInstance();
    const vorn::aFileSystem::aPath folder = picture.GetResFolder();
    // A picture without a resource folder has no Locale folder, so nothing is queued.
    if (manager == nullptr || folder.IsEmpty())
        return;
    const vorn::aFileSystem::aPath locale(folder.Combine(L"Locale"));
    // The load runs only when the task was accepted, and it runs at once, so the lookup that
    // follows in UpdateCaption can see the new strings.
    if (manager->AddOneResourceToTask<vorn::aStringResource>(locale, std::wstring(file), picture.GetRoomName(),
                                                             nullptr, nullptr, false, false))
        manager->LoadTasks(vorn::LOAD_MODE_AT_ONCE);
}

} // namespace

CInventoryItem::CInventoryItem(const CLogicItem* const basedOnItem)
{
    // The result of Create is dropped: a failed item keeps the name, text id and flag it took, has
    // no pictures and a zero counter.
    Create(basedOnItem, 0);
}

bool CInventoryItem::Create(const CLogicItem* const basedOnItem, const int32_t setSize)
{
    if (basedOnItem == nullptr)
    {
        vorn::LogLine("qe::CInventoryItem::Create(). Invalid call, parameter 'basedOnItem' is NULL!");
        return false;
    }
    // These three are taken before the picture check, so an item that fails still answers GetName
    // and IsBasedOnISpyItem.
    m_name = basedOnItem->GetName();
    m_textId = basedOnItem->GetTaskTextId();
    m_ISpy = basedOnItem->IsISpyItem();

    CVizObjectPtr source = basedOnItem->GetVizObject(CLogicItem::STATE_Icon);
    if (!source)
        source = basedOnItem->GetVizObject(CLogicItem::STATE_Normal);
    if (!source)
    {
        vorn::LogLine("qe::CInventoryItem::Create(). Nor exists visualize object in logic item!");
        return false;
    }
    m_icon = PCloneForInventory(*source);
    const CVizObjectPtr cursor = basedOnItem->GetVizObject(CLogicItem::STATE_Cursor);
    // With no cursor state the cursor is the same pointer as the icon. Serialize stores that case
    // as a flag rather than a second picture.
    m_cursor = cursor ? PCloneForInventory(*cursor) : m_icon;
    m_setSize = setSize;
    // A new item counts as one of its set. For example, a set of 3 is completed after two more
    // increments bring the counter to 3.
    m_counter = 1;
    // No strings are loaded here, so the caption is empty until the room's strings are already
    // present or a load is asked for.
    UpdateCaption(false);
    return true;
}

CVizObject* CInventoryItem::GetVizObject() const
{
    switch (m_kind)
    {
    case KIND_Cursor:
        return m_cursor.get();
    case KIND_Icon:
        return m_icon.get();
    default:
        // Any other kind, such as one read from an archive, shows nothing: the size getters return
        // 0 and Update and Render do nothing.
        return nullptr;
    }
}

float CInventoryItem::GetWidth() const
{
    const CVizObject* const picture = GetVizObject();
    return picture != nullptr ? picture->GetWidth() : 0.0f;
}

float CInventoryItem::GetHeight() const
{
    const CVizObject* const picture = GetVizObject();
    return picture != nullptr ? picture->GetHeight() : 0.0f;
}

vorn::Point CInventoryItem::GetCursorHotSpot() const
{
    const CVizObject* const picture = GetVizObject();
    return picture != nullptr ? picture->GetCursorHotSpot() : vorn::Point();
}

void CInventoryItem::Update(const float dt)
{
    if (CVizObject* const picture = GetVizObject())
        picture->Update(dt);
}

void CInventoryItem::Render(const float alpha, const vorn::aVector2* const offset, const vorn::aVector2* const scale)
{
    if (CVizObject* const picture = GetVizObject())
        picture->Render(alpha, offset, scale);
}

void CInventoryItem::UpdateCaption(const bool load)
{
    // The caption is cleared first, so an id that is found nowhere leaves an empty caption and
    // never a stale one.
    m_caption.clear();
    const CVizObject* const picture = GetVizObject();
    if (picture == nullptr)
        return;
    const std::string& group = picture->GetRoomName();
    const vorn::aStringResource* found = PFindString(m_textId, group);
    // The loads run only while the id is still missing: room.strings is tried only when
    // items.strings did not hold it.
    if (found == nullptr && load)
    {
        PLoadRoomStrings(*picture, L"items.strings");
        found = PFindString(m_textId, group);
        if (found == nullptr)
        {
            PLoadRoomStrings(*picture, L"room.strings");
            found = PFindString(m_textId, group);
        }
    }
    if (found != nullptr)
        m_caption = found->GetText();
}

void CInventoryItem::AddToCounterSetOfItems(const int32_t count)
{
    // The sum is taken unsigned so it wraps instead of overflowing a signed value; for example,
    // 2147483647 plus 1 gives -2147483648.
    m_counter = static_cast<int32_t>(static_cast<uint32_t>(m_counter) + static_cast<uint32_t>(count));
}

void CInventoryItem::Serialize(aSerializeUnit& unit, uint8_t /*version*/)
{
    using namespace vorn::aSerialize;
    SerializeString(unit, m_name);
    SerializeString(unit, m_textId);
    // The kind is read before the pictures, but nothing that follows depends on it.
    SerializeInteger(unit, m_kind);
    // Copies of an item share its pictures: a read makes pictures of its own.
    if (unit.GetMode() == aSerializeUnit::ModeRead)
    {
        m_icon.reset();
        m_cursor.reset();
    }
    SerializeVizObjectPtr(unit, m_icon);
    // When writing, this compares the two pointers. When reading, the value is overwritten by the
    // stored flag, because the cursor was reset above.
    bool samePicture = m_cursor == m_icon;
    SerializeBool(unit, samePicture);
    if (samePicture)
    {
        if (unit.GetMode() == aSerializeUnit::ModeRead)
            m_cursor = m_icon;
    }
    else
        SerializeVizObjectPtr(unit, m_cursor);
    SerializeInteger(unit, m_setSize);
    SerializeInteger(unit, m_counter);
    SerializeBool(unit, m_ISpy);
    // The caption is not stored, so a read rebuilds it and may load the room's strings to do so.
    if (unit.GetMode() == aSerializeUnit::ModeRead)
        UpdateCaption(true);
}

void SerializeInventoryItemPtr(aSerializeUnit& unit, CInventoryItemPtr& item)
{
    // Only zero or not-zero matters when reading, so any number of holders reads back the same
    // way.
    uint32_t holders = item ? static_cast<uint32_t>(item.use_count()) : 0u;
    unit.SerializeSize(holders);
    if (unit.GetMode() == aSerializeUnit::ModeRead)
    {
        if (holders == 0)
        {
            item.reset();
            return;
        }
        // An existing item is read into in place, so every other holder of the same pointer sees
        // the new fields.
        if (!item)
            item = std::make_shared<CInventoryItem>();
    }
    if (holders != 0)
        unit.SerializeChild(*item);
}

void CInventoryItem::RegisterLuaClass(lua_State* L)
{
    // The script class keeps its historic spelling.
    LuaObjectClass cls(L, "CInventroryItem", LuaIndexStyle::Table);
    // The methods are bound once per script state; later calls, such as those from GetMetaTable,
    // find the class and stop.
    if (!cls.IsNew())
        return;
    cls.Method("GetName", &CInventoryItem::GetName)
        .Method("IsBasedOnISpyItem", &CInventoryItem::IsBasedOnISpyItem)
        .Method("IsTaskSetOfItems", &CInventoryItem::IsTaskSetOfItems)
        .Method("GetTaskSetOfItems", &CInventoryItem::GetTaskSetOfItems)
        .Method("GetCounterSetOfItems", &CInventoryItem::GetCounterSetOfItems)
        .Method("SetCounterSetOfItems", &CInventoryItem::SetCounterSetOfItems)
        .Method("IncCounterSetOfItems", &CInventoryItem::IncCounterSetOfItems)
        .Method("IsTaskSetOfItemsCompleted", &CInventoryItem::IsTaskSetOfItemsCompleted);
}

void CInventoryItem::GetMetaTable(lua_State* L)
{
    RegisterLuaClass(L);
}

} // namespace qe
