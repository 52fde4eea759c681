#include "game/app/CGameEngine.h"

#include "engine/gui/Widget.h"
#include "game/app/CPreferences.h"
#include "game/ui/CDialogOptions.h"

bool CGameEngine::OneTimeInit()
{
    if (!qe::CQuestEngine::OneTimeInit())
        return false;
    GetScript().SetGlobalObject(dynamic_cast<CPreferences*>(vorn::IPreferences::GetInstance()), "gameini");
    return true;
}

void CGameEngine::OnFocusLost()
{
    qe::CQuestEngine::OnFocusLost();
    qe::CDialogBase* const pause = GetDialogManager().GetDialog("Pause");
    if (pause == nullptr)
        return;
    pause->Show();
    if (vorn::GUI::Widget* const window = pause->GetWindow())
        window->MoveToFront();
}

void CGameEngine::OnFocusGain()
{
    qe::CQuestEngine::OnFocusGain();
    if (auto* const options = dynamic_cast<CDialogOptions*>(GetDialogManager().GetDialog("DialogOptions")))
        options->UpdateFullScreenCheck();
}

bool CGameEngine::SaveGame(const vorn::aFileSystem::aPath& path)
{
    return qe::CQuestEngine::SaveGame(path);
}
