#pragma once

#include "quest/world/CRoomShowAnimFade.h"

#include <cstdint>

// "RoomShow": the fade of "AlphaFade" with the ambient sounds following it, at
// the progress times the current profile's "AmbientVolume" (read every frame).
class CRoomShow : public qe::CRoomShowAnimFade
{
    VORN_FACTORY_CLASS(CRoomShow, qe::CRoomShowAnimBase, "RoomShow")

public:
    CRoomShow() = default;

    // The fade's form; only a state of 1-3 is taken (else an archive error that
    // changes nothing).
    void Serialize(vorn::aSerialize::aSerializeUnit& unit, uint8_t version) override;
    void Update(float dt) override;

    // The current profile's "AmbientVolume" as a number; 1 without a profile.
    static float ProfileAmbientVolume();

protected:
    CRoomShow(const CRoomShow&) = default;
};
