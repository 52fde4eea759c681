#include "game/app/CGameInv.h"

void CGameInv::Init(bool createAlt)
{
    CInventory::Init(createAlt);
    m_gamePanel = nullptr;
}

bool CGameInv::CreateAndAddItem(const qe::CLogicItem* item)
{
    return CInventory::CreateAndAddItem(item);
}

void CGameInv::InsertInventoryItem(const qe::CInventoryItem* invItem, int32_t index)
{
    CInventory::InsertInventoryItem(invItem, index);
}
