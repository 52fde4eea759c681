#pragma once

#include "engine/core/aMemoryAccount.h"
#include "engine/core/aVector2.h"
#include "engine/core/fs/aOptionsFile.h"
#include "engine/graphics/resources/aResource.h"

#include <cstdint>
#include <memory>
#include <vector>

namespace vorn
{

class aParticleSystem;

struct ParticleGroupEntry
{
    std::shared_ptr<aParticleSystem> system; // owned by the entry, never shared between groups
    aVector2 offset;                         // from the group's position
};

// Particle systems that play together as one effect, each at its own offset: a
// resource read from an ini file ("psys_group") with one section per system.
// Users copy the resource and drive the copy; a copy starts stopped.
class aParticlesGroup : public aResource
{
    VORN_FACTORY_CLASS(aParticlesGroup, aResource, "ParticlesGroup")

public:
    aParticlesGroup() = default;
    // A copy the memory account has no room for is made empty, as a group past
    // the account is read, with a line naming the file.
    aParticlesGroup(const aParticlesGroup& other);
    aParticlesGroup& operator=(const aParticlesGroup& other) = delete;
    ~aParticlesGroup() override = default;

    const wchar_t* GetExtensions() const override;
    uint64_t GetHeldBytes() const override;
    uint32_t GetAvgCreationSpeed(const std::wstring& extension) const override;
    // Queues the textures of every section first.
    bool OnAddToTask(const aFileSystem::aPath& file, const aFileSystem::aPath* fallback,
                     const std::string& group, bool* sequential) override;
    bool Load(const aFileSystem::aPath& file, const std::string& group, const ResourceProperties* properties,
              void* context) override;
    // One entry per section of the document, in order ("pos" is its offset).
    // False, with no entry and a log line naming the file, when the systems
    // would pass the memory account.
    bool ReadGroup(const aFileSystem::aOptionsFile& ini, const std::string& group);
    // What one section's system holds against the memory account.
    static constexpr uint64_t kSystemBytes = 1024;

    // Null out of range.
    aParticleSystem* GetSystem(size_t index) const;
    const ParticleGroupEntry* GetEntry(size_t index) const;
    size_t GetEntryCount() const { return m_entries.size(); }

    void PlayAt(const aVector2& position, bool prewarm);
    void MoveTo(const aVector2& position);
    void Update(float seconds);
    // The first section on top.
    void Render();
    void Stop();
    void StopEmission();
    void SetAlpha(float alpha);
    bool IsEmitting() const;
    uint32_t GetParticleCount() const;

private:
    std::vector<ParticleGroupEntry> m_entries;
    aMemoryCharge m_charge; // what the systems hold
    std::wstring m_file;    // named when a copy is refused
};

} // namespace vorn
