/*
 * Registers each of the media layer's resource types with the resource factory, one
 * RegisterInFactory call per type.
 */
#include "engine/media/MediaClasses.h"

#include "engine/media/effects/aParticleSystem.h"
#include "engine/media/effects/aParticlesGroup.h"
#include "engine/media/sound/aSound.h"
#include "engine/media/video/Subtitles.h"
#include "engine/media/video/aTheoraVideo.h"

namespace vorn
{

void RegisterMediaClasses()
{
    aSound::RegisterInFactory();
    aParticleSystem::RegisterInFactory();
    aParticlesGroup::RegisterInFactory();
    aTheoraVideo::RegisterInFactory();
    Subtitles::RegisterInFactory();
}

} // namespace vorn
