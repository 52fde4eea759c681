#include "game/app/CGameEngine.h"

#include "engine/gui/Widget.h"
#include "game/app/CGameChapter.h"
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
    // Scripts run only where a game can be saved: a restore or a new game
    // still being set up is left as it is, and the base answers.
    const int32_t top = GetTopState();
    auto* const chapter = dynamic_cast<CGameChapter*>(GetCurrentChapter().get());
    if (chapter != nullptr && (top == qe::QES_Started || top == qe::QES_Playing))
    {
        chapter->ReturnRoomItemOnCursor();
        chapter->FlushRoomAniControl();
    }
    return qe::CQuestEngine::SaveGame(path);
}
