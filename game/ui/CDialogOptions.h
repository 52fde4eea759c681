#pragma once

#include "engine/graphics/resources/aResHold.h"
#include "quest/script/CDialogBase.h"

#include <cstdint>
#include <deque>
#include <memory>

namespace vorn
{
class aGraphServer;
class aSound;
}

namespace vorn::GUI
{
class Checkbox;
class Slider;
}

// The options screen: three volume sliders (effects, music, ambient sounds)
// that act on the sound while dragged, and four check boxes (full screen,
// custom cursors, vertical sync, wide screen). Every setting is a property of
// the current profile: OK stores and applies them, Cancel puts the volumes
// back. Scripts scale the ambient volume by a multiplier kept on a small stack.
class CDialogOptions : public qe::CDialogBase
{
    VORN_FACTORY_CLASS(CDialogOptions, qe::CDialogBase, "DialogOptions")

public:
    CDialogOptions();
    // The copy shares no sound and has no widgets until its own Init.
    CDialogOptions(const CDialogOptions& other);
    ~CDialogOptions() override;

    // Binds the buttons and sliders; a widget that is missing or of another
    // class is logged once, and what needs it is skipped.
    void Init(Widget* window) override;
    // The base part (nested), the multiplier, then the stack, top first.
    void Serialize(vorn::aSerialize::aSerializeUnit& unit, uint8_t version) override;
    // Closes when open; the ambient volume follows the restored multiplier.
    void OnGameRestored() override;
    void GetMetaTable(lua_State* L) override;
    // Tracks the pop-up hint.
    void Update(float dt) override;
    // Loads the profile's settings into the widgets, then the base Show.
    void Show() override;
    // The base Close, then the pop-up hint closes.
    void Close() override;
    // The base first; 1 (OK) stores and applies, 0 (Cancel) restores the volumes.
    void SetUserAction(int32_t code) override;

    // The profile's settings to the sound groups and the graphics server; the
    // profile is then saved (the only write of it).
    void ApplySettings();
    // Checks "chk_fullscreen" when the game is in full screen (the profile's
    // "FullScreen" only without a graphics server). The game calls it after
    // the mode changed under it; a window asked at the last OK that would not
    // fit is then told.
    void LoadFullScreenCheck();
    // Enables "chk_fullscreen" exactly when the graphics server can switch modes.
    void UpdateFullScreenCheck();

    // Script operations on the ambient multiplier.
    void ChangeAmbientVolMult(double multiplier);
    void RestoreAmbientVol();
    void ResetAmbientVol();
    // "~Ambients~" = the profile's ambient volume x the multiplier.
    void ApplyAmbientVolume() const;

    float GetAmbientMultiplier() const { return m_multiplier; }
    const std::deque<float>& GetMultiplierStack() const { return m_stack; }
    bool IsFullScreenNoticePending() const { return m_noticePending; }
    vorn::aSound* GetAmbientTestSound() const { return m_ambientTest.get(); }

    static void RegisterLuaClass(lua_State* L);
    // The wide-screen row is offered only where a full-screen mode wider than
    // the game's frame exists: on a narrower screen (5:4) it would fill nothing.
    static bool OffersWideScreen(const vorn::aGraphServer* server);

private:
    void PLoadFromProfile();
    void PSaveToProfile();
    void PRestoreVolumes();
    void PCheckFullScreenNotice();
    void PTellWindowDidNotFit();
    void PShowNotice(const char* text);
    bool POnSoundChanged(const EventArgs& args);
    bool POnSoundReleased(const EventArgs& args);
    bool POnMusicChanged(const EventArgs& args);
    bool POnAmbientChanged(const EventArgs& args);
    bool POnAmbientReleased(const EventArgs& args);
    // A click on a check box's label ("<box>_label") toggles the box.
    bool POnLabelClick(const EventArgs& args);
    // Without a wide mode the wide row is hidden: what lies below it moves up
    // by a row and the window shrinks by as much; back again when it shows.
    void PCloseWideGap(bool close);

    vorn::GUI::Slider* m_sound = nullptr;
    vorn::GUI::Slider* m_music = nullptr;
    vorn::GUI::Slider* m_ambients = nullptr;
    vorn::GUI::Checkbox* m_fullScreen = nullptr;
    // How far the rows below the wide row were moved up (0: not moved).
    int32_t m_wideGap = 0;
    vorn::GUI::Checkbox* m_cursor = nullptr;
    vorn::GUI::Checkbox* m_vsync = nullptr;
    vorn::GUI::Checkbox* m_wide = nullptr;
    vorn::aResHold<vorn::aSound> m_effectsTest;
    std::unique_ptr<vorn::aSound> m_ambientTest;
    bool m_noticePending = true;
    // A window was asked at the last OK and may still turn out not to fit.
    bool m_windowAsked = false;
    float m_multiplier = 1.0f;
    std::deque<float> m_stack; // front = top
};
