#include "engine/media/MediaClasses.h"

#include "engine/media/sound/aSound.h"

namespace vorn
{

void RegisterMediaClasses()
{
    aSound::RegisterInFactory();
}

} // namespace vorn
