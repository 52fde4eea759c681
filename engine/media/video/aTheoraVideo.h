#pragma once

#include "engine/core/Rect.h"
#include "engine/core/aVector2.h"
#include "engine/core/fs/aPath.h"
#include "engine/graphics/pictures/aImage.h"
#include "engine/graphics/resources/aResource.h"
#include "engine/media/sound/aSound.h"
#include "engine/media/video/Subtitles.h"
#include "engine/media/video/aTheoraStream.h"

#include <cstdint>
#include <string>
#include <vector>

namespace vorn
{

// A video resource ("ogv"): an Ogg Theora file decoded frame by frame into a
// 32-bit picture drawn like any image. Companions of the same name beside it
// give the sound track, an alpha mask picture, subtitles and per-frame drawing
// offsets (".pos": one "x y" line per frame). The picture follows the sound
// track's position; without one it runs on its own clock. Load runs on a
// loader thread; everything else on the main thread.
class aTheoraVideo : public aResource
{
    VORN_FACTORY_CLASS(aTheoraVideo, aResource, "TheoraVideo")

public:
    aTheoraVideo();
    // The copy opens the same file again and plays from its first frame, with
    // a sound track (and subtitles) of its own.
    aTheoraVideo(const aTheoraVideo& other);
    // Stops this video and takes the other's file and companions (a sound track
    // of its own); it stays closed until the next Play.
    aTheoraVideo& operator=(const aTheoraVideo& other);
    ~aTheoraVideo() override;

    const wchar_t* GetExtensions() const override;
    uint64_t GetHeldBytes() const override;
    uint32_t GetAvgCreationSpeed(const std::wstring& extension) const override;
    // Queues the companions first (silently when missing) and waits for them.
    bool OnAddToTask(const aFileSystem::aPath& file, const aFileSystem::aPath* fallback, const std::string& group,
                     bool* sequential) override;
    // Takes the companions from the group and reads the offsets; always true.
    bool Load(const aFileSystem::aPath& file, const std::string& group, const ResourceProperties* properties,
              void* context) override;

    // Opens the stream ("HRGBA"/"VRGBA" alpha layouts in any case), prepares
    // the frame picture and starts the sound track (never looped: each pass of
    // a looping video starts it again). False when the file cannot
    // be opened (logged to the log file only).
    bool Play(bool loop, const std::string& alphaLayout);
    // Advances by the frame's seconds; false when not playing, or when a
    // looping video cannot start again.
    bool Update(float seconds);
    // Decodes exactly one more frame; false at the end.
    bool NextFrame();
    // Stops the track and closes the stream; the subtitles go back to their
    // start and keep their entries for the next Play.
    void Stop();
    void SetPause(bool pause);
    bool IsPlaying() const { return m_stream.IsPlaying(); }
    bool IsPaused() const { return m_stream.IsPaused(); }

    // The picture size, known from Play on.
    uint32_t GetWidth() const { return m_width; }
    uint32_t GetHeight() const { return m_height; }
    int GetCurrentFrame() const { return m_stream.GetCurrentFrame(); }
    // The lines of the subtitle showing now; null when none shows.
    const std::vector<std::wstring>* GetCurrentSubtitle() const { return m_subtitles.GetCurrentLines(); }
    // When off, frames are decoded and timed but not converted.
    void SetRenderEnabled(bool enabled) { m_renderEnabled = enabled; }
    bool IsRenderEnabled() const { return m_renderEnabled; }
    // The alpha of the frame picture's pixel; 0 outside it and before Play.
    uint8_t GetAlphaAt(int x, int y) const;

    // Draws the frame picture at position plus the current frame's offset (the
    // offset scaled with the picture).
    void Draw(const aVector2& position, uint32_t colour, const Rect* source = nullptr,
              const aVector2* scale = nullptr, float angle = 0.0f, const aVector2* centre = nullptr,
              uint8_t flip = FLIP_NONE) const;

    // From the file's Skeleton 4 data; 0 (logged) without.
    float GetVideoTime() const { return m_stream.GetVideoTime(); }
    int GetTotalFrames() const { return m_stream.GetTotalFrames(); }

    const aFileSystem::aPath& GetPath() const { return m_path; }
    const aImage& GetFrameImage() const { return m_frame; }
    const aImage& GetAlphaMask() const { return m_mask; }
    const Subtitles& GetSubtitles() const { return m_subtitles; }
    const std::vector<aVector2>& GetFrameOffsets() const { return m_offsets; }

private:
    void PPrepareFrameImage();
    void PRenderCurrent();
    void PStartSound();
    // A new pass of a looping video, when the stream started again since the
    // count was read: the subtitles and the track from their beginnings.
    void PAfterRewind(uint32_t rewindsBefore);
    // After frames decoded one by one: the track to the picture's time, or
    // stopped when the picture is past its end.
    void PCatchUpTrack();
    // The sound track's position in seconds while sound is on and the track
    // plays; -1 (the picture keeps its own clock) otherwise.
    int64_t PSoundMs();
    void PReadOffsets(const aFileSystem::aPath& file);

    aTheoraStream m_stream;
    aSound m_sound;
    aImage m_frame;
    bool m_renderEnabled = true;
    // Frames were decoded one by one since the last Update.
    bool m_trackBehind = false;
    uint32_t m_width = 0;
    uint32_t m_height = 0;
    aFileSystem::aPath m_path;
    aImage m_mask;
    Subtitles m_subtitles;
    std::vector<aVector2> m_offsets;
};

} // namespace vorn
