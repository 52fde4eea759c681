#pragma once

#include "engine/core/SeededIndex.h"
#include "engine/core/fs/aPath.h"
#include "game/app/ArrowData.h"

#include <map>
#include <string>
#include <vector>

class HintRoomList;

// The arrow placements of "Arrows.ini": per room, its entries in file order,
// each port once.
class CHintArrowData
{
public:
    using EntryList = std::vector<ArrowData>;
    using RoomMap = std::map<std::string, EntryList>;

    CHintArrowData() = default;
    // Copies find their entries in their own rooms.
    CHintArrowData(const CHintArrowData& other);
    CHintArrowData& operator=(const CHintArrowData& other);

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
    // Each entry's room and position in that room's entries; the index finds
    // them by room and port (seeded: the ports are key names of the file).
    struct Place
    {
        const RoomMap::value_type* room;
        uint32_t position;
    };
    static uint64_t PHash(const std::string& room, const std::string& port);
    bool PIs(uint32_t place, const std::string& room, const std::string& port) const;
    std::vector<Place> m_places;
    vorn::SeededIndex m_index;
};
