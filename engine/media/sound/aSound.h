#pragma once

#include "engine/core/aMemoryAccount.h"
#include "engine/core/fs/aMemFile.h"
#include "engine/media/sound/aSoundBase.h"
#include "engine/media/sound/aSoundEngine.h"
#include "platform/audio/Mixer.h"

#include <map>
#include <memory>
#include <mutex>
#include <string>

namespace vorn
{

// A sound resource ("Sound": ogg, mp3, wav). The file's bytes stay in memory;
// the mixer decodes them while the sound plays (a stream, the default) or once
// at loading (a sample, "StreamPlay" 0; one that does not fit the memory for
// sounds decoded whole streams while it stays loaded, and its next load decodes
// it whole when it fits). It plays on one channel at a time
// (samples may start more), in a sub-group named after its sound group inside
// the main group its loader named ("~SFX~", "~Music~", ...).
//
// Load runs on loader threads; everything else on the main thread. The one
// engine, its lazy start and the main-group registry are guarded by the sound lock.
class aSound : public aSoundBase
{
    VORN_FACTORY_CLASS(aSound, aResource, "Sound")

public:
    // Every mixer failure is one log line: "aFModEngine: (" + function +
    // ". Error code: " + code + " " + the code's text.
    static void LogFailure(const std::string& function, int32_t code);

    // The one sound engine of the process.
    class aFModEngine : public aSoundEngine
    {
    public:
        aFModEngine() = default;
        ~aFModEngine() override;
        aFModEngine(const aFModEngine&) = delete;
        aFModEngine& operator=(const aFModEngine&) = delete;

        // Starts the mixer; without a device it runs on the no-sound output and
        // sound stays disabled. Only the first call does anything.
        void Init() override;
        void Update() override;
        void SetMasterVolume(float volume) override;
        float GetMasterVolume() override;
        void SetGlobalPause(bool pause) override;
        bool GetGlobalPause() override;
        void Stop() override;
        bool IsSoundEnabled() override { return m_soundEnabled; }

        // Closes the mixer and drops every main group; Init may run again.
        // Exit does it; tests use it between cases.
        void Release();
        const std::shared_ptr<platform::audio::AudioSystem>& GetSystem() const { return m_system; }

    private:
        friend class aSound;
        // The sound lock is held.
        void PInit();

        std::shared_ptr<platform::audio::AudioSystem> m_system;
        bool m_soundEnabled = false;
        bool m_initRan = false;
    };

    // One mixer channel group, created on first use and released with this object.
    class aFmodChannelsGroup : public aChannelsGroup
    {
    public:
        aFmodChannelsGroup() = default;
        ~aFmodChannelsGroup() override;
        aFmodChannelsGroup(aFmodChannelsGroup&& other) noexcept;
        aFmodChannelsGroup& operator=(aFmodChannelsGroup&&) = delete;
        aFmodChannelsGroup(const aFmodChannelsGroup&) = delete;

        int32_t Stop() override;
        int32_t SetPause(bool pause) override;
        bool IsPaused() override;
        int32_t SetMute(bool mute) override;
        bool IsMuted() override;
        int32_t SetVolume(float volume) override;
        float GetVolume() override;
        int32_t SetPitch(float pitch) override;
        float GetPitch() override;

        // Creates the mixer group under parent (none: the master group's) when
        // it does not exist yet.
        int32_t CreateGroup(const std::string& name, platform::audio::ChannelGroup* parent);
        platform::audio::ChannelGroup* GetGroup() const { return m_group; }

    protected:
        void PReleaseGroup();

        platform::audio::ChannelGroup* m_group = nullptr;
    };

    // A main group and its sub-groups by sound-group name.
    class aFmodMainChannelsGroup : public aFmodChannelsGroup
    {
    public:
        aFmodMainChannelsGroup() = default;
        ~aFmodMainChannelsGroup() override;
        aFmodMainChannelsGroup(aFmodMainChannelsGroup&&) noexcept = default;

        // Moves a playing channel into the named sub-group (made when missing).
        void AssignChannel(platform::audio::Channel& channel, const std::string& subGroup);
        // Null when there is no such sub-group; creates nothing.
        aFmodChannelsGroup* FindSubGroup(const std::string& name);

    private:
        std::map<std::string, aFmodChannelsGroup> m_subGroups;
    };

    // One mixer sound, released when its last holder lets go.
    class aFModSample
    {
    public:
        explicit aFModSample(platform::audio::Sound* sound) : m_sound(sound) {}
        ~aFModSample();
        aFModSample(const aFModSample&) = delete;
        aFModSample& operator=(const aFModSample&) = delete;
        platform::audio::Sound* Get() const { return m_sound; }
        // A sample's decoded frames count against the memory account.
        aMemoryCharge& Charge() { return m_charge; }

    private:
        platform::audio::Sound* const m_sound;
        aMemoryCharge m_charge;
    };

    static aFModEngine& GetEngine();
    // Guards the engine's lazy start and the main-group registry.
    static std::mutex& GetSoundLock();
    // The main group of that name; made (under the master group) when create is
    // set. Null before the engine started, or when absent and create is false.
    static aFmodMainChannelsGroup* GetMainGroupInterface(const std::string& name, bool create);

    aSound();
    // A copy of a loaded stream opens its own stream over the shared bytes; a
    // copy of a sample shares it. The copy has no channel.
    aSound(const aSound& other);
    // Takes over every field, the channel and a stream included (callers that
    // take over a freshly loaded resource).
    aSound& operator=(const aSound& other);
    ~aSound() override;

    const wchar_t* GetExtensions() const override;
    uint64_t GetHeldBytes() const override;
    uint32_t GetAvgCreationSpeed(const std::wstring& extension) const override;
    // context: the main group name (const char*), or null.
    bool Load(const aFileSystem::aPath& file, const std::string& group, const ResourceProperties* properties,
              void* context) override;
    // A sound decoded whole at its load: its frames as floats, from its header.
    uint64_t GetDecodedBytes(const aFileSystem::aPath& file, const ResourceProperties* properties) const override;
    // Only a file no longer than the first bytes read is sized: a length is
    // stated at a file's end (its last page, its last frame).
    bool GetDecodedBytesFromHead(const aFileSystem::aPath& file, const ResourceProperties* properties,
                                 uint64_t& decoded) const override;

    void Unload() override;
    bool IsLoaded() const override { return m_sample != nullptr; }
    void Play(bool looped, bool multiChannel) override;
    bool IsPlaying() override;
    void Stop() override;
    void SetPause(bool pause) override;
    bool IsPaused() override;
    void SetMute(bool mute) override;
    bool IsMuted() override;
    void SetPan(float pan) override;
    void SetVolume(float volume) override;
    void SetPriority(uint8_t priority) override;
    void SetLooped(bool looped) override;
    bool IsLooped() override;
    uint32_t GetLength() override;
    void SetPosition(uint32_t milliseconds) override;
    uint32_t GetPosition() override;
    void SetGroup(const std::string& name) override;
    aChannelsGroup* GetChannelsGroup() override;

private:
    std::shared_ptr<aFModSample> m_sample;
    aFileSystem::aMemFile m_file;
    platform::audio::Channel m_channel;
};

} // namespace vorn
