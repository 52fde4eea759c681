#include "game/ui/CInventoryStrip.h"

#include "engine/media/effects/aParticleSystem.h"
#include "engine/media/effects/aParticlesGroup.h"
#include "game/ui/CGamePanel.h"

#include <map>

namespace
{

std::map<const CGamePanel*, CInventoryStrip*>& PStrips()
{
    static std::map<const CGamePanel*, CInventoryStrip*> strips;
    return strips;
}

} // namespace

CInventoryStrip::CInventoryStrip(CGamePanel& panel) : m_panel(panel) { PStrips()[&panel] = this; }

CInventoryStrip::~CInventoryStrip()
{
    auto& strips = PStrips();
    const auto it = strips.find(&m_panel);
    if (it != strips.end() && it->second == this)
        strips.erase(it);
}

CInventoryStrip* CInventoryStrip::Of(const CGamePanel* panel)
{
    const auto& strips = PStrips();
    const auto it = strips.find(panel);
    return it != strips.end() ? it->second : nullptr;
}

void CInventoryStrip::Init(vorn::GUI::Widget* inventory, vorn::GUI::Widget* arrowL, vorn::GUI::Widget* arrowR,
                           const HintEffectSettings* hint)
{
    m_widget = inventory;
    m_arrowL = arrowL;
    m_arrowR = arrowR;
    m_hintSettings = hint;
}

void CInventoryStrip::SetInventory(qe::CInventory* inventory) { m_inventory = inventory; }
void CInventoryStrip::OnClose() {}
void CInventoryStrip::OnLoaded() {}
void CInventoryStrip::UpdateArrows() {}
float CInventoryStrip::GetItemIconScale(float, float) const { return 1.0f; }
int32_t CInventoryStrip::FindCellOfItem(const std::string&) const { return 0; }
vorn::aVector2 CInventoryStrip::GetInventoryCellPos(const std::string&) const { return {}; }
void CInventoryStrip::ScrollInventoryToItem(const std::string&) {}
bool CInventoryStrip::SetHintItem(const std::string&) { return false; }
void CInventoryStrip::OnItemFly2Inv(const qe::CItemPickAnimBase&) {}
void CInventoryStrip::ScrollStripLeft() {}
void CInventoryStrip::ScrollStripRight() {}
void CInventoryStrip::Update(float) {}
void CInventoryStrip::UpdatePickEffects(float) {}
void CInventoryStrip::Draw() {}
void CInventoryStrip::DrawItemCaption() const {}
void CInventoryStrip::GetStripScreenRect(int32_t& x, int32_t& y, int32_t& w, int32_t& h) const { x = y = w = h = 0; }
int32_t CInventoryStrip::GetItemUnderMouse(int32_t, int32_t) const { return -1; }
int32_t CInventoryStrip::GetCellSize() const { return 0; }
int32_t CInventoryStrip::GetVisibleCells() const { return 0; }
const vorn::aParticleSystem* CInventoryStrip::GetHintCircle(size_t k) const
{
    return k < m_circle.size() ? m_circle[k].get() : nullptr;
}
void CInventoryStrip::PReset() {}
void CInventoryStrip::PRemoveEmptyCells(float) {}
void CInventoryStrip::PTrimEmptyCellsAfterWindow() {}
void CInventoryStrip::PClampTarget() {}
void CInventoryStrip::PUpdateHint(float) {}
void CInventoryStrip::PEndHint() {}
void CInventoryStrip::PHandleMouse() {}
int32_t CInventoryStrip::PCellCount() const { return 0; }
float CInventoryStrip::PMinTarget() const { return 0.0f; }
