#include "game/minigames/CMinigameRoom.h"

#include "engine/core/ILog.h"
#include "engine/core/TextUtils.h"
#include "engine/core/fs/aOptionsFile.h"
#include "engine/core/serialize/aSerializeException.h"
#include "game/app/CDMHelper.h"
#include "game/app/ItemPress.h"
#include "game/ui/CSolve.h"
#include "game/minigames/MinigameLua.h"
#include "game/minigames/MinigameSave.h"
#include "game/minigames/PuzzleEvents.h"
#include "game/minigames/PuzzlePresses.h"
#include "quest/objects/CLogicItemManager.h"
#include "quest/world/CRoomResourcesMap.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <iterator>
#include <set>

using vorn::aSerialize::aSerializeUnit;

bool CMinigameRoom::MayClone(const CMinigameRoom& source)
{
    if (source.GetState() == ROOM_Created)
        return true;
    vorn::LogLine(source.LogHead("Clone") + "only a room that has not been loaded can be cloned!");
    return false;
}

CMinigameRoom::CMinigameRoom() = default;
CMinigameRoom::CMinigameRoom(const CMinigameRoom& other) = default;
CMinigameRoom::~CMinigameRoom() = default;

void CMinigameRoom::Init(const vorn::aFileSystem::aOptionsFile& roomIni, const vorn::Rect& sceneRect)
{
    CGameRoom::Init(roomIni, sceneRect);
    m_inert = false;
    m_skipped = false;
    PuzzleInit(roomIni);
    PTellUnpressable(roomIni);
}

namespace
{

// What judging whether an item takes a press may cost at most, in hit tests, per room: a
// crowd of large items is left to vorn-check, which says so.
constexpr int64_t kMostPressHitTests = 1 << 16;

} // namespace

void CMinigameRoom::PTellUnpressable(const vorn::aFileSystem::aOptionsFile& roomIni) const
{
    // What vorn-check names, judged on the items as the puzzle placed them: an item the player
    // must press made unclickable, outside the room, or under clickable items drawn after it
    // at every point of it.
    qe::CLogicItemManager* const items = GetItemManager();
    vorn::aFileSystem::aOptionsFile ini(roomIni);
    if (items == nullptr || !ini.SetSection("Room"))
        return;
    const std::string roomClass = ini.GetKeyDefault("Class", "");
    const std::vector<std::string> stones = PuzzleNamedPresses(roomIni);
    const std::set<std::string> named(stones.begin(), stones.end());
    const std::vector<PuzzleCopy> copies = PuzzleCopies(roomIni, GetRoomSize().x);
    int64_t hitTests = kMostPressHitTests;
    bool toldUnjudged = false;
    for (const PuzzlePressNeed& need : kPuzzlePresses)
    {
        if (roomClass != need.roomClass)
            continue;
        std::vector<std::string> patterns;
        std::vector<std::string> sameMove;
        vorn::SplitString(need.items, patterns, "|");
        vorn::SplitString(need.sameMove, sameMove, "|");
        // Only the chest's own figures are dragged.
        std::vector<std::string> pieces;
        if (roomClass == "HutCabinetMG" && ini.SetSection("ObjectsMap"))
            vorn::SplitString(ini.GetKeyDefault("ID", ""), pieces, ", ");
        const auto pressed = [&](const std::string& name)
        {
            if (named.count(name) != 0)
                return true;
            if (std::none_of(patterns.begin(), patterns.end(),
                             [&name](const std::string& pattern) { return PuzzleItemNameMatches(name, pattern); }))
                return false;
            return pieces.empty() || std::find(pieces.begin(), pieces.end(), name.substr(7)) != pieces.end();
        };
        const auto passesOn = [&sameMove](const std::string& name)
        {
            return std::any_of(sameMove.begin(), sameMove.end(),
                               [&name](const std::string& pattern) { return PuzzleItemNameMatches(name, pattern); });
        };
        struct Unpressed
        {
            std::string name;
            std::string source;
            std::string why;
            const char* key;
        };
        const qe::CLogicItemManager::ItemList& drawList = items->GetDrawList();
        const vorn::aVector2 room = GetRoomSize();
        size_t found = 0;
        std::vector<Unpressed> unpressed;
        for (size_t at = 0; at < drawList.size(); ++at)
        {
            const qe::CLogicItem* const item = drawList[at];
            const std::string& name = item->GetName();
            // A copy the puzzle made of a pressed item is pressed as its own; its source is the item's.
            std::string source = name;
            for (const PuzzleCopy& copy : copies)
                if (name == copy.item + copy.suffix && pressed(copy.item))
                    source = copy.item;
            if (source == name && !pressed(name))
                continue;
            ++found;
            if (!item->IsClickable())
            {
                unpressed.push_back({name, source, "(Clickable=0)", "Clickable"});
                continue;
            }
            // Judged on its picture whether shown yet or not (a maze shows its stones as the man nears).
            if (ItemOutsideRoom(*item, room))
            {
                unpressed.push_back({name, source, "(it lies outside the room)", "Position"});
                continue;
            }
            std::vector<std::string> over;
            const PressVerdict verdict = JudgeItemPress(drawList, at, room, passesOn, hitTests, over);
            if (verdict == PressVerdict::NotJudged)
            {
                // Once a room: every item after it is left unjudged as well.
                if (!toldUnjudged)
                    vorn::LogLine(LogHead("Init") + "whether item " + vorn::QuoteString(name) +
                                  " (and each pressed item after it) takes a press is not judged: the room's items are too many or too large to "
                                  "test here (vorn-check judges it).");
                toldUnjudged = true;
                continue;
            }
            // Hit nowhere (a picture not read here) is not judged.
            if (verdict != PressVerdict::Covered)
                continue;
            std::string names;
            for (const std::string& cover : over)
                names += (names.empty() ? "" : ", ") + vorn::QuoteString(cover);
            unpressed.push_back({name, source, "(it lies under " + names + ", clickable and drawn after it)",
                                 "Position"});
        }
        // A maze stone is lost only where the goal cannot be reached without it.
        if (!stones.empty())
            PuzzleKeepMazeStonesInTheWay(roomIni, unpressed, [](const Unpressed& entry) { return entry.name; });
        if (unpressed.empty() || (need.anyOne && unpressed.size() < found))
            continue;
        for (const Unpressed& entry : unpressed)
            vorn::LogLine(LogHead("Init") + "item " + vorn::QuoteString(entry.name) + " takes no press " + entry.why +
                          ": " + need.what + ", so the puzzle cannot be won (" +
                          (entry.source != entry.name ? "a copy of " + vorn::QuoteString(entry.source) + ", "
                                                      : std::string()) +
                          items->GetVizObjectManager().DescribeSource(entry.source, entry.key) + ").");
    }
}

void CMinigameRoom::Serialize(aSerializeUnit& unit, uint8_t /*version*/)
{
    if (unit.GetMode() != aSerializeUnit::ModeRead)
    {
        if (unit.GetMode() == aSerializeUnit::ModeWrite && !m_inert)
            PuzzleBeforeWrite();
        SerializeGameRoomPart(unit, *this);
        PuzzleSerialize(unit);
        // A used skip is kept as a section of its own: a save without it (an
        // earlier one too) reads as a skip not used, and its bytes stay as they were.
        if (m_skipped && unit.GetMode() == aSerializeUnit::ModeWrite)
            unit.OpenChild(kSkippedSection, 0);
        return;
    }
    // A refused read leaves the puzzle as it was, not half restored.
    aSerializeUnit before(aSerializeUnit::ModeWrite);
    PuzzleSerialize(before);
    before.Finish();
    before.Rewind();
    try
    {
        SerializeGameRoomPart(unit, *this);
        PuzzleSerialize(unit);
    }
    catch (const vorn::aSerialize::aSerializeException&)
    {
        PuzzleSerialize(before);
        throw;
    }
    m_skipped = unit.HasChild(kSkippedSection);
    if (!m_inert)
        PuzzleRest();
}

void CMinigameRoom::Update(const float dt)
{
    if (!m_inert)
        PuzzleUpdateFirst(dt);
    CGameRoom::Update(dt);
    if (!m_inert)
        PuzzleUpdate(dt);
}

void CMinigameRoom::Render()
{
    CGameRoom::Render();
    if (!m_inert)
        PuzzleRender();
}

void CMinigameRoom::OnExit()
{
    // The state left behind must be a resting one: it is what a save keeps.
    if (!m_inert)
        PuzzleFinish();
    CGameRoom::OnExit();
}

void CMinigameRoom::OnMouseLeave()
{
    CGameRoom::OnMouseLeave();
    if (!m_inert)
        PuzzleMouseLeave();
}

void CMinigameRoom::OnMouseUpdate(const vorn::Point& point)
{
    CGameRoom::OnMouseUpdate(point);
    if (!m_inert)
        PuzzleMouseUpdate(point);
}

void CMinigameRoom::OnMouseRelease(const vorn::Point& point, const int32_t button)
{
    CGameRoom::OnMouseRelease(point, button);
    if (!m_inert)
        PuzzleMouseRelease(point, button);
}

void CMinigameRoom::Solve()
{
    CGameRoom::Solve();
    if (!m_inert)
        PuzzleSolve();
    else if (!m_skipped && !PuzzleSolvedAlready())
    {
        m_skipped = true;
        RaiseSolved();
    }
}

void CMinigameRoom::OnMousePressOnItem(qe::CLogicItem* const item, const vorn::Point& point,
                                       const int32_t button)
{
    CGameRoom::OnMousePressOnItem(item, point, button);
    if (!m_inert)
        PuzzlePressOnItem(item, point, button);
}

bool CMinigameRoom::OnMouseClickOnItem(qe::CLogicItem* const item, const vorn::Point& point,
                                       const int32_t button)
{
    const bool handled = CGameRoom::OnMouseClickOnItem(item, point, button);
    if (m_inert)
        return handled;
    return PuzzleClickOnItem(item, point, button) || handled;
}

bool CMinigameRoom::RaiseEvent(const char* const name)
{
    lua_State* const L = GetLuaState();
    if (L == nullptr)
        return false;
    if (!qe::LuaGetGlobalFunction(L, name))
    {
        PLogMissingEvent(name);
        return false;
    }
    lua_pop(L, 1);
    return CallLuaFunction(L, name);
}

void CMinigameRoom::PLogMissingEvent(const char* const name)
{
    // Only a puzzle's end event is owed by its script; once per room and event.
    const std::string type = GetTypeName();
    const PuzzleEvent* const owed =
        std::find_if(std::begin(kPuzzleEvents), std::end(kPuzzleEvents), [&](const PuzzleEvent& event)
                     { return type == event.roomClass && std::strcmp(name, event.event) == 0; });
    if (owed == std::end(kPuzzleEvents) || GetScriptFile().IsEmpty() || !m_eventsLogged.insert(name).second)
        return;
    vorn::LogLine(LogHead("RaiseEvent") + "its script " + vorn::QuoteString(ScriptFileName()) +
                  " defines no function " + name + "(): " +
                  (owed->unheard != nullptr ? owed->unheard : "the puzzle's end is told to nothing") + ".");
}

std::string CMinigameRoom::ScriptFileName() const
{
    if (GetScriptFile().IsEmpty())
        return std::string();
    std::string file = vorn::WStringToString(GetScriptFile().GetText(true));
    std::replace(file.begin(), file.end(), '\\', '/');
    return file;
}

bool CMinigameRoom::RaiseSolved()
{
    // A skip used while the puzzle could not be played was its win: read where
    // its data now plays, the puzzle raises no second one.
    if (m_skipped && !m_inert)
        return false;
    return RaiseEvent("OnPuzzleWin");
}

qe::CLogicItem* CMinigameRoom::FindItem(const std::string& name)
{
    const qe::CLogicItemManager* const items = GetItemManager();
    qe::CLogicItem* const item = items != nullptr ? items->GetItem(name, false) : nullptr;
    if (item == nullptr)
        PMakeInert(name);
    return item;
}

qe::CLogicItem* CMinigameRoom::CloneItem(const std::string& original, const std::string& suffix)
{
    qe::CLogicItemManager* const items = GetItemManager();
    qe::CLogicItem* const source = items != nullptr ? items->GetItem(original, false) : nullptr;
    qe::CLogicItem* const copy = source != nullptr ? items->CloneItem(source, suffix, true) : nullptr;
    if (copy == nullptr)
        PMakeInert(original);
    return copy;
}

std::string CMinigameRoom::LogHead(const char* const function) const
{
    return GetTypeName() + "::" + function + "(). Room " + vorn::QuoteString(GetName()) + ", ";
}

std::string CMinigameRoom::RoomDataFile(const std::string& name) const
{
    std::string folder;
    qe::CRoomResourcesMap* const folders = qe::CRoomResourcesMap::GetInstance();
    if (folders != nullptr && folders->IsRoomExists(GetName()))
    {
        folder = vorn::WStringToString(folders->GetRoomResDir(GetName()).GetText(true));
        std::replace(folder.begin(), folder.end(), '\\', '/');
        if (!folder.empty() && folder.back() != '/')
            folder += '/';
    }
    return folder + name;
}

void CMinigameRoom::PMakeInert(const std::string& itemName)
{
    // Where the item is made: a line of the room's list or a section of its objects.
    const std::string folder = RoomDataFile("");
    MakeInert(LogHead("Init") + "item " + vorn::QuoteString(itemName) +
              " not found! The puzzle stays inactive. Neither a line of " +
              vorn::QuoteString(folder + "layouts.list") + " nor a section of " +
              vorn::QuoteString(folder + "objects.ini") + " makes it.");
}

void CMinigameRoom::MakeInert(const std::string& logLine)
{
    vorn::LogLine(logLine);
    m_inert = true;
    // Found while the room is shown: its skip button shows ready now, not at the next entry.
    if (auto* const solve = CDMHelper::GetDialog<CSolve>(); solve != nullptr && solve->GetRoom().get() == this)
        solve->Refresh();
}

void CMinigameRoom::PuzzleInit(const vorn::aFileSystem::aOptionsFile& /*roomIni*/) {}
void CMinigameRoom::PuzzleBeforeWrite() {}
void CMinigameRoom::PuzzleSerialize(aSerializeUnit& /*unit*/) {}
void CMinigameRoom::PuzzleRest() {}
void CMinigameRoom::PuzzleUpdateFirst(float /*dt*/) {}
void CMinigameRoom::PuzzleUpdate(float /*dt*/) {}
void CMinigameRoom::PuzzleRender() {}
void CMinigameRoom::PuzzleFinish() {}
void CMinigameRoom::PuzzleMouseLeave() {}
void CMinigameRoom::PuzzleMouseUpdate(const vorn::Point& /*point*/) {}
void CMinigameRoom::PuzzleMouseRelease(const vorn::Point& /*point*/, int32_t /*button*/) {}
void CMinigameRoom::PuzzleSolve() {}
void CMinigameRoom::PuzzlePressOnItem(qe::CLogicItem* /*item*/, const vorn::Point& /*point*/,
                                      int32_t /*button*/)
{
}
bool CMinigameRoom::PuzzleClickOnItem(qe::CLogicItem* /*item*/, const vorn::Point& /*point*/,
                                      int32_t /*button*/)
{
    return false;
}
