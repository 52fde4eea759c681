#include "engine/media/MediaClasses.h"

#include "engine/media/effects/aParticleSystem.h"
#include "engine/media/effects/aParticlesGroup.h"
#include "engine/media/sound/aSound.h"

namespace vorn
{

void RegisterMediaClasses()
{
    aSound::RegisterInFactory();
    aParticleSystem::RegisterInFactory();
    aParticlesGroup::RegisterInFactory();
}

} // namespace vorn
