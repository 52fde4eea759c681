/*
 * Plays a video resource as a room object: Load finds the video named after the object and starts
 * it, Update advances it, PDraw draws it, and hit tests read the video's alpha at the point. Every
 * call checks m_hasVideo, so an object without a video draws nothing and is never hit. Saving
 * stores loop, name, type, current frame and pause; reading reloads the video only when the name
 * changed or none was bound, then seeks and restores the pause.
 */
#include "quest/objects/CVizObjVideo.h"

#include "engine/core/fs/aOptionsFile.h"
#include "engine/core/serialize/SerializeStrings.h"
#include "engine/core/serialize/SerializeValues.h"
#include "quest/objects/VizObjResources.h"

namespace qe
{

void CVizObjVideo::Load(const std::string& name, const std::string& roomName, vorn::aFileSystem::aOptionsFile& ini)
{
    CVizObject::Load(name, roomName, ini);
    m_loop = ini.GetInt("VideoLoop", 0) != 0;
    m_videoType = ini.GetKeyDefault("VideoType", std::string());
    m_videoName = name;
    PLoadVideo();
    PlayAnimation();
}

bool CVizObjVideo::PLoadVideo()
{
    vorn::aResManager* const manager = vorn::aResManager::GetInstance();
    const vorn::aTheoraVideo* const found = manager ? manager->GetTheoraVideo(m_videoName, m_roomName, true) : nullptr;
    m_hasVideo = found != nullptr;
    if (m_hasVideo)
        m_video = *found;
    return m_hasVideo;
}

void CVizObjVideo::PlayAnimation()
{
    // The object's size is taken from the video only when Play succeeds.
    if (m_hasVideo && m_video.Play(m_loop, m_videoType))
        m_size = vorn::aVector2(static_cast<float>(m_video.GetWidth()), static_cast<float>(m_video.GetHeight()));
}

void CVizObjVideo::SetAnimPause(bool pause)
{
    if (m_hasVideo)
        m_video.SetPause(pause);
}

void CVizObjVideo::Serialize(vorn::aSerialize::aSerializeUnit& unit, uint8_t /*version*/)
{
    using namespace vorn::aSerialize;
    PSerializeBaseChild(unit);
    const bool reading = unit.GetMode() == aSerializeUnit::ModeRead;
    std::string name = m_videoName;
    int32_t frame = m_hasVideo ? m_video.GetCurrentFrame() : 0;
    bool paused = IsAnimPaused();
    SerializeBool(unit, m_loop);
    SerializeString(unit, name);
    SerializeString(unit, m_videoType);
    SerializeInteger(unit, frame);
    SerializeBool(unit, paused);
    if (!reading)
        return;

    // A different name or no bound video: the video is queued for loading, then bound and
    // restarted.
    if (name != m_videoName || !m_hasVideo)
    {
        m_videoName = name;
        QueueMissingResource<vorn::aTheoraVideo>(
            *this, m_videoName, L"Video",
            [this](vorn::aResManager& manager, const vorn::aFileSystem::aPath& folder)
            { manager.AddTheoraVideoToTask(folder, m_videoName, m_roomName, nullptr, nullptr, true, true); });
        PLoadVideo();
        PlayAnimation();
    }
    // Looping videos are not sought to the saved frame.
    if (!m_loop && frame > 0)
        PSeek(frame);
    SetAnimPause(paused);
}

void CVizObjVideo::PSeek(int32_t frame)
{
    if (!m_hasVideo)
        return;
    // Frames before the target are stepped with rendering off and the last step renders; e.g. from
    // frame 3 to 10, frames 4 to 9 are silent and 10 is rendered.
    m_video.SetRenderEnabled(false);
    while (m_video.GetCurrentFrame() < frame)
    {
        if (m_video.GetCurrentFrame() + 1 >= frame)
            m_video.SetRenderEnabled(true);
        if (!m_video.NextFrame())
            break;
    }
    // A video that ended early still shows what it has.
    m_video.SetRenderEnabled(true);
}

void CVizObjVideo::Update(float dt)
{
    if (m_hasVideo)
        m_video.Update(dt);
}

void CVizObjVideo::PDraw(const vorn::aVector2& position, const vorn::aColor& color, const vorn::aVector2& zoom,
                         float angle)
{
    if (m_hasVideo)
        m_video.Draw(position, color.argb, nullptr, &zoom, angle, &m_rotateCenter, static_cast<uint8_t>(m_flipMode));
}

bool CVizObjVideo::HitTest(const vorn::Point& point) const
{
    vorn::Point pixel;
    if (!IsClickable() || !m_hasVideo || !PPictureHit(point, pixel))
        return false;
    // A point on the video hits only where its alpha is non-zero.
    return m_video.GetAlphaAt(pixel.x, pixel.y) != 0;
}

} // namespace qe
