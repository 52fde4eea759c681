#include "game/app/CHintMap.h"

#include "engine/core/ILog.h"
#include "engine/core/TextUtils.h"
#include "engine/core/fs/aOptionsFile.h"
#include "game/app/HintRoomList.h"

using vorn::aFileSystem::aOptionsFile;
using vorn::aFileSystem::aPath;

bool CHintMap::Load(const aPath& hintsFolder, const HintRoomList& rooms)
{
    Clear();
    aOptionsFile ini;
    if (!ini.Load(aPath(hintsFolder.Combine(L"Map.ini"))))
        return false;

    for (ini.FirstSection(); !ini.IsSectionEnd(); ini.NextSection())
    {
        std::string room = ini.GetSectionName();
        if (!rooms.Check(room))
        {
            vorn::LogLine("CHintMap::Load(). Room not find: " + room);
            continue;
        }
        // A reference into the vector stays valid: nothing is added below.
        Location& location = PFindOrAdd(room);
        for (ini.FirstKey(); !ini.IsKeyEnd(); ini.NextKey())
        {
            const std::string key = ini.GetKeyName();
            if (key == "Type")
            {
                const std::string type = vorn::ToLower(ini.GetKeyValue());
                if (type == "loc")
                    location.type = Location::TYPE_LOC;
                else if (type == "close")
                    location.type = Location::TYPE_CLOSE;
                continue;
            }
            std::string neighbour = key;
            if (!rooms.Check(neighbour))
            {
                vorn::LogLine("CHintMap::Load(). Room not find: " + key);
                continue;
            }
            vorn::SplitString(ini.GetKeyValue(), location.ports[neighbour], ", ");
        }
    }
    return true;
}

void CHintMap::Clear()
{
    m_locations.clear();
    m_index.clear();
}

const Location* CHintMap::GetLocation(const std::string& room) const
{
    const Location* location = FindLocation(room);
    if (location == nullptr)
        vorn::LogLine("CHintMap::GetLocation(). Room not find: " + room);
    return location;
}

const Location* CHintMap::FindLocation(const std::string& room) const
{
    const auto found = m_index.find(room);
    return found != m_index.end() ? &m_locations[found->second] : nullptr;
}

Location& CHintMap::PFindOrAdd(const std::string& room)
{
    const auto found = m_index.emplace(room, m_locations.size());
    if (found.second)
        m_locations.emplace_back(room);
    return m_locations[found.first->second];
}
