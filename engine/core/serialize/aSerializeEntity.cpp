/*
 * Constructs entities from a section name and keep flag, and turns either into the name plus a
 * keep byte of 1 or 0 for opening a child section; unnamed sections give keep 0.
 */
#include "engine/core/serialize/aSerializeEntity.h"

#include <utility>

namespace vorn::aSerialize
{

aSerializeEntity::aSerializeEntity(std::string sectionName, const bool keep)
    : m_sectionName(std::move(sectionName)), m_keep(keep)
{
}

std::string EntitySectionName(const aSerializeEntity& entity, uint8_t& keep)
{
    return EntitySectionNameAt(entity.GetSectionName(), entity.GetSectionKeep(), keep);
}

std::string EntitySectionNameAt(const std::string& sectionName, const bool entityKeep, uint8_t& keep)
{
    keep = entityKeep ? 1 : 0;
    return sectionName;
}

std::string UnnamedSectionName(uint8_t& keep)
{
    keep = 0;
    return std::string();
}

} // namespace vorn::aSerialize
