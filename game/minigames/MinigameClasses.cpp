/*
 * Calls RegisterInFactory once for each of the eight puzzle room classes, in the order listed. A
 * room class left out of this list is not registered by this function, so its room.ini "Class"
 * name has no creator from here.
 */
#include "game/minigames/MinigameClasses.h"

#include "game/minigames/CChapelDoorMG.h"
#include "game/minigames/CHutCabinetMG.h"
#include "game/minigames/CJiggleTrunk.h"
#include "game/minigames/CSlingshot.h"
#include "game/minigames/CTavernBoxMG.h"
#include "game/minigames/CTowerExt.h"
#include "game/minigames/CTowerMazeMG.h"
#include "game/minigames/CTowerTank.h"

void RegisterMinigameClasses()
{
    // Each puzzle room adds its RegisterInFactory here.
    CChapelDoorMG::RegisterInFactory();
    CHutCabinetMG::RegisterInFactory();
    CJiggleTrunk::RegisterInFactory();
    CSlingshot::RegisterInFactory();
    CTavernBoxMG::RegisterInFactory();
    CTowerMazeMG::RegisterInFactory();
    CTowerExt::RegisterInFactory();
    CTowerTank::RegisterInFactory();
}
