/*
 * Animates a picked item's picture flying into the game panel. PlaceFlyingPicture computes one
 * frame from a progress between 0 and 1. CItemFlyBase saves and restores the common flight fields
 * and finds the panel, and CItemFly2Inv drives the flight into the inventory strip. Start must run
 * before Update: it records the start centre and zoom, scrolls the strip to the item and keeps the
 * panel from hiding. Update adds dt to the progress and ends the flight at 1, turning auto-hide
 * back on; Complete does the same at once and marks the flight completed.
 */
#include "game/app/CItemFly2Inv.h"

#include "engine/core/serialize/aSerializeUnit.h"
#include "game/ui/CGamePanel.h"
#include "game/ui/CInventoryStrip.h"
#include "quest/objects/CInventoryItem.h"
#include "quest/objects/CVizObjAnimation.h"
#include "quest/script/CDialogManager.h"

#include <cmath>

using vorn::aVector2;

namespace
{

constexpr float kFullTurn = 360.0f;

} // namespace

void PlaceFlyingPicture(qe::CVizObject& picture, const aVector2& startCentre, const aVector2& startZoom,
                        const aVector2& target, float scale, float p)
{
    const aVector2 size = picture.GetNoZoomSize();
    // Example at p = 0.5 with start zoom 1 and scale 0.5: the zoom is 0.75, the centre is halfway
    // and the picture has turned 180 degrees.
    const aVector2 zoom(startZoom.x + p * (scale - startZoom.x), startZoom.y + p * (scale - startZoom.y));
    const aVector2 centre = startCentre + (target - startCentre) * p;
    // The top-left is the centre minus half the zoomed size, rounded to the nearest pixel by
    // floor(v + 0.5). This matches a picture zooming about its top-left, which Start sets.
    picture.SetPosition(aVector2(std::floor(centre.x - size.x / 2.0f * zoom.x + 0.5f),
                                 std::floor(centre.y - size.y / 2.0f * zoom.y + 0.5f)));
    picture.SetZoom(zoom);
    picture.SetRotateAngle(p * kFullTurn);
}

void CItemFlyBase::PSerializeFlight(vorn::aSerialize::aSerializeUnit& unit)
{
    // Writing goes straight through.
    if (unit.GetMode() != vorn::aSerialize::aSerializeUnit::ModeRead)
    {
        PSerializeBaseChild(unit);
        return;
    }
    // Read apart first: a read that fails leaves this flight as it was.
    CItemFlyBase scratch;
    scratch.PSerializeBaseChild(unit);
    // Only these five fields are taken from the scratch copy.
    m_picture = std::move(scratch.m_picture);
    m_layer = scratch.m_layer;
    m_item = std::move(scratch.m_item);
    m_room = std::move(scratch.m_room);
    m_itemName = std::move(scratch.m_itemName);
}

void CItemFly2Inv::Serialize(vorn::aSerialize::aSerializeUnit& unit, uint8_t /*version*/)
{
    PSerializeFlight(unit);
    // Finished rather than Completed, so IsCompleted stays false for a restored flight.
    if (unit.GetMode() == vorn::aSerialize::aSerializeUnit::ModeRead)
        m_state = ST_Finished;
}

// Falls back to the stored name when there is no live item.
const std::string& CItemFly2Inv::PItemName() const { return m_item != nullptr ? m_item->GetName() : m_itemName; }

void CItemFly2Inv::Start()
{
    CGamePanel* const panel = FindGamePanel();
    if (panel != nullptr)
    {
        panel->ShowCentralPanel();
        // Scrolling here brings the target cell into view before Update starts reading its
        // position.
        if (CInventoryStrip* const strip = CInventoryStrip::Of(panel))
            strip->ScrollInventoryToItem(PItemName());
    }
    if (m_picture != nullptr)
    {
        // Animations fly from their current frame; the halves round down.
        vorn::Rect frame;
        auto* const anim = dynamic_cast<qe::CVizObjAnimation*>(m_picture.get());
        // The halves use integer division: a frame at x 10 with width 45 gives a centre x of 32.
        if (anim != nullptr && anim->GetAnim().GetFrameRect(frame, static_cast<uint8_t>(anim->GetFlipMode())))
            m_startCenter = aVector2(static_cast<float>(frame.x + frame.w / 2), static_cast<float>(frame.y + frame.h / 2));
        else
        {
            const vorn::RectF rect = m_picture->GetRect();
            // Rounds to the nearest pixel, so a centre at 10.5 becomes 11.
            m_startCenter = aVector2(std::floor(rect.x + rect.w / 2.0f + 0.5f), std::floor(rect.y + rect.h / 2.0f + 0.5f));
        }
        // Zooming about the top-left matches how PlaceFlyingPicture positions the picture.
        m_picture->SetZoomCenter(aVector2());
        m_startZoom = m_picture->GetZoom();
    }
    m_progress = 0.0f;
    m_state = ST_Flying;
    // Auto-hide stays off for the whole flight; Update and Complete turn it back on.
    if (panel != nullptr)
        panel->SetCentralPanelAutoHide(false);
}

void CItemFly2Inv::Update(float dt)
{
    if (IsFinished())
        return;
    // Nothing would ever land: the pick ends instead of staying for good.
    if (m_item == nullptr)
    {
        m_progress = 1.0f;
        m_state = ST_Finished;
        return;
    }
    if (m_state != ST_Flying)
        return;
    CGamePanel* const panel = FindGamePanel();
    m_progress += dt;
    // The negated test also ends the flight when the progress is NaN. With dt in seconds, the
    // flight lasts one second.
    if (!(m_progress < 1.0f))
    {
        m_progress = 1.0f;
        if (panel != nullptr)
            panel->SetCentralPanelAutoHide(true);
        m_state = ST_Finished;
        return;
    }
    // Without a panel there is nowhere to fly: the picture stays where it is.
    CInventoryStrip* const strip = panel != nullptr ? CInventoryStrip::Of(panel) : nullptr;
    if (strip == nullptr || m_picture == nullptr)
        return;
    const aVector2 size = m_picture->GetNoZoomSize();
    // The target cell and icon scale are read from the strip every frame.
    PlaceFlyingPicture(*m_picture, m_startCenter, m_startZoom, strip->GetInventoryCellPos(PItemName()),
                       strip->GetItemIconScale(size.x, size.y), m_progress);
}

void CItemFly2Inv::Render()
{
    if (m_picture != nullptr)
        m_picture->Render(1.0f);
}

void CItemFly2Inv::Complete()
{
    // Skips the rest of the flight and leaves the picture where the last Update put it.
    if (CGamePanel* const panel = FindGamePanel())
        panel->SetCentralPanelAutoHide(true);
    m_progress = 1.0f;
    m_state = ST_Completed;
}

CGamePanel* CItemFlyBase::FindGamePanel()
{
    qe::CDialogManager* const ui = qe::CDialogManager::GetInstance();
    // A dialog of another type under that name gives null through the dynamic_cast.
    return ui != nullptr ? dynamic_cast<CGamePanel*>(ui->GetDialog("GamePanel")) : nullptr;
}

CInventoryStrip* CItemFly2Inv::FindStrip() { return CInventoryStrip::Of(FindGamePanel()); }
