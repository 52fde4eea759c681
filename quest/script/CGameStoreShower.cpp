#include "quest/script/CGameStoreShower.h"

#include "quest/script/CGameDataStore.h"

namespace qe
{

CGameStoreShower::CGameStoreShower() = default;
CGameStoreShower::~CGameStoreShower() = default;

void CGameStoreShower::SetStore(CGameDataStore* store, const std::string&)
{
    m_store = store;
}

int CGameStoreShower::OnStoreEvent(CGameDataStore*, int32_t, void*)
{
    return 0;
}

void CGameStoreShower::Update(float, bool) {}
void CGameStoreShower::Draw() {}

vorn::Utils::aKeyVal_MCBoxItem* CGameStoreShower::PFindRow(const std::string&, uint32_t*) const
{
    return nullptr;
}

void CGameStoreShower::PEndHighlights() {}

} // namespace qe
