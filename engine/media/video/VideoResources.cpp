// The resource manager's access to videos and subtitles, which live above it.
#include "engine/graphics/resources/aResManager.h"
#include "engine/media/video/Subtitles.h"
#include "engine/media/video/aTheoraVideo.h"

namespace vorn
{

aTheoraVideo* aResManager::GetTheoraVideo(const std::string& name, const std::string& group, const bool log)
{
    // Forwards to GetTyped for aTheoraVideo, passing name, group and log through unchanged.
    return GetTyped<aTheoraVideo>(name, group, log);
}

Subtitles* aResManager::GetSubtitles(const std::string& name, const std::string& group, const bool log)
{
    // The same lookup, typed for Subtitles.
    return GetTyped<Subtitles>(name, group, log);
}

bool aResManager::AddTheoraVideoToTask(const aFileSystem::aPath& folder, const std::string& file,
                                       const std::string& group, const aFileSystem::aPath* fallback,
                                       void* const context, const bool logExists, const bool logMissing)
{
    // Queues one video file through AddOneResourceToTask for aTheoraVideo, passing the fallback
    // path, context and both log flags through as given and returning its result unchanged.
    return AddOneResourceToTask<aTheoraVideo>(folder, file, group, fallback, context, logExists, logMissing);
}

} // namespace vorn
