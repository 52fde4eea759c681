/*
 * Animates a room into and out of a close-up by one progress value p, the time over kEndTime
 * clamped to 0..1. Opening adds time until p reaches 1; closing takes it away until p drops to
 * kSmallest. PApply turns p into zoom, position and alpha: the room's centre comes from a linear
 * track between a small and a full centre, and its alpha from a smooth track from 0 to 1.
 * StartShow and StartHide set state, time and centres through PStart, then apply the first frame
 * at once with Update(0). Serialize keeps the state, the room and both centres, and a read effect
 * ends at its next update.
 */
#include "game/app/CCloseupEffect.h"

#include "engine/core/ILog.h"
#include "engine/core/serialize/SerializeValues.h"
#include "engine/core/serialize/aSerializeException.h"
#include "engine/core/serialize/aSerializeUnit.h"
#include "engine/graphics/aGraphServer.h"
#include "engine/graphics/aInputServer.h"
#include "game/app/CDMHelper.h"
#include "game/app/CGameRoom.h"
#include "game/ui/CGamePanel.h"
#include "quest/world/CRoomBase.h"
#include "quest/world/CRoomManager.h"

#include <algorithm>
#include <cmath>

using vorn::aVector2;
using vorn::aSerialize::aSerializeException;
using vorn::aSerialize::aSerializeUnit;

namespace
{

// The close-up starts at a tenth of its size.
constexpr float kSmallest = 0.1f;
// Proportions of the close-ups that open at their usual place, compared in
// float: 800 / 600 is this float, and in double no ratio would match.
constexpr float kRatio4x3 = 1.3333334f;
// 600 / 800 is exactly 0.75 in float.
constexpr float kRatio3x4 = 0.75f;

bool PIsFinite(const aVector2& v)
{
    return std::isfinite(v.x) && std::isfinite(v.y);
}

} // namespace

CCloseupEffect::CCloseupEffect()
{
    m_alphaTrack.SetDefaultMode(vorn::Math::INTERP_SMOOTH);
    m_alphaTrack.SetRange(0.0f, 1.0f, 0.0f);
    m_centreTrack.SetDefaultMode(vorn::Math::INTERP_LINEAR);
    m_centreTrack.SetRange(aVector2(), aVector2(), 0.0f);
}

CCloseupEffect::~CCloseupEffect() = default;

CGameRoom* CCloseupEffect::PGameRoom() const
{
    return dynamic_cast<CGameRoom*>(m_room.get());
}

// Key 0 holds the small centre and key 1 the full one, as PSetCentres writes them.
aVector2 CCloseupEffect::GetSmallCentre() const
{
    return m_centreTrack.GetKeys()[0].value;
}

aVector2 CCloseupEffect::GetFullCentre() const
{
    return m_centreTrack.GetKeys()[1].value;
}

void CCloseupEffect::PSetCentres(const aVector2& small, const aVector2& full)
{
    auto& keys = m_centreTrack.EditKeys();
    keys[0].value = small;
    keys[1].value = full;
    m_centreTrack.Changed();
}

// A given show position always wins. A 4:3 room (800x600) sits at roomX + 400 across and 300 +
// kMargin down. For a 3:4 room of width 600 with the mouse at x 900 on a 1024 screen, left is
// first 600, then cut to 424 - kMargin. Any other ratio, or a zero height, centres on the mouse.
aVector2 CCloseupEffect::TargetCentre(const float w, const float h, const aVector2& mouse,
                                      const float screenWidth, const aVector2* const showPos,
                                      const float roomX)
{
    const aVector2 half(w / 2.0f, h / 2.0f);
    if (showPos != nullptr)
        return *showPos + half;
    const float ratio = w / h;
    if (ratio == kRatio4x3)
        return aVector2(roomX + half.x, half.y + kMargin);
    if (ratio == kRatio3x4)
    {
        // The margin first, then the right side, which wins on a narrow screen.
        float left = std::max(mouse.x - half.x, kMargin);
        left = std::min(left, screenWidth - kMargin - w);
        return aVector2(left + half.x, half.y + kMargin);
    }
    return mouse;
}

void CCloseupEffect::PStart(const RoomPtr& room, const float time, const int32_t state, const aVector2& small,
                            const aVector2& full)
{
    m_room = room;
    m_time = time;
    m_state = state;
    PSetCentres(small, full);
}

void CCloseupEffect::StartShow(const RoomPtr& room, const RoomPtr& /*behind*/)
{
    const vorn::aInputServer* const input = vorn::aInputServer::GetInstance();
    // Without an input server the mouse counts as the origin point.
    const vorn::Point point = input != nullptr ? input->GetMousePos() : vorn::Point();
    const aVector2 mouse(static_cast<float>(point.x), static_cast<float>(point.y));
    m_room = room;
    CGameRoom* const gameRoom = PGameRoom();
    // The game room keeps the mouse point so that StartHide can shrink the close-up back to where
    // it opened.
    if (gameRoom != nullptr)
        gameRoom->SetCloseupOrigin(mouse);

    aVector2 target = mouse;
    if (room)
    {
        const vorn::aGraphServer* const graphics = vorn::aGraphServer::GetServer();
        // Without a graph server the screen width is 0.
        const float screenWidth =
            graphics != nullptr ? static_cast<float>(graphics->GetScreenRect().w) : 0.0f;
        const aVector2* const showPos = gameRoom != nullptr ? gameRoom->GetShowPos().get() : nullptr;
        target = TargetCentre(room->GetWidth(), room->GetHeight(), mouse, screenWidth, showPos,
                              room->GetPosition().x);
    }
    // Grows from the mouse (the small centre) toward the target (the full centre).
    PStart(room, kStartTime, STATE_Opening, mouse, target);
    Update(0.0f);
}

void CCloseupEffect::StartHide(const RoomPtr& room, const RoomPtr& /*behind*/)
{
    PShowCloseButton(false);
    m_room = room;
    aVector2 centre;
    aVector2 origin;
    if (room)
        centre = room->GetPosition() + aVector2(room->GetWidth() / 2.0f, room->GetHeight() / 2.0f);
    // Closing starts at p 1 around the room's current centre and shrinks toward the saved origin;
    // without a game room the origin is that centre, so the room shrinks in place.
    if (const CGameRoom* const gameRoom = PGameRoom())
        origin = gameRoom->GetCloseupOrigin();
    else
        origin = centre;
    PStart(room, kEndTime, STATE_Closing, origin, centre);
    Update(0.0f);
}

float CCloseupEffect::GetProgress() const
{
    return std::clamp(m_time / kEndTime, 0.0f, 1.0f);
}

bool CCloseupEffect::IsFinished() const
{
    return m_state == STATE_Opened || m_state == STATE_Closed;
}

void CCloseupEffect::Update(const float dt)
{
    float p = 1.0f;
    switch (m_state)
    {
    case STATE_Opening:
        m_time += dt;
        p = GetProgress();
        // Exact comparison holds because the clamp returns exactly 1.0 once m_time reaches
        // kEndTime.
        if (p == 1.0f)
            m_state = STATE_Opened;
        break;
    case STATE_Closing:
        m_time -= dt;
        p = GetProgress();
        // The chapter lets go of a finished effect without another update:
        // the room gets its full size back now, while nothing draws it.
        if (p <= kSmallest)
        {
            m_state = STATE_Closed;
            p = 1.0f;
        }
        break;
    case STATE_Closed:
        break;
    // Opened, and any other value, returns without applying, so the room keeps the last frame
    // PApply set.
    default:
        return;
    }
    PApply(p);
    if (m_state == STATE_Opened)
        PShowCloseButton(true);
}

void CCloseupEffect::PApply(const float p)
{
    if (!m_room)
        return;
    m_room->SetZoom(aVector2(p, p));
    const aVector2 centre = m_centreTrack.GetValue(p);
    // The position is the top-left corner: the track's centre less half the room's width and
    // height.
    m_room->SetPosition(centre - aVector2(m_room->GetWidth() / 2.0f, m_room->GetHeight() / 2.0f));
    m_room->SetAlpha(m_alphaTrack.GetValue(p));
}

void CCloseupEffect::PShowCloseButton(const bool show)
{
    if (CGamePanel* const panel = CDMHelper::GetDialog<CGamePanel>())
        panel->ShowCloseupCloseButton(show);
}

void CCloseupEffect::Render()
{
    // A closed effect draws nothing even while it still holds its room.
    if (m_room && m_state != STATE_Closed)
        m_room->Render();
}

void CCloseupEffect::Serialize(aSerializeUnit& unit, uint8_t /*version*/)
{
    using vorn::aSerialize::SerializeFloat;
    using vorn::aSerialize::SerializeInteger;
    // Write order is state, room, then small.x, small.y, full.x, full.y; the read branch must take
    // them in the same order.
    if (unit.GetMode() != aSerializeUnit::ModeRead)
    {
        aVector2 small = GetSmallCentre();
        aVector2 full = GetFullCentre();
        SerializeInteger(unit, m_state);
        qe::SerializeRoomPtr(unit, m_room, true);
        for (float* const value : {&small.x, &small.y, &full.x, &full.y})
            SerializeFloat(unit, *value);
        return;
    }

    // Read into locals so that a rejected save throws before anything of the effect is changed.
    int32_t state = 0;
    RoomPtr room;
    aVector2 small;
    aVector2 full;
    SerializeInteger(unit, state);
    qe::SerializeRoomPtr(unit, room, true);
    for (float* const value : {&small.x, &small.y, &full.x, &full.y})
        SerializeFloat(unit, *value);
    // A state that never ends, or a centre that is no number, would hold the
    // chapter in its transition for good.
    if (state < STATE_Opening || state > STATE_Closed || !PIsFinite(small) || !PIsFinite(full))
    {
        vorn::LogLine("CCloseupEffect::Serialize(). Saved effect has bad values, state " +
                      std::to_string(state));
        throw aSerializeException(aSerializeException::BadSize, L"close-up effect");
    }
    // A running effect ends at the next update: opened or closed.
    float time = m_time;
    // Opening gets kEndTime, so the next update gives p 1 and Opened. Closing gets 0, so p falls
    // to kSmallest or below and it becomes Closed. Opened and Closed keep the current time.
    if (state == STATE_Opening)
        time = kEndTime;
    else if (state == STATE_Closing)
        time = 0.0f;
    PStart(room, time, state, small, full);
}
