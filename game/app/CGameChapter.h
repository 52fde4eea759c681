#pragma once

#include "game/app/CDMHelper.h"
#include "quest/world/CChapterBase.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class CGameRoom;
class CHintSystem;
class CRoomMoveSounds;

// The game's chapter ("GameChapter"): the quest layer's chapter with the hint
// system and the transition sounds it owns, the game's dialogs bound to it and
// to the current room, hints and watched animations stopped when the player
// moves, and the script's "OnAutoSave" when a room starts to show or hide.
// Scripts see it as "CGameChapter", whose look-up continues in "CChapter".
class CGameChapter : public qe::CChapterBase, public CDMHelper
{
public:
    static const std::string& ClassTypeName();
    const std::string& GetTypeName() const override { return ClassTypeName(); }
    // A chapter is never copied: the base's clone (null and a log line) stands.
    static qe::CChapterBase* CreateInstance() { return new CGameChapter(); }
    static bool RegisterInFactory();

    CGameChapter();
    // Unbinds the dialogs before the base goes.
    ~CGameChapter() override;

    // The base, then the chapter's strings (its "Locale" folder, loaded at once),
    // the dialogs, the hints and the transition sounds.
    bool OneTimeInit(const std::string& name, const vorn::aFileSystem::aPath& folder,
                     qe::CGameDataStore* globalStore) override;
    // The base's section, an unnamed child with the hint system, then the room
    // left last. Reading stops every transition sound.
    void Serialize(vorn::aSerialize::aSerializeUnit& unit, uint8_t version) override;
    void GetMetaTable(lua_State* L) override;
    // With the auto-save preference on, a top that became 10 or 11 since the
    // last update calls the script's "OnAutoSave" once.
    void Update(float dt) override;
    // While the rooms load only the rooms' layer and the dialogs; otherwise the
    // base, the panel's item caption at work and the hint arrows over the room.
    void Render() override;
    void SetScenePause(bool paused) override;
    // True while the in-game menu holds the scene: the rooms, their scripts'
    // updates, their sounds, the voice and the hint arrows stand still. Not saved:
    // it follows the menu, which a restored game closes.
    bool IsMenuPaused() const { return m_menuPaused; }
    // The transition sound plays and the room left is remembered only when the
    // base accepts the jump.
    bool JumpRoom(const std::string& name) override;
    bool ExitRoom() override;
    bool JumpCloseup(const std::string& name) override;
    bool ExitCloseup() override;
    int OnChapterStoreEvent(qe::CGameDataStore* store, int32_t code, void* data) override;
    // The dialogs hear of the room before the base switches to it.
    void SetCurrentRoom(const RoomPtr& room, bool exitOld) override;
    void OnEndPickedItemAnim(const PickAnimPtr& anim) override;

    // The hint button: 0 nothing shown (the player's remark says so), 1 a
    // hidden-object hint, 2 an arrow (also onto a target in this room that has
    // no picture to glow), 3 the target is in this room.
    int32_t ShowHint();
    // The player's remark that the hint button is still recharging: a press on
    // it then is answered, not lost.
    void TellHintRecharging();
    // Clears the arrows when asked, then gives the cursor's item back: to the
    // inventory when it came from there (kept on the cursor by a chapter
    // without one), else through the room script's "OnNeedReturnItemToRoom".
    void ReturnItemToRoom(bool clearArrows);
    // The room script's "OnNeedReturnItemToRoom" when the cursor holds a room's item.
    void ReturnRoomItemOnCursor();
    void StopRoomHints();
    // The current game room's watched animations complete at once.
    void FlushRoomAniControl();
    void PlayPickToInventoryAnim(const std::shared_ptr<qe::CInventoryItem>& invItem,
                                 const std::shared_ptr<qe::CVizObject>& picture, const RoomPtr& room);
    void PlayPickToJournalAnim(const std::shared_ptr<qe::CVizObject>& picture);

    CHintSystem& GetHintSystem() { return *m_hints; }
    CRoomMoveSounds& GetMoveSounds() { return *m_moveSounds; }
    const std::string& GetPrevRoom() const { return m_prevRoom; }
    // The current room as a game room; null when none or of another class.
    CGameRoom* GetCurrentGameRoom() const;

    // The class table "CGameChapter" of the state, chained to "CChapter".
    static void RegisterLuaClass(lua_State* L);

    void ClearBackRooms() override;

protected:
    void UpdateRooms(float dt) override;
    void OnJumpUnloadable(const std::string& name) override;

private:
    // The player's remark that the hint has nothing to show here.
    void PTellNoHint();
    // Queues the remark `id`; a missing one is logged once, naming what the
    // player is then not told.
    void PTellRemark(const char* id, const char* what);
    // Holds or lets go of the scene as the in-game menu shows or not.
    void PFollowMenu();
    // Holds the sounds of the rooms now in the scene (not those the script paused).
    void PHoldMenuRooms();
    void PLetGoOfRoom(const RoomPtr& room);
    // Lets go of a held room's sounds before it is left.
    void PLetGoOfLeavingRoom(const RoomPtr& room);
    // Steps 1 and 2 of a jump; answers the name of the room being left.
    std::string PPrepareJump();
    // After the base accepted a jump from left (empty: no room) to target.
    void PAfterJump(const std::string& left, const std::string& target);

    std::unique_ptr<CHintSystem> m_hints;
    std::unique_ptr<CRoomMoveSounds> m_moveSounds;
    std::string m_prevRoom;
    // The state stack's top as the last update left it.
    int32_t m_seenTop = CS_Created;
    bool m_menuPaused = false;
    // The rooms whose sounds the menu holds, to let go of those very ones.
    std::vector<std::weak_ptr<qe::CRoomBase>> m_menuHeld;
};
