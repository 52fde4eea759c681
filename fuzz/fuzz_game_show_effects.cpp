// The saved forms of the game's show effects "CloseupEffect" and "RoomShow"
// and the game room's own section from untrusted bytes (saved games come from
// outside). The first byte chooses what is read, whether an effect is read
// directly or by name and whether one is held before the read; the rest is an
// archive tree. Only the archive's exception may leave the reader, a failed
// direct read of an effect changes nothing, a read effect saves the same bytes
// again and ends within its time, and a read room holds no particle controls.
#include "fuzz/SavedObjectFuzz.h"

#include "engine/core/CoreClasses.h"
#include "engine/core/serialize/aSerializeException.h"
#include "engine/core/serialize/aSerializeUnit.h"
#include "game/app/CCloseupEffect.h"
#include "game/app/CGameRoom.h"
#include "game/app/CRoomShow.h"
#include "game/app/GameClasses.h"
#include "quest/script/QuestClasses.h"
#include "quest/world/CRoomManager.h"

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

using vorn::aSerialize::aSerializeException;
using vorn::aSerialize::aSerializeUnit;
using Effect = qe::CRoomShowAnimBase;

namespace
{

// The game room "Hall" of 800 x 600 with two items, loaded, for saved names to find.
qe::CRoomManager& PRooms()
{
    static qe::CRoomManager* const manager = []
    {
        vorn::RegisterCoreClasses();
        qe::RegisterQuestClasses();
        RegisterGameClasses();
        return vorn::fuzz::MakeHallRooms(L"fuzzshows",
                                         {{L"room.ini", "[Room]\nClass=GameRoom\nRoomSize=800 600\n"},
                                          {L"objects.ini", "[lamp]\nClass=rectangle\nPosition=10 10\nSize=20 20\n"
                                                           "[coin]\nClass=rectangle\nPosition=40 10\nSize=20 20\n"}});
    }();
    return *manager;
}

void PEffect(aSerializeUnit& tree, const std::string& name, const bool byName, const bool held)
{
    const std::shared_ptr<qe::CRoomBase> hall = PRooms().GetRoom("Hall", false);
    std::shared_ptr<Effect> effect;
    if (held || !byName)
    {
        effect.reset(Effect::Create(name));
        if (held)
            effect->StartShow(hall, hall);
    }
    if (!vorn::fuzz::ReadSavedObject(tree, effect, byName))
        return;
    if (!effect)
        return;
    if (const auto* const closeup = dynamic_cast<const CCloseupEffect*>(effect.get()))
    {
        if (closeup->GetState() < 1 || closeup->GetState() > 4 ||
            !std::isfinite(closeup->GetSmallCentre().x) || !std::isfinite(closeup->GetFullCentre().y))
            __builtin_trap();
    }
    else if (const auto* const show = dynamic_cast<const CRoomShow*>(effect.get()))
    {
        if (show->GetPhase() < 1 || show->GetPhase() > 3 || !(show->GetProgress() >= 0.0f) ||
            !(show->GetProgress() <= 1.0f))
            __builtin_trap();
    }
    vorn::fuzz::CheckSavedRoundTrip(effect);
    // Whatever was read ends within its third of a second.
    for (int step = 0; step < 8; ++step)
    {
        effect->Update(0.05f);
        effect->Render();
    }
    if (!effect->IsFinished())
        __builtin_trap();
    // The room keeps a usable view.
    if (hall)
    {
        hall->SetZoom(vorn::aVector2(1, 1));
        hall->SetPosition(vorn::aVector2(112, 84));
        hall->SetAlpha(1);
    }
}

void PRoom(aSerializeUnit& tree)
{
    const std::shared_ptr<qe::CRoomBase> hall = PRooms().GetRoom("Hall", false);
    auto* const room = dynamic_cast<CGameRoom*>(hall.get());
    if (room == nullptr)
        __builtin_trap();
    room->AddControlForParticleSys("lamp");
    try
    {
        room->Serialize(tree, 0);
        tree.Finish();
    }
    catch (const aSerializeException&)
    {
        tree.Abort();
        return;
    }
    if (!room->GetParticleControls().empty() || !std::isfinite(room->GetCloseupOrigin().x) ||
        !std::isfinite(room->GetSolveData().rechargeTime))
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
        PEffect(tree, "CloseupEffect", byName, held);
        break;
    case 1:
        PEffect(tree, "RoomShow", byName, held);
        break;
    default:
        PRoom(tree);
        break;
    }
    return 0;
}
