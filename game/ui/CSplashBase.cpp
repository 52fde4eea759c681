/*
 * Runs one splash's timeline. Load reads the times and colours from the settings section, turns
 * bad times into 0 and builds an alpha curve over the time as a fraction of the total. Update
 * advances the clock and reports when the total is spent. Draw fills the screen with the fade-in
 * colour up to the end of the fade-in and with the fade-out colour from the start of the fade-out.
 * Derived kinds draw their content over that fill with PPlace and PContentColour. Before a
 * successful Load the total is 0, so the first positive Update step ends the splash.
 */
#include "game/ui/CSplashBase.h"

#include "engine/core/IGraphics.h"
#include "engine/core/TextUtils.h"
#include "engine/core/aColor.h"
#include "engine/core/fs/aOptionsFile.h"
#include "engine/graphics/Paint.h"
#include "engine/graphics/aInputServer.h"
#include "platform/input/KeyCodes.h"

#include <algorithm>
#include <cfloat>
#include <cmath>

namespace
{

// True for any mouse button, or for Space or Escape in the pressed state; false without an input
// server.
bool PSkipPressed()
{
    const vorn::aInputServer* const input = vorn::aInputServer::GetInstance();
    if (input == nullptr)
        return false;
    return input->IsAnyMouseButtonPressed() || input->GetKeyState(vorn::platform::Key::Space) == vorn::KEY_PRESSED ||
           input->GetKeyState(vorn::platform::Key::Escape) == vorn::KEY_PRESSED;
}

} // namespace

float CSplashBase::PSeconds(float value)
{
    // NaN fails isfinite, so NaN and the infinities become 0, as negatives do.
    return std::isfinite(value) && value > 0.0f ? value : 0.0f;
}

CSplashBase::CSplashBase()
{
    m_alpha.SetDefaultMode(vorn::Math::INTERP_SMOOTH);
}

bool CSplashBase::Load(const vorn::aFileSystem::aOptionsFile& ini, const vorn::aFileSystem::aPath& folder)
{
    m_resourceName = ini.GetKey("ResourceName");
    m_skip = ini.GetInt("Skip", m_skip);
    m_renderType = ini.GetInt("RenderType", m_renderType);
    m_fadeInTime = PSeconds(ini.GetFloat("FadeInTime", m_fadeInTime));
    m_fadeOutTime = PSeconds(ini.GetFloat("FadeOutTime", m_fadeOutTime));
    m_showTime = PSeconds(ini.GetFloat("ShowTime", m_showTime));
    m_fadeInColor = ini.GetHex("FadeInColor", m_fadeInColor);
    m_fadeOutColor = ini.GetHex("FadeOutColor", m_fadeOutColor);

    // In double, so that three huge times neither overflow the total nor make
    // the curve's key times infinite.
    const double total = double(m_fadeInTime) + m_showTime + m_fadeOutTime;
    // A sum above FLT_MAX is capped rather than becoming infinite in float.
    m_total = float(std::min(total, double(FLT_MAX)));
    m_time = 0.0f;
    if (m_total <= 0.0f)
        return false;

    // Reassigning drops any keys from an earlier Load, and with them the smooth mode set in the
    // constructor, so the mode is set again.
    m_alpha = vorn::Math::aInterpolator<float>();
    m_alpha.SetDefaultMode(vorn::Math::INTERP_SMOOTH);
    // The curve starts at 0 when there is a fade-in and at 1 (fully shown) when there is not; its
    // end follows the fade-out the same way.
    m_alpha.SetRange(m_fadeInTime > 0.0f ? 0.0f : 1.0f, m_fadeOutTime > 0.0f ? 0.0f : 1.0f, 0.0f);
    if (m_fadeInTime > 0.0f)
        m_alpha.AddKey(float(m_fadeInTime / total), 1.0f, vorn::Math::INTERP_DEFAULT, 0.0f);
    if (m_fadeOutTime > 0.0f)
        m_alpha.AddKey(float((double(m_fadeInTime) + m_showTime) / total), 1.0f, vorn::Math::INTERP_DEFAULT, 0.0f);
    return true;
}

bool CSplashBase::Update(float dt)
{
    m_time += PSeconds(dt);
    if (m_time > m_total)
    {
        // Clamped so GetAlpha at the end reads the curve's last value.
        m_time = m_total;
        return false;
    }
    const float fadeOutStart = m_fadeInTime + m_showTime;
    // Skipping works only in the show phase and jumps to the fade-out's start, so the fade-out
    // still plays; presses during either fade do nothing.
    if (m_skip != 0 && m_time >= m_fadeInTime && m_time < fadeOutStart && PSkipPressed())
        m_time = fadeOutStart;
    return true;
}

void CSplashBase::Draw()
{
    const vorn::IGraphics* const graphics = vorn::IGraphics::GetInstance();
    if (graphics == nullptr)
        return;
    const vorn::IGraphics::ScreenRect screen = graphics->GetScreenRect();
    // Both bounds are inclusive, so a splash with no fade-in still draws its fade-in colour at
    // time 0; nothing is filled during the show phase.
    if (m_time <= m_fadeInTime)
        vorn::DrawRect(0.0f, 0.0f, float(screen.w), float(screen.h), true, vorn::aColor(m_fadeInColor));
    else if (m_time >= m_fadeInTime + m_showTime)
        vorn::DrawRect(0.0f, 0.0f, float(screen.w), float(screen.h), true, vorn::aColor(m_fadeOutColor));
}

float CSplashBase::GetAlpha()
{
    if (m_total <= 0.0f)
        return 0.0f;
    const float p = std::clamp(m_time / m_total, 0.0f, 1.0f);
    return std::clamp(m_alpha.GetValue(p), 0.0f, 1.0f);
}

uint32_t CSplashBase::PContentColour()
{
    // Alpha 0.5 truncates to 127.
    return (uint32_t(GetAlpha() * 255.0f) << 24) | 0x00FFFFFFu;
}

bool CSplashBase::PPlace(float width, float height, vorn::aVector2& position, vorn::aVector2& scale) const
{
    const vorn::IGraphics* const graphics = vorn::IGraphics::GetInstance();
    if (graphics == nullptr || width <= 0.0f || height <= 0.0f)
        return false;
    const vorn::IGraphics::ScreenRect screen = graphics->GetScreenRect();
    position = vorn::aVector2(0.0f, 0.0f);
    scale = vorn::aVector2(1.0f, 1.0f);
    // Type 0 stretches the content over the whole screen. Type 1 centres it at its own size, each
    // half rounded down as an integer. Any other type leaves it unscaled at the top left.
    if (m_renderType == 0)
        scale = vorn::aVector2(float(screen.w) / width, float(screen.h) / height);
    else if (m_renderType == 1)
        position = vorn::aVector2(float(screen.w / 2 - int32_t(width) / 2), float(screen.h / 2 - int32_t(height) / 2));
    return true;
}
