#pragma once

#include "engine/core/aVector2.h"
#include "quest/objects/CLogicItemManager.h"

#include <cstdint>
#include <functional>
#include <set>
#include <string>
#include <vector>

// Whether an item the player must click or press takes a press, judged point by point by
// the game's own rule: the topmost clickable item under the mouse takes it. The game judges
// its real items as a room opens, vorn-check the items its data makes; both by this one rule.
enum class PressVerdict
{
    // Some point of it takes a press.
    Takes,
    // Each point where it is hit lies under something that takes the press there.
    Covered,
    // Hit nowhere (a picture not read).
    NotHit,
    // The tests ran out before an answer.
    NotJudged,
};

// The points x0..x1-1, y0..y1-1 of the item's area: hit(x, y) whether the item itself takes
// the press there when nothing lies over it, covered(x, y, tests) whether something drawn
// after it takes the press there instead. Each point costs one of tests, and covered spends
// what it tests; once tests is below 0 the answer is NotJudged.
template <class Hit, class Covered>
PressVerdict JudgePressPoints(const int64_t x0, const int64_t y0, const int64_t x1, const int64_t y1, Hit hit,
                              Covered covered, int64_t& tests)
{
    bool hitSomewhere = false;
    for (int64_t y = y0; y < y1; ++y)
        for (int64_t x = x0; x < x1; ++x)
        {
            if (--tests < 0)
                return PressVerdict::NotJudged;
            if (!hit(x, y))
                continue;
            hitSomewhere = true;
            const bool under = covered(x, y, tests);
            if (tests < 0)
                return PressVerdict::NotJudged;
            if (!under)
                return PressVerdict::Takes;
        }
    return hitSomewhere ? PressVerdict::Covered : PressVerdict::NotHit;
}

// The room's item drawList[at] judged on its normal picture as placed now, whether shown yet
// or not. Items drawn after it hide it where they are hit, but those passesOn names (their
// presses go to the same move, or they go away as the player plays). over: the names of those
// that hide it, once each, in the order met. A turned item, or one outside the room, is left
// to the caller (NotHit for a turned one).
PressVerdict JudgeItemPress(const qe::CLogicItemManager::ItemList& drawList, size_t at, const vorn::aVector2& room,
                            const std::function<bool(const std::string&)>& passesOn, int64_t& tests,
                            std::vector<std::string>& over);

// Whether the item's normal picture lies wholly outside a room of that size (a turned one is
// not judged: false).
bool ItemOutsideRoom(const qe::CLogicItem& item, const vorn::aVector2& room);

// The room script's item events by which a click may make an item go away (open a door,
// take a curtain down): an item that has one of its own ("<event>_<item>"), or any item
// when the script has the event itself, may leave what it covers free to click.
inline constexpr const char* kItemAnswerEvents[] = {"OnMouseClickOnItem", "OnMousePressOnItem",
                                                    "OnMouseReleaseOnItem", "OnClickItemOnItem"};

// Whether a script defining the global functions hasFunction answers clicks on item
// (kItemAnswerEvents).
bool ScriptMayAnswerItem(const std::function<bool(const std::string&)>& hasFunction, const std::string& item);
// Whether the room's script may take item away: it answers clicks on it (ScriptMayAnswerItem),
// or names it in the room (named, LuaRoomItemNames), where it may hide or move it at any time.
// The game and vorn-check judge a cover by this alike.
bool ScriptMayTakeAwayItem(const std::function<bool(const std::string&)>& hasFunction,
                           const std::set<std::string>& named, const std::string& item);
