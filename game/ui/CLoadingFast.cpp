#include "game/ui/CLoadingFast.h"

#include "engine/core/ILog.h"
#include "engine/gui/Widget.h"
#include "game/ui/CGameSettings.h"

void CLoadingFast::Init(Widget* window)
{
    CDialogBase::Init(window);
    m_message = window != nullptr ? window->FindChild("LoadMessage", true) : nullptr;
    if (window != nullptr && m_message == nullptr)
        vorn::LogLine("CLoadingFast::Init(). Dialog \"" + GetName() + "\" lacks LoadMessage.");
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
    if (window == nullptr || m_message == nullptr || !window->IsVisible(true) || m_message->IsVisible(false))
        return;
    const CGameSettings* const settings = CGameSettings::GetInstance();
    const float wait = settings != nullptr ? settings->ShowMessageTime : 0.0f;
    if (m_stopwatch.GetElapsedSeconds() >= wait)
        m_message->SetVisible(true);
}
