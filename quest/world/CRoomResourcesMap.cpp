/*
 * Builds the room lookup from the folders under the locations root: one level of category folders,
 * each holding room folders, keyed by the lower-cased room name. ReadDiskRoomsMap fills the folder
 * map and the category sets. GetRoomResDir and IsObjectOfSomeRoom scan on demand while the folder
 * map is empty. IsObjectOfSomeRoom also reads each room's "layouts.list" and "objects.ini" once,
 * through BuildRoomDescription, to gather object names. IsRoomExists and GetRoomCategory only read
 * what the last scan left.
 */
#include "quest/world/CRoomResourcesMap.h"

#include "engine/core/ILog.h"
#include "engine/core/TextUtils.h"
#include "engine/core/fs/AnsiFile.h"
#include "engine/core/fs/aFileSystem.h"
#include "engine/core/fs/aOptionsFile.h"
#include "quest/objects/CVizObjectManager.h"

#include <map>
#include <vector>

namespace qe
{

namespace
{
constexpr const wchar_t* kLocations = L"gamedata:_Locations";
} // namespace

bool CRoomResourcesMap::ReadDiskRoomsMap()
{
    // The object names and their flag are cleared too, so the next IsObjectOfSomeRoom reads the
    // rooms' files again against the new folders.
    m_roomDirs.clear();
    m_categories.clear();
    m_objectNames.clear();
    m_objectsRead = false;
    std::vector<std::wstring> categories;
    vorn::aFileSystem::ListFolders(vorn::aFileSystem::aPath(kLocations), categories);
    // Every source (a loose folder, the archive) lists its own folders, and their
    // letter case may differ; names are found without regard to case, so folders
    // whose names differ only in case are one folder, under its first spelling.
    // Each spelling is still listed: on a disk that tells case apart, two
    // spellings are two folders, each with rooms of its own.
    std::map<std::string, std::string> categorySpelling; // lower-cased category -> first spelling
    std::map<std::string, std::string> roomCategory;     // lower-cased room -> lower-cased category
    for (const std::wstring& category : categories)
    {
        // Example: a loose folder lists "Town" and the archive lists "TOWN". Both give the key
        // "town", and emplace keeps "Town", so rooms from either go under m_categories["Town"].
        // categoryDir still uses this source's own spelling.
        const std::string categoryKey = vorn::ToLower(vorn::WStringToString(category));
        const std::string& categoryName =
            categorySpelling.emplace(categoryKey, vorn::WStringToString(category)).first->second;
        const vorn::aFileSystem::aPath categoryDir(std::wstring(kLocations) + L"/" + category);
        std::vector<std::wstring> rooms;
        vorn::aFileSystem::ListFolders(categoryDir, rooms);
        for (const std::wstring& room : rooms)
        {
            const std::string name = vorn::WStringToString(room);
            const std::string key = vorn::ToLower(name);
            const auto found = m_roomDirs.find(key);
            if (found != m_roomDirs.end())
            {
                // Same category key means the same folder reached through another source. Its
                // spelling joins the category's set, where an identical spelling is stored once,
                // but the folder path stays the first one found.
                if (roomCategory[key] == categoryKey)
                {
                    // The same folder seen through another source.
                    m_categories[categoryName].insert(name);
                    continue;
                }
                // Under a different category the first folder keeps the name, and this room is not
                // added to this category's set.
                vorn::LogLine("qe::CRoomResourcesMap::ReadDiskRoomsMap(). Error, room \"" + name +
                              "\" exists in several categories! Using \"" +
                              vorn::WStringToString(found->second.GetText()) + "\", not \"" +
                              vorn::WStringToString(categoryDir.Combine(room)) + "\".");
                continue;
            }
            m_roomDirs.emplace(key, vorn::aFileSystem::aPath(categoryDir.Combine(room)));
            roomCategory[key] = categoryKey;
            m_categories[categoryName].insert(name);
        }
    }
    // An empty scan leaves the map empty, so the next GetRoomResDir or IsObjectOfSomeRoom scans
    // again.
    return !m_roomDirs.empty();
}

vorn::aFileSystem::aPath CRoomResourcesMap::GetRoomResDir(const std::string& room)
{
    // When the scan finds no room at all, every later call scans the disk again.
    if (m_roomDirs.empty())
        ReadDiskRoomsMap();
    const auto found = m_roomDirs.find(vorn::ToLower(room));
    if (found != m_roomDirs.end())
        return found->second;
    vorn::LogLine("qe::CRoomResourcesMap::GetRoomResDir(). Not found resources for room: " + room);
    // Callers get an empty path on a miss and must check for it.
    return vorn::aFileSystem::aPath();
}

bool CRoomResourcesMap::IsObjectOfSomeRoom(const std::string& name)
{
    if (m_roomDirs.empty())
        ReadDiskRoomsMap();
    if (!m_objectsRead)
    {
        // The flag is set before reading, so a read that finds little is not retried until the
        // next ReadDiskRoomsMap.
        m_objectsRead = true;
        for (const auto& [room, folder] : m_roomDirs)
        {
            vorn::aFileSystem::AnsiFile layouts;
            std::vector<std::string> lines;
            const vorn::aFileSystem::aPath layoutsPath(folder.Combine(L"layouts.list"));
            // A missing or unloadable file is passed on as null rather than skipping the room, so
            // a description is built from whichever file is there.
            const bool hasLayouts =
                vorn::aFileSystem::FileExists(layoutsPath) && layouts.Load(layoutsPath, false);
            if (hasLayouts)
                lines.assign(layouts.GetLines().begin(), layouts.GetLines().end());
            vorn::aFileSystem::aOptionsFile objects;
            const vorn::aFileSystem::aPath objectsPath(folder.Combine(L"objects.ini"));
            const bool hasObjects = vorn::aFileSystem::FileExists(objectsPath) && objects.Load(objectsPath);
            vorn::aFileSystem::aOptionsFile description;
            BuildRoomDescription(hasLayouts ? &lines : nullptr, hasObjects ? &objects : nullptr, false, description);
            // Each section of the built description names one object. All rooms share one set, so
            // which room holds a name is not kept.
            for (const vorn::aFileSystem::aOptionsFile::Section& object : description.GetSections())
                m_objectNames.insert(object.GetName());
        }
    }
    // Matched exactly, letter case included, unlike room names.
    return m_objectNames.count(name) != 0;
}

bool CRoomResourcesMap::IsRoomExists(const std::string& room) const
{
    // No scan happens here, so before the first scan this is false for every room.
    return m_roomDirs.count(vorn::ToLower(room)) != 0;
}

std::string CRoomResourcesMap::GetRoomCategory(const std::string& room) const
{
    // Categories are visited in name order, and the room must match a folder's exact spelling:
    // "town_square" does not find "Town_Square".
    for (const auto& [category, rooms] : m_categories)
        if (rooms.count(room) != 0)
            return category;
    return std::string();
}

} // namespace qe
