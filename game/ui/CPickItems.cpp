/*
 * Offers items picked up in a room one at a time and hands them to the inventory. PAddItems
 * (reached from AddItems, AddItemsRoom, AddItemsSet and their Lua methods) hides each named item.
 * It builds an inventory item and a picture clone and appends them as Waiting records to the entry
 * of the current room. ShowEntry lays out the first Waiting record and shows the box, and the
 * EndRender handler draws it. OK, Space or Escape takes it into flight, and OnItemLanded removes
 * the landed record; once the entry is empty, it returns to the entry's room or leaves the
 * closeup. Entries are kept per room name; m_currentEntry names the one on display.
 */
#include "game/ui/CPickItems.h"

#include "engine/core/ILog.h"
#include "engine/core/serialize/SerializeStrings.h"
#include "engine/core/serialize/SerializeValues.h"
#include "engine/core/serialize/aSerializeException.h"
#include "engine/core/serialize/aSerializeUnit.h"
#include "engine/graphics/aInputServer.h"
#include "engine/gui/Widget.h"
#include "game/app/CDMHelper.h"
#include "game/app/CGameChapter.h"
#include "game/app/CGameRoom.h"
#include "game/app/CHintSystem.h"
#include "game/ui/CGamePanel.h"
#include "game/ui/CPageContent.h"
#include "game/ui/DialogWidgets.h"
#include "platform/input/KeyCodes.h"
#include "quest/objects/CInventory.h"
#include "quest/objects/CInventoryItem.h"
#include "quest/objects/CItemPickAnimBase.h"
#include "quest/objects/CLogicItem.h"
#include "quest/objects/CLogicItemManager.h"
#include "quest/objects/CVizObject.h"
#include "quest/script/CDialogManager.h"
#include "quest/world/CRoomBase.h"
#include "quest/world/CRoomManager.h"

#include <algorithm>

using vorn::aSerialize::aSerializeException;
using vorn::aSerialize::aSerializeUnit;
using vorn::GUI::Widget;

// Splits on commas and spaces; runs of separators give no empty names, so "a, b,,c " gives a, b
// and c, and an empty string gives none.
std::vector<std::string> SplitPickNames(const std::string& names)
{
    std::vector<std::string> result;
    std::string name;
    for (const char ch : names)
    {
        if (ch != ',' && ch != ' ')
        {
            name += ch;
            continue;
        }
        if (!name.empty())
            result.push_back(name);
        name.clear();
    }
    if (!name.empty())
        result.push_back(name);
    return result;
}

// --- records and entries ----------------------------------------------------

void CPickItems::PickRecord::Serialize(aSerializeUnit& unit, uint8_t)
{
    // The state is saved as one byte. When reading, it is assigned only after the check below
    // passes.
    uint8_t stored = static_cast<uint8_t>(state);
    vorn::aSerialize::SerializeInteger(unit, stored);
    qe::SerializeInventoryItemPtr(unit, item);
    qe::SerializeVizObjectPtr(unit, clone);
    if (unit.GetMode() != aSerializeUnit::ModeRead)
        return;
    // A value above Flying, or a record whose item did not come back, fails the whole load rather
    // than leaving a record that cannot be offered.
    if (stored > Flying || item == nullptr)
    {
        vorn::LogLine("CPickItems::Serialize(). Saved record state " + std::to_string(stored) +
                      " or its item is not valid.");
        throw aSerializeException(aSerializeException::BadSize, L"pick record");
    }
    state = stored;
}

// Records are searched in order. LayoutItem, DrawCurrentItem and TakeFirst all use this, so the
// record shown is the record taken.
CPickItems::PickRecord* CPickItems::PickEntry::FirstWaiting()
{
    for (PickRecord& record : records)
        if (record.state == PickRecord::Waiting)
            return &record;
    return nullptr;
}

int32_t CPickItems::PickEntry::CountWaiting() const
{
    return static_cast<int32_t>(std::count_if(records.begin(), records.end(), [](const PickRecord& record)
                                              { return record.state == PickRecord::Waiting; }));
}

// handedOver is set even when nothing waits, so PurgeHandedOver drops the entry at the next
// SetRoom.
CPickItems::PickRecord* CPickItems::PickEntry::TakeFirst()
{
    handedOver = true;
    PickRecord* const record = FirstWaiting();
    if (record != nullptr)
        record->state = PickRecord::Flying;
    return record;
}

// Removes only the first Flying record of that name, so two flights of the same item land one per
// call.
bool CPickItems::PickEntry::MarkFlown(const std::string& itemName)
{
    // Only a record in the air lands: one still on offer waits for its "OK".
    const auto flying = std::find_if(records.begin(), records.end(), [&itemName](const PickRecord& record)
                                     { return record.state == PickRecord::Flying && record.item != nullptr &&
                                              record.item->GetName() == itemName; });
    if (flying == records.end())
        return false;
    records.erase(flying);
    return true;
}

// Waiting records go straight into the inventory with no flight and are then removed. Flying ones
// stay until they land. With a null inventory the waiting records are still dropped.
void CPickItems::PickEntry::HandOverAll(qe::CInventory* inventory)
{
    handedOver = true;
    for (PickRecord& record : records)
    {
        if (record.state != PickRecord::Waiting)
            continue;
        if (inventory != nullptr && record.item != nullptr)
            inventory->AddInventoryItem(record.item.get());
        record.state = PickRecord::Landed;
    }
    records.erase(std::remove_if(records.begin(), records.end(), [](const PickRecord& record)
                                 { return record.state == PickRecord::Landed; }),
                  records.end());
}

// Writes or reads the count, the records, room name, return room, closeup flag and handedOver. The
// unit checks the count before the records are allocated.
void CPickItems::PickEntry::Serialize(aSerializeUnit& unit, uint8_t)
{
    uint32_t count = static_cast<uint32_t>(records.size());
    unit.SerializeSize(count);
    if (unit.GetMode() == aSerializeUnit::ModeRead)
    {
        unit.CheckChildCount(count);
        records.assign(count, PickRecord());
    }
    for (PickRecord& record : records)
        unit.SerializeChild(record);
    vorn::aSerialize::SerializeString(unit, roomName);
    vorn::aSerialize::SerializeString(unit, returnRoom);
    vorn::aSerialize::SerializeBool(unit, inCloseup);
    vorn::aSerialize::SerializeBool(unit, handedOver);
    // Landed records from a save are discarded, so only Waiting and Flying ones remain.
    if (unit.GetMode() == aSerializeUnit::ModeRead)
        records.erase(std::remove_if(records.begin(), records.end(), [](const PickRecord& record)
                                     { return record.state == PickRecord::Landed; }),
                      records.end());
}

// --- the dialog ---------------------------------------------------------------

CPickItems::CPickItems(const CPickItems& other) : CDialogBase(other) {}

CPickItems::~CPickItems() = default;

void CPickItems::Init(Widget* window)
{
    CDialogBase::Init(window);
    // Without a window there is nothing to find or bind.
    if (window == nullptr)
        return;
    CDialogWidgets widgets("CPickItems::Init", GetName());
    m_ok = widgets.Find(window, "OK");
    m_itemInfo = widgets.Find(window, "ItemInfo");
    m_itemRegion = widgets.Find(window, "ItemRegion");
    widgets.Log();
    if (m_ok != nullptr)
        RegisterButton(m_ok, "Click", 0, false);
    SubscribeEvent(window, "EndRender", &CPickItems::DrawCurrentItem);
}

// A new chapter drops every entry, including ones still in flight.
void CPickItems::SetChapter(CGameChapter* chapter)
{
    m_chapter = chapter;
    m_entries.clear();
    m_currentEntry.clear();
}

// The room's entry, if any, is shown first; then entries already handed over are purged.
void CPickItems::SetRoom(const std::shared_ptr<qe::CRoomBase>& room)
{
    m_room = room;
    if (m_room != nullptr)
        ShowEntry(m_room->GetName());
    PurgeHandedOver();
}

CPickItems::PickEntry* CPickItems::PFindEntry(const std::string& roomName)
{
    for (PickEntry& entry : m_entries)
        if (entry.roomName == roomName)
            return &entry;
    return nullptr;
}

void CPickItems::PRemoveEntry(const PickEntry* entry)
{
    // Removal is by address. m_entries is a std::list, so pointers from PFindEntry stay valid
    // while other entries are added or removed.
    m_entries.remove_if([entry](const PickEntry& each) { return &each == entry; });
}

void CPickItems::PurgeHandedOver()
{
    m_entries.remove_if([](const PickEntry& entry) { return entry.handedOver; });
}

bool CPickItems::PChapterWorking() const
{
    // OnItemLanded and OnGameRestored check this before they dereference GetCurrentRoom.
    return m_chapter != nullptr && m_chapter->GetCurrentRoom() != nullptr &&
           m_chapter->GetTopState() == qe::CChapterBase::CS_Work;
}

// A negative count gives 0 to Create. The return room is taken only when the entry is new, while
// inCloseup is overwritten on every call.
void CPickItems::PAddItems(const std::string& names, const std::string& returnRoom, int32_t count, bool inCloseup)
{
    if (m_room == nullptr)
    {
        vorn::LogLine("CPickItems::PAddItems(). No room for items " + names + ".");
        return;
    }
    qe::CLogicItemManager* const items = m_room->GetItemManager();
    const std::string roomName = m_room->GetName();
    PickEntry* entry = PFindEntry(roomName);
    if (entry == nullptr)
    {
        m_entries.push_back(PickEntry());
        entry = &m_entries.back();
        entry->roomName = roomName;
        entry->returnRoom = returnRoom;
    }
    entry->inCloseup = inCloseup;
    auto* const gameRoom = dynamic_cast<CGameRoom*>(m_room.get());
    const std::vector<std::string> list = SplitPickNames(names);
    for (size_t i = 0; i < list.size(); ++i)
    {
        const std::string& name = list[i];
        qe::CLogicItem* const item = items != nullptr ? items->GetItem(name, false) : nullptr;
        if (item == nullptr)
        {
            vorn::LogLine("CPickItems::PAddItems(). Room " + roomName + " has no item " + name + ".");
            continue;
        }
        // The room item is hidden and its hint is cleared before it is offered, even if it is
        // never taken.
        item->SetVisible(false);
        if (m_chapter != nullptr)
            m_chapter->GetHintSystem().MarkItemTaken(name, roomName);
        if (gameRoom != nullptr)
            gameRoom->StopItemHint(name);
        PickRecord record;
        record.item = std::make_shared<qe::CInventoryItem>();
        record.item->Create(item, count < 0 ? 0 : count);
        // The picture is the item's visual, else its icon. The clone name carries i, the index in
        // the name list including unknown names.
        const qe::CVizObject* const picture =
            record.item->GetVizObject() != nullptr ? record.item->GetVizObject() : record.item->GetIcon().get();
        if (picture != nullptr)
            record.clone.reset(picture->Clone(record.item->GetName() + "_CLONE_" + std::to_string(i)));
        entry->records.push_back(std::move(record));
    }
    // Names that were all unknown offer nothing: no empty dialog.
    if (entry->records.empty())
    {
        // Removes the entry this call found or made, so an unknown name never leaves an empty box.
        PRemoveEntry(entry);
        return;
    }
    ShowEntry(roomName);
}

void CPickItems::AddItems(const std::string& names, bool goBack)
{
    // A return room is used only with goBack; the -1 count becomes 0 in PAddItems.
    const std::string returnRoom = goBack && m_chapter != nullptr ? m_chapter->GetPrevRoom() : std::string();
    PAddItems(names, returnRoom, -1, m_chapter != nullptr && m_chapter->IsInCloseup());
}

void CPickItems::AddItemsRoom(const std::string& names, const std::string& roomName)
{
    // An explicit return room, and the entry is never treated as a closeup.
    PAddItems(names, roomName, -1, false);
}

void CPickItems::AddItemsSet(const std::string& names, double count, bool goBack)
{
    const std::string returnRoom = goBack && m_chapter != nullptr ? m_chapter->GetPrevRoom() : std::string();
    // The count is saturated and kept at least 0, so -3 gives 0.
    PAddItems(names, returnRoom, std::max(0, SaturatedInt32(count)), m_chapter != nullptr && m_chapter->IsInCloseup());
}

void CPickItems::LayoutItem(PickEntry* entry)
{
    std::wstring caption;
    PickRecord* const record = entry != nullptr ? entry->FirstWaiting() : nullptr;
    if (record != nullptr && record->clone != nullptr)
    {
        // Centres the clone in ItemRegion: for a region at 100,50 of 200 by 100, the centre is
        // 200,100, and a 60 by 40 clone is placed at 170,80.
        vorn::Rect region;
        if (m_itemRegion != nullptr)
            region = m_itemRegion->GetAbsoluteRect();
        const int32_t cx = region.x + region.w / 2;
        const int32_t cy = region.y + region.h / 2;
        const int32_t w = SaturatedInt32(static_cast<double>(record->clone->GetWidth()));
        const int32_t h = SaturatedInt32(static_cast<double>(record->clone->GetHeight()));
        record->clone->SetPosition(vorn::aVector2(static_cast<float>(cx - w / 2), static_cast<float>(cy - h / 2)));
        record->clone->SetZoomCenter(vorn::aVector2(0.0f, 0.0f));
    }
    if (record != nullptr && record->item != nullptr)
        caption = record->item->GetCaption();
    // With no record the caption is empty, which clears the info text.
    if (m_itemInfo != nullptr)
        m_itemInfo->SetText(caption);
}

void CPickItems::ShowEntry(const std::string& roomName)
{
    PickEntry* const entry = PFindEntry(roomName);
    if (entry == nullptr)
        return;
    LayoutItem(entry);
    m_currentEntry = roomName;
    // The sound plays only when exactly one record waits, not on a show with several.
    if (entry->CountWaiting() == 1)
        PlayInterfaceSound("show_pick_dialog");
    CDialogBase::Show();
}

bool CPickItems::DrawCurrentItem(const EventArgs&)
{
    // Nothing draws without a room, or while m_currentEntry is empty after a take.
    PickEntry* const entry = m_room != nullptr ? PFindEntry(m_currentEntry) : nullptr;
    PickRecord* const record = entry != nullptr ? entry->FirstWaiting() : nullptr;
    if (record != nullptr && record->clone != nullptr)
        record->clone->Render(1.0f);
    return true;
}

void CPickItems::SetUserAction(int32_t code)
{
    CDialogBase::SetUserAction(code);
    // Only code 0 takes. When nothing waits the box closes; otherwise the room's entry is shown
    // again with its next record.
    if (code != 0)
        return;
    if (TakeCurrentItem())
        CDialogBase::Close();
    else if (m_room != nullptr)
        ShowEntry(m_room->GetName());
}

void CPickItems::Update(float)
{
    const vorn::aInputServer* const input = vorn::aInputServer::GetInstance();
    qe::CDialogManager* const ui = qe::CDialogManager::GetInstance();
    // Escape too: taking is the box's only way on, and a player leaves a box by
    // Escape. A key a window's hotkey took this frame (a notice over the offer,
    // closed by its Escape) is that window's.
    const auto takes = [&](uint8_t key)
    { return PlainKeyPressed(*input, {key}) && (ui == nullptr || !ui->GetGuiServer().HotkeyTook(key)); };
    // input is null-checked before takes runs, since the lambda dereferences it. A key counts only
    // when pressed alone and not taken by a window's hotkey this frame.
    if (input == nullptr || (!takes(vorn::platform::Key::Space) && !takes(vorn::platform::Key::Escape)))
        return;
    // A window over the offer (the pause's) has the key.
    if (ui != nullptr && ui->IsCoveredByModal(*this))
        return;
    SetUserAction(0);
}

bool CPickItems::TakeCurrentItem()
{
    PickEntry* const entry = m_room != nullptr ? PFindEntry(m_currentEntry) : nullptr;
    // With no entry this returns true, so the caller closes an empty box.
    if (entry == nullptr)
        return true;
    // Cleared before the take; ShowEntry sets it again when more items wait.
    m_currentEntry.clear();
    PickRecord* const record = entry->TakeFirst();
    if (record != nullptr && m_chapter != nullptr)
        m_chapter->PlayPickToInventoryAnim(record->item, record->clone, m_room);
    if (CGamePanel* const panel = CDMHelper::GetDialog<CGamePanel>())
        panel->ShowInventory();
    // An entry with a return room stays after its last take, so OnItemLanded can find it and go
    // back.
    const bool done = entry->CountWaiting() == 0;
    if (entry->returnRoom.empty() && done)
        PRemoveEntry(entry);
    return done;
}

void CPickItems::OnItemFly2Inv(const std::shared_ptr<qe::CItemPickAnimBase>& anim)
{
    if (anim != nullptr)
        OnItemLanded(anim->GetItemName());
}

void CPickItems::OnItemLanded(const std::string& itemName)
{
    // The entry whose flight this was; it is finished once nothing of it is
    // on offer or in the air.
    PickEntry* finished = nullptr;
    for (PickEntry& entry : m_entries)
    {
        // Only handed-over entries count. The loop stops at the first one holding a Flying record
        // of that name.
        if (!entry.handedOver || !entry.MarkFlown(itemName))
            continue;
        if (entry.records.empty())
            finished = &entry;
        break;
    }
    if (finished == nullptr)
        return;
    // Without a working chapter the finished entry is dropped without moving.
    if (!PChapterWorking())
    {
        PRemoveEntry(finished);
        return;
    }
    // Already in the return room: the entry stays handed over and is purged at the next SetRoom.
    if (m_chapter->GetCurrentRoom()->GetName() == finished->returnRoom)
        return;
    if (finished->inCloseup)
    {
        if (m_chapter->IsInCloseup())
            m_chapter->ExitCloseup();
        return;
    }
    // Copied first, because PRemoveEntry destroys the entry that holds it.
    const std::string returnRoom = finished->returnRoom;
    PRemoveEntry(finished);
    m_chapter->JumpRoom(returnRoom);
}

void CPickItems::OnGameRestored()
{
    // Only a box still open at save time needs handling; a hidden one is left as restored.
    if (GetWindow() == nullptr || !GetWindow()->IsVisible(true))
        return;
    CDialogBase::Close();
    if (PickEntry* const entry = PFindEntry(m_currentEntry))
    {
        // The waiting items go straight into the inventory, since the offer does not come back
        // after a restore.
        entry->HandOverAll(m_chapter != nullptr ? m_chapter->GetInventory() : nullptr);
        const std::string returnRoom = entry->returnRoom;
        const bool inCloseup = entry->inCloseup;
        PRemoveEntry(entry);
        // Moves only when the chapter is working and the return room is set and differs from the
        // current room. A closeup entry only exits a closeup it is still in.
        if (PChapterWorking() && !returnRoom.empty() && returnRoom != m_chapter->GetCurrentRoom()->GetName())
        {
            if (!inCloseup)
                m_chapter->JumpRoom(returnRoom);
            else if (m_chapter->IsInCloseup())
                m_chapter->ExitCloseup();
        }
    }
    m_currentEntry.clear();
}

void CPickItems::Serialize(aSerializeUnit& unit, uint8_t)
{
    // Order is base, room, entries, current name. Everything is read into locals and assigned only
    // at the end, so a throwing read leaves the dialog as it was.
    qe::SerializeDialogBase(unit, *this);
    std::shared_ptr<qe::CRoomBase> room = m_room;
    qe::SerializeRoomPtr(unit, room, false);
    std::list<PickEntry> entries = m_entries;
    uint32_t count = static_cast<uint32_t>(entries.size());
    unit.SerializeSize(count);
    if (unit.GetMode() == aSerializeUnit::ModeRead)
    {
        unit.CheckChildCount(count);
        entries.assign(count, PickEntry());
    }
    for (PickEntry& entry : entries)
        unit.SerializeChild(entry);
    std::string current = m_currentEntry;
    vorn::aSerialize::SerializeString(unit, current);
    if (unit.GetMode() != aSerializeUnit::ModeRead)
        return;
    m_room = room;
    m_entries = std::move(entries);
    m_currentEntry = current;
}

void CPickItems::GetMetaTable(lua_State* L)
{
    RegisterLuaClass(L);
}

void CPickItems::RegisterLuaClass(lua_State* L)
{
    qe::LuaObjectClass cls(L, "CPickItems", qe::LuaIndexStyle::Table);
    // The class table is filled only once; a later call finds it and returns.
    if (!cls.IsNew())
        return;
    cls.Base(&qe::CDialogBase::RegisterLuaClass)
        .Method("AddItems", &CPickItems::AddItems)
        .Method("AddItemsRoom", &CPickItems::AddItemsRoom)
        .Method("AddItemsSet", &CPickItems::AddItemsSet);
}
