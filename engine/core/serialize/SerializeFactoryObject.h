#pragma once

#include "engine/core/aObjFactory.h"
#include "engine/core/serialize/SerializeStrings.h"
#include "engine/core/serialize/aSerializeUnit.h"

#include <memory>
#include <string>

namespace vorn::aSerialize
{

// The factory record of a family member held through a pointer to the family
// root (null allowed): the type name as a string ("" for none), then, when an
// object exists, its data in an unnamed child section (version byte, then the
// object's Serialize(unit, version)). Reading keeps the held object when it has
// the stored type, else replaces it by one made by name. A name that is not
// registered leaves the pointer null; its section is still consumed, so the
// records after it read in step.
template <class Root> void SerializeFactoryObject(aSerializeUnit& unit, Root*& object);
template <class Root> void SerializeFactoryObject(aSerializeUnit& unit, std::shared_ptr<Root>& object);

void PSkipFactoryRecord(aSerializeUnit& unit, const std::string& name);

template <class Root> void PSerializeFactoryData(aSerializeUnit& unit, Root& object)
{
    aSerializeUnit* const child = unit.OpenChild(std::string(), 0);
    uint8_t version = 0;
    child->SerializeBytes(&version, 1);
    object.Serialize(*child, version);
    child->Finish();
}

// Steps common to both pointer kinds; make(name) re-seats the pointer.
template <class Root, class Holder, class Make>
void PSerializeFactoryRecord(aSerializeUnit& unit, Holder& object, Make make)
{
    const int32_t mode = unit.GetMode();
    if (mode != aSerializeUnit::ModeWrite && mode != aSerializeUnit::ModeRead)
        return;

    std::string name;
    if (mode == aSerializeUnit::ModeWrite && object)
        name = object->GetTypeName();
    SerializeString(unit, name);

    if (mode == aSerializeUnit::ModeRead && !(object && !name.empty() && object->GetTypeName() == name))
    {
        make(name.empty() ? nullptr : Templates::aObjFactory<Root>::Create(name));
        if (!object)
        {
            if (!name.empty())
                PSkipFactoryRecord(unit, name);
            return;
        }
    }
    if (object)
        PSerializeFactoryData(unit, *object);
}

template <class Root> void SerializeFactoryObject(aSerializeUnit& unit, Root*& object)
{
    PSerializeFactoryRecord<Root>(unit, object,
                                  [&object](Root* made)
                                  {
                                      delete object;
                                      object = made;
                                  });
}

template <class Root> void SerializeFactoryObject(aSerializeUnit& unit, std::shared_ptr<Root>& object)
{
    PSerializeFactoryRecord<Root>(unit, object, [&object](Root* made) { object.reset(made); });
}

} // namespace vorn::aSerialize
