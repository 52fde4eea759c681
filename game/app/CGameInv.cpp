#include "game/app/CGameInv.h"

#include "game/app/CDMHelper.h"
#include "game/app/CHintSystem.h"
#include "game/ui/CGamePanel.h"
#include "quest/objects/CInventoryItem.h"
#include "quest/objects/CLogicItem.h"
#include "quest/world/CChapterBase.h"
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

bool CGameInv::CreateAndAddItem(const qe::CLogicItem* const item)
{
    if (item != nullptr)
        if (const qe::CRoomBase* const room = CurrentRoom())
            PMarkItemTaken(item->GetName(), room->GetName());
    return CInventory::CreateAndAddItem(item);
}

void CGameInv::InsertInventoryItem(const qe::CInventoryItem* const invItem, const int32_t index)
{
    CInventory::InsertInventoryItem(invItem, index);
    // One gap closes per insertion: the first empty cell.
    const int32_t count = GetCellCount();
    for (int32_t i = 0; i < count; ++i)
    {
        if (GetItemCountInCell(i) != 0)
            continue;
        EraseCell(i);
        PUpdatePanelArrows();
        return;
    }
}

void CGameInv::PMarkItemTaken(const std::string& itemName, const std::string& roomName)
{
    if (CHintSystem* const hints = CHintSystem::GetInstance())
        hints->MarkItemTaken(itemName, roomName);
}

void CGameInv::PUpdatePanelArrows()
{
    if (m_gamePanel != nullptr)
        m_gamePanel->UpdateInventoryArrows();
}
