#include "quest/objects/CLogicItem.h"

#include <utility>

namespace qe
{

CLogicItem::CLogicItem(std::string name) : m_name(std::move(name)) {}

std::string CLogicItem::GetTaskTextId() const
{
    if (!m_ISpyGroup.empty())
        return m_ISpyGroup + "_1";
    return m_sourceName.empty() ? m_name : m_sourceName;
}

} // namespace qe
