#pragma once

#include <cctype>
#include <string>

// The items each puzzle room class needs the player to press: one that takes no
// press (made unclickable, under a clickable item drawn after it, or outside the
// room) leaves the puzzle with no move that starts, so it cannot be won. The
// chapter checker names each; a class that answers presses on new items adds
// its line. Patterns as the puzzles' item names: "#" a number, "*" any ending.
struct PuzzlePressNeed
{
    const char* roomClass;
    const char* items;
    // True: any one of the items taking a press is enough.
    bool anyOne;
    const char* what;
    // Items whose presses go to the same move, so they hide nothing of it.
    const char* sameMove = "";
};

inline constexpr PuzzlePressNeed kPuzzlePresses[] = {
    {"HutCabinetMG", "FIGURE_*", false, "the player drags the figure by pressing on it"},
    {"Slingshot", "SLINGSHOT_CENTER|SLINGSHOT_STONE", true,
     "the pull starts with a press on the pouch or the stone"},
    {"TavernBoxMG", "BUTTON", false, "a click on the button turns the reels"},
    {"ChapelDoorMG", "C#", false, "the player turns the ring by pressing on it", "GEM#|GEM#_SHADOW"},
};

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
