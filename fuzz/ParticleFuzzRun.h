#pragma once

// Plays a particle system read from fuzzed settings for a few frames, with the
// step rate, time scale and particle limit held to what a frame can run quickly
// (the reader still sees every value; the cap on steps per update is tested
// elsewhere).
#include "engine/core/aRandom.h"
#include "engine/media/effects/aParticleSystem.h"

#include <cmath>

namespace vorn::fuzz
{

inline void PlayFew(aParticleSystem& system, bool prewarm)
{
    ParticleSettings& s = system.EditSettings();
    if (s.fps > 120)
        s.fps = 120;
    // A prewarm runs until the count stops rising: with lives that never end
    // that is the limit, a few hundred steps per particle.
    if (s.maxParticles > 200)
        s.maxParticles = 200;
    if (!(s.updateMultiply <= 4.0f))
        s.updateMultiply = 4.0f;
    SeedRandom(7);
    system.PlayAt(aVector2(100.0f, 100.0f), prewarm);
    for (int frame = 0; frame < 6; ++frame)
        system.Update(1.0f / 30.0f);
    system.MoveTo(aVector2(140.0f, 90.0f));
    system.Update(0.05f);
    system.StopEmission();
    system.Update(0.05f);

    aParticleSystem copy(system);
    copy.Play(false);
    copy.Update(0.05f);
    system.Stop();
}

} // namespace vorn::fuzz
