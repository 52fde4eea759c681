/*
 * Reads an empty content's height from its section, keeping the current value as the default.
 */
#include "game/ui/CPageObjEmpty.h"

#include "engine/core/fs/aOptionsFile.h"

bool CPageObjEmpty::Create(int32_t /*width*/, int32_t /*height*/, aOptionsFile& record,
                           const aPath& /*journalFolder*/)
{
    // Width, height left and folder are unused.
    Load(record);
    return true;
}

void CPageObjEmpty::Load(const aOptionsFile& ini)
{
    m_height = ini.GetInt("Height", m_height);
}
