// The jiggle trunk from untrusted input (the run of fuzz/PuzzleFuzzRun.h): its
// saved part from archive trees and room.ini text (the key lists "times1" and
// "times2") into Init; each read or made scene then runs its three effects.
#include "fuzz/PuzzleFuzzRun.h"

#include "game/minigames/CJiggleTrunk.h"

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

using vorn::aSerialize::aSerializeUnit;

namespace
{

class FuzzJiggleTrunk : public CJiggleTrunk
{
    VORN_MINIGAME_CLASS(FuzzJiggleTrunk, "FuzzJiggleTrunk")

public:
    FuzzJiggleTrunk() = default;

    // Bytes of a tree that PuzzleSerialize wrote, that is, the trunk's saved part.
    std::vector<uint8_t> OwnBytes()
    {
        return vorn::fuzz::WrittenTreeBytes([this](aSerializeUnit& tree) { PuzzleSerialize(tree); });
    }

protected:
    FuzzJiggleTrunk(const FuzzJiggleTrunk&) = default;
};

// One folder serves both the loaded room and the rooms made fresh from input.
const wchar_t* const kFolder = L"fuzztrunk";

FuzzJiggleTrunk& PLoaded()
{
    const std::string objects = "[background]\nClass=rectangle\nPosition=0 0\nSize=1024 768\nClickable=0\n"
                                "[SKY]\nClass=rectangle\nPosition=0 0\nSize=1024 300\n"
                                "[BREATH]\nClass=rectangle\nPosition=400 300\nSize=30 30\n"
                                "[HAND]\nClass=rectangle\nPosition=800 500\nSize=200 200\n"
                                "[HAND_MATCH]\nClass=rectangle\nPosition=820 520\nSize=20 100\n"
                                "[MATCH_VIDEO]\nClass=rectangle\nPosition=880 600\nSize=40 40\n"
                                "[MATCH_FLAME_VIDEO]\nClass=rectangle\nPosition=900 650\nSize=10 20\n";
    // This room.ini gives times1 four keys, 0.5 to 2, and times2 one key, 0.25.
    return vorn::fuzz::LoadedPuzzleRoom<FuzzJiggleTrunk>(
        kFolder, "RoomSize=1024 768\n[Main]\ntimes1=0.5, 1, 1.5, 2\ntimes2=0.25\n", objects);
}

bool PFinite(const float v)
{
    // False for NaN and for both infinities.
    return std::isfinite(v);
}

// Every effect on for a few odd frames, then off; the index stays on the list.
void PRun(CJiggleTrunk& trunk)
{
    trunk.JiggleSkyStart();
    trunk.JiggleHandStart();
    // Breath starts only from mode 0, so a trunk read in another mode keeps that mode.
    if (trunk.GetBreathMode() == 0)
        trunk.JiggleBreathStart("breath", 1.0);
    // A zero step, a long 1.3 second step and small ones; every update must leave the breath, hand
    // and sky values finite.
    for (const float dt : {0.0f, 0.37f, 1.3f, 0.01f})
    {
        trunk.Update(dt);
        if (!PFinite(trunk.GetBreathValue()) || !PFinite(trunk.GetBreathSpeed()) ||
            !PFinite(trunk.GetHandAngle()) || !PFinite(trunk.GetSkyElapsed()))
            __builtin_trap();
    }
    trunk.Render();
    // Mode 2 indexes times2 and any other mode times1; the index must be non-negative and, when
    // above 0, inside the list, so four keys allow 0 to 3 and index 0 passes even with an empty
    // list.
    const std::vector<float>& keys = trunk.GetBreathMode() == 2 ? trunk.GetTimes2() : trunk.GetTimes1();
    if (trunk.GetBreathIndex() < 0 || (trunk.GetBreathIndex() > 0 && size_t(trunk.GetBreathIndex()) >= keys.size()))
        __builtin_trap();
    // All three effects stop before OnExit.
    trunk.JiggleSkyStop();
    trunk.JiggleHandStop();
    trunk.JiggleBreathStop();
    trunk.OnExit();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // Empty input has no selector byte; anything over 256 KiB is skipped.
    if (size == 0 || size > (1u << 18))
        return 0;
    FuzzJiggleTrunk& loaded = PLoaded();
    // An even first byte reads a saved part into the loaded room; an odd one makes a room from the
    // rest as room.ini text.
    if (data[0] % 2 == 0)
    {
        vorn::fuzz::ReadSavedPuzzle(loaded, data + 1, size - 1, PRun);
        return 0;
    }
    vorn::fuzz::InitFreshPuzzle<FuzzJiggleTrunk>(
        kFolder, data + 1, size - 1,
        [](const CJiggleTrunk& trunk)
        {
            // Every key that Init parsed into either list must be finite.
            for (const std::vector<float>* keys : {&trunk.GetTimes1(), &trunk.GetTimes2()})
                for (const float key : *keys)
                    if (!std::isfinite(key))
                        __builtin_trap();
        },
        PRun);
    return 0;
}
