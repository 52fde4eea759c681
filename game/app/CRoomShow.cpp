#include "game/app/CRoomShow.h"

void CRoomShow::Serialize(vorn::aSerialize::aSerializeUnit& unit, const uint8_t version)
{
    CRoomShowAnimFade::Serialize(unit, version);
}

void CRoomShow::Update(const float dt)
{
    CRoomShowAnimFade::Update(dt);
}

float CRoomShow::ProfileAmbientVolume()
{
    return 1.0f;
}
