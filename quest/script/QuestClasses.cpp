#include "quest/script/QuestClasses.h"

#include "quest/objects/CLogicItem.h"
#include "quest/script/CLuaScript.h"

namespace qe
{

void RegisterQuestClasses()
{
    CLuaScript::RegisterInFactory();
    CLogicItem::RegisterInFactory();
}

} // namespace qe
