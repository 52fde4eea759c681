#pragma once

#include "engine/graphics/resources/aResHold.h"
#include "quest/script/LuaBind.h"

#include <cstdint>
#include <map>
#include <set>
#include <string>

namespace vorn
{
class aSound;
}

namespace vorn::aSerialize
{
class aSerializeUnit;
}

namespace qe
{

class CLogicItem;
class CLogicItemManager;

// The sounds of one room: the named sounds its script plays, pauses and tunes,
// and the controlled sounds that play while an item's animation or one of its
// item effects runs. Every sound plays in the channel group named after the
// room, so a scene pause pauses them together. Leaving the room pauses looping
// and controlled sounds (resumed on the next entry) and stops one-shots. The
// sounds are the resource manager's; this object owns only its maps. Scripts
// reach it as the room's "sfx", of the class "CRoomSoundFx". Main thread only.
class CRoomSoundFx : public CLuaScriptable
{
public:
    // A sound that follows an item.
    struct ControlledSound
    {
        CLogicItem* item = nullptr; // the room's, not owned
        std::string effectName;     // empty for a sound that follows the animation
        uint8_t loop = 0;
        uint8_t animControlled = 0;
        // Started or resumed by the control and not paused since.
        uint8_t started = 0;
    };

    using SoundMap = std::map<std::string, vorn::aResHold<vorn::aSound>>;
    using ControlledMap = std::map<std::string, ControlledSound>;

    CRoomSoundFx();
    ~CRoomSoundFx() override;
    CRoomSoundFx(const CRoomSoundFx&) = delete;
    CRoomSoundFx& operator=(const CRoomSoundFx&) = delete;

    // The script class "CRoomSoundFx".
    void GetMetaTable(lua_State* L) override;
    static void RegisterLuaClass(lua_State* L);

    // The room's item manager: it names the room's resource group (the room's
    // name) and resolves item names. Without one no sound is found.
    void SetItemManager(CLogicItemManager* manager) { m_itemManager = manager; }
    CLogicItemManager* GetItemManager() const { return m_itemManager; }

    // Each frame after the room's items: controlled sounds start, resume or pause
    // with their item's animation or effect.
    void Update();
    // Pauses or resumes the room's channel group; nothing while no sound is known.
    void PauseGroup(bool pause);
    // Playing sounds that loop or are controlled are paused and remembered;
    // other playing sounds stop.
    void OnRoomExit();
    // The sounds remembered at exit resume.
    void OnRoomEntry();
    // The saved section, both directions; version is not used.
    void Serialize(vorn::aSerialize::aSerializeUnit& unit, uint8_t version);

    // Loads the sound by name (room group, then "RoomCommon") and plays it once.
    // False when neither group has it.
    bool Play(const std::string& name);
    // The same with volume and pan set first and the loop flag given.
    bool PlayEx(const std::string& name, bool loop, float volume, float pan);
    // Of sounds already taken in: whether it plays (a paused sound plays).
    bool IsPlaying(const std::string& name);
    void Stop(const std::string& name);
    void SetPause(const std::string& name, bool pause);
    bool IsPaused(const std::string& name);
    // Loads the sound by name like Play, then sets its volume or pan.
    void SetVolume(const std::string& name, float volume);
    void SetPan(const std::string& name, float pan);
    // Of sounds already taken in (a miss is logged): 0 and 0.5 when unknown.
    float GetVolume(const std::string& name);
    float GetPan(const std::string& name);
    // A sound that plays while the item's animation plays and is not paused.
    bool AddControlledItemAnim(const std::string& name, bool loop, const std::string& itemName);
    // A sound that plays while the item's effect of that name plays.
    bool AddControlledItemEffect(const std::string& name, bool loop, const std::string& itemName,
                                 const std::string& effectName);

    const SoundMap& GetSounds() const { return m_sounds; }
    const ControlledMap& GetControlledSounds() const { return m_controlled; }
    const std::set<std::string>& GetRemembered() const { return m_remembered; }

    // The group every room falls back to for sounds it does not hold itself.
    static const char* const kCommonGroup;

private:
    // A sound already taken in, or null (logged with log set).
    vorn::aSound* PGetSound(const std::string& name, bool log) const;
    // A sound taken in, or loaded from the room's group or "RoomCommon" and put
    // into the room's channel group; null when neither holds it.
    vorn::aSound* PGetOrLoadSound(const std::string& name);
    void PLogMissing(const std::string& name, const std::string& room);
    bool PAddControledSound(const std::string& name, bool loop, const std::string& itemName, bool animControlled,
                            const std::string& effectName);
    // Whether the entry's item runs its animation or effect now.
    static bool PShouldPlay(const ControlledSound& entry);
    void PSerializeSounds(vorn::aSerialize::aSerializeUnit& unit);
    void PSerializeControlled(vorn::aSerialize::aSerializeUnit& unit);
    void PSerializeRemembered(vorn::aSerialize::aSerializeUnit& unit);

    CLogicItemManager* m_itemManager = nullptr;
    SoundMap m_sounds;
    ControlledMap m_controlled;
    std::set<std::string> m_remembered;
    // Names a script asked for that the room has no sound of: each is logged once.
    std::set<std::string> m_missing;
};

} // namespace qe
