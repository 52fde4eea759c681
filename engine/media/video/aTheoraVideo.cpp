#include "engine/media/video/aTheoraVideo.h"

#include "engine/core/ILog.h"
#include "engine/core/TextUtils.h"
#include "engine/core/fs/AnsiFile.h"
#include "engine/core/fs/aFileSystem.h"
#include "engine/graphics/resources/aResManager.h"

#include <algorithm>

namespace vorn
{

using aFileSystem::aPath;

aTheoraVideo::aTheoraVideo() = default;

aTheoraVideo::aTheoraVideo(const aTheoraVideo& other)
    : aResource(other),
      m_width(other.m_width),
      m_height(other.m_height),
      m_path(other.m_path),
      m_mask(other.m_mask),
      m_subtitles(other.m_subtitles),
      m_offsets(other.m_offsets)
{
    PSoundCopy(other);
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
    PSoundCopy(other);
    return *this;
}

aTheoraVideo::~aTheoraVideo()
{
    PSoundSetPause(true);
    PSoundStop();
    m_stream.SetPause(true);
    m_stream.Close();
    m_subtitles.Clear();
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
        PSoundQueue(*manager, folder, name, group);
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
        if (const aImage* const mask = manager->GetImage(name, group, false))
            m_mask = *mask;
        PSoundTake(*manager, name, group);
        if (const Subtitles* const subtitles = manager->GetSubtitles(name, group, false))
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
    if (!m_stream.Open(m_path, loop, alphaLayout))
    {
        PSoundSetPause(true);
        m_stream.SetPause(true);
        PSoundStop();
        m_subtitles.Clear();
        m_stream.Close();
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
    if (!PSoundIsLoaded())
        return;
    PSoundPlay(m_stream.IsLooped());
    if (!m_stream.IsPlaying())
        PSoundSetPause(true);
}

bool aTheoraVideo::Update(const float seconds)
{
    if (!m_stream.IsPlaying())
        return false;
    const float step = m_stream.Advance(seconds, PSoundClock());
    m_subtitles.Update(step);
    if (m_renderEnabled)
        PRenderCurrent();
    return m_stream.HandleEnd();
}

bool aTheoraVideo::NextFrame()
{
    const bool decoded = m_stream.NextFrame();
    if (decoded && m_renderEnabled)
        PRenderCurrent();
    return decoded;
}

void aTheoraVideo::Stop()
{
    PSoundSetPause(true);
    PSoundStop();
    m_stream.SetPause(true);
    m_subtitles.Clear();
    m_stream.Close();
}

void aTheoraVideo::SetPause(const bool pause)
{
    PSoundSetPause(pause);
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

// ---- The sound track's seam

void aTheoraVideo::PSoundQueue(aResManager&, const aPath&, const std::wstring&, const std::string&) {}

void aTheoraVideo::PSoundTake(aResManager&, const std::string&, const std::string&) {}

void aTheoraVideo::PSoundCopy(const aTheoraVideo&) {}

bool aTheoraVideo::PSoundIsLoaded() const
{
    return m_sound != nullptr;
}

float aTheoraVideo::PSoundClock() const
{
    return -1.0f;
}

void aTheoraVideo::PSoundPlay(bool) {}

void aTheoraVideo::PSoundSetPause(bool) {}

void aTheoraVideo::PSoundStop() {}

} // namespace vorn
