#include "engine/media/MediaClasses.h"

#include "engine/media/effects/aParticleSystem.h"
#include "engine/media/effects/aParticlesGroup.h"

namespace vorn
{

void RegisterMediaClasses()
{
    aParticleSystem::RegisterInFactory();
    aParticlesGroup::RegisterInFactory();
}

} // namespace vorn
