#pragma once

#include "engine/core/aEventSender.h"
#include "engine/core/aObjFactory.h"
#include "quest/script/LuaBind.h"

#include <cstdint>
#include <memory>
#include <set>
#include <string>
#include <type_traits>
#include <vector>

namespace vorn::aSerialize
{
class aSerializeUnit;
}

namespace qe
{

class CInventoryItem;
class CLogicItem;

// The items the player carries, as an ordered row of cells; each cell holds the
// items of one name (a cell may be empty). The chapter makes one by the quest
// setup's class name; that one makes an alternative inventory of the same class,
// which scripts reach as "alt" and can swap in. Every change is an event: to the
// class-wide listeners first, then to the inventory's own.
//
// Items live at stable addresses (scripts keep boxes of them) and every item
// that comes in is the inventory's own copy.
class CInventory : public vorn::Templates::aObjFactory<CInventory>,
                   public vorn::Utils::aEventSender<CInventory>,
                   public CLuaScriptable
{
    VORN_FACTORY_ROOT(CInventory, "Inventory")

public:
    enum InventoryEvent : int32_t
    {
        // A click on a cell while the cursor carries an item that is not an ISpy item.
        EVENT_NonISpyClick = 0,
        // The cursor's item applied to a cell's item; argument: UseItemArgs.
        EVENT_UseItemOnCell = 1,
        // An item went into a cell (merged, counted or inserted).
        EVENT_ItemAdded = 2,
        // Items are about to leave a cell.
        EVENT_ItemsLeaving = 3,
        // A cell is about to be erased.
        EVENT_CellErasing = 4,
    };

    // The argument of event 1: it begins with the cell index, as that of every
    // other event (which is an int32_t cell index alone); the name lives for the call.
    struct UseItemArgs
    {
        int32_t cell;
        const char* name;
    };
    static_assert(std::is_standard_layout_v<UseItemArgs>, "listeners read the cell index at the start");

    using Cell = std::vector<std::unique_ptr<CInventoryItem>>;

    static CInventory* CreateInstance() { return new CInventory(); }
    static CInventory* CloneInstance(const CInventory* source) { return new CInventory(*source); }
    static bool RegisterInFactory() { return RegisterClass<CInventory>(); }

    // The class named by the quest setup's [Inventory] Class ("" without a setup).
    static std::string GetSetupClassName();

    CInventory();
    CInventory& operator=(const CInventory&) = delete;
    // Destroys the alt it made and its cells; inventories linked to it lose the link.
    ~CInventory() override;

    // With true: makes the alt (the setup's class, else this one's) and calls its Init (false).
    virtual void Init(bool createAlt);
    // The cells, then the owned alt in an unnamed child. A read that fails keeps
    // the inventory as it was.
    virtual void Serialize(vorn::aSerialize::aSerializeUnit& unit);
    // The script class "CInventrory".
    void GetMetaTable(lua_State* L) override;
    virtual bool CreateAndAddItem(const CLogicItem* item);
    virtual void AddInventoryItem(const CInventoryItem* invItem);
    virtual void AddItemFromCursor();
    virtual void InsertItemFromCursor(int32_t index);
    virtual bool CreateAndInsertItem(const CLogicItem* item, int32_t index);
    // Merges into the first cell of the item's name, else takes a cell at index
    // (an index past the end, -1 included, appends).
    virtual void InsertInventoryItem(const CInventoryItem* invItem, int32_t index);
    virtual void InsertEmptyCell(int32_t index);
    virtual void CreateTaskSetOfItems(const CLogicItem* item, int32_t setSize);
    // All cells and items; the alt is untouched. No event.
    virtual void ClearAll();
    virtual bool EraseOneItemFromCell(const std::string& name);
    virtual bool EraseAllFromCell(const std::string& name);
    virtual bool EraseCell(int32_t index);
    // A click of the game panel on a cell (-1: outside every cell).
    virtual void OnCellClick(int32_t index);
    virtual void Update(float dt);

    // What chapters and rooms call to add an item.
    void AddItem(const CInventoryItem* invItem) { AddInventoryItem(invItem); }

    int32_t GetCellCount() const { return static_cast<int32_t>(m_cells.size()); }
    int32_t GetItemCountInCell(int32_t index) const;
    CInventoryItem* GetFirstItemFromCell(int32_t index) const;
    CInventoryItem* GetLastItemFromCell(int32_t index) const;
    CInventoryItem* GetItemFromCell(int32_t index, int32_t n) const;
    // Some cell's last item has the name.
    bool IsItemExisting(const std::string& name) const;
    // The last item of the first cell whose last item has the name.
    CInventoryItem* GetItem(const std::string& name) const;

    // The linked alternative inventory (null for none); scripts may relink it.
    CInventory* GetAlt() const { return m_alt; }
    void SetAlt(CInventory* alt);
    // Whether this inventory made its alt, and the inventory that made this one.
    bool OwnsAlt() const { return m_ownedAlt != nullptr; }
    CInventory* GetOwner() const { return m_owner; }

    // Exchanges the cells with the linked alt.
    void SwapWithAlt();
    // Exchanges the cells with other and the alt links, except with its own alt
    // or owner, where only the cells change places.
    void Swap(CInventory* other);

    // Loads the room at once when needed and adds an item made from its logic item.
    virtual bool CheatLoadAndAddItem(const std::string& itemName, const std::string& roomName, int32_t setSize);

    static void RegisterLuaClass(lua_State* L);

protected:
    // A copy of the cells; no alt and no listeners.
    CInventory(const CInventory& other);

    // The first empty cell, else the cell count.
    int32_t PFirstEmptyCell() const;
    // The first non-empty cell whose first item has the name; -1 for none.
    int32_t PFindCellByFirst(const std::string& name) const;
    // The first non-empty cell whose last item has the name; -1 for none.
    int32_t PFindCellByLast(const std::string& name) const;
    // Sends an event whose argument is the cell index.
    void PSendCellEvent(int32_t code, int32_t index);
    // Event 3 for the first cell of the name; index: where that cell is after
    // the listeners (-1 when they took it). False when no cell has the name.
    bool PAnnounceLeaving(const std::string& name, int32_t& index);
    // The cell is erased when the setup asks for empty cells to go.
    void PAutoRemoveEmptyCell(int32_t index);

    std::vector<Cell> m_cells;
    // Items taken in by InsertInventoryItem, so that callers learn of a refusal.
    uint64_t m_insertions = 0;

private:
    void PLink(CInventory* alt);
    void PUnlink();

    // The alt this inventory made: its own for life.
    std::unique_ptr<CInventory> m_ownedAlt;
    // The alt that SwapWithAlt and scripts use.
    CInventory* m_alt = nullptr;
    // The inventory that made this one.
    CInventory* m_owner = nullptr;
    // Inventories whose link points here, cut when this one goes.
    std::set<CInventory*> m_linkedBy;
};

// The inventory as the named child "Inventory": a version byte, then its fields.
void SerializeInventoryEntity(vorn::aSerialize::aSerializeUnit& unit, CInventory& inventory);

} // namespace qe
