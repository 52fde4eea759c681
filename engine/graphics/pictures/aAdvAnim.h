#pragma once

#include "engine/core/aMemoryAccount.h"
#include "engine/core/fs/aOptionsFile.h"
#include "engine/graphics/pictures/aAdvAnimBlock.h"
#include "engine/graphics/resources/aResource.h"

#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace vorn
{

// A frame animation read from an ini file ("anim"): named blocks of frames cut
// from images, and a play list that runs the blocks one after the other, each
// with its own frame rate, loops, direction and ping-pong. The whole list is
// played NLoops times, optionally backwards and turning after each pass.
//
// Owners call Update and Draw every frame and derive to hear of frame, block
// and pass changes. The frames point at images of the resource manager: an
// animation must not outlive the group that holds them.
class aAdvAnim : public aResource
{
    VORN_FACTORY_CLASS(aAdvAnim, aResource, "AdvAnim")

public:
    using BlockMap = std::map<std::string, advAnim::aAdvAnimBlock>;
    using PlayList = std::vector<advAnim::PlayEntry>;

    // Frame rates and speeds from a file are held to what Update can step
    // through in bounded work.
    static constexpr uint32_t MIN_FPS = 1;
    static constexpr uint32_t MAX_FPS = 1000;
    static constexpr float MAX_SPEED = 100.0f;
    // What a block (its map node and name) and a play list entry hold against
    // the memory account beside their frames.
    static constexpr uint64_t kBlockBytes = 256;
    static constexpr uint64_t kPlayEntryBytes = 96;

    aAdvAnim() = default;
    // The blocks of a copy belong to the copy.
    // A copy the memory account has no room for is left empty, as an
    // animation past the account is read, with a line naming the file.
    aAdvAnim(const aAdvAnim& other);
    aAdvAnim& operator=(const aAdvAnim& other);
    ~aAdvAnim() override = default;

    const wchar_t* GetExtensions() const override;
    uint64_t GetHeldBytes() const override;
    uint32_t GetAvgCreationSpeed(const std::wstring& extension) const override;
    // Queues the images the file names that the manager does not hold yet, and
    // makes the animation wait for them. False when the file cannot be read.
    bool OnAddToTask(const aFileSystem::aPath& file, const aFileSystem::aPath* fallback,
                     const std::string& group, bool* sequential) override;
    // Always true: a missing file leaves an empty animation.
    bool Load(const aFileSystem::aPath& file, const std::string& group, const ResourceProperties* properties,
              void* context) override;

    // What Load does with the document once read: textures are found through lookup.
    void LoadFromOptions(const aFileSystem::aOptionsFile& file, const advAnim::TextureLookup& lookup);

    // From the first frame, or the last when reverse.
    void Play();
    void Update(float dt);
    // Jumps to frame n of the play list; false when stopped or out of range.
    bool SetFrame(uint32_t n);
    void SetReverse(bool reverse);

    // position and centre in the box's coordinates; the rest as aImage::Draw.
    void Draw(float x, float y, uint32_t colour = 0xFFFFFFFF, const aVector2* scale = nullptr,
              float angle = 0.0f, const aVector2* centre = nullptr, uint8_t flip = FLIP_NONE) const;
    uint32_t HitTest(int32_t x, int32_t y, uint8_t flip = FLIP_NONE) const;
    bool GetFrameRect(Rect& out, uint8_t flip = FLIP_NONE) const;

    const std::string& GetText() const { return m_text; }
    void SetText(const std::string& text) { m_text = text; }
    float GetSpeed() const { return m_speed; }
    uint32_t GetLoops() const { return m_loops; }
    bool IsReverse() const { return m_reverse; }
    bool IsPingPong() const { return m_pingPong; }
    void SetPingPong(bool pingPong) { m_pingPong = pingPong; }
    void SetLoops(uint32_t loops) { m_loops = loops; }
    bool GetPixelIndent() const { return m_pixelIndent; }
    int32_t GetWidth() const { return m_width; }
    int32_t GetHeight() const { return m_height; }
    bool IsPlaying() const { return m_playing; }
    void SetPlaying(bool playing) { m_playing = playing; }
    bool IsPaused() const { return m_paused; }
    void SetPaused(bool paused) { m_paused = paused; }
    bool GetShowStopped() const { return m_showStopped; }
    void SetShowStopped(bool show) { m_showStopped = show; }
    uint32_t GetTotalFrames() const { return m_totalFrames; }
    int32_t GetFrameNumber() const { return m_frameNumber; }
    uint32_t GetEntryIndex() const { return m_entryIndex; }
    uint32_t GetLoopCounter() const { return m_loopCounter; }
    bool IsBackwards() const { return m_backwards; }
    const BlockMap& GetBlocks() const { return m_blocks; }
    const PlayList& GetPlayList() const { return m_playList; }
    // The block of the current entry; null when there is none.
    const advAnim::aAdvAnimBlock* GetCurrentBlock() const;

protected:
    // After each frame step.
    virtual void OnFrameChanged() {}
    // When Update has started the block of a new entry.
    virtual void OnBlockChanged() {}
    // Each time a pass over the play list ends.
    virtual void OnEnd() {}

private:
    void PReadGeneral(const aFileSystem::aOptionsFile::Section& section, bool& autoStart);
    void PReadPlayList(const aFileSystem::aOptionsFile::Section& section, const std::string& fileName);
    advAnim::aAdvAnimBlock* PCurrentBlock();
    // Starts the current entry's block; stops the animation when there is none.
    bool PStartEntry();
    // Some entry's block has frames, so a pass can take time.
    bool PCanStep() const;

    std::string m_text;
    float m_speed = 1.0f;
    uint32_t m_loops = 1;
    bool m_reverse = false;
    bool m_pingPong = false;
    bool m_pixelIndent = false;
    int32_t m_width = 0;
    int32_t m_height = 0;
    bool m_playing = false;
    bool m_paused = false;
    bool m_showStopped = true;
    uint32_t m_totalFrames = 0;
    int32_t m_frameNumber = 0;
    uint32_t m_entryIndex = 0;
    uint32_t m_loopCounter = 0;
    bool m_backwards = false;
    BlockMap m_blocks;
    PlayList m_playList;
    aMemoryCharge m_charge; // what the blocks, their frames and the play list hold
    std::wstring m_file;    // named when a copy is refused
};

} // namespace vorn
