#pragma once

#include "engine/core/aObjFactory.h"
#include "engine/core/aVector2.h"
#include "engine/core/fs/aPath.h"
#include "engine/media/effects/aInterpolator.h"

#include <cstdint>
#include <string>

namespace vorn::aFileSystem
{
class aOptionsFile;
}

// One full-screen splash: it fades in from a colour, stays, and fades out to a
// colour. The kinds ("image", "video") draw their content over the fades and are
// made by name from a section of "branding:settings.ini".
class CSplashBase : public vorn::Templates::aObjFactory<CSplashBase>
{
    VORN_FACTORY_ROOT(CSplashBase, "SplashBase")

public:
    CSplashBase();
    virtual ~CSplashBase() = default;

    // Reads the splash's section (the current one of ini); folder is where the
    // settings file lies. False for a splash that lasts no time.
    virtual bool Load(const vorn::aFileSystem::aOptionsFile& ini, const vorn::aFileSystem::aPath& folder);
    virtual void Draw();
    // False once the splash has run its total time.
    virtual bool Update(float dt);

    float GetTime() const { return m_time; }
    float GetTotal() const { return m_total; }
    float GetFadeInTime() const { return m_fadeInTime; }
    float GetShowTime() const { return m_showTime; }
    float GetFadeOutTime() const { return m_fadeOutTime; }
    const std::string& GetResourceName() const { return m_resourceName; }
    // The content's alpha now, 0..1.
    float GetAlpha();

protected:
    // A time that is not a finite number would keep a splash on screen for ever
    // (nothing exceeds a NaN total); it counts as 0, as a negative one does.
    static float PSeconds(float value);
    // Where and how large content of that size goes on the screen for the
    // render type; false without a screen or without content.
    bool PPlace(float width, float height, vorn::aVector2& position, vorn::aVector2& scale) const;
    // White at the content's alpha.
    uint32_t PContentColour();

    vorn::Math::aInterpolator<float> m_alpha;
    float m_time = 0.0f;
    float m_fadeInTime = 0.0f;
    float m_showTime = 0.0f;
    float m_fadeOutTime = 0.0f;
    float m_total = 0.0f;
    uint32_t m_fadeInColor = 0xFF000000u;
    uint32_t m_fadeOutColor = 0xFF000000u;
    std::string m_resourceName;
    int32_t m_skip = 0;
    int32_t m_renderType = 0;
};
