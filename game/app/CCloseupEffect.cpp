#include "game/app/CCloseupEffect.h"

#include "game/app/CGameRoom.h"

CCloseupEffect::CCloseupEffect() = default;
CCloseupEffect::~CCloseupEffect() = default;

void CCloseupEffect::Serialize(vorn::aSerialize::aSerializeUnit& /*unit*/, uint8_t /*version*/) {}
void CCloseupEffect::StartShow(const RoomPtr& /*room*/, const RoomPtr& /*behind*/) {}
void CCloseupEffect::StartHide(const RoomPtr& /*room*/, const RoomPtr& /*behind*/) {}

float CCloseupEffect::GetProgress() const
{
    return 0.0f;
}

bool CCloseupEffect::IsFinished() const
{
    return true;
}

void CCloseupEffect::Update(float /*dt*/) {}
void CCloseupEffect::Render() {}

vorn::aVector2 CCloseupEffect::TargetCentre(float /*w*/, float /*h*/, const vorn::aVector2& mouse,
                                            float /*screenWidth*/, const vorn::aVector2* /*showPos*/,
                                            float /*roomX*/)
{
    return mouse;
}

void CCloseupEffect::PApply(float /*p*/) {}
void CCloseupEffect::PShowCloseButton(bool /*show*/) const {}

CGameRoom* CCloseupEffect::PGameRoom() const
{
    return dynamic_cast<CGameRoom*>(m_room.get());
}
