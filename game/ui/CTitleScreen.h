#pragma once

#include "engine/graphics/resources/aResHold.h"
#include "engine/core/aVector2.h"
#include "game/ui/TitleBranch.h"
#include "quest/script/CDialogBase.h"

#include <cstdint>
#include <string>
#include <vector>

namespace vorn
{
class Sprite;
class aParticlesGroup;
} // namespace vorn

// The main menu: five buttons that only set user actions for the engine
// script, the current profile's name, and a night scene described by
// "gui:Title/settings.ini" with pictures and particle groups of the group
// "Title": a moon gliding from its place in the layout to "DestPos" over
// "MoveTime", particle layers behind and in front of the overlay, and swaying
// branches. Shown over a visible loading screen, it fades that screen out and
// closes it. Saves only the base part.
class CTitleScreen : public qe::CDialogBase
{
    VORN_FACTORY_CLASS(CTitleScreen, qe::CDialogBase, "Title")

public:
    enum UserAction : int32_t
    {
        UA_Play = 1,
        UA_Profiles = 2,
        UA_Exit = 3,
        UA_Options = 4,
        UA_Help = 5,
    };

    static constexpr const wchar_t* kSettingsFile = L"gui:Title/settings.ini";
    static constexpr const char* kGroup = "Title";
    static constexpr float kLoadingFadeRate = 3.0f;

    CTitleScreen() = default;
    // The copy shares the original's pictures and particle groups (resources).
    CTitleScreen(const CTitleScreen&) = default;
    ~CTitleScreen() override = default;

    // Buttons, widgets, the scene file, the particle groups, then one update
    // of 0 seconds. What the window lacks is logged once and skipped.
    void Init(Widget* window) override;
    void GetMetaTable(lua_State* L) override;
    void Update(float dt) override;
    // The moon starts again, the profile name is refreshed, and a visible
    // loading screen is taken over.
    void Show() override;

    // The profile label: the prefix string followed by name, empty for an empty name.
    void SetProfileName(const std::wstring& name);
    // The moon between its start (0) and its destination (1).
    void SetMoonPos(float fraction);
    // Whether the current profile's folder holds a saved game.
    bool IsCurProfileSavesExist() const;

    const vorn::aVector2& GetStart() const { return m_start; }
    const vorn::aVector2& GetDestination() const { return m_destination; }
    const vorn::aVector2& GetMoonPosition() const { return m_moonPosition; }
    float GetMoveTime() const { return m_moveTime; }
    float GetElapsed() const { return m_elapsed; }
    float GetLoadingFade() const { return m_loadingFade; }
    const std::vector<TitleBranch>& GetBranches() const { return m_branches; }
    Widget* GetProfileNameWidget() const { return m_profileName; }

    static void RegisterLuaClass(lua_State* L);

private:
    void PLoadSettings();
    bool POnMoonEndRender(const EventArgs& args);
    bool POnOverlayEndRender(const EventArgs& args);
    void PDrawBranches(int32_t group) const;
    qe::CDialogBase* PLoadingDialog() const;

    Widget* m_profileName = nullptr;
    Widget* m_moon = nullptr;
    vorn::aResHold<const vorn::Sprite> m_moonSprite;
    vorn::aVector2 m_start;
    vorn::aVector2 m_destination;
    float m_moveTime = 0.0f;
    float m_elapsed = 0.0f;
    std::vector<TitleBranch> m_branches;
    vorn::aVector2 m_moonPosition;
    vorn::aResHold<vorn::aParticlesGroup> m_back;
    vorn::aResHold<vorn::aParticlesGroup> m_middle;
    vorn::aResHold<vorn::aParticlesGroup> m_moonParticles;
    float m_loadingFade = 0.0f;
};
