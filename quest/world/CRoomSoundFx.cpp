/*
 * Keeps one room's script sounds and the sounds that follow its items. A name is looked up first
 * in the resource group named after the room (taken from the item manager), then in kCommonGroup.
 * A found sound is put into the room's group and cached in m_sounds. Update starts and pauses the
 * entries in m_controlled from their item's animation or effect. OnRoomExit pauses looping and
 * controlled sounds into m_remembered, and OnRoomEntry resumes them. Serialize handles sounds,
 * controlled entries and remembered names in that fixed order, and the read side replaces each
 * container.
 */
#include "quest/world/CRoomSoundFx.h"

#include "engine/core/ILog.h"
#include "engine/core/TextUtils.h"
#include "engine/core/fs/aFSCore.h"
#include "engine/core/serialize/SerializeStrings.h"
#include "engine/core/serialize/SerializeValues.h"
#include "engine/core/serialize/aSerializeUnit.h"
#include "engine/graphics/resources/aResManager.h"
#include "engine/media/sound/aSound.h"
#include "quest/objects/CItemEffectManager.h"
#include "quest/objects/CLogicItem.h"
#include "quest/objects/CLogicItemManager.h"

#include <vector>

namespace qe
{

using vorn::aSound;
using vorn::aSerialize::aSerializeUnit;

namespace
{

// The fewest bytes one saved sound record takes: four flags, position, pan,
// volume, priority and an empty group name.
constexpr uint32_t kMinRecordBytes = 4 + 4 + 4 + 4 + 1 + vorn::aSerialize::kMinStringBytes;

// One engine sound's state in the saved section.
struct SoundRecord
{
    // The flags are single bytes so that each SerializeBytes call moves exactly one byte, as
    // counted in kMinRecordBytes.
    uint8_t playing = 0;
    uint8_t paused = 0;
    uint8_t muted = 0;
    uint8_t looped = 0;
    uint32_t position = 0;
    float pan = 0.0f;
    float volume = 1.0f;
    uint8_t priority = 0;
    std::string group;

    // Copies the live sound's state; only the write path uses it.
    void Take(aSound& sound)
    {
        playing = sound.IsPlaying() ? 1 : 0;
        paused = sound.IsPaused() ? 1 : 0;
        muted = sound.IsMuted() ? 1 : 0;
        looped = sound.IsLooped() ? 1 : 0;
        position = sound.GetPosition();
        pan = sound.GetPan();
        volume = sound.GetVolume();
        priority = sound.GetPriority();
        group = sound.GetGroup();
    }

    // One routine serves both directions, so this field order is the saved layout; reordering
    // breaks existing saves.
    void Serialize(aSerializeUnit& unit)
    {
        using namespace vorn::aSerialize;
        unit.SerializeBytes(&playing, 1);
        unit.SerializeBytes(&paused, 1);
        unit.SerializeBytes(&muted, 1);
        unit.SerializeBytes(&looped, 1);
        SerializeInteger(unit, position);
        SerializeFloat(unit, pan);
        SerializeFloat(unit, volume);
        unit.SerializeBytes(&priority, 1);
        SerializeString(unit, group);
    }

    void Apply(aSound& sound) const
    {
        // Settings are applied before the playing check, so a record saved as stopped still
        // restores them.
        sound.SetVolume(volume);
        sound.SetPan(pan);
        sound.SetMute(muted != 0);
        sound.SetPriority(priority);
        sound.SetGroup(group);
        if (playing == 0)
        {
            sound.Stop();
            return;
        }
        // Playback restarts with the saved loop flag first, then position and pause are applied to
        // it.
        sound.Play(looped != 0, false);
        sound.SetPosition(position);
        sound.SetPause(paused != 0);
        // A channel takes the mute flag only while it plays.
        sound.SetMute(muted != 0);
    }
};

} // namespace

// Fallback group searched when the room's own group lacks a sound.
const char* const CRoomSoundFx::kCommonGroup = "RoomCommon";

CRoomSoundFx::CRoomSoundFx() = default;

CRoomSoundFx::~CRoomSoundFx() = default;

// Looks only in the cache and never loads; a miss returns null, and is logged only when log is
// set.
aSound* CRoomSoundFx::PGetSound(const std::string& name, const bool log) const
{
    const auto it = m_sounds.find(name);
    if (it != m_sounds.end())
        return it->second;
    if (log)
        vorn::LogLine("qe::CRoomSoundFx::PGetSound(). Sound " + vorn::QuoteString(name) + " not found!");
    return nullptr;
}

// Returns null when either the resource manager or the item manager is missing. Every call asks
// the resource manager again, and emplace keeps an earlier cache entry of the same name.
aSound* CRoomSoundFx::PGetOrLoadSound(const std::string& name)
{
    vorn::aResManager* const resources = vorn::aResManager::GetInstance();
    if (resources == nullptr || m_itemManager == nullptr)
        return nullptr;
    const std::string& group = m_itemManager->GetRoomName();
    aSound* sound = resources->GetSound(name, group, false);
    if (sound == nullptr)
        sound = resources->GetSound(name, kCommonGroup, false);
    if (sound == nullptr)
    {
        PLogMissing(name, group);
        return nullptr;
    }
    // Moving the sound into the room's group is what lets PauseGroup reach it.
    sound->SetGroup(group);
    m_sounds.emplace(name, sound);
    return sound;
}

// Example: the first 32 distinct names each log once. The 33rd grows the set to 33 and logs the
// overflow notice, and every later name returns at the first check. A repeated name fails the
// insert and logs nothing.
void CRoomSoundFx::PLogMissing(const std::string& name, const std::string& room)
{
    // A script asking every frame gets one line; a flood of made-up names a bounded few.
    constexpr size_t kMaxMissingLines = 32;
    if (m_missing.size() > kMaxMissingLines || !m_missing.insert(name).second)
        return;
    if (m_missing.size() > kMaxMissingLines)
    {
        vorn::LogLine("qe::CRoomSoundFx::Play(). Room " + vorn::QuoteString(room) +
                      ": more sounds it does not have were asked for, not logged");
        return;
    }
    vorn::LogLine("qe::CRoomSoundFx::Play(). Room " + vorn::QuoteString(room) + " has no sound " +
                  vorn::QuoteString(name) + " in its \"Sounds/\" folder nor among the common sounds: nothing plays" +
                  vorn::aFileSystem::aChapterFiles::ScriptWhere());
}

bool CRoomSoundFx::PAddControledSound(const std::string& name, const bool loop, const std::string& itemName,
                                      const bool animControlled, const std::string& effectName)
{
    // A duplicate name is refused and the existing entry is left untouched.
    if (m_controlled.count(name) != 0)
    {
        vorn::LogLine("qe::CRoomSoundFx::PAddControledSound(). Controlled sound " + vorn::QuoteString(name) +
                      " already added!");
        return false;
    }
    // A successful load also proves m_itemManager is non-null before it is used on the next line.
    if (PGetOrLoadSound(name) == nullptr)
        return false;
    CLogicItem* const item = m_itemManager->GetItem(itemName, true);
    if (item == nullptr)
        return false;
    ControlledSound& entry = m_controlled[name];
    entry.item = item;
    entry.effectName = effectName;
    entry.loop = loop ? 1 : 0;
    entry.animControlled = animControlled ? 1 : 0;
    // Left at 0 so the next Update starts the sound if its item is already running.
    entry.started = 0;
    return true;
}

// Without an item or a current visual object, nothing plays. An effect-controlled entry with an
// empty effect name never plays.
bool CRoomSoundFx::PShouldPlay(const ControlledSound& entry)
{
    const CLogicItem* const item = entry.item;
    if (item == nullptr || !item->GetCurrentVizObject())
        return false;
    if (entry.animControlled != 0)
        return item->IsAnimPlaying() && !item->IsAnimPaused();
    if (entry.effectName.empty())
        return false;
    CItemEffectManager* const effects = item->GetEffectManager();
    return effects != nullptr && effects->IsPlaying(entry.effectName);
}

// Acts only when shouldPlay and started disagree, so a script's own pause or stop is not
// overridden every frame.
void CRoomSoundFx::Update()
{
    for (auto& [name, entry] : m_controlled)
    {
        const bool shouldPlay = PShouldPlay(entry);
        if (shouldPlay && entry.started == 0)
        {
            aSound* const sound = PGetSound(name, true);
            // started stays 0 here, so the start is tried again on the next frame.
            if (sound == nullptr)
                continue;
            // A sound paused earlier by the control resumes from its position instead of
            // restarting.
            if (sound->IsPlaying())
                sound->SetPause(false);
            else
                sound->Play(entry.loop != 0, false);
            entry.started = 1;
        }
        else if (!shouldPlay && entry.started != 0)
        {
            if (aSound* const sound = PGetSound(name, true))
                sound->SetPause(true);
            // Cleared even when the sound is missing, so the entry can start again later.
            entry.started = 0;
        }
    }
}

// Takes the channel group of the first cached sound and applies the pause to it.
void CRoomSoundFx::PauseGroup(const bool pause)
{
    if (m_sounds.empty())
        return;
    if (vorn::aChannelsGroup* const group = m_sounds.begin()->second->GetChannelsGroup())
        group->SetPause(pause);
}

void CRoomSoundFx::OnRoomExit()
{
    for (const auto& [name, sound] : m_sounds)
    {
        // Sounds already paused are neither remembered nor stopped, and stay paused.
        if (!sound->IsPlaying() || sound->IsPaused())
            continue;
        if (sound->IsLooped() || m_controlled.count(name) != 0)
        {
            sound->SetPause(true);
            m_remembered.insert(name);
        }
        else
            sound->Stop();
    }
}

// Names whose sound is no longer cached are logged and dropped along with the rest.
void CRoomSoundFx::OnRoomEntry()
{
    for (const std::string& name : m_remembered)
    {
        if (aSound* const sound = PGetSound(name, true))
            sound->SetPause(false);
    }
    m_remembered.clear();
}

// Script operations.

bool CRoomSoundFx::Play(const std::string& name)
{
    aSound* const sound = PGetOrLoadSound(name);
    if (sound == nullptr)
        return false;
    // Plays once, without looping.
    sound->Play(false, false);
    return true;
}

bool CRoomSoundFx::PlayEx(const std::string& name, const bool loop, const float volume, const float pan)
{
    aSound* const sound = PGetOrLoadSound(name);
    if (sound == nullptr)
        return false;
    // Volume and pan are set before playback starts.
    sound->SetVolume(volume);
    sound->SetPan(pan);
    sound->Play(loop, false);
    return true;
}

bool CRoomSoundFx::IsPlaying(const std::string& name)
{
    // Never loads and never logs, so a name that was never played reports false.
    aSound* const sound = PGetSound(name, false);
    return sound != nullptr && sound->IsPlaying();
}

void CRoomSoundFx::Stop(const std::string& name)
{
    if (aSound* const sound = PGetSound(name, false))
        sound->Stop();
}

void CRoomSoundFx::SetPause(const std::string& name, const bool pause)
{
    // Unlike Stop, a miss here is logged.
    if (aSound* const sound = PGetSound(name, true))
        sound->SetPause(pause);
}

bool CRoomSoundFx::IsPaused(const std::string& name)
{
    aSound* const sound = PGetSound(name, false);
    return sound != nullptr && sound->IsPaused();
}

void CRoomSoundFx::SetVolume(const std::string& name, const float volume)
{
    // Loads the sound if needed, so volume can be set before the first Play.
    if (aSound* const sound = PGetOrLoadSound(name))
        sound->SetVolume(volume);
}

void CRoomSoundFx::SetPan(const std::string& name, const float pan)
{
    if (aSound* const sound = PGetOrLoadSound(name))
        sound->SetPan(pan);
}

float CRoomSoundFx::GetVolume(const std::string& name)
{
    const aSound* const sound = PGetSound(name, true);
    // An unknown name yields 0 here and 0.5 in GetPan.
    return sound != nullptr ? sound->GetVolume() : 0.0f;
}

float CRoomSoundFx::GetPan(const std::string& name)
{
    const aSound* const sound = PGetSound(name, true);
    return sound != nullptr ? sound->GetPan() : 0.5f;
}

bool CRoomSoundFx::AddControlledItemAnim(const std::string& name, const bool loop, const std::string& itemName)
{
    return PAddControledSound(name, loop, itemName, true, std::string());
}

bool CRoomSoundFx::AddControlledItemEffect(const std::string& name, const bool loop, const std::string& itemName,
                                           const std::string& effectName)
{
    return PAddControledSound(name, loop, itemName, false, effectName);
}

// Saving.

void CRoomSoundFx::Serialize(aSerializeUnit& unit, uint8_t /*version*/)
{
    // The reader expects the parts in exactly this order.
    PSerializeSounds(unit);
    PSerializeControlled(unit);
    PSerializeRemembered(unit);
}

void CRoomSoundFx::PSerializeSounds(aSerializeUnit& unit)
{
    using namespace vorn::aSerialize;
    if (unit.GetMode() != aSerializeUnit::ModeRead)
    {
        // One-shots do not outlive the room's stay: only what is controlled or loops.
        std::vector<std::pair<std::string, aSound*>> saved;
        for (const auto& [name, sound] : m_sounds)
        {
            // Saves every controlled sound whatever its state, plus any playing looped sound;
            // one-shots are skipped.
            if (m_controlled.count(name) != 0 || (sound->IsPlaying() && sound->IsLooped()))
                saved.emplace_back(name, sound);
        }
        uint32_t count = static_cast<uint32_t>(saved.size());
        unit.SerializeSize(count);
        for (auto& [name, sound] : saved)
        {
            SerializeString(unit, name);
            SoundRecord record;
            record.Take(*sound);
            record.Serialize(unit);
        }
        return;
    }
    // The cache is rebuilt through PGetOrLoadSound, so the item manager must be set before a read.
    m_sounds.clear();
    uint32_t count = 0;
    unit.SerializeSize(count);
    // Rejects a count that needs more bytes than remain, allowing at least a name and a record per
    // entry.
    unit.CheckCount(count, kMinStringBytes + kMinRecordBytes);
    for (uint32_t i = 0; i < count; ++i)
    {
        std::string name;
        SerializeString(unit, name);
        SoundRecord record;
        record.Serialize(unit);
        // A sound the resources no longer hold is read and passed over.
        if (aSound* const sound = PGetOrLoadSound(name))
            record.Apply(*sound);
    }
}

void CRoomSoundFx::PSerializeControlled(aSerializeUnit& unit)
{
    using namespace vorn::aSerialize;
    const bool reading = unit.GetMode() == aSerializeUnit::ModeRead;
    // Each entry in an unnamed child of its own; the first byte is not used.
    const auto entryBody = [&unit, this](ControlledSound& entry)
    {
        aSerializeUnit* const child = unit.OpenChild(std::string(), 0);
        uint8_t unused = 0;
        child->SerializeBytes(&unused, 1);
        CLogicItemManager::SerializeItemRef(*child, entry.item, false, m_itemManager);
        SerializeString(*child, entry.effectName);
        child->SerializeBytes(&entry.loop, 1);
        child->SerializeBytes(&entry.animControlled, 1);
        child->SerializeBytes(&entry.started, 1);
        child->Finish();
    };
    // On read, SerializeSize replaces this value with the saved count.
    uint32_t count = static_cast<uint32_t>(m_controlled.size());
    unit.SerializeSize(count);
    if (!reading)
    {
        for (auto& [key, entry] : m_controlled)
        {
            // Map keys are const, and SerializeString needs a mutable string.
            std::string name = key;
            SerializeString(unit, name);
            entryBody(entry);
        }
        return;
    }
    m_controlled.clear();
    // Both checks bound the saved count before the loop trusts it.
    unit.CheckCount(count, kMinStringBytes);
    unit.CheckChildCount(count);
    for (uint32_t i = 0; i < count; ++i)
    {
        std::string name;
        SerializeString(unit, name);
        ControlledSound entry;
        entryBody(entry);
        // The room's items changed since the save: nothing left to follow.
        if (entry.item == nullptr)
        {
            vorn::LogLine("qe::CRoomSoundFx::Serialize(). Controlled sound " + vorn::QuoteString(name) +
                          " dropped: its item is not in the room!");
            continue;
        }
        // started keeps its saved value, so Update resumes from the saved control state.
        m_controlled[name] = entry;
    }
}

void CRoomSoundFx::PSerializeRemembered(aSerializeUnit& unit)
{
    using namespace vorn::aSerialize;
    const bool reading = unit.GetMode() == aSerializeUnit::ModeRead;
    uint32_t count = static_cast<uint32_t>(m_remembered.size());
    unit.SerializeSize(count);
    if (!reading)
    {
        for (const std::string& name : m_remembered)
        {
            // Set elements are const, so a mutable copy is serialized.
            std::string copy = name;
            SerializeString(unit, copy);
        }
        return;
    }
    m_remembered.clear();
    unit.CheckCount(count, kMinStringBytes);
    for (uint32_t i = 0; i < count; ++i)
    {
        std::string name;
        SerializeString(unit, name);
        m_remembered.insert(name);
    }
}

// The script class.

void CRoomSoundFx::RegisterLuaClass(lua_State* L)
{
    LuaObjectClass cls(L, "CRoomSoundFx", LuaIndexStyle::Table);
    // The class is already registered on this state, so nothing is added again.
    if (!cls.IsNew())
        return;
    // Only these script operations are exposed; Update, the room hooks and Serialize stay native.
    cls.Method("AddControlledItemAnim", &CRoomSoundFx::AddControlledItemAnim)
        .Method("AddControlledItemEffect", &CRoomSoundFx::AddControlledItemEffect)
        .Method("Play", &CRoomSoundFx::Play)
        .Method("PlayEx", &CRoomSoundFx::PlayEx)
        .Method("IsPlaying", &CRoomSoundFx::IsPlaying)
        .Method("SetPause", &CRoomSoundFx::SetPause)
        .Method("IsPaused", &CRoomSoundFx::IsPaused)
        .Method("SetVolume", &CRoomSoundFx::SetVolume)
        .Method("GetVolume", &CRoomSoundFx::GetVolume)
        .Method("SetPan", &CRoomSoundFx::SetPan)
        .Method("GetPan", &CRoomSoundFx::GetPan)
        .Method("Stop", &CRoomSoundFx::Stop);
}

void CRoomSoundFx::GetMetaTable(lua_State* L)
{
    // Registration itself builds the table.
    RegisterLuaClass(L);
}

} // namespace qe
