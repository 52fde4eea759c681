#pragma once

// The dialogue panel's saved section spelled out field by field, for saves the
// panel would not write itself.
#include "engine/core/serialize/SerializeStrings.h"
#include "engine/core/serialize/SerializeValues.h"
#include "engine/core/serialize/aSerializeUnit.h"
#include "game/ui/CPersSpeakTop.h"

#include <string>
#include <vector>

namespace game::test
{

// The base part of speak as it stands, then mode, index, count and one record
// per id of the string group.
inline void WriteSpeakSection(vorn::aSerialize::aSerializeUnit& unit, CPersSpeakTop& speak, int32_t mode,
                              uint32_t index, uint32_t count, const std::vector<std::string>& ids,
                              const std::string& group)
{
    qe::SerializeDialogBase(unit, speak);
    vorn::aSerialize::SerializeInteger(unit, mode);
    unit.SerializeSize(index);
    unit.SerializeSize(count);
    for (const std::string& id : ids)
    {
        vorn::aSerialize::aSerializeUnit* const child = unit.OpenChild(std::string(), 0);
        uint8_t version = 0;
        child->SerializeBytes(&version, 1);
        std::string speaker = id.substr(id.rfind('_') + 1);
        std::string nameKey = "PersSpeakTop:" + speaker;
        std::string messageKey = group + ":" + id;
        vorn::aSerialize::SerializeString(*child, speaker);
        vorn::aSerialize::SerializeString(*child, nameKey);
        vorn::aSerialize::SerializeString(*child, messageKey);
        child->Finish();
    }
}

} // namespace game::test
