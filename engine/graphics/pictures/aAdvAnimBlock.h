#pragma once

#include "engine/graphics/resources/aResHold.h"
#include "engine/core/Rect.h"
#include "engine/core/aVector2.h"
#include "engine/core/fs/aOptionsFile.h"
#include "engine/graphics/pictures/aImage.h"

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace vorn
{

class aAdvAnim;

namespace advAnim
{

// One frame: a rectangle of an image of the resource manager (held, so a
// deleted group leaves it drawable) and its offset inside the animation box.
struct AnimFrame
{
    aResHold<aImage> image;
    Rect src;
    int32_t dispX = 0;
    int32_t dispY = 0;
};

// One entry of the play list: which block runs, and how.
struct PlayEntry
{
    std::string block;
    uint32_t fps = 30;
    uint32_t loops = 1; // 0: endless
    bool reverse = false;
    bool pingPong = false;
};

// The picture a "Texture" key names, as far as frames need it: the image (null
// when the name is unknown) and its size.
struct Texture
{
    aResHold<aImage> image;
    uint32_t width = 0;
    uint32_t height = 0;
};
using TextureLookup = std::function<Texture(const std::string& name)>;

// A named run of frames of an animation. Started from a play entry, it steps
// its frames forwards or backwards, loop after loop, at most one frame per Update.
class aAdvAnimBlock
{
public:
    // AutoFrames stops adding frames to a block that holds this many.
    static constexpr uint32_t MAX_FRAMES = 65536;

    explicit aAdvAnimBlock(aAdvAnim* owner = nullptr) : m_owner(owner) {}
    aAdvAnimBlock(const aAdvAnimBlock&) = default;
    aAdvAnimBlock& operator=(const aAdvAnimBlock&) = default;
    virtual ~aAdvAnimBlock() = default;

    // The owner gives the box size and the frame spacing.
    void SetOwner(aAdvAnim* owner) { m_owner = owner; }
    aAdvAnim* GetOwner() const { return m_owner; }

    // Handles the keys of the block's section in file order.
    // fileName names the file in log lines about values it cannot use.
    void Load(const aFileSystem::aOptionsFile::Section& section, const TextureLookup& lookup,
              const std::string& fileName = "");
    // Appends up to count frames of the owner's box size, row by row across the picture.
    void AutoFrames(uint32_t count, const Texture& texture);

    void Start(const PlayEntry& entry, float speed, bool reverse);
    // Moves at most one frame; answers the seconds left over (all of dt when not playing).
    float Update(float dt);
    // Jumps to frame m counted over the entry's loops; false when stopped, endless or out of range.
    bool SetFrame(uint32_t m);
    void SetReverse(bool reverse);
    // The current frame counted over the loops.
    uint32_t GetFrameNumber() const;
    // The frames an entry shows: loops x frames, 2^32 - 1 for an endless entry.
    uint32_t GetEntryFrames(const PlayEntry& entry) const;

    // Where the current frame lies in the box; false when there is no current frame.
    bool GetFrameRect(Rect& out, uint8_t flip) const;
    void Draw(float x, float y, uint32_t colour, const aVector2* scale, float angle, const aVector2* centre,
              uint8_t flip) const;
    // ARGB of the current frame at box point (x, y); 0 outside it or without an image.
    uint32_t HitTest(int32_t x, int32_t y, uint8_t flip) const;

    std::vector<AnimFrame>& GetFrames() { return m_frames; }
    const std::vector<AnimFrame>& GetFrames() const { return m_frames; }
    bool IsPlaying() const { return m_playing; }
    bool IsSteppingBack() const { return m_stepBack; }
    uint32_t GetFrameIndex() const { return m_frameIndex; }
    uint32_t GetLoopIndex() const { return m_loopIndex; }
    float GetTime() const { return m_time; }

private:
    void PAddFrame(const std::string& definition, const Texture& texture, const std::string& fileName);
    void PApplySequence(const std::string& list);
    // The entry's own direction in loop loopIndex.
    bool PDirection(uint32_t loopIndex) const;
    // The first frame of a loop in the current stepping direction.
    void PRestart();

    std::vector<AnimFrame> m_frames;
    aAdvAnim* m_owner = nullptr;
    uint32_t m_fps = 30;
    uint32_t m_loops = 1;
    bool m_entryReverse = false;
    bool m_entryPingPong = false;
    float m_speed = 1.0f;
    bool m_reverse = false;
    bool m_playing = false;
    bool m_stepBack = false;
    uint32_t m_frameIndex = 0;
    float m_time = 0.0f;
    float m_frameTime = 1.0f / 30.0f;
    uint32_t m_loopIndex = 0;
};

} // namespace advAnim
} // namespace vorn
