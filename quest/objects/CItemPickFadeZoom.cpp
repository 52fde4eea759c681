#include "quest/objects/CItemPickFadeZoom.h"

#include "engine/core/ILog.h"
#include "engine/core/TextUtils.h"
#include "engine/core/serialize/SerializeValues.h"
#include "engine/core/serialize/aSerializeException.h"
#include "engine/core/serialize/aSerializeUnit.h"
#include "quest/objects/CVizObjAnimation.h"
#include "quest/world/CRoomBase.h"

#include <algorithm>
#include <cmath>

namespace qe
{

using vorn::aVector2;
using vorn::aSerialize::aSerializeException;
using vorn::aSerialize::aSerializeUnit;

namespace
{

// 1.25 seconds from start to end.
constexpr float kProgressSpeed = 0.8f;
// How much the picture grows on each axis by the end.
constexpr float kZoomGrowth = 1.5f;

} // namespace

void CItemPickFadeZoomBase::Start()
{
    m_progress = 0.0f;
    if (!m_picture)
        return;
    // An animation grows about its current frame, not about its whole box.
    if (auto* const anim = dynamic_cast<CVizObjAnimation*>(m_picture.get()))
    {
        vorn::Rect frame;
        if (anim->GetAnim().GetFrameRect(frame, static_cast<uint8_t>(anim->GetFlipMode())))
            anim->SetZoomCenter(aVector2(frame.x + frame.w * 0.5f, frame.y + frame.h * 0.5f));
    }
    m_startZoom = m_picture->GetZoom();
}

void CItemPickFadeZoomBase::Update(const float dt)
{
    if (IsFinished())
        return;
    m_progress = std::clamp(m_progress + kProgressSpeed * dt, 0.0f, 1.0f);
    if (m_picture)
        m_picture->SetZoom(m_startZoom + aVector2(kZoomGrowth * m_progress, kZoomGrowth * m_progress));
}

void CItemPickFadeZoomBase::Render()
{
    if (IsFinished() || !m_picture)
        return;
    if (!m_room)
    {
        m_picture->Render(1.0f - m_progress);
        return;
    }
    m_picture->Render(m_room->GetAlpha() * (1.0f - m_progress), &m_room->GetPosition(), &m_room->GetZoom());
}

void CItemPickFadeZoomBase::PSerializeFadeZoom(aSerializeUnit& unit, const bool ownFields)
{
    if (unit.GetMode() != aSerializeUnit::ModeRead)
    {
        PSerializeBaseChild(unit);
        if (!ownFields)
            return;
        vorn::aSerialize::SerializeFloat(unit, m_progress);
        vorn::aSerialize::SerializeFloat(unit, m_startZoom.x);
        vorn::aSerialize::SerializeFloat(unit, m_startZoom.y);
        return;
    }

    // Read into a fresh animation first: a read into the held picture would
    // change it even when a later field fails.
    CItemPickFadeZoomBase scratch;
    scratch.PSerializeBaseChild(unit);
    float progress = 1.0f;
    aVector2 startZoom = m_startZoom;
    if (ownFields)
    {
        vorn::aSerialize::SerializeFloat(unit, progress);
        vorn::aSerialize::SerializeFloat(unit, startZoom.x);
        vorn::aSerialize::SerializeFloat(unit, startZoom.y);
        // A progress that can never reach 1 would keep the pick (and its
        // inventory item) from ever ending.
        if (!(progress >= 0.0f && progress <= 1.0f) || !std::isfinite(startZoom.x) || !std::isfinite(startZoom.y))
        {
            vorn::LogLine("qe::CItemPickFadeZoom::Serialize(). Saved pick animation of item " +
                          vorn::QuoteString(scratch.m_itemName) + " has bad values.");
            throw aSerializeException(aSerializeException::BadSize, L"pick animation");
        }
    }
    m_picture = std::move(scratch.m_picture);
    m_layer = scratch.m_layer;
    m_item = std::move(scratch.m_item);
    m_room = std::move(scratch.m_room);
    m_itemName = std::move(scratch.m_itemName);
    m_progress = progress;
    m_startZoom = startZoom;
}

void CItemPickFadeZoom::Serialize(aSerializeUnit& unit, uint8_t /*version*/)
{
    PSerializeFadeZoom(unit, true);
}

void CPickISPY::Serialize(aSerializeUnit& unit, uint8_t /*version*/)
{
    PSerializeFadeZoom(unit, false);
}

} // namespace qe
