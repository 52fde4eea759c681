/*
 * Judges whether a room item would take a mouse press, and whether its picture lies outside the
 * room. Only an unrotated normal-state picture with finite sides is judged. PAreaOf clips that
 * picture to the room in whole points. JudgeItemPress hands the area to JudgePressPoints with two
 * tests, a hit test on the picture and a cover test over the items drawn after it, and both spend
 * the caller's tests budget. The script helpers tell whether a covering item may go away.
 */
#include "game/app/ItemPress.h"

#include "quest/objects/CVizObject.h"

#include <algorithm>
#include <cmath>

namespace
{

// The item's picture rectangle, when the item can be judged at all: a picture
// that is not turned and has finite sides.
bool PJudgedRect(const qe::CLogicItem& item, vorn::RectF& rect)
{
    const qe::CVizObjectPtr picture = item.GetVizObject(qe::CLogicItem::STATE_Normal);
    if (picture == nullptr || picture->GetRotateAngle() != 0.0f)
        return false;
    rect = picture->GetRect();
    // Checked before PAreaOf converts the sides to int64_t, which a NaN or infinite value cannot
    // take.
    return std::isfinite(rect.x) && std::isfinite(rect.y) && std::isfinite(rect.w) && std::isfinite(rect.h);
}

// The part of a judged rectangle within the room, in whole points; false for none.
bool PAreaOf(const vorn::RectF& rect, const vorn::aVector2& room, int64_t& x0, int64_t& y0, int64_t& x1, int64_t& y1)
{
    // Both edges round up, keeping the points from ceil(x) to below ceil(x + w): x 10.2 and w 5
    // keep 11 to 15.
    const double left = std::max(std::ceil(double(rect.x)), 0.0);
    const double top = std::max(std::ceil(double(rect.y)), 0.0);
    const double right = std::min(std::ceil(double(rect.x) + double(rect.w)), double(room.x));
    const double bottom = std::min(std::ceil(double(rect.y) + double(rect.h)), double(room.y));
    // Example: x -20 and w 10 give left 0 and right -10, so there is no area.
    if (!(left < right && top < bottom))
        return false;
    x0 = int64_t(left);
    y0 = int64_t(top);
    x1 = int64_t(right);
    y1 = int64_t(bottom);
    return true;
}

// The item's area in whole points within the room; false for none.
bool PArea(const qe::CLogicItem& item, const vorn::aVector2& room, int64_t& x0, int64_t& y0, int64_t& x1, int64_t& y1)
{
    vorn::RectF rect;
    return PJudgedRect(item, rect) && PAreaOf(rect, room, x0, y0, x1, y1);
}

} // namespace

bool ItemOutsideRoom(const qe::CLogicItem& item, const vorn::aVector2& room)
{
    vorn::RectF rect;
    int64_t x0 = 0;
    int64_t y0 = 0;
    int64_t x1 = 0;
    int64_t y1 = 0;
    // A zero-width or zero-height picture counts as outside; a rotated or unread one does not.
    return PJudgedRect(item, rect) && !PAreaOf(rect, room, x0, y0, x1, y1);
}

PressVerdict JudgeItemPress(const qe::CLogicItemManager::ItemList& drawList, const size_t at, const vorn::aVector2& room,
                            const std::function<bool(const std::string&)>& passesOn, int64_t& tests,
                            std::vector<std::string>& over)
{
    int64_t x0 = 0;
    int64_t y0 = 0;
    int64_t x1 = 0;
    int64_t y1 = 0;
    if (!PArea(*drawList[at], room, x0, y0, x1, y1))
        return PressVerdict::NotHit;
    const qe::CVizObjectPtr picture = drawList[at]->GetVizObject(qe::CLogicItem::STATE_Normal);
    const auto point = [](const int64_t x, const int64_t y)
    { return vorn::Point{static_cast<int32_t>(x), static_cast<int32_t>(y)}; };
    return JudgePressPoints(
        x0, y0, x1, y1, [&](const int64_t x, const int64_t y) { return picture->HitTest(point(x, y)); },
        [&](const int64_t x, const int64_t y, int64_t& left)
        {
            // Later items are walked from the last drawn down to at + 1, so the topmost hit item
            // decides. Each item looked at costs one test, hit or not.
            for (size_t later = drawList.size(); later > at + 1; --later)
            {
                if (--left < 0)
                    return true;
                const qe::CLogicItem* const top = drawList[later - 1];
                if (!top->HitTest(point(x, y)))
                    continue;
                // Once a passed-on item is topmost here, the items below it are not looked at.
                if (passesOn(top->GetName()))
                    return false;
                if (std::find(over.begin(), over.end(), top->GetName()) == over.end())
                    over.push_back(top->GetName());
                return true;
            }
            return false;
        },
        tests);
}

bool ScriptMayAnswerItem(const std::function<bool(const std::string&)>& hasFunction, const std::string& item)
{
    // For item "DOOR", either the bare event name or the event name with "_DOOR" appended counts.
    for (const char* const event : kItemAnswerEvents)
        if (hasFunction(event) || hasFunction(std::string(event) + "_" + item))
            return true;
    return false;
}

bool ScriptMayTakeAwayItem(const std::function<bool(const std::string&)>& hasFunction,
                           const std::set<std::string>& named, const std::string& item)
{
    return named.count(item) != 0 || ScriptMayAnswerItem(hasFunction, item);
}
