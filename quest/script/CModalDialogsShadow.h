#pragma once

#include "engine/core/aEventReceiver.h"
#include "quest/script/CDialogBase.h"

#include <cstdint>

namespace qe
{

// The dialog that dims the screen behind modal dialogs: it fades in over the
// whole screen when a modal dialog is about to be shown and fades out when the
// last modal dialog above it closed. The top-level window named
// "ModalDialogsShadow" becomes this dialog; that window is expected to be modal.
class CModalDialogsShadow : public CDialogBase, public vorn::Utils::aEventReceiver
{
    VORN_FACTORY_CLASS(CModalDialogsShadow, CDialogBase, "ModalDialogsShadow")

public:
    enum ShadowState : int32_t
    {
        SS_Hidden = 0,
        SS_Shown = 1,
        SS_FadingIn = 2,
        SS_FadingOut = 3,
    };

    // Alpha per second while fading: a full fade takes 1/7 s.
    static constexpr float kFadeSpeed = 7.0f;

    CModalDialogsShadow() = default;
    CModalDialogsShadow(const CModalDialogsShadow&) = default;
    ~CModalDialogsShadow() override = default;

    // Covers the screen and listens to every dialog's "before show" and "closed".
    void Init(Widget* window) override;
    // The base part, then the state and the alpha.
    void Serialize(vorn::aSerialize::aSerializeUnit& unit, uint8_t version) override;
    void Update(float dt) override;
    // Starts the fade-in; nothing while the window is visible (also while fading out).
    void Show() override;
    // Starts the fade-out; the window hides when alpha reaches 0.
    void Close() override;

    int32_t GetState() const { return m_state; }
    float GetAlpha() const { return m_alpha; }

protected:
    virtual int OnDialogEvent(CDialogBase* sender, int32_t code, void* data);

private:
    int32_t m_state = SS_Hidden;
    float m_alpha = 0.0f;
};

} // namespace qe
