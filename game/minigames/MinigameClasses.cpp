#include "game/minigames/MinigameClasses.h"

void RegisterMinigameClasses()
{
    // Each puzzle room adds its RegisterInFactory here.
}
