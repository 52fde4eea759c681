#include "quest/script/QuestClasses.h"

#include "quest/script/CLuaScript.h"

namespace qe
{

void RegisterQuestClasses()
{
    CLuaScript::RegisterInFactory();
}

} // namespace qe
