#include "game/app/CItemFly2Inv.h"

#include "game/ui/CGamePanel.h"
#include "quest/script/CDialogManager.h"

void CItemFly2Inv::Serialize(vorn::aSerialize::aSerializeUnit& unit, uint8_t /*version*/)
{
    PSerializeBaseChild(unit);
    m_state = ST_Finished;
}

void CItemFly2Inv::Start() { m_state = ST_Flying; }
void CItemFly2Inv::Update(float /*dt*/) { m_state = ST_Finished; }
void CItemFly2Inv::Render() {}
void CItemFly2Inv::Complete() { m_state = ST_Completed; }

CGamePanel* CItemFly2Inv::FindGamePanel()
{
    qe::CDialogManager* const ui = qe::CDialogManager::GetInstance();
    return ui != nullptr ? dynamic_cast<CGamePanel*>(ui->GetDialog("GamePanel")) : nullptr;
}
