#pragma once

#include "quest/script/QuestClasses.h"
#include "tests/support/ClassesUpToGui.h"

namespace vorn::test
{

// What start-up registers for a program of the quest layer: every layer's
// classes, in layer order. Fixtures call it.
inline void RegisterClassesUpToQuest()
{
    RegisterClassesUpToGui();
    qe::RegisterQuestClasses();
}

} // namespace vorn::test
