// A chapter's hint files from untrusted bytes: the input is cut at the first
// three lines "#--" into "_rooms.list", "Map.ini", "Items.ini" and
// "Arrows.ini". Whatever is read only names listed rooms, points at its own
// records and holds finite arrow numbers; a copy of the records is whole. The
// arrows' copies find their own entries once the original has read the files
// again, and a second reading into the same objects answers as the first.
#include "engine/core/fs/aFSCore.h"
#include "engine/core/fs/aFileSystem.h"
#include "fuzz/InputParts.h"
#include "game/app/CHintArrowData.h"
#include "game/app/CHintItems.h"
#include "game/app/CHintMap.h"
#include "game/app/HintRoomList.h"
#include "tests/support/ClassesUpToGame.h"

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

using vorn::aFileSystem::aPath;

namespace
{

void Setup()
{
    static const bool done = []
    {
        vorn::test::RegisterClassesUpToGame();
        (new vorn::aFileSystem::aFSCore())->RegisterPlugins();
        vorn::aFileSystem::CreateFolder(aPath(L"temp:HintFuzz\\Hints"));
        return true;
    }();
    (void)done;
}

bool IsOwnRecord(const CHintItems& items, const HintItem* item)
{
    const auto found = items.GetItems().find(item->name);
    return found != items.GetItems().end() && &found->second == item;
}

void CheckRecords(const CHintItems& items, const HintRoomList& rooms)
{
    for (const auto& entry : items.GetItems())
    {
        const HintItem& item = entry.second;
        if (item.name != entry.first || item.state != HintItem::STATE_OPEN)
            __builtin_trap();
        for (const std::string& room : item.locations)
            if (!rooms.Contains(room))
                __builtin_trap();
        for (const HintItem* depend : item.depends)
            if (!IsOwnRecord(items, depend))
                __builtin_trap();
    }
}

// Every entry is found where it stands, by its own room and port.
void CheckArrows(const CHintArrowData& arrows, const HintRoomList& rooms)
{
    for (const auto& room : arrows.GetRooms())
    {
        if (!rooms.Contains(room.first))
            __builtin_trap();
        for (const ArrowData& entry : room.second)
            if (arrows.Find(room.first, entry.port) != &entry || !std::isfinite(entry.angle) ||
                !std::isfinite(entry.offset.x) || !std::isfinite(entry.offset.y))
                __builtin_trap();
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    Setup();
    if (size > (1u << 20))
        return 0;
    vorn::fuzz::WriteInputFiles(data, size, "\n#--\n",
                                {L"temp:HintFuzz\\_rooms.list", L"temp:HintFuzz\\Hints\\Map.ini",
                                 L"temp:HintFuzz\\Hints\\Items.ini", L"temp:HintFuzz\\Hints\\Arrows.ini"});

    HintRoomList rooms;
    CHintMap map;
    CHintItems items;
    CHintArrowData arrows;
    const aPath hints(L"temp:HintFuzz\\Hints");
    rooms.Load(aPath(L"temp:HintFuzz"));
    map.Load(hints, rooms);
    items.Load(hints, rooms);
    arrows.Load(hints, rooms);

    for (const Location& location : map.GetLocations())
    {
        if (!rooms.Contains(location.name) || map.GetLocation(location.name) != &location ||
            location.GetWeight() == 0)
            __builtin_trap();
        for (const auto& port : location.ports)
            if (!rooms.Contains(port.first) ||
                location.GetMovePort(port.first).size() != port.second.size() ||
                location.HasNoMovePort(port.first) != port.second.empty())
                __builtin_trap();
    }

    CheckRecords(items, rooms);
    const CHintItems copy(items);
    CheckRecords(copy, rooms);

    CheckArrows(arrows, rooms);
    const CHintArrowData copied(arrows);
    CHintArrowData assigned;
    assigned = arrows;
    CHintArrowData& self = assigned;
    assigned = self;

    // Read again over what the first reading left: the same answers.
    const std::vector<Location> locations = map.GetLocations();
    const size_t records = items.GetItems().size();
    map.Load(hints, rooms);
    items.Load(hints, rooms);
    arrows.Load(hints, rooms);
    if (map.GetLocations().size() != locations.size() || items.GetItems().size() != records)
        __builtin_trap();
    for (const Location& location : locations)
        if (map.GetLocation(location.name) == nullptr)
            __builtin_trap();
    for (const CHintArrowData* data : {static_cast<const CHintArrowData*>(&arrows), &copied,
                                       static_cast<const CHintArrowData*>(&assigned)})
    {
        CheckArrows(*data, rooms);
        if (data->GetRooms().size() != arrows.GetRooms().size())
            __builtin_trap();
    }
    return 0;
}
