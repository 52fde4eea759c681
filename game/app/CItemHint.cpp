/*
 * Shows a hint on a quest item in phases that Update drives. First, ray particle systems fly from
 * the panel's configured position to the item's centre, speeding up on the way. Then a ring of
 * particle systems circles the item, fading in and out and closing in to its centre, while the
 * item's picture blinks additively. After that nothing is drawn. Start makes stopped copies of the
 * shared particle resources and subscribes to the item's render events, where OnItemEvent draws
 * the blink. Timing, radii and speeds come from the game's hint settings, or from defaults when
 * there are none.
 */
#include "game/app/CItemHint.h"

#include "engine/core/ILog.h"
#include "engine/core/TextUtils.h"
#include "engine/core/serialize/aSerializeUnit.h"
#include "engine/graphics/DrawMode.h"
#include "engine/graphics/aGraphServer.h"
#include "engine/graphics/resources/aResManager.h"
#include "engine/media/effects/aParticleSystem.h"
#include "engine/media/effects/aParticlesGroup.h"
#include "game/ui/CGameSettings.h"
#include "quest/objects/CLogicItem.h"
#include "quest/world/CChapterBase.h"
#include "quest/world/CQuestEngine.h"
#include "quest/world/CRoomBase.h"

#include <algorithm>
#include <cmath>
#include <initializer_list>
#include <utility>

using vorn::aParticlesGroup;
using vorn::aParticleSystem;
using vorn::aVector2;
using vorn::aSerialize::aSerializeUnit;

namespace
{

// 2π as a float; ring angles are kept within one turn of it.
const float kItemHintTwoPi = 6.2831855f;

// One source shared by all hints; when set, it replaces the engine lookup in GetRoomPosition.
std::function<aVector2()>& RoomPositionSource()
{
    static std::function<aVector2()> source;
    return source;
}

// A stopped copy of a shared resource; null when there is none.
template <class T> std::unique_ptr<T> StoppedCopy(const T* shared)
{
    if (shared == nullptr)
        return nullptr;
    // Each hint gets its own copy, so playing it leaves the shared resource untouched.
    auto copy = std::make_unique<T>(*shared);
    copy->Stop();
    return copy;
}

const aParticleSystem* SharedSystem(const char* name)
{
    vorn::aResManager* const resources = vorn::aResManager::GetInstance();
    return resources ? resources->GetParticleSystem(name, "", true) : nullptr;
}

const aParticlesGroup* SharedGroup(const char* name)
{
    vorn::aResManager* const resources = vorn::aResManager::GetInstance();
    return resources ? resources->GetParticlesGroup(name, "", true) : nullptr;
}

// Each hint owns its own copy instead of sharing the source's particles.
template <class T> std::unique_ptr<T> Copy(const std::unique_ptr<T>& source)
{
    return source ? std::make_unique<T>(*source) : nullptr;
}

template <class T> void Advance(const std::unique_ptr<T>& particles, const float dt)
{
    if (particles)
        particles->Update(dt);
}

// The track anew, with these (time, value) keys in one easing mode.
void PSetItemHintKeys(vorn::Math::aInterpolator<float>& track, const int32_t mode,
             std::initializer_list<std::pair<float, float>> keys)
{
    // Assigning a fresh track drops any keys from an earlier reset.
    track = vorn::Math::aInterpolator<float>();
    track.SetDefaultMode(mode);
    for (const auto& key : keys)
        track.AddKey(key.first, key.second, mode, 0.0f);
}

template <class T> void Draw(const std::unique_ptr<T>& particles)
{
    if (particles)
        particles->Render();
}

} // namespace

CItemHint::CItemHint()
{
    PReset();
}

CItemHint::CItemHint(const CItemHint& other)
    : qe::CItemEffectBase(other), vorn::Utils::aEventReceiver(other), m_phase(other.m_phase),
      m_time(other.m_time), m_speed(other.m_speed), m_ringAngle(other.m_ringAngle), m_flying(other.m_flying),
      m_alphaTrack(other.m_alphaTrack), m_blinkTrack(other.m_blinkTrack),
      m_closingTrack(other.m_closingTrack), m_ray0(Copy(other.m_ray0)), m_ray1(Copy(other.m_ray1)),
      m_start(Copy(other.m_start)), m_end(Copy(other.m_end))
{
    // Ring entries are copied one by one.
    for (const auto& system : other.m_ring)
        m_ring.push_back(Copy(system));
}

CItemHint::~CItemHint() = default;

void CItemHint::SetRoomPositionSource(std::function<aVector2()> source)
{
    RoomPositionSource() = std::move(source);
}

aVector2 CItemHint::GetRoomPosition()
{
    // An installed source wins. Otherwise the result is the current room of the current chapter,
    // or (0, 0) when any link is missing.
    if (const auto& source = RoomPositionSource())
        return source();
    const qe::CQuestEngine* const engine = qe::CQuestEngine::GetInstance();
    const qe::CChapterBase* const chapter = engine != nullptr ? engine->GetCurrentChapter().get() : nullptr;
    const qe::CChapterBase::RoomPtr room = chapter != nullptr ? chapter->GetCurrentRoom() : nullptr;
    return room != nullptr ? room->GetPosition() : aVector2();
}

const HintEffectSettings& CItemHint::PSettings() const
{
    // The defaults keep every caller working when there is no settings instance.
    static const HintEffectSettings defaults;
    const CGameSettings* const settings = CGameSettings::GetInstance();
    return settings ? settings->HintEffect : defaults;
}

float CItemHint::RingRadius(const HintEffectSettings& settings, const aVector2& size)
{
    // Half the smaller side, then clamped: a 300 x 80 item gives 40, raised to MinRadius if that
    // is larger. The maximum is applied last, so it wins if the two limits cross.
    float radius = std::min(size.x, size.y) / 2.0f;
    if (radius < settings.MinRadius)
        radius = settings.MinRadius;
    if (radius > settings.MaxRadius)
        radius = settings.MaxRadius;
    return radius;
}

int32_t CItemHint::RingPoints(const HintEffectSettings& settings, const float radius, const bool log)
{
    // Points grow with the radius above the minimum and are rounded by adding 0.5 before
    // truncation. Radius 60, MinRadius 40, 0.1 points per pixel and MinPoints 6 give 8.5, so 8.
    // The sum is in double so a huge value is caught before the int cast.
    const double n =
        (double(radius) - settings.MinRadius) * settings.AddPointOverMinRad + settings.MinPoints + 0.5;
    // NaN or a negative count gives an empty ring.
    if (!std::isfinite(n) || n < 0.0)
        return 0;
    // Only Start passes log, so the cut is reported once rather than every frame.
    if (n >= double(kMaxRingPoints) + 1.0)
    {
        if (log)
            vorn::LogLine(vorn::FormatString("CItemHint::Start(). Ring of %g points cut to %d", n,
                                             static_cast<int>(kMaxRingPoints)));
        return kMaxRingPoints;
    }
    return static_cast<int32_t>(n);
}

void CItemHint::PReset()
{
    // m_time 0 marks the first frame of a phase for PFlyIn and PCircle.
    m_time = 0.0f;
    m_phase = PHASE_FlyIn;
    m_ringAngle = 0.0f;
    using vorn::Math::INTERP_LINEAR;
    using vorn::Math::INTERP_SMOOTH;
    // Alpha fades in over the first 15 % of the show time, holds, and fades out over the last 15
    // %.
    PSetItemHintKeys(m_alphaTrack, INTERP_LINEAR, {{0.0f, 0.0f}, {0.15f, 1.0f}, {0.85f, 1.0f}, {1.0f, 0.0f}});
    // The item blinks three times, each time from full to none.
    PSetItemHintKeys(m_blinkTrack, INTERP_SMOOTH,
            {{0.0f, 1.0f}, {0.2f, 0.0f}, {0.4f, 1.0f}, {0.6f, 0.0f}, {0.8f, 1.0f}, {1.0f, 0.0f}});
    // The last key's value is the ring's radius, negated, set by Start.
    PSetItemHintKeys(m_closingTrack, INTERP_LINEAR, {{0.0f, 0.0f}, {0.85f, 0.0f}, {1.0f, 0.0f}});
}

void CItemHint::Serialize(aSerializeUnit& unit)
{
    // Nothing is written. A read jumps to the end, so a restored hint draws nothing.
    if (unit.GetMode() != aSerializeUnit::ModeRead)
        return;
    m_time = PSettings().ShowTime;
    m_phase = PHASE_Finished;
}

bool CItemHint::Init(const std::string& /*init*/)
{
    // The string is ignored, so every hint looks the same.
    PReset();
    return true;
}

aVector2 CItemHint::PItemSize() const
{
    return aVector2(GetItem()->GetWidth(), GetItem()->GetHeight());
}

aVector2 CItemHint::GetItemCentre() const
{
    const qe::CLogicItem& item = *GetItem();
    // Screen position: the room offset plus the item's visible top-left after zooming about its
    // zoom centre, plus half its unzoomed size.
    const aVector2 topLeft = GetRoomPosition() + item.GetPosition() +
                             (aVector2(1.0f, 1.0f) - item.GetZoom()) * item.GetZoomCenter();
    return topLeft + PItemSize() * 0.5f;
}

void CItemHint::Start(qe::CLogicItem* const item)
{
    // Drops the subscription to an earlier item before the item changes.
    if (GetItem() != nullptr)
        ReleaseConnectionList();
    qe::CItemEffectBase::Start(item);
    if (item == nullptr)
        return;
    // Render events let OnItemEvent draw the blink after the item itself.
    item->SetRenderEvents(true);
    qe::CLogicItem::Connect(item, this, &CItemHint::OnItemEvent);

    const HintEffectSettings& settings = PSettings();
    const float radius = RingRadius(settings, PItemSize());
    const int32_t points = RingPoints(settings, radius, true);
    m_ring.clear();
    // Without the hint resource the ring stays empty and PCircle places no points.
    if (const aParticleSystem* const ring = SharedSystem("hint"))
        for (int32_t i = 0; i < points; ++i)
            m_ring.push_back(StoppedCopy(ring));
    // Makes the ring close to radius zero at the end of the show time.
    m_closingTrack.EditKeys().back().value = -radius;
    m_closingTrack.Changed();
    m_ray0 = StoppedCopy(SharedSystem("hint_ray0"));
    m_ray1 = StoppedCopy(SharedSystem("hint_ray1"));
    m_start = StoppedCopy(SharedGroup("hint_start"));
    m_end = StoppedCopy(SharedGroup("hint_end"));
}

bool CItemHint::IsEqual(const qe::CItemEffectBase& other) const
{
    // Any effect on the same item counts as equal, whatever its class.
    return other.GetItem() == GetItem();
}

const aParticleSystem* CItemHint::GetRingSystem(const size_t index) const
{
    return index < m_ring.size() ? m_ring[index].get() : nullptr;
}

void CItemHint::Update(const float dt)
{
    if (GetItem() == nullptr)
        return;
    // A finished hint does nothing more.
    if (m_phase == PHASE_FlyIn)
        PFlyIn(dt);
    else if (m_phase == PHASE_Circling)
        PCircle(dt);
}

namespace
{

// A fly-in always arrives: a start speed the settings make zero, negative or no
// number is the default's, and the flight never slows below the slower of its
// start and the default's, so the hint's charge is never spent on a flight that
// never ends. A slow start asked for is kept.
float PStartSpeed(const float asked)
{
    return asked > 0.0f && std::isfinite(asked) ? asked : HintEffectSettings().FlySpeed;
}

float PFlySpeed(const float speed, const float asked)
{
    // For example, asking for 50 against a default of 200 gives a floor of 50, and a speed that
    // has become NaN falls back to that floor.
    const float slowest = std::min(PStartSpeed(asked), HintEffectSettings().FlySpeed);
    return speed >= slowest && std::isfinite(speed) ? speed : slowest;
}

} // namespace

void CItemHint::PFlyIn(const float dt)
{
    const HintEffectSettings& settings = PSettings();
    const aVector2 start =
        CGameSettings::GetInstance() ? CGameSettings::GetInstance()->GamePanel.RP_PsysPos : aVector2();
    // Here m_time is only a first-frame flag: it becomes 1 after the first frame and 0 again on
    // arrival.
    const bool first = m_time == 0.0f;
    if (first)
    {
        m_flying = start;
        m_speed = PStartSpeed(settings.FlySpeed);
        m_time = 1.0f;
    }
    // Recomputed every frame, so the flight follows a moving item or room.
    const aVector2 centre = GetItemCentre();
    const aVector2 way = centre - m_flying;
    const float distance = way.Length();
    if (distance > 0.0f)
    {
        const aVector2 d = way / distance;
        // Moves by speed x dt toward the centre; the speed then rises by FlyIncInSec per second.
        m_flying += d * (dt * m_speed);
        m_speed = PFlySpeed(m_speed + dt * settings.FlyIncInSec, settings.FlySpeed);
        // Clamping each axis once it passes the centre makes the arrival exact, so the equality
        // test below fires instead of the point stepping back and forth around the centre.
        if ((d.x >= 0.0f && m_flying.x > centre.x) || (d.x < 0.0f && m_flying.x < centre.x))
            m_flying.x = centre.x;
        if ((d.y >= 0.0f && m_flying.y > centre.y) || (d.y < 0.0f && m_flying.y < centre.y))
            m_flying.y = centre.y;
    }
    else
    {
        // Starting on the centre: there is no way to go (and no direction to divide out).
        m_flying = centre;
    }

    if (first)
    {
        if (m_ray0)
            m_ray0->PlayAt(m_flying, false);
        if (m_ray1)
            m_ray1->PlayAt(m_flying, false);
        // The start group stays at the start point while the rays follow the flying point.
        if (m_start)
            m_start->PlayAt(start, false);
    }
    else
    {
        if (m_ray0)
        {
            m_ray0->SetEmitterPosition(m_flying);
            m_ray0->Update(dt);
        }
        if (m_ray1)
        {
            m_ray1->MoveTo(m_flying);
            m_ray1->Update(dt);
        }
        Advance(m_start, dt);
    }

    if (m_flying == centre)
    {
        // Reset so PCircle treats its next call as its first.
        m_time = 0.0f;
        m_phase = PHASE_Circling;
        // The rays stop emitting but PCircle keeps advancing them, so their particles die out.
        if (m_ray0)
            m_ray0->StopEmission();
        if (m_ray1)
            m_ray1->StopEmission();
        if (m_end)
            m_end->PlayAt(centre, false);
    }
}

void CItemHint::PCircle(const float dt)
{
    const HintEffectSettings& settings = PSettings();
    // Without a circling time there is nothing to show (the tracks would read 0 / 0).
    if (!(settings.ShowTime > 0.0f))
    {
        m_phase = PHASE_Finished;
        m_time = settings.ShowTime;
        return;
    }
    const bool first = m_time == 0.0f;
    m_time += dt;
    // The time is clamped to ShowTime, so s below never exceeds 1.
    if (m_time > settings.ShowTime)
    {
        m_phase = PHASE_Finished;
        m_time = settings.ShowTime;
    }

    const float radius0 = RingRadius(settings, PItemSize());
    const int32_t points = RingPoints(settings, radius0, false);
    // Points are spaced evenly by step; 8 points give about 0.785 radians.
    const float step = points > 0 ? kItemHintTwoPi / float(points) : kItemHintTwoPi;
    m_ringAngle += dt;
    // The ring turns at one radian per second. Wrapping by one step looks the same because the
    // points are evenly spaced, so the angle stays small without a visible jump.
    if (m_ringAngle > step)
        m_ringAngle -= step;

    const float s = m_time / settings.ShowTime;
    // radius0 is recomputed from the current item size, while the closing amount was fixed at
    // Start.
    const float radius = radius0 + m_closingTrack.GetValue(s);
    const float alpha = m_alphaTrack.GetValue(s);
    const aVector2 centre = GetItemCentre();
    float a = m_ringAngle;
    for (const auto& system : m_ring)
    {
        const aVector2 point = centre + aVector2(std::cos(a) * radius, std::sin(a) * radius);
        system->SetAlpha(alpha);
        // The first circling frame starts each point's system at its spot; later frames move its
        // emitter and advance it.
        if (first)
            system->PlayAt(point, false);
        else
        {
            system->SetEmitterPosition(point);
            system->Update(dt);
        }
        a += step;
        if (a > kItemHintTwoPi)
            a -= kItemHintTwoPi;
    }
    // The fly-in effects keep running so their remaining particles can finish.
    Advance(m_ray0, dt);
    Advance(m_ray1, dt);
    Advance(m_start, dt);
    Advance(m_end, dt);
}

void CItemHint::Render()
{
    // During the fly-in only the rays and the start group are drawn; the end group and the ring
    // appear once circling starts.
    if (m_phase == PHASE_Finished)
        return;
    Draw(m_ray0);
    Draw(m_ray1);
    Draw(m_start);
    if (m_phase != PHASE_Circling)
        return;
    Draw(m_end);
    for (const auto& system : m_ring)
        system->Render();
}

int CItemHint::OnItemEvent(qe::CLogicItem* const sender, const int32_t code, void* /*data*/)
{
    const HintEffectSettings& settings = PSettings();
    if (code != qe::CLogicItem::EVENT_AfterRender || m_phase != PHASE_Circling || sender == nullptr ||
        !(settings.ShowTime > 0.0f))
        return 0;
    const qe::CVizObjectPtr picture = sender->GetCurrentVizObject();
    if (!picture)
        return 0;
    // At s = 0.2 the blink is 0 and the extra pass adds nothing; at 0.4 it is at full strength.
    const float alpha = m_blinkTrack.GetValue(m_time / settings.ShowTime);
    const aVector2 room = GetRoomPosition();
    vorn::aGraphServer* const server = vorn::aGraphServer::GetServer();
    // The previous mode is restored after the extra pass so later drawing is unaffected. Without a
    // server, the picture is drawn in whatever mode is current.
    const vorn::DrawMode mode = server ? server->GetDrawMode() : 0;
    if (server)
        server->SetDrawMode(vorn::BLEND_ADDITIVE, true);
    picture->Render(alpha, &room);
    if (server)
        server->SetDrawMode(mode, true);
    // Always returns 0, whether or not it drew.
    return 0;
}
