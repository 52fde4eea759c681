#include "quest/world/CRoomManager.h"

#include "engine/core/ILog.h"
#include "engine/core/IMsgBox.h"
#include "engine/core/TextUtils.h"
#include "engine/core/fs/aFSCore.h"
#include "engine/core/fs/aFileSystem.h"
#include "engine/core/serialize/SerializeStrings.h"
#include "engine/core/serialize/aSerializeException.h"
#include "quest/objects/CLogicItemManager.h"
#include "quest/objects/CVizObjMask.h"
#include "quest/objects/CVizObject.h"
#include "quest/objects/CVizObjectManager.h"
#include "quest/objects/DataKeys.h"
#include "quest/script/CGameDataStore.h"
#include "quest/script/CLuaSerializer.h"
#include "quest/script/CQeSetup.h"
#include "quest/script/LuaBind.h"
#include "quest/script/LuaBudget.h"
#include "quest/world/CRoomBase.h"
#include "quest/world/CSavedSection.h"

#include <lua.hpp>

#include <algorithm>
#include <exception>
#include <map>
#include <vector>

namespace qe
{

using vorn::aSerialize::aSerializeException;
using vorn::aSerialize::aSerializeUnit;

namespace
{

// Without a setup there is no limit and every room is restored.
uint32_t PMaxMemoryRooms()
{
    const CQeSetup* const setup = CQeSetup::GetInstance();
    return static_cast<uint32_t>(setup != nullptr ? setup->GetMaxMemoryRooms() : -1);
}

bool PRestoreOnlyCurrentRooms()
{
    const CQeSetup* const setup = CQeSetup::GetInstance();
    return setup != nullptr && setup->GetRestoreOnlyCurrentRooms();
}

// The manager only holds one pointer; any other holder puts the room in use.
bool PIsInUse(const CRoomManager::RoomPtr& room) { return room.use_count() > 1; }

void PSerializeRoomRef(const CRoomManager* const manager, aSerializeUnit& unit, CRoomManager::RoomPtr& room,
                       const bool strict)
{
    const int32_t mode = unit.GetMode();
    std::string name;
    if (mode == aSerializeUnit::ModeWrite)
    {
        if (room)
            name = room->GetName();
        vorn::aSerialize::SerializeString(unit, name);
        return;
    }
    if (mode != aSerializeUnit::ModeRead)
        return;
    room.reset();
    vorn::aSerialize::SerializeString(unit, name);
    if (name.empty())
        return;
    if (manager != nullptr && manager->IsRoomLoaded(name))
        room = manager->GetRoom(name, true);
    else if (manager != nullptr && CRoomResourcesMap::GetInstance() != nullptr &&
             !CRoomResourcesMap::GetInstance()->IsRoomExists(name))
        // An update took the room's folder away since the save: what names it
        // (a dialog, an effect, a pick) goes on without it. The chapter itself
        // refuses a save whose room at the bottom went; a room whose folder is
        // there but that is not loaded is a damaged save.
        vorn::LogLine("qe::CRoomManager::SerializeRoomRef(). The saved room " + vorn::QuoteString(name) +
                      " is no longer in the game data: read without it");
    else if (strict)
        throw aSerializeException(aSerializeException::ObjectNotCreated, vorn::StringToWString(name));
}

} // namespace

CRoomManager::CRoomManager() : aSerializeEntity("<RoomManager>", false) {}

CRoomManager::~CRoomManager() = default;

void CRoomManager::SetChapter(const vorn::aFileSystem::aPath& chapterDir, CGameDataStore* const globalStore,
                              CGameDataStore* const chapterStore, CInventory* const inventory,
                              const vorn::Rect& screenRect)
{
    m_roomsMap.ReadDiskRoomsMap();
    m_chapterDir = chapterDir;
    m_globalStore = globalStore;
    m_chapterStore = chapterStore;
    m_inventory = inventory;
    m_screenRect = screenRect;
}

bool CRoomManager::AddTaskToLoadRoom(const std::string& name, const bool skipCompleted)
{
    if (skipCompleted && IsCompleted(name))
        return true;
    if (IsRoomLoaded(name))
    {
        vorn::LogLine("qe::CRoomManager::AddTaskToLoadRoom(). Room " + vorn::QuoteString(name) + " already axist!");
        return false;
    }
    if (IsRoomPending(name))
        return true;

    const vorn::aFileSystem::aPath roomDir = m_roomsMap.GetRoomResDir(name);
    if (roomDir.IsEmpty())
        return false;
    const auto task = std::make_shared<CTaskLoadRoom>();
    {
        // Asked for by a script or by the engine's own steps: the room's data either way.
        const vorn::aFileSystem::aChapterFiles chapterFiles;
        if (!task->roomIni.Load(vorn::aFileSystem::aPath(roomDir.Combine(L"room.ini"))))
            return false;
    }

    PLogUnknownRoomKeys(name, task->roomIni, roomDir.Combine(L"room.ini"));

    // Without a class there is no room to make: one line naming the file, and
    // the caller keeps the player where they are.
    const std::string className = task->roomIni.HasSectionKey("Room", "Class")
                                      ? task->roomIni.GetSectionKey("Room", "Class")
                                      : std::string();
    task->room.reset(className.empty() ? nullptr : CRoomBase::Create(className));
    if (!task->room)
    {
        std::wstring shown = roomDir.Combine(L"room.ini");
        std::replace(shown.begin(), shown.end(), L'\\', L'/');
        const std::string why = className.empty() ? "has no key \"Class\" in a section [Room]" +
                                                        MisnamedRoomSection(task->roomIni)
                                                  : "names class " + vorn::QuoteString(className) +
                                                        ", which is no room class" + PNearRoomClass(className);
        vorn::LogLineW(vorn::LogTextToWide("qe::CRoomManager::AddTaskToLoadRoom(). Room " +
                                             vorn::QuoteString(name) + ": ") +
                       vorn::QuoteStringW(shown) + vorn::LogTextToWide(" " + why + "! The room cannot be loaded."));
        return false;
    }
    task->room->AddResourcesToLoadTask(name, roomDir, m_chapterDir, m_globalStore, m_chapterStore, m_inventory);
    m_pendingLoads.push_back(task);

    ProcessUnloadRequests();
    // -1 (no key) compares as the largest count: no limit.
    const size_t inMemory = m_loadedRooms.size() + m_pendingLoads.size();
    if (inMemory > PMaxMemoryRooms())
    {
        // Rooms in use refuse; the name is copied, as unloading erases its entry.
        for (const auto& entry : m_loadedRooms)
            if (TryUnloadRoom(std::string(entry.first)))
                break;
    }
    return true;
}

std::string CRoomManager::PNearRoomClass(const std::string& className)
{
    std::vector<std::string> known;
    for (const auto& entry : CRoomBase::GetRegistry())
        known.push_back(entry.first);
    const std::string near = NearName(className, known);
    return near.empty() ? std::string() : " (did you mean " + vorn::QuoteString(near) + "?)";
}

void CRoomManager::PLogUnknownRoomKeys(const std::string& name, const vorn::aFileSystem::aOptionsFile& roomIni,
                                       const std::wstring& file)
{
    // A misspelt key leaves its value at the default without a word (a close-up
    // drawn in the wrong place); a room loaded again says it once.
    constexpr size_t kMaxLines = 20;
    if (!m_roomIniLogged.insert(vorn::ToLower(name)).second)
        return;
    std::wstring shown = file;
    std::replace(shown.begin(), shown.end(), L'\\', L'/');
    size_t count = 0;
    for (const auto& [section, key] : UnknownKeys(roomIni, &IsRoomKey))
    {
        if (!vorn::EqualNoCase(section, "Room") || ++count > kMaxLines)
            continue;
        vorn::LogLineW(vorn::LogTextToWide("qe::CRoomManager::AddTaskToLoadRoom(). Room " + vorn::QuoteString(name) +
                                             ", unknown key " + vorn::QuoteString(key) + " in section [" + section +
                                             "] of ") +
                       vorn::QuoteStringW(shown));
    }
    if (count > kMaxLines)
        vorn::LogLine("qe::CRoomManager::AddTaskToLoadRoom(). Room " + vorn::QuoteString(name) + ", " +
                      std::to_string(count - kMaxLines) + " more unknown keys in its \"room.ini\" not logged");
}

void CRoomManager::PLogRoomMistakes(CRoomBase& room)
{
    CLogicItemManager* const items = room.GetItemManager();
    if (items == nullptr || !m_roomMistakesLogged.insert(vorn::ToLower(room.GetName())).second)
        return;
    const std::string head = "qe::CRoomManager::StartPendingRooms(). Room " + vorn::QuoteString(room.GetName()) + ", ";
    // A room of many such areas says so in a bounded number of lines.
    constexpr size_t kMaxLines = 20;
    size_t count = 0;
    const CVizObjectManager& objects = items->GetVizObjectManager();
    for (const auto& [name, object] : objects.GetObjects())
    {
        if (!object)
            continue;
        vorn::RectF rect = object->GetRect();
        const vorn::aVector2 size = object->GetNoZoomSize();
        const vorn::aVector2 position = object->GetPosition();
        // A mask answers only where its pixels are set: a clear margin off the room loses nothing.
        if (const auto* const mask = dynamic_cast<const CVizObjMask*>(object.get()); mask != nullptr)
            rect = MaskHitRect(rect, mask->GetMask());
        const std::string mistake =
            PlacementMistake(object->GetTypeName(), object->IsClickable(), object->GetRotateAngle(), rect.x, rect.y,
                             rect.w, rect.h, size.x, size.y, position.x, position.y, room.GetRoomSize().x,
                             room.GetRoomSize().y);
        if (!mistake.empty() && ++count <= kMaxLines)
            vorn::LogLine(head + vorn::QuoteString(name) + " " + mistake + " (" +
                          objects.DescribeSource(name, "Position") + ").");
    }
    lua_State* const L = room.GetLuaState();
    if (L == nullptr || lua_checkstack(L, 4) == 0)
        return;
    // A handler named for an item the room has not never runs: a misspelt name
    // leaves a click answered with "That does not fit there.".
    lua_pushnil(L);
    while (lua_next(L, LUA_GLOBALSINDEX) != 0)
    {
        if (lua_type(L, -2) == LUA_TSTRING && lua_type(L, -1) == LUA_TFUNCTION)
        {
            const std::string function = lua_tostring(L, -2);
            const std::string item = ItemOfHandler(function);
            if (!item.empty() &&
                !HandlerItemThere(item,
                                  [items](const std::string& name) { return items->IsItemExisting(name); }) &&
                ++count <= kMaxLines)
            {
                lua_Debug info;
                lua_pushvalue(L, -1);
                std::string where;
                if (lua_getinfo(L, ">S", &info) != 0)
                    where = std::string(" at ") + info.short_src + ":" + std::to_string(info.linedefined);
                vorn::LogLine(head + "the script's " + vorn::QuoteString(function) + where + " is for item " +
                              vorn::QuoteString(item) + ", which the room has not: it never runs.");
            }
        }
        lua_pop(L, 1);
    }
    if (count > kMaxLines)
        vorn::LogLine(head + std::to_string(count - kMaxLines) + " more click areas and handlers not logged.");
}

void CRoomManager::StartPendingRooms()
{
    for (const std::shared_ptr<CTaskLoadRoom>& task : m_pendingLoads)
    {
        m_loadedRooms[task->room->GetName()] = task->room;
        task->room->Init(task->roomIni, m_screenRect);
        PLogRoomMistakes(*task->room);
        PRestoreRoomState(*task->room);
    }
    m_pendingLoads.clear();
}

CSavedSection::Steps CRoomManager::PRoomSteps(CRoomBase& room)
{
    // One room's load: its long strings count together, apart from the rest.
    CSavedSection::Steps steps;
    // A derived room's own fields, or bytes left over, can fail after the base
    // took its values: the room goes back wholly to its state after Init, its
    // script as a new state, the rest as it was put aside.
    steps.putAside = [&room](aSerializeUnit& aside)
    {
        const CLuaSerializer::StringScope strings;
        room.PutAside(aside);
    };
    steps.read = [this, &room]
    {
        try
        {
            const CLuaSerializer::StringScope strings;
            m_savedRooms.Rewind();
            m_savedRooms.SerializeChild(room);
            // The root's own bytes are not the room's to claim.
            m_savedRooms.Abort();
        }
        catch (const aSerializeException&)
        {
            // Left mid-read, the archive would refuse every later unload and save.
            m_savedRooms.Abort();
            throw;
        }
    };
    // The base room makes its own new state when its read stops in it.
    steps.toInit = [&room] { return !room.IsScriptRead() || room.LoadFreshScript(); };
    steps.putBack = [&room](aSerializeUnit& aside)
    {
        const CLuaSerializer::StringScope strings;
        room.PutBack(aside);
    };
    steps.scriptStopped = [&room] { return room.IsReadStopped(); };
    return steps;
}

void CRoomManager::PRestoreRoomState(CRoomBase& room)
{
    if (!m_savedRooms.HasChild(room.GetSectionName()))
        return;
    std::unique_ptr<aSerializeUnit> before;
    room.GetSavedSection().Take(PRoomSteps(room), "qe::CRoomManager::StartPendingRooms", "room", room.GetName(),
                                m_holdBeforeRead ? &before : nullptr);
    if (!before)
        return;
    PHeldState& held = m_beforeRead[room.GetName()];
    held.state = std::move(before);
    held.clones.clear();
    if (CLogicItemManager* const items = room.GetItemManager())
        for (const CLogicItem* const clone : items->TakeReadClones())
            held.clones.push_back(clone->GetName());
}

void CRoomManager::HoldStatesBeforeRead(const bool hold)
{
    m_holdBeforeRead = hold;
    m_beforeRead.clear();
}

void CRoomManager::TellIncompatible(const char* const where, const std::string& kind, const std::string& name,
                                    const aSerializeException& error)
{
    const std::wstring text = L"Error, saved state for " + vorn::LogTextToWide(kind + " " + name) +
                              L" is not compatible! (Exception: " + error.GetMessage() + L")";
    vorn::LogLineW(vorn::LogTextToWide(where) + L"(). " + text);
    if (vorn::IMsgBox* const box = vorn::IMsgBox::GetInstance())
        box->Show(text, vorn::MSGBOX_ERROR);
}

CRoomManager::RoomPtr CRoomManager::GetRoom(const std::string& name, const bool log) const
{
    const auto found = m_loadedRooms.find(name);
    if (found != m_loadedRooms.end())
        return found->second;
    if (log)
        vorn::LogLine("qe::CRoomManager::GetRoom(). Cannot find room: " + vorn::QuoteString(name));
    return nullptr;
}

bool CRoomManager::IsRoomLoaded(const std::string& name) const { return m_loadedRooms.count(name) != 0; }

bool CRoomManager::IsRoomPending(const std::string& name) const
{
    return std::any_of(m_pendingLoads.begin(), m_pendingLoads.end(),
                       [&name](const std::shared_ptr<CTaskLoadRoom>& task) { return task->room->GetName() == name; });
}

bool CRoomManager::IsCompleted(const std::string& name) const
{
    return std::find(m_completedRooms.begin(), m_completedRooms.end(), name) != m_completedRooms.end();
}

void CRoomManager::MarkCompleted(const std::string& name)
{
    if (!m_roomsMap.IsRoomExists(name))
    {
        vorn::LogLine("qe::CRoomManager::MarkCompleted(). Room " + vorn::QuoteString(name) + " not exists!");
        return;
    }
    if (!IsCompleted(name))
        m_completedRooms.push_back(name);
    SafeDeleteRoom(name);
}

void CRoomManager::SafeDeleteRoom(const std::string& name)
{
    // Asked each frame for a room that stays (in use, or its values not yet
    // written whole), a request kept more than once would grow every save.
    if (!TryUnloadRoom(name) &&
        std::find(m_unloadRequests.begin(), m_unloadRequests.end(), name) == m_unloadRequests.end())
        m_unloadRequests.push_back(name);
}

bool CRoomManager::TryUnloadRoom(const std::string& name)
{
    const auto found = m_loadedRooms.find(name);
    if (found == m_loadedRooms.end())
        return true;
    // A call into the room's script that has not returned (a hook that asked for
    // its own room's unload) runs on the state the unload would close; while the
    // rooms are written, unloads wait for the save.
    if (PIsInUse(found->second) || LuaIsRunning(found->second->GetLuaState()) || m_writingStates)
        return false;
    // Asked for by script code that a bound function ran (a room method whose
    // event reached a hook): that function may still use the room or its items.
    if (LuaBoundCallDepth() > 1)
        return false;
    // Held: the room's own scripts run while it is written.
    const RoomPtr room = found->second;
    // The other rooms' sections are kept: they are persistent. Every later save
    // carries them with this one, so they are bounded together.
    const uint64_t charged = CLuaSerializer::SaveScope::GetCharged();
    m_savedRooms.BeginWriteMemory();
    bool saved = false;
    {
        const CLuaSerializer::SaveScope scope;
        CLuaSerializer::SaveScope::SetCharged(PStoreBytes() + m_savedRooms.GetTreeBytes() -
                                              m_savedRooms.GetChildTreeBytes(room->GetSectionName()));
        saved = PSaveRoomState(*room, false);
    }
    CLuaSerializer::SaveScope::SetCharged(charged);
    m_savedRooms.Close();
    // Unloaded with its earlier section, the room would go back in time while
    // the stores play on: every later save would hold a state no frame ended
    // with. It stays until it writes whole or its OnSerialize is called no more.
    if (!saved)
        return false;
    m_loadedRooms.erase(room->GetName());
    return true;
}

uint64_t CRoomManager::PStoreBytes() const
{
    // At the most the stores may write, not what they hold now: a store that
    // grows to its bound after a large room was saved would otherwise keep every
    // later save from being written.
    uint64_t bytes = m_chapterBytes ? m_chapterBytes() : 0;
    for (const CGameDataStore* const store : {m_globalStore, m_chapterStore})
        if (store != nullptr)
            bytes += std::max(store->GetSavedBytes(), CGameDataStore::kMostSavedBytes);
    return bytes;
}

uint64_t CRoomManager::TakeChapterShare()
{
    const uint64_t share = m_chapterShare;
    m_chapterShare = 0;
    return share;
}

std::vector<std::string> CRoomManager::LeaveOutSectionsPastShare(const uint64_t chapterBytes)
{
    const uint64_t bound = CLuaSerializer::kMaxSavedBytes;
    uint64_t left = bound - std::min(PStoreBytes() + chapterBytes, bound);
    std::vector<std::string> sections = m_savedRooms.GetChildNames();
    std::map<std::string, std::string> inPlay;
    for (const auto& [name, room] : m_loadedRooms)
        inPlay[room->GetSectionName()] = name;
    // Not yet restored: dropped now, they come back as after their Init.
    std::map<std::string, std::string> coming;
    for (const std::shared_ptr<CTaskLoadRoom>& task : m_pendingLoads)
        coming[task->room->GetSectionName()] = task->room->GetName();
    std::stable_partition(sections.begin(), sections.end(),
                          [&inPlay, &coming](const std::string& section)
                          { return inPlay.count(section) != 0 || coming.count(section) != 0; });
    std::vector<std::string> dropped;
    for (const std::string& section : sections)
    {
        const uint64_t bytes = m_savedRooms.GetChildTreeBytes(section);
        if (bytes <= left)
        {
            left -= bytes;
            continue;
        }
        // A section is named "<class: room>".
        const auto played = inPlay.find(section);
        const auto restored = coming.find(section);
        const size_t colon = section.rfind(": ");
        std::string name = played != inPlay.end()     ? played->second
                           : restored != coming.end() ? restored->second
                           : colon == std::string::npos || section.size() < colon + 3
                               ? section
                               : section.substr(colon + 2, section.size() - colon - 3);
        vorn::LogLine("qe::CRoomManager::Serialize(). Room " + vorn::QuoteString(name) + ": its saved state (" +
                      std::to_string(bytes) + " bytes) does not fit the save beside the chapter's values and stores (" +
                      std::to_string(left) + " bytes left): the room comes back as after its Init");
        m_savedRooms.RemoveChild(section);
        if (played == inPlay.end())
        {
            dropped.push_back(std::move(name));
            continue;
        }
        // A room in play that took the section at this restore goes back as
        // after its Init: played on, it would hold a state no save keeps.
        const auto before = m_beforeRead.find(name);
        const RoomPtr room = GetRoom(name, false);
        if (before == m_beforeRead.end() || !room)
            continue;
        // The copies of its items that the read made go once the room is put
        // back, before its Init hook runs again, as for a read that did not fit.
        // By name: they were held across frames.
        CSavedSection::Steps steps = PRoomSteps(*room);
        steps.putBack = [putBack = steps.putBack, &room, clones = std::move(before->second.clones)](
                            aSerializeUnit& aside) mutable
        {
            putBack(aside);
            CLogicItemManager* const items = room->GetItemManager();
            if (items == nullptr || clones.empty())
                return;
            CLogicItemManager::ItemList made;
            for (const std::string& clone : clones)
                if (CLogicItem* const item = items->GetItem(clone, false))
                    made.push_back(item);
            clones.clear();
            items->RemoveItems(made);
        };
        if (!room->GetSavedSection().BackToInit(steps, *before->second.state))
            vorn::LogLine("qe::CRoomManager::Serialize(). Room " + vorn::QuoteString(name) +
                          " cannot be put back as it was before the read");
        m_beforeRead.erase(before);
        dropped.push_back(std::move(name));
    }
    return dropped;
}

bool CRoomManager::PSaveRoomState(CRoomBase& room, const bool inSave)
{
    const CLogicItemManager* const items = room.GetItemManager();
    if (items != nullptr && !items->IsLoadedWhole())
    {
        // Written, its state would replace the player's for good: once the data
        // is mended the room would still come back without what it lacked.
        vorn::LogLine("qe::CRoomManager::SaveRoomState(). Room " + vorn::QuoteString(room.GetName()) +
                      " did not load whole: its earlier saved state is kept");
        CLuaSerializer::SaveScope::Charge(m_savedRooms.GetChildTreeBytes(room.GetSectionName()));
        return true;
    }
    // Restored as after its Init and not played since: its section stays as read.
    if (room.GetSavedSection().KeepsSection() && m_savedRooms.HasChild(room.GetSectionName()))
    {
        CLuaSerializer::SaveScope::Charge(m_savedRooms.GetChildTreeBytes(room.GetSectionName()));
        return true;
    }
    struct PWriting
    {
        bool& flag;
        ~PWriting() { flag = false; }
    } const writing{m_writingStates};
    m_writingStates = true;
    // Written aside first: a write that fails leaves the earlier section whole.
    const std::string section = room.GetSectionName();
    const uint64_t charged = CLuaSerializer::SaveScope::GetCharged();
    aSerializeUnit written(aSerializeUnit::ModeWrite);
    std::string why;
    try
    {
        // Counted as the room's load will count them.
        const CLuaSerializer::StringScope strings;
        written.SerializeChild(room);
        // Kept as it was, its section would lag the rest of the save (the
        // chapter's store moved on in the frame): such a save is not written.
        if (inSave && room.IsScriptSaveStopped())
        {
            vorn::LogKeptLine("qe::CRoomManager::SaveRoomState(). Room " + vorn::QuoteString(room.GetName()) +
                              " was stopped while it saved its values: the game is not saved, and the save "
                              "before it is kept");
            throw aSerializeException(aSerializeException::StoppedInSave, vorn::StringToWString(room.GetName()));
        }
        if (room.IsScriptSaveStopped())
        {
            vorn::LogLine("qe::CRoomManager::SaveRoomState(). Room " + vorn::QuoteString(room.GetName()) +
                          " was stopped while it saved its values as it unloaded: it stays loaded until it saves "
                          "them whole");
            CLuaSerializer::SaveScope::SetCharged(charged);
            return false;
        }
        if (room.IsScriptSaveFailed())
            why = " was not saved whole, its script stopped";
        // Its objects and items count as its script's values do: a room whose
        // data makes thousands of objects must not take every save past its cap.
        const uint64_t bytes = written.GetChildTreeBytes(section);
        if (why.empty() && bytes > CLuaSerializer::kMaxSavedBytes - std::min(charged, CLuaSerializer::kMaxSavedBytes))
            why = " saves more than the limit of " + std::to_string(CLuaSerializer::kMaxSavedBytes >> 20) + " MiB";
        else
            CLuaSerializer::SaveScope::SetCharged(charged + bytes);
    }
    catch (const aSerializeException& error)
    {
        if (error.GetFileError() != static_cast<int32_t>(vorn::aFileSystem::FileError::TooLarge))
        {
            // The error goes on to the caller; the archive stays usable.
            m_savedRooms.Abort();
            throw;
        }
        why = " saves " + CLuaSerializer::DescribeBound(error);
    }
    catch (const std::exception&)
    {
        // Memory ran out: the same.
        m_savedRooms.Abort();
        throw;
    }
    if (why.empty())
    {
        m_savedRooms.TakeChild(written, section);
        return true;
    }
    // Written, a cut-short state would replace the player's for good, and a room
    // that saves too much every time would fail every save: the rest of the game
    // is saved, this room as it was saved before.
    CLuaSerializer::SaveScope::SetCharged(charged);
    CLuaSerializer::SaveScope::Charge(m_savedRooms.GetChildTreeBytes(section));
    NoteLeftOut("qe::CRoomManager::SaveRoomState", "Room", room.GetName(), why);
    return true;
}

void CRoomManager::NoteLeftOut(const char* const where, const std::string& kind, const std::string& name,
                               const std::string& why)
{
    if (!m_toldLeftOut.insert(kind + " " + name).second)
        return;
    vorn::LogLine(std::string(where) + "(). " + kind + " " + vorn::QuoteString(name) + why +
                  ": its earlier saved state is kept");
    m_roomsLeftOut.push_back(name);
}

std::vector<std::string> CRoomManager::TakeRoomsLeftOut()
{
    std::vector<std::string> taken;
    taken.swap(m_roomsLeftOut);
    return taken;
}

bool CRoomManager::ProcessUnloadRequests()
{
    bool unloaded = false;
    for (auto it = m_unloadRequests.begin(); it != m_unloadRequests.end();)
    {
        if (TryUnloadRoom(*it))
        {
            it = m_unloadRequests.erase(it);
            unloaded = true;
        }
        else
        {
            ++it;
        }
    }
    return unloaded;
}

void CRoomManager::Serialize(aSerializeUnit& unit, const uint8_t /*version*/)
{
    if (unit.GetMode() == aSerializeUnit::ModeWrite)
        PWriteSection(unit);
    else if (unit.GetMode() == aSerializeUnit::ModeRead)
        PReadSection(unit);
}

void CRoomManager::PWriteSection(aSerializeUnit& unit)
{
    ProcessUnloadRequests();
    unit.SerializeStringList(m_completedRooms);
    unit.SerializeStringList(m_unloadRequests);

    std::vector<std::string> reload;
    const bool onlyInUse = PRestoreOnlyCurrentRooms();
    m_savedRooms.BeginWriteMemory();
    // The stores and the states kept of rooms not loaded go into the save as they are.
    uint64_t kept = m_savedRooms.GetTreeBytes();
    for (const auto& entry : m_loadedRooms)
        kept -= m_savedRooms.GetChildTreeBytes(entry.second->GetSectionName());
    CLuaSerializer::SaveScope::Charge(PStoreBytes() + kept);
    m_chapterShare = m_chapterBytes ? m_chapterBytes() : 0;
    for (auto& [name, room] : m_loadedRooms)
    {
        if (!onlyInUse || PIsInUse(room))
            reload.push_back(name);
        PSaveRoomState(*room, true);
    }
    m_savedRooms.Close();
    for (const std::shared_ptr<CTaskLoadRoom>& task : m_pendingLoads)
        reload.push_back(task->room->GetName());

    m_savedRooms.Transfer(unit);
    vorn::aSerialize::SerializeStringVector(unit, reload);
}

void CRoomManager::PReadSection(aSerializeUnit& unit)
{
    // Nothing changes until the whole section has been read: a damaged save
    // leaves the manager as it was, and its archive writable.
    std::list<std::string> completed;
    std::list<std::string> unloadRequests;
    unit.SerializeStringList(completed);
    unit.SerializeStringList(unloadRequests);
    vorn::aSerialize::aSerializeFile savedRooms;
    savedRooms.Transfer(unit);
    std::vector<std::string> reload;
    vorn::aSerialize::SerializeStringVector(unit, reload);

    m_completedRooms.swap(completed);
    m_unloadRequests.swap(unloadRequests);
    // Merged into the states already here, as a direct read would.
    aSerializeUnit copy(aSerializeUnit::ModeWrite);
    savedRooms.Transfer(copy);
    copy.Rewind();
    m_savedRooms.Transfer(copy);

    m_pendingLoads.clear();
    for (const std::string& name : reload)
        AddTaskToLoadRoom(name, false);
}

void CRoomManager::SerializeRoomRef(aSerializeUnit& unit, RoomPtr& room, const bool strict) const
{
    PSerializeRoomRef(this, unit, room, strict);
}

void SerializeRoomRef(aSerializeUnit& unit, std::shared_ptr<CRoomBase>& room, const bool strict)
{
    PSerializeRoomRef(CRoomManager::GetInstance(), unit, room, strict);
}

} // namespace qe
