#include "game/app/CItemFly2Journal.h"

void CItemFly2Journal::Serialize(vorn::aSerialize::aSerializeUnit& unit, uint8_t /*version*/)
{
    PSerializeBaseChild(unit);
    m_progress = 1.0f;
}

void CItemFly2Journal::Start() { m_progress = 0.0f; }
void CItemFly2Journal::Update(float /*dt*/) { m_progress = 1.0f; }
void CItemFly2Journal::Render() {}
