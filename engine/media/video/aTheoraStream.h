#pragma once

#include "engine/core/fs/FileHandle.h"
#include "engine/core/fs/aPath.h"
#include "engine/media/video/OggSkeleton.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace vorn
{

// One Ogg file with a Theora video stream, read through the virtual file
// system in 4096-byte pieces and decoded frame by frame. It keeps its own
// play state and frame clock, follows a sound clock when given one, loops by
// reading the file again from the start, and converts the decoded frame into
// 32-bit BGRA pixels, optionally taking alpha from a second picture packed
// beside ("HRGBA") or below ("VRGBA") the colour picture. Main thread only.
class aTheoraStream
{
public:
    enum State : int
    {
        STATE_CLOSED = 0,
        STATE_RESET = 1,      // made or reset, not (yet) open
        STATE_PLAYING = 2,
        STATE_PAUSED = 3,
        STATE_ENDED = 4,      // at the end, not looping: closes at the next end handling
        STATE_ENDED_LOOP = 5, // at the end, looping: starts again at the next end handling
    };
    enum AlphaLayout : int
    {
        ALPHA_NONE = 0,
        ALPHA_HRGBA = 1, // colour in the left half, alpha in the right half
        ALPHA_VRGBA = 2, // colour in the top half, alpha in the bottom half
    };

    aTheoraStream();
    ~aTheoraStream();
    aTheoraStream(const aTheoraStream&) = delete;
    aTheoraStream& operator=(const aTheoraStream&) = delete;

    // Closes what is open, then opens path and reads the codec headers and the
    // first frame. layout: "HRGBA" or "VRGBA" in any case, anything else for
    // none. False (the file closed again, the state left at STATE_RESET) when
    // the file is missing or its headers cannot be read.
    bool Open(const aFileSystem::aPath& path, bool loop, const std::string& layout);
    // Makes this a fresh copy of other: the same file opened again at its first
    // frame, with other's frame duration, loop flag, layout and state.
    bool Reopen(const aTheoraStream& other);
    // From any open state to STATE_CLOSED; nothing in states 0 and 1.
    void Close();

    // Playing only: decodes one frame; at the end of the file handles the end
    // (closes, or starts again when looping) and answers false.
    bool NextFrame();
    // Playing only: decodes as many frames as the clock asks and answers how
    // far the picture time moved, in seconds. soundMs < 0: own clock (the
    // seconds add up); otherwise the picture catches up with the sound's
    // position in milliseconds and waits while it is ahead.
    float Advance(float seconds, int64_t soundMs);
    // STATE_ENDED closes, STATE_ENDED_LOOP starts again from the beginning;
    // false when starting again fails (the next call tries again).
    bool HandleEnd();
    // Reads the file again from the start and decodes its first frame; false
    // (state unchanged) on failure.
    bool Rewind();
    // How many times the stream has started again; only changes matter.
    uint32_t GetRewindCount() const { return m_rewinds; }

    // Pausing stops playing (and ended) streams; resuming plays a paused one.
    void SetPause(bool pause);
    bool IsPlaying() const;
    bool IsPaused() const { return m_state == STATE_PAUSED; }
    int GetState() const { return m_state; }

    // The picture size drawn: the Theora picture without its alpha half.
    uint32_t GetWidth() const;
    uint32_t GetHeight() const;
    int GetCurrentFrame() const { return m_frame; }
    float GetFrameTime() const { return m_frameTime; }
    float GetFrameDuration() const { return m_frameDuration; }
    bool IsLooped() const { return m_loop; }
    int GetAlphaLayout() const { return m_layout; }
    const aFileSystem::aPath& GetPath() const { return m_path; }

    // Converts the current frame into width x height BGRA pixels (pitch in
    // pixels), at most the picture's size, when the frame changed since the
    // last conversion. Without an alpha layout the alpha bytes are left alone;
    // with one, a pixel whose alpha is 0 keeps its colour bytes. True when
    // pixels were written.
    bool RenderFrame(uint32_t* pixels, uint32_t pitch, uint32_t width, uint32_t height);
    // Whether RenderFrame has a frame to convert.
    bool HasNewFrame() const { return m_frameChanged && m_state != STATE_CLOSED; }

    // Length and frame count from Ogg Skeleton 4 data; 0 (and a log line) without.
    float GetVideoTime() const;
    int GetTotalFrames() const;
    const aSkeletonInfo& GetSkeleton() const { return m_skeleton; }

private:
    struct PDecoder; // the libogg and libtheora records

    void PReset();
    // Frees the decoder records and closes the file, whatever the state.
    void PRelease();
    void PFreeDecoder();
    int PReadPiece();
    long PReadPage();
    bool PParseHeaders();
    bool PDecodePacket();
    bool PDecodeNext();

    aSkeletonInfo m_skeleton;
    int m_layout = ALPHA_NONE;
    aFileSystem::FileHandle* m_file = nullptr;
    uint32_t m_position = 0;
    aFileSystem::aPath m_path;
    int m_state = STATE_RESET;
    bool m_loop = false;
    int m_frame = 0;
    int m_previousFrame = -1;
    float m_frameTime = 0.0f;
    int64_t m_framesShown = 0; // whose time is up at m_frameTime
    float m_accumulator = 0.0f;
    float m_frameDuration = 0.0f;
    bool m_frameChanged = false;
    uint32_t m_rewinds = 0;
    std::unique_ptr<PDecoder> m_decoder;
    std::vector<int16_t> m_scratch; // the chroma of a row pair, for the conversion
};

} // namespace vorn
