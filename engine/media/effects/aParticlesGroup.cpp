/*
 * Reads and plays a group of particle systems as one effect. ReadGroup first charges the memory
 * account for each section's fixed system cost and for every particle the section's settings let
 * it keep live. Only after both charges succeed does it build one stopped system per section, at
 * the offset read from "pos". The copy constructor charges the same total again and clones each
 * system in the stopped state. PlayAt, Update and the other playing calls pass through to every
 * system at the group position plus its offset.
 */
#include "engine/media/effects/aParticlesGroup.h"

#include "engine/core/TextUtils.h"
#include "engine/media/effects/ParticleSharedState.h"
#include "engine/media/effects/aParticleSystem.h"

namespace vorn
{

using aFileSystem::aOptionsFile;
using aFileSystem::aPath;

aParticlesGroup::aParticlesGroup(const aParticlesGroup& other) : aResource(other), m_file(other.m_file)
{
    // The copy asks for exactly the bytes the source holds; on refusal it returns with no entries,
    // so every loop below does nothing.
    if (!m_charge.Grow(other.m_charge.GetBytes(), m_file, L"a copy of a particle group's systems",
                       L"vorn::aParticlesGroup::aParticlesGroup()."))
        return;
    m_entries.reserve(other.m_entries.size());
    for (const ParticleGroupEntry& entry : other.m_entries)
    {
        auto system = std::make_shared<aParticleSystem>(*entry.system);
        // The clone is told how many particles the group already paid for, so only particles past
        // that count are charged one at a time.
        system->SetChargedParticles(entry.system->GetChargedParticles(), m_file);
        // A copy never carries on the source's playback.
        system->Stop();
        m_entries.push_back(ParticleGroupEntry{std::move(system), entry.offset});
    }
}

uint64_t aParticlesGroup::GetHeldBytes() const
{
    uint64_t held = m_charge.GetBytes();
    for (const ParticleGroupEntry& entry : m_entries)
        held += entry.system != nullptr ? entry.system->GetHeldBytes() : 0;
    return held;
}

const wchar_t* aParticlesGroup::GetExtensions() const
{
    return L"psys_group";
}

uint32_t aParticlesGroup::GetAvgCreationSpeed(const std::wstring& extension) const
{
    if (extension == L"psys_group")
        return 3700;
    return aResource::GetAvgCreationSpeed(extension);
}

bool aParticlesGroup::OnAddToTask(const aPath& file, const aPath* const fallback, const std::string& group,
                                  bool* const sequential)
{
    // This is set before the ini is loaded, so it holds even when loading fails.
    if (sequential != nullptr)
        *sequential = true;
    aOptionsFile ini;
    if (!ini.Load(file))
        return false;
    for (const aOptionsFile::Section& section : ini.GetSections())
    {
        const aOptionsFile::Key* const texture = section.Find("texture");
        // Textures are queued once per section, in section order, before any system is read.
        QueueParticleTexture(file, fallback, group, texture != nullptr ? texture->value : std::string());
    }
    return true;
}

bool aParticlesGroup::Load(const aPath& file, const std::string& group, const ResourceProperties*, void*)
{
    aOptionsFile ini;
    if (!ini.Load(file))
        return false;
    return ReadGroup(ini, group);
}

bool aParticlesGroup::ReadGroup(const aOptionsFile& ini, const std::string& group)
{
    // Clearing comes before any charge, so a refused read leaves the group empty rather than
    // half-built.
    m_entries.clear();
    m_charge.Clear();
    m_file = StringToWString(ini.GetFileName());
    // A section of a few bytes makes a system that outlives the file, hundreds
    // of times its size, and the live particles it may keep: all are held
    // before any is made, so a group that does not fit is refused whole.
    aMemoryCharge charge;
    // For example, three sections charge 3 * 1024 = 3072 bytes before any settings are read.
    if (!charge.Grow(static_cast<uint64_t>(ini.GetSections().size()) * kSystemBytes, m_file, L"a particle group's systems",
                     L"vorn::aParticlesGroup::ReadGroup()."))
        return false;
    std::vector<uint32_t> capacities;
    capacities.reserve(ini.GetSections().size());
    uint64_t particleBytes = 0;
    for (const aOptionsFile::Section& section : ini.GetSections())
    {
        capacities.push_back(aParticleSystem::ReadParticleCapacity(section.GetKeys()));
        // The product is widened to 64 bits so a large capacity times the particle size cannot
        // wrap.
        particleBytes += uint64_t{capacities.back()} * sizeof(aParticleSystem::Particle);
    }
    // On either refusal m_charge stays cleared and no system exists yet.
    if (!charge.Grow(particleBytes, m_file, L"a particle group's live particles", L"vorn::aParticlesGroup::ReadGroup()."))
        return false;
    m_entries.reserve(ini.GetSections().size());
    // This iterator walks in step with the loop below, since both visit the same sections in the
    // same order.
    auto capacity = capacities.begin();
    for (const aOptionsFile::Section& section : ini.GetSections())
    {
        ParticleGroupEntry entry;
        if (const aOptionsFile::Key* const pos = section.Find("pos"))
            entry.offset.FromString(pos->value);
        entry.system = std::make_shared<aParticleSystem>();
        entry.system->ReadSettings(section.GetKeys(), group);
        entry.system->SetChargedParticles(*capacity++, m_file);
        entry.system->Stop();
        m_entries.push_back(std::move(entry));
    }
    // The charge moves into the group only once every system is built.
    m_charge = std::move(charge);
    return true;
}

aParticleSystem* aParticlesGroup::GetSystem(const size_t index) const
{
    return index < m_entries.size() ? m_entries[index].system.get() : nullptr;
}

const ParticleGroupEntry* aParticlesGroup::GetEntry(const size_t index) const
{
    return index < m_entries.size() ? &m_entries[index] : nullptr;
}

void aParticlesGroup::PlayAt(const aVector2& position, const bool prewarm)
{
    // The systems share one call's particle work.
    const particles::WorkScope work;
    // One WorkScope spans all the calls, so the group's systems share a single budget of particle
    // work.
    for (ParticleGroupEntry& entry : m_entries)
        entry.system->PlayAt(position + entry.offset, prewarm);
}

void aParticlesGroup::MoveTo(const aVector2& position)
{
    for (ParticleGroupEntry& entry : m_entries)
        entry.system->MoveTo(position + entry.offset);
}

void aParticlesGroup::Update(const float seconds)
{
    const particles::WorkScope work;
    for (ParticleGroupEntry& entry : m_entries)
        entry.system->Update(seconds);
}

void aParticlesGroup::Render()
{
    // Drawing in reverse puts the first section on top.
    for (auto entry = m_entries.rbegin(); entry != m_entries.rend(); ++entry)
        entry->system->Render();
}

void aParticlesGroup::Stop()
{
    for (ParticleGroupEntry& entry : m_entries)
        entry.system->Stop();
}

void aParticlesGroup::StopEmission()
{
    for (ParticleGroupEntry& entry : m_entries)
        entry.system->StopEmission();
}

void aParticlesGroup::SetAlpha(const float alpha)
{
    for (ParticleGroupEntry& entry : m_entries)
        entry.system->SetAlpha(alpha);
}

bool aParticlesGroup::IsEmitting() const
{
    for (const ParticleGroupEntry& entry : m_entries)
    {
        if (entry.system->IsEmitting())
            return true;
    }
    return false;
}

uint32_t aParticlesGroup::GetParticleCount() const
{
    uint32_t count = 0;
    for (const ParticleGroupEntry& entry : m_entries)
        count += entry.system->GetLiveCount();
    return count;
}

} // namespace vorn
