/*
 * The "None" effect keeps no state, ignores the rooms it is handed, reports progress 0 and is
 * finished from the start, and draws nothing.
 */
#include "quest/world/CRoomShowAnimBase.h"

namespace qe
{

CRoomShowAnimBase::~CRoomShowAnimBase() = default;

void CRoomShowAnimBase::Serialize(vorn::aSerialize::aSerializeUnit& /*unit*/, uint8_t /*version*/) {}

void CRoomShowAnimBase::StartShow(const RoomPtr& /*room*/, const RoomPtr& /*behind*/) {}

void CRoomShowAnimBase::StartHide(const RoomPtr& /*room*/, const RoomPtr& /*behind*/) {}

float CRoomShowAnimBase::GetProgress() const { return 0.0f; }

// Finished at once, so whatever waits on the effect moves on at its next check.
bool CRoomShowAnimBase::IsFinished() const { return true; }

void CRoomShowAnimBase::Update(float /*dt*/) {}

void CRoomShowAnimBase::Render() {}

} // namespace qe
