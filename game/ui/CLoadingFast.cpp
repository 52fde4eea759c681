/*
 * Shows the fast loading screen's message only after it has been on screen for the settings' wait.
 * Show restarts the stopwatch and hides the message, and each Update compares the elapsed time
 * with the wait.
 */
#include "game/ui/CLoadingFast.h"

#include "engine/gui/Widget.h"
#include "game/ui/CGameSettings.h"
#include "game/ui/DialogWidgets.h"

void CLoadingFast::Init(Widget* window)
{
    CDialogBase::Init(window);
    CDialogWidgets widgets("CLoadingFast::Init", GetName());
    m_message = widgets.Find(window, "LoadMessage");
    // Only a real window is logged, so a null window reports no missing widget.
    if (window != nullptr)
        widgets.Log();
}

void CLoadingFast::Show()
{
    m_stopwatch.Start();
    if (m_message != nullptr)
        m_message->SetVisible(false);
    CDialogBase::Show();
    if (Widget* const window = GetWindow())
        window->MoveToFront();
}

void CLoadingFast::Update(float)
{
    Widget* const window = GetWindow();
    // Once the message is visible, nothing more happens until the next Show hides it again.
    if (window == nullptr || m_message == nullptr || !window->IsVisible(true) || m_message->IsVisible(false))
        return;
    const CGameSettings* const settings = CGameSettings::GetInstance();
    // Without a settings instance the wait is 0, so the message appears on the first Update.
    const float wait = settings != nullptr ? settings->ShowMessageTime : 0.0f;
    if (m_stopwatch.GetElapsedSeconds() >= wait)
        m_message->SetVisible(true);
}
