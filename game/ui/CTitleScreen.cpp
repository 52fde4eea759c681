/*
 * Drives the title screen dialog. Init registers the buttons, finds the moon, profile-name and
 * overlay widgets, loads the moon's path and the decorative branches from the settings file, and
 * restarts three particle groups. Update fades out a loading dialog left over from before, slides
 * the moon from its start to its destination over MoveTime, and advances the branches and
 * particles. The moon's EndRender event draws the moon, the back particles and the branches of
 * group 1; the overlay's EndRender draws the middle particles and the branches of group 0. Show
 * puts the moon back at its start and fills in the current profile's name.
 */
#include "game/ui/CTitleScreen.h"

#include "engine/core/ILog.h"
#include "engine/core/TextUtils.h"
#include "engine/core/fs/aFileSystem.h"
#include "engine/core/fs/aOptionsFile.h"
#include "engine/graphics/pictures/Sprite.h"
#include "engine/graphics/resources/aResManager.h"
#include "engine/gui/ButtonBase.h"
#include "engine/gui/StaticText.h"
#include "engine/gui/Widget.h"
#include "engine/media/effects/aParticlesGroup.h"
#include "game/ui/DialogWidgets.h"
#include "quest/script/CDialogManager.h"
#include "quest/script/CProfileManager.h"
#include "quest/script/PlayerNames.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace
{

// Ties a button widget's name to the user action its click raises and to the Lua constant that
// exposes that action.
struct PButton
{
    const char* name;
    int32_t action;
    const char* constant;
};

// Init registers the clicks from this table and RegisterLuaClass publishes the constants from it,
// so one new entry serves both.
const PButton kButtons[] = {
    {"ts_play", CTitleScreen::UA_Play, "STATE_ClickPlay"},
    {"ts_profiles", CTitleScreen::UA_Profiles, "STATE_ClickProfiles"},
    {"ts_exit", CTitleScreen::UA_Exit, "STATE_ClickExit"},
    {"ts_options", CTitleScreen::UA_Options, "STATE_ClickOptions"},
    {"ts_help", CTitleScreen::UA_Help, "STATE_ClickHelp"},
};

// Null without a resource manager or without a group of that name.
vorn::aParticlesGroup* PParticles(const char* name)
{
    vorn::aResManager* const resources = vorn::aResManager::GetInstance();
    return resources != nullptr ? resources->GetParticlesGroup(name, CTitleScreen::kGroup, true) : nullptr;
}

void PRestartParticles(vorn::aParticlesGroup* group, const vorn::aVector2& at)
{
    if (group == nullptr)
        return;
    // Stopping first makes a repeated Init restart the effect from scratch.
    group->Stop();
    group->PlayAt(at, false);
}

void LuaPlaySound(CTitleScreen&, const std::string& name)
{
    PlayInterfaceSound(name);
}

} // namespace

void CTitleScreen::Init(Widget* window)
{
    CDialogBase::Init(window);
    // Cleared first, so an Init with a null window keeps no pointers to widgets of an earlier
    // window.
    m_profileName = nullptr;
    m_moon = nullptr;
    m_branches.clear();
    vorn::aResManager* const resources = vorn::aResManager::GetInstance();
    m_moonSprite = resources != nullptr ? resources->GetSprite("moon", kGroup, true) : nullptr;
    if (window != nullptr)
    {
        CDialogWidgets widgets("CTitleScreen::Init", GetName());
        // A name that is missing or is not a button registers nothing.
        for (const PButton& button : kButtons)
            if (Widget* const found = widgets.Find<vorn::GUI::ButtonBase>(window, button.name, "not a button"))
                RegisterButton(found, "Click", button.action, false);
        m_moon = widgets.Find(window, "Moon");
        m_profileName = widgets.Find<vorn::GUI::StaticText>(window, "ProfileName", "not a static text");
        Widget* const overlay = widgets.Find(window, "Nakladka");
        widgets.Log();
        if (m_moon != nullptr)
            SubscribeEvent(m_moon, "EndRender", &CTitleScreen::POnMoonEndRender);
        if (overlay != nullptr)
            SubscribeEvent(overlay, "EndRender", &CTitleScreen::POnOverlayEndRender);
    }
    // The moon starts where its widget is on screen at Init. This must come before PLoadSettings,
    // which takes the start as the destination's fallback.
    m_start = m_moon != nullptr ? vorn::aVector2(static_cast<float>(m_moon->GetScreenX()),
                                                 static_cast<float>(m_moon->GetScreenY()))
                                : vorn::aVector2(0.0f, 0.0f);
    PLoadSettings();
    m_elapsed = 0.0f;
    m_back = PParticles("back");
    m_middle = PParticles("middle");
    m_moonParticles = PParticles("moon");
    PRestartParticles(m_back, vorn::aVector2(0.0f, 0.0f));
    PRestartParticles(m_middle, vorn::aVector2(0.0f, 0.0f));
    PRestartParticles(m_moonParticles, m_start);
    // SetMoonPos runs after the particle groups are fetched, so the moon's particles move to the
    // moon's centre.
    SetMoonPos(0.0f);
    // A zero step sets the branches and particles to their first state without advancing the
    // clock.
    Update(0.0f);
}

void CTitleScreen::PLoadSettings()
{
    // These fallbacks make a missing file or key leave the moon standing at its start.
    m_destination = m_start;
    m_moveTime = 0.0f;
    vorn::aFileSystem::aOptionsFile ini;
    if (!ini.Load(vorn::aFileSystem::aPath(kSettingsFile)))
    {
        vorn::LogLine("CTitleScreen::Init(). Cannot read gui:Title/settings.ini, the moon stays.");
        return;
    }
    // A destination that is not a number would carry the moon and its particles nowhere.
    const vorn::aVector2 destination = ini.GetVector2("DestPos", vorn::aVector2(0.0f, 0.0f));
    if (std::isfinite(destination.x) && std::isfinite(destination.y))
        m_destination = destination;
    // A time that is not positive (or not a number) keeps the moon at its start.
    const float moveTime = ini.GetFloat("MoveTime", 0.0f);
    m_moveTime = moveTime > 0.0f ? moveTime : 0.0f;
    // The Branches section is optional.
    if (!ini.SetSection("Branches"))
        return;
    std::vector<std::string> names;
    // List is split on commas, spaces and tabs; a name with no section, or a branch whose Load
    // fails, is skipped.
    vorn::SplitString(ini.GetKeyDefault("List", std::string()), names, ", \t");
    for (const std::string& name : names)
    {
        if (!ini.SetSection(name))
            continue;
        TitleBranch branch;
        if (branch.Load(ini))
            m_branches.push_back(branch);
    }
}

void CTitleScreen::Update(float dt)
{
    if (m_loadingFade > 0.0f && dt > 0.0f)
    {
        // Starting from 1, the fade lasts 1 / kLoadingFadeRate seconds.
        m_loadingFade -= dt * kLoadingFadeRate;
        CDialogBase* const loading = PLoadingDialog();
        Widget* const window = loading != nullptr ? loading->GetWindow() : nullptr;
        if (window != nullptr && !window->IsVisible(true))
        {
            // Closed before its fade ended (a dialog over the title wants it gone).
            m_loadingFade = 0.0f;
            // Full alpha is restored so that the dialog appears whole the next time it opens.
            window->SetAlpha(1.0f);
        }
        else if (m_loadingFade > 0.0f)
        {
            if (window != nullptr)
                window->SetAlpha(m_loadingFade);
        }
        else
        {
            m_loadingFade = 0.0f;
            if (window != nullptr)
                window->SetAlpha(1.0f);
            if (loading != nullptr)
                loading->Close();
        }
    }
    if (m_elapsed < m_moveTime)
    {
        // Clamping makes the last fraction exactly 1. A MoveTime of 0 never enters this branch,
        // since 0 < 0 is false, so the division below never divides by 0.
        m_elapsed = std::min(m_elapsed + dt, m_moveTime);
        SetMoonPos(m_elapsed / m_moveTime);
    }
    for (TitleBranch& branch : m_branches)
        branch.Update(dt);
    for (vorn::aParticlesGroup* const group : {m_back, m_middle, m_moonParticles})
        if (group != nullptr)
            group->Update(dt);
}

void CTitleScreen::SetMoonPos(float fraction)
{
    // The movement is linear: from start (100,50) to destination (300,250), fraction 0.5 gives
    // (200,150).
    m_moonPosition = vorn::aVector2(m_start.x + (m_destination.x - m_start.x) * fraction,
                                    m_start.y + (m_destination.y - m_start.y) * fraction);
    if (m_moonParticles == nullptr)
        return;
    vorn::aVector2 centre = m_moonPosition;
    if (m_moonSprite != nullptr)
    {
        // The particles follow the sprite's centre, using integer halves: a sprite 65 wide adds
        // 32.
        centre.x += static_cast<float>(m_moonSprite->GetWidth() / 2);
        centre.y += static_cast<float>(m_moonSprite->GetHeight() / 2);
    }
    m_moonParticles->MoveTo(centre);
}

void CTitleScreen::PDrawBranches(int32_t group) const
{
    for (const TitleBranch& branch : m_branches)
        if (branch.GetGroup() == group)
            branch.Draw();
}

bool CTitleScreen::POnMoonEndRender(const EventArgs&)
{
    if (m_moonSprite != nullptr)
    {
        // The moon's particles are drawn only along with the moon sprite; the back particles and
        // the branches of group 1 are drawn in any case.
        m_moonSprite->Draw(&m_moonPosition, vorn::aColor(0xFFFFFFFFu));
        if (m_moonParticles != nullptr)
            m_moonParticles->Render();
    }
    if (m_back != nullptr)
        m_back->Render();
    PDrawBranches(1);
    return true;
}

bool CTitleScreen::POnOverlayEndRender(const EventArgs&)
{
    if (m_middle != nullptr)
        m_middle->Render();
    PDrawBranches(0);
    return true;
}

void CTitleScreen::Show()
{
    m_elapsed = 0.0f;
    SetMoonPos(0.0f);
    if (qe::CProfileManager* const profiles = qe::CProfileManager::GetInstance())
    {
        std::vector<std::string> names;
        profiles->GetProfileList(names);
        // With no profiles the name is empty, and SetProfileName then leaves out the prefix too.
        SetProfileName(names.empty() ? std::wstring()
                                     : qe::PlayerNameToPath(profiles->GetCurrentProfile().GetName()));
    }
    CDialogBase::Show();
    m_loadingFade = 0.0f;
    CDialogBase* const loading = PLoadingDialog();
    Widget* const window = loading != nullptr ? loading->GetWindow() : nullptr;
    // A loading dialog still on screen is moved in front of the title and faded from full alpha by
    // Update.
    if (window != nullptr && window->IsVisible(true))
    {
        window->MoveToFront();
        m_loadingFade = 1.0f;
    }
}

void CTitleScreen::SetProfileName(const std::wstring& name)
{
    if (m_profileName == nullptr)
        return;
    // The prefix is added only in front of a non-empty name.
    std::wstring text;
    if (!name.empty())
    {
        vorn::aResManager* const resources = vorn::aResManager::GetInstance();
        if (resources != nullptr)
            text = resources->GetStringText("profile_name_prefix", kGroup, true);
        text += name;
    }
    m_profileName->SetText(FitWidgetLine(*m_profileName, text));
    m_profileName->UpdateSelf(0.0f);
}

bool CTitleScreen::IsCurProfileSavesExist() const
{
    qe::CProfileManager* const profiles = qe::CProfileManager::GetInstance();
    if (profiles == nullptr)
        return false;
    std::vector<std::wstring> files;
    // True when listing the current profile's folder with the "save" filter finds any file.
    vorn::aFileSystem::ListFiles(profiles->GetCurrentProfile().GetProfilePath(), files, L"save");
    return !files.empty();
}

qe::CDialogBase* CTitleScreen::PLoadingDialog() const
{
    const qe::CDialogManager* const ui = qe::CDialogManager::GetInstance();
    return ui != nullptr ? ui->GetDialog("Loading") : nullptr;
}

void CTitleScreen::GetMetaTable(lua_State* L)
{
    RegisterLuaClass(L);
}

void CTitleScreen::RegisterLuaClass(lua_State* L)
{
    qe::LuaObjectClass cls(L, "CTitleScreen", qe::LuaIndexStyle::Chained);
    if (!cls.IsNew())
        return;
    cls.Base(&qe::CDialogBase::RegisterLuaClass)
        .Method("IsCurProfileSavesExist", &CTitleScreen::IsCurProfileSavesExist)
        .Method("PlaySound", &LuaPlaySound);
    // Each button's action value is also exposed to Lua under its constant's name.
    for (const PButton& button : kButtons)
        cls.Const(button.constant, button.action);
}
