#pragma once

#include "engine/core/fs/aPath.h"

#include <set>
#include <string>
#include <unordered_map>
#include <unordered_set>

// The chapter's rooms as the hint files may name them: a sorted set read from
// the chapter's "_rooms.list", with an index that answers the case-blind
// check in one lookup instead of a walk of the list.
class HintRoomList
{
public:
    using RoomSet = std::set<std::string>;

    // Empties the list, then adds every line of "_rooms.list" in the chapter
    // folder that is not empty and does not begin with ';'. False when the file
    // cannot be read; the list then stays empty.
    bool Load(const vorn::aFileSystem::aPath& chapterFolder);
    void Clear();
    void Add(const std::string& room);

    bool Contains(const std::string& room) const { return m_exact.count(room) != 0; }
    // True when the name is listed exactly or, failing that, equals a listed
    // name ignoring ASCII case; the name is then rewritten to the first such
    // entry in ascending order.
    bool Check(std::string& room) const;

    const RoomSet& GetRooms() const { return m_rooms; }
    bool IsEmpty() const { return m_rooms.empty(); }

private:
    RoomSet m_rooms;
    // The hint files ask for every room they name: hashed lookups answer
    // without walking the sorted set, and the case is folded once a name.
    std::unordered_set<std::string> m_exact;
    // Name in lower case -> the smallest listed spelling that folds to it.
    std::unordered_map<std::string, std::string> m_folded;
};
