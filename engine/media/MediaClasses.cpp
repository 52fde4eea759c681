#include "engine/media/MediaClasses.h"

#include "engine/media/video/Subtitles.h"
#include "engine/media/video/aTheoraVideo.h"

namespace vorn
{

void RegisterMediaClasses()
{
    aTheoraVideo::RegisterInFactory();
    Subtitles::RegisterInFactory();
}

} // namespace vorn
