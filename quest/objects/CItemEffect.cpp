/*
 * Animates one property of a logic item, its position, zoom, angle or colour, towards a target
 * through the item's setters. Init parses the target and time from text, and Start binds the item
 * and, for motion, turns the time into a speed from the current value. Update then advances by
 * speed times dt, or for colour by elapsed time, until IsPlaying sees the target reached. Move and
 * Zoom share the vector logic and differ only in the PGet/PSet pair they use.
 */
#include "quest/objects/CItemEffect.h"

#include "engine/core/serialize/SerializeValues.h"
#include "quest/objects/CLogicItem.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace qe
{

using vorn::aColor;
using vorn::aVector2;
using vorn::aSerialize::aSerializeUnit;
using vorn::aSerialize::SerializeFloat;

namespace
{

// A time of 0 or less, or a speed that is no finite number, puts the property
// on its target at the first update: stepping by it would leave NaN behind.
bool LandsAtOnce(const float time, const float speed)
{
    // The negated comparison also catches a NaN time. An infinite speed, which comes from a
    // distance divided by a time of 0, snaps as well.
    return !(time > 0.0f) || !std::isfinite(speed);
}

} // namespace

void CItemEffectVector::Serialize(aSerializeUnit& unit)
{
    SerializeFloat(unit, m_target.x);
    SerializeFloat(unit, m_target.y);
    SerializeFloat(unit, m_time);
    SerializeFloat(unit, m_speed);
}

bool CItemEffectVector::Init(const std::string& init)
{
    // Fields missing from the text keep their values, and the result is always true. For example,
    // "100 50" moves to (100, 50) over the default time of 1.
    std::sscanf(init.c_str(), "%f %f %f", &m_target.x, &m_target.y, &m_time);
    return true;
}

void CItemEffectVector::Start(CLogicItem* const item)
{
    CItemEffectBase::Start(item);
    // A speed of -1 means not yet derived. A speed that was read or cloned is kept. For example, a
    // move from (0, 0) to (3, 4) in 0.5 gives a speed of 5 / 0.5 = 10.
    if (m_speed == -1.0f && item)
        m_speed = (m_target - PGet()).Length() / m_time;
}

bool CItemEffectVector::IsEqual(const CItemEffectBase& other) const
{
    const auto* const same = dynamic_cast<const CItemEffectVector*>(&other);
    // The type name is compared because Move and Zoom share this class and fields, and a move
    // never equals a zoom.
    return same && same->GetTypeName() == GetTypeName() && same->m_target == m_target &&
           same->m_time == m_time && same->m_speed == m_speed;
}

bool CItemEffectVector::IsPlaying() const
{
    // Playing ends only on exact equality, which the per-axis clamping in Update reaches.
    return GetItem() && !(PGet() == m_target);
}

void CItemEffectVector::Update(const float dt)
{
    if (!IsPlaying())
        return;
    if (LandsAtOnce(m_time, m_speed))
    {
        PSet(m_target);
        return;
    }
    aVector2 p = PGet();
    aVector2 d = m_target - p;
    const float length = d.Length();
    // The length is not zero here, because IsPlaying has already ruled out reaching the target.
    d = aVector2(d.x / length, d.y / length);
    p = p + aVector2(d.x * dt * m_speed, d.y * dt * m_speed);
    // Each axis is clamped on its own, so an overshoot lands on the target. For example, with p =
    // (0, 0), target = (3, 4), speed 10 and dt 0.1, the direction is (0.6, 0.8) and p becomes
    // (0.6, 0.8); one step of dt 1 would clamp to (3, 4).
    if ((d.x >= 0 && p.x > m_target.x) || (d.x < 0 && p.x < m_target.x))
        p.x = m_target.x;
    if ((d.y >= 0 && p.y > m_target.y) || (d.y < 0 && p.y < m_target.y))
        p.y = m_target.y;
    PSet(p);
}

aVector2 CItemEffectMove::PGet() const
{
    return GetItem()->GetPosition();
}

void CItemEffectMove::PSet(const aVector2& value)
{
    GetItem()->SetPosition(value);
}

aVector2 CItemEffectZoom::PGet() const
{
    return GetItem()->GetZoom();
}

void CItemEffectZoom::PSet(const aVector2& value)
{
    GetItem()->SetZoom(value);
}

void CItemEffectRotate::Serialize(aSerializeUnit& unit)
{
    SerializeFloat(unit, m_target);
    SerializeFloat(unit, m_time);
    SerializeFloat(unit, m_speed);
}

bool CItemEffectRotate::Init(const std::string& init)
{
    std::sscanf(init.c_str(), "%f %f", &m_target, &m_time);
    return true;
}

void CItemEffectRotate::Start(CLogicItem* const item)
{
    CItemEffectBase::Start(item);
    if (m_speed == -1.0f && item)
        m_speed = std::fabs(m_target - item->GetRotateAngle()) / m_time;
}

bool CItemEffectRotate::IsEqual(const CItemEffectBase& other) const
{
    const auto* const same = dynamic_cast<const CItemEffectRotate*>(&other);
    return same && same->m_target == m_target && same->m_time == m_time && same->m_speed == m_speed;
}

bool CItemEffectRotate::IsPlaying() const
{
    return GetItem() && GetItem()->GetRotateAngle() != m_target;
}

void CItemEffectRotate::Update(const float dt)
{
    if (!IsPlaying())
        return;
    if (LandsAtOnce(m_time, m_speed))
    {
        GetItem()->SetRotateAngle(m_target);
        return;
    }
    const float a = GetItem()->GetRotateAngle();
    const float step = m_speed * dt;
    // Min or max stops the step at the target. Any side of the target is approached numerically,
    // without wrapping the angle.
    GetItem()->SetRotateAngle(m_target > a ? std::min(a + step, m_target) : std::max(a - step, m_target));
}

void CItemEffectColor::Serialize(aSerializeUnit& unit)
{
    // The start and elapsed time are stored, so a read effect resumes the fade where it stopped.
    vorn::aSerialize::SerializeInteger(unit, m_start.argb);
    vorn::aSerialize::SerializeInteger(unit, m_target.argb);
    SerializeFloat(unit, m_time);
    SerializeFloat(unit, m_elapsed);
}

bool CItemEffectColor::Init(const std::string& init)
{
    unsigned int target = m_target.argb;
    std::sscanf(init.c_str(), "%x %f", &target, &m_time);
    m_target = aColor(static_cast<uint32_t>(target));
    // Elapsed starts at 0 here, against its default of 1, so an effect that was initialised plays
    // at least one update.
    m_elapsed = 0.0f;
    return true;
}

void CItemEffectColor::Start(CLogicItem* const item)
{
    CItemEffectBase::Start(item);
    // The start is taken from the item's colour at Start. A clone that is restarted fades from the
    // item's colour at that time.
    if (item)
        m_start = item->GetColor();
}

bool CItemEffectColor::IsEqual(const CItemEffectBase& other) const
{
    const auto* const same = dynamic_cast<const CItemEffectColor*>(&other);
    // The start and elapsed time are not compared, so replaying the same target and time counts as
    // equal.
    return same && same->m_target == m_target && same->m_time == m_time;
}

bool CItemEffectColor::IsPlaying() const
{
    // Without a positive time the colour lands at the first update, which marks elapsed.
    return GetItem() && (m_time > 0.0f ? m_elapsed != m_time : m_elapsed == 0.0f);
}

void CItemEffectColor::Update(const float dt)
{
    if (!IsPlaying())
        return;
    float t = 1.0f;
    if (m_time > 0.0f)
    {
        m_elapsed = std::min(m_elapsed + dt, m_time);
        t = m_elapsed / m_time;
    }
    else
        m_elapsed = 1.0f;
    if (!std::isfinite(t))
        t = 1.0f;
    uint32_t out = 0;
    for (int shift = 0; shift < 32; shift += 8)
    {
        const int from = static_cast<int>((m_start.argb >> shift) & 0xFFu);
        const int to = static_cast<int>((m_target.argb >> shift) & 0xFFu);
        // Each byte, alpha included, moves on its own and truncates. For example, from 0xFF000000
        // to 0xFFFFFFFF at t = 0.25, each colour byte becomes 63, giving 0xFF3F3F3F.
        const int value = from + static_cast<int>(static_cast<float>(to - from) * t);
        out |= static_cast<uint32_t>(std::clamp(value, 0, 255)) << shift;
    }
    GetItem()->SetColor(aColor(out));
}

void RegisterItemEffectClasses()
{
    // These put the four names into the factory, so CItemEffectBase::Create("Move") and the others
    // can find them.
    CItemEffectMove::RegisterInFactory();
    CItemEffectZoom::RegisterInFactory();
    CItemEffectRotate::RegisterInFactory();
    CItemEffectColor::RegisterInFactory();
}

} // namespace qe
