// The tavern box from untrusted input (the run of fuzz/PuzzleFuzzRun.h): its
// saved part from archive trees and room.ini text into Init; each read or made
// puzzle then turns its reels and is left mid-turn.
#include "fuzz/PuzzleFuzzRun.h"

#include "game/minigames/CTavernBoxMG.h"

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

using vorn::aSerialize::aSerializeUnit;

namespace
{

// Subclass that reaches the puzzle's protected PuzzleSerialize: OwnBytes hands it to
// WrittenTreeBytes and returns the bytes it writes as a tree. Copying is open only to the class
// and its subclasses.
class FuzzTavernMG : public CTavernBoxMG
{
    VORN_MINIGAME_CLASS(FuzzTavernMG, "FuzzTavernMG")

public:
    FuzzTavernMG() = default;

    std::vector<uint8_t> OwnBytes()
    {
        return vorn::fuzz::WrittenTreeBytes([this](aSerializeUnit& tree) { PuzzleSerialize(tree); });
    }

protected:
    FuzzTavernMG(const FuzzTavernMG&) = default;
};

// Room.ini text for the puzzle, with five symbols listed; the five SYM objects built in PLoaded
// match them.
const char* const kPuzzle = "[Main]\nSpeed=60\nSymbols=1, 2, 3, 4, 5\n";

const wchar_t* const kFolder = L"fuzztavern";

// Loads one room with the reel parts, a button and five symbol items, prepending the room size to
// kPuzzle, and traps unless the box has exactly kReels reels.
FuzzTavernMG& PLoaded()
{
    std::string objects = "[background]\nClass=rectangle\nPosition=0 0\nSize=800 600\nClickable=0\n"
                          "[REEL_BACK]\nClass=tiled_sprite\nPosition=100 50\nSize=40 120\n"
                          "[REEL_SHADOW]\nClass=rectangle\nPosition=100 200\nSize=40 60\n"
                          "[REEL_LIGHT]\nClass=rectangle\nPosition=100 200\nSize=40 60\n"
                          "[BUTTON]\nClass=rectangle\nPosition=100 300\nSize=40 20\n";
    // SYM1 to SYM5, all at the same position inside the reel area.
    for (int k = 1; k <= 5; ++k)
        objects += "[SYM" + std::to_string(k) + "]\nClass=rectangle\nPosition=100 210\nSize=40 40\n";
    FuzzTavernMG& box = vorn::fuzz::LoadedPuzzleRoom<FuzzTavernMG>(
        kFolder, std::string("RoomSize=800 600\n") + kPuzzle, objects);
    if (box.GetRolls().size() != size_t(CTavernBoxMG::kReels))
        __builtin_trap();
    return box;
}

// A turn of every reel at odd steps, then one left mid-turn; nothing may stay turning.
void PTurn(CTavernBoxMG& box)
{
    box.Start();
    for (size_t i = 0; i < box.GetRolls().size(); ++i)
    {
        // A click on a reel's button may start it; at most four 0.37 s frames (1.48 s) follow, so
        // a reel can still be turning when the next one is clicked.
        box.OnMouseClickOnItem(box.GetRolls()[i].button.item, vorn::Point(0, 0), 0);
        for (int step = 0; step < 4 && box.IsSpinning(); ++step)
            box.Update(0.37f);
    }
    // One more click on the first reel and a single 0.1 s frame leave it mid-turn; OnExit must
    // then stop everything, so no reel spins, the spinning index is -1 and each symbol index lies
    // in [0, kSymbols).
    if (!box.GetRolls().empty())
        box.OnMouseClickOnItem(box.GetRolls()[0].button.item, vorn::Point(0, 0), 0);
    box.Update(0.1f);
    box.Render();
    box.OnExit();
    if (box.IsSpinning() || box.GetSpinningRoll() != -1)
        __builtin_trap();
    for (const CTavernBoxMG::CRoll& roll : box.GetRolls())
        if (roll.index < 0 || roll.index >= CTavernBoxMG::kSymbols)
            __builtin_trap();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // Empty input is skipped because the first byte picks the path; anything above 262144 bytes is
    // skipped too.
    if (size == 0 || size > (1u << 18))
        return 0;
    FuzzTavernMG& loaded = PLoaded();
    // An even first byte reads the rest as a saved part into the loaded box; an odd one feeds it
    // to Init, and the lambda traps on a wrong reel count, a target longer than kReels, a space
    // that is not finite or a speed that is not above zero.
    if (data[0] % 2 == 0)
    {
        vorn::fuzz::ReadSavedPuzzle(loaded, data + 1, size - 1, PTurn);
        return 0;
    }
    vorn::fuzz::InitFreshPuzzle<FuzzTavernMG>(
        kFolder, data + 1, size - 1,
        [](const CTavernBoxMG& box)
        {
            if (box.GetRolls().size() != size_t(CTavernBoxMG::kReels) ||
                box.GetTarget().size() > size_t(CTavernBoxMG::kReels) || !std::isfinite(box.GetSpace()) ||
                !(box.GetSpeed() > 0.0f))
                __builtin_trap();
        },
        PTurn);
    return 0;
}
