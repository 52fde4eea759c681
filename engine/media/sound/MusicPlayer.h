#pragma once

#include "engine/core/aSingleton.h"
#include "engine/core/fs/aPath.h"
#include "engine/media/sound/aSound.h"

#include <memory>
#include <string>

namespace vorn
{

namespace aSerialize
{
class aSerializeUnit;
}

// The game's music: one named track at a time from the music folder, in the
// main group "~Music~", with fades, pause, a temporary volume factor and a
// delayed loop. The track it replaced stays as the previous track, paused where
// it was, so that switching back resumes it. Main thread only; loading a track
// blocks while its file is read.
class MusicPlayer : public aSingleton<MusicPlayer>
{
public:
    // One track.
    class aMusic
    {
    public:
        enum State : int32_t
        {
            Idle = 0,        // stopped or finished
            FadingOut = 1,   // then stops
            Paused = 2,
            FadingToPause = 3,
            FadingToFactor = 4, // down to volume x factor
            Playing = 5,
            FadingIn = 6,    // up to the target volume
        };

        aMusic() = default;
        ~aMusic();
        aMusic(const aMusic&) = delete;
        aMusic& operator=(const aMusic&) = delete;

        // False when the track cannot be queued or loaded.
        bool Load(const std::string& name, const aFileSystem::aPath& folder);
        void Start(bool fade, bool restart, float volume, float pan, bool looped);
        // step: the volume one update moves by.
        void Update(float step);
        void SetVolume(float volume);
        void SetPause(bool pause, bool fade);
        // False while idle or fading out.
        bool SetVolumeFactor(bool fade, float factor);
        bool ClearVolumeFactor(bool fade);

        int32_t GetState() const { return m_state; }
        const std::string& GetName() const { return m_name; }
        aSound& GetSound() { return m_sound; }
        float GetVolume() const { return m_volume; }
        bool IsFactorSet() const { return m_factorSet; }
        float GetFactor() const { return m_factor; }

    private:
        friend class MusicPlayer;
        float PAudible(float volume) const { return m_factorSet ? volume * m_factor : volume; }

        int32_t m_state = Idle;
        std::string m_name;
        aSound m_sound;
        float m_volume = 1.0f;
        bool m_factorSet = false;
        float m_factor = 0.0f;
    };

    // fadeTime: seconds of a full fade from 1 to 0; folder: where tracks are found.
    MusicPlayer(float fadeTime, const aFileSystem::aPath& folder);
    ~MusicPlayer();

    // The file playing name now would load (its stated bytes read, and decoded
    // when its folder says so): false when it would load none, being the
    // current or the previous track, or when no file has that name.
    bool GetFileToLoad(const std::string& name, aFileSystem::aPath& file) const;

    bool Play(const std::string& name, bool looped);
    bool PlayEx(const std::string& name, bool looped, float volume, bool fade);
    bool Restart(const std::string& name, bool looped);
    bool RestartEx(const std::string& name, bool looped, float volume, bool fade);
    void PlayLoopWithDelay(float delay, const std::string& name);
    // Plays name delay seconds after it (or the current track) has ended, again and again.
    void PlayLoopWithDelayEx(float delay, const std::string& name, float volume, bool fade);
    std::string GetName() const;
    bool IsPlaying();
    void Stop(bool fade);
    void SetPause(bool pause, bool fade);
    bool IsPaused();
    void MuteVolume(bool fade, float factor);
    bool IsMuted() const;
    float GetMutedVolume() const;
    void RestoreMuted(bool fade);
    void SetVolume(float volume);
    float GetVolume() const;
    void SetLoop(bool looped);
    bool IsLoop();

    // Once per frame; nothing moves while the sound engine's global pause is on.
    void Update(float seconds);
    // Writes or reads the current track and the delayed loop.
    void Serialize(aSerialize::aSerializeUnit& unit);

    // Observation for the owner and tests.
    aMusic* GetCurrent() const { return m_current.get(); }
    aMusic* GetPrevious() const { return m_previous.get(); }

private:
    bool PlayTrack(bool restart, const std::string& name, bool looped, float volume, bool fade);
    // Playing and not fading out.
    bool PCurrentPlays();

    std::shared_ptr<aMusic> m_current;
    std::shared_ptr<aMusic> m_previous;
    // A saved track that could not play at the restore (an update took its
    // file): written back by every save until the game plays or stops music.
    struct PKeptTrack
    {
        std::string name;
        float volume = 1.0f;
        bool looped = false;
        bool paused = false;
    };
    std::unique_ptr<PKeptTrack> m_kept;
    std::string m_loopName;
    float m_loopDelay = -1.0f;
    float m_loopTimer = 0.0f;
    float m_loopVolume = 1.0f;
    bool m_loopFade = true;
    float m_fadeTime;
    aFileSystem::aPath m_folder;
};

} // namespace vorn
