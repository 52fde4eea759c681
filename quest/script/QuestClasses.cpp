#include "quest/script/QuestClasses.h"

#include "quest/script/CLuaScript.h"
#include "quest/script/CModalDialogsShadow.h"

namespace qe
{

void RegisterQuestClasses()
{
    CLuaScript::RegisterInFactory();
    CModalDialogsShadow::RegisterInFactory();
}

} // namespace qe
