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
    PBuildGraph();
    return true;
}

void CHintMap::Clear()
{
    m_locations.clear();
    m_index.clear();
    m_nodeIndex.clear();
    m_nodeNames.clear();
    m_firstLink.clear();
    m_links.clear();
}

void CHintMap::PBuildGraph()
{
    m_nodeIndex.clear();
    m_nodeNames.clear();
    m_firstLink.clear();
    m_links.clear();
    for (const Location& location : m_locations)
    {
        m_nodeIndex.emplace(location.name, static_cast<uint32_t>(m_nodeNames.size()));
        m_nodeNames.push_back(location.name);
    }
    for (const Location& location : m_locations)
    {
        m_firstLink.push_back(static_cast<uint32_t>(m_links.size()));
        for (const auto& port : location.ports)
        {
            const auto added = m_nodeIndex.emplace(port.first, static_cast<uint32_t>(m_nodeNames.size()));
            if (added.second)
                m_nodeNames.push_back(port.first);
            m_links.push_back(added.first->second);
        }
    }
    // Rooms without a section have no links.
    m_firstLink.resize(m_nodeNames.size() + 1, static_cast<uint32_t>(m_links.size()));
}

CHintMap::Path CHintMap::CalcPath(const std::string& start, const std::string& target) const
{
    if (start == target)
        return Path{start};

    const uint32_t kNone = UINT32_MAX;
    const auto startNode = m_nodeIndex.find(start);
    const auto targetNode = m_nodeIndex.find(target);
    const uint32_t goal = targetNode != m_nodeIndex.end() ? targetNode->second : kNone;
    const uint32_t locations = static_cast<uint32_t>(m_locations.size());
    if (startNode == m_nodeIndex.end() || startNode->second >= locations)
    {
        GetLocation(start);
        vorn::LogLine("CHintMap::CalcPath(). Room port not find: " + start);
        return Path();
    }

    // Breadth-first, each room entered from the first room that reaches it:
    // the same path as trying every path in order of length, without the
    // exponential number of them.
    std::vector<uint32_t> from(m_nodeNames.size(), kNone);
    std::vector<uint32_t> queue;
    queue.reserve(m_nodeNames.size());
    from[startNode->second] = startNode->second;
    queue.push_back(startNode->second);
    for (size_t head = 0; head < queue.size(); ++head)
    {
        const uint32_t room = queue[head];
        if (room >= locations)
        {
            GetLocation(m_nodeNames[room]);
            vorn::LogLine("CHintMap::CalcPath(). Room port not find: " + m_nodeNames[room]);
            continue;
        }
        for (uint32_t link = m_firstLink[room]; link < m_firstLink[room + 1]; ++link)
        {
            const uint32_t next = m_links[link];
            if (next == goal)
            {
                Path path{target};
                for (uint32_t r = room; r != startNode->second; r = from[r])
                    path.push_back(m_nodeNames[r]);
                path.push_back(start);
                return Path(path.rbegin(), path.rend());
            }
            if (from[next] == kNone)
            {
                from[next] = room;
                queue.push_back(next);
            }
        }
    }
    return Path();
}

int32_t CHintMap::GetPathCost(const Path& path) const
{
    int32_t cost = 0;
    for (const std::string& room : path)
    {
        const Location* const location = FindLocation(room);
        cost += location != nullptr ? location->GetWeight() : Location().GetWeight();
    }
    return cost;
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
