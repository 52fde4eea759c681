#pragma once

#include "engine/graphics/aInputServer.h"
#include "game/minigames/CHutCabinetMG.h"
#include "game/minigames/CTavernBoxMG.h"
#include "platform/headless/HeadlessInputSystem.h"
#include "quest/world/CRoomBase.h"
#include "tests/game/minigames/PuzzleRooms.h"
#include "tests/quest/script/ScriptFixture.h"

#include <cstdint>
#include <ostream>
#include <string>
#include <vector>

// The bundled hut cabinet and tavern box played by the scripted mouse to their
// solved events: one set of moves for the recording device and for OpenGL.
namespace game::test
{

// Counts the room script's solved events in its global "wins", then runs the
// script's own handler.
inline void CountWins(qe::CRoomBase& room)
{
    qe::test::RunLua(room.GetLuaState(), "wins = 0\n"
                                         "local won = OnPuzzleWin\n"
                                         "function OnPuzzleWin() wins = wins + 1; won() end\n");
}

// Failures unless the room script heard of the solve once and wrote the
// chapter store's key.
inline void ExpectSolvedOnce(qe::CRoomBase& room, const char* key, std::ostream& failures)
{
    const std::string wins = qe::test::RunLua(room.GetLuaState(), "return wins");
    const std::string stored = qe::test::RunLua(room.GetLuaState(), std::string("return cstore.") + key);
    if (wins != "1" || stored != "1")
        failures << "solved events " << wins << ", cstore." << key << " " << stored << "; ";
}

// One frame of the mouse on the bundled hut cabinet and what it leaves.
struct HutDemoStep
{
    int32_t x, y;
    bool left;
    int32_t dragged; // the dragged figure afterwards
    float figureX;   // figure A's left edge afterwards
    bool solved;
};

// Figure A (one cell at column 0, row 3 of the 64-pixel chest at 416, 160) is
// taken, dragged two cells right in three moves, stopped at the chest's edge,
// and let go; a press on it after the solve takes nothing.
inline const std::vector<HutDemoStep>& HutDemoMoves()
{
    static const std::vector<HutDemoStep> moves = {
        {426, 360, false, -1, 416.0f, false}, {426, 360, true, 0, 416.0f, false},
        {486, 360, true, 0, 476.0f, false},   {546, 360, true, 0, 536.0f, false},
        {606, 360, true, 0, 544.0f, false},   {606, 360, false, -1, 544.0f, true},
        {576, 380, true, -1, 544.0f, true},   {576, 380, false, -1, 544.0f, true},
    };
    return moves;
}

// Plays the moves, a frame of 1/60 s each, on a hut whose wins are counted,
// and writes every step whose state differs, then the solved event's count,
// to failures.
inline void PlayHutDemo(vorn::platform::HeadlessInputSystem& devices, vorn::aInputServer& input,
                        CHutCabinetMG& hut, std::ostream& failures)
{
    const std::vector<HutDemoStep>& moves = HutDemoMoves();
    for (size_t i = 0; i < moves.size(); ++i)
    {
        const HutDemoStep& step = moves[i];
        PuzzleMouseFrame(devices, input, hut, step.x, step.y, step.left);
        hut.Update(1.0f / 60);
        const float x = hut.GetPieces()[0].x;
        if (hut.GetDraggedPiece() != step.dragged || x != step.figureX || hut.IsSolved() != step.solved)
            failures << "step " << i << ": dragged " << hut.GetDraggedPiece() << ", x " << x << ", solved "
                     << hut.IsSolved() << "; ";
    }
    ExpectSolvedOnce(hut, "hut_open", failures);
}

// The bundled tavern box: the seed its plays start from, and the button of a
// reel (reels 104 pixels apart, the first button at 300, 420).
constexpr uint32_t kTavernDemoSeed = 12345;
inline vorn::Point TavernDemoButton(const int32_t reel)
{
    return vorn::Point(310 + 104 * reel, 430);
}

// The reels to turn, a click each, that bring the box from its start symbols
// to its targets 1 to 5 (0-based: reel i shows symbol i). A start that already
// matches turns the first reel a full round: it opens only when a turn ends.
inline std::vector<int32_t> TavernDemoTurns(const CTavernBoxMG& box)
{
    std::vector<int32_t> turns;
    for (int32_t i = 0; i < CTavernBoxMG::kReels; ++i)
        turns.insert(turns.end(), size_t((i - box.GetRolls()[size_t(i)].index + 5) % 5), i);
    if (turns.empty())
        turns.assign(5, 0);
    return turns;
}

// A click of the mouse on a reel's button (over it, down, up); failures unless
// the reel starts turning.
inline void ClickTavernReel(vorn::platform::HeadlessInputSystem& devices, vorn::aInputServer& input,
                            CTavernBoxMG& box, const int32_t reel, std::ostream& failures)
{
    const vorn::Point button = TavernDemoButton(reel);
    for (const bool left : {false, true, false})
        PuzzleMouseFrame(devices, input, box, button.x, button.y, left);
    if (!box.IsSpinning() || box.GetSpinningRoll() != reel)
        failures << "reel " << reel << " not turning; ";
}

// Frames of 0.05 s until the turning reel stops; failures unless it does
// within a second.
inline void FinishTavernTurn(CTavernBoxMG& box, std::ostream& failures)
{
    for (int32_t frame = 0; frame < 20 && box.IsSpinning(); ++frame)
        box.Update(0.05f);
    if (box.IsSpinning())
        failures << "reel " << box.GetSpinningRoll() << " still turning; ";
}

// Turns the reels one after another, each to its end.
inline void PlayTavernTurns(vorn::platform::HeadlessInputSystem& devices, vorn::aInputServer& input,
                            CTavernBoxMG& box, const std::vector<int32_t>& turns, std::ostream& failures)
{
    for (const int32_t reel : turns)
    {
        ClickTavernReel(devices, input, box, reel, failures);
        FinishTavernTurn(box, failures);
    }
}

// After the last turn: solved, the room script (its wins counted) told once, and a click on a
// (now hidden) button starts nothing.
inline void ExpectTavernSolved(vorn::platform::HeadlessInputSystem& devices, vorn::aInputServer& input,
                               CTavernBoxMG& box, std::ostream& failures)
{
    if (!box.IsSolved())
        failures << "not solved; ";
    const vorn::Point button = TavernDemoButton(0);
    for (const bool left : {false, true, false})
        PuzzleMouseFrame(devices, input, box, button.x, button.y, left);
    if (box.IsSpinning())
        failures << "a solved box turns; ";
    ExpectSolvedOnce(box, "box_open", failures);
}

} // namespace game::test
