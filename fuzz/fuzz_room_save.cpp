// A room's saved section from an untrusted archive tree (saved games come from
// outside), read into a room made from a small folder this target writes. Only
// the archive's exception may leave the read; a refused section leaves the room
// exactly as it was after Init; a section that was read holds only values the
// room can carry on from, is written the same way by a room that read it back,
// and the room updates, draws, leaves and enters.
#include "engine/core/fs/aFSCore.h"
#include "engine/core/fs/aFileSystem.h"
#include "engine/core/fs/aOptionsFile.h"
#include "engine/core/serialize/aSerializeException.h"
#include "engine/core/serialize/aSerializeUnit.h"
#include "fuzz/ArchiveTreeFuzz.h"
#include "fuzz/VizFuzzRig.h"
#include "quest/objects/CLogicItem.h"
#include "quest/objects/CLogicItemManager.h"
#include "quest/world/CRoomBase.h"
#include "quest/world/CRoomResourcesMap.h"

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

using vorn::aFileSystem::aPath;
using vorn::aSerialize::aSerializeException;
using vorn::aSerialize::aSerializeUnit;

namespace
{

void PSave(const std::wstring& file, const std::string& text)
{
    vorn::aFileSystem::SaveFile(aPath(file), text.data(), static_cast<uint32_t>(text.size()));
}

// The room "Hall" of category "Manor": four items over a background, and a
// script that saves one value.
struct Rig
{
    Rig()
    {
        vorn::fuzz::VizFuzzRig::Get();
        if (!core.RegisterPlugins())
            __builtin_trap();
        const std::wstring root = L"temp:fuzzroomsave\\";
        const std::wstring room = root + L"_Locations\\Manor\\Hall";
        vorn::aFileSystem::CreateFolder(aPath(room));
        vorn::aFileSystem::CreateFolder(aPath(root + L"_Chapters\\One"));
        PSave(room + L"\\room.ini", "[Room]\nClass=RoomBase\n");
        PSave(room + L"\\objects.ini", "[background]\nClass=rectangle\nPosition=0 0\nSize=400 300\nClickable=0\n"
                                       "[coin]\nClass=rectangle\nPosition=10 10\nSize=20 20\n"
                                       "[key]\nClass=rectangle\nPosition=50 10\nSize=20 20\n"
                                       "[lamp]\nClass=rectangle\nPosition=100 10\nSize=20 20\n"
                                       "[vase]\nClass=rectangle\nPosition=150 10\nSize=20 20\n");
        PSave(room + L"\\items.ini", "[coin]\nIsISpyItem=1\n[key]\nIsISpyItem=1\n[vase]\nIsISpyItem=1\nVisible=0\n");
        PSave(root + L"_Chapters\\One\\Hall.lua",
              "counter = 0\nfunction OnSerialize(s) counter = s:Serialize(counter) end\n");
        core.SetAssign(L"gamedata", aPath(L"temp:fuzzroomsave"));
        rooms.ReadDiskRoomsMap();
    }

    static Rig& Get()
    {
        static Rig rig;
        return rig;
    }

    std::unique_ptr<qe::CRoomBase> MakeRoom()
    {
        auto room = std::make_unique<qe::CRoomBase>();
        room->AddResourcesToLoadTask("Hall", aPath(L"gamedata:_Locations\\Manor\\Hall"),
                                     aPath(L"gamedata:_Chapters\\One"), nullptr, nullptr, nullptr);
        vorn::fuzz::VizFuzzRig::Get().resources.LoadTasks(vorn::LOAD_MODE_AT_ONCE);
        vorn::aFileSystem::aOptionsFile ini;
        ini.Parse("[Room]\n");
        room->Init(ini, vorn::Rect(0, 0, 400, 300));
        return room;
    }

    vorn::aFileSystem::aFSCore core;
    qe::CRoomResourcesMap rooms;
};

// What a refused read must leave as it was. Clones the failed read made stay in
// the item manager, undrawn: it has no way yet to drop an item.
std::vector<std::string> PShape(qe::CRoomBase& room)
{
    std::vector<std::string> shape{std::to_string(room.GetState()), std::to_string(room.GetEntryCounter()),
                                   std::to_string(room.IsScenePaused()), std::to_string(room.IsUserControlEnabled()),
                                   std::to_string(room.GetPosition().x), std::to_string(room.GetPosition().y),
                                   std::to_string(room.GetZoom().x), std::to_string(room.GetZoom().y),
                                   std::to_string(room.GetAlpha())};
    for (const qe::CLogicItem* const item : room.GetItemManager()->GetDrawList())
        shape.push_back(item->GetName() + (item->IsVisible() ? "+" : "-"));
    return shape;
}

std::vector<uint8_t> PWritten(qe::CRoomBase& room)
{
    return vorn::fuzz::WrittenTreeBytes([&room](aSerializeUnit& unit) { room.Serialize(unit, 0); });
}

void PExercise(qe::CRoomBase& room)
{
    room.OnEntry();
    room.Update(1.0f / 30.0f);
    room.HitTest(vorn::Point(15, 15));
    vorn::fuzz::VizFuzzRig& viz = vorn::fuzz::VizFuzzRig::Get();
    if (viz.server->beginScene())
    {
        room.Render();
        viz.server->endScene();
    }
    room.OnExit();
    viz.machine->ClearCalls();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    Rig& rig = Rig::Get();
    aSerializeUnit tree;
    if (!vorn::fuzz::ReadInputTree(data, size, (1u << 16), tree))
        return 0;

    std::unique_ptr<qe::CRoomBase> room = rig.MakeRoom();
    const std::vector<std::string> initial = PShape(*room);
    try
    {
        room->Serialize(tree, 0);
    }
    catch (const aSerializeException&)
    {
        tree.Abort();
        if (PShape(*room) != initial || room->GetState() != qe::CRoomBase::ROOM_Loaded)
            __builtin_trap();
        PExercise(*room);
        return 0;
    }
    // Bytes left over are the caller's to refuse (the room manager puts the
    // room back then); what the room took must still hold.
    try
    {
        tree.Finish();
    }
    catch (const aSerializeException&)
    {
        tree.Abort();
    }
    const int32_t state = room->GetState();
    const float values[] = {room->GetPosition().x, room->GetPosition().y, room->GetZoom().x, room->GetZoom().y,
                            room->GetAlpha()};
    if (state != qe::CRoomBase::ROOM_Loaded && state != qe::CRoomBase::ROOM_Entered)
        __builtin_trap();
    for (const float value : values)
        if (!std::isfinite(value))
            __builtin_trap();

    const std::vector<uint8_t> first = PWritten(*room);
    std::vector<uint8_t> copy = first;
    aSerializeUnit section;
    if (!vorn::fuzz::ReadArchiveTree(copy.data(), copy.size(), section))
        __builtin_trap();
    section.Rewind();
    std::unique_ptr<qe::CRoomBase> back = rig.MakeRoom();
    back->Serialize(section, 0);
    section.Finish();
    if (PWritten(*back) != first)
        __builtin_trap();
    if (state == qe::CRoomBase::ROOM_Entered)
        room->OnExit();
    PExercise(*room);
    return 0;
}
