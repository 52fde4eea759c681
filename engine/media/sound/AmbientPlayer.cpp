/*
 * Plays ambients, which are sets of sounds named by the sections of a description, each repeated
 * with random delays, pauses, volume and pan. AmbientSystem::Load reads the description and
 * charges memory for the sources. It then loads every section's sound through a temporary resource
 * group, hands each to an AmbientSource, and deletes the group. After that, Play, Stop and Update
 * move the system between Empty, Stopped and Playing. Each source alternates between waiting for a
 * drawn delay or pause and sounding, and a limited loop fades in and out. AmbientPlayer keeps the
 * current system and a spare it loads the next ambient into, and it saves or restores the playing
 * ambient's name.
 */
#include "engine/media/sound/AmbientPlayer.h"

#include "engine/core/ILog.h"
#include "engine/core/TextUtils.h"
#include "engine/core/fs/aFileSystem.h"
#include "engine/core/serialize/SerializeStrings.h"
#include "engine/core/serialize/SerializeValues.h"
#include "engine/graphics/resources/aResManager.h"

#include <utility>

namespace vorn
{

namespace
{

// The resource group that sounds pass through during Load; it is deleted once all sources have
// read them.
const std::string kAmbientGroup = "AmbientGroup";
// The channel group that every ambient sound is loaded into. SetAmbientsVolume finds it by this
// same name.
char kAmbientChannels[] = "~Ambients~";

} // namespace

namespace ambient_detail
{

// Sources.

bool AmbientSource::Read(const aFileSystem::aOptionsFile::Section& section, const std::string& ambientName)
{
    aResManager* const manager = aResManager::GetInstance();
    aSound* const loaded = manager != nullptr ? manager->GetSound(section.GetName(), kAmbientGroup, true) : nullptr;
    if (loaded == nullptr)
        return false;
    // Assigns the loaded sound to this object's aSound part. This happens before Load deletes the
    // group.
    aSound::operator=(*loaded);
    SetGroup(ambientName);
    m_settings.Read(section);
    return true;
}

void AmbientSource::Reset()
{
    Stop();
    m_sounding = false;
    // The first sound waits for a drawn delay, measured by m_timer from zero.
    m_limit = m_settings.delay.Draw();
    m_timer = 0.0f;
}

void AmbientSource::StopSource()
{
    Stop();
    m_sounding = false;
}

void AmbientSource::Update(const float seconds)
{
    // An unloaded source does nothing, and its timer does not advance.
    if (!IsLoaded())
        return;
    m_timer += seconds;
    const int32_t loop = m_settings.loop;
    const float fade = m_settings.fade;
    if (!m_sounding)
    {
        if (m_timer < m_limit)
            return;
        m_sounding = true;
        // The drawn volume is kept as the base that the fades scale.
        m_currentVolume = m_settings.volume.Draw();
        SetVolume(m_currentVolume);
        SetPan(m_settings.pan.Draw());
        if (loop == -1)
            Play(true, false);
        else if (loop == 0)
            Play(false, false);
        else if (loop >= 1)
        {
            // From here the timer counts play time against the limit.
            m_timer = 0.0f;
            m_limit = m_settings.playtime.Draw();
            // Example: with playtime left at -1, a 4000 ms sound and loop 3, the limit is 4000 /
            // 1000 * 3 = 12 seconds.
            if (m_limit == -1.0f)
                m_limit = static_cast<float>(GetLength()) / 1000.0f * static_cast<float>(loop);
            Play(true, false);
        }
        // Any other loop plays nothing: the phase ends below, in this update.
    }
    else if (loop >= 1)
    {
        // The volume rises linearly over fade seconds. Example: volume 0.8, fade 0.5 and timer
        // 0.25 give 0.4.
        const auto fadeIn = [&] { SetVolume(m_timer < fade ? m_currentVolume * m_timer / fade : m_currentVolume); };
        // A limit still below zero has no end, so only the fade-in applies.
        if (m_limit < 0.0f)
            fadeIn();
        else if (m_timer >= m_limit)
            Stop();
        else if (m_timer >= m_limit - fade)
            SetVolume(m_currentVolume * (m_limit - m_timer) / fade);
        else
            fadeIn();
    }
    // This ends a phase whenever the sound is no longer playing: it finished, was stopped above,
    // or never started for an odd loop value. It then draws the pause and restarts the timer.
    if (m_sounding && !IsPlaying())
    {
        m_sounding = false;
        m_limit = m_settings.pause.Draw();
        m_timer = 0.0f;
    }
}

// Systems.

AmbientSystem::~AmbientSystem()
{
    Stop();
}

bool AmbientSystem::Load(const std::string& name)
{
    // A reload first stops the system and releases its sources and memory charge. A failure below
    // leaves it Empty.
    if (m_state != Empty)
    {
        Stop();
        m_sources.clear();
        m_charge.Clear();
        m_state = Empty;
    }
    aFileSystem::aOptionsFile description;
    if (!description.Load(AmbientPlayer::GetDescriptionPath(name)))
        return false;
    // Each section makes a sound source of its own, many times its bytes:
    // all are held before any is made.
    aMemoryCharge charge;
    // Example: a description with 10 sections charges 10 * 768 = 7680 bytes. If Grow refuses,
    // nothing is loaded.
    if (!charge.Grow(static_cast<uint64_t>(description.GetSections().size()) * kSourceBytes,
                     AmbientPlayer::GetDescriptionPath(name).GetText(true), L"an ambient's sound sources",
                     L"vorn::AmbientSystem::Load()."))
        return false;
    // The charge is moved in only after Grow succeeds, so a refused load holds nothing.
    m_charge = std::move(charge);
    m_name = name;
    aResManager* const manager = aResManager::GetInstance();
    if (manager != nullptr)
    {
        const aFileSystem::aPath sounds(L"ambients:Sounds/");
        // All sounds are queued first, so one blocking load reads them together.
        for (const aFileSystem::aOptionsFile::Section& section : description.GetSections())
            manager->AddOneResourceToTask<aSound>(sounds, section.GetName(), kAmbientGroup, nullptr,
                                                  kAmbientChannels, false, true);
        manager->LoadTasks(LOAD_MODE_AT_ONCE);
    }
    for (const aFileSystem::aOptionsFile::Section& section : description.GetSections())
    {
        m_sources.emplace_back();
        // A section whose sound did not load drops its source, so the list can be shorter than the
        // sections.
        if (!m_sources.back().Read(section, m_name))
            m_sources.pop_back();
    }
    if (manager != nullptr)
        manager->DeleteGroup(kAmbientGroup);
    // The system becomes Stopped even when no source loaded.
    m_state = Stopped;
    return true;
}

void AmbientSystem::Play()
{
    // Playing or Empty systems ignore this, so a restart needs a Stop first.
    if (m_state != Stopped)
        return;
    for (AmbientSource& source : m_sources)
        source.Reset();
    m_state = Playing;
}

void AmbientSystem::Stop()
{
    if (m_state != Playing)
        return;
    for (AmbientSource& source : m_sources)
        source.StopSource();
    m_state = Stopped;
}

void AmbientSystem::Update(const float seconds)
{
    if (m_state != Playing)
        return;
    for (AmbientSource& source : m_sources)
        source.Update(seconds);
}

} // namespace ambient_detail

// The player.

bool AmbientPlayer::Play(const std::string& name)
{
    m_kept.clear();
    // When the name is unchanged there is no reload. Play below then acts only if the system was
    // stopped.
    if (!m_current || m_current->GetName() != name)
    {
        if (m_current)
        {
            m_current->Stop();
            // The stopped ambient becomes the spare, and the old spare object, if any, takes the
            // new load.
            std::swap(m_current, m_spare);
        }
        if (!m_current)
            m_current = std::make_shared<ambient_detail::AmbientSystem>();
        // On failure the current system stays Empty and the one before it stays stopped.
        if (!m_current->Load(name))
            return false;
    }
    m_current->Play();
    return true;
}

aFileSystem::aPath AmbientPlayer::GetDescriptionPath(const std::string& name)
{
    return aFileSystem::aPath(L"ambients:" + StringToWString(name) + L".ambient");
}

bool AmbientPlayer::GetSoundFiles(const std::string& name, std::vector<aFileSystem::aPath>& files)
{
    aFileSystem::aOptionsFile description;
    if (!description.Load(GetDescriptionPath(name)))
        return false;
    const aFileSystem::aPath folder(L"ambients:Sounds/");
    std::vector<std::wstring> extensions;
    // The default aSound's extensions come as one string separated by "|".
    SplitStringW(aSound().GetExtensions(), extensions, L"|");
    for (const aFileSystem::aOptionsFile::Section& section : description.GetSections())
    {
        // As the resource manager finds a name: as it stands with an extension,
        // else the sound's extensions in order.
        const std::wstring wide = StringToWString(section.GetName());
        const bool named = wide.find(L'.') != std::wstring::npos;
        // A name with a dot is tried once as it stands, through a single empty extension.
        for (const std::wstring& extension : named ? std::vector<std::wstring>{std::wstring()} : extensions)
        {
            const aFileSystem::aPath path(folder.Combine(named ? wide : wide + L"." + extension));
            uint32_t size = 0;
            // The first file that exists wins. A section with no file adds nothing, and the result
            // is still true.
            if (aFileSystem::GetFileSizeByPath(path, size))
            {
                files.push_back(path);
                break;
            }
        }
    }
    return true;
}

bool AmbientPlayer::IsPlaying() const
{
    return m_current && m_current->GetState() == ambient_detail::AmbientSystem::Playing;
}

void AmbientPlayer::Stop()
{
    m_kept.clear();
    if (m_current)
        m_current->Stop();
}

std::string AmbientPlayer::GetName() const
{
    return IsPlaying() ? m_current->GetName() : std::string();
}

void AmbientPlayer::Update(const float seconds)
{
    if (m_current)
        m_current->Update(seconds);
    // The spare is updated too, though after Play switches away from it, it is stopped and does
    // nothing.
    if (m_spare)
        m_spare->Update(seconds);
}

void AmbientPlayer::Serialize(aSerialize::aSerializeUnit& unit)
{
    using namespace aSerialize;
    const bool reading = unit.GetMode() == aSerializeUnit::ModeRead;
    // A kept name counts as playing, so the name is written back.
    bool playing = !reading && (IsPlaying() || !m_kept.empty());
    SerializeBool(unit, playing);
    if (!playing)
    {
        if (reading)
            Stop();
        return;
    }
    // On write this is the playing name, else the kept one. On read SerializeString fills it.
    std::string name = reading ? std::string() : IsPlaying() ? m_current->GetName() : m_kept;
    SerializeString(unit, name);
    // After a failed restore nothing plays, yet m_kept carries the name into the next save.
    if (reading && !Play(name))
    {
        Stop();
        LogLine("vorn::AmbientPlayer::Serialize(). The saved ambient " + QuoteString(name) +
                " cannot be played: none plays, and the next save keeps its name.");
        m_kept = name;
    }
}

void SetAmbientsVolume(const float volume)
{
    // If the group is not found, nothing changes.
    if (aSound::aFmodMainChannelsGroup* const group = aSound::GetMainGroupInterface(kAmbientChannels, true))
        group->SetVolume(volume);
}

} // namespace vorn
