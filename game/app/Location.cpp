/*
 * Gives a hint-map room its path weight by type, and looks up the port items leading to a
 * neighbour.
 */
#include "game/app/Location.h"

#include "engine/core/ILog.h"

namespace
{
// A lasting empty list, so GetMovePort can return a reference for an unknown neighbour.
const Location::PortList kNoPorts;
}

int32_t Location::GetWeight() const
{
    switch (type)
    {
    case TYPE_LOC:
        return 10;
    case TYPE_CLOSE:
        return 5;
    default:
        return 0;
    }
}

const Location::PortList& Location::GetMovePort(const std::string& neighbour) const
{
    const auto found = ports.find(neighbour);
    if (found == ports.end())
        return kNoPorts;
    if (found->second.empty())
        vorn::LogLine("Location::GetMovePort(). Empty room ports in room: " + name + " -> " + neighbour);
    return found->second;
}

bool Location::HasNoMovePort(const std::string& neighbour) const
{
    const auto found = ports.find(neighbour);
    return found == ports.end() || found->second.empty();
}
