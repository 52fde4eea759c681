/*
 * Closes the pause menu after a restore and, before showing it, has a game chapter return the item
 * held on the cursor to its room.
 */
#include "game/ui/CInGameMenu.h"

#include "game/app/CGameChapter.h"
#include "quest/world/CQuestEngine.h"

void CInGameMenu::OnGameRestored()
{
    if (IsShown())
        Close();
}

void CInGameMenu::Show()
{
    const qe::CQuestEngine* const engine = qe::CQuestEngine::GetInstance();
    if (auto* const chapter = engine != nullptr ? dynamic_cast<CGameChapter*>(engine->GetCurrentChapter().get())
                                                : nullptr)
        chapter->ReturnItemToRoom(true);
    CDialogBase::Show();
}
