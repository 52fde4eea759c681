#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

// One room of the hint map: its kind and, per neighbour it leads to, the
// logic items of this room that take the player there. Links are one-way.
class Location
{
public:
    enum Type : int32_t
    {
        TYPE_LOC = 0,
        TYPE_CLOSE = 1,
    };
    using PortList = std::vector<std::string>;
    // Neighbour room -> ports, neighbours in byte-wise ascending order.
    using PortMap = std::map<std::string, PortList>;

    Location() = default;
    explicit Location(const std::string& roomName) : name(roomName) {}

    // What passing through this room costs a path: 10 a room, 5 a close-up.
    int32_t GetWeight() const;
    // The ports towards a neighbour; empty (and logged) for a neighbour listed
    // without ports, empty silently for a room that is no neighbour.
    const PortList& GetMovePort(const std::string& neighbour) const;
    // True when the neighbour is missing or has no ports; no log line.
    bool HasNoMovePort(const std::string& neighbour) const;

    std::string name;
    int32_t type = TYPE_LOC;
    PortMap ports;
};
