/*
 * Dims the screen behind modal dialogs. Init stretches the window over the whole game area and
 * subscribes to every dialog's before-show and closed events. OnDialogEvent turns another modal
 * dialog's events into Show or Close. Show and Close only set the fade state, and Update moves the
 * alpha by kFadeSpeed per second until the fade ends. Serialize stores the state and the alpha
 * together so that a fade resumes after loading.
 */
#include "quest/script/CModalDialogsShadow.h"

#include "engine/core/serialize/SerializeValues.h"
#include "engine/core/serialize/aSerializeUnit.h"
#include "engine/graphics/aGraphServer.h"
#include "engine/gui/Widget.h"
#include "quest/script/CDialogManager.h"

#include <algorithm>
#include <cmath>

namespace qe
{

using vorn::aSerialize::aSerializeUnit;

void CModalDialogsShadow::Init(Widget* window)
{
    CDialogBase::Init(window);
    if (window != nullptr)
        if (const vorn::aGraphServer* const graphics = vorn::aGraphServer::GetServer())
            window->SetArea(vorn::Rect(0, 0, graphics->GetGameWidth(), graphics->GetGameHeight()));
    // Both events go to one handler, which tells them apart by code.
    Connect(this, &CModalDialogsShadow::OnDialogEvent, DE_BeforeShow);
    Connect(this, &CModalDialogsShadow::OnDialogEvent, DE_Closed);
}

int CModalDialogsShadow::OnDialogEvent(CDialogBase* sender, int32_t code, void* /*data*/)
{
    // The shade is modal itself, so its own show and close events would otherwise restart or stop
    // its fade.
    if (sender == this || sender == nullptr || !sender->IsModal())
        return 0;
    if (code == DE_BeforeShow && !IsShown())
        Show();
    else if (code == DE_Closed && IsShown())
    {
        // The manager heard the close first: the closed dialog has left the
        // shown list, so 1 means only the shade itself is left on top.
        const CDialogManager* const manager = CDialogManager::GetInstance();
        if (manager != nullptr && manager->CountModalOnTop() == 1)
            Close();
    }
    return 0;
}

void CModalDialogsShadow::Show()
{
    if (IsShown())
        return;
    m_state = SS_FadingIn;
    // A zero step applies the state at once without moving the alpha: the window gets the current
    // alpha before the base shows it.
    Update(0.0f);
    CDialogBase::Show();
}

void CModalDialogsShadow::Close()
{
    if (!IsShown())
        return;
    m_state = SS_FadingOut;
    // If the alpha is already 0, this zero step ends the fade-out at once instead of waiting a
    // frame.
    Update(0.0f);
    if (m_alpha == 0.0f)
        CDialogBase::Close();
}

void CModalDialogsShadow::Update(float dt)
{
    // Example: dt 0.05 raises the alpha by 0.35, giving 0.35, 0.7, then 1.05 clamped to 1, which
    // switches to SS_Shown.
    if (m_state == SS_FadingIn)
    {
        m_alpha += kFadeSpeed * dt;
        if (m_alpha >= 1.0f)
        {
            m_alpha = 1.0f;
            m_state = SS_Shown;
        }
    }
    else if (m_state == SS_FadingOut)
    {
        m_alpha -= kFadeSpeed * dt;
        if (m_alpha <= 0.0f)
        {
            m_alpha = 0.0f;
            m_state = SS_Hidden;
            CDialogBase::Close();
        }
    }
    else
        return;
    if (GetWindow() != nullptr)
        GetWindow()->SetAlpha(m_alpha);
}

void CModalDialogsShadow::Serialize(aSerializeUnit& unit, uint8_t /*version*/)
{
    SerializeDialogBase(unit, *this);
    vorn::aSerialize::SerializeInteger(unit, m_state);
    vorn::aSerialize::SerializeFloat(unit, m_alpha);
    // Writing stops here; only a read gets the checks below.
    if (unit.GetMode() != aSerializeUnit::ModeRead)
        return;
    // A damaged save must not leave a fade that never ends.
    m_alpha = std::isnan(m_alpha) ? 0.0f : std::clamp(m_alpha, 0.0f, 1.0f);
    // A restored shade that is not shown keeps its window as the base left it.
    if (IsShown())
        GetWindow()->SetAlpha(m_alpha);
}

} // namespace qe
