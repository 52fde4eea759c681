/*
 * Runs a particle group as a room object. The object owns a copy of the group, sized to the union
 * of its emitter rectangles and started at the object's position. Drawing remembers the position,
 * zoom and alpha it last applied, and only acts on a change: it moves the emitters, rescales
 * settings and live particles by the ratio of new to old zoom, or sets the alpha. In debug mode,
 * holding F9 freezes updates and hides drawing. Saving stores the group name and the pause flag,
 * and a read with a different name reloads and restarts the group.
 */
#include "quest/objects/CVizObjParticles.h"

#include "engine/core/serialize/SerializeStrings.h"
#include "engine/core/serialize/SerializeValues.h"
#include "engine/graphics/aInputServer.h"
#include "engine/media/effects/aParticleSystem.h"
#include "engine/media/effects/aParticlesGroup.h"
#include "platform/input/KeyCodes.h"
#include "quest/objects/VizObjResources.h"
#include "quest/script/CQeSetup.h"

#include <cmath>

namespace qe
{

using vorn::aVector2;

namespace
{

bool PIsUsableZoom(const aVector2& zoom)
{
    // Zero or a non-finite value on either axis is refused.
    return std::isfinite(zoom.x) && std::isfinite(zoom.y) && zoom.x != 0.0f && zoom.y != 0.0f;
}

void PScaleRange(vorn::FloatRange& range, float factor)
{
    range.min *= factor;
    range.max *= factor;
}

} // namespace

bool IsParticlesDebugBlocked()
{
    const CQeSetup* const setup = CQeSetup::GetInstance();
    const vorn::aInputServer* const input = vorn::aInputServer::GetInstance();
    // The result is false without a setup, outside debug mode or without an input server; F9
    // matters only after these checks pass.
    if (setup == nullptr || !setup->IsDebugMode() || input == nullptr)
        return false;
    const vorn::aKeyState state = input->GetKeyState(vorn::platform::Key::F9);
    return state == vorn::KEY_PRESSED || state == vorn::KEY_HELD;
}

CVizObjParticles::CVizObjParticles() = default;
CVizObjParticles::~CVizObjParticles() = default;

// The group is copied deeply, so a copy runs its own particles instead of sharing them.
CVizObjParticles::CVizObjParticles(const CVizObjParticles& other)
    : CVizObject(other), m_groupName(other.m_groupName),
      m_group(other.m_group ? std::make_unique<vorn::aParticlesGroup>(*other.m_group) : nullptr),
      m_lastPosition(other.m_lastPosition), m_lastZoom(other.m_lastZoom), m_lastAlpha(other.m_lastAlpha),
      m_paused(other.m_paused)
{
}

void CVizObjParticles::Load(const std::string& name, const std::string& roomName,
                            vorn::aFileSystem::aOptionsFile& ini)
{
    CVizObject::Load(name, roomName, ini);
    m_groupName = name;
    m_paused = false;
    // The group is started with prewarm only when it loaded.
    if (PLoadGroup())
        PRestart(true);
}

bool CVizObjParticles::PLoadGroup()
{
    vorn::aResManager* const manager = vorn::aResManager::GetInstance();
    const vorn::aParticlesGroup* const found =
        manager ? manager->GetParticlesGroup(m_groupName, m_roomName, true) : nullptr;
    if (found == nullptr)
        return false;

    bool first = true;
    vorn::RectF bounds;
    for (size_t i = 0; i < found->GetEntryCount(); ++i)
    {
        const vorn::ParticleGroupEntry* const entry = found->GetEntry(i);
        // An entry with no system counts as an empty rectangle at its offset.
        const aVector2 size = entry->system ? entry->system->GetEmitterSize() : aVector2();
        const vorn::RectF rect(entry->offset.x, entry->offset.y, size.x, size.y);
        // The first rectangle seeds the bounds, so the union is not stretched by a default
        // rectangle.
        bounds = first ? rect : bounds.Union(rect);
        first = false;
    }
    m_size = aVector2(bounds.w, bounds.h);
    m_group = std::make_unique<vorn::aParticlesGroup>(*found);
    // The fresh copy is unscaled and unfaded, so these baselines make the next draw rescale by the
    // full zoom: a first zoom of 2 gives a ratio of 2/1.
    m_lastAlpha = 1.0f;
    m_lastZoom = aVector2(1.0f, 1.0f);
    return true;
}

void CVizObjParticles::PRestart(bool prewarm)
{
    if (!m_group)
        return;
    m_group->Stop();
    m_group->PlayAt(m_position, prewarm);
    // PDraw compares the drawn position with this one and moves emitters only when they differ.
    m_lastPosition = m_position;
}

void CVizObjParticles::PlayAnimation()
{
    m_paused = false;
    // This restart skips prewarm, unlike Load and a save read.
    PRestart(false);
}

bool CVizObjParticles::IsAnimPlaying() const
{
    // The result stays true after emission stops, until the last particle is gone.
    return m_group && (m_group->GetParticleCount() > 0 || m_group->IsEmitting());
}

void CVizObjParticles::Update(float dt)
{
    if (m_group && !m_paused && !IsParticlesDebugBlocked())
        m_group->Update(dt);
}

void CVizObjParticles::PRescale(const aVector2& ratio)
{
    // m_group must exist here; PDraw checks it before calling.
    for (size_t i = 0; i < m_group->GetEntryCount(); ++i)
    {
        vorn::aParticleSystem* const system = m_group->GetSystem(i);
        if (system == nullptr)
            continue;
        vorn::ParticleSettings& settings = system->EditSettings();
        settings.emitterSize *= ratio;
        settings.sizeMin *= ratio;
        settings.sizeMid *= ratio;
        settings.sizeMax *= ratio;
        // Velocity, gravity, wind and live particle sizes scale by the x ratio alone, while the
        // emitter and size settings take both axes.
        PScaleRange(settings.velocity, ratio.x);
        PScaleRange(settings.gravity, ratio.x);
        PScaleRange(settings.wind, ratio.x);
        for (vorn::aParticleSystem::Particle* p = system->EditParticles(); p != nullptr; p = p->next)
        {
            for (float& size : p->size.values)
                size *= ratio.x;
            p->velocity *= ratio.x;
        }
    }
}

void CVizObjParticles::PDraw(const aVector2& position, const vorn::aColor& color, const aVector2& zoom,
                             float /*angle*/)
{
    if (!m_group || IsParticlesDebugBlocked())
        return;
    // A zero or broken zoom would poison every later ratio: wait for a usable one.
    if (!PIsUsableZoom(zoom))
        return;
    if (position.x != m_lastPosition.x || position.y != m_lastPosition.y)
    {
        for (size_t i = 0; i < m_group->GetEntryCount(); ++i)
        {
            // Each emitter goes to the drawn position plus its offset times zoom: an offset of
            // (10, 4) at zoom 2 lands 20 across and 8 down.
            if (vorn::aParticleSystem* const system = m_group->GetSystem(i))
                system->MoveTo(position + m_group->GetEntry(i)->offset * zoom);
        }
        m_lastPosition = position;
    }
    if (zoom.x != m_lastZoom.x || zoom.y != m_lastZoom.y)
    {
        // The ratio is new zoom over old, so going from 1 to 2 doubles everything and going back
        // from 2 to 1 halves it.
        PRescale(aVector2(zoom.x / m_lastZoom.x, zoom.y / m_lastZoom.y));
        m_lastZoom = zoom;
    }
    // An alpha of 128 gives about 0.502, and SetAlpha runs only when the value changes.
    const float alpha = static_cast<float>(color.GetAlpha()) / 255.0f;
    if (alpha != m_lastAlpha)
    {
        m_lastAlpha = alpha;
        m_group->SetAlpha(alpha);
    }
    m_group->Render();
}

void CVizObjParticles::Serialize(vorn::aSerialize::aSerializeUnit& unit, uint8_t /*version*/)
{
    using namespace vorn::aSerialize;
    PSerializeBaseChild(unit);
    std::string name = m_groupName;
    SerializeString(unit, name);
    SerializeBool(unit, m_paused);
    // When writing, or when the saved name is the group already loaded, the method stops here, and
    // the pause flag just read applies to the running group.
    if (unit.GetMode() != aSerializeUnit::ModeRead || name == m_groupName)
        return;

    m_groupName = name;
    QueueMissingResource<vorn::aParticlesGroup>(
        *this, m_groupName, L"ParticleGroups",
        [this](vorn::aResManager& manager, const vorn::aFileSystem::aPath& folder)
        {
            const vorn::aFileSystem::aPath textures(L"particles:Images");
            manager.AddParticlesGroupToTask(folder, m_groupName, m_roomName, &textures, nullptr, true, true);
        });
    // The old group is dropped first, so a failed load leaves no group, and drawing and updates
    // then do nothing.
    m_group.reset();
    if (PLoadGroup())
    {
        // A successful reload clears the pause flag just read and restarts the group with prewarm.
        m_paused = false;
        PRestart(true);
    }
}

} // namespace qe
