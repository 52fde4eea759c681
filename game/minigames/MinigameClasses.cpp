#include "game/minigames/MinigameClasses.h"

#include "game/minigames/CChapelDoorMG.h"
#include "game/minigames/CHutCabinetMG.h"
#include "game/minigames/CTavernBoxMG.h"
#include "game/minigames/CTowerExt.h"
#include "game/minigames/CTowerTank.h"

void RegisterMinigameClasses()
{
    // Each puzzle room adds its RegisterInFactory here.
    CChapelDoorMG::RegisterInFactory();
    CHutCabinetMG::RegisterInFactory();
    CTavernBoxMG::RegisterInFactory();
    CTowerExt::RegisterInFactory();
    CTowerTank::RegisterInFactory();
}
