// The resource manager's particle look-ups and queue forms, which live with the
// particle types above the graphics layer.
#include "engine/graphics/resources/aResManager.h"
#include "engine/media/effects/aParticleSystem.h"
#include "engine/media/effects/aParticlesGroup.h"

namespace vorn
{

using aFileSystem::aPath;

// Looks up a particle system by name within group through the shared typed look-up, passing the
// log flag on unchanged.
aParticleSystem* aResManager::GetParticleSystem(const std::string& name, const std::string& group,
                                                const bool log)
{
    return GetTyped<aParticleSystem>(name, group, log);
}

// The same typed look-up, for particles groups.
aParticlesGroup* aResManager::GetParticlesGroup(const std::string& name, const std::string& group,
                                                const bool log)
{
    return GetTyped<aParticlesGroup>(name, group, log);
}

// Queues every particle-system resource found in folder under group, and returns what AddDirToTask
// returns; fallback, context and both logging flags go through unchanged.
bool aResManager::AddParticleSystemDirToTask(const aPath& folder, const std::string& group,
                                             const aPath* fallback, void* const context, const bool logExists,
                                             const bool logMissing)
{
    return AddDirToTask<aParticleSystem>(folder, group, fallback, context, logExists, logMissing);
}

// The same directory queueing, for particles groups.
bool aResManager::AddParticlesGroupDirToTask(const aPath& folder, const std::string& group,
                                             const aPath* fallback, void* const context, const bool logExists,
                                             const bool logMissing)
{
    return AddDirToTask<aParticlesGroup>(folder, group, fallback, context, logExists, logMissing);
}

// Queues one particles-group file, named file, from folder rather than a whole directory.
bool aResManager::AddParticlesGroupToTask(const aPath& folder, const std::string& file,
                                          const std::string& group, const aPath* fallback,
                                          void* const context, const bool logExists, const bool logMissing)
{
    return AddOneResourceToTask<aParticlesGroup>(folder, file, group, fallback, context, logExists,
                                                 logMissing);
}

} // namespace vorn
