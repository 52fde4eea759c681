#pragma once

#include "engine/media/video/aTheoraVideo.h"
#include "quest/objects/CVizObject.h"

namespace qe
{

// A Theora video of the room, named after the object; it plays from Load on.
class CVizObjVideo : public CVizObject
{
    VORN_FACTORY_CLASS(CVizObjVideo, CVizObject, "video")

public:
    CVizObjVideo() = default;

    void Load(const std::string& name, const std::string& roomName, vorn::aFileSystem::aOptionsFile& ini) override;
    void Serialize(vorn::aSerialize::aSerializeUnit& unit, uint8_t version) override;
    void Update(float dt) override;
    bool HitTest(const vorn::Point& point) const override;

    bool IsAnimatedObject() const override { return true; }
    // Starts the video from its beginning with the loop flag and the video type.
    void PlayAnimation() override;
    bool IsAnimPlaying() const override { return m_hasVideo && m_video.IsPlaying(); }
    void SetAnimPause(bool pause) override;
    bool IsAnimPaused() const override { return m_hasVideo && m_video.IsPaused(); }

    const std::string& GetVideoName() const { return m_videoName; }
    bool IsLooped() const { return m_loop; }
    // Null while the object has no video.
    vorn::aTheoraVideo* GetVideo() { return m_hasVideo ? &m_video : nullptr; }

protected:
    CVizObjVideo(const CVizObjVideo&) = default;

    void PDraw(const vorn::aVector2& position, const vorn::aColor& color, const vorn::aVector2& zoom,
               float angle) override;

private:
    bool PLoadVideo();
    // Steps a stopped-at-start video to frame with drawing off but for the last frame.
    void PSeek(int32_t frame);

    bool m_loop = false;
    std::string m_videoName;
    vorn::aTheoraVideo m_video;
    bool m_hasVideo = false;
    std::string m_videoType;
};

} // namespace qe
