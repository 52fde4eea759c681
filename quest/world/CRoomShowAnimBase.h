#pragma once

#include "engine/core/aObjFactory.h"

#include <cstdint>
#include <memory>

namespace vorn::aSerialize
{
class aSerializeUnit;
}

namespace qe
{

class CRoomBase;

// The root of the room show effects, which fade rooms and close-ups in and out
// while the chapter switches rooms. Made by name; the root itself is the effect
// "None": it draws nothing and is finished at once, so a switch with it happens
// in the next update.
class CRoomShowAnimBase : public vorn::Templates::aObjFactory<CRoomShowAnimBase>
{
    VORN_FACTORY_ROOT_REGISTERED(CRoomShowAnimBase, "None")

public:
    using RoomPtr = std::shared_ptr<CRoomBase>;

    CRoomShowAnimBase() = default;
    virtual ~CRoomShowAnimBase();

    // The effect's saved state; the root has none.
    virtual void Serialize(vorn::aSerialize::aSerializeUnit& unit, uint8_t version);
    // room comes in (or goes out) over behind, which may be null (a full room).
    virtual void StartShow(const RoomPtr& room, const RoomPtr& behind);
    virtual void StartHide(const RoomPtr& room, const RoomPtr& behind);
    // 0 = the room unseen, 1 = fully shown.
    virtual float GetProgress() const;
    virtual bool IsFinished() const;
    virtual void Update(float dt);
    // Draws the room the effect works on (the chapter draws nothing else for it).
    virtual void Render();

protected:
    CRoomShowAnimBase(const CRoomShowAnimBase&) = default;
};

} // namespace qe
