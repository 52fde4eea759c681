#include "game/minigames/MinigameClasses.h"

#include "game/minigames/CChapelDoorMG.h"

void RegisterMinigameClasses()
{
    // Each puzzle room adds its RegisterInFactory here.
    CChapelDoorMG::RegisterInFactory();
}
