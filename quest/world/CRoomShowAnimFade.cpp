/*
 * PStart records the room, whether it is a close-up (a room behind was given), its alpha at the
 * start, and the starting progress and phase. Update moves progress by kFadeSpeed times dt toward
 * 1 or 0 and stops at PHASE_Done. A close-up's alpha follows progress times the start alpha. A
 * full room is drawn under a black rectangle whose opacity is 1 minus progress. The start alpha
 * goes back to the room on restart, on destruction, and when a read swaps rooms.
 */
#include "quest/world/CRoomShowAnimFade.h"

#include "engine/core/ILog.h"
#include "engine/core/serialize/SerializeValues.h"
#include "engine/core/serialize/aSerializeException.h"
#include "engine/core/serialize/aSerializeUnit.h"
#include "engine/graphics/Paint.h"
#include "quest/world/CRoomBase.h"
#include "quest/world/CRoomManager.h"

#include <cmath>

namespace qe
{

using vorn::aSerialize::aSerializeException;
using vorn::aSerialize::aSerializeUnit;

namespace
{

// A third of a second from one end to the other.
constexpr float kFadeSpeed = 3.0f;

} // namespace

CRoomShowAnimFade::~CRoomShowAnimFade()
{
    // A close-up destroyed mid-fade is not left partly transparent.
    PRestoreRoomAlpha();
}

void CRoomShowAnimFade::PRestoreRoomAlpha() const
{
    if (m_room)
        m_room->SetAlpha(m_startAlpha);
}

void CRoomShowAnimFade::PStart(const RoomPtr& room, const RoomPtr& behind, const float progress, const int32_t phase)
{
    // A restart begins from the alpha the held room had before this effect.
    PRestoreRoomAlpha();
    m_room = room;
    m_closeup = behind != nullptr;
    // Read after the restore above, so restarting on the same room takes its original alpha, not a
    // faded one.
    m_startAlpha = room ? room->GetAlpha() : 1.0f;
    m_progress = progress;
    m_phase = phase;
    // Applies the starting alpha at once: a close-up shown from 0 is fully transparent before its
    // first draw.
    Update(0.0f);
}

void CRoomShowAnimFade::StartShow(const RoomPtr& room, const RoomPtr& behind)
{
    PStart(room, behind, 0.0f, PHASE_FadeIn);
}

void CRoomShowAnimFade::StartHide(const RoomPtr& room, const RoomPtr& behind)
{
    PStart(room, behind, 1.0f, PHASE_FadeOut);
}

void CRoomShowAnimFade::Update(const float dt)
{
    if (m_phase == PHASE_Done)
        return;
    if (m_phase == PHASE_FadeIn)
    {
        // Example: dt 0.1 adds 0.3; from 0, four such steps reach 1.2, which is clamped to 1 and
        // ends the fade.
        m_progress += kFadeSpeed * dt;
        if (m_progress >= 1.0f)
        {
            m_progress = 1.0f;
            m_phase = PHASE_Done;
        }
    }
    else if (m_phase == PHASE_FadeOut)
    {
        m_progress -= kFadeSpeed * dt;
        if (m_progress <= 0.0f)
        {
            m_progress = 0.0f;
            m_phase = PHASE_Done;
        }
    }
    if (m_closeup && m_room)
        m_room->SetAlpha(m_progress * m_startAlpha);
}

void CRoomShowAnimFade::Render()
{
    if (!m_room)
        return;
    m_room->Render();
    if (m_closeup)
        return;
    // Example: progress 0.25 gives 0.75 * 255 = 191.25, truncated to 191 and placed in the top
    // byte; the lower 24 bits stay zero.
    const uint32_t alpha = static_cast<uint32_t>((1.0f - m_progress) * 255.0f);
    vorn::DrawRectI(m_room->GetSceneRect(), true, vorn::aColor(alpha << 24));
}

void CRoomShowAnimFade::Serialize(aSerializeUnit& unit, uint8_t /*version*/)
{
    // Written in a fixed order (phase, room, close-up, start alpha, progress), which the read
    // below follows.
    if (unit.GetMode() != aSerializeUnit::ModeRead)
    {
        vorn::aSerialize::SerializeInteger(unit, m_phase);
        SerializeRoomPtr(unit, m_room, true);
        vorn::aSerialize::SerializeBool(unit, m_closeup);
        vorn::aSerialize::SerializeFloat(unit, m_startAlpha);
        vorn::aSerialize::SerializeFloat(unit, m_progress);
        return;
    }

    // Read into locals so that a throw part way through leaves the effect unchanged.
    int32_t phase = 0;
    RoomPtr room;
    bool closeup = false;
    float startAlpha = 0.0f;
    float progress = 0.0f;
    vorn::aSerialize::SerializeInteger(unit, phase);
    SerializeRoomPtr(unit, room, true);
    vorn::aSerialize::SerializeBool(unit, closeup);
    vorn::aSerialize::SerializeFloat(unit, startAlpha);
    vorn::aSerialize::SerializeFloat(unit, progress);
    // A phase the effect does not know, or a progress that can never reach its
    // end, would hold the chapter in its transition for good.
    if (phase < PHASE_Idle || phase > PHASE_Done || !std::isfinite(startAlpha) || !(progress >= 0.0f) ||
        !(progress <= 1.0f))
    {
        vorn::LogLine("qe::CRoomShowAnimFade::Serialize(). Saved effect has bad values, phase " +
                      std::to_string(phase));
        throw aSerializeException(aSerializeException::BadSize, L"room show effect");
    }
    // The room the effect held before lets go of it as on release.
    if (m_room != room)
        PRestoreRoomAlpha();
    m_phase = phase;
    m_room = std::move(room);
    m_closeup = closeup;
    m_startAlpha = startAlpha;
    m_progress = progress;
}

} // namespace qe
