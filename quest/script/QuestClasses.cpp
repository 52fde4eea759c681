#include "quest/script/QuestClasses.h"

#include "quest/objects/CVizObject.h"
#include "quest/script/CLuaScript.h"

namespace qe
{

void RegisterQuestClasses()
{
    CLuaScript::RegisterInFactory();
    RegisterVizObjectClasses();
}

} // namespace qe
