/*
 * A debug overlay, switched by Left Ctrl+Z in debug mode, that follows the i-spy item under the
 * cursor and marks which of its pixels are visible and which are covered by clickable items drawn
 * above it, and that outlines every visible i-spy item. Restart picks the item and lists the items
 * to test. Update then calls ScanStep each frame, which hit-tests rows of the item's rectangle
 * within a time budget and starts over when the item's transform or rectangle changes. Points are
 * stored with the room's position added and are shifted when the room moves.
 */
#include "quest/script/CDebugItemInfo.h"

#include "engine/core/TextUtils.h"
#include "engine/core/aStopwatch.h"
#include "engine/graphics/Paint.h"
#include "engine/graphics/aFont.h"
#include "engine/graphics/aInputServer.h"
#include "engine/graphics/resources/aResManager.h"
#include "quest/objects/CISpyGenerator.h"
#include "quest/objects/CLogicItem.h"
#include "quest/objects/CLogicItemManager.h"
#include "quest/objects/CVizObjAnimation.h"
#include "quest/script/CDebugDraw.h"
#include "quest/script/CQeSetup.h"
#include "quest/world/CRoomBase.h"

#include <algorithm>
#include <cmath>

namespace qe
{

namespace
{

constexpr uint32_t kLabelBackColor = 0x80006A0Au;
constexpr uint32_t kLabelTextColor = 0xFFFFFFFFu;
constexpr uint32_t kOutlineColor = 0xFF0000FFu;
constexpr uint32_t kOutlineInTasksColor = 0xFF00FF00u;
constexpr float kDegreesToRadians = 3.1415927f / 180.0f;

bool IsDown(const vorn::aKeyState state)
{
    return state == vorn::KEY_PRESSED || state == vorn::KEY_HELD;
}

bool IsDebugMode()
{
    const CQeSetup* const setup = CQeSetup::GetInstance();
    return setup != nullptr && setup->IsDebugMode();
}

// Names the item's difficulty for its label; any level above 2 gives an empty name, so the label
// reads only "Diff: ".
const wchar_t* DifficultyName(const uint8_t level)
{
    switch (level)
    {
    case 0:
        return L"easy";
    case 1:
        return L"medium";
    case 2:
        return L"hard";
    default:
        return L"";
    }
}

// White text on its box, centred over the span from left of that width, its top at top.
void DrawLabel(const vorn::aFont& font, const std::wstring& text, const float left, const float spanWidth,
               const float top)
{
    const vorn::aVector2 size = font.GetTextSize(text);
    const float width = static_cast<float>(DebugDraw::RoundHalfUp(size.x));
    const float height = static_cast<float>(DebugDraw::RoundHalfUp(size.y));
    // The text size is rounded to whole pixels and the left edge is floored, so the box sits on
    // pixel boundaries: for a span of 100 and text 41 wide, x = left + floor(29.5) = left + 29.
    const float x = left + std::floor((spanWidth - width) * 0.5f);
    vorn::DrawRect(x, top, width, height, true, vorn::aColor(kLabelBackColor));
    font.DrawText(vorn::aVector2(x, top), text, true, vorn::aColor(kLabelTextColor));
}

void MovePoints(std::vector<vorn::aVector2>& points, const vorn::aVector2& by)
{
    for (vorn::aVector2& point : points)
        point = point + by;
}

} // namespace

CDebugItemInfo::CDebugItemInfo() = default;
CDebugItemInfo::~CDebugItemInfo() = default;

void CDebugItemInfo::SetRoom(const std::shared_ptr<CRoomBase>& room)
{
    m_room = room;
    // The room's position is taken now so that Update can tell later how far the room has moved;
    // Restart(nullptr) then drops the item and points of the previous room.
    m_roomPosition = room ? room->GetPosition() : vorn::aVector2();
    Restart(nullptr);
}

void CDebugItemInfo::Update(float)
{
    if (!IsDebugMode())
        return;
    if (const vorn::aInputServer* const input = vorn::aInputServer::GetInstance())
    {
        // Ctrl counts whether just pressed or held, but Z must be just pressed, so holding both
        // toggles the overlay only once.
        if (IsDown(input->GetKeyState(kKeyLeftCtrl)) && input->GetKeyState(kKeyZ) == vorn::KEY_PRESSED)
        {
            m_enabled = !m_enabled;
            Restart(nullptr);
        }
    }
    if (!m_enabled || !m_room)
        return;
    // Other items under the cursor leave the overlay where it is; nothing under it ends it.
    CLogicItem* const active = m_room->GetActiveItem();
    if (active != m_item && (active == nullptr || active->IsISpyItem()))
        Restart(active);
    const vorn::aVector2 position = m_room->GetPosition();
    if (position != m_roomPosition)
    {
        // The stored points include the room's position, so when the room moves by (5, 0) every
        // point is moved by (5, 0) instead of being scanned again.
        const vorn::aVector2 by = position - m_roomPosition;
        MovePoints(m_visiblePoints, by);
        MovePoints(m_coveredPoints, by);
        m_roomPosition = position;
    }
    if (m_item != nullptr)
        ScanStep();
}

void CDebugItemInfo::Render(const vorn::Point& offset)
{
    if (!m_enabled || !m_room)
        return;
    const vorn::aVector2 shift(static_cast<float>(offset.x), static_cast<float>(offset.y));
    // The points already hold the room's position and need only the render offset; the item
    // rectangle and the outlines are in room terms, so they take the room's position as well.
    const vorn::aVector2 roomShift = shift + m_room->GetPosition();
    if (m_item != nullptr)
        PRenderFollowed(shift, roomShift);
    PRenderOutlines(roomShift);
}

bool CDebugItemInfo::IsScanDone() const
{
    return m_scanRow >= int32_t{m_itemRect.h};
}

void CDebugItemInfo::Restart(CLogicItem* const item)
{
    m_visiblePoints.clear();
    m_coveredPoints.clear();
    m_itemsToTest.clear();
    m_scanRow = 0;
    m_item = item;
    m_itemRect = vorn::Rect();
    if (m_item == nullptr)
        return;
    // From the top down to the followed item: only those can cover it.
    if (const CLogicItemManager* const items = m_room ? m_room->GetItemManager() : nullptr)
    {
        const CLogicItemManager::ItemList& drawn = items->GetDrawList();
        for (auto it = drawn.rbegin(); it != drawn.rend(); ++it)
        {
            CLogicItem* const other = *it;
            if (other == m_item)
                break;
            if (other->IsVisible() && other->IsClickable())
                m_itemsToTest.push_back(other);
        }
    }
    // The followed item goes last, so at each point the first candidate whose HitTest succeeds is
    // the topmost one there, and the point is visible only when that candidate is the item itself.
    m_itemsToTest.push_back(m_item);
    m_itemRect = GetItemRect(*m_item);
    PTakeTransform();
}

void CDebugItemInfo::ScanStep()
{
    if (!m_item->IsVisible())
    {
        Restart(nullptr);
        return;
    }
    if (IsScanDone())
    {
        // A finished scan is kept while the item has not moved, zoomed, rotated, flipped or
        // changed its rectangle; otherwise the same item is scanned again from the first row.
        if (!PTransformChanged())
            return;
        Restart(m_item);
        // An item of no height has no row to scan.
        if (IsScanDone())
            return;
    }
    const int32_t left = m_itemRect.x;
    const int32_t top = m_itemRect.y;
    vorn::aStopwatch budget;
    // Rows are scanned until kScanBudgetSeconds have passed, but at least one whole row runs on
    // each call, so a large item is spread over several frames.
    budget.Start();
    do
    {
        const int32_t y = top + m_scanRow;
        for (int32_t column = 0; column < int32_t{m_itemRect.w}; ++column)
        {
            const vorn::Point point(left + column, y);
            for (const CLogicItem* const candidate : m_itemsToTest)
            {
                if (!candidate->HitTest(point))
                    continue;
                const vorn::aVector2 at(static_cast<float>(point.x) + m_roomPosition.x,
                                        static_cast<float>(point.y) + m_roomPosition.y);
                // A point hit first by another item counts as covered only where the followed item
                // is hit too. The break keeps each point in at most one list.
                if (candidate == m_item)
                    m_visiblePoints.push_back(at);
                else if (m_item->HitTest(point))
                    m_coveredPoints.push_back(at);
                break;
            }
        }
        ++m_scanRow;
    } while (!IsScanDone() && budget.GetElapsedSeconds() < kScanBudgetSeconds);
}

vorn::Rect CDebugItemInfo::GetItemRect(const CLogicItem& item)
{
    const CVizObjectPtr current = item.GetCurrentVizObject();
    // An animation's rectangle comes from GetAnimPoint; every other object takes the item's float
    // rectangle, truncated and held to 16 bits.
    if (const auto* const animation = dynamic_cast<const CVizObjAnimation*>(current.get()))
        return animation->GetAnimPoint();
    return DebugDraw::ToRect16(item.GetRect());
}

void CDebugItemInfo::PTakeTransform()
{
    m_position = m_item->GetPosition();
    m_zoom = m_item->GetZoom();
    m_zoomCenter = m_item->GetZoomCenter();
    m_rotateAngle = m_item->GetRotateAngle();
    m_rotateCenter = m_item->GetRotCenter();
    m_flipMode = m_item->GetFlipMode();
}

bool CDebugItemInfo::PTransformChanged() const
{
    return m_item->GetPosition() != m_position || m_item->GetZoom() != m_zoom ||
           m_item->GetZoomCenter() != m_zoomCenter || m_item->GetRotateAngle() != m_rotateAngle ||
           m_item->GetRotCenter() != m_rotateCenter || m_item->GetFlipMode() != m_flipMode ||
           GetItemRect(*m_item) != m_itemRect;
}

void CDebugItemInfo::PRenderFollowed(const vorn::aVector2& shift, const vorn::aVector2& roomShift)
{
    // With no render offset the stored points are drawn as they are; otherwise shifted copies are
    // drawn, so the stored points stay in room terms for the next frame.
    if (shift == vorn::aVector2())
    {
        vorn::DrawPoints(m_visiblePoints, vorn::aColor(kVisibleColor));
        vorn::DrawPoints(m_coveredPoints, vorn::aColor(kCoveredColor));
    }
    else
    {
        std::vector<vorn::aVector2> moved = m_visiblePoints;
        MovePoints(moved, shift);
        vorn::DrawPoints(moved, vorn::aColor(kVisibleColor));
        moved = m_coveredPoints;
        MovePoints(moved, shift);
        vorn::DrawPoints(moved, vorn::aColor(kCoveredColor));
    }

    const vorn::aFont* const font = DebugDraw::GetSystemFont();
    if (!DebugDraw::IsFontUsable(font))
        return;
    // The labels hang around the item's rectangle: the task text one pixel above its top and the
    // difficulty one pixel below its bottom, each centred on the rectangle's width.
    const float left = static_cast<float>(m_itemRect.x) + roomShift.x;
    const float top = static_cast<float>(m_itemRect.y) + roomShift.y;
    const float width = static_cast<float>(m_itemRect.w);

    const std::string id = m_item->GetTaskTextId();
    vorn::aResManager* const resources = vorn::aResManager::GetInstance();
    // Without a resource manager the label falls back to the text id with "@" put before it.
    const std::wstring label = resources != nullptr ? resources->GetTextOrId(id, m_room->GetName(), false)
                                                    : L"@" + vorn::StringToWString(id);
    const float labelHeight = static_cast<float>(DebugDraw::RoundHalfUp(font->GetTextSize(label).y));
    DrawLabel(*font, label, left, width, top - 1.0f - labelHeight);
    DrawLabel(*font, std::wstring(L"Diff: ") + DifficultyName(m_item->GetDiffLevel()), left, width,
              top + static_cast<float>(m_itemRect.h) + 1.0f);
}

void CDebugItemInfo::PRenderOutlines(const vorn::aVector2& roomShift) const
{
    const CLogicItemManager* const items = m_room->GetItemManager();
    if (items == nullptr)
        return;
    const CISpyGenerator* const generator = m_room->GetISpyGenerator();
    const vorn::aVector2 roomZoom = m_room->GetZoom();
    for (const CLogicItem* const item : items->GetDrawList())
    {
        if (!item->IsVisible() || !item->IsISpyItem())
            continue;
        const vorn::Rect rect = GetItemRect(*item);
        const vorn::aVector2 position(static_cast<float>(rect.x) + roomShift.x, static_cast<float>(rect.y) + roomShift.y);
        const vorn::aVector2 zoom = item->GetZoom();
        const vorn::aVector2 rotateCenter = item->GetRotCenter();
        // Each outline is drawn with the room's zoom and is rotated about the item's rotation
        // centre scaled by the item's own zoom, with the angle turned from degrees to radians.
        const vorn::aVector2 pivot(rotateCenter.x * zoom.x, rotateCenter.y * zoom.y);
        const bool inTasks = generator != nullptr && generator->IsItemInTasks(item);
        vorn::DrawRotatedRect(position, static_cast<float>(rect.w), static_cast<float>(rect.h),
                              vorn::aColor(inTasks ? kOutlineInTasksColor : kOutlineColor), &roomZoom,
                              item->GetRotateAngle() * kDegreesToRadians, &pivot, false);
    }
}

} // namespace qe
