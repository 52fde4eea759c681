#pragma once

#include "engine/core/Rect.h"
#include "engine/core/aSingleton.h"
#include "engine/core/fs/aOptionsFile.h"
#include "engine/core/fs/aPath.h"
#include "engine/core/serialize/aSerializeEntity.h"
#include "engine/core/serialize/aSerializeException.h"
#include "engine/core/serialize/aSerializeFile.h"
#include "quest/world/CRoomResourcesMap.h"
#include "quest/world/CSavedSection.h"

#include <cstdint>
#include <functional>
#include <list>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

namespace qe
{

class CGameDataStore;
class CInventory;
class CRoomBase;

// The rooms of the current chapter: loaded, queued for loading, completed, and
// the saved state of every room that was unloaded. Rooms are created by the
// class their "room.ini" names, queue their resources, are started once those
// are in and get their saved state back; rooms nobody else holds are unloaded to
// keep the configured number in memory. A room is "in use" while some holder
// besides the manager keeps a shared pointer to it. Main thread only.
class CRoomManager : public vorn::aSingleton<CRoomManager>, public vorn::aSerialize::aSerializeEntity
{
public:
    using RoomPtr = std::shared_ptr<CRoomBase>;

    // A room created and queued for loading, with its "room.ini".
    class CTaskLoadRoom
    {
    public:
        RoomPtr room;
        vorn::aFileSystem::aOptionsFile roomIni;
    };

    CRoomManager();
    ~CRoomManager() override;

    // Rescans the room folders and keeps what every room is handed.
    void SetChapter(const vorn::aFileSystem::aPath& chapterDir, CGameDataStore* globalStore,
                    CGameDataStore* chapterStore, CInventory* inventory, const vorn::Rect& screenRect);

    // Creates the room and has it queue its resources; true also when nothing
    // had to be done (a completed room skipped, a room already pending). Unloads
    // at most one unused room when the memory limit is passed.
    bool AddTaskToLoadRoom(const std::string& name, bool skipCompleted);
    // After the resource manager has loaded: starts every pending room and gives
    // it its saved state. A state that does not fit is reported; the room keeps
    // its initial state.
    void StartPendingRooms();

    // Null when the room is not loaded (logged with log set).
    RoomPtr GetRoom(const std::string& name, bool log) const;
    bool IsRoomLoaded(const std::string& name) const;
    bool IsRoomPending(const std::string& name) const;
    // Some room waits for its resources to load.
    bool HasPendingLoads() const { return !m_pendingLoads.empty(); }
    bool IsCompleted(const std::string& name) const;

    // Lists the room as completed and unloads it as soon as nobody uses it.
    void MarkCompleted(const std::string& name);
    // Unloads the room now or as soon as nobody uses it.
    void SafeDeleteRoom(const std::string& name);
    // Saves the room's state and unloads it; true when it is not loaded
    // (anymore), false while it is in use or its script was stopped while it
    // wrote its values (it stays loaded, its state still the player's).
    bool TryUnloadRoom(const std::string& name);
    // True when one of the requests was done.
    bool ProcessUnloadRequests();

    // The manager's section of a saved game: completed rooms, unload requests,
    // every room's saved state, and the rooms to load again. Reading queues them;
    // a section that cannot be read whole changes nothing.
    void Serialize(vorn::aSerialize::aSerializeUnit& unit, uint8_t version) override;
    // A reference to a room, saved as its name ("" for none). Reading gives the
    // loaded room of that name; a room that is not loaded is null, or archive
    // error 11 with strict set.
    void SerializeRoomRef(vorn::aSerialize::aSerializeUnit& unit, RoomPtr& room, bool strict) const;

    // Rooms that kept their earlier saved state because their own could not be
    // saved whole (past the bound on saved values, or their script stopped),
    // each named once; the list empties.
    std::vector<std::string> TakeRoomsLeftOut();
    // The one way a part of the game (a room, or the chapter by its kind
    // "Chapter") is told to keep its earlier saved state: a line the first time,
    // and the player hears of it once (TakeRoomsLeftOut).
    // where heads the line: the place that writes the part's section.
    void NoteLeftOut(const char* where, const std::string& kind, const std::string& name, const std::string& why);
    // A saved state that does not fit the part's data: the log (under where) and
    // a box say so; the part stays as after its Init.
    static void TellIncompatible(const char* where, const std::string& kind, const std::string& name,
                                 const vorn::aSerialize::aSerializeException& error);

    // The bytes of the chapter's own saved values as last saved or read: held
    // for them while the rooms are written, so that no room the player enters
    // crowds out the chapter's values. The chapter takes its share back as it
    // writes them (TakeChapterShare).
    void SetChapterBytes(std::function<uint64_t()> bytes) { m_chapterBytes = std::move(bytes); }
    // Whether the room has a folder in the data (letter case aside).
    bool HasRoomFolder(const std::string& name) const { return m_roomsMap.IsRoomExists(name); }
    uint64_t TakeChapterShare();
    // At a restore: the saved rooms' sections that do not fit beside the
    // stores at their most and the chapter's values (chapterBytes more than
    // the chapter holds now) within the bound on saved values (a save of an
    // older form may hold such rooms) are dropped, rooms in play or about to be
    // restored counted first, each with a line. Those rooms come back as after
    // their Init, and every later save has room for the chapter's values. Run
    // before the rooms are restored, with the values' bytes as the save holds
    // them, and again once the chapter has read them. A room restored while
    // held (HoldStatesBeforeRead) is brought back as after its Init too; one
    // in play otherwise plays on as restored. Returns the names of the rooms
    // that come back as after their Init.
    std::vector<std::string> LeaveOutSectionsPastShare(uint64_t chapterBytes = 0);
    // While a save is restored, before its chapter's section is read: each room
    // restored keeps what it was before it took its section, so that a room
    // found past the share only once the chapter's values and store log are
    // read is still brought back as after its Init. False drops what is kept.
    void HoldStatesBeforeRead(bool hold);

private:
    // Writes the room's section into the saved room states; nothing else changes.
    // A room that did not load whole keeps the section it had (if any), as does
    // one whose state would pass the bound on saved values with the other rooms',
    // or whose script stopped while it wrote. A script stopped in this very
    // write fails a save (inSave: throws) and leaves the section as it was
    // otherwise (false: the room must stay loaded).
    bool PSaveRoomState(CRoomBase& room, bool inSave);
    // What the stores and the chapter's values take in a save: they go into
    // every save beside the rooms' states.
    uint64_t PStoreBytes() const;
    // Gives the room its section of the saved room states, when there is one.
    void PRestoreRoomState(CRoomBase& room);
    // How the room takes its section, or goes back as after its Init.
    CSavedSection::Steps PRoomSteps(CRoomBase& room);
    void PWriteSection(vorn::aSerialize::aSerializeUnit& unit);
    // " (did you mean "<class>"?)" for a room class one slip from a real one, else "".
    static std::string PNearRoomClass(const std::string& className);
    // One line per unknown key of the room's "room.ini" section [Room], the first time the room loads.
    void PLogUnknownRoomKeys(const std::string& name, const vorn::aFileSystem::aOptionsFile& roomIni,
                             const std::wstring& file);
    void PReadSection(vorn::aSerialize::aSerializeUnit& unit);
    // The first time the room loads: one line per click area placed where it
    // cannot answer as painted, and per script handler of an item the room has not.
    void PLogRoomMistakes(CRoomBase& room);

    std::map<std::string, RoomPtr> m_loadedRooms;
    std::list<std::string> m_completedRooms;
    std::list<std::string> m_unloadRequests;
    std::list<std::shared_ptr<CTaskLoadRoom>> m_pendingLoads;
    CRoomResourcesMap m_roomsMap;
    // Lower-cased rooms whose "room.ini" was looked at for unknown keys.
    std::set<std::string> m_roomIniLogged;
    // Lower-cased rooms whose click areas and handlers were looked at.
    std::set<std::string> m_roomMistakesLogged;
    vorn::aSerialize::aSerializeFile m_savedRooms;
    // What a room restored while held was before its read, and the copies of
    // its items that the read made (no part of it as after its Init).
    struct PHeldState
    {
        std::unique_ptr<vorn::aSerialize::aSerializeUnit> state;
        std::vector<std::string> clones;
    };
    // By room name.
    std::map<std::string, PHeldState> m_beforeRead;
    bool m_holdBeforeRead = false;
    vorn::aFileSystem::aPath m_chapterDir;
    CGameDataStore* m_globalStore = nullptr;
    CGameDataStore* m_chapterStore = nullptr;
    CInventory* m_inventory = nullptr;
    vorn::Rect m_screenRect;
    // While the saved room states are written, rooms' scripts run ("OnSerialize"):
    // a room they unload waits in the unload requests.
    bool m_writingStates = false;
    std::set<std::string> m_toldLeftOut;
    std::vector<std::string> m_roomsLeftOut;
    std::function<uint64_t()> m_chapterBytes;
    // Charged for the chapter's values by the save running, not yet taken back.
    uint64_t m_chapterShare = 0;
};

// A room reference through the current room manager; without one, reading a
// name is error 11 with strict set. The game layer's name for it is
// SerializeRoomPtr.
void SerializeRoomRef(vorn::aSerialize::aSerializeUnit& unit, std::shared_ptr<CRoomBase>& room, bool strict = true);
inline void SerializeRoomPtr(vorn::aSerialize::aSerializeUnit& unit, std::shared_ptr<CRoomBase>& room,
                             const bool strict = true)
{
    SerializeRoomRef(unit, room, strict);
}

} // namespace qe
