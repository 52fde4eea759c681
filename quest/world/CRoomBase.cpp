#include "quest/world/CRoomBase.h"

#include "engine/core/serialize/SerializeValues.h"

namespace qe
{

CRoomBase::CRoomBase() = default;
CRoomBase::~CRoomBase() = default;

bool CRoomBase::AddResourcesToLoadTask(const std::string& name, const vorn::aFileSystem::aPath& /*roomDir*/,
                                       const vorn::aFileSystem::aPath& /*chapterDir*/,
                                       CGameDataStore* const globalStore, CGameDataStore* const chapterStore,
                                       CInventory* const inventory)
{
    if (m_state != ROOM_Created)
        return false;
    // Kept, so that unloading one room never drops another's saved state.
    SetSectionName("<" + GetTypeName() + ": " + name + ">");
    SetSectionKeep(true);
    m_name = name;
    m_globalStore = globalStore;
    m_chapterStore = chapterStore;
    m_inventory = inventory;
    m_state = ROOM_ResourcesQueued;
    return true;
}

void CRoomBase::Init(const vorn::aFileSystem::aOptionsFile& /*roomIni*/, const vorn::Rect& sceneRect)
{
    if (m_state != ROOM_ResourcesQueued)
        return;
    m_sceneRect = sceneRect;
    m_state = ROOM_Loaded;
}

void CRoomBase::Serialize(vorn::aSerialize::aSerializeUnit& unit, const uint8_t /*version*/)
{
    vorn::aSerialize::SerializeInteger(unit, m_state);
}

} // namespace qe
