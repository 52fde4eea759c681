#include "game/app/GameClasses.h"

#include "game/app/CCloseupEffect.h"
#include "game/app/CGameChapter.h"
#include "game/app/CGameInv.h"
#include "game/app/CGameRoom.h"
#include "game/app/CItemEffectStar.h"
#include "game/app/CItemHint.h"
#include "game/app/CRoomShow.h"
#include "game/ui/CGameMode.h"
#include "game/ui/CPageContentTask.h"
#include "game/ui/CPageObjEmpty.h"
#include "game/ui/CPageObjImage.h"
#include "game/ui/CPageObjText.h"
#include "game/ui/CPersComment.h"
#include "game/ui/CSolve.h"
#include "game/ui/CSplashImage.h"
#include "game/ui/CSplashVideo.h"

void RegisterGameClasses()
{
    CSplashImage::RegisterInFactory();
    CSplashVideo::RegisterInFactory();
    CGameMode::RegisterInFactory();
    CPageObjEmpty::RegisterInFactory();
    CPageObjImage::RegisterInFactory();
    CPageContentTask::RegisterInFactory();
    CPageObjText::RegisterInFactory();
    CItemHint::RegisterInFactory();
    CItemEffectStar::RegisterInFactory();
    CGameInv::RegisterInFactory();
    CGameRoom::RegisterInFactory();
    CCloseupEffect::RegisterInFactory();
    CRoomShow::RegisterInFactory();
    CGameChapter::RegisterInFactory();
    CSolve::RegisterInFactory();
    CPersComment::RegisterInFactory();
}
