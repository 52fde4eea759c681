/*
 * The options dialog. Init finds three volume sliders and four checkboxes and subscribes to their
 * events. Show fills the widgets from the current user profile. Sliders change the sound group
 * volumes live. OK writes the widgets to the profile, then applies and saves everything from it.
 * Cancel puts the volumes back from the profile. The ambient volume is always the profile value
 * times a multiplier that scripts push, pop and reset through three Lua methods; the multiplier
 * and its stack are kept in the save. Full-screen notices appear through the shared "DialogOk"
 * dialog.
 */
#include "game/ui/CDialogOptions.h"

#include "engine/core/ClampTo.h"
#include "engine/core/IGraphics.h"
#include "engine/core/fs/aFileSystem.h"
#include "engine/core/serialize/SerializeValues.h"
#include "engine/core/serialize/aSerializeException.h"
#include "engine/core/serialize/aSerializeUnit.h"
#include "engine/graphics/aGraphServer.h"
#include "engine/graphics/resources/aResManager.h"
#include "engine/gui/Checkbox.h"
#include "engine/gui/Slider.h"
#include "engine/gui/Widget.h"
#include "engine/media/sound/AmbientPlayer.h"
#include "engine/media/sound/aSound.h"
#include "game/app/GameProfile.h"
#include "game/ui/CPopUpHint.h"
#include "game/ui/DialogWidgets.h"
#include "quest/script/CDialogManager.h"
#include "quest/script/CProfileManager.h"

#include <algorithm>
#include <cmath>

namespace
{

using vorn::aSerialize::aSerializeException;
using vorn::aSerialize::aSerializeUnit;

// The sound group names that the sliders drive. kAmbients is also passed to the ambient test
// sound's Load.
constexpr const char* kSfx = "~SFX~";
constexpr const char* kMusic = "~Music~";
constexpr const char* kAmbients = "~Ambients~";

// Null without a profile manager. Every profile write below then does nothing, and every flag
// reads false.
qe::CUserProfile* PProfile()
{
    qe::CProfileManager* const manager = qe::CProfileManager::GetInstance();
    return manager != nullptr ? &manager->GetCurrentProfile() : nullptr;
}

// Only groups that exist: the options never make a group of their own.
void POptionsSetGroupVolume(const char* group, float volume)
{
    if (auto* const channels = vorn::aSound::GetMainGroupInterface(group, false))
        channels->SetVolume(volume);
}

bool PFlag(const char* property)
{
    const qe::CUserProfile* const profile = PProfile();
    return profile != nullptr && profile->GetPropertyBool(property);
}

void PSetFlag(const char* property, bool on)
{
    if (qe::CUserProfile* const profile = PProfile())
        profile->SetPropertyBool(property, on);
}

void PSetVolume(const char* property, const vorn::GUI::Slider* slider)
{
    // Stores the slider's current position. It must run before ApplySettings, which reads the
    // volumes back from the profile.
    if (qe::CUserProfile* const profile = PProfile(); profile != nullptr && slider != nullptr)
        profile->SetPropertyFloat(property, slider->GetPosition());
}

// A multiplier held within [0, 1]; what is not a number counts as 1.
float PClampMultiplier(double value)
{
    // NaN fails every comparison and would pass through clamp, so it is caught first. For example,
    // 1.5 becomes 1 and -0.2 becomes 0.
    if (std::isnan(value))
        return 1.0f;
    return static_cast<float>(std::clamp(value, 0.0, 1.0));
}

bool PIsMultiplier(float value)
{
    // The test a loaded multiplier must pass. Unlike PClampMultiplier, it rejects a value instead
    // of clamping it.
    return std::isfinite(value) && value >= 0.0f && value <= 1.0f;
}

float PSliderPosition(const vorn::GUI::EventArgs& args)
{
    // Falls back to 0 when the event did not come from a slider, which sets the group's volume to
    // 0.
    const auto* const widgetArgs = dynamic_cast<const vorn::GUI::WidgetEventArgs*>(&args);
    const auto* const slider =
        dynamic_cast<const vorn::GUI::Slider*>(widgetArgs != nullptr ? widgetArgs->window : nullptr);
    return slider != nullptr ? slider->GetPosition() : 0.0f;
}

// The mode the game is in, not the profile's wish: a profile made while the
// window could not go full screen still says "FullScreen=1".
bool PFullScreenNow()
{
    const vorn::IGraphics* const graphics = vorn::IGraphics::GetInstance();
    return graphics != nullptr ? graphics->IsFullscreen() : PFlag("FullScreen");
}

void PSetChecked(vorn::GUI::Checkbox* box, bool on)
{
    if (box != nullptr)
        box->SetChecked(on);
}

} // namespace

CDialogOptions::CDialogOptions() = default;

CDialogOptions::CDialogOptions(const CDialogOptions& other)
    : CDialogBase(other), m_noticePending(other.m_noticePending), m_multiplier(other.m_multiplier),
      m_stack(other.m_stack)
{
}

CDialogOptions::~CDialogOptions() = default;

void CDialogOptions::Init(Widget* window)
{
    vorn::aResManager* const resources = vorn::aResManager::GetInstance();
    // The effects test sound comes from the resource manager. The ambient test sound is loaded on
    // its own and dropped when the file is missing or fails to load, so the release handler then
    // plays nothing.
    m_effectsTest = resources != nullptr ? resources->GetSound("test_volume", std::string(), false) : nullptr;
    m_ambientTest = std::make_unique<vorn::aSound>();
    const vorn::aFileSystem::aPath testFile(L"gamedata:Sounds/test_volume.ogg");
    if (!vorn::aFileSystem::FileExists(testFile) ||
        !m_ambientTest->Load(testFile, std::string(), nullptr, const_cast<char*>(kAmbients)))
        m_ambientTest.reset();

    CDialogBase::Init(window);
    // The widget pointers are cleared after the base Init, so a call without a window leaves none
    // from an earlier window.
    m_sound = m_music = m_ambients = nullptr;
    m_fullScreen = m_cursor = m_vsync = m_wide = nullptr;
    // PCloseWideGap reads m_wideGap to know whether the row is already closed, so it resets
    // together with the widgets.
    m_wideGap = 0;
    if (window == nullptr)
        return;
    CDialogWidgets widgets("CDialogOptions::Init", GetName());
    // The codes are those SetUserAction handles: 1 saves and applies, 0 restores the volumes.
    RegisterButton(widgets.Find(window, "opt_ok"), "Click", 1, true);
    RegisterButton(widgets.Find(window, "opt_cancel"), "Click", 0, true);
    m_sound = widgets.Find<vorn::GUI::Slider>(window, "sld_sound", "another class");
    m_music = widgets.Find<vorn::GUI::Slider>(window, "sld_music", "another class");
    m_ambients = widgets.Find<vorn::GUI::Slider>(window, "sld_ambients", "another class");
    if (m_sound != nullptr)
    {
        SubscribeEvent(m_sound, "PositionChanged", &CDialogOptions::POnSoundChanged);
        SubscribeEvent(m_sound, "ThumbTrackFinished", &CDialogOptions::POnSoundReleased);
    }
    // Music has no release handler: only its volume follows the slider.
    if (m_music != nullptr)
        SubscribeEvent(m_music, "PositionChanged", &CDialogOptions::POnMusicChanged);
    if (m_ambients != nullptr)
    {
        SubscribeEvent(m_ambients, "PositionChanged", &CDialogOptions::POnAmbientChanged);
        SubscribeEvent(m_ambients, "ThumbTrackFinished", &CDialogOptions::POnAmbientReleased);
    }
    m_fullScreen = widgets.Find<vorn::GUI::Checkbox>(window, "chk_fullscreen", "another class");
    m_cursor = widgets.Find<vorn::GUI::Checkbox>(window, "chk_cursor", "another class");
    m_vsync = widgets.Find<vorn::GUI::Checkbox>(window, "chk_vsync", "another class");
    m_wide = widgets.Find<vorn::GUI::Checkbox>(window, "chk_wide", "another class");
    // The labels are optional: a window without them still works by its boxes.
    for (vorn::GUI::Checkbox* const box : {m_fullScreen, m_cursor, m_vsync, m_wide})
        if (Widget* const label = box != nullptr ? window->FindChild(box->GetName() + "_label", true) : nullptr)
        {
            // Click and DoubleClick go to the same handler, found by the box's name plus "_label"
            // anywhere under the window.
            SubscribeEvent(label, "Click", &CDialogOptions::POnLabelClick);
            SubscribeEvent(label, "DoubleClick", &CDialogOptions::POnLabelClick);
        }
    widgets.Log();
}

bool CDialogOptions::POnLabelClick(const EventArgs& args)
{
    const auto* const mouse = dynamic_cast<const vorn::GUI::MouseEventArgs*>(&args);
    // Only a left click toggles. The handler returns true in every case.
    if (mouse == nullptr || mouse->button != vorn::GUI::MOUSE_LEFT || mouse->window == nullptr)
        return true;
    const std::string& name = mouse->window->GetName();
    for (vorn::GUI::Checkbox* const box : {m_fullScreen, m_cursor, m_vsync, m_wide})
        if (box != nullptr && name == box->GetName() + "_label" && box->IsEnabled(true) && box->IsVisible(true))
            box->SetChecked(!box->IsChecked());
    return true;
}

bool CDialogOptions::POnSoundChanged(const EventArgs& args)
{
    // The volume follows the slider before OK. Cancel returns it to the profile value through
    // PRestoreVolumes.
    POptionsSetGroupVolume(kSfx, PSliderPosition(args));
    return true;
}

bool CDialogOptions::POnSoundReleased(const EventArgs&)
{
    if (m_effectsTest != nullptr)
        m_effectsTest->Play(false, false);
    return true;
}

bool CDialogOptions::POnMusicChanged(const EventArgs& args)
{
    POptionsSetGroupVolume(kMusic, PSliderPosition(args));
    return true;
}

bool CDialogOptions::POnAmbientChanged(const EventArgs& args)
{
    // Scaled by the script multiplier: slider position 0.8 with multiplier 0.5 sets 0.4.
    vorn::SetAmbientsVolume(PSliderPosition(args) * m_multiplier);
    return true;
}

bool CDialogOptions::POnAmbientReleased(const EventArgs&)
{
    if (m_ambientTest != nullptr)
        m_ambientTest->Play(false, false);
    return true;
}

void CDialogOptions::Serialize(aSerializeUnit& unit, uint8_t version)
{
    // Writes the multiplier, the stack count, then each stacked value, front first. A read checks
    // the count, validates every value, and assigns the members only after all of them pass, so a
    // refused load leaves the dialog unchanged.
    qe::SerializeDialogBase(unit, *this);
    const bool reading = unit.GetMode() == aSerializeUnit::ModeRead;
    float multiplier = m_multiplier;
    vorn::aSerialize::SerializeFloat(unit, multiplier);
    uint32_t count = static_cast<uint32_t>(m_stack.size());
    unit.SerializeSize(count);
    if (!reading)
    {
        for (float entry : m_stack)
            vorn::aSerialize::SerializeFloat(unit, entry);
        return;
    }
    // The count is checked against the unit, with the size of a float per entry, before any entry
    // is read.
    unit.CheckCount(count, sizeof(float));
    if (!PIsMultiplier(multiplier))
        throw aSerializeException(aSerializeException::BadSize, L"CDialogOptions: ambient multiplier");
    std::deque<float> stack;
    for (uint32_t i = 0; i < count; ++i)
    {
        float entry = 0.0f;
        vorn::aSerialize::SerializeFloat(unit, entry);
        if (!PIsMultiplier(entry))
            throw aSerializeException(aSerializeException::BadSize, L"CDialogOptions: ambient multiplier");
        stack.push_back(entry);
    }
    m_multiplier = multiplier;
    m_stack.swap(stack);
}

void CDialogOptions::OnGameRestored()
{
    // After a restore the dialog closes if it is open, and the ambient volume is applied again
    // with the restored multiplier.
    if (GetWindow() != nullptr && GetWindow()->IsVisible(true))
        Close();
    ApplyAmbientVolume();
}

void CDialogOptions::Update(float dt)
{
    if (GetWindow() == nullptr || !GetWindow()->IsVisible(true))
        return;
    const qe::CDialogManager* const ui = qe::CDialogManager::GetInstance();
    // The lambda maps a hovered label to its visible box. Any other widget gives null.
    if (auto* const hint = dynamic_cast<CPopUpHint*>(ui != nullptr ? ui->GetDialog("PopUpHint") : nullptr))
        hint->Track(dt, [this](const Widget& hovered) -> const Widget* {
            // A label that turns its box tells what the box does.
            for (const vorn::GUI::Checkbox* const box : {m_fullScreen, m_cursor, m_vsync, m_wide})
                if (box != nullptr && hovered.GetName() == box->GetName() + "_label" && box->IsVisible(true))
                    return box;
            return nullptr;
        });
}

void CDialogOptions::Show()
{
    // Clearing m_windowAsked stops an old OK's notice on reopening. The widgets are filled before
    // the base Show, and the pending notice is checked after it.
    m_windowAsked = false;
    UpdateFullScreenCheck();
    PLoadFromProfile();
    CDialogBase::Show();
    PCheckFullScreenNotice();
}

void CDialogOptions::Close()
{
    CDialogBase::Close();
    // The pop-up hint that Update drives closes with the dialog.
    if (qe::CDialogManager* const ui = qe::CDialogManager::GetInstance())
        ui->CloseDialog("PopUpHint");
}

void CDialogOptions::SetUserAction(int32_t code)
{
    CDialogBase::SetUserAction(code);
    if (code == 1)
    {
        // The widgets go to the profile first, because ApplySettings reads every setting back from
        // the profile. m_windowAsked records that windowed mode was asked, for
        // PTellWindowDidNotFit.
        PSaveToProfile();
        m_windowAsked = m_fullScreen != nullptr && !m_fullScreen->IsChecked();
        ApplySettings();
        PTellWindowDidNotFit();
    }
    else if (code == 0)
    {
        // Cancel restores only the volumes: the sliders changed them live, but the boxes change
        // nothing before OK.
        PRestoreVolumes();
    }
}

void CDialogOptions::PLoadFromProfile()
{
    // A slider set fires "PositionChanged": the sound follows at once.
    if (m_sound != nullptr)
        m_sound->SetPosition(GetProfileVolume("SoundVolume"));
    if (m_music != nullptr)
        m_music->SetPosition(GetProfileVolume("MusicVolume"));
    if (m_ambients != nullptr)
        m_ambients->SetPosition(GetProfileVolume("AmbientVolume"));
    // The box shows the mode the game is in, not the profile's flag.
    PSetChecked(m_fullScreen, PFullScreenNow());
    PSetChecked(m_cursor, PFlag("CustomCursors"));
    PSetChecked(m_vsync, PFlag("VSync"));
    PSetChecked(m_wide, PFlag("WideScreen"));
    if (m_wide != nullptr)
    {
        // The wide box and its label show only when the server offers a wider mode. PCloseWideGap
        // pulls the rows below up when the box is hidden and gives the space back when it returns.
        const bool wide = OffersWideScreen(vorn::aGraphServer::GetServer());
        m_wide->SetEnabled(wide);
        // A box that cannot change anything is left out, with its label: a
        // disabled one looked live to players.
        m_wide->SetVisible(wide);
        if (Widget* const label = GetWindow() != nullptr ? GetWindow()->FindChild(m_wide->GetName() + "_label", true)
                                                         : nullptr)
            label->SetVisible(wide);
        PCloseWideGap(!wide);
    }
}

bool CDialogOptions::OffersWideScreen(const vorn::aGraphServer* server)
{
    // Without a mode of the game's own size the wide one is the only full
    // screen: the box would change nothing.
    if (server == nullptr || !server->HasWideMode() || server->GetNormalMode() < 0)
        return false;
    const auto& modes = server->GetModes();
    const auto found = modes.find(static_cast<uint32_t>(server->GetWideMode()));
    if (found == modes.end())
        return false;
    // Wider than the game: width / height above the game's, compared without division.
    return uint64_t(found->second.width) * server->GetGameHeight() >
           uint64_t(server->GetGameWidth()) * found->second.height;
}

void CDialogOptions::PCloseWideGap(bool close)
{
    Widget* const window = GetWindow();
    // Returns when the state already matches, which is a close with a gap recorded or an open with
    // none. Only a box placed directly in the window is handled.
    if (window == nullptr || m_wide == nullptr || m_wide->GetParent() != window || close == (m_wideGap != 0))
        return;
    const vorn::Rect row = m_wide->GetArea();
    int32_t step = m_wideGap;
    if (close)
    {
        // One row: from the row above (the sync box) when it lies above, else the box's own height.
        step = m_vsync != nullptr && m_vsync->GetParent() == window && m_vsync->GetArea().y < row.y
                   ? row.y - m_vsync->GetArea().y
                   : row.h;
        // A step that is not positive, or is as tall as the window, leaves the layout as it is.
        if (step <= 0 || step >= window->GetArea().h)
            return;
    }
    // An open moves by the recorded m_wideGap, so it exactly undoes the earlier close.
    const int32_t by = close ? -step : step;
    const vorn::Rect own = window->GetArea();
    // What reaches the window's bottom (its background) is shortened or lengthened with it.
    for (Widget* const child : window->GetChildren())
    {
        const vorn::Rect area = child->GetArea();
        // Children below the row move. A child at or above the row that reaches the bottom edge is
        // resized instead. ClampTo keeps the results in the 16-bit widget ranges.
        if (area.y > row.y)
            child->SetPosition(area.x, vorn::ClampTo<int16_t>(int64_t{area.y} + by));
        else if (int64_t{area.y} + area.h >= own.h)
            child->SetSize(area.w, vorn::ClampTo<uint16_t>(int64_t{area.h} + by));
    }
    window->SetSize(own.w, vorn::ClampTo<uint16_t>(int64_t{own.h} + by));
    // Recording 0 on open is what lets a later close run again.
    m_wideGap = close ? step : 0;
}

void CDialogOptions::PSaveToProfile()
{
    // A missing widget leaves its profile value as it was.
    PSetVolume("SoundVolume", m_sound);
    PSetVolume("MusicVolume", m_music);
    PSetVolume("AmbientVolume", m_ambients);
    if (m_fullScreen != nullptr)
        PSetFlag("FullScreen", m_fullScreen->IsChecked());
    if (m_cursor != nullptr)
        PSetFlag("CustomCursors", m_cursor->IsChecked());
    if (m_vsync != nullptr)
        PSetFlag("VSync", m_vsync->IsChecked());
    if (m_wide != nullptr)
        PSetFlag("WideScreen", m_wide->IsChecked());
}

void CDialogOptions::PRestoreVolumes()
{
    POptionsSetGroupVolume(kMusic, GetProfileVolume("MusicVolume"));
    ApplyAmbientVolume();
    POptionsSetGroupVolume(kSfx, GetProfileVolume("SoundVolume"));
}

void CDialogOptions::ApplyAmbientVolume() const
{
    // The profile's ambient volume times the script multiplier; with multiplier 1 it is the
    // profile value.
    vorn::SetAmbientsVolume(GetProfileVolume("AmbientVolume") * m_multiplier);
}

void CDialogOptions::ApplySettings()
{
    POptionsSetGroupVolume(kSfx, GetProfileVolume("SoundVolume"));
    POptionsSetGroupVolume(kMusic, GetProfileVolume("MusicVolume"));
    ApplyAmbientVolume();

    vorn::IGraphics* const graphics = vorn::IGraphics::GetInstance();
    if (graphics != nullptr)
    {
        const bool wanted = PFlag("FullScreen");
        // Switches only when the mode differs from the wish and the desktop is not portrait.
        if (!graphics->IsPortraitMode() && graphics->IsFullscreen() != wanted)
            graphics->SetFullscreen(wanted);
        // A switch that did not take (no full-screen mode, a portrait desktop)
        // leaves the profile and the box telling the mode reached.
        const bool reached = graphics->IsFullscreen();
        PSetFlag("FullScreen", reached);
        PSetChecked(m_fullScreen, reached);
        graphics->SetVSync(PFlag("VSync"));
        // The alternate cursor is the opposite of the custom-cursor flag.
        graphics->SetAlternateCursor(!PFlag("CustomCursors"));
    }
    if (vorn::aGraphServer* const server = vorn::aGraphServer::GetServer())
    {
        const bool wide = PFlag("WideScreen");
        // The preference is set only when a wide mode exists and the wish differs.
        if (server->HasWideMode() && wide != server->IsWideModePreferred())
            server->SetWideModePreferred(wide);
    }
    // The profile is saved last, after FullScreen has been corrected to the mode reached.
    if (qe::CProfileManager* const manager = qe::CProfileManager::GetInstance())
        manager->SaveCurrentProfile();
}

void CDialogOptions::LoadFullScreenCheck()
{
    // Sets the box from the actual mode again and shows any notice owed by the last OK.
    PSetChecked(m_fullScreen, PFullScreenNow());
    PTellWindowDidNotFit();
}

void CDialogOptions::PTellWindowDidNotFit()
{
    // The window asked at the last OK is told at once where it could not be
    // kept (its frame came a moment later and left too little room), not only
    // the next time the options open.
    const vorn::IGraphics* const graphics = vorn::IGraphics::GetInstance();
    // Runs only when windowed mode was asked, yet the game is still full screen, cannot switch,
    // and is not portrait. Clearing both flags keeps the notice from showing again on Show.
    if (!m_windowAsked || graphics == nullptr || !graphics->IsFullscreen() || graphics->CanSwitchFullscreen() ||
        graphics->IsPortraitMode())
        return;
    m_windowAsked = false;
    m_noticePending = false;
    PShowNotice("options_onlyfullscreen");
}

void CDialogOptions::PShowNotice(const char* text)
{
    qe::CDialogManager* const ui = qe::CDialogManager::GetInstance();
    qe::CDialogBase* const notice = ui != nullptr ? ui->GetDialog("DialogOk") : nullptr;
    if (notice == nullptr)
        return;
    // For example, the caption becomes "_Common:options_onlyfullscreen".
    notice->SetCaption(std::string("_Common:") + text);
    notice->Show();
}

void CDialogOptions::UpdateFullScreenCheck()
{
    const vorn::IGraphics* const graphics = vorn::IGraphics::GetInstance();
    if (m_fullScreen != nullptr)
        m_fullScreen->SetEnabled(graphics != nullptr && graphics->CanSwitchFullscreen());
}

void CDialogOptions::PCheckFullScreenNotice()
{
    const vorn::IGraphics* const graphics = vorn::IGraphics::GetInstance();
    const bool portrait = graphics != nullptr && graphics->IsPortraitMode();
    // Nothing is shown while switching works on a landscape desktop. Otherwise a pending notice
    // shows once, with the portrait text chosen first.
    if (graphics != nullptr && graphics->CanSwitchFullscreen() && !portrait)
        return;
    if (!m_noticePending)
        return;
    m_noticePending = false;
    PShowNotice(portrait ? "options_isportreitmode" : "options_onlyfullscreen");
}

void CDialogOptions::ChangeAmbientVolMult(double multiplier)
{
    // The current multiplier is pushed before the new one is clamped in, so RestoreAmbientVol
    // returns to it. For example, from 1, ChangeAmbientVolMult(0.3) leaves the stack [1] and the
    // multiplier 0.3.
    m_stack.push_front(m_multiplier);
    m_multiplier = PClampMultiplier(multiplier);
    ApplyAmbientVolume();
}

void CDialogOptions::RestoreAmbientVol()
{
    // An empty stack leaves the multiplier as it is.
    if (m_stack.empty())
        return;
    m_multiplier = m_stack.front();
    ApplyAmbientVolume();
    m_stack.pop_front();
}

void CDialogOptions::ResetAmbientVol()
{
    // Drops every saved multiplier and returns to the plain profile volume.
    m_multiplier = 1.0f;
    ApplyAmbientVolume();
    m_stack.clear();
}

void CDialogOptions::GetMetaTable(lua_State* L)
{
    // The metatable is the class table that RegisterLuaClass builds.
    RegisterLuaClass(L);
}

void CDialogOptions::RegisterLuaClass(lua_State* L)
{
    qe::LuaObjectClass cls(L, "CDialogOptions", qe::LuaIndexStyle::Table);
    // The table is built once per Lua state, with the base dialog class linked before the three
    // script methods.
    if (!cls.IsNew())
        return;
    cls.Base(&qe::CDialogBase::RegisterLuaClass)
        .Method("ChangeAmbientVolMult", &CDialogOptions::ChangeAmbientVolMult)
        .Method("RestoreAmbientVol", &CDialogOptions::RestoreAmbientVol)
        .Method("ResetAmbientVol", &CDialogOptions::ResetAmbientVol);
}
