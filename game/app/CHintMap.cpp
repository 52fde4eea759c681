/*
 * Reads "Map.ini" into a graph of rooms and finds hint paths through it by breadth-first search.
 * Load gives each accepted section a Location through PFindOrAdd, so node numbers below the count
 * of locations are the sections in file order, each with a type and port lists per neighbour.
 * PBuildGraph then numbers neighbour names that have no section after those, and lays every link
 * out in one flat array, each location's run starting at m_firstLink. CalcPath searches once per
 * call; CalcPathTree searches once from a start and keeps predecessors, first steps and summed
 * weights, so its PathTree can answer many targets. Load and Clear both end in PBuildGraph, so the
 * flat arrays match the locations they leave.
 */
#include "game/app/CHintMap.h"

#include "engine/core/ILog.h"
#include "engine/core/TextUtils.h"
#include "engine/core/fs/aOptionsFile.h"
#include "game/app/HintRoomList.h"
#include "game/app/IniLines.h"

using vorn::aFileSystem::aOptionsFile;
using vorn::aFileSystem::aPath;

namespace
{
const std::string kPortSeparators = ", ";
} // namespace

bool CHintMap::Load(const aPath& hintsFolder, const HintRoomList& rooms)
{
    // Clearing first empties the names, so PFindOrAdd below numbers locations from 0, and a failed
    // read leaves an empty map.
    Clear();
    aOptionsFile ini;
    const aPath file(hintsFolder.Combine(L"Map.ini"));
    if (!ini.Load(file))
        return false;

    // One location a section at most: no growth while reading.
    m_locations.reserve(ini.GetSections().size());
    m_nodeNames.reserve(ini.GetSections().size());
    m_nodeIndex.Reserve(ini.GetSections().size());
    // A name the chapter lacks is logged where the content maker wrote it.
    // One list of ports at a time, its room kept: each room's list is then
    // made at its full size at once.
    std::vector<std::string> ports;
    for (const aOptionsFile::Section& section : ini.GetSections())
    {
        std::string room = section.GetName();
        // A section whose room the list rejects is skipped with all its links.
        if (!rooms.Check(room))
        {
            vorn::LogLine("CHintMap::Load(). Room not find: " + room + " (" + IniAt(ini, section.GetLine()) +
                          ": no such room in the chapter's \"_rooms.list\")");
            continue;
        }
        // A reference into the vector stays valid: nothing is added below.
        Location& location = PFindOrAdd(room);
        for (const aOptionsFile::Key& key : section.GetKeys())
        {
            // The key name is matched case-sensitively and its value is not; a value other than
            // loc or close leaves the type as it was.
            if (key.name == "Type")
            {
                const std::string type = vorn::ToLower(key.value);
                if (type == "loc")
                    location.type = Location::TYPE_LOC;
                else if (type == "close")
                    location.type = Location::TYPE_CLOSE;
                continue;
            }
            std::string neighbour = key.name;
            if (!rooms.Check(neighbour))
            {
                vorn::LogLine("CHintMap::Load(). Room not find: " + key.name + " (" +
                              IniAt(ini, key.line) + ": no such room in the chapter's \"_rooms.list\")");
                continue;
            }
            ports.clear();
            vorn::SplitString(key.value, ports, kPortSeparators);
            // A neighbour named again, in this section or in a repeated one, appends to the same
            // list: "A, B" then "C" gives A, B, C.
            Location::PortList& list = location.ports[neighbour];
            list.insert(list.end(), ports.begin(), ports.end());
        }
    }
    PBuildGraph();
    return true;
}

void CHintMap::Clear()
{
    m_locations.clear();
    m_nodeNames.clear();
    m_nodeIndex.Clear();
    // Over empty vectors this leaves m_firstLink holding only the closing 0 and m_weights empty.
    PBuildGraph();
}

void CHintMap::PBuildGraph()
{
    // The index and the names hold the locations alone, as PFindOrAdd put them.
    m_firstLink.clear();
    m_links.clear();
    m_weights.clear();
    size_t links = 0;
    for (const Location& location : m_locations)
        links += location.ports.size();
    // At most one new node per link, plus the closing entry.
    m_firstLink.reserve(m_locations.size() + links + 1);
    m_links.reserve(links);
    const auto nameOf = [this](const uint32_t node) -> const std::string& { return m_nodeNames[node]; };
    for (const Location& location : m_locations)
    {
        m_firstLink.push_back(static_cast<uint32_t>(m_links.size()));
        for (const auto& port : location.ports)
        {
            const uint32_t next = static_cast<uint32_t>(m_nodeNames.size());
            // A known name keeps its number; a new neighbour gets the next free one, after every
            // location.
            const uint32_t node = m_nodeIndex.Insert(port.first, next, nameOf);
            if (node == next)
                m_nodeNames.push_back(port.first);
            m_links.push_back(node);
        }
    }
    // Rooms without a section have no links.
    m_firstLink.resize(m_nodeNames.size() + 1, static_cast<uint32_t>(m_links.size()));
    for (const Location& location : m_locations)
        m_weights.push_back(location.GetWeight());
    m_weights.resize(m_nodeNames.size(), Location().GetWeight());
}

uint32_t CHintMap::PNode(const std::string& room) const
{
    return m_nodeIndex.Find(room, [this](const uint32_t node) -> const std::string& { return m_nodeNames[node]; });
}

bool CHintMap::PSearch(const std::string& start, const uint32_t goal, std::vector<uint32_t>& from,
                       std::vector<uint32_t>& order) const
{
    from.clear();
    order.clear();
    const uint32_t first = PNode(start);
    const uint32_t locations = static_cast<uint32_t>(m_locations.size());
    // A start that is unknown or only named as a neighbour has no links to follow, and from and
    // order stay empty.
    if (first == kNoRoom || first >= locations)
    {
        GetLocation(start);
        vorn::LogLine("CHintMap::CalcPath(). Room port not find: " + start);
        return false;
    }

    // Breadth-first, each room entered from the first room that reaches it:
    // the same path as trying every path in order of length, without the
    // exponential number of them.
    from.assign(m_nodeNames.size(), kNoRoom);
    order.reserve(m_nodeNames.size());
    from[first] = first;
    order.push_back(first);
    for (size_t head = 0; head < order.size(); ++head)
    {
        const uint32_t room = order[head];
        // A room without a section is reached but not expanded, and is logged each time it leaves
        // the queue.
        if (room >= locations)
        {
            GetLocation(m_nodeNames[room]);
            vorn::LogLine("CHintMap::CalcPath(). Room port not find: " + m_nodeNames[room]);
            continue;
        }
        for (uint32_t link = m_firstLink[room]; link < m_firstLink[room + 1]; ++link)
        {
            const uint32_t next = m_links[link];
            // Marked when first queued, so each room enters the queue once, keeping the
            // predecessor nearest the start.
            if (from[next] != kNoRoom)
                continue;
            from[next] = room;
            // Stopping here leaves order partial; CalcPathTree passes kNoRoom, the unvisited mark,
            // so its search runs until every reachable room is met.
            if (next == goal)
                return true;
            order.push_back(next);
        }
    }
    return false;
}

CHintMap::Path CHintMap::PPathTo(const std::vector<uint32_t>& from, const uint32_t target) const
{
    Path path;
    // Follows predecessors back to the start, the one room that is its own predecessor: A to B to
    // C gives C, B, A, returned reversed as A, B, C.
    for (uint32_t room = target;; room = from[room])
    {
        path.push_back(m_nodeNames[room]);
        if (from[room] == room)
            break;
    }
    return Path(path.rbegin(), path.rend());
}

CHintMap::Path CHintMap::CalcPath(const std::string& start, const std::string& target) const
{
    if (start == target)
        return Path{start};
    // A target that names no node is never reached, so an empty path comes back.
    const uint32_t goal = PNode(target);
    std::vector<uint32_t> from;
    std::vector<uint32_t> order;
    if (!PSearch(start, goal, from, order))
        return Path();
    return PPathTo(from, goal);
}

CHintMap::PathTree CHintMap::CalcPathTree(const std::string& start) const
{
    PathTree tree;
    tree.m_map = this;
    tree.m_start = start;
    std::vector<uint32_t> order;
    // The result is not needed: a start without a section leaves m_from empty, which every
    // PathTree query checks.
    PSearch(start, kNoRoom, tree.m_from, order);
    // Rooms in the order met: each one's predecessor comes first.
    tree.m_cost.assign(m_nodeNames.size(), 0);
    tree.m_first.assign(m_nodeNames.size(), kNoRoom);
    // Each room comes after its predecessor in order, so that one's cost and first step are
    // already set. For A to B to C weighing 1, 2 and 3, costs are 1, 3 and 6, and the first steps
    // are A, B and B.
    for (const uint32_t room : order)
    {
        const uint32_t from = tree.m_from[room];
        tree.m_cost[room] = (from == room ? 0 : tree.m_cost[from]) + m_weights[room];
        tree.m_first[room] = (from == room || tree.m_from[from] == from) ? room : tree.m_first[from];
    }
    return tree;
}

CHintMap::Path CHintMap::PathTree::PathTo(const std::string& target) const
{
    if (target == m_start)
        return Path{target};
    const uint32_t room = m_map->PNode(target);
    if (room == kNoRoom || m_from.empty() || m_from[room] == kNoRoom)
        return Path();
    return m_map->PPathTo(m_from, room);
}

CHintMap::Path CHintMap::PathTree::FirstStepTo(const std::string& target) const
{
    if (target == m_start)
        return Path{target};
    const uint32_t room = m_map->PNode(target);
    if (room == kNoRoom || m_from.empty() || m_from[room] == kNoRoom)
        return Path();
    const uint32_t first = m_first[room];
    if (m_from[first] == first)
        return Path{m_map->m_nodeNames[first]};
    // First is a child of the start here, so the path is the start, then that first step.
    return Path{m_map->m_nodeNames[m_from[first]], m_map->m_nodeNames[first]};
}

bool CHintMap::PathTree::Reaches(const std::string& target) const
{
    if (target == m_start)
        return true;
    const uint32_t room = m_map->PNode(target);
    return room != kNoRoom && !m_from.empty() && m_from[room] != kNoRoom;
}

int32_t CHintMap::PathTree::CostTo(const std::string& target) const
{
    // The start costs its own weight, the same value m_cost holds for it.
    if (target == m_start)
        return m_map->GetPathCost(Path{target});
    const uint32_t room = m_map->PNode(target);
    // An unreached room costs 0.
    if (room == kNoRoom || m_from.empty() || m_from[room] == kNoRoom)
        return 0;
    return m_cost[room];
}

int32_t CHintMap::GetPathCost(const Path& path) const
{
    int32_t cost = 0;
    for (const std::string& room : path)
    {
        const Location* const location = FindLocation(room);
        // Sums every room's weight, the first included; an empty path costs 0.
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
    const uint32_t node = PNode(room);
    // Names met only as neighbours are numbered after the locations, so the bound turns them away
    // too.
    return node < m_locations.size() ? &m_locations[node] : nullptr;
}

Location& CHintMap::PFindOrAdd(const std::string& room)
{
    // A repeated section finds its first location and merges into it; only a new name grows both
    // vectors, keeping node numbers equal to location positions. Load calls this only after Clear
    // and before PBuildGraph, while the names hold locations alone.
    const uint32_t next = static_cast<uint32_t>(m_locations.size());
    const uint32_t node =
        m_nodeIndex.Insert(room, next, [this](const uint32_t at) -> const std::string& { return m_nodeNames[at]; });
    if (node == next)
    {
        m_locations.emplace_back(room);
        m_nodeNames.push_back(room);
    }
    return m_locations[node];
}
