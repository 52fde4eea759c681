/*
 * Registers the quest layer's classes with their factories. It calls each class's
 * RegisterInFactory in turn, and for item effects, visual objects and pick animations it calls a
 * family function that registers several classes.
 */
#include "quest/script/QuestClasses.h"

#include "quest/objects/CInventory.h"
#include "quest/objects/CItemEffect.h"
#include "quest/objects/CItemPickAnimBase.h"
#include "quest/objects/CLogicItem.h"
#include "quest/objects/CVizObject.h"
#include "quest/script/CLuaScript.h"
#include "quest/script/CModalDialogsShadow.h"
#include "quest/world/CChapterBase.h"
#include "quest/world/CRoomBase.h"
#include "quest/world/CRoomShowAnimBase.h"
#include "quest/world/CRoomShowAnimFade.h"

namespace qe
{

void RegisterQuestClasses()
{
    CLuaScript::RegisterInFactory();
    CLogicItem::RegisterInFactory();
    RegisterItemEffectClasses();
    CInventory::RegisterInFactory();
    CRoomBase::RegisterInFactory();
    CChapterBase::RegisterInFactory();
    CRoomShowAnimBase::RegisterInFactory();
    CRoomShowAnimFade::RegisterInFactory();
    CModalDialogsShadow::RegisterInFactory();
    RegisterVizObjectClasses();
    RegisterPickAnimClasses();
}

} // namespace qe
