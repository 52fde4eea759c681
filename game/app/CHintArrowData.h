#pragma once

#include "engine/core/SeededHash.h"
#include "engine/core/fs/aPath.h"
#include "game/app/ArrowData.h"

#include <map>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

class HintRoomList;

// The arrow placements of "Arrows.ini": per room, its entries in file order,
// each port once.
class CHintArrowData
{
public:
    using EntryList = std::vector<ArrowData>;
    using RoomMap = std::map<std::string, EntryList>;

    // Replaces the data with that of "Arrows.ini" in the hints folder. Rooms
    // must be listed exactly; a rejected room or a repeated port is logged and
    // skipped. False only when the file cannot be read.
    bool Load(const vorn::aFileSystem::aPath& hintsFolder, const HintRoomList& rooms);
    void Clear();

    // The entry of that room and port, both matched exactly; null when none.
    const ArrowData* Find(const std::string& room, const std::string& port) const;
    const RoomMap& GetRooms() const { return m_rooms; }
    // The file last read, as the log names it ("/" between folders).
    const std::string& GetFile() const { return m_file; }

private:
    std::string m_file;
    RoomMap m_rooms;
    struct PairHash
    {
        size_t operator()(const std::pair<std::string, std::string>& key) const
        {
            // Seeded: the ports are key names of the file.
            const size_t room = vorn::SeededHash()(key.first);
            return room ^ (vorn::SeededHash()(key.second) + 0x9e3779b9u + (room << 6) + (room >> 2));
        }
    };
    // (room, port) -> position in that room's entries.
    std::unordered_map<std::pair<std::string, std::string>, size_t, PairHash> m_index;
};
