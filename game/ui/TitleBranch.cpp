#include "game/ui/TitleBranch.h"

#include "engine/core/ILog.h"
#include "engine/core/TextUtils.h"
#include "engine/core/aRandom.h"
#include "engine/core/fs/aOptionsFile.h"
#include "engine/graphics/pictures/Sprite.h"
#include "engine/graphics/resources/aResManager.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

namespace
{

constexpr float kDegrees = 3.14159265358979f / 180.0f;

// A number of the file that is not finite counts as missing.
float PFinite(float value, float fallback)
{
    return std::isfinite(value) ? value : fallback;
}

// A swing beyond a full turn looks like none, and a range that wide would
// overflow the random draw between its ends.
float PAngle(float degrees)
{
    return std::clamp(PFinite(degrees, 0.0f), -360.0f, 360.0f) * kDegrees;
}

} // namespace

TitleBranch::TitleBranch()
{
    // Rises from 0 to the amplitude at half the period and falls back to 0.
    m_swing.SetDefaultMode(vorn::Math::INTERP_SINE);
    m_swing.SetRange(0.0f, 0.0f, 1.0f);
}

float TitleBranch::GetAmplitude() const
{
    return m_swing.GetKeys()[1].value;
}

bool TitleBranch::Load(const vorn::aFileSystem::aOptionsFile& ini)
{
    const std::string name = ini.GetSectionName();
    if (vorn::aResManager* const resources = vorn::aResManager::GetInstance())
        m_sprite = resources->GetSprite(name, "Title", true);
    m_position = ini.GetVector2("Pos", vorn::aVector2(0.0f, 0.0f));
    m_rotCentre = ini.GetVector2("Rotc", vorn::aVector2(0.0f, 0.0f));
    m_group = ini.GetInt("Group", 0);
    const vorn::aVector2 angle = ini.GetVector2("Angle", vorn::aVector2(0.0f, 0.0f));
    m_angleMin = PAngle(angle.x);
    m_angleMax = PAngle(angle.y);

    std::vector<std::string> periods;
    vorn::SplitString(ini.GetKeyDefault("PeriodTime", std::string()), periods, ", \t");
    m_periodMin = m_periodMax = periods.empty() ? 0.0f : vorn::StrToFloat(periods[0]);
    if (periods.size() == 2)
        m_periodMax = vorn::StrToFloat(periods[1]);
    m_updateMult = PFinite(ini.GetFloat("UpdateMult", 1.0f), 1.0f);
    // A period that is not positive would divide the swing by zero or never end a half.
    const auto usable = [](float period) { return period > 0.0f && std::isfinite(period); };
    if (!usable(m_periodMin) || !usable(m_periodMax))
    {
        vorn::LogLine("TitleBranch::Load(). Branch \"" + name + "\" has no positive PeriodTime, skipped.");
        return false;
    }
    Restart();
    return true;
}

void TitleBranch::PNewPeriod()
{
    m_period = vorn::RandomFloat(m_periodMin, m_periodMax);
}

void TitleBranch::Restart()
{
    m_phase = 0.0f;
    m_forward = true;
    PNewPeriod();
    m_swing.EditKeys()[1].value = vorn::RandomFloat(m_angleMin, m_angleMax);
    m_swing.Changed();
}

void TitleBranch::Update(float dt)
{
    if (m_forward)
    {
        m_phase += dt * m_updateMult;
        if (m_period <= m_phase)
        {
            PNewPeriod();
            m_forward = false;
            m_phase = m_period;
        }
    }
    else
    {
        m_phase -= dt * m_updateMult;
        if (m_phase <= 0.0f)
        {
            PNewPeriod();
            m_forward = true;
            m_phase = 0.0f;
            m_swing.EditKeys()[1].value = vorn::RandomFloat(m_angleMin, m_angleMax);
            m_swing.Changed();
        }
    }
    // A negative UpdateMult runs the phase out of its period: the swing stays at its nearer end.
    const float part = m_period > 0.0f ? m_phase / m_period : 0.0f;
    m_angle = m_swing.GetValue(part >= 0.0f ? (part <= 1.0f ? part : 1.0f) : 0.0f);
}

void TitleBranch::Draw() const
{
    if (m_sprite == nullptr)
        return;
    const vorn::aVector2 centre(m_rotCentre.x - m_position.x, m_rotCentre.y - m_position.y);
    m_sprite->Draw(&m_position, vorn::aColor(0xFFFFFFFFu), nullptr, 0, m_angle, &centre);
}
