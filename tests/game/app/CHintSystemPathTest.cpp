/*
 * Checks CHintMap's path search against a plain breadth-first enumeration. CalcPath returns the
 * path with the fewest rooms, ties going to the neighbour whose name sorts first, and GetPathCost
 * sums a weight per room. CalcPathTree builds one tree from a start, whose PathTo, CostTo, Reaches
 * and FirstStepTo must agree with CalcPath. A room weighs 10, or 5 when its section says
 * Type=close; a room without a section weighs 10 but leads nowhere. Fixed cases, log checks, a
 * dense map with an unreachable room and random small maps cover the search.
 */
#include "game/app/CHintMap.h"

#include "tests/game/app/HintFilesFixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <deque>
#include <random>
#include <string>
#include <vector>

namespace
{

using Path = CHintMap::Path;

class CHintSystemPathTest : public vorn::test::HintFilesFixture
{
protected:
    void LoadMap(const std::string& text)
    {
        WriteHint("Map.ini", text);
        ASSERT_TRUE(map.Load(Hints(), rooms));
    }

    // Every path in order of length, neighbours in name order, each path
    // keeping its own rooms out: the plain enumeration the search must match.
    Path Reference(const std::string& start, const std::string& target) const
    {
        // A start equal to the target is a one-room path, even when the room has no section.
        if (start == target)
            return Path{start};
        std::deque<Path> queue{Path{start}};
        while (!queue.empty())
        {
            // Breadth first: no path taken off the queue is longer than one behind it, so the
            // first path reaching the target has the fewest rooms.
            const Path path = queue.front();
            queue.pop_front();
            // A room without a section has no ways out and ends this path.
            const Location* const location = map.FindLocation(path.back());
            if (location == nullptr)
                continue;
            for (const auto& port : location->ports)
            {
                // Only rooms on this path are excluded, not rooms other paths visited, so the
                // enumeration grows quickly with the map and suits only small maps.
                if (std::find(path.begin(), path.end(), port.first) != path.end())
                    continue;
                Path longer = path;
                longer.push_back(port.first);
                // The target is checked when pushed rather than when popped; pushes follow pop
                // order, so this still yields the first shortest path.
                if (port.first == target)
                    return longer;
                queue.push_back(longer);
            }
        }
        // The queue ran dry without meeting the target: no path, returned empty.
        return Path();
    }

    CHintMap map;
};

} // namespace

TEST_F(CHintSystemPathTest, PathsAreTheFewestRoomsFirstMetInNameOrderWithTheirCosts)
{
    UseRooms({"A", "B", "Closet", "Garden", "Hall", "Tower", "Z"});
    LoadMap("[Hall]\nZ=z\nB=b\nA=a\nCloset=c\nGarden=g\n"
            "[A]\nTower=t\nB=b\n"
            "[B]\nTower=t\nHall=h\n"
            "[Z]\nTower=t\n"
            "[Tower]\nA=a\n"
            "[Closet]\nType=close\nHall=h\n");
    struct Case
    {
        const char* start;
        const char* target;
        Path path;
        int32_t cost;
    };
    // Cost sums the weights of every room on the path, start included: Closet to Tower is 5 + 10 +
    // 10 + 10 = 35, and an empty path costs 0.
    const Case cases[] = {
        {"Hall", "Hall", {"Hall"}, 10},
        {"Closet", "Closet", {"Closet"}, 5},
        // A room without a section weighs as a full room.
        {"Garden", "Garden", {"Garden"}, 10},
        {"Hall", "Garden", {"Hall", "Garden"}, 20},
        // Ties go to the neighbour whose name sorts first, whatever the file order.
        {"Hall", "Tower", {"Hall", "A", "Tower"}, 30},
        {"Hall", "Closet", {"Hall", "Closet"}, 15},
        {"Closet", "Tower", {"Closet", "Hall", "A", "Tower"}, 35},
        // Around a cycle.
        {"Tower", "Hall", {"Tower", "A", "B", "Hall"}, 40},
        // Links are one-way: nothing leads from the garden, nothing into Z but the hall.
        {"Garden", "Hall", {}, 0},
        {"Tower", "Z", {"Tower", "A", "B", "Hall", "Z"}, 50},
        {"Hall", "Nowhere", {}, 0},
        {"Nowhere", "Hall", {}, 0},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(std::string(c.start) + " -> " + c.target);
        // Each case checks the direct search, its cost, the reference enumeration and the tree
        // grown from the same start.
        const Path path = map.CalcPath(c.start, c.target);
        EXPECT_EQ(path, c.path);
        EXPECT_EQ(map.GetPathCost(path), c.cost);
        EXPECT_EQ(path, Reference(c.start, c.target));
        const CHintMap::PathTree tree = map.CalcPathTree(c.start);
        EXPECT_EQ(tree.PathTo(c.target), c.path);
        EXPECT_EQ(tree.CostTo(c.target), c.cost);
    }
}

TEST_F(CHintSystemPathTest, RoomsWithoutASectionAreLoggedOncePerSearchAndLeadNowhere)
{
    UseRooms({"Hall", "Garden", "Tower", "A", "B"});
    // Garden is reached along two ways but has no section of its own.
    LoadMap("[Hall]\nA=a\nB=b\n[A]\nGarden=g\n[B]\nGarden=g\n[Tower]\nHall=h\n");
    log.Clear();
    // Nothing leads into Tower, so the search ends empty; Garden is met through both A and B, yet
    // it is logged only once.
    EXPECT_EQ(map.CalcPath("Hall", "Tower"), Path());
    EXPECT_EQ(CountLines("CHintMap::CalcPath(). Room port not find: Garden"), 1u);
    EXPECT_EQ(CountLines("CHintMap::GetLocation(). Room not find: Garden"), 1u);

    log.Clear();
    // The tree search logs Garden once too, and an unreachable target costs 0.
    EXPECT_EQ(map.CalcPathTree("Hall").CostTo("Tower"), 0);
    EXPECT_EQ(CountLines("CHintMap::CalcPath(). Room port not find: Garden"), 1u);

    log.Clear();
    // Starting in a room without a section also logs it and finds nothing.
    EXPECT_EQ(map.CalcPath("Garden", "Hall"), Path());
    EXPECT_EQ(CountLines("CHintMap::CalcPath(). Room port not find: Garden"), 1u);
}

TEST_F(CHintSystemPathTest, AnUnreachableTargetAmongRoomsLinkedAllToAllEndsAtOnce)
{
    std::vector<std::string> names;
    for (int i = 0; i < 20; ++i)
        names.push_back("R" + std::to_string(100 + i));
    names.push_back("Island");
    UseRooms(names);
    // Twenty rooms, each linked to the other nineteen; Island leads out to R100 but nothing leads
    // in. Reference is not called here, because its path-by-path enumeration of rooms linked all
    // to all grows factorially.
    std::string text;
    for (int i = 0; i < 20; ++i)
    {
        text += "[" + names[i] + "]\n";
        for (int k = 0; k < 20; ++k)
            if (k != i)
                text += names[k] + "=door" + std::to_string(k) + "\n";
    }
    LoadMap(text + "[Island]\nR100=boat\n");
    EXPECT_EQ(map.CalcPath("R100", "Island"), Path());
    // R100 links to every other room, so Island, R100, R119 is the shortest way.
    EXPECT_EQ(map.CalcPath("Island", "R119"), (Path{"Island", "R100", "R119"}));
}

TEST_F(CHintSystemPathTest, RandomSmallMapsGiveTheEnumerationsPath)
{
    // A fixed seed makes the 300 rounds the same on every run.
    std::mt19937 random(27);
    std::vector<std::string> names;
    for (const char* name : {"Attic", "Barn", "Cellar", "Dock", "East", "Forge", "Gate", "Hall"})
        names.push_back(name);
    UseRooms(names);
    for (int round = 0; round < 300; ++round)
    {
        SCOPED_TRACE(round);
        // From 2 to 8 rooms, each link present with a chance of 15 to 64 percent; a room may link
        // to itself, which Reference skips because that room is already on the path.
        const size_t count = 2 + random() % 7;
        const unsigned density = 15 + random() % 50;
        std::string text;
        for (size_t i = 0; i < count; ++i)
        {
            // Now and then a room only others lead to.
            if (random() % 8 == 0)
                continue;
            text += "[" + names[i] + "]\n";
            if (random() % 3 == 0)
                text += "Type=close\n";
            for (size_t k = 0; k < count; ++k)
                if (random() % 100 < density)
                    text += names[k] + "=p" + std::to_string(k) + "\n";
        }
        LoadMap(text);
        for (size_t s = 0; s < count; ++s)
        {
            const CHintMap::PathTree tree = map.CalcPathTree(names[s]);
            for (size_t t = 0; t < count; ++t)
            {
                const Path expected = Reference(names[s], names[t]);
                const Path path = map.CalcPath(names[s], names[t]);
                ASSERT_EQ(path, expected) << names[s] << " -> " << names[t] << "\n" << text;
                // The cost is recomputed independently: 10 for a room without a section or not of
                // type close, 5 for close.
                int32_t cost = 0;
                for (const std::string& room : expected)
                {
                    const Location* const location = map.FindLocation(room);
                    cost += location == nullptr ? 10 : location->type == Location::TYPE_CLOSE ? 5 : 10;
                }
                ASSERT_EQ(map.GetPathCost(path), cost);
                ASSERT_EQ(tree.PathTo(names[t]), expected);
                ASSERT_EQ(tree.CostTo(names[t]), cost);
                ASSERT_EQ(tree.Reaches(names[t]), !expected.empty());
                // FirstStepTo gives the path's first two rooms, or the whole path when it is
                // shorter: one room when start equals target, none when the target is unreachable.
                ASSERT_EQ(tree.FirstStepTo(names[t]),
                          Path(expected.begin(), expected.begin() + std::min<std::ptrdiff_t>(2, expected.size())));
            }
        }
    }
}

TEST_F(CHintSystemPathTest, ACopiedMapSearchesOnItsOwn)
{
    UseRooms({"Hall", "Tower"});
    LoadMap("[Hall]\nTower=stair\n");
    // The copy must keep its own locations: after Clear the source finds no path, while the copy
    // still answers Hall, Tower.
    CHintMap copy(map);
    map.Clear();
    EXPECT_EQ(map.CalcPath("Hall", "Tower"), Path());
    EXPECT_EQ(copy.CalcPath("Hall", "Tower"), (Path{"Hall", "Tower"}));
}
