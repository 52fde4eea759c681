#include "quest/script/CDebugItemInfo.h"

#include "quest/objects/CLogicItem.h"
#include "quest/world/CRoomBase.h"

namespace qe
{

CDebugItemInfo::CDebugItemInfo() = default;
CDebugItemInfo::~CDebugItemInfo() = default;

void CDebugItemInfo::SetRoom(const std::shared_ptr<CRoomBase>& room)
{
    m_room = room;
    Restart(nullptr);
}

void CDebugItemInfo::Update(float) {}
void CDebugItemInfo::Render(const vorn::Point&) {}

bool CDebugItemInfo::IsScanDone() const
{
    return true;
}

void CDebugItemInfo::Restart(CLogicItem* item)
{
    m_item = item;
}

void CDebugItemInfo::ScanStep() {}

vorn::Rect CDebugItemInfo::GetItemRect(const CLogicItem&)
{
    return vorn::Rect();
}

void CDebugItemInfo::PTakeTransform() {}

bool CDebugItemInfo::PTransformChanged() const
{
    return false;
}

} // namespace qe
