/*
 * Wraps the quest inventory's ways of taking items in so that the hint system hears which item was
 * taken and in which room. Each override calls the base first. It marks the item only when the
 * base reports success or the m_insertions counter changed across the call. InsertInventoryItem
 * also closes one empty cell and refreshes the panel's arrows. The panel link is set by Init, and
 * until then the arrow refresh does nothing.
 */
#include "game/app/CGameInv.h"

#include "game/app/CDMHelper.h"
#include "game/app/CHintSystem.h"
#include "game/ui/CGamePanel.h"
#include "quest/objects/CInventoryItem.h"
#include "quest/objects/CLogicItem.h"
#include "quest/world/CChapterBase.h"
#include "quest/world/CQeCursor.h"
#include "quest/world/CRoomBase.h"

namespace
{

// The room the player is in; null between rooms and without a chapter.
const qe::CRoomBase* CurrentRoom()
{
    const qe::CChapterBase* const chapter = qe::CChapterBase::GetInstance();
    return chapter != nullptr ? chapter->GetCurrentRoom().get() : nullptr;
}

} // namespace

void CGameInv::Init(const bool createAlt)
{
    CInventory::Init(createAlt);
    m_gamePanel = CDMHelper::GetDialog<CGamePanel>();
}

bool CGameInv::CreateAndInsertItem(const qe::CLogicItem* const item, const int32_t index)
{
    if (!CInventory::CreateAndInsertItem(item, index))
        return false;
    PMarkItemTaken(item->GetName());
    return true;
}

void CGameInv::CreateTaskSetOfItems(const qe::CLogicItem* const item, const int32_t setSize)
{
    // The base returns nothing here, so a changed counter is the only sign that the set went in.
    // An unchanged counter marks nothing.
    const uint64_t before = m_insertions;
    CInventory::CreateTaskSetOfItems(item, setSize);
    if (item != nullptr && m_insertions != before)
        PMarkItemTaken(item->GetName());
}

bool CGameInv::CheatLoadAndAddItem(const std::string& itemName, const std::string& roomName, const int32_t setSize)
{
    if (!CInventory::CheatLoadAndAddItem(itemName, roomName, setSize))
        return false;
    // The named room is passed, not the current one.
    PMarkItemTaken(itemName, &roomName);
    return true;
}

void CGameInv::InsertInventoryItem(const qe::CInventoryItem* const invItem, const int32_t index)
{
    // Only a room's item is new to the hints: one back from the inventory was taken before.
    const qe::CQeCursor* const cursor = qe::CQeCursor::GetInstance();
    // This is true only when the cursor carries exactly this item and it did not come out of the
    // inventory.
    const bool fromRoom =
        invItem != nullptr && cursor != nullptr && cursor->GetItem() == invItem && !cursor->IsItemFromInventory();
    // The name is kept before the base call, so the marking after it does not read invItem.
    const std::string name = fromRoom ? invItem->GetName() : std::string();
    const uint64_t before = m_insertions;
    CInventory::InsertInventoryItem(invItem, index);
    if (fromRoom && m_insertions != before)
        PMarkItemTaken(name);
    // One gap closes per insertion: the first empty cell.
    const int32_t count = GetCellCount();
    // Example: cell counts 2, 0, 0 erase only cell 1. With no empty cell, nothing is erased and
    // the arrows are not refreshed.
    for (int32_t i = 0; i < count; ++i)
    {
        if (GetItemCountInCell(i) != 0)
            continue;
        EraseCell(i);
        PUpdatePanelArrows();
        return;
    }
}

void CGameInv::PMarkItemTaken(const std::string& itemName, const std::string* const roomName)
{
    CHintSystem* const hints = CHintSystem::GetInstance();
    if (hints == nullptr)
        return;
    if (roomName != nullptr)
        hints->MarkItemTaken(itemName, *roomName);
    else if (const qe::CRoomBase* const room = CurrentRoom())
        hints->MarkItemTaken(itemName, room->GetName());
}

void CGameInv::PUpdatePanelArrows()
{
    if (m_gamePanel != nullptr)
        m_gamePanel->UpdateInventoryArrows();
}
