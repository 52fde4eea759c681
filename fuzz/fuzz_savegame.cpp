// A whole saved game from untrusted bytes, played in the quest engine's own
// classes (see SaveGameFuzzRun.h).
#include "fuzz/SaveGameFuzzRun.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static vorn::fuzz::SaveGameRig rig(
        {L"fuzzsavegame",
         "[Inventory]\nClass=Inventory\n[Room]\nRoomShowEffect=AlphaFade\n"
         "CloseupShowEffect=AlphaFade\n[Chapter]\nPickISpyEffect=FadeZoom\n"
         "PickToInventoryEffect=FadeZoom\n",
         "RoomBase", "ChapterBase"});
    return rig.Run<qe::CQuestEngine>(data, size);
}
