#pragma once

#include "engine/core/aObjFactory.h"
#include "quest/objects/CVizObject.h"

#include <cstdint>
#include <memory>
#include <string>

namespace vorn::aSerialize
{
class aSerializeUnit;
}

namespace qe
{

class CInventoryItem;
class CRoomBase;

// What the player sees of a picked item once the item itself has left the
// scene: a copy of its picture that flies, fades or zooms, possibly carrying the
// inventory item that arrives when it ends. Animations are made by name; the
// base does nothing and is finished at once.
class CItemPickAnimBase : public vorn::Templates::aObjFactory<CItemPickAnimBase>
{
    VORN_FACTORY_ROOT_REGISTERED(CItemPickAnimBase, "None")

public:
    using InventoryItemPtr = std::shared_ptr<CInventoryItem>;
    using RoomPtr = std::shared_ptr<CRoomBase>;

    enum Layer : int32_t
    {
        LAYER_Rooms = 0,   // drawn with the rooms
        LAYER_Dialogs = 1, // over the non-modal dialogs, under the modal ones
    };

    CItemPickAnimBase();
    virtual ~CItemPickAnimBase();

    // The common part: picture, layer, inventory item, room and item name.
    virtual void Serialize(vorn::aSerialize::aSerializeUnit& unit, uint8_t version);
    // Called once, when the animation is made.
    virtual void Start() {}
    // The owner drops the animation once it answers true.
    virtual bool IsFinished() const { return true; }
    virtual void Update(float /*dt*/) {}
    virtual void Render() {}
    // Jumps to the end at once.
    virtual void Complete() {}
    // Whether Complete cut the animation short.
    virtual bool IsCompleted() const { return false; }

    // An animation of that class with a copy of picture (under the picture's own
    // name), the other values stored, started; empty for a name not registered.
    static std::shared_ptr<CItemPickAnimBase> Create(const std::string& className, const CVizObject* picture,
                                                     int32_t layer, const InventoryItemPtr& item,
                                                     const RoomPtr& room, const std::string& itemName);

    const CVizObjectPtr& GetVizObject() const { return m_picture; }
    int32_t GetLayer() const { return m_layer; }
    const InventoryItemPtr& GetItem() const { return m_item; }
    const RoomPtr& GetRoom() const { return m_room; }
    const std::string& GetItemName() const { return m_itemName; }

protected:
    CItemPickAnimBase(const CItemPickAnimBase& other);

    // The common part inside an unnamed child unit with its version byte: how
    // derived animations begin their saved form.
    void PSerializeBaseChild(vorn::aSerialize::aSerializeUnit& unit);

    CVizObjectPtr m_picture;
    int32_t m_layer = LAYER_Rooms;
    InventoryItemPtr m_item;
    RoomPtr m_room;
    std::string m_itemName;
};

// Registers the layer's pick animations for making by name: the base "None",
// "FadeZoom" and "PickISPY".
void RegisterPickAnimClasses();

} // namespace qe
