/*
 * Registers the game classes by calling each class's RegisterInFactory in turn, then hands the
 * minigame classes to RegisterMinigameClasses. The function keeps no state of its own. Each call's
 * effect lives in the factory that the class names in its VORN_FACTORY_CLASS declaration;
 * CRoomShow, for example, registers under "RoomShow".
 */
#include "game/app/GameClasses.h"

#include "game/app/CCloseupEffect.h"
#include "game/app/CGameChapter.h"
#include "game/app/CGameInv.h"
#include "game/app/CGameRoom.h"
#include "game/app/CItemEffectStar.h"
#include "game/app/CItemFly2Inv.h"
#include "game/app/CItemFly2Journal.h"
#include "game/app/CItemHint.h"
#include "game/app/CRoomShow.h"
#include "game/minigames/MinigameClasses.h"
#include "game/ui/CDialogOptions.h"
#include "game/ui/CDialogProfileDel.h"
#include "game/ui/CDialogProfileNew.h"
#include "game/ui/CDialogProfiles.h"
#include "game/ui/CGameMode.h"
#include "game/ui/CGamePanel.h"
#include "game/ui/CHintMG.h"
#include "game/ui/CInGameMenu.h"
#include "game/ui/CIntroText.h"
#include "game/ui/CJournal.h"
#include "game/ui/CLoadingFast.h"
#include "game/ui/CLoadingScreen.h"
#include "game/ui/CPageContentTask.h"
#include "game/ui/CPageObjEmpty.h"
#include "game/ui/CPageObjImage.h"
#include "game/ui/CPageObjText.h"
#include "game/ui/CPersComment.h"
#include "game/ui/CPersSpeakTop.h"
#include "game/ui/CPickItemToJournal.h"
#include "game/ui/CPickItems.h"
#include "game/ui/CPopUpHint.h"
#include "game/ui/CSolve.h"
#include "game/ui/CSplashImage.h"
#include "game/ui/CSplashVideo.h"
#include "game/ui/CVideoPlayer.h"
#include "game/ui/CTitleScreen.h"

void RegisterGameClasses()
{
    // The two splash classes are registered first, followed by the game mode, the panel, the
    // journal and the page classes.
    CSplashImage::RegisterInFactory();
    CSplashVideo::RegisterInFactory();
    CGameMode::RegisterInFactory();
    CGamePanel::RegisterInFactory();
    CJournal::RegisterInFactory();
    CPickItems::RegisterInFactory();
    CPickItemToJournal::RegisterInFactory();
    CPageObjEmpty::RegisterInFactory();
    CPageObjImage::RegisterInFactory();
    CPageContentTask::RegisterInFactory();
    CPageObjText::RegisterInFactory();
    // Next come the item effects, the inventory, the room and the chapter classes, among them the
    // "RoomShow" fade.
    CItemHint::RegisterInFactory();
    CItemEffectStar::RegisterInFactory();
    CGameInv::RegisterInFactory();
    CGameRoom::RegisterInFactory();
    CCloseupEffect::RegisterInFactory();
    CItemFly2Inv::RegisterInFactory();
    CItemFly2Journal::RegisterInFactory();
    CRoomShow::RegisterInFactory();
    CGameChapter::RegisterInFactory();
    // The solve, speech, hint, menu, video and dialog classes follow, then the loading screens and
    // the title screen.
    CSolve::RegisterInFactory();
    CPersComment::RegisterInFactory();
    CPersSpeakTop::RegisterInFactory();
    CHintMG::RegisterInFactory();
    CInGameMenu::RegisterInFactory();
    CIntroText::RegisterInFactory();
    CVideoPlayer::RegisterInFactory();
    CDialogOptions::RegisterInFactory();
    CPopUpHint::RegisterInFactory();
    CDialogProfiles::RegisterInFactory();
    CDialogProfileNew::RegisterInFactory();
    CDialogProfileDel::RegisterInFactory();
    CLoadingScreen::RegisterInFactory();
    CLoadingFast::RegisterInFactory();
    CTitleScreen::RegisterInFactory();
    // The minigames come last, through their own registration function, so none of their classes
    // is listed here.
    RegisterMinigameClasses();
}
