#pragma once

#include "game/minigames/CTowerMazeMG.h"

#include "engine/core/TextUtils.h"
#include "engine/core/fs/aOptionsFile.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <functional>
#include <limits>
#include <map>
#include <set>
#include <string>
#include <vector>

// The items each puzzle room class needs the player to press: one that takes no
// press (made unclickable, under a clickable item drawn after it, or outside the
// room) leaves the puzzle with no move that starts, so it cannot be won. The
// chapter checker names each; a class that answers presses on new items adds
// its line. Patterns as the puzzles' item names: "#" a number, "*" any ending.
// Items the room's own file names (PuzzleNamedPresses) and copies of a pressed
// item the puzzle makes as it opens (PuzzleCopies) need a press as well.
struct PuzzlePressNeed
{
    const char* roomClass;
    const char* items;
    // True: any one of the items taking a press is enough.
    bool anyOne;
    const char* what;
    // Items that hide nothing of them: their presses go to the same move, or the
    // puzzle places them itself wherever the room's files put them.
    const char* sameMove = "";
};

inline constexpr PuzzlePressNeed kPuzzlePresses[] = {
    {"HutCabinetMG", "FIGURE_*", false, "the player drags the figure by pressing on it"},
    {"Slingshot", "SLINGSHOT_CENTER|SLINGSHOT_STONE", true,
     "the pull starts with a press on the pouch or the stone"},
    {"TavernBoxMG", "BUTTON", false, "a click on the button turns the reels"},
    {"ChapelDoorMG", "C#", false, "the player turns the ring by pressing on it", "GEM#|GEM#_SHADOW"},
    // The stones are named by [Links] alone.
    {"TowerMazeMG", "", false, "the man runs onto a stone only when the player presses it", "MAN_RUN_#"},
};

// The smallest speed written with two decimals that a puzzle takes as no slower than slowest:
// it reads the number as a float and compares it in a wider type, so 1.10 passes for 1.1,
// but 50.10 (a float a little under 50.1) does not. Past 10^13 hundredths, the least float no slower.
inline double PuzzleSpeedFloor(const double slowest)
{
    const double hundredths = slowest * 100.0;
    if (!(std::fabs(hundredths) < 1e13))
    {
        // Every float here is whole: the least one no slower, written as it is.
        float least = float(slowest);
        while (std::isfinite(least) && double(least) < slowest)
            least = std::nextafter(least, std::numeric_limits<float>::infinity());
        return std::isfinite(least) ? double(least) : std::ceil(hundredths) / 100.0;
    }
    double k = std::floor(hundredths) - 1.0;
    while (double(float(k / 100.0)) < slowest)
        k += 1.0;
    // Past a float's step of a hundredth, lower hundredths may read as the same float.
    while (double(float((k - 1.0) / 100.0)) >= slowest)
        k -= 1.0;
    return k / 100.0;
}

// The floor as a log line or a finding writes it: "1.10".
inline std::string PuzzleSpeedFloorText(const double slowest)
{
    char text[48];
    std::snprintf(text, sizeof text, "%.2f", PuzzleSpeedFloor(slowest));
    return text;
}

// Whether an item's name is one a pattern of the table stands for.
inline bool PuzzleItemNameMatches(const std::string& name, const std::string& pattern)
{
    size_t at = 0;
    for (size_t i = 0; i < pattern.size(); ++i)
    {
        if (pattern[i] == '*')
            return at < name.size();
        if (pattern[i] == '#')
        {
            const size_t from = at;
            while (at < name.size() && std::isdigit(static_cast<unsigned char>(name[at])))
                ++at;
            if (at == from)
                return false;
            continue;
        }
        if (at >= name.size() || name[at] != pattern[i])
            return false;
        ++at;
    }
    return at == name.size();
}

// The reels' distance apart in a room of that width ("Space" is given on a frame 2048
// wide); false when the last reel would lie beyond a float's reach.
inline bool TavernReelSpace(const float space, const float roomWidth, float& scaled)
{
    constexpr int kReels = 5;
    const double wide = double(roomWidth) * double(space) / 2048.0;
    if (!std::isfinite(wide) || std::fabs(wide * (kReels - 1)) > double(std::numeric_limits<float>::max()))
        return false;
    scaled = float(wide);
    return true;
}

// A copy a puzzle makes of one of its items as it opens: named the item's name and the
// suffix, drawn just after the item (a later copy before an earlier one), shiftX further across.
struct PuzzleCopy
{
    std::string item;
    std::string suffix;
    float shiftX;
};

// The copies a puzzle room makes as it opens, in the order made: the tavern box copies
// its first reel, button too, for reels 2-5, each the reels' space further across.
inline std::vector<PuzzleCopy> PuzzleCopies(const vorn::aFileSystem::aOptionsFile& roomIni, const float roomWidth)
{
    std::vector<PuzzleCopy> copies;
    vorn::aFileSystem::aOptionsFile ini(roomIni);
    if (!ini.SetSection("Room") || ini.GetKeyDefault("Class", "") != "TavernBoxMG")
        return copies;
    float space = 208.0f;
    if (ini.SetSection("Main") && std::isfinite(ini.GetFloat("Space", 208.0f)))
        space = ini.GetFloat("Space", 208.0f);
    float scaled = 0.0f;
    if (!TavernReelSpace(space, roomWidth, scaled))
        TavernReelSpace(208.0f, roomWidth, scaled);
    static const char* const kReelItems[] = {"REEL_BACK", "SYM1",        "SYM2",       "SYM3",  "SYM4",
                                             "SYM5",      "REEL_SHADOW", "REEL_LIGHT", "BUTTON"};
    for (int reel = 1; reel < 5; ++reel)
        for (const char* const item : kReelItems)
            copies.push_back({item, std::to_string(reel), float(reel) * scaled});
    return copies;
}

// The items a puzzle needs pressed that its room.ini names: the maze's stones, each a
// line of [Links] or a name a line leads to, in capitals as the maze looks them up. The
// man stands on the first line's stone as the maze opens: no way needs a press on it.
inline std::vector<std::string> PuzzleNamedPresses(const vorn::aFileSystem::aOptionsFile& roomIni)
{
    std::vector<std::string> stones;
    vorn::aFileSystem::aOptionsFile ini(roomIni);
    if (!ini.SetSection("Room") || !vorn::EqualNoCase(ini.GetKeyDefault("Class", ""), "TowerMazeMG"))
        return stones;
    for (const vorn::aFileSystem::aOptionsFile::Section& section : roomIni.GetSections())
    {
        if (vorn::ToUpper(section.GetName()) != "LINKS")
            continue;
        if (section.GetKeys().empty())
            break;
        const std::string start = vorn::ToUpper(section.GetKeys().front().name);
        std::set<std::string> seen{start};
        for (const vorn::aFileSystem::aOptionsFile::Key& key : section.GetKeys())
        {
            std::vector<std::string> names{key.name};
            vorn::SplitString(key.value, names, ", ");
            for (const std::string& name : names)
                if (!name.empty() && seen.insert(vorn::ToUpper(name)).second)
                    stones.push_back(vorn::ToUpper(name));
        }
        break;
    }
    return stones;
}

// The maze's stones the man can reach from the first (index 0), ways[stone] being the
// stones a run from it leads to, never onto a stone barred says no to. The game's
// check of the goal and the search for stones in the goal's way both walk with it.
inline std::vector<bool> PuzzleMazeReach(const std::vector<std::vector<size_t>>& ways,
                                         const std::function<bool(size_t)>& barred)
{
    std::vector<bool> reached(ways.size(), false);
    if (ways.empty())
        return reached;
    std::vector<size_t> next{0};
    reached[0] = true;
    while (!next.empty())
    {
        const size_t stone = next.back();
        next.pop_back();
        for (const size_t to : ways[stone])
            if (to < reached.size() && !reached[to] && !barred(to))
            {
                reached[to] = true;
                next.push_back(to);
            }
    }
    return reached;
}

// Of the maze's stones that take no press, those that leave the goal out of reach: none
// while a way of [Links] leads from the start to the goal over stones that take a press
// (a side stone the goal does not need is no loss), nor when no way leads there at all
// (that is told on its own); else the ones next to where the man can still go. Stones
// in the order the maze makes them: the lines first, then each stone linked to without
// a line of its own, the last one the goal.
inline std::vector<std::string> PuzzleMazeStonesInTheWay(const vorn::aFileSystem::aOptionsFile& roomIni,
                                                        const std::function<bool(const std::string&)>& noPress)
{
    std::vector<std::string> inTheWay;
    // Every name a stone, as the maze lays them out when each is an item.
    const MazeLinks read = ReadMazeLinks(roomIni, [](const std::string&) { return true; });
    if (read.stones.empty())
        return inTheWay;
    std::vector<std::string> stones;
    for (const MazeLinks::Stone& stone : read.stones)
        stones.push_back(stone.name);
    const std::vector<std::vector<size_t>> ways = MazeWays(read);
    // The stones the man can reach: over every stone, and over those that take a press.
    const auto reach = [&](const bool pressedOnly)
    { return PuzzleMazeReach(ways, [&](const size_t to) { return pressedOnly && noPress(stones[to]); }); };
    const std::vector<bool> anyWay = reach(false);
    const std::vector<bool> pressedWay = reach(true);
    if (!anyWay.back() || pressedWay.back())
        return inTheWay;
    std::set<size_t> named;
    for (size_t stone = 0; stone < stones.size(); ++stone)
        if (pressedWay[stone])
            for (const size_t to : ways[stone])
                if (!pressedWay[to] && named.insert(to).second)
                    inTheWay.push_back(stones[to]);
    return inTheWay;
}

// Keeps of the maze's stones that take no press (named by nameOf) only those in
// the way of the goal (see PuzzleMazeStonesInTheWay): the game and vorn-check
// each hold their own list of them.
template <typename Entry, typename NameOf>
void PuzzleKeepMazeStonesInTheWay(const vorn::aFileSystem::aOptionsFile& roomIni, std::vector<Entry>& noPress,
                                  NameOf nameOf)
{
    std::set<std::string> names;
    for (const Entry& entry : noPress)
        names.insert(vorn::ToUpper(nameOf(entry)));
    const std::vector<std::string> inTheWay = PuzzleMazeStonesInTheWay(
        roomIni, [&names](const std::string& stone) { return names.count(stone) != 0; });
    const std::set<std::string> lost(inTheWay.begin(), inTheWay.end());
    noPress.erase(std::remove_if(noPress.begin(), noPress.end(),
                                 [&](const Entry& entry) { return lost.count(vorn::ToUpper(nameOf(entry))) == 0; }),
                  noPress.end());
}
