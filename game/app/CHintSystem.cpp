/*
 * Loads a chapter's hint data and answers the hint button with it. Load fills the room list, then
 * the map, then the item records (which are given the map), then the arrow data, and clears the
 * once-only log lines. ShowHint searches once from the current room, ranks every reachable
 * location of each candidate record by path cost, and either names an item to highlight here or
 * queues a HintArrow at the visible way out toward the next room. UpdateArrows and RenderArrows
 * run those arrows each frame. The progress events move record states on, and Serialize saves
 * those states by name together with any states a restore could not place.
 */
#include "game/app/CHintSystem.h"

#include "engine/core/ILog.h"
#include "engine/core/TextUtils.h"
#include "engine/core/fs/aFSCore.h"
#include "engine/core/fs/aFileSystem.h"
#include "engine/core/serialize/SerializeStrings.h"
#include "engine/core/serialize/SerializeValues.h"
#include "engine/core/serialize/aSerializeException.h"
#include "engine/core/serialize/aSerializeUnit.h"
#include "engine/graphics/aGraphServer.h"
#include "engine/graphics/pictures/Sprite.h"
#include "engine/graphics/resources/aResManager.h"
#include "quest/objects/CLogicItem.h"
#include "quest/objects/CLogicItemManager.h"
#include "quest/world/CRoomBase.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <initializer_list>
#include <set>
#include <string>
#include <unordered_set>
#include <utility>
#include <vector>

using vorn::aVector2;
using vorn::aFileSystem::aPath;
using vorn::aSerialize::aSerializeUnit;

namespace
{

const float kHintPi = 3.14159265f;
const float kHintTwoPi = 6.2831855f;
// Where arrows sit above the bottom of the screen, and where a way in from
// below starts.
const float kBottomMargin = 130.0f;
const float kStartMargin = 100.0f;
// The fewest bytes a saved record takes: the size field of its name.
const uint32_t kRecordMinBytes = 2;

// The track is reset first, so calling Start again replaces the earlier keys instead of adding to
// them; each key is a time fraction of the arrow's life and a value.
void PSetArrowKeys(HintArrow::Track& track, std::initializer_list<std::pair<float, float>> keys)
{
    track = HintArrow::Track();
    track.SetDefaultMode(vorn::Math::INTERP_SMOOTH);
    for (const auto& key : keys)
        track.AddKey(key.first, key.second, vorn::Math::INTERP_SMOOTH, 0.0f);
}

// With no graphics server this gives a zero size, so arrow positions then collapse toward the
// origin.
aVector2 ScreenSize()
{
    const vorn::aGraphServer* const server = vorn::aGraphServer::GetServer();
    if (server == nullptr)
        return aVector2();
    const auto rect = server->GetScreenRect();
    return aVector2(static_cast<float>(rect.w), static_cast<float>(rect.h));
}

// This is null when there is no resource manager as well as when the sprite is missing; Render
// then draws nothing.
vorn::Sprite* CommonSprite(const char* name)
{
    vorn::aResManager* const resources = vorn::aResManager::GetInstance();
    return resources != nullptr ? resources->GetSprite(name, "_Common", true) : nullptr;
}

bool IsIn(const std::vector<std::string>& names, const std::string& name)
{
    return std::find(names.begin(), names.end(), name) != names.end();
}

bool DependsOn(const HintItem& item, const HintItem* other)
{
    return std::find(item.depends.begin(), item.depends.end(), other) != item.depends.end();
}

} // namespace

void HintArrow::Start(const aVector2& target, const aVector2& start, const bool backArrow, const float* angle,
                      const aVector2& screenSize)
{
    time = 0.0f;
    back = backArrow;
    // The arrow fades in over the first tenth of its life and out over the last tenth, and its
    // scale pulses between 1 and 1.1 four times.
    PSetArrowKeys(alpha, {{0.0f, 0.0f}, {0.1f, 1.0f}, {0.9f, 1.0f}, {1.0f, 0.0f}});
    PSetArrowKeys(scale, {{0.0f, 1.0f},
                    {0.125f, 1.1f},
                    {0.25f, 1.0f},
                    {0.375f, 1.1f},
                    {0.5f, 1.0f},
                    {0.625f, 1.1f},
                    {0.75f, 1.0f},
                    {0.875f, 1.1f},
                    {1.0f, 1.0f}});
    const aVector2 bottom(screenSize.x * 0.5f, screenSize.y - kBottomMargin);
    aVector2 tip = target;
    // The tip is held above the bottom margin, so a target lower on the screen is still pointed at
    // from the arrow row's height.
    tip.y = std::min(tip.y, screenSize.y - kBottomMargin);

    if (angle != nullptr)
        rotation = -kHintPi / 2.0f - *angle * kHintPi / 180.0f;
    else
    {
        const double dx = static_cast<double>(tip.x) - start.x;
        const double dy = static_cast<double>(tip.y) - start.y;
        const double length = std::hypot(dx, dy);
        // No direction at all (the way starts on the target) points back; the
        // quotient is held in the arccos's domain against rounding.
        const bool some = length > 0.0 && std::isfinite(length);
        // c is the angle from the x axis, in [0, pi]. When dy < 0 (the target is above the start),
        // rotation = c and degrees = c + 90 falls in (90, 270), so the arrow stays a direction
        // arrow. Otherwise rotation = 2pi - c and degrees falls in [270, 450], so it becomes a
        // back arrow. For example, dx = 100 and dy = -100 give degrees 135, while a target
        // straight below gives 360.
        const float c = some ? static_cast<float>(std::acos(std::clamp(dx / length, -1.0, 1.0))) : 0.0f;
        rotation = dy >= 0.0 || !some ? kHintTwoPi - c : c;
        const float degrees = (rotation + kHintPi / 2.0f) * 180.0f / kHintPi;
        if (!back)
            back = degrees <= 90.0f || degrees >= 270.0f;
    }
    // Back arrows sit at the bottom centre in screen coordinates; direction arrows sit on the tip
    // in room coordinates.
    position = back ? bottom : tip;
    // The bounce is always cleared first, so only back arrows get bounce keys; Render reads it
    // only for them.
    bounce = Track();
    if (back)
        PSetArrowKeys(bounce, {{0.0f, 0.0f},
                         {0.125f, 20.0f},
                         {0.25f, 0.0f},
                         {0.375f, 20.0f},
                         {0.5f, 0.0f},
                         {0.625f, 20.0f},
                         {0.75f, 0.0f},
                         {0.875f, 20.0f},
                         {1.0f, 0.0f}});
}

void HintArrow::Update(const float dt)
{
    // A step that is no number counts as none.
    if (!std::isnan(dt))
        time = std::clamp(time + dt, 0.0f, kLifeTime);
}

void HintArrow::Render(const aVector2& offset)
{
    // t runs from 0 to 1 over the life, the same range as the track keys.
    const float t = time / kLifeTime;
    const float s = scale.GetValue(t);
    // Alpha is held in [0, 1] before it becomes the colour's first component.
    const vorn::aColor colour(std::clamp(alpha.GetValue(t), 0.0f, 1.0f), 1.0f, 1.0f, 1.0f);
    const aVector2 size(s, s);
    if (back)
    {
        if (backSprite == nullptr)
            return;
        // The back sprite is centred horizontally on position, with its bottom edge at position.y
        // moved down by the bounce. offset is not added because back arrows are in screen
        // coordinates.
        const aVector2 at(position.x - backSprite->GetWidth() * s / 2.0f,
                          position.y + bounce.GetValue(t) - backSprite->GetHeight() * s);
        backSprite->Draw(&at, colour, &size);
        return;
    }
    if (dirSprite == nullptr)
        return;
    const float w = dirSprite->GetWidth();
    const float h = dirSprite->GetHeight();
    // The sprite's tip is its right-hand middle point: it lands on the target.
    const aVector2 at(position.x + offset.x - w * s, position.y + offset.y - h * s / 2.0f);
    // Rotation turns about this point, the sprite's tip, so the tip stays on the target whatever
    // the angle.
    const aVector2 centre(w, h / 2.0f);
    dirSprite->Draw(&at, colour, &size, 0, rotation, &centre);
}

CHintSystem::CHintSystem() = default;

// m_logged is not copied, so the copy reports its once-only lines afresh. The singleton base is
// default-made, not copied.
CHintSystem::CHintSystem(const CHintSystem& other)
    : qe::CLuaScriptable(other), vorn::aSingleton<CHintSystem>(), m_arrowData(other.m_arrowData),
      m_rooms(other.m_rooms), m_map(other.m_map), m_items(other.m_items), m_arrows(other.m_arrows),
      m_keptStates(other.m_keptStates)
{
}

CHintSystem::~CHintSystem() = default;

void CHintSystem::Load(const aPath& chapterFolder)
{
    // The hint files are the chapter's data: what they lead to stays inside it.
    const vorn::aFileSystem::aChapterFiles chapterFiles;
    // After each load every once-only line can be said again, and states kept from an earlier
    // restore are dropped.
    m_logged.clear();
    m_keptStates.clear();
    // A room list that is there and could not be held (past the memory account,
    // logged) leaves no hints: without it every target would lead nowhere.
    if (!m_rooms.Load(chapterFolder) && vorn::aFileSystem::FileExists(chapterFolder.Combine(L"_rooms.list")))
    {
        m_map.Clear();
        m_items.Clear();
        m_arrowData.Clear();
        return;
    }
    const aPath hints(chapterFolder.Combine(L"Hints"));
    // Only for log messages: the folder with forward slashes.
    std::string folder = vorn::WStringToString(chapterFolder.GetText(true));
    std::replace(folder.begin(), folder.end(), '\\', '/');
    // Hints are optional: a chapter without them is told once, not once a file.
    if (!vorn::aFileSystem::FolderExists(hints))
    {
        m_map.Clear();
        m_items.Clear();
        m_arrowData.Clear();
        vorn::LogLine("CHintSystem::Load(). The chapter \"" + folder +
                      "\" has no \"Hints\" folder: the hint button shows only the task list's objects and the "
                      "puzzles' instructions");
        return;
    }
    // The map needs the room list, and the items need the map, so the order of these loads
    // matters. A map that could not be read gives the items no map at all.
    const bool mapRead = m_map.Load(hints, m_rooms);
    // A room the map lacks is a dead end for the hint search: said once, at the
    // target that names it, or else at the room itself.
    std::set<std::string> namedWithoutMap;
    m_items.Load(hints, m_rooms, mapRead ? &m_map : nullptr, &namedWithoutMap);
    // Only rooms the item load did not already report are logged here, so each missing room is
    // said once.
    if (mapRead)
        for (const std::string& room : m_rooms.GetRooms())
            if (m_map.FindLocation(room) == nullptr && namedWithoutMap.count(room) == 0)
                vorn::LogLine("CHintMap::Load(). Room without map: " + room + " (listed in \"" + folder +
                              "/_rooms.list\", has no section in \"" + folder + "/Hints/Map.ini\")");
    LoadArrowData(hints);
}

bool CHintSystem::LoadArrowData(const aPath& hintsFolder)
{
    const vorn::aFileSystem::aChapterFiles chapterFiles;
    // This uses m_rooms, so Load must have read the room list first.
    return m_arrowData.Load(hintsFolder, m_rooms);
}

void CHintSystem::ReportArrowPorts(const std::string& room, const qe::CLogicItemManager& items)
{
    const auto found = m_arrowData.GetRooms().find(room);
    if (found == m_arrowData.GetRooms().end())
        return;
    // A room of many such entries says so in a bounded number of lines.
    vorn::LogLineBudget budget(vorn::LogTextToWide(m_arrowData.GetFile()));
    for (const ArrowData& entry : found->second)
    {
        // "Closeup" is the port name AddArrow gets for close-up back arrows, not a logic item, so
        // it is never reported.
        if (entry.port == "Closeup" || items.GetItem(entry.port, false) != nullptr)
            continue;
        const std::string line = "CHintSystem::LoadArrowData(). Item not find in room " + room + ": " +
                                 entry.port + ", in " + vorn::QuoteString(m_arrowData.GetFile()) +
                                 (entry.line > 0 ? " line " + std::to_string(entry.line) : std::string()) +
                                 "; its arrow is never placed";
        // The same text is never logged twice between loads, even when several rooms or calls
        // produce it.
        if (m_logged.insert(line).second)
            budget.LineW(vorn::LogTextToWide(line));
    }
}

void CHintSystem::UpdateArrows(const float dt)
{
    for (HintArrow& arrow : m_arrows)
        arrow.Update(dt);
    // Arrows are advanced before finished ones are removed, so an arrow is dropped in the same
    // frame its time reaches kLifeTime; the survivors keep their order.
    m_arrows.erase(std::remove_if(m_arrows.begin(), m_arrows.end(),
                                  [](const HintArrow& arrow) { return arrow.IsFinished(); }),
                   m_arrows.end());
}

void CHintSystem::RenderArrows(const aVector2& offset)
{
    for (HintArrow& arrow : m_arrows)
        arrow.Render(offset);
}

int32_t CHintSystem::ShowHint(qe::CRoomBase* const room, std::string& name)
{
    // name is cleared first, so a RESULT_NONE always leaves it empty.
    name.clear();
    if (room == nullptr)
        return RESULT_NONE;
    const qe::CLogicItemManager* const items = room->GetItemManager();
    const VisibleItemLookup visible = [items](const std::string& item, vorn::RectF& rect)
    {
        // Without an item manager every item counts as hidden, so only in-room results can come
        // back.
        const qe::CLogicItem* const found = items != nullptr ? items->GetItem(item, false) : nullptr;
        if (found == nullptr || !found->IsVisible())
            return false;
        rect = found->GetRect();
        return true;
    };
    return SelectLowRangeItem(room->GetName(), visible, name);
}

int32_t CHintSystem::ShowHint(const std::string& room, const VisibleItemLookup& visible, std::string& name)
{
    name.clear();
    return SelectLowRangeItem(room, visible, name);
}

int32_t CHintSystem::SelectLowRangeItem(const std::string& here, const VisibleItemLookup& visible,
                                        std::string& name)
{
    // location points into the record's locations vector, so m_items must not change while the
    // choices are in use.
    struct Choice
    {
        int32_t cost;
        HintItem* item;
        const std::string* location;
    };
    // One search serves every candidate: the paths from here are the same whatever the target.
    const CHintMap::PathTree paths = m_map.CalcPathTree(here);
    std::vector<Choice> choices;
    // Each reachable pair of candidate record and location is one choice, so a record with three
    // reachable locations adds three.
    for (HintItem* const item : m_items.GetCandidates())
        for (const std::string& location : item->locations)
        {
            // A location no way leads to is no choice: one data mistake would
            // otherwise silence the hint for every reachable target. Asked
            // without making the path: on a long way each costs its length.
            if (!paths.Reaches(location))
            {
                LogOnce("CHintSystem::SelectLowRangeItem(). Path not find : " + here + " -> " + location);
                continue;
            }
            choices.push_back(Choice{paths.CostTo(location), item, &location});
        }
    if (choices.empty())
        return RESULT_NONE;
    // The cheapest first; equal costs keep their order: record names, then the
    // record's locations. A choice whose way out is hidden now gives way to the
    // next, so one hidden door does not silence every other target.
    std::stable_sort(choices.begin(), choices.end(), [](const Choice& a, const Choice& b) { return a.cost < b.cost; });
    // A way out found hidden stays hidden for the rest of the request: asking
    // again for each target behind it cost targets times its ports. The ways
    // are room names of the hint files: keyed by a hash they cannot aim at.
    std::unordered_set<std::string, vorn::SeededHash> hiddenWays;
    for (const Choice& choice : choices)
    {
        // Only the first step counts: walking each whole way made a request
        // behind a hidden door n * n on a long row of rooms.
        const CHintMap::Path step = paths.FirstStepTo(*choice.location);
        // A choice is skipped when an earlier choice already found its first way out hidden.
        if (step.size() > 1 && hiddenWays.count(step[1]) != 0)
            continue;
        const int32_t result = PPointAt(here, *choice.item, step, visible, name);
        if (result != RESULT_NONE)
            return result;
        // Only a failure with a next room is remembered. A one-room path never fails, because
        // PPointAt always returns RESULT_IN_ROOM for it.
        if (step.size() > 1)
            hiddenWays.insert(step[1]);
    }
    // When every choice fails, the cheapest one is named in the log line.
    LogOnce("Teleport not find " + *choices.front().location + " -> " + choices.front().item->name);
    return RESULT_NONE;
}

int32_t CHintSystem::PPointAt(const std::string& here, const HintItem& item, const CHintMap::Path& path,
                              const VisibleItemLookup& visible, std::string& name)
{
    vorn::RectF rect;
    // The target is in this room: the first visible highlight layer wins, else the record's layer,
    // else its name, with no visibility check.
    if (path.size() == 1)
    {
        for (const std::string& layer : item.highlightLayers)
        {
            if (visible(layer, rect))
            {
                name = layer;
                return RESULT_IN_ROOM;
            }
        }
        name = item.layer.empty() ? item.name : item.layer;
        return RESULT_IN_ROOM;
    }

    // A path of two rooms or more starts in a room that has a location.
    const Location* const current = m_map.GetLocation(here);
    if (current == nullptr)
        return RESULT_NONE;
    const std::string& next = path[1];
    const aVector2 screen = ScreenSize();
    const aVector2 middle(screen.x / 2.0f, screen.y / 2.0f);
    // In a close-up that has no move port to the next room, the way back is a single back arrow at
    // the screen middle. Earlier arrows are cleared, and its arrow data is looked up under
    // "Closeup".
    if (current->type == Location::TYPE_CLOSE && current->HasNoMovePort(next))
    {
        ClearArrows();
        AddArrow(middle, middle, true, here, "Closeup");
        return RESULT_ARROW;
    }
    // Ports are tried in the location's order, and only the first visible one gets an arrow.
    for (const std::string& port : current->GetMovePort(next))
    {
        if (!visible(port, rect))
            continue;
        PointAtItem(here, port, rect);
        return RESULT_ARROW;
    }
    return RESULT_NONE;
}

void CHintSystem::PointAtItem(const std::string& room, const std::string& item, const vorn::RectF& rect)
{
    const aVector2 screen = ScreenSize();
    const aVector2 middle(screen.x / 2.0f, screen.y / 2.0f);
    const aVector2 target(rect.x + rect.w / 2.0f, rect.y + rect.h / 2.0f);
    aVector2 start(screen.x / 2.0f, screen.y - kStartMargin);
    // If the default start point falls inside the item's rectangle, the way starts from the screen
    // middle instead. Example: on a 1024x768 screen the start is (512, 668).
    if (rect.x <= start.x && start.x < rect.x + rect.w && rect.y <= start.y && start.y < rect.y + rect.h)
        start = middle;
    AddArrow(target, start, false, room, item);
}

void CHintSystem::AddArrow(const aVector2& target, const aVector2& start, const bool back,
                           const std::string& room, const std::string& port)
{
    // An arrow-data entry for this room and port moves the target by its offset and replaces the
    // computed direction with its angle.
    const ArrowData* const data = m_arrowData.Find(room, port);
    m_arrows.emplace_back();
    HintArrow& arrow = m_arrows.back();
    arrow.backSprite = CommonSprite("arrow_back");
    arrow.dirSprite = CommonSprite("arrow_dir");
    if (data != nullptr)
        arrow.Start(target + data->offset, start, back, &data->angle, ScreenSize());
    else
        arrow.Start(target, start, back, nullptr, ScreenSize());
}

std::vector<HintItem*> CHintSystem::PRoomTargets(const std::string& name, const std::string& room)
{
    std::vector<HintItem*> targets;
    auto& records = m_items.GetItems();
    const auto own = records.find(name);
    HintItem* const named = own != records.end() ? &own->second : nullptr;
    // The named record comes first. The loop below skips it, so a record whose layer equals its
    // own name is not listed twice.
    if (named != nullptr && named->IsOpen() && IsIn(named->locations, room))
        targets.push_back(named);
    for (auto& entry : records)
    {
        HintItem& item = entry.second;
        if (&item != named && item.IsOpen() && item.layer == name && IsIn(item.locations, room))
            targets.push_back(&item);
    }
    return targets;
}

void CHintSystem::MarkItemTaken(const std::string& item, const std::string& room)
{
    auto& records = m_items.GetItems();
    for (auto& entry : records)
    {
        HintItem& record = entry.second;
        // A record found through its layer is taken in preference to the record of that name. Only
        // the first open match in record order changes state.
        if (record.IsOpen() && record.layer == item && IsIn(record.locations, room))
        {
            record.state = HintItem::STATE_TAKEN;
            return;
        }
    }
    const auto named = records.find(item);
    if (named != records.end() && named->second.IsOpen() && IsIn(named->second.locations, room))
        named->second.state = HintItem::STATE_TAKEN;
}

void CHintSystem::OnClickItem(const std::string& item, const std::string& room)
{
    for (HintItem* const target : PRoomTargets(item, room))
        if (target->closeByClick && target->DependsMet())
            target->state = HintItem::STATE_DONE;
}

void CHintSystem::OnUseItem(const std::string& used, const std::string& target, const std::string& room)
{
    std::vector<HintItem*> usedRecords;
    for (auto& entry : m_items.GetItems())
    {
        HintItem& record = entry.second;
        // The used item's records are those no longer open, matched by name or layer, whose
        // depends are met.
        if (!record.IsOpen() && (record.name == used || record.layer == used) && record.DependsMet())
            usedRecords.push_back(&record);
    }
    if (usedRecords.empty())
        return;
    const std::vector<HintItem*> targets = PRoomTargets(target, room);
    for (HintItem* const u : usedRecords)
    {
        for (HintItem* const t : targets)
        {
            // A used record counts only toward targets that list it among their depends.
            if (!DependsOn(*t, u))
                continue;
            // The used record and the records it closes change even when the target is already
            // closed.
            u->state = HintItem::STATE_USED;
            for (const std::string& closed : u->closeIfUse)
                if (HintItem* const record = m_items.GetLogicItem(closed))
                    record->state = HintItem::STATE_DONE;
            if (!t->IsOpen())
                continue;
            // Done once every depend still pending has been used.
            bool done = true;
            // Every depend is checked, not only the one just used: the target closes once all its
            // depends are done or used.
            for (const HintItem* const depend : t->depends)
                done =
                    done && (depend->state == HintItem::STATE_DONE || depend->state == HintItem::STATE_USED);
            if (done)
                t->state = HintItem::STATE_DONE;
        }
    }
}

void CHintSystem::OnStoreEvent(const std::string& text)
{
    for (auto& entry : m_items.GetItems())
    {
        HintItem& record = entry.second;
        // A record with an empty store text never closes on an event.
        if (record.IsOpen() && !record.cstore.empty() && record.cstore == text)
            record.state = HintItem::STATE_DONE;
    }
}

void CHintSystem::Cheat(const std::string& name)
{
    HintItem* const first = m_items.GetLogicItem(name);
    if (first == nullptr)
        return;
    // Depth first with a stack of our own: chains of any length, cycles once.
    std::unordered_set<const HintItem*> seen;
    std::vector<HintItem*> stack{first};
    while (!stack.empty())
    {
        HintItem* const record = stack.back();
        stack.pop_back();
        if (!seen.insert(record).second)
            continue;
        record->state = HintItem::STATE_DONE;
        // Depends are pushed in reverse, so they are popped and marked in their listed order, as a
        // recursive walk would do. A record seen again is skipped, so cycles end.
        for (auto depend = record->depends.rbegin(); depend != record->depends.rend(); ++depend)
            if (seen.count(*depend) == 0)
                stack.push_back(*depend);
    }
}

void CHintSystem::Serialize(aSerializeUnit& unit)
{
    aSerializeUnit* const part = unit.OpenChild(std::string(), 0);
    if (part == nullptr)
        return;
    try
    {
        // The layout is a version byte, a count, then per record a name string and a state child.
        // The same calls write or read depending on the unit's mode.
        uint8_t version = 0;
        part->SerializeBytes(&version, 1);
        auto& records = m_items.GetItems();
        // The kept states whose records have not been made since.
        std::vector<std::pair<std::string, int32_t>> kept;
        if (part->GetMode() != aSerializeUnit::ModeRead)
            PForEachKept([&](std::string&& name, const int32_t state) {
                // A kept state is written only while no record of that name exists, so a record
                // made since then saves its own state instead.
                if (records.count(name) == 0)
                    kept.emplace_back(std::move(name), state);
            });
        uint32_t count = static_cast<uint32_t>(records.size() + kept.size());
        part->SerializeSize(count);
        if (part->GetMode() != aSerializeUnit::ModeRead)
        {
            for (auto& entry : records)
            {
                std::string name = entry.first;
                vorn::aSerialize::SerializeString(*part, name);
                PSerializeState(*part, entry.second.state);
            }
            for (auto& entry : kept)
            {
                vorn::aSerialize::SerializeString(*part, entry.first);
                PSerializeState(*part, entry.second);
            }
        }
        else
        {
            // The count is checked against the bytes left and the child units before it sizes the
            // reserve.
            part->CheckCount(count, kRecordMinBytes);
            part->CheckChildCount(count);
            // Applied only once the whole part has been read.
            std::vector<std::pair<std::string, int32_t>> states;
            states.reserve(count);
            for (uint32_t i = 0; i < count; ++i)
            {
                std::pair<std::string, int32_t> saved;
                vorn::aSerialize::SerializeString(*part, saved.first);
                PSerializeState(*part, saved.second);
                states.push_back(std::move(saved));
            }
            part->Finish();
            // A record the account cannot hold is not made (logged); the file's
            // own are all there. Its saved state is kept for the next save.
            std::string refused;
            size_t refusedCount = 0;
            for (const auto& saved : states)
            {
                if (HintItem* const record = m_items.GetOrAdd(saved.first))
                {
                    record->state = saved.second;
                    continue;
                }
                const uint32_t size = static_cast<uint32_t>(saved.first.size());
                // Packed as a 4-byte size, the name and the 4-byte state, which is the layout
                // PForEachKept reads back. Example: "Key" with state 2 takes 11 bytes.
                refused.append(reinterpret_cast<const char*>(&size), sizeof size);
                refused.append(saved.first);
                refused.append(reinterpret_cast<const char*>(&saved.second), sizeof saved.second);
                ++refusedCount;
            }
            if (refusedCount != 0)
                vorn::LogLine("CHintSystem::Serialize(). " + std::to_string(refusedCount) +
                              " saved hint records could not be held; their states are kept for the next save");
            refused.shrink_to_fit();
            // Each restore replaces the kept states as a whole, so states refused by an earlier
            // restore are not carried over.
            m_keptStates = std::move(refused);
            return;
        }
        part->Finish();
    }
    catch (const vorn::aSerialize::aSerializeException&)
    {
        // The part is aborted before the exception goes on to the caller.
        part->Abort();
        throw;
    }
}

template <class Visit>
void CHintSystem::PForEachKept(Visit&& visit) const
{
    size_t at = 0;
    while (at < m_keptStates.size())
    {
        uint32_t size = 0;
        // The bytes are copied with memcpy in native order, the same way they were appended on
        // restore; at advances by 4, then by the name's size, then by 4.
        std::memcpy(&size, m_keptStates.data() + at, sizeof size);
        at += sizeof size;
        std::string name = m_keptStates.substr(at, size);
        at += size;
        int32_t state = 0;
        std::memcpy(&state, m_keptStates.data() + at, sizeof state);
        at += sizeof state;
        visit(std::move(name), state);
    }
}

void CHintSystem::PSerializeState(aSerializeUnit& unit, int32_t& state)
{
    // Each state has its own child unit with a version byte before the integer.
    aSerializeUnit* const child = unit.OpenChild(std::string(), 0);
    if (child == nullptr)
        return;
    uint8_t version = 0;
    child->SerializeBytes(&version, 1);
    vorn::aSerialize::SerializeInteger(*child, state);
    child->Finish();
}

void CHintSystem::LogOnce(const std::string& line)
{
    if (m_logged.insert(line).second)
        vorn::LogLine(line);
}

void CHintSystem::RegisterLuaClass(lua_State* L)
{
    qe::LuaObjectClass cls(L, "CHintSystem", qe::LuaIndexStyle::Table);
    // Only the first registration of the class adds its methods; later calls return at once.
    if (!cls.IsNew())
        return;
    cls.Method("Cheat", &CHintSystem::Cheat);
}

void CHintSystem::GetMetaTable(lua_State* L)
{
    RegisterLuaClass(L);
}
