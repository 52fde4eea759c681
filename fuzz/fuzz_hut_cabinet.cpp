// The hut cabinet from untrusted input (the run of fuzz/PuzzleFuzzRun.h): its
// saved part from archive trees and room.ini text into Init; each read or made
// puzzle then takes a few drags of every figure.
#include "fuzz/PuzzleFuzzRun.h"

#include "engine/core/fs/aOptionsFile.h"
#include "game/minigames/CHutCabinetMG.h"
#include "quest/objects/CVizObject.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

using vorn::aSerialize::aSerializeUnit;

namespace
{

class FuzzHutMG : public CHutCabinetMG
{
    VORN_MINIGAME_CLASS(FuzzHutMG, "FuzzHutMG")

public:
    FuzzHutMG() = default;

    // Bytes of a tree that PuzzleSerialize wrote, that is, the puzzle's saved part.
    std::vector<uint8_t> OwnBytes()
    {
        return vorn::fuzz::WrittenTreeBytes([this](aSerializeUnit& tree) { PuzzleSerialize(tree); });
    }

protected:
    FuzzHutMG(const FuzzHutMG&) = default;
};

// Six rows of three cells; the map puts B in column 0 rows 0–1, A at column 0 row 3, and C in
// column 2 rows 3–4.
const char* const kPuzzle = "[Puzzle]\nScrCoord=100 100\nScrBlockSize=64 64\nChestSize=3 6\n"
                            "[MapRoute]\n0=++#\n1=+++\n2=+#+\n3=+++\n4=+++\n5=+++\n"
                            "[ObjectsMap]\nID=A, B, C\n0=B..\n1=B..\n2=...\n3=A.C\n4=..C\n5=...\n";

const wchar_t* const kFolder = L"fuzzhut";
// Rectangles sit on 64-pixel blocks from (100, 100): A at row 3 has y 100 + 3*64 = 292, and C in
// column 2 has x 100 + 2*64 = 228.
const char* const kObjects = "[background]\nClass=rectangle\nPosition=0 0\nSize=800 600\nClickable=0\n"
                             "[FIGURE_A]\nClass=rectangle\nPosition=100 292\nSize=64 64\n"
                             "[FIGURE_B]\nClass=rectangle\nPosition=100 100\nSize=64 128\n"
                             "[FIGURE_C]\nClass=rectangle\nPosition=228 292\nSize=64 128\n";

FuzzHutMG& PLoaded()
{
    FuzzHutMG& hut = vorn::fuzz::LoadedPuzzleRoom<FuzzHutMG>(
        kFolder, std::string("RoomSize=800 600\n") + kPuzzle, kObjects);
    // Any count other than the map's three figures traps.
    if (hut.GetPieces().size() != 3)
        __builtin_trap();
    return hut;
}

int32_t PShifted(const int64_t value, const int64_t by)
{
    // Adds in 64 bits, then clamps, so INT32_MAX shifted by 200 stays INT32_MAX instead of
    // overflowing.
    return int32_t(std::clamp<int64_t>(value + by, INT32_MIN, INT32_MAX));
}

// Every figure pressed, dragged along both axes and diagonally, and let go.
void PDrag(CHutCabinetMG& hut)
{
    // Only the first eight figures are dragged, which bounds the time spent on inputs that make
    // many pieces.
    for (size_t i = 0; i < hut.GetPieces().size() && i < 8; ++i)
    {
        const HutPiece& piece = hut.GetPieces()[i];
        const vorn::Point start(PShifted(qe::TruncateToInt(piece.x), 5),
                                PShifted(qe::TruncateToInt(piece.y), 5));
        hut.OnMousePressOnItem(piece.item, start, 0);
        // Steps accumulate from the last point, so the drag ends 263 right and 53 down from the
        // start.
        const int32_t moves[][2] = {{37, 0}, {0, -70}, {90, 90}, {-64, 33}, {200, 0}};
        vorn::Point mouse = start;
        for (const auto& move : moves)
        {
            mouse = vorn::Point(PShifted(mouse.x, move[0]), PShifted(mouse.y, move[1]));
            hut.OnMouseUpdate(mouse);
        }
        hut.OnMouseRelease(mouse, 0);
        if (hut.GetDraggedPiece() != -1)
            __builtin_trap();
    }
    hut.Update(0.02f);
    hut.Render();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // Empty input has no selector byte; anything past 256 KiB is skipped.
    if (size == 0 || size > (1u << 18))
        return 0;
    FuzzHutMG& loaded = PLoaded();
    // An even first byte reads the rest as a saved part into the loaded room; an odd one treats it
    // as room.ini text.
    if (data[0] % 2 == 0)
    {
        vorn::fuzz::ReadSavedPuzzle(loaded, data + 1, size - 1, PDrag);
        return 0;
    }
    // The search of every arrangement, as the content checker runs it, held to small bounds.
    {
        vorn::aFileSystem::aOptionsFile ini;
        ini.Parse(std::string(reinterpret_cast<const char*>(data + 1), size - 1));
        // States may exceed the 3000 bound by at most 4 * 64, so 3256; a solvable result is
        // neither too large nor stuck, an unjudged one is neither solvable nor too large, and
        // walls mean unsolvable with zero states.
        constexpr size_t kStates = 3000;
        const HutSolveResult result = HutCabinetSolve(ini, kStates, 200000);
        if (result.states > kStates + 4 * 64 || (result.solvable && (result.tooLarge || !result.stuck.empty())) ||
            (!result.judged && (result.solvable || result.tooLarge)) ||
            (!result.walls.empty() && (result.solvable || result.states != 0)))
            __builtin_trap();
    }
    vorn::fuzz::InitFreshPuzzle<FuzzHutMG>(
        kFolder, data + 1, size - 1,
        [](const CHutCabinetMG& hut)
        {
            // Width times height is taken in 64 bits so it cannot overflow; a 3 by 6 route needs
            // 18 cells, while an empty list passes.
            const HutGrid& route = hut.GetRoute();
            if (route.width < 0 || route.height < 0 ||
                (!route.cells.empty() && int64_t(route.cells.size()) != int64_t(route.width) * route.height))
                __builtin_trap();
            // Each figure cell must lie inside that figure's own cellsWide by cellsHigh box.
            for (const HutPiece& piece : hut.GetPieces())
                for (const vorn::Point& cell : piece.cells)
                    if (cell.x < 0 || cell.y < 0 || cell.x >= piece.cellsWide || cell.y >= piece.cellsHigh)
                        __builtin_trap();
        },
        PDrag);
    return 0;
}
