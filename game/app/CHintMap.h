#pragma once

#include "engine/core/SeededIndex.h"
#include "engine/core/fs/aPath.h"
#include "game/app/Location.h"

#include <cstdint>
#include <string>
#include <vector>

class HintRoomList;

// The chapter's room graph read from "Map.ini": one Location per room, in
// order of first appearance, found by exact name through an index.
class CHintMap
{
public:
    using LocationList = std::vector<Location>;
    using Path = std::vector<std::string>;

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

    // The rooms from start to target, both included: the fewest rooms, and
    // among those the first met when every room tries its neighbours in name
    // order; empty when the target cannot be reached. Each room is expanded
    // once, so the search is linear in the links. Rooms reached without a
    // Location are logged and lead nowhere.
    Path CalcPath(const std::string& start, const std::string& target) const;

    // One search from start to every room: the path CalcPath would give to
    // each and its cost (0 for a room that cannot be reached).
    class PathTree
    {
    public:
        Path PathTo(const std::string& target) const;
        // Whether PathTo(target) is a path, without making it.
        bool Reaches(const std::string& target) const;
        // The first two rooms of PathTo(target) (all of it when shorter),
        // without walking the rest.
        Path FirstStepTo(const std::string& target) const;
        int32_t CostTo(const std::string& target) const;

    private:
        friend class CHintMap;
        const CHintMap* m_map = nullptr;
        std::string m_start;
        // Per room, the room it was entered from (itself for the start); empty
        // when the start leads nowhere.
        std::vector<uint32_t> m_from;
        std::vector<int32_t> m_cost;
        // Per reached room, the room after the start on its path.
        std::vector<uint32_t> m_first;
    };
    PathTree CalcPathTree(const std::string& start) const;
    // The sum of the rooms' weights; a room without a Location weighs as a full
    // room. The empty path costs 0.
    int32_t GetPathCost(const Path& path) const;

private:
    static constexpr uint32_t kNoRoom = UINT32_MAX;

    Location& PFindOrAdd(const std::string& room);
    void PBuildGraph();
    uint32_t PNode(const std::string& room) const;
    // Breadth-first from start until goal is entered (true) or every
    // reachable room is; from: each entered room's predecessor, order: the
    // rooms in the order entered.
    bool PSearch(const std::string& start, uint32_t goal, std::vector<uint32_t>& from,
                 std::vector<uint32_t>& order) const;
    Path PPathTo(const std::vector<uint32_t>& from, uint32_t target) const;

    LocationList m_locations;
    // The graph as numbers: rooms 0 .. size - 1 are the locations in list
    // order, then come the neighbours that have no section. Room r's
    // neighbours, in name order, are m_links[m_firstLink[r] .. m_firstLink[r + 1]).
    // The index, over m_nodeNames, also finds the locations while the file
    // is read.
    vorn::SeededIndex m_nodeIndex;
    std::vector<std::string> m_nodeNames;
    std::vector<uint32_t> m_firstLink;
    std::vector<uint32_t> m_links;
    std::vector<int32_t> m_weights;
};
