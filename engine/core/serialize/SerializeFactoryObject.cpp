/*
 * Logs an unknown factory class name, then opens its unnamed child section so the records after it
 * read in step.
 */
#include "engine/core/serialize/SerializeFactoryObject.h"

#include "engine/core/ILog.h"

namespace vorn::aSerialize
{

void PSkipFactoryRecord(aSerializeUnit& unit, const std::string& name)
{
    LogLine("vorn::aSerialize::SerializeFactoryObject(). Unknown class \"" + name +
            "\", its saved data is skipped.");
    unit.OpenChild(std::string(), 0);
}

} // namespace vorn::aSerialize
