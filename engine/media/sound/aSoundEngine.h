#pragma once

#include <cstdint>

namespace vorn
{

// The engine's sound system: started once, updated every frame, with one master
// volume and one global pause.
class aSoundEngine
{
public:
    virtual ~aSoundEngine() = default;
    virtual void Init() = 0;
    virtual void Update() = 0;
    virtual void SetMasterVolume(float volume) = 0;
    virtual float GetMasterVolume() = 0;
    virtual void SetGlobalPause(bool pause) = 0;
    virtual bool GetGlobalPause() = 0;
    virtual void Stop() = 0;
    virtual bool IsSoundEnabled() = 0;
};

// A node of the channel-group tree: a category of sounds (music, effects,
// ambients) or one named group inside it. The setters answer the mixer's result
// (0 on success) and log nothing; the getters answer a neutral value on failure.
class aChannelsGroup
{
public:
    virtual ~aChannelsGroup() = default;
    virtual int32_t Stop() = 0;
    virtual int32_t SetPause(bool pause) = 0;
    virtual bool IsPaused() = 0;
    virtual int32_t SetMute(bool mute) = 0;
    virtual bool IsMuted() = 0;
    virtual int32_t SetVolume(float volume) = 0;
    virtual float GetVolume() = 0;
    virtual int32_t SetPitch(float pitch) = 0;
    virtual float GetPitch() = 0;
};

} // namespace vorn
