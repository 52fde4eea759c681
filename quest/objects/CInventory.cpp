/*
 * Keeps an inventory as an ordered list of cells, each an owned list of copied inventory items. An
 * item whose name matches a cell's first item merges into that cell, either stacking as another
 * icon or adding to a set-of-items counter. One-way m_alt links are mirrored by each target's
 * m_linkedBy set, so a destroyed inventory can clear every pointer to itself; Init can also create
 * and own an alt. Changes are announced through events, and since listeners may change the cells,
 * indexes are checked again after each event. Serialize writes the cells and then the owned alt's
 * data.
 */
#include "quest/objects/CInventory.h"

#include "engine/core/ILog.h"
#include "engine/core/TextUtils.h"
#include "engine/core/serialize/aSerializeUnit.h"
#include "engine/graphics/resources/aResManager.h"
#include "quest/objects/CInventoryItem.h"
#include "quest/objects/CLogicItem.h"
#include "quest/objects/CLogicItemManager.h"
#include "quest/objects/CVizObject.h"
#include "quest/script/CQeSetup.h"
#include "quest/script/LuaEngineWork.h"
#include "quest/world/CQeCursor.h"
#include "quest/world/CRoomBase.h"
#include "quest/world/CRoomManager.h"

#include <utility>

namespace qe
{

using vorn::aSerialize::aSerializeUnit;

namespace
{

// Indexes from scripts and callers compare unsigned: -1 lies past every cell.
bool PInRange(const int32_t index, const size_t count)
{
    // Example: with two cells, index 1 gives true and index 2 gives false.
    return static_cast<uint32_t>(index) < count;
}

} // namespace

std::string CInventory::GetSetupClassName()
{
    const CQeSetup* const setup = CQeSetup::GetInstance();
    // An empty name makes the first Create in Init fail, so it falls back to this inventory's own
    // type name.
    return setup != nullptr ? setup->GetInventoryClass() : std::string();
}

CInventory::CInventory() = default;

// Every item is copied into a new owned object, so the copy never shares items with other; no link
// or ownership of an alt is taken from other here.
CInventory::CInventory(const CInventory& other)
    : aObjFactory(other), aEventSender(other), CLuaScriptable(other)
{
    m_cells.reserve(other.m_cells.size());
    for (const Cell& cell : other.m_cells)
    {
        Cell copy;
        copy.reserve(cell.size());
        for (const auto& item : cell)
            copy.push_back(std::make_unique<CInventoryItem>(*item));
        m_cells.push_back(std::move(copy));
    }
}

CInventory::~CInventory()
{
    // Unlinking first takes this out of its target's back-link set. Every inventory still pointing
    // at this then gets its m_alt cleared, so none keeps a dangling pointer. The owned alt is
    // destroyed last, and by then it no longer lists this as linked by it.
    PUnlink();
    for (CInventory* const linked : m_linkedBy)
        linked->m_alt = nullptr;
    m_linkedBy.clear();
    m_ownedAlt.reset();
}

void CInventory::PLink(CInventory* const alt)
{
    // The previous target drops this from its back-link set before the new one records it. Linking
    // to the same alt again is an erase followed by an insert.
    PUnlink();
    m_alt = alt;
    if (alt != nullptr)
        alt->m_linkedBy.insert(this);
}

void CInventory::PUnlink()
{
    if (m_alt != nullptr)
        m_alt->m_linkedBy.erase(this);
    m_alt = nullptr;
}

void CInventory::SetAlt(CInventory* const alt)
{
    PLink(alt);
}

void CInventory::Init(const bool createAlt)
{
    // Repeated calls therefore create at most one owned alt.
    if (!createAlt || m_ownedAlt)
        return;
    CInventory* made = Create(GetSetupClassName());
    // Without a setup class the alt is of this inventory's own class.
    if (made == nullptr)
        made = Create(GetTypeName());
    if (made == nullptr)
    {
        vorn::LogLine("qe::CInventory::Init(). Class " + vorn::QuoteString(GetTypeName()) + " not registered!");
        return;
    }
    m_ownedAlt.reset(made);
    // Swap reads m_owner to recognise the pair and leave its links alone.
    made->m_owner = this;
    PLink(made);
    // Called with false, so the alt makes no alt of its own and the chain stops at one level.
    made->Init(false);
}

void CInventory::PSendCellEvent(const int32_t code, const int32_t index)
{
    // SendEvent takes a pointer, so the index goes through a local copy.
    int32_t cell = index;
    SendEvent(code, &cell);
}

int32_t CInventory::PFirstEmptyCell() const
{
    for (size_t i = 0; i < m_cells.size(); ++i)
        if (m_cells[i].empty())
            return static_cast<int32_t>(i);
    // With no empty cell the result is one past the last cell, which the insertion clamps to and
    // treats as an append.
    return GetCellCount();
}

int32_t CInventory::PFindCellByFirst(const std::string& name) const
{
    for (size_t i = 0; i < m_cells.size(); ++i)
        if (!m_cells[i].empty() && m_cells[i].front()->GetName() == name)
            return static_cast<int32_t>(i);
    return -1;
}

int32_t CInventory::PFindCellByLast(const std::string& name) const
{
    for (size_t i = 0; i < m_cells.size(); ++i)
        if (!m_cells[i].empty() && m_cells[i].back()->GetName() == name)
            return static_cast<int32_t>(i);
    return -1;
}

bool CInventory::CreateAndAddItem(const CLogicItem* const item)
{
    return CreateAndInsertItem(item, PFirstEmptyCell());
}

void CInventory::AddInventoryItem(const CInventoryItem* const invItem)
{
    InsertInventoryItem(invItem, PFirstEmptyCell());
}

void CInventory::AddItemFromCursor()
{
    InsertItemFromCursor(PFirstEmptyCell());
}

void CInventory::InsertItemFromCursor(const int32_t index)
{
    CQeCursor* const cursor = CQeCursor::GetInstance();
    const CInventoryItem* const carried = cursor != nullptr ? cursor->GetItem() : nullptr;
    if (carried == nullptr)
    {
        vorn::LogLine("qe::CInventory::InsertItemFromCursor(). Not exists item on cursor!");
        return;
    }
    // The item is copied into the cell, so the cursor's own object is left as it was.
    InsertInventoryItem(carried, index);
    // A listener of the insertion may have put another item on the cursor: that one stays.
    if (cursor->GetItem() == carried)
        cursor->RemoveItem();
}

bool CInventory::CreateAndInsertItem(const CLogicItem* const item, const int32_t index)
{
    CInventoryItem made;
    if (!made.Create(item, 0))
        return false;
    // The insertion may refuse the item (or a derived inventory may): only a count that moved is a yes.
    const uint64_t before = m_insertions;
    InsertInventoryItem(&made, index);
    // This is false when the item is not an ispy item, or when it was otherwise refused without
    // being counted.
    return m_insertions != before;
}

void CInventory::InsertInventoryItem(const CInventoryItem* const invItem, const int32_t index)
{
    if (invItem == nullptr)
    {
        vorn::LogLine("qe::CInventory::InsertInventoryItem(). Invalid call, parameter 'invItem' is NULL!");
        return;
    }
    // A refused item is logged and not counted in m_insertions, so CreateAndInsertItem reports
    // false for it.
    if (!invItem->IsBasedOnISpyItem())
    {
        vorn::LogLine("qe::CInventory::InsertInventoryItem(). Item " + vorn::QuoteString(invItem->GetName()) +
                      " is not ispy!");
        return;
    }

    // A match by name wins over the requested index, so the item joins that cell wherever it is.
    const int32_t merge = PFindCellByFirst(invItem->GetName());
    if (merge >= 0)
    {
        Cell& cell = m_cells[static_cast<size_t>(merge)];
        // A cell holding only a set-of-items task grows its counter instead of stacking a copy. A
        // set item adds its own counter and a plain item adds 1: a counter at 3 becomes 4 after a
        // plain item. Any other cell stacks the copy as another icon.
        if (cell.size() == 1 && cell.front()->IsTaskSetOfItems())
            cell.front()->AddToCounterSetOfItems(invItem->IsTaskSetOfItems() ? invItem->GetCounterSetOfItems() : 1);
        else
        {
            cell.push_back(std::make_unique<CInventoryItem>(*invItem));
            cell.back()->SetKind(CInventoryItem::KIND_Icon);
        }
        ++m_insertions;
        PSendCellEvent(EVENT_ItemAdded, merge);
        return;
    }

    // The unsigned cast sends -1 to 4294967295, which is then clamped to the end, so a negative
    // index appends.
    size_t at = static_cast<uint32_t>(index);
    if (at >= m_cells.size())
        at = m_cells.size();
    // An empty cell at the index is filled in place, while an occupied one gets a new cell in
    // front of it. Example: with [A, empty, B], index 1 fills the empty cell, and index 0 puts a
    // new cell first and moves A to 1.
    if (at == m_cells.size() || !m_cells[at].empty())
        m_cells.insert(m_cells.begin() + static_cast<std::ptrdiff_t>(at), Cell());
    m_cells[at].push_back(std::make_unique<CInventoryItem>(*invItem));
    m_cells[at].back()->SetKind(CInventoryItem::KIND_Icon);
    ++m_insertions;
    PSendCellEvent(EVENT_ItemAdded, static_cast<int32_t>(at));
}

void CInventory::InsertEmptyCell(const int32_t index)
{
    // This uses the same clamping as the insertion, so -1 appends. No event is sent.
    size_t at = static_cast<uint32_t>(index);
    if (at > m_cells.size())
        at = m_cells.size();
    m_cells.insert(m_cells.begin() + static_cast<std::ptrdiff_t>(at), Cell());
}

void CInventory::CreateTaskSetOfItems(const CLogicItem* const item, const int32_t setSize)
{
    CInventoryItem made;
    if (!made.Create(item, setSize))
        return;
    // The set goes into a new cell at the end unless a cell with the same first name takes it.
    InsertInventoryItem(&made, GetCellCount());
}

void CInventory::ClearAll()
{
    // Taken out first: the items' script boxes are cut while the list is already empty.
    std::vector<Cell> gone;
    gone.swap(m_cells);
}

void CInventory::PAutoRemoveEmptyCell(const int32_t index)
{
    const CQeSetup* const setup = CQeSetup::GetInstance();
    // Only the setup's auto-remove option lets an emptied cell go, and EraseCell then sends its
    // cell-erasing event.
    if (setup == nullptr || !setup->GetInventoryAutoRemoveEmptyCells())
        return;
    if (PInRange(index, m_cells.size()) && m_cells[static_cast<size_t>(index)].empty())
        EraseCell(index);
}

bool CInventory::PAnnounceLeaving(const std::string& name, int32_t& index)
{
    // This is false only when no cell starts with name. It is true with index -1 when a listener
    // removed those items during the event, and callers then treat the removal as done.
    index = PFindCellByFirst(name);
    if (index < 0)
        return false;
    PSendCellEvent(EVENT_ItemsLeaving, index);
    // A listener may have changed the cells: the items go from where they are now.
    if (!PInRange(index, m_cells.size()) || m_cells[static_cast<size_t>(index)].empty() ||
        m_cells[static_cast<size_t>(index)].front()->GetName() != name)
        index = PFindCellByFirst(name);
    return true;
}

bool CInventory::EraseOneItemFromCell(const std::string& name)
{
    int32_t index = -1;
    if (!PAnnounceLeaving(name, index))
    {
        vorn::LogLine("qe::CInventory::EraseOneItemFromCell(). Item " + vorn::QuoteString(name) + " not exists!");
        return false;
    }
    if (index < 0)
        return true;
    Cell& cell = m_cells[static_cast<size_t>(index)];
    // The item is held until the function returns, so it is destroyed only after the empty cell
    // may have been erased.
    const std::unique_ptr<CInventoryItem> gone = std::move(cell.front());
    cell.erase(cell.begin());
    PAutoRemoveEmptyCell(index);
    return true;
}

bool CInventory::EraseAllFromCell(const std::string& name)
{
    int32_t index = -1;
    // Unlike EraseOneItemFromCell, this logs nothing for a missing name.
    if (!PAnnounceLeaving(name, index))
        return false;
    if (index < 0)
        return true;
    Cell gone;
    // The whole cell is emptied at once, and its items are destroyed when gone leaves scope, after
    // the auto-removal.
    gone.swap(m_cells[static_cast<size_t>(index)]);
    PAutoRemoveEmptyCell(index);
    return true;
}

bool CInventory::EraseCell(const int32_t index)
{
    if (!PInRange(index, m_cells.size()))
        return false;
    PSendCellEvent(EVENT_CellErasing, index);
    // If a listener shrank the list past the index, nothing more is erased and the call still
    // reports true.
    if (!PInRange(index, m_cells.size()))
        return true;
    // The cell's items are held in gone until return, so they outlive the erase from the list.
    const Cell gone = std::move(m_cells[static_cast<size_t>(index)]);
    m_cells.erase(m_cells.begin() + index);
    return true;
}

void CInventory::OnCellClick(const int32_t index)
{
    CQeCursor* const cursor = CQeCursor::GetInstance();
    if (cursor == nullptr)
        return;
    const CInventoryItem* const target = GetFirstItemFromCell(index);
    const CInventoryItem* carried = cursor->GetItem();
    // With an empty cursor, the click picks up the cell's first item and one copy leaves the cell.
    // The name is copied first because the erase destroys target.
    if (carried == nullptr)
    {
        if (target == nullptr)
            return;
        const std::string name = target->GetName();
        cursor->SetIventoryItem(target);
        EraseOneItemFromCell(name);
        return;
    }
    // A cursor item that is not ispy is never inserted, and listeners get the index to handle it.
    if (!carried->IsBasedOnISpyItem())
    {
        PSendCellEvent(EVENT_NonISpyClick, index);
        return;
    }
    // Index -1 places the item in the first empty cell, or appends it when there is none.
    if (index == -1)
    {
        InsertItemFromCursor(PFirstEmptyCell());
        return;
    }
    if (target != nullptr)
    {
        const std::string name = carried->GetName();
        // args holds a pointer into name, which stays alive until the event returns.
        UseItemArgs args{index, name.c_str()};
        SendEvent(EVENT_UseItemOnCell, &args);
        // A listener may have used the item up or put another one on the cursor.
        carried = cursor->GetItem();
        if (carried == nullptr || carried->GetName() != name)
            return;
    }
    // This is reached for an empty cell, or for a use that left the same item on the cursor. The
    // insertion may still merge into another cell with the same name.
    InsertInventoryItem(carried, index);
    if (cursor->GetItem() == carried)
        cursor->RemoveItem();
}

void CInventory::Update(const float dt)
{
    for (Cell& cell : m_cells)
        for (const auto& item : cell)
            item->Update(dt);
}

int32_t CInventory::GetItemCountInCell(const int32_t index) const
{
    // An index out of range counts as 0 items.
    return PInRange(index, m_cells.size()) ? static_cast<int32_t>(m_cells[static_cast<size_t>(index)].size()) : 0;
}

CInventoryItem* CInventory::GetFirstItemFromCell(const int32_t index) const
{
    return GetItemFromCell(index, 0);
}

CInventoryItem* CInventory::GetLastItemFromCell(const int32_t index) const
{
    if (!PInRange(index, m_cells.size()) || m_cells[static_cast<size_t>(index)].empty())
        return nullptr;
    return m_cells[static_cast<size_t>(index)].back().get();
}

CInventoryItem* CInventory::GetItemFromCell(const int32_t index, const int32_t n) const
{
    if (!PInRange(index, m_cells.size()))
        return nullptr;
    const Cell& cell = m_cells[static_cast<size_t>(index)];
    return PInRange(n, cell.size()) ? cell[static_cast<size_t>(n)].get() : nullptr;
}

bool CInventory::IsItemExisting(const std::string& name) const
{
    // Existence and GetItem match on each cell's last item, while merging and erasing match on the
    // first.
    return PFindCellByLast(name) >= 0;
}

CInventoryItem* CInventory::GetItem(const std::string& name) const
{
    return GetLastItemFromCell(PFindCellByLast(name));
}

void CInventory::SwapWithAlt()
{
    // Only the cells change hands; the links stay as they are.
    if (m_alt != nullptr && m_alt != this)
        m_cells.swap(m_alt->m_cells);
}

void CInventory::Swap(CInventory* const other)
{
    if (other == nullptr)
    {
        vorn::LogLine("qe::CInventory::Swap(). Argument is NULL!");
        return;
    }
    if (other == this)
        return;
    // After the cells are exchanged, each inventory takes the other's alt, so each alt follows its
    // cells. Example: with A linked to A' and B linked to B', a swap leaves A linked to B' and B
    // linked to A'.
    m_cells.swap(other->m_cells);
    // The links of a pair that belongs together stay as they are.
    if (other == m_ownedAlt.get() || other == m_owner)
        return;
    CInventory* const mine = m_alt;
    CInventory* const theirs = other->m_alt;
    PLink(theirs);
    other->PLink(mine);
}

bool CInventory::CheatLoadAndAddItem(const std::string& itemName, const std::string& roomName, const int32_t setSize)
{
    CRoomManager* const rooms = CRoomManager::GetInstance();
    if (rooms == nullptr)
    {
        vorn::LogLine("qe::CInventory::CheatLoadAndAddItem(). Room manager not exists!");
        return false;
    }
    // An unloaded room is queued, its resources are loaded at once and pending rooms are started,
    // so GetRoom can find it in this same call.
    if (!rooms->IsRoomLoaded(roomName))
    {
        if (!rooms->AddTaskToLoadRoom(roomName, false))
            return false;
        if (vorn::aResManager* const resources = vorn::aResManager::GetInstance())
            resources->LoadTasks(vorn::LOAD_MODE_AT_ONCE);
        rooms->StartPendingRooms();
    }
    const CRoomManager::RoomPtr room = rooms->GetRoom(roomName, true);
    if (!room)
        return false;
    const CLogicItemManager* const items = room->GetItemManager();
    const CLogicItem* const logic = items != nullptr ? items->GetItem(itemName, true) : nullptr;
    if (logic == nullptr)
        return false;
    CInventoryItem made;
    if (!made.Create(logic, setSize))
        return false;
    // Goes through the usual insertion, so the ispy check and the merge by name apply here too.
    AddInventoryItem(&made);
    return true;
}

void CInventory::Serialize(aSerializeUnit& unit)
{
    if (unit.GetMode() == aSerializeUnit::ModeWrite)
    {
        // Writes the cell count, then for each cell its item count and each item as a child.
        uint32_t count = static_cast<uint32_t>(m_cells.size());
        unit.SerializeSize(count);
        for (Cell& cell : m_cells)
        {
            uint32_t items = static_cast<uint32_t>(cell.size());
            unit.SerializeSize(items);
            for (const auto& item : cell)
                unit.SerializeChild(*item);
        }
        // Reading takes this part only when an alt is owned at that time, so owning an alt must
        // match between the save and the load.
        if (m_ownedAlt)
            SerializeInUnnamedChild(unit, [this](aSerializeUnit& part) { m_ownedAlt->Serialize(part); });
        return;
    }
    // Any mode other than write or read does nothing.
    if (unit.GetMode() != aSerializeUnit::ModeRead)
        return;

    uint32_t count = 0;
    unit.SerializeSize(count);
    // Each cell holds at least its item count's field, each item a child of its
    // own: counts past what is left are refused before anything is sized.
    unit.CheckCount(count, 2);
    // The current cells stay in place while reading; the swap at the end installs the loaded ones
    // and the old ones die with loaded.
    std::vector<Cell> loaded(count);
    for (Cell& cell : loaded)
    {
        uint32_t items = 0;
        unit.SerializeSize(items);
        // The item count is checked against the children left before the cell reserves room for
        // them.
        unit.CheckChildCount(items);
        cell.reserve(items);
        for (uint32_t i = 0; i < items; ++i)
        {
            cell.push_back(std::make_unique<CInventoryItem>());
            unit.SerializeChild(*cell.back());
        }
    }
    if (m_ownedAlt)
        SerializeInUnnamedChild(unit, [this](aSerializeUnit& part) { m_ownedAlt->Serialize(part); });
    loaded.swap(m_cells);
}

void SerializeInventoryEntity(aSerializeUnit& unit, CInventory& inventory)
{
    aSerializeUnit* const child = unit.OpenChild("Inventory", 0);
    if (child == nullptr)
        return;
    uint8_t version = 0;
    // The one-byte version sits before the inventory's data, in the same place for both
    // directions.
    child->SerializeBytes(&version, 1);
    inventory.Serialize(*child);
    child->Finish();
}

namespace
{

// The property "alt": the linked inventory, or nil.
int LuaGetAlt(lua_State* L)
{
    // Upvalue 2 is the class table pushed in RegisterLuaClass.
    auto* const self = static_cast<CInventory*>(LuaGetSelf(L, lua_upvalueindex(2)));
    LuaPushObject(L, self->GetAlt());
    return 1;
}

// Takes an inventory or nil; anything else is a bad argument.
int LuaSetAlt(lua_State* L)
{
    auto* const self = static_cast<CInventory*>(LuaGetSelf(L, lua_upvalueindex(2)));
    // nil unlinks this inventory from its alt.
    if (lua_isnil(L, 2))
    {
        self->SetAlt(nullptr);
        return 0;
    }
    if (!LuaArg<CInventory*>::Check(L, 2))
        return luaL_argerror(L, 2, kLuaBadArgument);
    self->SetAlt(LuaArg<CInventory*>::Get(L, 2));
    return 0;
}

// Loads the item's room at once in the call when it is not loaded: its
// room.ini, its files and its script are charged before the load starts.
bool LuaCheatLoadAndAddItem(CInventory& self, const std::string& itemName, const std::string& roomName,
                            const int32_t setSize, lua_State* L)
{
    // Without a room manager, the member call logs the failure and returns false.
    CRoomManager* const rooms = CRoomManager::GetInstance();
    if (rooms != nullptr && !rooms->IsRoomLoaded(roomName))
    {
        LuaChargeRoomQueue(L, roomName, "inventory:CheatLoadAndAddItem");
        // A room already pending is not queued twice; only a refused queueing stops the call.
        if (!rooms->IsRoomPending(roomName) && !rooms->AddTaskToLoadRoom(roomName, false))
            return false;
        LuaChargeLoadAtOnce(L, "inventory:CheatLoadAndAddItem");
    }
    return self.CheatLoadAndAddItem(itemName, roomName, setSize);
}

} // namespace

void CInventory::RegisterLuaClass(lua_State* L)
{
    // The script class keeps its historic spelling.
    LuaObjectClass cls(L, "CInventrory", LuaIndexStyle::Chained);
    // GetMetaTable calls this every time, and a class table that already exists ends it here, so
    // the class is built once.
    if (!cls.IsNew())
        return;
    // CheatLoadAndAddItem is bound to the wrapper, so the script is charged before any loading.
    cls.Method("CreateAndAddItem", &CInventory::CreateAndAddItem)
        .Method("AddInventoryItem", &CInventory::AddInventoryItem)
        .Method("CreateAndInsertItem", &CInventory::CreateAndInsertItem)
        .Method("AddItemFromCursor", &CInventory::AddItemFromCursor)
        .Method("InsertItemFromCursor", &CInventory::InsertItemFromCursor)
        .Method("InsertInventoryItem", &CInventory::InsertInventoryItem)
        .Method("InsertEmptyCell", &CInventory::InsertEmptyCell)
        .Method("CreateTaskSetOfItems", &CInventory::CreateTaskSetOfItems)
        .Method("CheatLoadAndAddItem", &LuaCheatLoadAndAddItem)
        .Method("ClearAll", &CInventory::ClearAll)
        .Method("IsItemExisting", &CInventory::IsItemExisting)
        .Method("EraseOneItemFromCell", &CInventory::EraseOneItemFromCell)
        .Method("EraseAllFromCell", &CInventory::EraseAllFromCell)
        .Method("EraseCell", &CInventory::EraseCell)
        .Method("GetItem", &CInventory::GetItem)
        .Method("GetCellCount", &CInventory::GetCellCount)
        .Method("GetItemCountInCell", &CInventory::GetItemCountInCell)
        .Method("GetFirstItemFromCell", &CInventory::GetFirstItemFromCell)
        .Method("GetLastItemFromCell", &CInventory::GetLastItemFromCell)
        .Method("GetItemFromCell", &CInventory::GetItemFromCell)
        .Method("SwapWithAlt", &CInventory::SwapWithAlt)
        .Method("Swap", &CInventory::Swap);
    // The getter closure for "alt" gets nil and the class table as its two upvalues; LuaGetAlt
    // reads upvalue 2.
    lua_pushnil(L);
    lua_pushvalue(L, cls.Index());
    lua_pushcclosure(L, &LuaGetAlt, 2);
    LuaSetPropertyFunction(L, cls.Index(), "alt", 1);
    // The setter closure gets the same two upvalues, and LuaSetAlt takes the new value from
    // argument 2.
    lua_pushnil(L);
    lua_pushvalue(L, cls.Index());
    lua_pushcclosure(L, &LuaSetAlt, 2);
    LuaSetPropertyFunction(L, cls.Index(), "alt", 2);
}

void CInventory::GetMetaTable(lua_State* L)
{
    // The first call builds the script class, and later calls return early.
    RegisterLuaClass(L);
}

} // namespace qe
