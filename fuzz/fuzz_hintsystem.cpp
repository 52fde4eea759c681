// A chapter's hint system from untrusted bytes: the input is cut at the first
// four lines "#--" into "_rooms.list", "Map.ini", "Items.ini", "Arrows.ini"
// and a saved hint part (an archive tree). A request is made from every room,
// then every record gets the progress events and "Cheat"; requests answer a
// known code with finite arrows, states stay 0 to 3, and the states survive a
// save. The saved part is then read over them.
#include "engine/core/fs/aFSCore.h"
#include "engine/core/fs/aFileSystem.h"
#include "engine/core/serialize/aSerializeException.h"
#include "engine/core/serialize/aSerializeUnit.h"
#include "fuzz/ArchiveTreeFuzz.h"
#include "fuzz/InputParts.h"
#include "game/app/CHintSystem.h"
#include "tests/support/ClassesUpToGame.h"

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <vector>

using vorn::aFileSystem::aPath;
using vorn::aSerialize::aSerializeException;
using vorn::aSerialize::aSerializeUnit;

namespace
{

// Enough rooms and records to reach every path; the files may name many more.
const size_t kMaxRequests = 64;
const size_t kMaxRecords = 256;

void Setup()
{
    static const bool done = []
    {
        vorn::test::RegisterClassesUpToGame();
        (new vorn::aFileSystem::aFSCore())->RegisterPlugins();
        vorn::aFileSystem::CreateFolder(aPath(L"temp:HintSystemFuzz\\Hints"));
        return true;
    }();
    (void)done;
}

// Items whose name hashes to a multiple of 3 are hidden; the others get a
// rectangle from their name, now and then one that covers the screen.
bool Visible(const std::string& item, vorn::RectF& rect)
{
    const size_t hash = std::hash<std::string>()(item);
    if (hash % 3 == 0)
        return false;
    if (hash % 7 == 0)
        rect = vorn::RectF(-1e30f, -1e30f, 3e30f, 3e30f);
    else
        rect = vorn::RectF(float(hash % 1024), float((hash >> 10) % 768), float((hash >> 20) % 300),
                           float((hash >> 30) % 300));
    return true;
}

std::map<std::string, int32_t> States(const CHintSystem& hints)
{
    std::map<std::string, int32_t> states;
    for (const auto& entry : hints.GetHintItems().GetItems())
        states[entry.first] = entry.second.state;
    return states;
}

void CheckArrows(const CHintSystem& hints)
{
    for (const HintArrow& arrow : hints.GetArrows())
        if (!std::isfinite(arrow.rotation) || std::isnan(arrow.position.x) || std::isnan(arrow.position.y))
            __builtin_trap();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    Setup();
    if (size > (1u << 20))
        return 0;
    const std::vector<std::string> parts = vorn::fuzz::WriteInputFiles(
        data, size, "\n#--\n",
        {L"temp:HintSystemFuzz\\_rooms.list", L"temp:HintSystemFuzz\\Hints\\Map.ini",
         L"temp:HintSystemFuzz\\Hints\\Items.ini", L"temp:HintSystemFuzz\\Hints\\Arrows.ini"},
        1);

    CHintSystem hints;
    hints.Load(aPath(L"temp:HintSystemFuzz"));

    size_t requests = 0;
    for (const std::string& room : hints.GetRoomList().GetRooms())
    {
        if (requests++ == kMaxRequests)
            break;
        std::string name;
        const int32_t code = hints.ShowHint(room, Visible, name);
        if (code != CHintSystem::RESULT_NONE && code != CHintSystem::RESULT_ARROW &&
            code != CHintSystem::RESULT_IN_ROOM)
            __builtin_trap();
        if (code != CHintSystem::RESULT_IN_ROOM && !name.empty())
            __builtin_trap();
        CheckArrows(hints);
    }
    // Past an arrow's whole life: every arrow is gone.
    for (float spent = 0.0f; spent <= HintArrow::kLifeTime; spent += 0.5f)
        hints.UpdateArrows(0.5f);
    if (!hints.GetArrows().empty())
        __builtin_trap();

    // The records' own names, layers, places and store texts as events, then "Cheat".
    std::vector<const HintItem*> records;
    for (const auto& entry : hints.GetHintItems().GetItems())
        if (records.size() < kMaxRecords)
            records.push_back(&entry.second);
    for (const HintItem* record : records)
    {
        const std::string room = record->locations.empty() ? std::string() : record->locations[0];
        hints.MarkItemTaken(record->layer.empty() ? record->name : record->layer, room);
        hints.OnClickItem(record->name, room);
        for (const HintItem* depend : record->depends)
            hints.OnUseItem(depend->name, record->name, room);
        hints.OnStoreEvent(record->cstore);
    }
    for (const HintItem* record : records)
        hints.Cheat(record->name);
    for (const auto& state : States(hints))
        if (state.second < HintItem::STATE_OPEN || state.second > HintItem::STATE_DONE)
            __builtin_trap();

    // A save of the states reads back the same.
    aSerializeUnit saved(aSerializeUnit::ModeWrite);
    hints.Serialize(saved);
    saved.Finish();
    saved.Rewind();
    CHintSystem restored;
    restored.Serialize(saved);
    saved.Finish();
    if (States(restored) != States(hints))
        __builtin_trap();

    // An arbitrary saved part: read whole, or refused leaving the states as they were.
    aSerializeUnit tree(aSerializeUnit::ModeWrite);
    if (vorn::fuzz::ReadArchiveTree(reinterpret_cast<const uint8_t*>(parts[4].data()), parts[4].size(), tree))
    {
        tree.Rewind();
        const auto before = States(hints);
        try
        {
            hints.Serialize(tree);
        }
        catch (const aSerializeException&)
        {
            if (States(hints) != before)
                __builtin_trap();
        }
        tree.Abort();
    }
    return 0;
}
