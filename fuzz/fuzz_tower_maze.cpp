// The tower maze from untrusted input (the run of fuzz/PuzzleFuzzRun.h): its
// saved part from archive trees and room.ini text (its [Links]) into Init; each
// read or made maze then runs between its stones, turns back, is saved mid-run
// and is left.
#include "fuzz/PuzzleFuzzRun.h"

#include "game/minigames/CTowerMazeMG.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

using vorn::aSerialize::aSerializeUnit;

namespace
{

// Subclass that reaches the puzzle's protected PuzzleSerialize: OwnBytes returns what it writes as
// a tree through WrittenTreeBytes. Copying is open only to the class and its subclasses.
class FuzzMazeMG : public CTowerMazeMG
{
    VORN_MINIGAME_CLASS(FuzzMazeMG, "FuzzMazeMG")

public:
    FuzzMazeMG() = default;

    std::vector<uint8_t> OwnBytes()
    {
        return vorn::fuzz::WrittenTreeBytes([this](aSerializeUnit& tree) { PuzzleSerialize(tree); });
    }

protected:
    FuzzMazeMG(const FuzzMazeMG&) = default;
};

// Links for A, B, C and D, with C linked to nothing; E has an object but no key here, and PLoaded
// requires exactly four stones.
const char* const kLinks = "[Links]\nA = B\nB = A, C, D\nD = B\nC =\n";

const wchar_t* const kFolder = L"fuzzmaze";

FuzzMazeMG& PLoaded()
{
    // Water, five placed stones A to E, five unplaced blocks and four runner sprites.
    std::string objects = "[MAZE_WATER]\nClass=rectangle\nPosition=0 0\nSize=800 600\nClickable=0\n"
                          "[A]\nClass=rectangle\nPosition=100 400\nSize=40 40\n"
                          "[B]\nClass=rectangle\nPosition=100 300\nSize=40 40\n"
                          "[D]\nClass=rectangle\nPosition=100 200\nSize=40 40\n"
                          "[C]\nClass=rectangle\nPosition=200 300\nSize=40 40\n"
                          "[E]\nClass=rectangle\nPosition=300 300\nSize=40 40\n";
    for (int n = 1; n <= 5; ++n)
        objects += "[BLOCK" + std::to_string(n) + "]\nClass=rectangle\nSize=40 40\n";
    for (const char* man : {"MAN_RUN_0", "MAN_RUN_2", "MAN_RUN_4", "MAN_RUN_6"})
        objects += std::string("[") + man + "]\nClass=rectangle\nSize=10 20\n";
    FuzzMazeMG& maze =
        vorn::fuzz::LoadedPuzzleRoom<FuzzMazeMG>(kFolder, std::string("RoomSize=800 600\n") + kLinks, objects);
    if (maze.GetStones().size() != 4)
        __builtin_trap();
    return maze;
}

// Traps unless there are stones, a current and an origin stone, a direction in [0, kDirections),
// and every stone has an item and a block in [0, kBlocks).
void PCheck(const CTowerMazeMG& maze)
{
    if (maze.GetStones().empty() || maze.GetCurrent() == nullptr || maze.GetOrigin() == nullptr ||
        maze.GetDirection() < 0 || maze.GetDirection() >= CTowerMazeMG::kDirections)
        __builtin_trap();
    for (const CTowerMazeMG::CStone& stone : maze.GetStones())
        if (stone.item == nullptr || stone.block < 0 || stone.block >= CTowerMazeMG::kBlocks)
            __builtin_trap();
}

// Clicks every stone in turn with frames between, a turn back, a save mid-run;
// leaving puts the man back on the start.
void PRun(CTowerMazeMG& maze)
{
    PCheck(maze);
    // Two rounds over all stones: press a stone, run 0.05 s, press the origin if a run started,
    // then 0.3 s and recheck, so runs are interrupted and reversed.
    for (int round = 0; round < 2; ++round)
        for (size_t i = 0; i < maze.GetStones().size(); ++i)
        {
            qe::CLogicItem* const item = maze.GetStones()[i].item;
            maze.OnMousePressOnItem(item, vorn::Point(0, 0), 0);
            maze.Update(0.05f);
            if (maze.IsRunning())
                maze.OnMousePressOnItem(maze.GetOrigin()->item, vorn::Point(0, 0), 0);
            maze.Update(0.3f);
            PCheck(maze);
        }
    // The save round trip happens mid-run, and afterwards the man must not be running.
    vorn::fuzz::RoundTripPuzzle(maze);
    if (maze.IsRunning())
        __builtin_trap();
    maze.Render();
    maze.OnExit();
    // Leaving must put current and origin back on the first stone.
    if (maze.IsRunning() || maze.GetCurrent() != &maze.GetStones().front() ||
        maze.GetOrigin() != &maze.GetStones().front())
        __builtin_trap();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // Empty input is skipped because the first byte picks the path, as is anything above 262144
    // bytes.
    if (size == 0 || size > (1u << 18))
        return 0;
    FuzzMazeMG& loaded = PLoaded();
    // Even first byte: the rest is a saved part read into the loaded maze; odd: the rest goes to
    // Init, checked by PCheck and then run by PRun.
    if (data[0] % 2 == 0)
    {
        vorn::fuzz::ReadSavedPuzzle(loaded, data + 1, size - 1, PRun);
        return 0;
    }
    vorn::fuzz::InitFreshPuzzle<FuzzMazeMG>(kFolder, data + 1, size - 1, PCheck, PRun);
    return 0;
}
