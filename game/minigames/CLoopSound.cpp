/*
 * Loops a named room sound through busy frames and stops it once idle frames have used up the hold
 * time; with no sound set, updates do nothing.
 */
#include "game/minigames/CLoopSound.h"

#include "quest/world/CRoomSoundFx.h"

#include <utility>

CLoopSound::CLoopSound(qe::CRoomSoundFx* const soundFx, std::string name, const float holdSeconds)
    : m_soundFx(soundFx), m_name(std::move(name)), m_hold(holdSeconds)
{
}

void CLoopSound::Update(const float dt, const bool idle)
{
    if (m_soundFx == nullptr)
        return;
    if (!idle)
    {
        if (!m_soundFx->IsPlaying(m_name))
            m_soundFx->PlayEx(m_name, true, 1.0f, 0.0f);
        // Each busy frame refills the countdown, so idling always starts a full hold.
        m_countdown = m_hold;
        return;
    }
    m_countdown -= dt;
    // A NaN step must not keep the sound alive for ever.
    if (!(m_countdown > 0.0f))
    {
        m_countdown = 0.0f;
        m_soundFx->Stop(m_name);
    }
}
