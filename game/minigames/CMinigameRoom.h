#pragma once

#include "game/app/CGameRoom.h"

#include <set>
#include <string>

namespace qe
{
class CLogicItem;
}

// What every puzzle room shares. The room keeps the game room's behaviour and
// adds its own rules through the Puzzle* hooks, which the frame calls in a fixed
// order: the base operation first and its result returned (a click hook may add
// "handled"), except PuzzleUpdateFirst (before the base) and PuzzleFinish (the
// animation under way is finished before the base leaves the room).
// The saved form is the game room's part as an unnamed child section with its
// version byte, then the room's own fields (PuzzleSerialize); after a read the
// scene is brought to rest (PuzzleRest); a refused read puts the own fields
// back as they were.
// A room whose data lacks an item its puzzle names is inert: FindItem logs the
// room and the item, and no hook of input, update, drawing, solving or resting
// runs again, so the puzzle takes no input and raises no event of its own but
// one: its skip (shown in every game mode) raises "OnPuzzleWin" once, as a
// played solve would, so that the player is not left without a way on.
class CMinigameRoom : public CGameRoom
{
public:
    // Only a room that has not queued its resources can be copied: a later one
    // holds pointers into its own scene. Other rooms give false and a log line.
    static bool MayClone(const CMinigameRoom& source);

    ~CMinigameRoom() override;

    void Init(const vorn::aFileSystem::aOptionsFile& roomIni, const vorn::Rect& sceneRect) final;
    void Serialize(vorn::aSerialize::aSerializeUnit& unit, uint8_t version) final;
    void Update(float dt) final;
    void Render() final;
    void OnExit() final;
    void OnMouseLeave() final;
    void OnMouseUpdate(const vorn::Point& point) final;
    void OnMouseRelease(const vorn::Point& point, int32_t button) final;
    void Solve() final;
    void OnMousePressOnItem(qe::CLogicItem* item, const vorn::Point& point, int32_t button) final;
    bool OnMouseClickOnItem(qe::CLogicItem* item, const vorn::Point& point, int32_t button) final;

    // Some item the puzzle needs is missing: the puzzle does nothing of its own.
    bool IsInert() const { return m_inert; }
    bool IsUnplayable() const override { return m_inert && !m_skipped && !PuzzleSolvedAlready(); }

    // Calls the room script's global function name when it is a function (no
    // arguments, errors logged); a missing function is no error. True when it ran
    // without error.
    bool RaiseEvent(const char* name);
    // "OnPuzzleWin", unless a skip used while the puzzle could not be played raised it.
    bool RaiseSolved();

protected:
    CMinigameRoom();
    CMinigameRoom(const CMinigameRoom& other);

    // The room's item of that name; null, a log line naming the room and the
    // item, and the room inert when it has none.
    qe::CLogicItem* FindItem(const std::string& name);
    // A copy of the item named original + suffix, with its slaves; null and
    // inert as above when the original is missing or cannot be copied.
    qe::CLogicItem* CloneItem(const std::string& original, const std::string& suffix);
    // "<Type>::<function>(). Room "<name>", ".
    std::string LogHead(const char* function) const;
    // The room script's path as its makers find it; "" for a room without one.
    std::string ScriptFileName() const;
    // A file of the room's own folder as its makers find it ("<folder>/room.ini").
    std::string RoomDataFile(const std::string& name) const;
    // Room data the puzzle cannot use: the line goes to the log and the room
    // stays inert, as with a missing item.
    void MakeInert(const std::string& logLine);

    // After the game room's Init: reset the own fields, find the items, read the
    // own section of room.ini.
    virtual void PuzzleInit(const vorn::aFileSystem::aOptionsFile& roomIni);
    // Before the room is written: what the saved items must show (a run under
    // way undone, say) is settled here, ahead of the game room's part.
    virtual void PuzzleBeforeWrite();
    // The own fields, both directions; a value read that cannot be used raises
    // the archive's error 4 (see MinigameSave.h).
    virtual void PuzzleSerialize(vorn::aSerialize::aSerializeUnit& unit);
    // After a read: the scene as the restored fields put it, nothing moving.
    virtual void PuzzleRest();
    virtual void PuzzleUpdateFirst(float dt);
    virtual void PuzzleUpdate(float dt);
    virtual void PuzzleRender();
    // Finishes the animation under way, before the room is left.
    virtual void PuzzleFinish();
    virtual void PuzzleMouseLeave();
    virtual void PuzzleMouseUpdate(const vorn::Point& point);
    virtual void PuzzleMouseRelease(const vorn::Point& point, int32_t button);
    // After the script's "Solve".
    virtual void PuzzleSolve();
    // The own fields say the puzzle was solved: a save written while its data still let it be
    // played, read where that data now leaves it inert, offers no skip and raises no second win.
    virtual bool PuzzleSolvedAlready() const { return false; }
    virtual void PuzzlePressOnItem(qe::CLogicItem* item, const vorn::Point& point, int32_t button);
    // True adds "handled" to the base's answer.
    virtual bool PuzzleClickOnItem(qe::CLogicItem* item, const vorn::Point& point, int32_t button);

private:
    void PMakeInert(const std::string& itemName);
    void PTellUnpressable(const vorn::aFileSystem::aOptionsFile& roomIni) const;
    // A puzzle's end event (kPuzzleEvents) that the room script does not define.
    void PLogMissingEvent(const char* name);

    bool m_inert = false;
    // An inert puzzle's skip has paid off; saved, so that a load does not offer it again.
    bool m_skipped = false;
    static constexpr const char* kSkippedSection = "puzzle_skipped";
    std::set<std::string> m_eventsLogged;
};

// The factory members of a puzzle room class: its type name (also the value of
// room.ini [Room] "Class"), the default creator and the clone creator (a source
// of another class raises std::bad_cast; a loaded source gives null).
#define VORN_MINIGAME_CLASS(Class, Name)                                                                     \
public:                                                                                                      \
    static const std::string& ClassTypeName()                                                                \
    {                                                                                                        \
        static const std::string name(Name);                                                                 \
        return name;                                                                                         \
    }                                                                                                        \
    const std::string& GetTypeName() const override                                                          \
    {                                                                                                        \
        return ClassTypeName();                                                                              \
    }                                                                                                        \
    static qe::CRoomBase* CreateInstance()                                                                   \
    {                                                                                                        \
        return new Class();                                                                                  \
    }                                                                                                        \
    static qe::CRoomBase* CloneInstance(const qe::CRoomBase* source)                                         \
    {                                                                                                        \
        const Class& typed = dynamic_cast<const Class&>(*source);                                            \
        return CMinigameRoom::MayClone(typed) ? new Class(typed) : nullptr;                                  \
    }                                                                                                        \
    static bool RegisterInFactory()                                                                          \
    {                                                                                                        \
        return qe::CRoomBase::RegisterClass<Class>();                                                        \
    }
