/*
 * Plays one music track at a time with fades. It keeps the current track and the one before it, so
 * switching back resumes that track instead of loading it again. Each aMusic holds its sound and a
 * state that its Update moves by a volume step per call: fading in, out, to pause or to a volume
 * factor, then settling into Playing, Paused or Idle. MusicPlayer::Update turns seconds into that
 * step, runs both tracks and then drives an optional loop that replays a track after a delay once
 * nothing plays. PlayTrack pauses the current track, then swaps back the previous one if the name
 * matches or loads a new one that pushes the current into the previous slot. Serialize saves the
 * playing track, or the one a restore could not play, followed by the loop settings.
 */
#include "engine/media/sound/MusicPlayer.h"

#include "engine/core/ILog.h"
#include "engine/core/TextUtils.h"
#include "engine/core/fs/aFileSystem.h"
#include "engine/core/serialize/SerializeStrings.h"
#include "engine/core/serialize/SerializeValues.h"
#include "engine/graphics/resources/aResManager.h"

#include <utility>
#include <vector>

namespace vorn
{

namespace
{

// The resource group that a track passes through while it loads; the track is removed from it
// right after.
const std::string kMusicGroup = "MusicGroup";
// The channel group that every music sound is loaded into.
char kMusicChannels[] = "~Music~";
// Float steps of a fade land a hair beside their target; this counts as there.
constexpr float kReached = 1e-5f;

} // namespace

// One track.

MusicPlayer::aMusic::~aMusic()
{
    // A track fading to pause ends paused. Idle and Paused tracks need nothing, and every other
    // state stops the sound.
    if (m_state == FadingToPause)
        m_sound.SetPause(true);
    else if (m_state != Idle && m_state != Paused)
        m_sound.Stop();
}

bool MusicPlayer::aMusic::Load(const std::string& name, const aFileSystem::aPath& folder)
{
    aResManager* const manager = aResManager::GetInstance();
    if (manager == nullptr)
        return false;
    // The state and name are reset first, so a failed load leaves the track Idle and unnamed.
    m_state = Idle;
    m_name.clear();
    if (!manager->AddOneResourceToTask<aSound>(folder, name, kMusicGroup, nullptr, kMusicChannels, false, true))
        return false;
    manager->LoadTasks(LOAD_MODE_AT_ONCE);
    aSound* const loaded = manager->GetSound(name, kMusicGroup, true);
    if (loaded == nullptr)
        return false;
    // The sound is assigned before its resource is deleted from the group.
    m_sound = *loaded;
    m_name = name;
    manager->DeleteOneResource(name, kMusicGroup, aSound::ClassTypeName(), false);
    // If the loaded sound already plays, the state follows it.
    if (m_sound.IsPlaying())
        m_state = m_sound.IsPaused() ? Paused : Playing;
    return true;
}

void MusicPlayer::aMusic::Start(const bool fade, const bool restart, const float volume, const float pan,
                                const bool looped)
{
    if (restart)
        m_factorSet = false;
    if (fade)
    {
        // A fade starts from silence, unless it resumes a sound that is already playing and
        // unpaused; that one fades from its current volume.
        if (restart || !m_sound.IsPlaying() || m_sound.IsPaused())
            m_sound.SetVolume(0.0f);
        m_state = FadingIn;
    }
    else
        m_state = Playing;
    // In FadingIn, SetVolume only stores the target, and Update reaches it.
    SetVolume(volume);
    m_sound.SetPan(pan);
    // A sound already playing is unpaused and keeps its position. Otherwise, or on restart, it
    // plays from the start.
    if (!restart && m_sound.IsPlaying())
    {
        m_sound.SetPause(false);
        if (m_sound.IsLooped() != looped)
            m_sound.SetLooped(looped);
    }
    else
        m_sound.Play(looped, false);
}

void MusicPlayer::aMusic::Update(const float step)
{
    const float current = m_sound.GetVolume();
    float next = current;
    switch (m_state)
    {
    case FadingIn:
    {
        // Example: current 0.9, step 0.25 and target 1.0 give next 1.15, which is past 1.0 -
        // kReached, so the volume clamps to 1.0 and the state becomes Playing.
        const float target = PAudible(m_volume);
        next = current + step;
        if (next >= target - kReached)
        {
            next = target;
            m_state = Playing;
        }
        break;
    }
    case Playing:
        // A Playing track notices a pause or an end made outside this class.
        if (m_sound.IsPaused())
            m_state = Paused;
        else if (!m_sound.IsPlaying())
            m_state = Idle;
        break;
    case FadingToPause:
        next = current - step;
        if (next <= kReached)
        {
            next = 0.0f;
            m_sound.SetPause(true);
            m_state = Paused;
        }
        break;
    case FadingOut:
        next = current - step;
        // A fade-out stops the sound at zero and drops any volume factor.
        if (next <= kReached)
        {
            next = 0.0f;
            m_sound.Stop();
            m_factorSet = false;
            m_state = Idle;
        }
        break;
    case FadingToFactor:
    {
        // Example: volume 1, factor 0.3 and step 0.25 step from 1.0 to 0.75, 0.5 and 0.25. The
        // last is at or below 0.30001, so the volume settles at 0.3 and the state becomes Playing.
        const float target = m_volume * m_factor;
        next = current - step;
        if (next <= target + kReached)
        {
            next = target;
            m_factorSet = true;
            m_state = Playing;
        }
        break;
    }
    default:
        break;
    }
    if (next != current)
        m_sound.SetVolume(next);
}

void MusicPlayer::aMusic::SetVolume(const float volume)
{
    m_volume = volume;
    // An Idle track takes the raw volume, while Paused and Playing take it through PAudible.
    if (m_state == Idle)
        m_sound.SetVolume(volume);
    else if (m_state == Paused || m_state == Playing)
        m_sound.SetVolume(PAudible(volume));
    // A fade reaches the new target by itself.
}

void MusicPlayer::aMusic::SetPause(const bool pause, const bool fade)
{
    // Idle and fading-out tracks ignore pausing.
    if (m_state == Idle || m_state == FadingOut)
        return;
    if (fade)
    {
        if (pause)
            m_state = FadingToPause;
        else
        {
            // Unpausing with a fade rises from the current volume to the target.
            m_sound.SetPause(false);
            m_state = FadingIn;
        }
        return;
    }
    if (pause)
    {
        m_state = Paused;
        m_sound.SetPause(true);
    }
    else
    {
        // The volume is restored before the sound is unpaused.
        m_sound.SetVolume(PAudible(m_volume));
        m_state = Playing;
        m_sound.SetPause(false);
    }
}

bool MusicPlayer::aMusic::SetVolumeFactor(const bool fade, const float factor)
{
    if (m_state == Idle || m_state == FadingOut)
        return false;
    m_factor = factor;
    m_factorSet = true;
    if (!fade)
        SetVolume(m_volume);
    else if (m_state == Playing || m_state == FadingIn)
        m_state = FadingToFactor;
    return true;
}

bool MusicPlayer::aMusic::ClearVolumeFactor(const bool fade)
{
    if (m_state == Idle || m_state == FadingOut)
        return false;
    // With no factor set, clearing succeeds and changes nothing.
    if (!m_factorSet)
        return true;
    m_factorSet = false;
    if (!fade)
        SetVolume(m_volume);
    else if (m_state == Playing || m_state == FadingToFactor)
        m_state = FadingIn;
    return true;
}

// The player.

MusicPlayer::MusicPlayer(const float fadeTime, const aFileSystem::aPath& folder)
    : m_fadeTime(fadeTime), m_folder(folder)
{
}

MusicPlayer::~MusicPlayer() = default;

bool MusicPlayer::GetFileToLoad(const std::string& name, aFileSystem::aPath& file) const
{
    // A name that is empty or already held by a track needs no file, so the result is false.
    if ((m_current && m_current->m_name == name) || (m_previous && m_previous->m_name == name) || name.empty())
        return false;
    // As the resource manager finds a name without its extension: the sound's
    // extensions in order.
    const std::wstring wide = StringToWString(name);
    std::vector<std::wstring> extensions;
    // A name with a dot is tried once as it stands, through a single empty extension.
    if (wide.find(L'.') != std::wstring::npos)
        extensions.emplace_back();
    else
        SplitStringW(aSound().GetExtensions(), extensions, L"|");
    for (const std::wstring& extension : extensions)
    {
        const aFileSystem::aPath path(m_folder.Combine(extension.empty() ? wide : wide + L"." + extension));
        uint32_t size = 0;
        // The first existing file is returned.
        if (aFileSystem::GetFileSizeByPath(path, size))
        {
            file = path;
            return true;
        }
    }
    return false;
}

bool MusicPlayer::Play(const std::string& name, const bool looped)
{
    return PlayEx(name, looped, 1.0f, true);
}

bool MusicPlayer::PlayEx(const std::string& name, const bool looped, const float volume, const bool fade)
{
    // An explicit play ends any pending delayed loop.
    m_loopName.clear();
    return PlayTrack(false, name, looped, volume, fade);
}

bool MusicPlayer::Restart(const std::string& name, const bool looped)
{
    return RestartEx(name, looped, 1.0f, true);
}

bool MusicPlayer::RestartEx(const std::string& name, const bool looped, const float volume, const bool fade)
{
    m_loopName.clear();
    return PlayTrack(true, name, looped, volume, fade);
}

void MusicPlayer::PlayLoopWithDelay(const float delay, const std::string& name)
{
    PlayLoopWithDelayEx(delay, name, 1.0f, true);
}

void MusicPlayer::PlayLoopWithDelayEx(const float delay, const std::string& name, const float volume, const bool fade)
{
    const bool plays = PCurrentPlays();
    if (plays && m_current->m_sound.IsLooped())
        LogLine("vorn::MusicPlayer::PlayLoopWithDelayEx(). Warning, current music is looped! ");
    // A loop is pending when a name is set and nothing plays.
    const bool waiting = !m_loopName.empty() && !plays;
    m_loopDelay = delay;
    m_loopName = name;
    m_loopVolume = volume;
    m_loopFade = fade;
    // A loop that waits already keeps its timer; the new settings apply when it runs out.
    if (waiting)
        return;
    m_loopTimer = 0.0f;
    // The track plays once, not looped. Update replays it after the delay, counted from when it
    // stops.
    if (!plays)
        PlayTrack(false, m_loopName, false, m_loopVolume, m_loopFade);
}

std::string MusicPlayer::GetName() const
{
    return m_current ? m_current->m_name : std::string();
}

bool MusicPlayer::IsPlaying()
{
    return PCurrentPlays();
}

void MusicPlayer::Stop(const bool fade)
{
    // Stopping drops any kept track, so the next save writes none.
    m_kept.reset();
    if (m_current && m_current->m_state != aMusic::Idle)
    {
        if (fade)
            m_current->m_state = aMusic::FadingOut;
        else
        {
            m_current->m_sound.Stop();
            m_current->m_factorSet = false;
            m_current->m_state = aMusic::Idle;
        }
    }
    m_loopName.clear();
}

void MusicPlayer::SetPause(const bool pause, const bool fade)
{
    if (m_current)
        m_current->SetPause(pause, fade);
}

bool MusicPlayer::IsPaused()
{
    // A track still fading to pause counts as paused.
    return m_current && (m_current->m_sound.IsPaused() || m_current->m_state == aMusic::FadingToPause);
}

void MusicPlayer::MuteVolume(const bool fade, const float factor)
{
    if (m_current)
        m_current->SetVolumeFactor(fade, factor);
}

bool MusicPlayer::IsMuted() const
{
    return m_current && m_current->m_factorSet;
}

float MusicPlayer::GetMutedVolume() const
{
    return m_current ? m_current->m_factor : 0.0f;
}

void MusicPlayer::RestoreMuted(const bool fade)
{
    if (m_current)
        m_current->ClearVolumeFactor(fade);
}

void MusicPlayer::SetVolume(const float volume)
{
    if (m_current)
        m_current->SetVolume(volume);
}

float MusicPlayer::GetVolume() const
{
    return m_current ? m_current->m_volume : 0.0f;
}

void MusicPlayer::SetLoop(const bool looped)
{
    if (m_current)
        m_current->m_sound.SetLooped(looped);
}

bool MusicPlayer::IsLoop()
{
    return m_current && m_current->m_sound.IsLooped();
}

void MusicPlayer::Update(const float seconds)
{
    // A global pause freezes the fades and the loop timer.
    if (aSound::GetEngine().GetGlobalPause())
        return;
    // Example: a 2 s fade time and 0.1 s updates give steps of 0.05. A fade time of zero or less
    // makes every fade finish in one update.
    const float step = m_fadeTime > 0.0f ? seconds / m_fadeTime : 1.0f;
    if (m_current)
        m_current->Update(step);
    if (m_previous)
        m_previous->Update(step);
    if (m_loopName.empty())
        return;
    // The loop timer advances only while the current track neither plays nor is paused or pausing.
    if (m_current && (PCurrentPlays() || m_current->m_sound.IsPaused() ||
                      m_current->m_state == aMusic::FadingToPause))
        return;
    m_loopTimer += seconds;
    // Example: with a delay of 3 s, the update that takes the timer to 3 or more replays the track
    // and resets the timer.
    if (m_loopDelay <= m_loopTimer)
    {
        PlayTrack(false, m_loopName, false, m_loopVolume, m_loopFade);
        m_loopTimer = 0.0f;
    }
}

void MusicPlayer::Serialize(aSerialize::aSerializeUnit& unit)
{
    using namespace aSerialize;
    const bool reading = unit.GetMode() == aSerializeUnit::ModeRead;
    if (reading)
        m_kept.reset();
    const bool plays = !reading && PCurrentPlays();
    // On write, a kept track counts as playing, so a failed restore survives into later saves.
    bool playing = plays || (!reading && m_kept);
    SerializeBool(unit, playing);
    bool started = false;
    if (playing)
    {
        // On write these fields take the current track's values, else the kept one's. On read they
        // start as defaults that the Serialize calls overwrite.
        std::string name = reading ? std::string() : plays ? m_current->m_name : m_kept->name;
        float volume = reading ? 1.0f : plays ? m_current->m_volume : m_kept->volume;
        bool looped = !reading && (plays ? m_current->m_sound.IsLooped() : m_kept->looped);
        bool paused = !reading && (plays ? m_current->m_sound.IsPaused() || m_current->m_state == aMusic::FadingToPause
                                         : m_kept->paused);
        SerializeString(unit, name);
        SerializeFloat(unit, volume);
        SerializeBool(unit, looped);
        SerializeBool(unit, paused);
        if (reading)
        {
            m_loopName.clear();
            // A restored track always fades in.
            started = PlayTrack(false, name, looped, volume, true);
            // A track saved as paused is paused at once instead of faded.
            if (started && paused && m_current->m_state != aMusic::Idle &&
                m_current->m_state != aMusic::FadingOut)
            {
                m_current->m_state = aMusic::Paused;
                m_current->m_sound.SetPause(true);
            }
            if (!started)
            {
                LogLine("vorn::MusicPlayer::Serialize(). The saved music " + QuoteString(name) +
                        " cannot be played: none plays, and the next save keeps its name.");
                m_kept.reset(new PKeptTrack{name, volume, looped, paused});
            }
        }
    }
    if (reading && !started)
    {
        // When a read starts nothing, the current track fades out.
        if (m_current && m_current->m_state != aMusic::Idle)
            m_current->m_state = aMusic::FadingOut;
        m_loopName.clear();
    }
    // The loop fields follow in every case, after the track fields.
    SerializeString(unit, m_loopName);
    SerializeFloat(unit, m_loopDelay);
    SerializeFloat(unit, m_loopTimer);
    SerializeFloat(unit, m_loopVolume);
    SerializeBool(unit, m_loopFade);
}

bool MusicPlayer::PlayTrack(const bool restart, const std::string& name, const bool looped, const float volume,
                            const bool fade)
{
    // The game chose its music again: what a restore could not play is past.
    m_kept.reset();
    // When the name is unchanged, only Start runs on the current track.
    if (!m_current || m_current->m_name != name)
    {
        // Only a current track that is audibly playing is paused. One already fading out or
        // pausing is left to finish.
        if (m_current && m_current->m_sound.IsPlaying() && m_current->m_state != aMusic::FadingOut &&
            !m_current->m_sound.IsPaused() && m_current->m_state != aMusic::FadingToPause)
        {
            if (fade)
                m_current->m_state = aMusic::FadingToPause;
            else
            {
                m_current->m_state = aMusic::Paused;
                m_current->m_sound.SetPause(true);
            }
        }
        // A previous track with this name is swapped back and resumes from its pause.
        if (m_previous && m_previous->m_name == name)
            std::swap(m_current, m_previous);
        else
        {
            auto track = std::make_shared<aMusic>();
            // If the load fails, the current track stays, possibly pausing, and the result is
            // false.
            if (!track->Load(name, m_folder))
                return false;
            // The old previous track is released when it is overwritten here.
            m_previous = std::move(m_current);
            m_current = std::move(track);
        }
    }
    // Pan is always centred.
    m_current->Start(fade, restart, volume, 0.0f, looped);
    return true;
}

bool MusicPlayer::PCurrentPlays()
{
    // A track that is fading out counts as not playing.
    return m_current && m_current->m_sound.IsPlaying() && m_current->m_state != aMusic::FadingOut;
}

} // namespace vorn
