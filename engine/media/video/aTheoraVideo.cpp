#include "engine/media/video/aTheoraVideo.h"

#include "engine/core/ILog.h"
#include "engine/core/TextUtils.h"
#include "engine/core/fs/AnsiFile.h"
#include "engine/core/fs/aFileSystem.h"
#include "engine/graphics/resources/aResManager.h"

#include <algorithm>
#include <memory>

namespace vorn
{

using aFileSystem::aPath;

namespace
{

// The main channel group of video sound tracks.
char kSoundTrackChannels[] = "~SFX~";

} // namespace

aTheoraVideo::aTheoraVideo() = default;

aTheoraVideo::aTheoraVideo(const aTheoraVideo& other)
    : aResource(other),
      // A track of its own, without the source's channel: playing the copy
      // must not stop the source's sound.
      m_sound(other.m_sound),
      m_width(other.m_width),
      m_height(other.m_height),
      m_path(other.m_path),
      m_mask(other.m_mask),
      m_subtitles(other.m_subtitles),
      m_offsets(other.m_offsets)
{
    // The copy starts at its first frame, and its subtitles with it.
    m_subtitles.Restart();
    m_stream.Reopen(other.m_stream);
    PPrepareFrameImage();
    PStartSound();
    if (m_renderEnabled)
        PRenderCurrent();
}

aTheoraVideo& aTheoraVideo::operator=(const aTheoraVideo& other)
{
    if (this == &other)
        return *this;
    Stop();
    m_path = other.m_path;
    m_offsets = other.m_offsets;
    m_frame = other.m_frame;
    m_mask = other.m_mask;
    m_subtitles = other.m_subtitles;
    // As in the copy: a track of its own, never the other's channel.
    m_sound = aSound(other.m_sound);
    return *this;
}

aTheoraVideo::~aTheoraVideo()
{
    Stop();
}

uint64_t aTheoraVideo::GetHeldBytes() const
{
    return m_sound.GetHeldBytes() + m_frame.GetHeldBytes() + m_mask.GetHeldBytes() + m_subtitles.GetHeldBytes() +
           m_offsets.size() * sizeof(aVector2);
}

const wchar_t* aTheoraVideo::GetExtensions() const
{
    return L"ogv";
}

uint32_t aTheoraVideo::GetAvgCreationSpeed(const std::wstring&) const
{
    return 100000;
}

bool aTheoraVideo::OnAddToTask(const aPath& file, const aPath*, const std::string& group, bool* const sequential)
{
    aResManager* const manager = aResManager::GetInstance();
    if (manager != nullptr)
    {
        const aPath folder(file.GetFolder());
        const std::wstring name = file.GetBaseName();
        manager->AddImageToTask(folder, name, group, nullptr, nullptr, true, false);
        manager->AddOneResourceToTask<aSound>(folder, name, group, nullptr, kSoundTrackChannels, true, false);
        manager->AddOneResourceToTask<Subtitles>(folder, name, group, nullptr, nullptr, true, false);
    }
    // The companions are loaded by the time the video loads.
    if (sequential != nullptr)
        *sequential = true;
    return true;
}

bool aTheoraVideo::Load(const aPath& file, const std::string& group, const ResourceProperties*, void*)
{
    m_path = file;
    const std::string name = WStringToString(file.GetBaseName());
    aResManager* const manager = aResManager::GetInstance();
    if (manager != nullptr)
    {
        // Shared under the manager's lock: videos load on a loader thread, and
        // the main thread may delete the group meanwhile.
        if (const std::shared_ptr<const aImage> mask = manager->GetTypedShared<aImage>(name, group, false))
            m_mask = *mask;
        if (const std::shared_ptr<const aSound> sound = manager->GetTypedShared<aSound>(name, group, false))
            m_sound = *sound;
        if (const std::shared_ptr<const Subtitles> subtitles = manager->GetTypedShared<Subtitles>(name, group, false))
            m_subtitles = *subtitles;
    }
    PReadOffsets(file);
    return true;
}

void aTheoraVideo::PReadOffsets(const aPath& file)
{
    const aPath offsetsFile(aPath(file.GetFolder()).Combine(file.GetBaseName() + L".pos"));
    if (!aFileSystem::FileExists(offsetsFile))
        return;
    aFileSystem::AnsiFile lines;
    if (!lines.Load(offsetsFile, false))
        return;
    for (std::string line : lines.GetLines())
    {
        TrimString(line);
        if (line.empty())
            continue;
        aVector2 offset;
        offset.FromString(line);
        m_offsets.push_back(offset);
    }
}

bool aTheoraVideo::Play(const bool loop, const std::string& alphaLayout)
{
    m_width = 0;
    m_height = 0;
    m_renderEnabled = true;
    m_trackBehind = false;
    m_subtitles.Restart();
    if (!m_stream.Open(m_path, loop, alphaLayout))
    {
        Stop();
        LogFileOnly("Error Open Theora video: " + WStringToString(m_path.GetText()));
        return false;
    }
    m_width = m_stream.GetWidth();
    m_height = m_stream.GetHeight();
    PPrepareFrameImage();
    PStartSound();
    if (m_renderEnabled)
        PRenderCurrent();
    return true;
}

void aTheoraVideo::PPrepareFrameImage()
{
    if (m_width == 0 || m_height == 0)
        return;
    if (m_frame.HasTexture() && m_frame.GetWidth() == m_width && m_frame.GetHeight() == m_height)
        return;
    m_frame.Create(m_width, m_height);
    ImageLockInfo frame;
    if (!m_frame.Lock(frame, nullptr, false))
        return;
    ImageLockInfo mask;
    if (m_mask.HasTexture() && m_mask.Lock(mask, nullptr, true))
    {
        const uint32_t width = std::min<uint32_t>(frame.rect.w, mask.rect.w);
        const uint32_t height = std::min<uint32_t>(frame.rect.h, mask.rect.h);
        for (uint32_t y = 0; y < height; ++y)
        {
            uint32_t* const out = frame.pixels + size_t(y) * frame.pitch;
            const uint32_t* const in = mask.pixels + size_t(y) * mask.pitch;
            for (uint32_t x = 0; x < width; ++x)
                out[x] = (out[x] & 0x00FFFFFFu) | (in[x] & 0xFF000000u);
        }
        m_mask.Unlock();
    }
    else
    {
        for (uint32_t y = 0; y < frame.rect.h; ++y)
            std::fill_n(frame.pixels + size_t(y) * frame.pitch, frame.rect.w, 0xFF000000u);
    }
    m_frame.Unlock();
}

void aTheoraVideo::PRenderCurrent()
{
    if (!m_stream.HasNewFrame())
        return;
    ImageLockInfo info;
    if (!m_frame.Lock(info, nullptr, false))
        return;
    m_stream.RenderFrame(info.pixels, info.pitch, info.rect.w, info.rect.h);
    m_frame.Unlock();
}

void aTheoraVideo::PStartSound()
{
    if (!m_sound.IsLoaded())
        return;
    // Never looped: the stream owns the loop and starts the track again at
    // each pass. A track looping on its own jumps back while the picture,
    // a frame behind it, has yet to reach the end, and the picture stalls.
    m_sound.Play(false, false);
    if (!m_stream.IsPlaying())
        m_sound.SetPause(true);
}

int64_t aTheoraVideo::PSoundMs()
{
    if (!aSound::GetEngine().IsSoundEnabled() || !m_sound.IsPlaying())
        return -1;
    return int64_t(m_sound.GetPosition());
}

bool aTheoraVideo::Update(const float seconds)
{
    if (!m_stream.IsPlaying())
        return false;
    PCatchUpTrack();
    const float step = m_stream.Advance(seconds, PSoundMs());
    m_subtitles.Update(step);
    if (m_renderEnabled)
        PRenderCurrent();
    const uint32_t rewinds = m_stream.GetRewindCount();
    const bool going = m_stream.HandleEnd();
    PAfterRewind(rewinds);
    return going;
}

bool aTheoraVideo::NextFrame()
{
    const uint32_t rewinds = m_stream.GetRewindCount();
    const float before = m_stream.GetFrameTime();
    const bool decoded = m_stream.NextFrame();
    // The subtitles keep to the picture through a seek, as in Update.
    if (decoded && m_stream.GetRewindCount() == rewinds)
        m_subtitles.Update(m_stream.GetFrameTime() - before);
    PAfterRewind(rewinds);
    // The track moves once, at the next Update, however many frames a seek
    // decodes: a picture that follows a track left behind would stand still.
    if (decoded)
        m_trackBehind = true;
    if (decoded && m_renderEnabled)
        PRenderCurrent();
    return decoded;
}

void aTheoraVideo::PCatchUpTrack()
{
    if (!m_trackBehind)
        return;
    m_trackBehind = false;
    if (!m_sound.IsPlaying())
        return;
    const double at = double(m_stream.GetFrameTime()) * 1000.0;
    // Not a number fails this too.
    if (!(at >= 0.0 && at < double(UINT32_MAX)))
        return;
    const uint32_t length = m_sound.GetLength();
    if (length != 0 && at >= double(length))
    {
        // The picture is past the track's end: it runs on its own clock, as
        // after a track that ended.
        m_sound.Stop();
        return;
    }
    m_sound.SetPosition(uint32_t(at));
}

void aTheoraVideo::PAfterRewind(const uint32_t rewindsBefore)
{
    if (m_stream.GetRewindCount() == rewindsBefore)
        return;
    m_subtitles.Restart();
    PStartSound();
    // The first frame shows in the step that started the pass again.
    if (m_renderEnabled)
        PRenderCurrent();
}

void aTheoraVideo::Stop()
{
    m_sound.SetPause(true);
    m_sound.Stop();
    m_stream.SetPause(true);
    // The entries stay for the next Play.
    m_subtitles.Restart();
    m_stream.Close();
}

void aTheoraVideo::SetPause(const bool pause)
{
    m_sound.SetPause(pause);
    m_stream.SetPause(pause);
}

uint8_t aTheoraVideo::GetAlphaAt(const int x, const int y) const
{
    // The picture answers 0 outside itself and without a texture.
    return uint8_t(m_frame.GetPixel(x, y) >> 24);
}

void aTheoraVideo::Draw(const aVector2& position, const uint32_t colour, const Rect* const source,
                        const aVector2* const scale, const float angle, const aVector2* const centre,
                        const uint8_t flip) const
{
    aVector2 at = position;
    const int frame = m_stream.GetCurrentFrame();
    if (frame >= 0 && size_t(frame) < m_offsets.size())
        at += scale != nullptr ? m_offsets[size_t(frame)] * *scale : m_offsets[size_t(frame)];
    m_frame.Draw(at.x, at.y, source, colour, scale, angle, centre, flip);
}

} // namespace vorn
