#pragma once

#include "engine/core/aMemoryAccount.h"
#include "engine/media/sound/AmbientDescription.h"
#include "engine/media/sound/aSound.h"

#include <list>
#include <memory>
#include <string>
#include <vector>

namespace vorn
{

namespace aSerialize
{
class aSerializeUnit;
}

namespace ambient_detail
{

// One source of an ambient: a sound played again and again with random volume,
// pan, play time and pauses.
class AmbientSource : public aSound
{
public:
    AmbientSource() = default;

    // Takes the section's sound from the resource group "AmbientGroup" and its
    // settings; false when the sound was not loaded.
    bool Read(const aFileSystem::aOptionsFile::Section& section, const std::string& ambientName);
    // Stops and waits for its delay.
    void Reset();
    void StopSource();
    void Update(float seconds);

    bool IsSounding() const { return m_sounding; }
    const AmbientSourceSettings& GetSettings() const { return m_settings; }
    float GetLimit() const { return m_limit; }

private:
    AmbientSourceSettings m_settings;
    bool m_sounding = false;
    float m_limit = 0.0f;
    float m_timer = 0.0f;
    float m_currentVolume = 0.0f;
};

// One ambient, read from "ambients:<name>.ambient", its sounds from "ambients:Sounds/".
class AmbientSystem
{
public:
    enum State : int32_t
    {
        Empty = 0,
        Stopped = 1,
        Playing = 2,
    };

    AmbientSystem() = default;
    ~AmbientSystem();
    AmbientSystem(const AmbientSystem&) = delete;
    AmbientSystem& operator=(const AmbientSystem&) = delete;

    // Empties the system first; false when the description cannot be read or
    // its sources would pass the memory account (logged).
    bool Load(const std::string& name);
    // What one section's source holds against the memory account.
    static constexpr uint64_t kSourceBytes = 768;
    // Only a stopped system starts (its sources wait their delays afresh).
    void Play();
    void Stop();
    void Update(float seconds);

    const std::string& GetName() const { return m_name; }
    int32_t GetState() const { return m_state; }
    std::list<AmbientSource>& GetSources() { return m_sources; }

private:
    std::string m_name;
    int32_t m_state = Empty;
    std::list<AmbientSource> m_sources;
    aMemoryCharge m_charge; // what the sources hold
};

} // namespace ambient_detail

// The ambient that plays, and one spare for switching back and forth. Main
// thread only; loading an ambient blocks while its sounds are read.
class AmbientPlayer
{
public:
    AmbientPlayer() = default;

    // False when the ambient cannot be loaded; the one before has stopped.
    bool Play(const std::string& name);
    // True when a Play of name would load it (read its description and sounds).
    bool WouldLoad(const std::string& name) const { return !m_current || m_current->GetName() != name; }
    // "ambients:<name>.ambient".
    static aFileSystem::aPath GetDescriptionPath(const std::string& name);
    // The sound files a load of name reads, as the resource manager finds them;
    // false when its description cannot be read.
    static bool GetSoundFiles(const std::string& name, std::vector<aFileSystem::aPath>& files);
    bool IsPlaying() const;
    void Stop();
    // The playing ambient's name, else "".
    std::string GetName() const;
    void Update(float seconds);
    void Serialize(aSerialize::aSerializeUnit& unit);

    ambient_detail::AmbientSystem* GetCurrent() const { return m_current.get(); }

private:
    std::shared_ptr<ambient_detail::AmbientSystem> m_current;
    std::shared_ptr<ambient_detail::AmbientSystem> m_spare;
    // A saved ambient that could not play at the restore (an update took its
    // description): written back by every save until the game plays or stops one.
    std::string m_kept;
};

// The volume of every ambient: the main group "~Ambients~".
void SetAmbientsVolume(float volume);

} // namespace vorn
