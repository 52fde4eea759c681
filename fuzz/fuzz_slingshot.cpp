// The slingshot from untrusted input (the run of fuzz/PuzzleFuzzRun.h): its
// saved part from archive trees and room.ini text (the room size that scales
// its aiming area) into Init; each read or made slingshot then takes a shot,
// flies it out and is left mid-pull.
#include "fuzz/PuzzleFuzzRun.h"

#include "game/minigames/CSlingshot.h"
#include "quest/objects/CLogicItemManager.h"

#include <cstddef>
#include <cstdint>
#include <limits>
#include <string>
#include <vector>

using vorn::aSerialize::aSerializeUnit;

namespace
{

class FuzzSlingshot : public CSlingshot
{
    VORN_MINIGAME_CLASS(FuzzSlingshot, "FuzzSlingshot")

public:
    FuzzSlingshot() = default;

    std::vector<uint8_t> OwnBytes()
    {
        return vorn::fuzz::WrittenTreeBytes([this](aSerializeUnit& tree) { PuzzleSerialize(tree); });
    }

protected:
    FuzzSlingshot(const FuzzSlingshot&) = default;
};

const wchar_t* const kFolder = L"fuzzsling";

FuzzSlingshot& PLoaded()
{
    const std::string objects = "[background]\nClass=rectangle\nPosition=0 0\nSize=1024 768\nClickable=0\n"
                                "[NEST]\nClass=rectangle\nPosition=600 100\nSize=100 60\n"
                                "[SIGHT]\nClass=rectangle\nPosition=490 200\nSize=20 20\n"
                                "[SLINGSHOT]\nClass=rectangle\nPosition=400 500\nSize=200 200\n"
                                "[SLINGSHOT_LEFT]\nClass=rectangle\nPosition=420 560\nSize=60 10\n"
                                "[SLINGSHOT_RIGHT]\nClass=rectangle\nPosition=520 560\nSize=60 10\n"
                                "[SLINGSHOT_CENTER]\nClass=rectangle\nPosition=480 585\nSize=40 20\n"
                                "[SLINGSHOT_STONE]\nClass=rectangle\nPosition=490 580\nSize=20 20\n"
                                "[N_KUSTI_PERED]\nClass=rectangle\nPosition=0 700\nSize=1024 68\n";
    return vorn::fuzz::LoadedPuzzleRoom<FuzzSlingshot>(kFolder, "RoomSize=1024 768\n", objects);
}

// A shot pulled toward the nest and flown out in odd steps, then a pull left
// under way; the slingshot must come to rest and never shoot twice at once.
void PShoot(CSlingshot& sling)
{
    sling.Start();
    qe::CLogicItem* const stone = sling.GetItemManager()->GetItem("SLINGSHOT_STONE", false);
    if (stone == nullptr)
        __builtin_trap();
    sling.OnMousePressOnItem(stone, vorn::Point(500, 590), 0);
    sling.OnMouseUpdate(vorn::Point(360, 606));
    sling.OnMouseRelease(vorn::Point(360, 606), 0);
    for (int step = 0; step < 400 && sling.GetShooting() != CSlingshot::SHOOT_None; ++step)
        sling.Update(0.037f);
    // A room of huge sizes flies a long way: the longest frame ends any flight
    // but one that needs longer still (a path of some 1e38 pixels), which is
    // stopped.
    sling.Update(std::numeric_limits<float>::max());
    if (sling.GetShooting() != CSlingshot::SHOOT_None)
    {
        const double needs = double(sling.GetPathLength()) / double(sling.GetFlightSpeed());
        if (needs < double(std::numeric_limits<float>::max()))
            __builtin_trap();
        sling.Stop();
    }
    sling.Start();
    sling.OnMousePressOnItem(stone, vorn::Point(500, 590), 0);
    sling.OnMouseUpdate(vorn::Point(450, 600));
    sling.Render();
    sling.Stop();
    if (sling.IsActive() || sling.IsAiming())
        __builtin_trap();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size == 0 || size > (1u << 18))
        return 0;
    FuzzSlingshot& loaded = PLoaded();
    if (data[0] % 2 == 0)
    {
        vorn::fuzz::ReadSavedPuzzle(loaded, data + 1, size - 1,
                                    [](CSlingshot& sling)
                                    {
                                        // A read slingshot rests.
                                        if (sling.IsAiming() || sling.GetShooting() != CSlingshot::SHOOT_None)
                                            __builtin_trap();
                                        PShoot(sling);
                                    });
        return 0;
    }
    vorn::fuzz::InitFreshPuzzle<FuzzSlingshot>(
        kFolder, data + 1, size - 1,
        [](const CSlingshot& sling)
        {
            const vorn::Rect& aim = sling.GetAimArea();
            if (aim.w > 0xFFFF || aim.h > 0xFFFF)
                __builtin_trap();
        },
        PShoot);
    return 0;
}
