// A whole saved game from untrusted bytes, played in the game's classes: the
// game's engine, chapter, rooms, inventory and show effects, whose own parts of
// the save (effects, watches, hints, stars) the tree reaches too.
#include "fuzz/SaveGameFuzzRun.h"
#include "game/app/CGameEngine.h"
#include "game/app/GameClasses.h"

namespace
{

vorn::fuzz::SaveGameRig& PRig()
{
    vorn::fuzz::VizFuzzRig::Get();
    RegisterGameClasses();
    static vorn::fuzz::SaveGameRig rig(
        {L"fuzzgamesave",
         "[Inventory]\nClass=GameInventory\n[Room]\nRoomShowEffect=RoomShow\n"
         "CloseupShowEffect=CloseupEffect\n[Chapter]\nPickISpyEffect=FadeZoom\n"
         "PickToInventoryEffect=FadeZoom\n",
         "GameRoom", "GameChapter"});
    return rig;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static vorn::fuzz::SaveGameRig& rig = PRig();
    return rig.Run<CGameEngine>(data, size);
}
