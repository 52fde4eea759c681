#pragma once

#include "engine/core/aSingleton.h"
#include "engine/core/fs/aPath.h"

#include <map>
#include <set>
#include <string>

namespace qe
{

// Where each room's folder is: "gamedata:_Locations/<category>/<room>". Room
// names are unique across categories, so the rest of the game names rooms alone
// and asks here for the folder. The room manager owns the map and rescans it at
// each chapter start, so folders added between chapters are found.
class CRoomResourcesMap : public vorn::aSingleton<CRoomResourcesMap>
{
public:
    // Empties the map and scans the category folders; true when a room was found.
    bool ReadDiskRoomsMap();
    // The room's folder, or an empty path; matching ignores case. Scans first
    // while the map is empty.
    vorn::aFileSystem::aPath GetRoomResDir(const std::string& room);
    bool IsRoomExists(const std::string& room) const;
    // The first category, by name, holding the room exactly as its folder spells
    // it; "" when none does.
    std::string GetRoomCategory(const std::string& room) const;
    // Whether some room of the data has an object of the name (as its
    // "layouts.list" and "objects.ini" name them): a name no room has is a
    // script's mistake. The rooms' files are read at the first question.
    bool IsObjectOfSomeRoom(const std::string& name);

private:
    // Lower-cased room name -> its folder.
    std::map<std::string, vorn::aFileSystem::aPath> m_roomDirs;
    // Category -> its rooms as their folders spell them.
    std::map<std::string, std::set<std::string>> m_categories;
    std::set<std::string> m_objectNames;
    bool m_objectsRead = false;
};

} // namespace qe
