#pragma once

#include "engine/core/Rect.h"
#include "engine/core/aEventReceiver.h"
#include "engine/core/aMemoryAccount.h"
#include "engine/core/aObjFactory.h"
#include "engine/core/aSingleton.h"
#include "engine/core/fs/aPath.h"
#include "engine/core/serialize/aSerializeEntity.h"
#include "quest/script/CGameDataStore.h"
#include "quest/world/CStoreChangeLog.h"
#include "quest/script/CLuaScript.h"
#include "quest/world/CRoomManager.h"
#include "quest/world/CSavedSection.h"

#include <cstdint>
#include <functional>
#include <list>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace qe
{

class CDebugItemInfo;
class CDebugUIManager;
class CDialogBase;
class CDialogManager;
class CInventory;
class CInventoryItem;
class CItemPickAnimBase;
class CRoomBase;
class CRoomShowAnimBase;
class CTaskManager;
class CVizObject;

// One episode of the story: the chapter folder "gamedata:_Chapters/<name>" with
// its room list "_rooms.list" and script "_chapter.lua". The chapter owns the
// room manager and through it the rooms, its script, inventory, store and tasks;
// it keeps the current room and the rooms behind open close-ups. Work that takes
// several frames is a stack of states whose top decides what each frame's update
// and drawing do. The game derives its own chapter and overrides the virtual
// operations. Exactly one chapter exists at a time. Main thread only.
class CChapterBase : public vorn::Templates::aObjFactory<CChapterBase>,
                     public vorn::aSingleton<CChapterBase>,
                     public vorn::aSerialize::aSerializeEntity,
                     public vorn::Utils::aEventReceiver,
                     public CLuaScriptable
{
    VORN_FACTORY_ROOT(CChapterBase, "ChapterBase")

public:
    using RoomPtr = std::shared_ptr<CRoomBase>;
    using PickAnimPtr = std::shared_ptr<CItemPickAnimBase>;
    using NameSetMap = std::map<std::string, std::set<std::string>>;

    // The rooms with a folder one chapter's list may name: a save holds room
    // for each one's record of the store's changes, so their number is bound.
    static constexpr size_t kMaxRooms = 4096;
    // What a room list of so many lines and characters is held at while the chapter lives.
    static uint64_t RoomNamesMemoryBytes(uint64_t lines, uint64_t chars);

    // Deletes the owned parts where their classes are complete, so that this
    // header needs only their names.
    struct PDeleter
    {
        void operator()(CInventory* inventory) const;
        void operator()(CTaskManager* tasks) const;
        void operator()(CDebugItemInfo* info) const;
        void operator()(CDebugUIManager* windows) const;
    };

    enum ChapterState : int32_t
    {
        CS_Created = 0,
        CS_Initialised = 1,
        CS_Work = 2,
        CS_Completed = 3,
        CS_LoadingRooms = 4,
        CS_RoomsLoaded = 5,
        // 6 is never pushed.
        CS_JumpRoom = 7,
        CS_JumpCloseup = 8,
        CS_ClearBackRooms = 9,
        CS_Showing = 10,
        CS_Hiding = 11,
        CS_ExitCloseup = 12,
        CS_Released = 13,
    };

    // The chapter family's callbacks. A chapter is never copied: it owns its
    // inventory and tasks, and there is one at a time; the clone gives null
    // and a log line.
    static CChapterBase* CreateInstance();
    static CChapterBase* CloneInstance(const CChapterBase* source);
    static bool RegisterInFactory();

    CChapterBase();
    CChapterBase(const CChapterBase&) = delete;
    CChapterBase& operator=(const CChapterBase&) = delete;
    // Release, then the members in reverse declared order, the instance last.
    ~CChapterBase() override;

    // Only in state 0: the section name, tasks, inventory, room list, debug
    // windows, script, room manager and connections; then state 1. False for a
    // second call or a missing room list.
    virtual bool OneTimeInit(const std::string& name, const vorn::aFileSystem::aPath& folder,
                             CGameDataStore* globalStore);
    // The name of the saved section of a chapter of this class and list line.
    static std::string SectionNameFor(const std::string& typeName, const std::string& name);
    // A new (or restarted) chapter: state 2, then the script's "OnStart".
    virtual void OnStart();
    // The room manager's part of a saved game; reading starts loading the rooms.
    virtual void SerializeRooms(vorn::aSerialize::aSerializeUnit& unit);
    // The chapter section; reading replaces the state stack by the saved one,
    // which must hold work or completed at the bottom and only passes and
    // transitions above (else archive error 4).
    void Serialize(vorn::aSerialize::aSerializeUnit& unit, uint8_t version) override;
    virtual void OnGameRestored();
    // The player acted in the chapter (and in room, when not null): a click or a
    // key it took. From then on a save writes their values anew.
    void NotePlayed(CRoomBase* room);
    // Before the frame's dialogs and rooms take its input: a click, key or wheel
    // the player gave while the chapter's rooms show is play in the chapter and
    // the rooms in view, whatever takes it (a room, a dialog, the panel, the
    // inventory, a puzzle).
    void NoteInput();

protected:
    // The chapter's script as after its Init, in a new state: at the Init, and
    // again when a restored section does not fit. A derived chapter adds what
    // its scripts get at the Init here.
    virtual void LoadScript();

public:
    // Publishes "chapter", "profile", "cursor", "inventory", "ui", "gstore" and
    // "cstore" in the script (nil for what does not exist).
    virtual void SetScriptGlobals(CLuaScript& script);
    void GetMetaTable(lua_State* L) override;
    std::string GetLuaLabel() const override { return GetName(); }
    virtual void Update(float dt);
    virtual void Render();
    virtual bool IsInCloseup() const;
    virtual void SetScenePause(bool paused);
    virtual bool JumpRoom(const std::string& name);
    virtual bool ExitRoom();
    virtual bool JumpCloseup(const std::string& name);
    virtual bool ExitCloseup();
    virtual void ClearBackRooms();
    // Event handlers, connected for every code by OneTimeInit.
    virtual int OnRoomEvent(CRoomBase* room, int32_t code, void* data);
    virtual int OnDialogEvent(CDialogBase* dialog, int32_t code, void* data);
    virtual int OnDialogManagerEvent(CDialogManager* manager, int32_t code, void* data);
    virtual int OnUseItemOnInvItem(CInventory* inventory, int32_t code, void* data);
    virtual int OnChapterStoreEvent(CGameDataStore* store, int32_t code, void* data);
    // A modal dialog, a GUI widget under the pointer or a debug window takes the mouse.
    virtual bool IsInputBlocked() const;
    virtual void DispatchMouse();
    virtual void DebugUpdate(float dt);
    // The back rooms, the current room, the pick animations, the inventory and
    // the script's "OnUpdate".
    virtual void UpdateRooms(float dt);
    virtual void RenderRooms();
    virtual void RenderDebugWindows();
    // Exits the old room when asked, enters the new one (null for none) and
    // points the script's "room" at it.
    virtual void SetCurrentRoom(const RoomPtr& room, bool exitOld);
    virtual void StartHideCurrentRoom();
    virtual void StartShowRoom(const RoomPtr& room);
    virtual void StartShowCloseup(const RoomPtr& room);
    virtual void ClearCurrentRoom();
    virtual void OnReturnFromCloseup();
    virtual bool PCreateShowRoomEffect(const std::string& className);
    virtual bool PCreatePickItemAnim(const std::string& className, const std::shared_ptr<CVizObject>& vizObject,
                                     int32_t layer, const std::shared_ptr<CInventoryItem>& invItem,
                                     const RoomPtr& room, const std::string& itemName);
    virtual void CompletePickAnimations();
    // The room manager starts the loaded rooms, then the script's "OnEndLoadRooms".
    virtual void OnEndLoadRooms();
    // A jump's room cannot be made (its class, its room.ini): the log has said why; the
    // game tells the player too, who would otherwise click a way that does nothing.
    virtual void OnJumpUnloadable(const std::string& /*name*/) {}
    virtual void OnEndPickedItemAnim(const PickAnimPtr& anim);

    // Pushes the state unless it is the top already (logged).
    void PushState(int32_t state);
    // Removes the top; an empty stack is logged.
    void PopState();
    // Top 2 becomes 3; false (logged) in any other state.
    bool MarkChapterCompleted();
    bool IsChapterCompleted() const;
    // Starts loading the queued rooms in the background (state 4); nothing
    // when no room waits.
    void StartLoadingRooms();
    // Frees what the chapter made (cursor item, inventory, tasks, resource
    // group) in any state but 0; then state 13.
    void Release();

    // The name is one of the room list's lines; names that start with a blank
    // or ";" are refused (always logged).
    bool CheckAvailableRoom(const std::string& name, bool log) const;
    // Queues a room of the chapter for loading; false when it is loaded or not
    // one of the chapter's rooms.
    bool AddRoomToLoadTask(const std::string& name);
    RoomPtr GetRoom(const std::string& name, bool log) const;

    const std::string& GetName() const { return m_name; }
    // CS_Released for an empty stack (never the case after construction).
    int32_t GetTopState() const;
    const std::vector<int32_t>& GetStates() const { return m_states; }
    const vorn::aFileSystem::aPath& GetFolder() const { return m_folder; }
    const std::vector<std::string>& GetRoomNames() const { return m_roomNames; }
    const RoomPtr& GetCurrentRoom() const { return m_currentRoom; }
    const std::vector<RoomPtr>& GetBackRooms() const { return m_backRooms; }
    const std::shared_ptr<CRoomShowAnimBase>& GetShowEffect() const { return m_showEffect; }
    const std::string& GetTargetRoom() const { return m_targetRoom; }
    CLuaScript& GetScript() { return m_script; }
    // Whether the chapter's folder has its "_chapter.lua".
    bool HasScriptFile() const { return m_hasScriptFile; }
    // The room a jump could not open while no room was shown (the chapter's
    // first), once: nothing would show, so the player goes back to the menus.
    std::string TakeFirstRoomRefused();
    // Its OnStart ended in an error (a stop by a bound among them), or a room it
    // jumped to could not be shown: with no room shown yet, the start has no way on.
    bool IsStartUnfinished() const { return m_startUnfinished; }
    // Whether MarkChapterCompleted waits for the chapter to be back at work.
    bool IsCompletionPending() const { return m_completeAtWork; }
    CRoomManager& GetRoomManager() { return m_roomManager; }
    // The close-ups a restore closed because the data no longer has them, one
    // a line from the lowest (the first few, then how many more); empty when
    // none. The player hears of them once.
    std::string TakeClosedAtRestore()
    {
        std::string taken;
        taken.swap(m_closedAtRestore);
        return taken;
    }
    static constexpr size_t kMaxClosedNamed = 8;
    CInventory* GetInventory() const { return m_inventory.get(); }
    CTaskManager* GetTaskManager() const { return m_taskManager.get(); }
    CGameDataStore* GetGlobalStore() const { return m_globalStore; }
    CGameDataStore& GetChapterStore() { return m_chapterStore; }
    const CStoreChangeLog& GetStoreChangeLog() const { return m_storeLog; }
    const std::list<PickAnimPtr>& GetPickAnimations() const { return m_pickAnims; }
    const NameSetMap& GetPendingPickEnds() const { return m_pendingPickEnds; }
    const vorn::Rect& GetScreenRect() const { return m_screenRect; }
    bool IsScenePaused() const { return m_scenePaused; }
    bool IsCloseupShadowEnabled() const { return m_closeupShadow; }
    void EnableCloseupShadow(bool enabled) { m_closeupShadow = enabled; }
    CDebugUIManager* GetDebugWindows() const { return m_debugWindows.get(); }
    CDebugItemInfo* GetDebugItemInfo() const { return m_debugItemInfo.get(); }

    // The class table "CChapter" of the state (made once per state).
    static void RegisterLuaClass(lua_State* L);

private:
    // "<operation>(). Chapter "<name>", <text>"
    void PLog(const char* operation, const std::string& text) const;
    // Logs like PLog; false.
    bool PRefuse(const char* operation, const std::string& text) const;
    // The end of the "not exists!" line: why the room list lacks the name.
    std::string PWhyRoomNotAvailable(const std::string& name) const;
    // Each listed name's first line, and the rooms a save holds room for.
    void PIndexRooms();
    // A jump's target must be loaded, pending or queued now; else logged, false.
    bool PQueueTarget(const char* operation, const std::string& name);
    // "room "<name>" cannot be loaded!" and OnJumpUnloadable; false.
    bool PRefuseUnloadable(const char* operation, const std::string& name);
    // Removes the room's last entry among the back rooms, if it is there.
    void PEraseBackRoom(const RoomPtr& room);
    // The script's function name with text as its one argument, when it is one.
    void PCallScriptWithText(const char* name, const std::string& text);
    // The script's function name, when it is one, with the nargs arguments push leaves.
    void PCallScript(const char* name, int nargs, const std::function<void(lua_State*)>& push);
    // The store changes the room has not heard of yet, once each, with the present values.
    // Begins with as many as the frame's share allows; the rest follow in the next frames.
    void PCatchUpStore(const RoomPtr& room);
    // Tells the room keys waiting for it until none is left (true) or the
    // thread's clock reaches until (false).
    bool PGoOnCatchingUp(CRoomBase& room, double until);
    // The entered rooms that have not heard every change begin to catch up.
    void PBeginCatchUps();
    // Each frame: the entered rooms that still wait for keys hear more of them.
    void PGoOnCatchUps();
    // The picks of the room's items whose animations ended while it was away.
    void PCatchUpPickEnds(const RoomPtr& room);
    // The room's "OnEndPickedItemAnim" with its item of that name.
    static void PEndPickInRoom(CRoomBase& room, const std::string& itemName);
    // The state work of one update.
    void PUpdateState(float dt);
    // Notes the buttons pressed and released in a frame of a room's fade-in, or
    // of a close-up's zoom-out (for the room it returns to).
    void PHoldShowingClicks();
    // The stack; reading refuses one the chapter cannot carry on from (archive error 4).
    void PSerializeStates(vorn::aSerialize::aSerializeUnit& unit);
    // A map of name sets: its size, then each key with its set.
    void PSerializeNameSets(vorn::aSerialize::aSerializeUnit& unit, NameSetMap& map);
    void PSerializePickAnims(vorn::aSerialize::aSerializeUnit& unit);
    // The inventory's own section; nothing for a chapter without inventory.
    void PSerializeInventory(vorn::aSerialize::aSerializeUnit& unit);
    // The inventory of the setup's class; none (logged) when it is not registered.
    void PCreateInventory();
    void PConnectInventory();
    CLuaScriptable* PInventoryScriptable() const;
    void PUpdateInventory(float dt);
    // Ends the finished animations, advances the others.
    void PUpdatePickAnims(float dt);
    void PRenderPickAnims(int32_t layer);
    void PAddDebugWindows();
    // The debug windows follow the current room.
    void PDebugFollowRoom();
    // The script's section. Writing: a script that cannot write its values whole
    // (stopped, over its budget, an error) saves the section kept from the last
    // read or save, and with none the save fails. Reading: a section that does
    // not fit leaves the script as after its Init, its section kept until the
    // player acts in the chapter.
    // The player acted in the room: its values are play, and so is what it heard.
    void PNoteRoomPlayed(CRoomBase& room);
    void PSerializeScript(vorn::aSerialize::aSerializeUnit& unit);
    // Writes the script's values ahead of the rooms (kept as the section to write).
    void PWriteScriptEarly();
    void PReadScript(vorn::aSerialize::aSerializeUnit& unit);
    // A section to write the script's values into, in write mode.
    std::shared_ptr<vorn::aSerialize::aSerializeUnit> PScriptNode();
    // The section that now goes into saves when the script's values cannot.
    void PKeepScript(std::shared_ptr<vorn::aSerialize::aSerializeUnit> section, bool read = false);
    // The bytes the chapter's values take in the save being read (archive its root).
    uint64_t PSavedValuesBytes(const vorn::aSerialize::aSerializeUnit& archive) const;
    // Keeps node as the spare section when the memory account has room for it.
    void PKeepSpare(std::shared_ptr<vorn::aSerialize::aSerializeUnit> node);
    // The current room entered, as a new current room is.
    void PEnterCurrentRoom();

    std::string m_name;
    std::vector<int32_t> m_states;
    CLuaScript m_script;
    // The script's section as last read or saved whole, shared with the save
    // that wrote it (no copy of its bytes); null when there is none.
    std::shared_ptr<vorn::aSerialize::aSerializeUnit> m_keptScript;
    // The bytes its tree takes in a save.
    uint64_t m_keptScriptBytes = 0;
    // It came from a file (it is never reused to write into).
    bool m_keptScriptRead = false;
    // The section kept before it, whose memory the next write of the values
    // reuses: fresh memory for a long section costs more than its write.
    std::shared_ptr<vorn::aSerialize::aSerializeUnit> m_spareScript;
    // Rooms whose saved states the restore dropped before they were restored.
    std::vector<std::string> m_roomsPastShare;
    std::string m_closedAtRestore;
    // What the spare section holds, counted with the game's other data.
    vorn::aMemoryCharge m_spareCharge;
    // The running save wrote the script's values before the rooms: they go in as kept.
    bool m_scriptWrittenEarly = false;
    // Whether a save writes the script anew or its kept section.
    CSavedSection m_scriptSection;
    bool m_hasScriptFile = false;
    std::string m_firstRoomRefused;
    bool m_startUnfinished = false;
    bool m_completeAtWork = false;
    vorn::aFileSystem::aPath m_folder;
    std::vector<std::string> m_roomNames;
    // The names as long as the chapter lives, against the memory account.
    vorn::aMemoryCharge m_roomNamesCharge;
    // The listed names a room answers, each once: the rooms a save may hold a
    // record of (a list's other lines can never be entered).
    std::vector<std::string> m_savedRoomNames;
    // Each name the chapter may enter, to its first line in the list: asked at
    // every move and store change, so never a walk of the list. Views of
    // m_roomNames, which never changes once the chapter is made.
    std::unordered_map<std::string_view, uint32_t> m_roomLines;
    CRoomManager m_roomManager;
    RoomPtr m_currentRoom;
    std::vector<RoomPtr> m_backRooms;
    std::shared_ptr<CRoomShowAnimBase> m_showEffect;
    std::string m_targetRoom;
    RoomPtr m_targetRoomHold;
    std::unique_ptr<CInventory, PDeleter> m_inventory;
    bool m_scenePaused = false;
    bool m_closeupShadow = true;
    bool m_mouseOverBack = false;
    bool m_backPressed = false;
    bool m_mouseInRoom = false;
    // The buttons pressed (and released after) while the room now current was
    // fading in, or was coming back from under a close-up's zoom-out, a bit
    // each: the room hears them at its first working frame, so a click in the
    // fade is not lost. Kept for that one frame only.
    uint32_t m_showingPresses = 0;
    uint32_t m_showingReleases = 0;
    // Where the last of them was pressed (screen), which is where the room hears it.
    vorn::Point m_showingPressAt;
    vorn::Rect m_screenRect;
    CGameDataStore* m_globalStore = nullptr;
    CGameDataStore m_chapterStore;
    CStoreChangeLog m_storeLog;
    std::list<PickAnimPtr> m_pickAnims;
    NameSetMap m_pendingPickEnds;
    std::unique_ptr<CTaskManager, PDeleter> m_taskManager;
    std::unique_ptr<CDebugItemInfo, PDeleter> m_debugItemInfo;
    std::unique_ptr<CDebugUIManager, PDeleter> m_debugWindows;
};

} // namespace qe
