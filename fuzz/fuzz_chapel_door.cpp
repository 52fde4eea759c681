// The chapel door from untrusted bytes. Input byte 0 chooses:
// - even: the rest is an archive tree read as the door's saved part (saved
//   games come from outside). Only the archive's exception may leave the
//   reader; a refused read leaves the door's own fields as they were; a read
//   door holds a usable puzzle (each pin of its own colour in one slot of its ring, angles within
//   a turn, finite numbers), takes input and frames without fault, and saves
//   the same bytes again once read back from its own saved form;
// - odd: the rest is room.ini text after "[Room]" (its own [Main] or any other
//   section) given to a new door's Init: the door it makes saves a part that
//   reads back, and plays a few frames, presses and clicks.
#include "fuzz/ArchiveTreeFuzz.h"

#include "engine/core/CoreClasses.h"
#include "engine/core/fs/aFSCore.h"
#include "engine/core/fs/aFileSystem.h"
#include "engine/core/fs/aOptionsFile.h"
#include "engine/core/serialize/aSerializeException.h"
#include "engine/core/serialize/aSerializeUnit.h"
#include "game/app/GameClasses.h"
#include "game/minigames/CChapelDoorMG.h"
#include "quest/objects/CLogicItemManager.h"
#include "quest/script/QuestClasses.h"
#include "quest/world/CRoomManager.h"
#include "tests/game/minigames/ChapelDoorRoom.h"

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

const wchar_t* const kRoomDir = L"gamedata:_Locations\\Manor\\Hall";

class FuzzChapelMG : public CChapelDoorMG
{
    VORN_MINIGAME_CLASS(FuzzChapelMG, "FuzzChapelMG")

public:
    FuzzChapelMG() = default;

    std::vector<uint8_t> OwnBytes()
    {
        return vorn::fuzz::WrittenTreeBytes([this](aSerializeUnit& tree) { PuzzleSerialize(tree); });
    }
    std::vector<uint8_t> Saved()
    {
        return vorn::fuzz::WrittenTreeBytes([this](aSerializeUnit& tree) { Serialize(tree, 0); });
    }
    // Its own saved part read back into it.
    void ReadOwn(const std::vector<uint8_t>& bytes)
    {
        aSerializeUnit tree;
        if (!vorn::fuzz::ReadArchiveTree(bytes.data(), bytes.size(), tree))
            __builtin_trap();
        tree.Rewind();
        PuzzleSerialize(tree);
        tree.Finish();
    }

protected:
    FuzzChapelMG(const FuzzChapelMG&) = default;
};

bool PFinite(const std::vector<float>& values)
{
    for (const float value : values)
        if (!std::isfinite(value))
            return false;
    return true;
}

// What a read may leave behind.
bool PUsable(const CChapelDoorMG& door)
{
    const auto& pins = door.GetPins();
    const auto& rings = door.GetRings();
    if (pins.size() != 16 || rings.size() != 3 || door.GetLocks().size() != 3 || door.GetGears().size() != 5)
        return false;
    std::vector<int> seen(16, 0);
    for (size_t k = 0; k < rings.size(); ++k)
    {
        const auto& ring = rings[k];
        if (ring.slotCount != (k == 2 ? 6 : 5) || ring.slots.size() != size_t(ring.slotCount) ||
            !(ring.angle >= 0.0f && ring.angle <= 360.0f) ||
            !PFinite({ring.centreX, ring.centreY, ring.referenceX, ring.referenceY, ring.gemRadius,
                      ring.shadowRadius}))
            return false;
        for (const int32_t pin : ring.slots)
            if (pin < 0 || pin > 15 || ++seen[size_t(pin)] > 1 || pins[size_t(pin)].ring != int32_t(k))
                return false;
    }
    // Each pin keeps the colour Init gave its index.
    for (size_t j = 0; j < pins.size(); ++j)
        if (pins[j].colour != (j == 15 ? 3 : int32_t(j / 5)))
            return false;
    for (const auto& lock : door.GetLocks())
        if (!PFinite({lock.openTime, lock.shakeTime, lock.barTime}))
            return false;
    for (const auto& gear : door.GetGears())
        if (!PFinite({gear.angle}) || gear.direction < -1 || gear.direction > 1)
            return false;
    const int32_t state = door.GetPuzzleState();
    // A read finishes snaps, lock openings and shakes; passing lasts only
    // while a click is handled.
    if (state < 0 || state > 2 || door.GetWinState() < 0 || door.GetWinState() > 2)
        return false;
    if (state == 1 && door.GetSelectedRing() < 0)
        return false;
    return PFinite({door.GetSnapSpeed(), door.GetCurrentSpeed(), door.GetSnapDelta(), door.GetShownAngle(),
                    door.GetPressPoint().x, door.GetPressPoint().y, door.GetPressAngle(), door.GetDragAngle(),
                    door.GetLastDragAngle()});
}

// A few frames of play: a ring pressed, dragged and let go, a gem clicked.
void PPlay(FuzzChapelMG& door)
{
    qe::CLogicItemManager& items = *door.GetItemManager();
    door.Start();
    door.Update(0.05f);
    door.OnMousePressOnItem(items.GetItem("C2", false), vorn::Point{500, 300}, 0);
    door.OnMouseUpdate(vorn::Point{600, 100});
    door.Update(0.05f);
    door.OnMouseRelease(vorn::Point{600, 100}, 0);
    for (int frame = 0; frame < 4; ++frame)
        door.Update(0.25f);
    for (const char* gem : {"GEM10", "GEM27", "GEM314"})
        door.OnMouseClickOnItem(items.GetItem(gem, false), vorn::Point{0, 0}, 0);
    door.Update(0.5f);
    door.OnExit();
}

void PWrite(const std::wstring& name, const std::string& text)
{
    vorn::aFileSystem::SaveFile(aPath(std::wstring(kRoomDir) + L"\\" + name), text.data(),
                                static_cast<uint32_t>(text.size()));
}

void PStart()
{
    static bool started = false;
    if (started)
        return;
    started = true;
    vorn::RegisterCoreClasses();
    qe::RegisterQuestClasses();
    RegisterGameClasses();
    FuzzChapelMG::RegisterInFactory();
    auto* const core = new vorn::aFileSystem::aFSCore();
    core->RegisterPlugins();
    vorn::aFileSystem::CreateFolder(aPath(L"temp:fuzzchapel\\_Locations\\Manor\\Hall"));
    core->SetAssign(L"gamedata", aPath(L"temp:fuzzchapel"));
    PWrite(L"room.ini", "[Room]\nClass=FuzzChapelMG\nRoomSize=1024 768\n");
    PWrite(L"objects.ini", game::test::kChapelObjects);
}

// The door "Hall" loaded by the room manager.
FuzzChapelMG& PDoor()
{
    static FuzzChapelMG* const door = []
    {
        PStart();
        auto* const rooms = new qe::CRoomManager();
        rooms->SetChapter(aPath(L"gamedata:_Chapters\\One"), nullptr, nullptr, nullptr,
                          vorn::Rect(0, 0, 1024, 768));
        rooms->AddTaskToLoadRoom("Hall", true);
        rooms->StartPendingRooms();
        auto* const made = dynamic_cast<FuzzChapelMG*>(rooms->GetRoom("Hall", false).get());
        if (made == nullptr || made->IsInert())
            __builtin_trap();
        return made;
    }();
    return *door;
}

void PFuzzSave(const uint8_t* data, const size_t size)
{
    FuzzChapelMG& door = PDoor();
    aSerializeUnit tree;
    if (!vorn::fuzz::ReadArchiveTree(data, size, tree))
        return;
    tree.Rewind();
    const std::vector<uint8_t> before = door.OwnBytes();
    try
    {
        door.Serialize(tree, 0);
        tree.Finish();
    }
    catch (const aSerializeException&)
    {
        tree.Abort();
        if (door.OwnBytes() != before)
            __builtin_trap();
        return;
    }
    if (!PUsable(door))
        __builtin_trap();
    const std::vector<uint8_t> own = door.OwnBytes();
    door.ReadOwn(own);
    if (door.OwnBytes() != own)
        __builtin_trap();
    PPlay(door);
    if (!PUsable(door))
        __builtin_trap();
}

void PFuzzIni(const uint8_t* data, const size_t size)
{
    PStart();
    const std::string keys(reinterpret_cast<const char*>(data), size);
    vorn::aFileSystem::aOptionsFile ini;
    ini.Parse("[Room]\nClass=FuzzChapelMG\nRoomSize=1024 768\n" + keys);
    const auto door = std::make_unique<FuzzChapelMG>();
    door->AddResourcesToLoadTask("Hall", aPath(kRoomDir), aPath(L"gamedata:_Chapters\\One"), nullptr, nullptr,
                                 nullptr);
    door->Init(ini, vorn::Rect(0, 0, 1024, 768));
    if (door->IsInert())
        return;
    const std::vector<uint8_t> own = door->OwnBytes();
    door->ReadOwn(own);
    if (door->OwnBytes() != own || !PUsable(*door))
        __builtin_trap();
    PPlay(*door);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size == 0 || size > (1u << 18))
        return 0;
    if (data[0] % 2 == 0)
        PFuzzSave(data + 1, size - 1);
    else
        PFuzzIni(data + 1, size - 1);
    return 0;
}
