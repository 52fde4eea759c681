#pragma once

#include "engine/core/aMemoryAccount.h"
#include "engine/core/fs/aPath.h"

#include <cstdint>
#include <set>
#include <string>
#include <vector>

// The chapter's rooms as the hint files may name them: a sorted set read from
// the chapter's "_rooms.list", with an index that answers the case-blind
// check in one lookup instead of a walk of the list.
class HintRoomList
{
public:
    using RoomSet = std::set<std::string>;

    HintRoomList() = default;
    // A copy is charged as much again first; one the account cannot hold is empty.
    HintRoomList(const HintRoomList& other);
    HintRoomList& operator=(const HintRoomList& other);

    // Empties the list, then adds every line of "_rooms.list" in the chapter
    // folder that is not empty and does not begin with ';'. False when the file
    // cannot be read or its names pass the memory account (logged, naming the
    // file); the list then stays empty.
    bool Load(const vorn::aFileSystem::aPath& chapterFolder);
    void Clear();
    void Add(const std::string& room);

    bool Contains(const std::string& room) const { return PFind(m_exact, room, false) != kNone; }
    // True when the name is listed exactly or, failing that, equals a listed
    // name ignoring ASCII case; the name is then rewritten to the first such
    // entry in ascending order.
    bool Check(std::string& room) const;

    const RoomSet& GetRooms() const { return m_rooms; }
    bool IsEmpty() const { return m_rooms.empty(); }

private:
    static constexpr uint32_t kNone = UINT32_MAX;

    // Open addressing over m_names: the hint files ask for every room they
    // name, and a table of nodes spread over the heap cost a memory stall or
    // more for each question. Keyed by a hash a file cannot aim at.
    struct Table
    {
        std::vector<uint32_t> slots; // index into m_names, kNone when empty
        std::vector<uint64_t> hashes;
        size_t count = 0;
    };
    // The slot holding name (ASCII case ignored when folded), or the empty
    // slot where it would go.
    size_t PSlot(const Table& table, const std::string& name, uint64_t hash, bool folded) const;
    uint32_t PFind(const Table& table, const std::string& name, bool folded) const;
    void PInsert(Table& table, size_t slot, uint64_t hash, uint32_t name);
    void PGrow(Table& table, bool folded);

    RoomSet m_rooms;
    // Every listed name, in the order added.
    std::vector<std::string> m_names;
    // Exact names.
    Table m_exact;
    // One entry a name in lower case: the smallest listed spelling that folds to it.
    Table m_folded;
    // What the names, the set and the tables hold, against the memory account.
    vorn::aMemoryCharge m_charge;
};
