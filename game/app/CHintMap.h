#pragma once

#include "engine/core/fs/aPath.h"
#include "game/app/Location.h"

#include <map>
#include <string>
#include <vector>

class HintRoomList;

// The chapter's room graph read from "Map.ini": one Location per room, in
// order of first appearance, found by exact name through an index.
class CHintMap
{
public:
    using LocationList = std::vector<Location>;

    // Replaces the locations with those of "Map.ini" in the hints folder.
    // Rooms and neighbours must pass the room list's check; rejected names are
    // logged and skipped. False only when the file cannot be read.
    bool Load(const vorn::aFileSystem::aPath& hintsFolder, const HintRoomList& rooms);
    void Clear();

    // The location of that exact name; null and a log line when none.
    const Location* GetLocation(const std::string& room) const;
    // The same without the log line.
    const Location* FindLocation(const std::string& room) const;
    const LocationList& GetLocations() const { return m_locations; }

private:
    Location& PFindOrAdd(const std::string& room);

    LocationList m_locations;
    std::map<std::string, size_t> m_index;
};
