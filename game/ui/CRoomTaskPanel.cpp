#include "game/ui/CRoomTaskPanel.h"

#include "engine/media/effects/aParticleSystem.h"
#include "quest/objects/CGameTask.h"

CTaskItem::CTaskItem(const qe::CGameTask& task, const vorn::aTextStyle* style, const TaskListSettings* settings)
    : m_settings(settings)
{
    SetTextStyle(style);
}

CTaskItem::~CTaskItem() = default;

int32_t CTaskItem::GetWidth() const { return aMCBox_Item::GetWidth(); }
void CTaskItem::ApplyFont() { aMCBox_Item::ApplyFont(); }
void CTaskItem::Update(float seconds) {}
void CTaskItem::Draw(const vorn::Point& origin) { aMCBox_Item::Draw(origin); }
void CTaskItem::OnChangeTask(const qe::CGameTask& task) {}
void CTaskItem::SetTextColor(uint32_t colour) {}

CRoomTaskPanel::CRoomTaskPanel() = default;
CRoomTaskPanel::~CRoomTaskPanel() = default;
void CRoomTaskPanel::Init(vorn::GUI::Widget* widget, const TaskPanelSettings& settings) {}
void CRoomTaskPanel::ApplyWidgetStyle(vorn::GUI::StaticText& text) {}
void CRoomTaskPanel::Clear() { m_box.Clear(); }
void CRoomTaskPanel::AddTask(const qe::CGameTask& task) {}
CTaskItem* CRoomTaskPanel::FindRow(const std::string& name) const { return nullptr; }
void CRoomTaskPanel::UpdateTask(const qe::CGameTask& task) {}
void CRoomTaskPanel::MarkTaskCompleted(const qe::CGameTask& task, bool animate) {}
void CRoomTaskPanel::Layout() {}
void CRoomTaskPanel::Update(float dt) {}
void CRoomTaskPanel::Draw() {}
CTaskItem* CRoomTaskPanel::GetRow(uint32_t index) const { return nullptr; }
