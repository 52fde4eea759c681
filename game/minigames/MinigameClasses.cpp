#include "game/minigames/MinigameClasses.h"

#include "game/minigames/CChapelDoorMG.h"
#include "game/minigames/CHutCabinetMG.h"
#include "game/minigames/CSlingshot.h"
#include "game/minigames/CTavernBoxMG.h"

void RegisterMinigameClasses()
{
    // Each puzzle room adds its RegisterInFactory here.
    CChapelDoorMG::RegisterInFactory();
    CHutCabinetMG::RegisterInFactory();
    CSlingshot::RegisterInFactory();
    CTavernBoxMG::RegisterInFactory();
}
