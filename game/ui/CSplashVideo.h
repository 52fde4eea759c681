#pragma once

#include "engine/graphics/resources/aResHold.h"
#include "game/ui/CSplashBase.h"

#include <string>

namespace vorn
{
class aTheoraVideo;
}

// A video splash: the settings folder's video file named by the resource name,
// loaded as a resource of the group "CSplashVideo". It lasts its configured time,
// whatever the video's length; without the video it fades with no picture.
class CSplashVideo : public CSplashBase
{
    VORN_FACTORY_CLASS(CSplashVideo, CSplashBase, "video")

public:
    static const char* const kGroup;

    CSplashVideo() = default;
    CSplashVideo(const CSplashVideo& other);
    CSplashVideo& operator=(const CSplashVideo&) = delete;
    // Stops the video it started; the resource goes with the last splash that
    // holds it (two splashes may show one file).
    ~CSplashVideo() override;

    bool Load(const vorn::aFileSystem::aOptionsFile& ini, const vorn::aFileSystem::aPath& folder) override;
    void Draw() override;
    bool Update(float dt) override;

    vorn::aTheoraVideo* GetVideo() const { return m_video; }

private:
    void PHold(vorn::aTheoraVideo* video);
    void PRelease();

    vorn::aResHold<vorn::aTheoraVideo> m_video;
    // The resource's name: the file name without its extension.
    std::string m_videoName;
    bool m_notStarted = true;
};
