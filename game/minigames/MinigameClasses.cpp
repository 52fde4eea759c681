#include "game/minigames/MinigameClasses.h"

#include "game/minigames/CHutCabinetMG.h"
#include "game/minigames/CTavernBoxMG.h"

void RegisterMinigameClasses()
{
    // Each puzzle room adds its RegisterInFactory here.
    CHutCabinetMG::RegisterInFactory();
    CTavernBoxMG::RegisterInFactory();
}
