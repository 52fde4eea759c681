#pragma once

#include "engine/core/Rect.h"
#include "engine/core/aEventReceiver.h"
#include "engine/core/aEventSender.h"
#include "engine/core/aObjFactory.h"
#include "engine/core/aVector2.h"
#include "engine/core/fs/aPath.h"
#include "engine/core/serialize/aSerializeEntity.h"
#include "quest/script/CLuaScript.h"
#include "quest/script/LuaBind.h"
#include "quest/world/CSavedSection.h"

#include <cstdint>
#include <map>
#include <memory>
#include <string>

namespace vorn
{
class aResManager;
class aVariant;
}

namespace vorn::aFileSystem
{
class aOptionsFile;
}

namespace qe
{

class CDialogBase;
class CGameDataStore;
class CInventory;
class CISpyGenerator;
class CLogicItem;
class CLogicItemManager;
class CQeCursor;
class CRoomSoundFx;
class CTaskManager;

// One location of a chapter: a full-screen scene or a close-up. The class is
// chosen by name from the room's "room.ini"; the room manager creates the room,
// has it queue its resources, starts it and saves and restores its state in a
// section named after its class and name. The chapter enters and leaves it,
// updates and draws it and hands it the mouse. Every operation is virtual so that
// the game's rooms can override it; the order of the virtual operations is fixed.
// Main thread only.
class CRoomBase : public vorn::Templates::aObjFactory<CRoomBase>,
                  public vorn::Utils::aEventSender<CRoomBase>,
                  public vorn::Utils::aEventReceiver,
                  public vorn::aSerialize::aSerializeEntity,
                  public CLuaScriptable
{
    VORN_FACTORY_ROOT(CRoomBase, "RoomBase")

public:
    // Only a room that has not queued its resources yet can be cloned: a later
    // one owns its objects. Other rooms give null and a log line.
    static CRoomBase* CreateInstance() { return new CRoomBase(); }
    static CRoomBase* CloneInstance(const CRoomBase* source);
    static bool RegisterInFactory() { return RegisterClass<CRoomBase>(); }

    enum RoomState : int32_t
    {
        ROOM_Created = 0,
        ROOM_ResourcesQueued = 1,
        ROOM_Loaded = 2,
        ROOM_Entered = 3,
        ROOM_Released = 4,
    };

    // The room's events to its listeners; data: the item concerned.
    enum RoomEvent : int32_t
    {
        RoomEventBadClick = 0,
        RoomEventWrongItem = 1,
        RoomEventPickedISpy = 2,
        RoomEventPickedToInventory = 3,
    };

    CRoomBase();

    // --- virtual operations, in their fixed order ---------------------------
    // 1: GetTypeName (declared by the factory macro).
    // 2: runs Unload, then frees the rest.
    ~CRoomBase() override;
    // 3: only in state 0: takes the name (and with it the section "<Type: name>",
    // kept across later writes) and the chapter's values, queues the room's
    // resources and script in the group named after the room; then state 1.
    virtual bool AddResourcesToLoadTask(const std::string& name, const vorn::aFileSystem::aPath& roomDir,
                                        const vorn::aFileSystem::aPath& chapterDir, CGameDataStore* globalStore,
                                        CGameDataStore* chapterStore, CInventory* inventory);
    // 4: only in state 1, once the resources are in: items, sounds, tasks,
    // generator, view values, script ("OnAfterLoadInit"); then state 2.
    virtual void Init(const vorn::aFileSystem::aOptionsFile& roomIni, const vorn::Rect& sceneRect);
    // 5: the room's saved state, both directions: state, item manager, script,
    // task manager, sound effects, generator, entry counter, pause, user
    // control, position, zoom, alpha. A read accepts only state 2 or 3 and
    // finite view values; when it fails, every one of these is put back as it
    // was before and the error goes on. A room read as entered listens to its
    // events again.
    void Serialize(vorn::aSerialize::aSerializeUnit& unit, uint8_t version) override;
    // 6: the script class "CRoom".
    void GetMetaTable(lua_State* L) override;
    std::string GetLuaLabel() const override { return GetName(); }
    // 7: whether the screen point lies over one of the room's items; while a
    // drag is held, anywhere (the dragged item follows the pointer off itself).
    virtual bool HitTest(const vorn::Point& screenPoint);
    // 8: the topmost item under the scene point, or null.
    virtual CLogicItem* GetItemAtPoint(const vorn::Point& scenePoint);
    // 9: the item under the mouse (null for none), with leave and enter events.
    virtual void SetActiveItem(CLogicItem* item);
    // 10-12: hides a visible hidden-object item of this room, counts it into its
    // task and sends event 2 (3 into the inventory); false and a log line otherwise.
    virtual bool PickItem(CLogicItem* item, bool toInventory);
    virtual bool PickISpy(CLogicItem* item);
    virtual bool PickToInventory(CLogicItem* item);
    // 13: the cursor takes the item, which is hidden in the room.
    virtual bool SetItemOnCursor(CLogicItem* item);
    // 14-19: the view values; no limits are applied.
    virtual const vorn::aVector2& GetPosition() const;
    virtual void SetPosition(const vorn::aVector2& position);
    virtual const vorn::aVector2& GetZoom() const;
    virtual void SetZoom(const vorn::aVector2& zoom);
    virtual float GetAlpha() const;
    virtual void SetAlpha(float alpha);
    // 20-21: only while entered.
    virtual void Update(float dt);
    virtual void Render();
    // 22-23: the room becomes or stops being the current room.
    virtual void OnEntry();
    virtual void OnExit();
    // 24-25: a close-up opens over this room, or was closed.
    virtual void OnJumpCloseup(const std::string& closeupName);
    virtual void OnReturnFromCloseup(const std::string& closeupName);
    // 26-32: the chapter's mouse dispatch (scene points).
    virtual void OnMouseEnter();
    virtual void OnMouseLeave();
    virtual void OnMouseUpdate(const vorn::Point& point);
    virtual void OnMousePress(const vorn::Point& point, int32_t button);
    virtual void OnMouseRelease(const vorn::Point& point, int32_t button);
    virtual bool OnMouseEnterOnBack();
    virtual bool OnMouseClickOnBack();
    // 33-35: events of dialogs, of the cursor and of the chapter's store.
    virtual int OnDialogEvent(CDialogBase* dialog, int32_t code, void* data);
    virtual int OnSetItemOnCursor(CQeCursor* cursor, int32_t code, void* item);
    virtual void OnChapterStoreEvent(const std::string& key, const vorn::aVariant& value);
    // 36-44: the chapter's and the game's questions and commands.
    virtual void OnEndPickedItemAnim(CLogicItem* item);
    virtual void OnClickNonISpyOnInventory();
    virtual bool IsHintExisting();
    virtual void StartHint();
    virtual bool IsSolveEnabled();
    virtual void Solve();
    virtual void CheatSkip();
    virtual void ConnectEvents();
    virtual void DisconnectEvents();
    // 45-52: item events: the item's own handler, then the script's.
    virtual void OnMouseEnterOnItem(CLogicItem* item);
    virtual void OnMouseLeaveItem(CLogicItem* item);
    virtual void OnMouseMoveOverItem(CLogicItem* item, const vorn::Point& point, const vorn::Point& previous);
    virtual void OnMousePressOnItem(CLogicItem* item, const vorn::Point& point, int32_t button);
    virtual void OnMouseReleaseOnItem(CLogicItem* item, const vorn::Point& point, int32_t button);
    virtual bool OnMouseClickOnItem(CLogicItem* item, const vorn::Point& point, int32_t button);
    virtual bool OnClickItemOnItem(CLogicItem* item, const vorn::Point& point, int32_t button);
    virtual bool OnApplyWrongItem(CLogicItem* item, const vorn::Point& point);
    // 53-54: the script's "<event>" and then "<event>_<item name>", each with the
    // item, each only when defined; the boolean form ORs both results (a missing
    // or failing function counts as false).
    virtual void CallItemScriptEvent(const std::string& eventName, CLogicItem* item);
    virtual bool CallItemScriptEventBool(const std::string& eventName, CLogicItem* item);

    // --- the rest -------------------------------------------------------------
    // The chapter's scene pause; a change pauses or resumes the room's sounds.
    void SetScenePause(bool pause);
    bool IsScenePaused() const { return m_scenePause; }
    // Scene coordinates of a screen point; a zero or non-finite zoom gives a
    // point no item contains. Conversions saturate.
    vorn::Point ScreenToScene(const vorn::Point& screenPoint) const;
    // Where the zoomed room lies on screen (saturated to the rectangle's range).
    vorn::Rect GetScreenRect() const;
    // Frees the owned objects, the connections and the resource group; state 4.
    // Nothing in states 0, 1 and 4.
    void Unload();
    // The event of this room: to every room's listeners, then to its own.
    void SendEvent(int32_t code, CLogicItem* item);

    // The script class "CRoom" of the state: built once per state.
    static void RegisterLuaClass(lua_State* L);

    const std::string& GetName() const { return m_name; }
    int32_t GetState() const { return m_state; }
    int32_t GetEntryCounter() const { return m_entryCounter; }
    const vorn::Rect& GetSceneRect() const { return m_sceneRect; }
    const vorn::aVector2& GetRoomSize() const { return m_roomSize; }
    vorn::aVector2 GetNoZoomSize() const { return m_roomSize; }
    float GetWidth() const;
    float GetHeight() const;
    CGameDataStore* GetGlobalStore() const { return m_globalStore; }
    CGameDataStore* GetChapterStore() const { return m_chapterStore; }
    CInventory* GetInventory() const { return m_inventory; }
    CLogicItemManager* GetItemManager() const { return m_itemManager.get(); }
    CTaskManager* GetTaskManager() const { return m_taskManager.get(); }
    CRoomSoundFx* GetSoundFx() const { return m_soundFx.get(); }
    CISpyGenerator* GetISpyGenerator() const { return m_generator.get(); }
    CLuaScript& GetScript() { return m_script; }
    // The last write of the room stopped in its script's "OnSerialize": its
    // section lacks the values the script did not write.
    bool IsScriptSaveFailed() const { return m_scriptSaveFailed; }
    // Its OnSerialize was stopped in the last write (see CSavedSection::WriteScript).
    bool IsScriptSaveStopped() const { return m_scriptSaveStopped; }
    // Whether a save writes the room anew or keeps the section it was restored from.
    CSavedSection& GetSavedSection() { return m_savedSection; }
    // The player acted in the room: a click or a key it took.
    void NotePlayed() { m_savedSection.NotePlayed(); }
    // The room's values but its script's (the derived rooms' too), written
    // before a restore reads its section and read back when the read stops.
    void PutAside(vorn::aSerialize::aSerializeUnit& aside);
    void PutBack(vorn::aSerialize::aSerializeUnit& aside);
    // A new state of the room's script, as after its Init: its file's top
    // level, the globals, "OnAfterLoadInit". False when no state could be made.
    bool LoadFreshScript();
    // Whether a read ran script code in the state (its "OnSerialize") since the
    // state was made: when none did, the state is as after its Init.
    bool IsScriptRead() const { return m_scriptRead; }
    // The last read stopped because its script was stopped (its budget, its memory).
    bool IsReadStopped() const { return m_readStopped || CSavedSection::ScriptStopped(m_script); }
    const CLuaScript& GetScript() const { return m_script; }
    lua_State* GetLuaState() const { return m_script.GetState(); }
    // The script file the room queued ("<chapter>/<Room>.lua" or its category's); empty for none.
    const vorn::aFileSystem::aPath& GetScriptFile() const { return m_scriptFile; }
    CLogicItem* GetActiveItem() const { return m_activeItem; }
    const vorn::Point& GetLastMousePoint() const { return m_lastMousePoint; }
    const std::string& GetCursorName() const { return m_cursorName; }
    // The item each mouse button went down on.
    const std::map<int32_t, CLogicItem*>& GetPressedItems() const { return m_pressedItems; }
    // The item the left button went down on while it is held (a drag), or null.
    CLogicItem* GetDraggedItem() const;
    // Forgets the drag whose release the room never saw (a window took the mouse).
    void EndDrag();
    bool IsUserControlEnabled() const { return m_userControl; }
    void EnableUserControl();
    // With an active item the cursor becomes the arrow and the item is let go.
    void DisableUserControl();

protected:
    // Copies every plain field; the owned objects, connections and listeners
    // stay with the original (only a room in state 0 is cloned, which has none).
    CRoomBase(const CRoomBase& other);
    CRoomBase& operator=(const CRoomBase&) = delete;

    // Calls the script function name (no arguments) when the script defines one.
    void PCallScript(const char* name);
    // The same for a function with a boolean result; false when it is missing or fails.
    bool PCallScriptBool(const char* name);

private:
    // "qe::CRoomBase::<function>(). Room "<name>", ".
    std::string PLogHead(const char* function) const;
    // The line for a room with no "<Room>.lua" in the chapter's folder or its category's.
    void PLogNoScript(const std::string& category) const;
    // The room's "room.ini", as the log names it.
    std::wstring PRoomIniPath() const;
    // Queues "<room name>.lua" of folder; false when the folder has none.
    bool PQueueScript(vorn::aResManager& resources, const vorn::aFileSystem::aPath& folder);
    // While it lives, the room's fields are written and read without its script's values.
    struct PWithoutScript
    {
        CRoomBase& room;
        const bool was;
        explicit PWithoutScript(CRoomBase& owner) : room(owner), was(owner.m_withoutScript)
        {
            room.m_withoutScript = true;
        }
        ~PWithoutScript() { room.m_withoutScript = was; }
        PWithoutScript(const PWithoutScript&) = delete;
        PWithoutScript& operator=(const PWithoutScript&) = delete;
    };

    // "room" and the chapter's globals in the room's script.
    void PSetScriptGlobals();
    // The saved fields in their order, both directions; values read are checked.
    void PTransfer(vorn::aSerialize::aSerializeUnit& unit);
    // Reads the room's form written into before back into the room.
    void PRestore(vorn::aSerialize::aSerializeUnit& before);
    // Logs text and throws the archive's error for a value that cannot be used.
    [[noreturn]] void PRefuseRead(const std::string& text) const;
    // "<event>" then "<event>_<item>"; with withResult the ORed boolean results.
    bool PCallItemEvent(const std::string& eventName, CLogicItem* item, bool withResult);

    std::string m_name;
    int32_t m_state = ROOM_Created;
    CLuaScript m_script;
    bool m_scriptSaveFailed = false;
    bool m_scriptSaveStopped = false;
    bool m_withoutScript = false;
    bool m_scriptRead = false;
    bool m_readStopped = false;
    CSavedSection m_savedSection;
    std::unique_ptr<CLogicItemManager> m_itemManager;
    std::unique_ptr<CTaskManager> m_taskManager;
    std::unique_ptr<CRoomSoundFx> m_soundFx;
    std::unique_ptr<CISpyGenerator> m_generator;
    CGameDataStore* m_globalStore = nullptr;
    CGameDataStore* m_chapterStore = nullptr;
    CInventory* m_inventory = nullptr;
    int32_t m_entryCounter = 0;
    vorn::Point m_lastMousePoint;
    std::string m_cursorName;
    CLogicItem* m_activeItem = nullptr;
    bool m_scenePause = false;
    bool m_userControl = true;
    std::map<int32_t, CLogicItem*> m_pressedItems;
    // The buttons that went down in this room (over an item or not), each with the
    // input server's count of its presses then: a release the room never saw
    // leaves a press of an older count, which is not this one.
    std::map<int32_t, uint32_t> m_roomPresses;
    vorn::aVector2 m_roomSize;
    vorn::aVector2 m_position;
    vorn::aVector2 m_zoom{1.0f, 1.0f};
    float m_alpha = 1.0f;
    vorn::Rect m_sceneRect;
    vorn::aFileSystem::aPath m_roomDir;
    vorn::aFileSystem::aPath m_chapterDir;
    vorn::aFileSystem::aPath m_scriptFile;
};

} // namespace qe
