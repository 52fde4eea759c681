#pragma once

#include "engine/graphics/resources/aResHold.h"
#include "engine/core/aVector2.h"
#include "engine/media/effects/aInterpolator.h"

#include <cstdint>
#include <string>

namespace vorn
{
class Sprite;
namespace aFileSystem
{
class aOptionsFile;
}
} // namespace vorn

// One swaying sprite of the title's night scene: it swings out to a random
// amplitude and back in each half period, the period drawn anew for every half
// and the amplitude once per full back-and-forth.
class TitleBranch
{
public:
    TitleBranch();

    // Reads the current section of ini, named like the branch's sprite (group
    // "Title"), then restarts. False (nothing to sway) when the section has no
    // positive, finite "PeriodTime".
    bool Load(const vorn::aFileSystem::aOptionsFile& ini);
    void Restart();
    void Update(float dt);
    // The sprite at its position in white, rotated about its rotation centre.
    void Draw() const;

    float GetAngle() const { return m_angle; }
    float GetPhase() const { return m_phase; }
    float GetPeriod() const { return m_period; }
    float GetAmplitude() const;
    bool IsForward() const { return m_forward; }
    int32_t GetGroup() const { return m_group; }
    const vorn::aVector2& GetPosition() const { return m_position; }
    const vorn::Sprite* GetSprite() const { return m_sprite; }

private:
    void PNewPeriod();

    vorn::aVector2 m_position;
    vorn::aResHold<const vorn::Sprite> m_sprite;
    bool m_forward = true;
    float m_angle = 0.0f;
    float m_phase = 0.0f;
    float m_period = 0.0f;
    vorn::aVector2 m_rotCentre;
    float m_periodMin = 0.0f;
    float m_periodMax = 0.0f;
    float m_angleMin = 0.0f;
    float m_angleMax = 0.0f;
    float m_updateMult = 1.0f;
    int32_t m_group = 0;
    vorn::Math::aInterpolator<float> m_swing;
};
