#include "quest/script/QuestClasses.h"

#include "quest/script/CLuaScript.h"
#include "quest/world/CRoomBase.h"

namespace qe
{

void RegisterQuestClasses()
{
    CLuaScript::RegisterInFactory();
    CRoomBase::RegisterInFactory();
}

} // namespace qe
