#pragma once

#include "game/app/GameClasses.h"
#include "tests/support/ClassesUpToQuest.h"

namespace vorn::test
{

// What start-up registers for the game: every layer's classes, in layer order.
// Fixtures call it.
inline void RegisterClassesUpToGame()
{
    RegisterClassesUpToQuest();
    RegisterGameClasses();
}

} // namespace vorn::test
