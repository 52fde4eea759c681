#pragma once

#include "engine/core/aVector2.h"
#include "engine/graphics/pictures/Sprite.h"
#include "game/minigames/CMinigameRoom.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace vorn::aFileSystem
{
class aOptionsFile;
}

namespace qe
{
class CRoomSoundFx;
}

// The tower's stepping-stone maze ("TowerMazeMG"): a little man crosses the
// water from stone to stone. Only the stones linked from the one he stands on
// are shown; a click on one makes him run there (one play of the running
// animation of that direction), the old stones fade out and, halfway, the new
// ones fade in. Reaching the last stone of room.ini [Links] solves the puzzle.
// [Links] holds one key per stone, in file order: the stone's item and the
// items reachable from it, "A = B, C". The first key is the start.
// The script class stays "CGameRoom".
// A run from the stone at `from` to the stone at `to` (of size `toSize`): the way the
// man runs (0 up, 1 right, 2 down, 3 left) and whether, running straight that way from
// the middle of his stone, he lands on the stone he runs to.
struct MazeRun
{
    int32_t direction = 0;
    bool lands = true;
};
MazeRun TowerMazeRun(const vorn::aVector2& from, const vorn::aVector2& to, const vorn::aVector2& toSize);

// room.ini's [Links] as the maze lays its stones out, read alike by the game and vorn-check.
// Names are looked up in capitals (isItem is asked the name in capitals). A listed stone that
// is no item leaves the puzzle inactive; a way to a name of no item is left out; a stone
// linked to without a line of its own comes after the listed ones, in the order met (a
// line's names sorted), leading nowhere: the last stone is the goal.
struct MazeLinks
{
    struct Stone
    {
        std::string name;    // in capitals
        std::string written; // as its line (or the link to it) spells it
        // Its own line of [Links]; for one without a line, the first line that links to it.
        int line = 0;
        bool listed = true;
        bool item = true;
        // In capitals, sorted, each an item of the room.
        std::vector<std::string> links;
    };
    struct Lost
    {
        int line = 0;
        std::string stone;   // the line's key as written
        std::string written; // the name linked to as written
    };
    // The most ways to names of no item listed in lost (lostCount counts them all), and the most
    // listed stones of no item the game names.
    static constexpr size_t kLostNamed = 10;

    bool hasSection = false; // a section [Links], in any case
    int sectionLine = 0;
    std::string other; // the first other section but [Room], and its line: likely the one meant
    int otherLine = 0;
    std::vector<Stone> stones;
    std::vector<Lost> lost;
    size_t lostCount = 0;
    // Every listed stone is an item.
    bool complete = true;
};
MazeLinks ReadMazeLinks(const vorn::aFileSystem::aOptionsFile& roomIni,
                        const std::function<bool(const std::string&)>& isItem);
// For each stone, the stones its links lead to (a name's first stone).
std::vector<std::vector<size_t>> MazeWays(const MazeLinks& links);
// Whether a way of the stones' links leads from the first to the last.
bool MazeReachesGoal(const MazeLinks& links);

class CTowerMazeMG : public CMinigameRoom
{
    VORN_MINIGAME_CLASS(CTowerMazeMG, "TowerMazeMG")

public:
    static constexpr int32_t kBlocks = 5;
    static constexpr int32_t kDirections = 4;
    enum Direction : int32_t
    {
        DIR_Up = 0,
        DIR_Right = 1,
        DIR_Down = 2,
        DIR_Left = 3,
    };

    struct CStone
    {
        virtual ~CStone() = default;
        qe::CLogicItem* item = nullptr; // the room's, not owned
        // Without duplicates, in name order.
        std::vector<qe::CLogicItem*> links;
        int32_t reserved = 0;
        // Which block sprite draws the stone, 0 to 4.
        int32_t block = 0;
    };

    CTowerMazeMG();
    ~CTowerMazeMG() override;

    const std::vector<CStone>& GetStones() const { return m_stones; }
    // Null before Init or without stones.
    const CStone* GetCurrent() const { return PStone(m_current); }
    const CStone* GetOrigin() const { return PStone(m_origin); }
    const std::string& GetGoalName() const { return m_goalName; }
    qe::CLogicItem* GetMan(int32_t direction) const;
    vorn::aVector2 GetRunPosition() const { return m_runPosition; }
    vorn::aVector2 GetRunTarget() const { return m_runTarget; }
    int32_t GetDirection() const { return m_direction; }
    bool IsRunning() const { return m_running; }
    bool IsActive() const { return m_active; }
    bool IsRevealing() const { return m_revealing; }
    float GetFadeTime() const { return m_fadeTime; }
    int32_t GetRunFrames() const { return m_runFrames; }
    int32_t GetHalfRun() const { return m_halfRun; }

    // The direction of a run by (dx, dy), screen y downwards: equal sides are horizontal.
    static int32_t ChooseDirection(float dx, float dy);

    // Undoes a run under way: the man back on the stone he left, its links shown.
    void CancelRun();

protected:
    CTowerMazeMG(const CTowerMazeMG& other);

    void PuzzleInit(const vorn::aFileSystem::aOptionsFile& roomIni) override;
    void PuzzleBeforeWrite() override;
    void PuzzleSerialize(vorn::aSerialize::aSerializeUnit& unit) override;
    void PuzzleRest() override;
    void PuzzleUpdate(float dt) override;
    void PuzzleFinish() override;
    void PuzzleSolve() override;
    // Only a win clears the active flag.
    bool PuzzleSolvedAlready() const override { return !m_active; }
    void PuzzlePressOnItem(qe::CLogicItem* item, const vorn::Point& point, int32_t button) override;

private:
    // Stones and links from [Links]; false (inert) when the room cannot be played.
    bool PReadLinks(const vorn::aFileSystem::aOptionsFile& roomIni, MazeLinks& read);
    // A goal that cannot be seen or reached leaves nothing to play: the room is
    // made inert with a line saying why, and its skip shows in every mode.
    void PCheckGoal(const MazeLinks& read);
    // Stones of no area, ways off the four a run takes, a run that never ends: each
    // logged, and the puzzle left inactive with its skip.
    void PCheckRuns(const MazeLinks& read);
    const CStone* PStone(int32_t index) const;
    qe::CLogicItem* PItemOf(int32_t index) const;
    qe::CLogicItem* PFirstItem() const { return PItemOf(0); }
    // The first stone of that item; the stone count when none.
    int32_t PFirstIndexOf(const qe::CLogicItem* item) const;
    // The man of the current direction's animation frame; -1 when none.
    int32_t PManFrame() const;
    bool PManPlaying() const;
    void PlaceAtStart();
    void ResetMaze();
    void StartRun(qe::CLogicItem* from, qe::CLogicItem* to, int32_t previousFrame);
    void PStandMan(const vorn::aVector2& position);
    void PReveal();
    void PWin();
    // Render event of the water: the stones are drawn right after it.
    int PDrawBlocks(qe::CLogicItem* item, int32_t code, void* data);

    std::vector<CStone> m_stones;
    int32_t m_current = 0;
    int32_t m_origin = 0;
    std::string m_goalName;
    std::vector<qe::CLogicItem*> m_men; // the room's, by direction
    vorn::aVector2 m_runPosition;
    vorn::aVector2 m_runTarget;
    int32_t m_direction = DIR_Up;
    bool m_running = false;
    bool m_active = true;
    float m_fadeTime = 0.5f;
    std::vector<vorn::Sprite> m_blockSprites;
    int32_t m_runFrames = 0;
    int32_t m_halfRun = 0;
    bool m_revealing = false;
    // The links of this run have been revealed: a reveal starts once a run,
    // also when the halfway frame is stepped over. Saves hold no run.
    bool m_revealed = false;
    qe::CRoomSoundFx* m_sounds = nullptr; // the room's
};
