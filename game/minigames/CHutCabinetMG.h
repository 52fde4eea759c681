#pragma once

#include "engine/core/Rect.h"
#include "engine/core/fs/aOptionsFile.h"
#include "game/minigames/CLoopSound.h"
#include "game/minigames/CMinigameRoom.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

// The chest's grid: one byte per cell, row by row; 0 is a wall or a taken
// cell, anything else open track.
struct HutGrid
{
    int32_t width = 0;
    int32_t height = 0;
    std::vector<uint8_t> cells;
};

// What in a chest's "room.ini" the puzzle cannot play as it reads it: the
// section and key where it lies and what it does to the puzzle. The puzzle
// logs each when it opens; the chapter checker names each before play.
struct HutDataProblem
{
    std::string section;
    std::string key;
    std::string text;
    // No drag can win the chest: it stays inactive, its skip ready.
    bool unsolvable = false;
};
std::vector<HutDataProblem> HutCabinetDataProblems(const vorn::aFileSystem::aOptionsFile& roomIni);

// Whether the chest can be won as the player plays it: every arrangement a run of
// drags reaches is searched (a figure slides a cell at a time into open route cells
// no other figure holds; its cells lying on a wall or another figure are not held
// back, as in a drag), until `maxStates` arrangements are found (fewer when many
// figures would make them take more than 64 MB) or about
// `maxWork` cells visited. Chests the game leaves inactive, or whose figures it cannot read, are
// not judged (`judged` false).
struct HutSolveResult
{
    bool judged = false;
    bool solvable = false;
    bool tooLarge = false;
    // Too large for the memory the game's search was let have.
    bool refused = false;
    size_t states = 0;
    // Cells of the winning area that are walls, as (column, row).
    std::vector<std::pair<int32_t, int32_t>> walls;
    // Figures ("ID" names) that lie in the winning area in every reachable arrangement,
    // with the [ObjectsMap] row of their first cell.
    std::vector<std::pair<std::string, int32_t>> stuck;
};
HutSolveResult HutCabinetSolve(const vorn::aFileSystem::aOptionsFile& roomIni, size_t maxStates, uint64_t maxWork);

// The same search in pieces: each Run goes on where the last one stopped, so that a
// search too long for one frame is spread over several.
class HutChestSearch
{
public:
    HutChestSearch(const vorn::aFileSystem::aOptionsFile& roomIni, size_t maxStates, uint64_t maxWork);
    ~HutChestSearch();
    HutChestSearch(const HutChestSearch&) = delete;
    HutChestSearch& operator=(const HutChestSearch&) = delete;

    // Searches on for about `work` more cells visited or `states` more arrangements found,
    // whichever comes first; true once the result is decided (what it keeps is then freed).
    bool Run(uint64_t work, size_t states);
    // What the search keeps is charged to the memory account, named by file; a refusal ends
    // it as too large to search.
    void ChargeTo(const std::wstring& file);
    bool IsDone() const { return m_done; }
    const HutSolveResult& GetResult() const { return m_result; }

private:
    struct Walk;
    std::unique_ptr<Walk> m_walk;
    HutSolveResult m_result;
    bool m_done = true;
};

// The search's bounds, the same in the chapter checker and in the game, so that both tell
// the same chests. The game searches a first piece as the room opens, measured to take a
// few milliseconds, and the rest in pieces of a tenth of that a frame while the room is
// shown (bench_hut_search).
constexpr size_t kHutCheckStates = 100000;
constexpr uint64_t kHutCheckWork = 200000000;
constexpr size_t kHutLoadStates = 20000;
constexpr uint64_t kHutLoadWork = 5000000;
constexpr size_t kHutFrameStates = 2000;
constexpr uint64_t kHutFrameWork = 500000;
// Why a judged chest cannot be won, as the section and key whose line shows it and the
// text (none for a chest that can be won, one not judged, or one too large to search).
std::vector<HutDataProblem> HutCabinetSolveProblems(const HutSolveResult& result);
// The text for a chest whose search stopped at maxStates.
std::string HutCabinetTooLarge(const HutSolveResult& result, size_t maxStates);

// A figure of square cells lying on the grid.
struct HutPiece
{
    virtual ~HutPiece() = default;

    uint32_t colour = 0xFFFFFFFFu; // ARGB of the grid overlay
    // Screen position of the top-left corner.
    float x = 0.0f;
    float y = 0.0f;
    // Its cell, and its bounding box in cells and in pixels.
    int32_t col = 0;
    int32_t row = 0;
    int32_t cellsWide = 0;
    int32_t cellsHigh = 0;
    int32_t pixelWidth = 0;
    int32_t pixelHeight = 0;
    // The cells relative to the top-left cell of the box.
    std::vector<vorn::Point> cells;
    qe::CLogicItem* item = nullptr; // the room's, not owned
};

// The sliding-block puzzle of the hut's chest ("HutCabinetMG"): figures are
// dragged with the mouse along open cells, never through walls or each other,
// and snap to the grid when let go. A drop that leaves columns 0-1 of rows 3-5
// clear solves it. The room keeps the game room's script class table.
class CHutCabinetMG : public CMinigameRoom
{
    VORN_MINIGAME_CLASS(CHutCabinetMG, "HutCabinetMG")

public:
    enum Direction : int32_t
    {
        DIR_None = 0,
        DIR_Left,
        DIR_Right,
        DIR_Up,
        DIR_Down,
    };

    CHutCabinetMG();
    ~CHutCabinetMG() override;

    // Out of range: not written, read as a wall, one log line.
    static void SetMapCell(HutGrid& grid, int32_t x, int32_t y, uint8_t value);
    static uint8_t GetMapCell(const HutGrid& grid, int32_t x, int32_t y);

    // Fills the piece's cells from the "ObjectsMap" figure map; false with a log
    // line when the figure is not on it (the piece then keeps no cells).
    bool FindObjBody(HutPiece& piece, const std::string& name, const vorn::aFileSystem::aOptionsFile& ini);

    // The wanted move of the piece cut to what the grid lets through.
    void PConstrainMove(const HutPiece& piece, int32_t& dx, int32_t& dy) const;

    bool IsSolved() const { return m_solved; }
    int32_t GetLocked() const { return m_locked; }
    int32_t GetDraggedPiece() const { return m_draggedPiece; }
    bool IsDragIdle() const { return m_dragIdle; }
    vorn::Point GetGrab() const { return vorn::Point(m_grabX, m_grabY); }
    vorn::Point GetMoveMark() const { return vorn::Point(m_moveMarkX, m_moveMarkY); }
    const std::vector<HutPiece>& GetPieces() const { return m_pieces; }
    const HutGrid& GetRoute() const { return m_route; }
    vorn::Point GetChest() const { return vorn::Point(m_chestX, m_chestY); }
    vorn::Point GetBlockSize() const { return vorn::Point(m_blockW, m_blockH); }
    bool IsAutoControlPoints() const { return m_autoControlPoints; }
    const CLoopSound& GetDragSound() const { return m_dragSound; }
    // The search for a winning run of drags is still under way.
    bool IsJudging() const { return m_search.search != nullptr; }

protected:
    CHutCabinetMG(const CHutCabinetMG& other);

    void PuzzleInit(const vorn::aFileSystem::aOptionsFile& roomIni) override;
    void PuzzleSerialize(vorn::aSerialize::aSerializeUnit& unit) override;
    void PuzzleRest() override;
    void PuzzleUpdateFirst(float dt) override;
    void PuzzleRender() override;
    void PuzzleMouseLeave() override;
    void PuzzleMouseUpdate(const vorn::Point& point) override;
    void PuzzleMouseRelease(const vorn::Point& point, int32_t button) override;
    void PuzzleSolve() override;
    bool PuzzleSolvedAlready() const override { return m_solved; }
    void PuzzlePressOnItem(qe::CLogicItem* item, const vorn::Point& point, int32_t button) override;
    bool PuzzleClickOnItem(qe::CLogicItem* item, const vorn::Point& point, int32_t button) override;

private:
    // False (the room inert) when the data cannot make a grid.
    bool PReadPuzzle(vorn::aFileSystem::aOptionsFile& ini);
    bool PReadRoute(vorn::aFileSystem::aOptionsFile& ini);
    void PReadPieces(vorn::aFileSystem::aOptionsFile& ini);
    // A chest no run of drags can win leaves the puzzle inert, its skip the way on. The
    // search starts as the room opens and, when it takes longer, goes on a piece a frame
    // while the room is shown, the chest played meanwhile.
    void PJudgeChest(const vorn::aFileSystem::aOptionsFile& ini);
    // The search on by a piece (see HutChestSearch::Run); once decided, told as at the room's opening.
    void PSearchChest(uint64_t work, size_t states);
    // Every cell 4, walls and the cells of every figure but `except` 0.
    HutGrid PFreeGrid(int32_t except) const;
    // The top-left cell of a figure from its position.
    vorn::Point PPieceCell(const HutPiece& piece) const;
    int64_t PFreeRun(const HutGrid& free, Direction direction, const vorn::Point& cell, int64_t ox,
                     int64_t oy, int64_t incoming) const;
    static void PPlace(const HutPiece& piece);
    // The dragged figure let go into the nearest cell. A drag read from a save
    // has no button behind it: it is let go quietly, and whether that wins is
    // seen at the next frame, not in the middle of the read.
    void PDropPiece(bool restoring = false);
    void PCheckWin();
    void PPuzzleWin();

    bool m_solved = false;
    int32_t m_locked = 0;
    int32_t m_draggedPiece = -1;
    int32_t m_lastMouseX = 0;
    int32_t m_lastMouseY = 0;
    int32_t m_grabX = 0;
    int32_t m_grabY = 0;
    int32_t m_moveMarkX = 0;
    int32_t m_moveMarkY = 0;
    bool m_dragIdle = true;
    bool m_winCheckDue = false;
    std::vector<HutPiece> m_pieces;
    int32_t m_chestX = 0;
    int32_t m_chestY = 0;
    int32_t m_blockW = 0;
    int32_t m_blockH = 0;
    HutGrid m_route;
    bool m_autoControlPoints = false;
    CLoopSound m_dragSound;
    // The search under way and the room's ini it names lines of; a copy of the room starts none.
    struct PendingSearch
    {
        PendingSearch() = default;
        PendingSearch(const PendingSearch& /*other*/) {}
        PendingSearch& operator=(const PendingSearch& /*other*/)
        {
            search.reset();
            ini.reset();
            return *this;
        }
        std::unique_ptr<HutChestSearch> search;
        std::unique_ptr<vorn::aFileSystem::aOptionsFile> ini;
    };
    PendingSearch m_search;
};
