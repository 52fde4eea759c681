/*
 * Makes pick animations by their registered class name and fills each one in. Create copies the
 * picked picture, stores the layer, inventory item, room and item name, and starts the animation.
 * Serialize reads and writes those same common fields in one fixed order, and PSerializeBaseChild
 * puts them in an unnamed child so derived animations can open their saved form with it.
 */
#include "quest/objects/CItemPickAnimBase.h"

#include "engine/core/serialize/SerializeStrings.h"
#include "engine/core/serialize/SerializeValues.h"
#include "engine/core/serialize/aSerializeUnit.h"
#include "quest/objects/CInventoryItem.h"
#include "quest/objects/CItemPickFadeZoom.h"
#include "quest/world/CRoomBase.h"
#include "quest/world/CRoomManager.h"

namespace qe
{

using vorn::aSerialize::aSerializeUnit;

CItemPickAnimBase::CItemPickAnimBase() = default;
CItemPickAnimBase::CItemPickAnimBase(const CItemPickAnimBase& other) = default;
CItemPickAnimBase::~CItemPickAnimBase() = default;

// Reads and writes both go through these calls in this order, so the order must stay the same for
// saved data to read back.
void CItemPickAnimBase::Serialize(aSerializeUnit& unit, uint8_t /*version*/)
{
    SerializeVizObjectPtr(unit, m_picture);
    vorn::aSerialize::SerializeInteger(unit, m_layer);
    SerializeInventoryItemPtr(unit, m_item);
    SerializeRoomPtr(unit, m_room);
    vorn::aSerialize::SerializeString(unit, m_itemName);
}

void CItemPickAnimBase::PSerializeBaseChild(aSerializeUnit& unit)
{
    // The qualified call runs the base version even when a derived class overrides Serialize, and
    // it passes version 0.
    SerializeInUnnamedChild(unit, [this](aSerializeUnit& child) { CItemPickAnimBase::Serialize(child, 0); });
}

std::shared_ptr<CItemPickAnimBase>
CItemPickAnimBase::Create(const std::string& className, const CVizObject* const picture, const int32_t layer,
                          const InventoryItemPtr& item, const RoomPtr& room, const std::string& itemName)
{
    std::shared_ptr<CItemPickAnimBase> anim(aObjFactory<CItemPickAnimBase>::Create(className));
    // A class name the factory does not know gives an empty pointer, which is returned as is and
    // never started.
    if (!anim)
        return anim;
    if (picture != nullptr)
        anim->m_picture.reset(picture->Clone(picture->GetName()));
    anim->m_layer = layer;
    anim->m_item = item;
    anim->m_room = room;
    anim->m_itemName = itemName;
    // Start runs only after every field is set, because a derived Start reads the picture;
    // FadeZoom, for example, takes its start zoom from it.
    anim->Start();
    return anim;
}

void RegisterPickAnimClasses()
{
    CItemPickAnimBase::RegisterInFactory();
    CItemPickFadeZoom::RegisterInFactory();
    CPickISPY::RegisterInFactory();
}

} // namespace qe
