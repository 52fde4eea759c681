// The saved forms of the room show effect "AlphaFade" and the pick animations
// "FadeZoom" and "PickISPY" from untrusted bytes (saved games come from
// outside). The first byte chooses the class, whether it is read directly or by
// name through its family, and whether an object is held before the read; the
// rest is an archive tree. Only the archive's exception may leave the reader, a
// failed direct read changes nothing, whatever was read ends in bounded time,
// and it is saved the same way again after being read back.
#include "fuzz/SavedObjectFuzz.h"

#include "engine/core/CoreClasses.h"
#include "engine/core/serialize/aSerializeException.h"
#include "engine/core/serialize/aSerializeUnit.h"
#include "quest/objects/CItemPickFadeZoom.h"
#include "quest/script/QuestClasses.h"
#include "quest/world/CRoomManager.h"
#include "quest/world/CRoomShowAnimFade.h"

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

using vorn::aSerialize::aSerializeException;
using vorn::aSerialize::aSerializeUnit;

namespace
{

// The room "Hall", loaded, for the saved room names to find.
qe::CRoomManager& PRooms()
{
    static qe::CRoomManager* const manager = []
    {
        vorn::RegisterCoreClasses();
        qe::RegisterQuestClasses();
        return vorn::fuzz::MakeHallRooms(L"fuzzpicks", {{L"room.ini", "[Room]\nClass=RoomBase\n"}});
    }();
    return *manager;
}

void PShowEffect(aSerializeUnit& tree, const bool byName, const bool held)
{
    std::shared_ptr<qe::CRoomShowAnimBase> effect;
    if (held)
    {
        auto fade = std::make_shared<qe::CRoomShowAnimFade>();
        fade->StartShow(PRooms().GetRoom("Hall", false), nullptr);
        effect = fade;
    }
    else if (!byName)
        effect = std::make_shared<qe::CRoomShowAnimFade>();
    if (!vorn::fuzz::ReadSavedObject(tree, effect, byName) || !effect)
        return;
    const auto* const fade = dynamic_cast<const qe::CRoomShowAnimFade*>(effect.get());
    if (fade != nullptr && (fade->GetPhase() < 0 || fade->GetPhase() > 3 || !std::isfinite(fade->GetStartAlpha()) ||
                            !(fade->GetProgress() >= 0.0f && fade->GetProgress() <= 1.0f)))
        __builtin_trap();
    vorn::fuzz::CheckSavedRoundTrip(effect);
    // A fade under way ends within its third of a second.
    const bool running = fade != nullptr && (fade->GetPhase() == 1 || fade->GetPhase() == 2);
    for (int step = 0; step < 8; ++step)
    {
        effect->Update(0.05f);
        effect->Render();
    }
    if (running && !effect->IsFinished())
        __builtin_trap();
}

void PPickAnim(aSerializeUnit& tree, const std::string& name, const bool byName, const bool held)
{
    std::shared_ptr<qe::CItemPickAnimBase> pick;
    if (held || !byName)
        pick = qe::CItemPickAnimBase::Create(name, nullptr, 0, nullptr, PRooms().GetRoom("Hall", false), "box");
    if (!vorn::fuzz::ReadSavedObject(tree, pick, byName) || !pick)
        return;
    if (const auto* const fade = dynamic_cast<const qe::CItemPickFadeZoomBase*>(pick.get()))
        if (!(fade->GetProgress() >= 0.0f && fade->GetProgress() <= 1.0f) ||
            !std::isfinite(fade->GetStartZoom().x) || !std::isfinite(fade->GetStartZoom().y))
            __builtin_trap();
    vorn::fuzz::CheckSavedRoundTrip(pick);
    // Every pick ends within its 1.25 seconds.
    for (int step = 0; step < 6; ++step)
    {
        pick->Update(0.25f);
        pick->Render();
    }
    if (!pick->IsFinished())
        __builtin_trap();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    PRooms();
    aSerializeUnit tree;
    if (!vorn::fuzz::ReadFlaggedInputTree(data, size, (1u << 18), tree))
        return 0;
    const bool byName = (data[0] & 4) != 0;
    const bool held = (data[0] & 8) != 0;
    switch (data[0] & 3)
    {
    case 0:
        PShowEffect(tree, byName, held);
        break;
    case 1:
        PPickAnim(tree, "FadeZoom", byName, held);
        break;
    default:
        PPickAnim(tree, "PickISPY", byName, held);
        break;
    }
    return 0;
}
