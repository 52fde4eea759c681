#pragma once

#include <string>

namespace qe
{
class CRoomSoundFx;
}

// A room sound that loops while an action goes on and stops one hold time
// after it ends, so that short pauses in the action do not restart it.
class CLoopSound
{
public:
    CLoopSound() = default;
    CLoopSound(qe::CRoomSoundFx* soundFx, std::string name, float holdSeconds);

    // Once a frame. Not idle: starts the sound when it does not play (looped,
    // full volume, centred) and resets the countdown to the hold time. Idle: the
    // countdown runs down, and from 0 on the sound is stopped every idle frame.
    void Update(float dt, bool idle);
    // The countdown at 0: the next idle frame stops the sound (a restored scene).
    void SetIdle() { m_countdown = 0.0f; }

    float GetCountdown() const { return m_countdown; }
    const std::string& GetName() const { return m_name; }

private:
    qe::CRoomSoundFx* m_soundFx = nullptr; // the room's, not owned
    std::string m_name;
    float m_hold = 0.0f;
    float m_countdown = 0.0f;
};
