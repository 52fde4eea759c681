#include "game/ui/CGamePanel.h"

#include "engine/media/effects/aParticleSystem.h"
#include "engine/media/video/aTheoraVideo.h"

CGamePanel::CGamePanel() = default;
CGamePanel::CGamePanel(const CGamePanel& other) : CDialogBase(other), aEventReceiver(other) {}
CGamePanel::~CGamePanel() = default;

void CGamePanel::Init(Widget* window) { CDialogBase::Init(window); }
void CGamePanel::Serialize(vorn::aSerialize::aSerializeUnit& unit, uint8_t version) {}
void CGamePanel::OnGameRestored() {}
void CGamePanel::GetMetaTable(lua_State* L) { CDialogBase::GetMetaTable(L); }
void CGamePanel::Update(float dt) {}
void CGamePanel::Close() { CDialogBase::Close(); }
void CGamePanel::SetUserAction(int32_t code) { CDialogBase::SetUserAction(code); }
void CGamePanel::SetChapter(CGameChapter* chapter, qe::CInventory* inventory) {}
void CGamePanel::SetRoom(const std::shared_ptr<qe::CRoomBase>& room) {}
void CGamePanel::SetPanelModes(int32_t central, int32_t book, int32_t clasp) {}
void CGamePanel::ShowCentralPanel() {}
void CGamePanel::ShowCentralPanelAtOnce() {}
void CGamePanel::ShowCloseupCloseButton(bool show) {}
vorn::aVector2 CGamePanel::GetBookButtonCenter() const { return {}; }
float CGamePanel::GetBookIconScale(float width, float height) const { return 1.0f; }
void CGamePanel::SetHintReady() {}
void CGamePanel::FillTaskList() {}
bool CGamePanel::IsChapterWorking() const { return false; }
bool CGamePanel::IsMouseEnteringCentralPanel(int32_t x, int32_t y) const { return false; }
void CGamePanel::UpdateCentralPanel(float dt) {}
void CGamePanel::ShowInventory() {}
void CGamePanel::ShowTask() {}
void CGamePanel::SetBookClose() {}
void CGamePanel::SetBookOpen() {}
void CGamePanel::OnChangeGameMode() {}
void CGamePanel::UpdateInventoryArrows() {}
float CGamePanel::GetItemIconScale(float width, float height) const { return 1.0f; }
vorn::aVector2 CGamePanel::GetInventoryCellPos(int32_t cell) const { return {}; }
void CGamePanel::ScrollInventoryToItem(const std::string& name) {}
bool CGamePanel::SetHintItem(const std::string& name) { return false; }
void CGamePanel::OnItemFly2Inv(const std::shared_ptr<qe::CItemPickAnimBase>& anim) {}
void CGamePanel::DrawItemCaption() {}
vorn::aTheoraVideo* CGamePanel::GetVideo(int32_t which) const { return nullptr; }
CGamePanel::Widget* CGamePanel::GetPanelWidget(const std::string& name) const { return nullptr; }
void CGamePanel::RegisterLuaClass(lua_State* L) {}
bool CGamePanel::OnLeftEndRender(const EventArgs& args) { return false; }
bool CGamePanel::OnCenterEndRender(const EventArgs& args) { return false; }
bool CGamePanel::OnHintEndRender(const EventArgs& args) { return false; }
void CGamePanel::OnInventoryEvent(qe::CInventory* sender, int32_t event, void* data) {}
void CGamePanel::OnTaskEvent(qe::CTaskManager* sender, int32_t event, void* data) {}
