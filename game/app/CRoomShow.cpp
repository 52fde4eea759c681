/*
 * Makes the ambient sounds follow the alpha fade, and checks a saved fade before the fade takes
 * it. Serialize reads the archive into locals, checks them, then passes them to the base class in
 * its own form. Update sets the ambient volume each frame from the fade's progress.
 */
#include "game/app/CRoomShow.h"

#include "engine/core/ILog.h"
#include "engine/core/serialize/SerializeStrings.h"
#include "engine/core/serialize/SerializeValues.h"
#include "engine/core/serialize/aSerializeException.h"
#include "engine/core/serialize/aSerializeUnit.h"
#include "engine/media/sound/AmbientPlayer.h"
#include "game/app/GameProfile.h"
#include "quest/world/CRoomBase.h"
#include "quest/world/CRoomManager.h"

#include <cmath>

using vorn::aSerialize::aSerializeException;
using vorn::aSerialize::aSerializeUnit;

void CRoomShow::Serialize(aSerializeUnit& unit, const uint8_t version)
{
    // Writing needs no check, so the base class writes its own form unchanged.
    if (unit.GetMode() != aSerializeUnit::ModeRead)
    {
        CRoomShowAnimFade::Serialize(unit, version);
        return;
    }
    using namespace vorn::aSerialize;
    int32_t phase = 0;
    RoomPtr room;
    bool closeup = false;
    float startAlpha = 0.0f;
    float progress = 0.0f;
    SerializeInteger(unit, phase);
    qe::SerializeRoomPtr(unit, room, true);
    SerializeBool(unit, closeup);
    SerializeFloat(unit, startAlpha);
    SerializeFloat(unit, progress);
    // The fade's own read takes the idle phase too, which this effect would
    // never leave; everything is checked before anything changes.
    if (phase < PHASE_FadeIn || phase > PHASE_Done || !std::isfinite(startAlpha) || !(progress >= 0.0f) ||
        !(progress <= 1.0f))
    {
        // The negated comparisons also reject a NaN progress, because any comparison with NaN is
        // false.
        vorn::LogLine("CRoomShow::Serialize(). Saved effect has bad values, state " + std::to_string(phase));
        throw aSerializeException(aSerializeException::BadSize, L"room show effect");
    }
    // The checked values go in through the fade's own form.
    aSerializeUnit checked(aSerializeUnit::ModeWrite);
    // The room goes into the checked unit by name, and a null room becomes an empty name.
    std::string name = room ? room->GetName() : std::string();
    SerializeInteger(checked, phase);
    SerializeString(checked, name);
    SerializeBool(checked, closeup);
    SerializeFloat(checked, startAlpha);
    SerializeFloat(checked, progress);
    checked.Finish();
    checked.Rewind();
    // The values were written in the order they were read, so the base class finds them where its
    // own form puts them.
    CRoomShowAnimFade::Serialize(checked, version);
    checked.Finish();
}

void CRoomShow::Update(const float dt)
{
    // Once the fade is done, the ambient volume stays where the last frame set it.
    if (GetPhase() == PHASE_Done)
        return;
    // The volume is read before the base update. For example, a progress of 0.5 and a profile
    // volume of 0.8 set the ambients to 0.4.
    const float volume = ProfileAmbientVolume();
    CRoomShowAnimFade::Update(dt);
    vorn::SetAmbientsVolume(GetProgress() * volume);
}

float CRoomShow::ProfileAmbientVolume()
{
    // The options dialog's rule, so the fade ends where the slider stands.
    return GetProfileVolume("AmbientVolume");
}
