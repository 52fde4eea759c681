#pragma once

#include "engine/core/Rect.h"
#include "engine/core/aVector2.h"

#include <cstdint>
#include <memory>
#include <vector>

namespace qe
{

class CLogicItem;
class CRoomBase;

// The debug overlay of the hidden-object item under the cursor (left Ctrl + Z):
// which of its pixels show and which other items cover, its label and
// difficulty, and the outlines of every hidden-object item of the room. The
// pixels are classified a few rows per frame, within 0.1 s of the engine's
// clock, and again only when the item moves.
class CDebugItemInfo
{
public:
    // The time one frame may spend classifying pixels, on the engine's clock.
    static constexpr float kScanBudgetSeconds = 0.1f;
    // Left Ctrl held with Z pressed switches the overlay.
    static constexpr uint8_t kKeyLeftCtrl = 0x1D;
    static constexpr uint8_t kKeyZ = 0x2C;
    static constexpr uint32_t kVisibleColor = 0xB0FFFFFFu;
    static constexpr uint32_t kCoveredColor = 0x60FF0000u;

    CDebugItemInfo();
    ~CDebugItemInfo();

    // Keeps the room and its position; stops following.
    void SetRoom(const std::shared_ptr<CRoomBase>& room);
    // The toggle key, following the active item and classifying its pixels.
    void Update(float dt);
    void Render(const vorn::Point& offset);

    bool IsEnabled() const { return m_enabled; }
    CLogicItem* GetFollowedItem() const { return m_item; }
    const std::vector<vorn::aVector2>& GetVisiblePoints() const { return m_visiblePoints; }
    const std::vector<vorn::aVector2>& GetCoveredPoints() const { return m_coveredPoints; }
    // Whether every row of the item has been classified.
    bool IsScanDone() const;

private:
    // Follows the item (null: nothing) and starts its scan again.
    void Restart(CLogicItem* item);
    void ScanStep();
    // The frame rectangle of an animation, else the scene rectangle.
    static vorn::Rect GetItemRect(const CLogicItem& item);
    void PTakeTransform();
    bool PTransformChanged() const;
    // The points, the label and the difficulty of the followed item.
    void PRenderFollowed(const vorn::aVector2& shift, const vorn::aVector2& roomShift);
    // Every visible hidden-object item's rectangle, green when a task names it.
    void PRenderOutlines(const vorn::aVector2& roomShift) const;

    std::shared_ptr<CRoomBase> m_room;
    vorn::aVector2 m_roomPosition;
    bool m_enabled = false;
    CLogicItem* m_item = nullptr;
    std::vector<CLogicItem*> m_itemsToTest;
    vorn::Rect m_itemRect;
    int32_t m_scanRow = 0;
    std::vector<vorn::aVector2> m_visiblePoints;
    std::vector<vorn::aVector2> m_coveredPoints;
    vorn::aVector2 m_position;
    vorn::aVector2 m_zoom;
    vorn::aVector2 m_zoomCenter;
    float m_rotateAngle = 0.0f;
    vorn::aVector2 m_rotateCenter;
    int32_t m_flipMode = 0;
};

} // namespace qe
