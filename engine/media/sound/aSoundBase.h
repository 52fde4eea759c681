#pragma once

#include "engine/graphics/resources/aResource.h"

#include <cstdint>
#include <string>

namespace vorn
{

class aChannelsGroup;

// A sound's settings that need no mixer object: its channel groups, volume,
// pan, priority, loop flag and whether it streams. The setters here only store.
class aSoundBase : public aResource
{
public:
    aSoundBase() = default;
    aSoundBase(const aSoundBase&) = default;
    aSoundBase& operator=(const aSoundBase&) = default;

    virtual void Unload() = 0;
    virtual bool IsLoaded() const = 0;
    // Starts from the beginning. multiChannel (samples only) leaves the sound's
    // earlier channels playing on their own.
    virtual void Play(bool looped, bool multiChannel) = 0;
    // A paused channel plays; an ended one does not.
    virtual bool IsPlaying() = 0;
    virtual void Stop() = 0;
    virtual void SetPause(bool pause) = 0;
    virtual bool IsPaused() = 0;
    virtual void SetMute(bool mute) = 0;
    virtual bool IsMuted() = 0;
    virtual void SetPan(float pan) { m_pan = pan; }
    virtual float GetPan() const { return m_pan; }
    virtual void SetVolume(float volume) { m_volume = volume; }
    virtual float GetVolume() const { return m_volume; }
    virtual void SetPriority(uint8_t priority) { m_priority = priority; }
    virtual uint8_t GetPriority() const { return m_priority; }
    virtual void SetLooped(bool looped) = 0;
    virtual bool IsLooped() = 0;
    // Milliseconds; 0 when not loaded.
    virtual uint32_t GetLength() = 0;
    virtual void SetPosition(uint32_t milliseconds) = 0;
    virtual uint32_t GetPosition() = 0;
    virtual void SetGroup(const std::string& name) { m_soundGroup = name; }
    virtual std::string GetGroup() const { return m_soundGroup; }
    // The sub-group the sound plays in; null while it does not exist.
    virtual aChannelsGroup* GetChannelsGroup() = 0;

    const std::string& GetMainGroupName() const { return m_mainGroup; }
    bool IsStreamPlay() const { return m_streamPlay; }

protected:
    std::string m_mainGroup;
    std::string m_soundGroup;
    float m_volume = 1.0f;
    float m_pan = 0.0f;
    uint8_t m_priority = 128;
    bool m_looped = false;
    bool m_streamPlay = true;
};

} // namespace vorn
