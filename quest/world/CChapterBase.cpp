#include "quest/world/CChapterBase.h"

#include "engine/core/IGraphics.h"
#include "engine/core/ILog.h"
#include "engine/core/TextUtils.h"
#include "engine/core/fs/AnsiFile.h"
#include "engine/core/fs/SplitLines.h"
#include "engine/core/fs/aFSCore.h"
#include "engine/core/fs/aFileSystem.h"
#include "engine/core/serialize/SerializeFactoryObject.h"
#include "engine/core/serialize/SerializeStrings.h"
#include "engine/core/serialize/SerializeValues.h"
#include "engine/core/serialize/aSerializeException.h"
#include "engine/core/serialize/aSerializeUnit.h"
#include "engine/graphics/Paint.h"
#include "engine/graphics/aGraphServer.h"
#include "engine/graphics/aInputServer.h"
#include "engine/graphics/resources/aResManager.h"
#include "engine/gui/Server.h"
#include "platform/input/KeyCodes.h"
#include "quest/objects/CInventory.h"
#include "quest/objects/CInventoryItem.h"
#include "quest/objects/CItemPickAnimBase.h"
#include "quest/objects/CLogicItem.h"
#include "quest/objects/CLogicItemManager.h"
#include "quest/objects/CTaskManager.h"
#include "quest/script/CDebugItemInfo.h"
#include "quest/script/CDebugUIManager.h"
#include "quest/script/CDialogBase.h"
#include "quest/script/CDialogManager.h"
#include "quest/script/CGameStoreShower.h"
#include "quest/script/CProfileManager.h"
#include "quest/script/CLuaSerializer.h"
#include "quest/script/CQeSetup.h"
#include "quest/script/CRoomListBox.h"
#include "quest/script/CTextBox.h"
#include "quest/script/LuaBudget.h"
#include "quest/script/LuaEngineWork.h"
#include "quest/world/CQeCursor.h"
#include "quest/world/CQuestEngine.h"
#include "quest/world/CRoomBase.h"
#include "quest/world/CRoomResourcesMap.h"
#include "quest/world/CRoomShowAnimBase.h"
#include "quest/world/CSavedSection.h"

#include <algorithm>
#include <ctime>
#include <list>

namespace qe
{

using vorn::aSerialize::aSerializeException;
using vorn::aSerialize::aSerializeUnit;

namespace
{

// What the store's catch-up of an entered room may take of a frame, in the
// thread's processor time: the rest waits for the next frames.
constexpr double kStoreCatchUpSecondsPerFrame = 0.1;
constexpr uint32_t kStoreCatchUpClockStep = 16;
// Keys looked at for each key told, while those waiting are gathered.
constexpr size_t kStoreCatchUpGatherSteps = 512;

double PThreadSeconds()
{
    timespec now{};
    if (clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now) != 0)
        return 0.0;
    return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) * 1e-9;
}

// The debug windows' names and hot keys.
const char* const kCursorWindow = "cursor";
const char* const kStoreWindow = "cstore";
constexpr int32_t kStoreHotKey = vorn::platform::Key::F6;
constexpr int32_t kRoomListHotKey = vorn::platform::Key::F2;

// Black at alpha 160 when the setup names no close-up shade.
constexpr uint32_t kDefaultCloseupBackColor = 0xA0000000u;

// The setup's effect name, read each time: "" (no effect) without a setup.
std::string PSetupEffect(std::string (CQeSetup::*getter)() const)
{
    const CQeSetup* const setup = CQeSetup::GetInstance();
    return setup != nullptr ? (setup->*getter)() : std::string();
}

void PPlaySetupSound(const CQeSetup::SoundSlot slot)
{
    if (const CQeSetup* const setup = CQeSetup::GetInstance())
        PlayOptionalSound(setup->GetSound(slot), false);
}

bool PIsDebugMode()
{
    const CQeSetup* const setup = CQeSetup::GetInstance();
    return setup != nullptr && setup->IsDebugMode();
}

bool PIsKeyDown(const uint8_t key)
{
    const vorn::aInputServer* const input = vorn::aInputServer::GetInstance();
    if (input == nullptr)
        return false;
    const vorn::aKeyState state = input->GetKeyState(key);
    return state == vorn::KEY_PRESSED || state == vorn::KEY_HELD;
}

// Holding the key hides a layer of the picture in debug mode.
bool PDebugHides(const uint8_t key) { return PIsDebugMode() && PIsKeyDown(key); }

// A state that a saved stack may hold above its bottom: a pass or transition
// under way. The bottom is work (2) or completed (3).
bool PIsRestorableTransient(const int32_t state)
{
    return state == CChapterBase::CS_LoadingRooms || state == CChapterBase::CS_RoomsLoaded ||
           (state >= CChapterBase::CS_JumpRoom && state <= CChapterBase::CS_ExitCloseup);
}

bool PIsRestorableBottom(const int32_t state)
{
    return state == CChapterBase::CS_Work || state == CChapterBase::CS_Completed;
}

// An unnamed child section for an object the chapter may lack: its own
// section when it exists; otherwise writing leaves a version byte only and
// reading passes over whatever was saved, so the sections after it read in step.
template <class T> void PSerializeOptionalChild(aSerializeUnit& unit, T* const object)
{
    if (object != nullptr)
    {
        unit.SerializeChild(*object);
        return;
    }
    aSerializeUnit* const child = unit.OpenChild(std::string(), 0);
    if (child != nullptr && unit.GetMode() == aSerializeUnit::ModeWrite)
    {
        uint8_t version = 0;
        child->SerializeBytes(&version, 1);
        child->Finish();
    }
}

} // namespace

void CChapterBase::PDeleter::operator()(CInventory* inventory) const { delete inventory; }
void CChapterBase::PDeleter::operator()(CTaskManager* tasks) const { delete tasks; }
void CChapterBase::PDeleter::operator()(CDebugItemInfo* info) const { delete info; }
void CChapterBase::PDeleter::operator()(CDebugUIManager* windows) const { delete windows; }

CChapterBase* CChapterBase::CreateInstance() { return new CChapterBase(); }

CChapterBase* CChapterBase::CloneInstance(const CChapterBase* source)
{
    if (source != nullptr)
        source->PLog("qe::CChapterBase::CloneInstance", "a chapter cannot be cloned");
    return nullptr;
}

bool CChapterBase::RegisterInFactory()
{
    return RegisterClass<CChapterBase>();
}

CChapterBase::CChapterBase()
    : m_debugItemInfo(new CDebugItemInfo()), m_debugWindows(new CDebugUIManager())
{
    if (const vorn::IGraphics* const graphics = vorn::IGraphics::GetInstance())
    {
        const vorn::IGraphics::ScreenRect screen = graphics->GetScreenRect();
        m_screenRect = vorn::Rect(0, 0, static_cast<uint16_t>(screen.w), static_cast<uint16_t>(screen.h));
    }
    PushState(CS_Created);
}

CChapterBase::~CChapterBase()
{
    Release();
    // Nothing the members send while they go may reach a chapter being taken apart.
    ReleaseConnectionList();
}

std::string CChapterBase::SectionNameFor(const std::string& typeName, const std::string& name)
{
    return "<" + typeName + ": " + name + ">";
}

bool CChapterBase::OneTimeInit(const std::string& name, const vorn::aFileSystem::aPath& folder,
                               CGameDataStore* const globalStore)
{
    if (GetTopState() != CS_Created)
        return false;

    m_name = name;
    SetSectionName(SectionNameFor(GetTypeName(), name));
    SetSectionKeep(true);
    m_folder = folder;
    m_globalStore = globalStore;

    m_taskManager.reset(new CTaskManager());
    PCreateInventory();

    vorn::aFileSystem::AnsiFile roomsList;
    bool listed = false;
    {
        // A chapter may also be made when no script runs (the next one, or a restore).
        const vorn::aFileSystem::aChapterFiles chapterFiles;
        listed = roomsList.Load(vorn::aFileSystem::aPath(folder.Combine(L"_rooms.list")), true);
    }
    if (!listed)
    {
        PLog("qe::CChapterBase::OneTimeInit",
             "not found rooms list " +
                 vorn::WStringToString(vorn::aFileSystem::DataFileName(
                     vorn::aFileSystem::aPath(folder.Combine(L"_rooms.list")))) +
                 "!");
        return false;
    }
    // Kept past the list's own read: held as the list's lines are.
    uint64_t chars = 0;
    for (const std::string& line : roomsList.GetLines())
        chars += line.size();
    if (!m_roomNamesCharge.Grow(RoomNamesMemoryBytes(roomsList.GetLines().size(), chars),
                                vorn::aFileSystem::aPath(folder.Combine(L"_rooms.list")).GetText(true),
                                L"a chapter's room names", L"qe::CChapterBase::OneTimeInit()."))
        return false;
    m_roomNames.assign(roomsList.GetLines().begin(), roomsList.GetLines().end());

    PAddDebugWindows();

    // A chapter may have no script; that is no error.
    m_hasScriptFile = vorn::aFileSystem::FileExists(vorn::aFileSystem::aPath(folder.Combine(L"_chapter.lua")));
    LoadScript();

    m_roomManager.SetChapter(folder, globalStore, &m_chapterStore, GetInventory(), m_screenRect);
    PIndexRooms();
    // Held for the chapter's values and the store's changes while rooms are
    // written: a room entered never crowds out what the chapter saved.
    m_roomManager.SetChapterBytes([this]
                                  { return (m_keptScript ? m_keptScriptBytes : 0) + m_storeLog.GetSavedBytes(m_chapterStore, m_savedRoomNames); });

    CRoomBase::Connect(this, &CChapterBase::OnRoomEvent);
    CDialogBase::Connect(this, &CChapterBase::OnDialogEvent);
    CDialogManager::Connect(this, &CChapterBase::OnDialogManagerEvent);
    PConnectInventory();
    CGameDataStore::Connect(&m_chapterStore, this, &CChapterBase::OnChapterStoreEvent);
    // The rooms a change is told to: the current one and those below its close-ups.
    m_chapterStore.SetMoreHearers([this] { return m_backRooms.size(); });
    // The log of changes keeps each changed key, by name and by number.
    m_chapterStore.SetKeyShadowBytes(CStoreChangeLog::kKeyMemoryBytes);

    m_states.back() = CS_Initialised;
    return true;
}

void CChapterBase::OnStart()
{
    m_states.back() = CS_Work;
    // A chapter without OnStart may be opened by the game's own script.
    lua_State* const L = m_script.GetState();
    bool defined = false;
    if (L != nullptr)
    {
        lua_pushliteral(L, "OnStart");
        lua_rawget(L, LUA_GLOBALSINDEX);
        defined = lua_isfunction(L, -1);
        lua_pop(L, 1);
    }
    m_startUnfinished = !m_script.CallFunction("OnStart") && defined;
}

void CChapterBase::SerializeRooms(aSerializeUnit& unit)
{
    m_scriptWrittenEarly = false;
    // A game never saved nor restored has no section of the chapter's values to
    // hold a share for while the rooms are written: the values are written
    // first, so that no room takes what they need and fails every save.
    if (unit.GetMode() == aSerializeUnit::ModeWrite && !m_keptScript)
        PWriteScriptEarly();
    unit.SerializeChild(m_roomManager);
    if (unit.GetMode() != aSerializeUnit::ModeRead)
        return;
    // Before any room takes its section: the room the player stands in comes
    // back as after its Init when it alone passes what the save leaves, rather
    // than play on with a state no later save could hold. The store log's part
    // is known only once the chapter's section is read: until then the rooms
    // keep what they were before their reads, to go back to.
    m_roomsPastShare = m_roomManager.LeaveOutSectionsPastShare(PSavedValuesBytes(unit));
    m_roomManager.HoldStatesBeforeRead(true);
    StartLoadingRooms();
}

uint64_t CChapterBase::PSavedValuesBytes(const aSerializeUnit& archive) const
{
    // The chapter's section follows the rooms' in the file, read whole already:
    // its script's values. Its store's log is counted beside the stores, as
    // an empty log at its most, never more than the save was written with:
    // a room the save let in is never dropped here.
    const aSerializeUnit* const own = archive.FindChild(GetSectionName());
    const aSerializeUnit* const script = own != nullptr ? own->FindUnnamedChild(0) : nullptr;
    return script != nullptr ? script->GetWrittenTreeBytes() : 0;
}

void CChapterBase::Serialize(aSerializeUnit& unit, uint8_t /*version*/)
{
    const bool reading = unit.GetMode() == aSerializeUnit::ModeRead;

    PSerializeStates(unit);
    if (!reading)
        PSerializeScript(unit);
    else if (aSerializeUnit* const scriptUnit = unit.OpenChild(std::string(), 0))
    {
        PReadScript(*scriptUnit);
        // Kept as read: the section that fits the data it was saved with.
        PKeepScript(unit.GetLastChild(), true);
    }
    // Read by name: a room the manager could not load again is named in the
    // refusal, or left behind below.
    std::vector<std::string> goneNames;
    const auto roomRef = [&](RoomPtr& room)
    {
        if (!reading)
        {
            m_roomManager.SerializeRoomRef(unit, room, true);
            return;
        }
        std::string name;
        vorn::aSerialize::SerializeString(unit, name);
        room.reset();
        if (!name.empty() && m_roomManager.IsRoomLoaded(name))
            room = m_roomManager.GetRoom(name, true);
        goneNames.push_back(!name.empty() && !room ? name : std::string());
    };
    roomRef(m_currentRoom);

    uint32_t backCount = static_cast<uint32_t>(m_backRooms.size());
    unit.SerializeSize(backCount);
    if (reading)
    {
        unit.CheckCount(backCount, 2);
        m_backRooms.assign(backCount, nullptr);
    }
    for (RoomPtr& room : m_backRooms)
        roomRef(room);
    // A room this chapter no longer lists, or whose folder went (a data update
    // since the save), cannot be stood in. A close-up it took away is closed
    // over the room under it, and the rest of the save stays; a room with
    // nothing listed under it, or the room at the bottom, refuses the save.
    if (reading)
    {
        // The current room was read first, the rooms under it after.
        std::vector<RoomPtr> standing(m_backRooms);
        standing.push_back(m_currentRoom);
        std::vector<std::string> names(goneNames.begin() + 1, goneNames.end());
        names.push_back(goneNames.front());
        std::vector<RoomPtr> listed;
        // Every room gone, the first few by name: each is news to the player.
        std::string gone;
        std::string quoted;
        std::string first;
        size_t goneCount = 0;
        // The room at the bottom is the one every close-up closes back to.
        bool baseGone = false;
        for (size_t i = 0; i < standing.size(); ++i)
        {
            const RoomPtr& room = standing[i];
            const std::string name = room ? room->GetName() : names[i];
            if (!name.empty() && (!room || !CheckAvailableRoom(name, goneCount < kMaxClosedNamed)))
            {
                baseGone = baseGone || i == 0;
                if (goneCount == 0)
                    first = name;
                if (goneCount++ < kMaxClosedNamed)
                {
                    gone += (gone.empty() ? "" : "\n") + name;
                    quoted += (quoted.empty() ? "" : ", ") + vorn::QuoteString(name);
                }
                continue;
            }
            listed.push_back(room);
        }
        if (goneCount > 0)
        {
            if (baseGone || listed.empty() || !listed.back())
                throw aSerializeException(aSerializeException::ObjectNotCreated, vorn::StringToWString(first));
            if (goneCount > kMaxClosedNamed)
            {
                const std::string more = std::to_string(goneCount - kMaxClosedNamed);
                gone += "\n(+" + more + ")";
                quoted += " and " + more + " more";
            }
            PLog("qe::CChapterBase::Serialize",
                 std::string(goneCount > 1 ? "the saved rooms " : "the saved room ") + quoted +
                     (goneCount > 1 ? " are" : " is") + " no longer in the chapter: the game goes on in " +
                     vorn::QuoteString(listed.back()->GetName()));
            m_currentRoom = listed.back();
            listed.pop_back();
            m_backRooms = listed;
            m_closedAtRestore = gone;
        }
    }

    vorn::aSerialize::SerializeFactoryObject(unit, m_showEffect);
    vorn::aSerialize::SerializeString(unit, m_targetRoom);
    PSerializeInventory(unit);
    vorn::aSerialize::SerializeBool(unit, m_scenePaused);
    vorn::aSerialize::SerializeBool(unit, m_closeupShadow);
    m_chapterStore.SerializeSection(unit);
    m_storeLog.Serialize(unit, m_chapterStore);
    PSerializePickAnims(unit);
    PSerializeNameSets(unit, m_pendingPickEnds);
    PSerializeOptionalChild(unit, m_taskManager.get());
    if (CDialogManager* const ui = CDialogManager::GetInstance())
        unit.SerializeChild(*ui);
    PSerializeOptionalChild(unit, CQeCursor::GetInstance());

    if (!reading)
        return;
    // A save from before rooms shared what the stores and the chapter's values
    // leave may hold more rooms than fit: those start over, hearing every key.
    std::vector<std::string> pastShare = std::move(m_roomsPastShare);
    m_roomsPastShare.clear();
    for (std::string& room : m_roomManager.LeaveOutSectionsPastShare())
        pastShare.push_back(std::move(room));
    m_roomManager.HoldStatesBeforeRead(false);
    for (const std::string& room : pastShare)
        m_storeLog.Forget(room);
    // Before any hook of the restore changes the store: a change the room hears
    // then must not count for the keys it has still to hear.
    PBeginCatchUps();
    if (auto* const shower = dynamic_cast<CGameStoreShower*>(m_debugWindows->GetWindow(kStoreWindow)))
        shower->SetStore(&m_chapterStore, kStoreWindow);
    PDebugFollowRoom();
    m_script.SetGlobalObject(m_currentRoom.get(), "room");
}

void CChapterBase::LoadScript()
{
    // A state of its own: nothing the state before held stays in it.
    m_script = CLuaScript();
    const vorn::aFileSystem::aPath scriptFile(m_folder.Combine(L"_chapter.lua"));
    if (m_hasScriptFile && m_script.LoadFile(scriptFile))
        SetScriptGlobals(m_script);
    else
        m_script.Init();
}

std::shared_ptr<aSerializeUnit> CChapterBase::PScriptNode()
{
    std::shared_ptr<aSerializeUnit> node = std::move(m_spareScript);
    m_spareCharge.Clear();
    // Never one a save or a read still holds: its tree would change under it.
    if (!node || node.use_count() != 1)
        node = std::make_shared<aSerializeUnit>();
    node->BeginWrite(true);
    // The values mostly take what they took last time: sized once, not grown.
    if (m_keptScript)
        node->Reserve(m_keptScript->GetData().size());
    return node;
}

void CChapterBase::PKeepScript(std::shared_ptr<aSerializeUnit> section, const bool read)
{
    if (!section)
        return;
    m_keptScriptBytes = section->GetWrittenTreeBytes();
    // A section read from a file is never written into: a write keeps its keep
    // flag and the named children it brought, which are no values of ours.
    PKeepSpare(m_keptScriptRead ? nullptr : std::move(m_keptScript));
    m_keptScript = std::move(section);
    m_keptScriptRead = read;
}

void CChapterBase::PKeepSpare(std::shared_ptr<aSerializeUnit> node)
{
    m_spareScript.reset();
    m_spareCharge.Clear();
    // Kept for speed alone: where the game's data leaves no room for it, the
    // next save writes into fresh memory.
    if (node && m_spareCharge.TryGrow(std::max<uint64_t>(node->GetData().capacity(), node->GetWrittenTreeBytes())))
        m_spareScript = std::move(node);
}

void CChapterBase::PSerializeScript(aSerializeUnit& unit)
{
    if (unit.GetMode() != aSerializeUnit::ModeWrite)
        return;
    // What the rooms' write held for the values is theirs to take now.
    const uint64_t held = std::min<uint64_t>(m_roomManager.TakeChapterShare(), m_keptScript ? m_keptScriptBytes : 0);
    CLuaSerializer::SaveScope::SetCharged(CLuaSerializer::SaveScope::GetCharged() -
                                          std::min(held, CLuaSerializer::SaveScope::GetCharged()));
    const uint64_t charged = CLuaSerializer::SaveScope::GetCharged();
    const bool keep = m_keptScript && (m_scriptSection.KeepsSection() || m_scriptWrittenEarly);
    m_scriptWrittenEarly = false;
    if (!keep)
    {
        std::shared_ptr<aSerializeUnit> section = PScriptNode();
        uint8_t version = 0;
        section->SerializeBytes(&version, 1);
        bool stopped = false;
        const bool whole = CSavedSection::WriteScript(m_script, *section, stopped);
        section->Finish();
        if (whole)
        {
            unit.AppendChild(section);
            PKeepScript(std::move(section));
            return;
        }
        PKeepSpare(std::move(section));
        // Its earlier section would lag the rooms and stores written in this
        // frame: a save that mixes two frames is not written.
        if (stopped)
            vorn::LogKeptLine("qe::CChapterBase::Serialize(). Chapter " + vorn::QuoteString(m_name) +
                              " was stopped while it saved its values: the game is not saved, and the save "
                              "before it is kept");
        if (!m_keptScript || stopped)
            // Written empty or cut short, the section could never be read again:
            // the file saved before stays as it is.
            throw aSerializeException(stopped ? aSerializeException::StoppedInSave
                                              : aSerializeException::NotSavedWhole,
                                      vorn::StringToWString(m_name));
        m_roomManager.NoteLeftOut("qe::CChapterBase::Serialize", "Chapter", m_name,
                                  " was not saved whole, its script stopped");
    }
    // Its values cut short or stopped, or none of the player's: the section the save had goes in again.
    unit.AppendChild(m_keptScript);
    CLuaSerializer::SaveScope::SetCharged(charged);
    CLuaSerializer::SaveScope::Charge(m_keptScriptBytes);
}

void CChapterBase::PWriteScriptEarly()
{
    // Charged where it goes in, as a kept section is.
    const uint64_t charged = CLuaSerializer::SaveScope::GetCharged();
    std::shared_ptr<aSerializeUnit> early = PScriptNode();
    uint8_t version = 0;
    early->SerializeBytes(&version, 1);
    const bool whole = m_script.Serialize(*early);
    early->Finish();
    CLuaSerializer::SaveScope::SetCharged(charged);
    // Cut short, it is written again in its place, and fails the save as it would have.
    if (!whole)
    {
        PKeepSpare(std::move(early));
        return;
    }
    PKeepScript(std::move(early));
    m_scriptWrittenEarly = true;
}

void CChapterBase::PReadScript(aSerializeUnit& unit)
{
    CSavedSection::Steps steps;
    bool ran = false;
    steps.read = [this, &unit, &ran]
    {
        try
        {
            uint8_t version = 0;
            unit.SerializeBytes(&version, 1);
            CSavedSection::ReadScript(m_script, unit, m_name, ran);
            unit.Finish();
        }
        catch (const aSerializeException&)
        {
            unit.Abort();
            throw;
        }
    };
    // The chapter was made for this restore: its state is the script as after
    // its Init while no script code ran in the read (its file's top level runs
    // once); else a new state, with no write of its values first (a script
    // whose "OnSerialize" reads what only play sets would err on it).
    steps.toInit = [this, &ran]
    {
        if (!ran)
            return true;
        LoadScript();
        // The engine's own global, which the engine set in the state before.
        if (CQuestEngine* const engine = CQuestEngine::GetInstance())
            m_script.SetGlobalWrapped(engine, "qe");
        return true;
    };
    steps.scriptStopped = [this] { return CSavedSection::ScriptStopped(m_script); };
    m_scriptSection.Take(steps, "qe::CChapterBase::Serialize", "chapter", m_name);
}

void CChapterBase::OnGameRestored()
{
    if (CDialogManager* const ui = CDialogManager::GetInstance())
        ui->OnGameRestored();
    // A room whose saved state did not fit is back as after its Init: entered,
    // as the current room was when saved.
    if (m_currentRoom && m_currentRoom->GetState() == CRoomBase::ROOM_Loaded)
        PEnterCurrentRoom();
    m_script.CallFunction("OnGameRestored");
}

void CChapterBase::NotePlayed(CRoomBase* const room)
{
    m_scriptSection.NotePlayed();
    if (room != nullptr)
        PNoteRoomPlayed(*room);
}

void CChapterBase::PNoteRoomPlayed(CRoomBase& room)
{
    room.NotePlayed();
    m_storeLog.Release(room.GetName());
}

void CChapterBase::NoteInput()
{
    const vorn::aInputServer* const input = vorn::aInputServer::GetInstance();
    const int32_t state = GetTopState();
    if (input == nullptr || !m_currentRoom || (state != CS_Work && (state < CS_JumpRoom || state > CS_ExitCloseup)))
        return;
    bool acted = !input->GetKeyPresses().empty() || input->GetMouseWheel() != 0;
    for (int button = 0; !acted && button < vorn::aInputServer::kButtonCount; ++button)
    {
        const vorn::aKeyState pressed = input->GetMouseButtonState(button);
        acted = pressed == vorn::KEY_PRESSED || pressed == vorn::KEY_RELEASED;
    }
    if (!acted)
        return;
    for (const RoomPtr& room : m_backRooms)
        if (room)
            PNoteRoomPlayed(*room);
    NotePlayed(m_currentRoom.get());
}

void CChapterBase::SetScriptGlobals(CLuaScript& script)
{
    CProfileManager* const profiles = CProfileManager::GetInstance();
    script.SetGlobalWrapped(this, "chapter");
    script.SetGlobalWrapped(profiles != nullptr ? &profiles->GetCurrentProfile() : nullptr, "profile");
    script.SetGlobalWrapped(CQeCursor::GetInstance(), "cursor");
    script.SetGlobalWrapped(PInventoryScriptable(), "inventory");
    script.SetGlobalWrapped(CDialogManager::GetInstance(), "ui");
    script.SetGlobalWrapped(m_globalStore, "gstore");
    script.SetGlobalWrapped(&m_chapterStore, "cstore");
}

void CChapterBase::GetMetaTable(lua_State* L) { RegisterLuaClass(L); }

void CChapterBase::Update(const float dt)
{
    if (m_completeAtWork && GetTopState() == CS_Work)
        MarkChapterCompleted();
    PGoOnCatchUps();
    PUpdateState(dt);
    if (CQeCursor* const cursor = CQeCursor::GetInstance())
        cursor->Update(dt);
}

void CChapterBase::PUpdateState(const float dt)
{
    switch (GetTopState())
    {
    case CS_Work:
        if (!m_scenePaused)
            UpdateRooms(dt);
        DispatchMouse();
        if (PIsDebugMode())
            DebugUpdate(dt);
        break;
    case CS_LoadingRooms:
    {
        vorn::aResManager* const resources = vorn::aResManager::GetInstance();
        // The pass ends once its pictures are on the card too.
        const bool loading = resources != nullptr && resources->IsLoading();
        if (loading)
            resources->UpdateLoad();
        if (vorn::aGraphServer::UploadLoadedTextures() && !loading)
            m_states.back() = CS_RoomsLoaded;
        break;
    }
    case CS_RoomsLoaded:
        OnEndLoadRooms();
        PopState();
        break;
    case CS_JumpRoom:
    {
        PopState();
        StartShowRoom(m_roomManager.GetRoom(m_targetRoom, true));
        m_targetRoomHold.reset();
        break;
    }
    case CS_JumpCloseup:
        PopState();
        StartShowCloseup(m_roomManager.GetRoom(m_targetRoom, true));
        break;
    case CS_ClearBackRooms:
        ClearBackRooms();
        PopState();
        break;
    case CS_Showing:
    case CS_Hiding:
    case CS_ExitCloseup:
    {
        if (GetTopState() == CS_Showing || GetTopState() == CS_ExitCloseup)
            PHoldShowingClicks();
        if (!m_scenePaused)
            UpdateRooms(dt);
        if (m_showEffect && !m_showEffect->IsFinished())
        {
            m_showEffect->Update(dt);
            break;
        }
        const int32_t state = GetTopState();
        if (state == CS_Showing)
            m_showEffect.reset();
        else if (state == CS_Hiding)
            ClearCurrentRoom();
        else
            OnReturnFromCloseup();
        PopState();
        break;
    }
    default:
        break;
    }
}

void CChapterBase::Render()
{
    const int32_t state = GetTopState();
    CDialogManager* const ui = CDialogManager::GetInstance();
    if (state == CS_LoadingRooms || state == CS_RoomsLoaded)
    {
        // Loading screens are dialogs.
        if (ui != nullptr)
            ui->Render();
        return;
    }
    if (state != CS_Work && !(state >= CS_JumpRoom && state <= CS_ExitCloseup))
        return;

    auto* const server = dynamic_cast<vorn::aGraphServer*>(vorn::IGraphics::GetInstance());
    if (!PDebugHides(vorn::platform::Key::F10))
        RenderRooms();
    // A room that fills all a frame may draw must not hide the GUI or the carried
    // item: the player would be left with no way on.
    if (server != nullptr)
        server->StartDrawAllowance();
    if (ui != nullptr && !PDebugHides(vorn::platform::Key::F11))
        ui->Render();
    if (PIsDebugMode())
        RenderDebugWindows();
    if (server != nullptr)
        server->StartDrawAllowance();
    if (CQeCursor* const cursor = CQeCursor::GetInstance())
        cursor->Draw();
}

bool CChapterBase::IsInCloseup() const { return !m_backRooms.empty(); }

void CChapterBase::SetScenePause(const bool paused)
{
    if (paused == m_scenePaused)
        return;
    m_scenePaused = paused;
    if (m_currentRoom)
        m_currentRoom->SetScenePause(paused);
    for (const RoomPtr& room : m_backRooms)
        if (room)
            room->SetScenePause(paused);
}

bool CChapterBase::JumpRoom(const std::string& name)
{
    const char* const operation = "qe::CChapterBase::JumpRoom";
    if (GetTopState() == CS_JumpRoom)
        return PRefuse(operation, "already in jump state!");
    if (GetTopState() != CS_Work)
        return PRefuse(operation, "cannot jump room if state not work!");
    if (m_roomManager.IsCompleted(name))
        return PRefuse(operation, "room " + vorn::QuoteString(name) + " is completed!");
    if (!m_backRooms.empty() && m_backRooms.back() && m_backRooms.back()->GetName() == name)
        return PRefuse(operation,
                       "room " + vorn::QuoteString(name) + " worked in background, use ExitCloseup().");
    if (!CheckAvailableRoom(name, true) || !PQueueTarget(operation, name))
    {
        if (!m_currentRoom && m_backRooms.empty() && m_targetRoom.empty())
            m_firstRoomRefused = name;
        return false;
    }

    m_targetRoom = name;
    if (!m_backRooms.empty())
        PushState(CS_ClearBackRooms);
    PushState(CS_JumpRoom);
    PCallScriptWithText("OnJumpRoom", name);
    // Keeps a loaded target in use until the jump is carried out.
    m_targetRoomHold = m_roomManager.GetRoom(name, false);
    StartLoadingRooms();
    if (m_currentRoom)
        StartHideCurrentRoom();
    return true;
}

bool CChapterBase::ExitRoom()
{
    const char* const operation = "qe::CChapterBase::ExitRoom";
    if (GetTopState() != CS_Work)
        return PRefuse(operation, "cannot exit from room if state not work!");
    if (!m_currentRoom)
        return PRefuse(operation, "error, current room is null!");
    StartHideCurrentRoom();
    return true;
}

bool CChapterBase::JumpCloseup(const std::string& name)
{
    const char* const operation = "qe::CChapterBase::JumpCloseup";
    if (GetTopState() == CS_JumpCloseup)
        return PRefuse(operation, "already in jump close-up state!");
    if (GetTopState() != CS_Work)
        return PRefuse(operation, "cannot jump close-up if state not work!");
    if (!m_currentRoom)
        return PRefuse(operation, "error, current room is null!");
    if (m_roomManager.IsCompleted(name))
        return PRefuse(operation, "room " + vorn::QuoteString(name) + " is completed!");
    if (m_currentRoom->GetName() == name)
        return PRefuse(operation, "already in the room " + vorn::QuoteString(name) + ".");
    if (!CheckAvailableRoom(name, true) || !PQueueTarget(operation, name))
        return false;

    m_targetRoom = name;
    PushState(CS_JumpCloseup);
    m_currentRoom->OnJumpCloseup(name);
    PCallScriptWithText("OnJumpCloseup", name);
    StartLoadingRooms();
    return true;
}

bool CChapterBase::ExitCloseup()
{
    const char* const operation = "qe::CChapterBase::ExitCloseup";
    if (GetTopState() == CS_ExitCloseup)
        return PRefuse(operation, "already in exit close-up state!");
    if (GetTopState() != CS_Work)
        return PRefuse(operation, "cannot close-up exit if state not work!");
    if (m_backRooms.empty())
        return PRefuse(operation, "back rooms list is empty!");
    const std::string backName = m_backRooms.back() ? m_backRooms.back()->GetName() : std::string();
    if (m_roomManager.IsCompleted(backName))
        return PRefuse(operation, "room " + vorn::QuoteString(backName) + " is completed!");

    PPlaySetupSound(CQeSetup::SOUND_CloseupZoomOut);
    if (PCreateShowRoomEffect(PSetupEffect(&CQeSetup::GetCloseupShowEffect)))
    {
        m_showEffect->StartHide(m_currentRoom, m_backRooms.back());
        PushState(CS_ExitCloseup);
    }
    else
        OnReturnFromCloseup();
    return true;
}

void CChapterBase::ClearBackRooms()
{
    while (!m_backRooms.empty())
    {
        const RoomPtr room = m_backRooms.back();
        if (room && room != m_currentRoom)
            room->OnExit();
        // The room's script may have changed the list meanwhile: drop this room only.
        PEraseBackRoom(room);
    }
}

int CChapterBase::OnRoomEvent(CRoomBase* const room, const int32_t code, void* const data)
{
    const bool toInventory = code == CRoomBase::RoomEventPickedToInventory;
    if (!toInventory && code != CRoomBase::RoomEventPickedISpy)
        return 0;
    const CLogicItem* const item = static_cast<const CLogicItem*>(data);
    if (room == nullptr || item == nullptr)
        return 0;
    // The room has hidden the item already; the animation draws its own copy.
    std::shared_ptr<CInventoryItem> invItem;
    if (toInventory)
        invItem = std::make_shared<CInventoryItem>(item);
    PCreatePickItemAnim(
        PSetupEffect(toInventory ? &CQeSetup::GetPickToInventoryEffect : &CQeSetup::GetPickISpyEffect),
        item->GetCurrentVizObject(),
        toInventory ? CItemPickAnimBase::LAYER_Dialogs : CItemPickAnimBase::LAYER_Rooms, invItem,
        m_roomManager.GetRoom(room->GetName(), true), item->GetName());
    PPlaySetupSound(CQeSetup::SOUND_ItemPickISpy);
    return 0;
}

int CChapterBase::OnDialogEvent(CDialogBase* const dialog, const int32_t code, void* const data)
{
    CDialogBase::FireScriptEvent(m_script.GetState(), dialog, code, data);
    return 0;
}

int CChapterBase::OnDialogManagerEvent(CDialogManager* /*manager*/, const int32_t code, void* /*data*/)
{
    // Items flying to the inventory pass over the non-modal dialogs and under the modal ones.
    const int32_t state = GetTopState();
    if (code == DME_NonModalRendered &&
        (state == CS_Work || (state >= CS_JumpRoom && state <= CS_ExitCloseup)))
        PRenderPickAnims(CItemPickAnimBase::LAYER_Dialogs);
    return 0;
}

int CChapterBase::OnUseItemOnInvItem(CInventory* const inventory, const int32_t code, void* const data)
{
    // Both are the player's clicks on the inventory.
    if (code == CInventory::EVENT_NonISpyClick || code == CInventory::EVENT_UseItemOnCell)
        NotePlayed(nullptr);
    if (code == CInventory::EVENT_NonISpyClick)
    {
        if (const RoomPtr room = m_currentRoom)
            room->OnClickNonISpyOnInventory();
    }
    else if (code == CInventory::EVENT_UseItemOnCell && inventory != nullptr && data != nullptr)
    {
        CInventoryItem* const item =
            inventory->GetFirstItemFromCell(static_cast<const CInventory::UseItemArgs*>(data)->cell);
        PCallScript("OnUseItemOnInvItem", 1, [item](lua_State* L) { LuaPushObject(L, item); });
    }
    return 0;
}

int CChapterBase::OnChapterStoreEvent(CGameDataStore* /*store*/, const int32_t code, void* const data)
{
    if (code != CGameDataStore::EVENT_Changed || data == nullptr)
        return 0;
    // Copies: a handler may change the store again.
    const CGameDataStoreEvent change = *static_cast<const CGameDataStoreEvent*>(data);
    PCallScript("OnChapterStoreEvent", 2,
                [&change](lua_State* L)
                {
                    LPCD::PushString(L, change.key);
                    LPCD::Push(L, change.value);
                });
    PCallScript(("OnChapterStoreEvent_" + change.key).c_str(), 1,
                [&change](lua_State* L) { LPCD::Push(L, change.value); });

    const uint64_t number = m_storeLog.NoteChange(change.key);
    // The rooms entered are the current one and those under its close-ups;
    // each is told once, in the list's order, whatever the list repeats.
    std::vector<std::pair<uint32_t, RoomPtr>> entered;
    entered.reserve(m_backRooms.size() + 1);
    const auto add = [&](const RoomPtr& room)
    {
        if (!room || room->GetState() != CRoomBase::ROOM_Entered)
            return;
        const auto line = m_roomLines.find(room->GetName());
        if (line == m_roomLines.end() || m_roomManager.GetRoom(room->GetName(), false) != room)
            return;
        for (const auto& held : entered)
            if (held.second == room)
                return;
        entered.emplace_back(line->second, room);
    };
    for (const RoomPtr& room : m_backRooms)
        add(room);
    add(m_currentRoom);
    std::sort(entered.begin(), entered.end(),
              [](const auto& a, const auto& b) { return a.first < b.first; });
    for (const auto& [line, room] : entered)
    {
        // A handler that changed the key again has told every entered room the newer value.
        if (m_storeLog.ChangeOf(change.key) != number)
            break;
        if (room->GetState() != CRoomBase::ROOM_Entered)
            continue;
        m_storeLog.NoteHeard(room->GetName(), number);
        room->OnChapterStoreEvent(change.key, change.value);
    }
    return 0;
}

bool CChapterBase::IsInputBlocked() const
{
    if (CDialogManager* const ui = CDialogManager::GetInstance())
    {
        if (ui->IsModal() || ui->GetGuiServer().GetMouseWidget() != nullptr)
            return true;
    }
    return m_debugWindows->IsMouseOverWindow();
}

void CChapterBase::PHoldShowingClicks()
{
    const vorn::aInputServer* const input = vorn::aInputServer::GetInstance();
    if (input == nullptr)
        return;
    // Only a press on the room is kept: one a dialog or the panel took is
    // theirs (the menu's button that closed it leaves the pointer over the
    // room), and one on the back is no click on the room.
    // A close-up zooming out gives way to the room below: a click goes there.
    const RoomPtr target =
        GetTopState() == CS_ExitCloseup ? (m_backRooms.empty() ? nullptr : m_backRooms.back()) : m_currentRoom;
    const bool blocked = IsInputBlocked();
    for (int button = 0; button < vorn::aInputServer::kButtonCount; ++button)
    {
        const uint32_t bit = 1u << button;
        const vorn::aKeyState state = input->GetMouseButtonState(button);
        if (state == vorn::KEY_PRESSED)
        {
            // Judged where it went down: the pointer may have moved on since.
            const vorn::Point pressAt = input->GetMousePressPos(button);
            if (!target || blocked || !target->HitTest(pressAt))
            {
                m_showingPresses &= ~bit;
                m_showingReleases &= ~bit;
                continue;
            }
            m_showingPresses |= bit;
            m_showingReleases &= ~bit;
            m_showingPressAt = pressAt;
        }
        else if (state == vorn::KEY_RELEASED && (m_showingPresses & bit) != 0)
            m_showingReleases |= bit;
    }
}

void CChapterBase::DispatchMouse()
{
    // Held for this frame only: a room the mouse is not over now does not hear them.
    const uint32_t showingPresses = m_showingPresses;
    const uint32_t showingReleases = m_showingReleases;
    const vorn::Point showingPressAt = m_showingPressAt;
    m_showingPresses = 0;
    m_showingReleases = 0;
    const vorn::aInputServer* const input = vorn::aInputServer::GetInstance();
    if (input == nullptr)
        return;
    const vorn::Point position = input->GetMousePos();
    CQeCursor* const cursor = CQeCursor::GetInstance();
    // Held here: a script the room runs may switch rooms while the room is busy.
    const RoomPtr room = m_currentRoom;
    // A drag keeps the mouse wherever the pointer goes, over the panel too, until
    // its release; only a modal window takes it, and then the release is not seen.
    bool dragging = room && room->GetDraggedItem() != nullptr;
    if (dragging && input->GetMouseButtonState(0) == vorn::KEY_UP)
    {
        room->EndDrag();
        dragging = false;
    }
    const CDialogManager* const ui = CDialogManager::GetInstance();
    const bool blocked = dragging ? ui != nullptr && ui->IsModal() : IsInputBlocked();

    const bool roomHit = !blocked && room && room->HitTest(position);
    const bool roomTakesMouse = room && !room->IsScenePaused() && room->IsUserControlEnabled();
    // A press belongs where it went down, though the pointer moved on within
    // the frame: a flick out of the room is the room's, one from the back the back's.
    const auto movedOn = [&](int button)
    {
        return input->GetMouseButtonState(button) == vorn::KEY_PRESSED &&
               input->GetMousePressPos(button) != position;
    };
    bool pressedOnRoom = false;
    for (int button = 0; button < vorn::aInputServer::kButtonCount; ++button)
    {
        if (movedOn(button) && !blocked && room && room->HitTest(input->GetMousePressPos(button)))
            pressedOnRoom = true;
    }
    const bool overRoom = (roomHit || pressedOnRoom) && roomTakesMouse;
    const bool overBack = !blocked && !roomHit && !overRoom && m_screenRect.Contains(position.x, position.y);

    if (overRoom != m_mouseInRoom)
    {
        if (overRoom)
            room->OnMouseEnter();
        else
        {
            if (room)
                room->OnMouseLeave();
            if (cursor != nullptr)
                cursor->SetTypeArrow();
        }
        m_mouseInRoom = overRoom;
    }

    if (overBack != m_mouseOverBack)
    {
        if (overBack)
        {
            if (roomTakesMouse)
                room->OnMouseEnterOnBack();
        }
        else if (cursor != nullptr)
            cursor->SetTypeArrow();
        m_mouseOverBack = overBack;
    }

    if (m_mouseInRoom && room)
    {
        const vorn::Point scenePoint = room->ScreenToScene(position);
        room->OnMouseUpdate(scenePoint);
        for (int button = 0; button < vorn::aInputServer::kButtonCount; ++button)
        {
            // Switching rooms clears the flag: the new room starts outside.
            if (!m_mouseInRoom || room != m_currentRoom)
                break;
            // A press the fade-in kept comes first (and its release, when that
            // came in the fade too); the button's state now follows as ever.
            const uint32_t bit = 1u << button;
            if ((showingPresses & bit) != 0)
            {
                // Where it was made: the pointer may have moved on (onto a way
                // out, say) since.
                const vorn::Point pressPoint = room->ScreenToScene(showingPressAt);
                NotePlayed(room.get());
                room->OnMouseUpdate(pressPoint);
                if (m_mouseInRoom && room == m_currentRoom)
                    room->OnMousePress(pressPoint, button);
                if ((showingReleases & bit) != 0 && m_mouseInRoom && room == m_currentRoom)
                    room->OnMouseRelease(pressPoint, button);
                if (!m_mouseInRoom || room != m_currentRoom)
                    break;
                room->OnMouseUpdate(scenePoint);
            }
            const vorn::aKeyState state = input->GetMouseButtonState(button);
            if (state == vorn::KEY_PRESSED || state == vorn::KEY_RELEASED)
                NotePlayed(room.get());
            const vorn::Point pressAt = input->GetMousePressPos(button);
            if (state == vorn::KEY_PRESSED && pressAt != position && room->HitTest(pressAt))
            {
                // The press where it went down, then the motion made since:
                // a flick that moved on within the frame still drags.
                const vorn::Point pressPoint = room->ScreenToScene(pressAt);
                room->OnMouseUpdate(pressPoint);
                if (m_mouseInRoom && room == m_currentRoom)
                    room->OnMousePress(pressPoint, button);
                if (!m_mouseInRoom || room != m_currentRoom)
                    break;
                room->OnMouseUpdate(scenePoint);
            }
            else if (state == vorn::KEY_PRESSED && !movedOn(button))
                room->OnMousePress(scenePoint, button);
            else if (state == vorn::KEY_RELEASED)
                room->OnMouseRelease(scenePoint, button);
        }
    }

    const vorn::aKeyState left = input->GetMouseButtonState(0);
    const vorn::Point leftAt = input->GetMousePressPos(0);
    const bool pressedOnBack = movedOn(0) ? !blocked && room == m_currentRoom &&
                                                !(room && room->HitTest(leftAt)) &&
                                                m_screenRect.Contains(leftAt.x, leftAt.y)
                                          : m_mouseOverBack;
    if (left == vorn::KEY_PRESSED && pressedOnBack)
        m_backPressed = true;
    else if (m_mouseOverBack)
    {
        if (m_backPressed && left == vorn::KEY_RELEASED)
        {
            if (const RoomPtr current = m_currentRoom)
            {
                NotePlayed(current.get());
                current->OnMouseClickOnBack();
            }
            m_backPressed = false;
        }
    }
    if (m_backPressed && left != vorn::KEY_PRESSED && left != vorn::KEY_HELD)
        m_backPressed = false;
}

void CChapterBase::DebugUpdate(const float dt)
{
    m_debugItemInfo->Update(dt);
    m_debugWindows->Update(dt);

    if (auto* const roomList = dynamic_cast<CRoomListBox*>(m_debugWindows->GetWindow(m_name)))
    {
        if (roomList->IsVisible())
        {
            const std::string selected = roomList->GetSelectedRoom();
            if (!selected.empty())
            {
                roomList->Hide();
                JumpRoom(selected);
            }
        }
    }

    const vorn::aInputServer* const input = vorn::aInputServer::GetInstance();
    if (m_currentRoom && input != nullptr && input->GetCommandKeyState(vorn::platform::Key::Q) == vorn::KEY_PRESSED)
    {
        NotePlayed(m_currentRoom.get());
        m_currentRoom->CheatSkip();
        m_currentRoom->Solve();
    }

    if (auto* const box = dynamic_cast<CTextBox*>(m_debugWindows->GetWindow(kCursorWindow)))
        box->ShowCursorInfo(m_currentRoom && m_currentRoom->GetActiveItem() != nullptr
                                ? m_currentRoom->GetActiveItem()->GetName()
                                : std::string());
}

void CChapterBase::UpdateRooms(const float dt)
{
    // Walks a copy: a room's script may clear the back rooms or move between
    // rooms while it is updated. A room dropped meanwhile is not updated.
    const std::vector<RoomPtr> backRooms = m_backRooms;
    for (const RoomPtr& room : backRooms)
        if (room && std::find(m_backRooms.begin(), m_backRooms.end(), room) != m_backRooms.end())
            room->Update(dt);
    if (const RoomPtr current = m_currentRoom)
        current->Update(dt);
    PUpdatePickAnims(dt);
    PUpdateInventory(dt);
    PCallScript("OnUpdate", 1, [dt](lua_State* L) { lua_pushnumber(L, dt); });
}

void CChapterBase::RenderRooms()
{
    if (!m_currentRoom)
        return;
    auto* const server = dynamic_cast<vorn::aGraphServer*>(vorn::IGraphics::GetInstance());
    vorn::Rect savedClip;
    if (server != nullptr)
    {
        savedClip = server->GetClipRegion();
        server->SetClipRegion(m_screenRect);
    }
    // Each open close-up level veils the rooms below it once more; the veil over
    // the last back room follows the effect that shows or hides the close-up.
    const CQeSetup* const setup = CQeSetup::GetInstance();
    const uint32_t shade = setup != nullptr ? setup->GetCloseupBackColor(kDefaultCloseupBackColor)
                                            : kDefaultCloseupBackColor;
    for (size_t i = 0; i < m_backRooms.size(); ++i)
    {
        if (m_backRooms[i])
            m_backRooms[i]->Render();
        if (!m_closeupShadow)
            continue;
        vorn::aColor color(shade);
        if (i + 1 == m_backRooms.size() && m_showEffect)
            color.ScaleAlpha(m_showEffect->GetProgress());
        vorn::DrawRectI(m_screenRect, true, color);
    }
    if (m_showEffect)
        m_showEffect->Render();
    else
        m_currentRoom->Render();
    PRenderPickAnims(0);
    if (server != nullptr)
        server->SetClipRegion(savedClip);
    m_debugItemInfo->Render(vorn::Point(m_screenRect.x, m_screenRect.y));
}

void CChapterBase::RenderDebugWindows() { m_debugWindows->Render(); }

void CChapterBase::SetCurrentRoom(const RoomPtr& room, const bool exitOld)
{
    if (m_currentRoom && exitOld)
    {
        m_script.CallFunction("OnExitRoom");
        m_currentRoom->OnExit();
    }
    else if (m_currentRoom && (m_mouseInRoom || m_currentRoom->GetActiveItem() != nullptr))
    {
        // The room stays behind a close-up: the thing under the pointer lets go
        // of its hover look, which no later move over the room would undo.
        m_currentRoom->OnMouseLeave();
    }
    m_currentRoom = room;
    m_mouseOverBack = false;
    m_backPressed = false;
    m_mouseInRoom = false;
    m_showingPresses = 0;
    m_showingReleases = 0;
    PDebugFollowRoom();
    m_script.SetGlobalObject(m_currentRoom.get(), "room");
    PEnterCurrentRoom();
}

void CChapterBase::PEnterCurrentRoom()
{
    // Held: the room's handlers may switch rooms.
    const RoomPtr current = m_currentRoom;
    if (!current)
        return;
    // A room back as after its Init and not played since keeps its section's
    // record as it stands before its entry: what it hears from its own entry
    // hooks on is in none of that section.
    if (current->GetSavedSection().KeepsSection())
        m_storeLog.Keep(current->GetName());
    // A room that never left (the one behind a closed close-up) is not entered
    // again, but still catches up.
    current->OnEntry();
    PCatchUpStore(current);
    PCatchUpPickEnds(current);
}

void CChapterBase::PCatchUpStore(const RoomPtr& room)
{
    // A room back as after its Init hears every key again.
    if (room->GetSavedSection().TakeUntold())
        m_storeLog.Forget(room->GetName());
    m_storeLog.BeginCatchUp(room->GetName());
    PGoOnCatchingUp(*room, PThreadSeconds() + kStoreCatchUpSecondsPerFrame);
}

bool CChapterBase::PGoOnCatchingUp(CRoomBase& room, const double until)
{
    const std::string name = room.GetName();
    // Gathering reads the clock now and then: it costs a system call, more than
    // a step. Each key is read for before it is told: its handler may cost
    // anything, and cheap keys say nothing of the next (a step of sixteen
    // unread let a frame run past its share by fifteen costly keys).
    uint32_t gathered = 0;
    for (;;)
    {
        // Gathering the keys that wait is shared out as telling them is.
        if (!m_storeLog.GatherCatchUp(name, kStoreCatchUpGatherSteps))
        {
            if (++gathered % kStoreCatchUpClockStep == 0 && PThreadSeconds() >= until)
                return false;
            continue;
        }
        // Before the key is taken: one taken is no longer waiting.
        if (PThreadSeconds() >= until)
            return false;
        const std::string* const next = m_storeLog.NextCatchUpKey(name);
        if (next == nullptr)
        {
            if (m_storeLog.IsCatchingUp(name))
                continue;
            return true;
        }
        // A copy: the handler may change the store.
        const std::string key = *next;
        room.OnChapterStoreEvent(key, m_chapterStore.GetValue(key));
    }
}

void CChapterBase::PBeginCatchUps()
{
    // The rooms entered that have not heard every change: a game restored while
    // one was catching up goes on where it stood.
    std::vector<RoomPtr> entered(m_backRooms);
    entered.push_back(m_currentRoom);
    for (const RoomPtr& room : entered)
        if (room && room->GetState() == CRoomBase::ROOM_Entered && !m_storeLog.IsCatchingUp(room->GetName()) &&
            m_storeLog.GetHeardUpTo(room->GetName()) < m_storeLog.GetChangeCount())
            m_storeLog.BeginCatchUp(room->GetName());
}

void CChapterBase::PGoOnCatchUps()
{
    PBeginCatchUps();
    const std::vector<std::string> rooms = m_storeLog.CatchingUpRooms();
    if (rooms.empty())
        return;
    const double until = PThreadSeconds() + kStoreCatchUpSecondsPerFrame;
    for (const std::string& name : rooms)
    {
        const RoomPtr room = m_roomManager.GetRoom(name, false);
        if (!room || room->GetState() != CRoomBase::ROOM_Entered)
            m_storeLog.PauseCatchUp(name);
        else if (!PGoOnCatchingUp(*room, until))
            return;
    }
}

void CChapterBase::PCatchUpPickEnds(const RoomPtr& room)
{
    const auto it = m_pendingPickEnds.find(room->GetName());
    if (it == m_pendingPickEnds.end())
        return;
    const std::set<std::string> itemNames = std::move(it->second);
    m_pendingPickEnds.erase(it);
    for (const std::string& itemName : itemNames)
        PEndPickInRoom(*room, itemName);
}

void CChapterBase::PEndPickInRoom(CRoomBase& room, const std::string& itemName)
{
    CLogicItemManager* const items = room.GetItemManager();
    room.OnEndPickedItemAnim(items != nullptr ? items->GetItem(itemName, true) : nullptr);
}

void CChapterBase::StartHideCurrentRoom()
{
    if (PCreateShowRoomEffect(PSetupEffect(&CQeSetup::GetRoomShowEffect)))
    {
        m_showEffect->StartHide(m_currentRoom, nullptr);
        PushState(CS_Hiding);
    }
    else
        ClearCurrentRoom();
}

void CChapterBase::StartShowRoom(const RoomPtr& room)
{
    SetCurrentRoom(room, true);
    // A target whose load failed leaves no room: nothing to show it on.
    if (!room)
    {
        m_startUnfinished = true;
        PRefuseUnloadable("qe::CChapterBase::StartShowRoom", m_targetRoom);
        return;
    }
    if (PCreateShowRoomEffect(PSetupEffect(&CQeSetup::GetRoomShowEffect)))
    {
        PushState(CS_Showing);
        m_showEffect->StartShow(m_currentRoom, nullptr);
    }
}

void CChapterBase::StartShowCloseup(const RoomPtr& room)
{
    // A close-up whose load failed leaves the player where they were.
    if (!room)
    {
        PRefuseUnloadable("qe::CChapterBase::StartShowCloseup", m_targetRoom);
        return;
    }
    PPlaySetupSound(CQeSetup::SOUND_CloseupZoomIn);
    if (m_currentRoom)
        m_backRooms.push_back(m_currentRoom);
    // The room below stays entered.
    SetCurrentRoom(room, false);
    if (PCreateShowRoomEffect(PSetupEffect(&CQeSetup::GetCloseupShowEffect)))
    {
        PushState(CS_Showing);
        m_showEffect->StartShow(room, m_backRooms.empty() ? nullptr : m_backRooms.back());
    }
}

void CChapterBase::ClearCurrentRoom()
{
    m_showEffect.reset();
    SetCurrentRoom(nullptr, true);
}

void CChapterBase::OnReturnFromCloseup()
{
    m_showEffect.reset();
    if (m_backRooms.empty())
        return;
    const std::string closeupName = m_currentRoom ? m_currentRoom->GetName() : std::string();
    const RoomPtr back = m_backRooms.back();
    // The clicks of the zoom-out are the room's below, which becomes current.
    const uint32_t presses = m_showingPresses;
    const uint32_t releases = m_showingReleases;
    SetCurrentRoom(back, true);
    if (m_currentRoom == back)
    {
        m_showingPresses = presses;
        m_showingReleases = releases;
    }
    PEraseBackRoom(back);
    if (back)
        back->OnReturnFromCloseup(closeupName);
    PCallScriptWithText("OnReturnFromCloseup", closeupName);
}

bool CChapterBase::PCreateShowRoomEffect(const std::string& className)
{
    m_showEffect.reset(vorn::Templates::aObjFactory<CRoomShowAnimBase>::Create(className));
    if (m_showEffect)
        return true;
    PLog("qe::CChapterBase::PCreateShowRoomEffect", "not found room show effect: " + className);
    return false;
}

bool CChapterBase::PCreatePickItemAnim(const std::string& className,
                                       const std::shared_ptr<CVizObject>& vizObject, const int32_t layer,
                                       const std::shared_ptr<CInventoryItem>& invItem, const RoomPtr& room,
                                       const std::string& itemName)
{
    PickAnimPtr anim = CItemPickAnimBase::Create(className, vizObject.get(), layer, invItem, room, itemName);
    if (!anim)
    {
        PLog("qe::CChapterBase::PCreatePickItemAnim", "not found pick item effect: " + className);
        return false;
    }
    m_pickAnims.push_back(std::move(anim));
    return true;
}

void CChapterBase::CompletePickAnimations()
{
    // The finished ones end at the next update.
    const std::list<PickAnimPtr> anims = m_pickAnims;
    for (const PickAnimPtr& anim : anims)
        anim->Complete();
}

void CChapterBase::OnEndLoadRooms()
{
    m_roomManager.StartPendingRooms();
    m_script.CallFunction("OnEndLoadRooms");
}

void CChapterBase::OnEndPickedItemAnim(const PickAnimPtr& anim)
{
    if (!anim)
        return;
    if (const std::shared_ptr<CInventoryItem>& item = anim->GetItem())
    {
        if (m_inventory)
            m_inventory->AddItem(item.get());
        else
            PLog("qe::CChapterBase::OnEndPickedItemAnim",
                 "no inventory, picked item " + vorn::QuoteString(item->GetName()) + " is dropped");
    }
    const RoomPtr room = anim->GetRoom();
    if (!room)
        return;
    // A room the player has left hears of it when it is next made current.
    if (room->GetState() == CRoomBase::ROOM_Entered)
        PEndPickInRoom(*room, anim->GetItemName());
    else
        m_pendingPickEnds[room->GetName()].insert(anim->GetItemName());
}

void CChapterBase::PushState(const int32_t state)
{
    if (!m_states.empty() && m_states.back() == state)
    {
        PLog("qe::CChapterBase::PushState", "already in this state");
        return;
    }
    m_states.push_back(state);
}

void CChapterBase::PopState()
{
    if (m_states.empty())
    {
        PLog("qe::CChapterBase::PopState", "previous states list is empty!");
        return;
    }
    m_states.pop_back();
}

bool CChapterBase::MarkChapterCompleted()
{
    const int32_t top = GetTopState();
    if (top == CS_Completed || top == CS_Released)
        return top == CS_Completed;
    // Asked during a jump, a close-up's return or a load (OnReturnFromCloseup
    // runs in one): the chapter completes as soon as it is back at work.
    if (top != CS_Work)
    {
        m_completeAtWork = true;
        return true;
    }
    m_completeAtWork = false;
    m_states.back() = CS_Completed;
    return true;
}

std::string CChapterBase::TakeFirstRoomRefused()
{
    std::string name;
    name.swap(m_firstRoomRefused);
    return name;
}

bool CChapterBase::IsChapterCompleted() const { return GetTopState() == CS_Completed; }

void CChapterBase::StartLoadingRooms()
{
    if (!m_roomManager.HasPendingLoads())
        return;
    m_script.CallFunction("OnStartLoadRooms");
    if (vorn::aResManager* const resources = vorn::aResManager::GetInstance())
        resources->LoadTasks(vorn::LOAD_MODE_BACKGROUND);
    PushState(CS_LoadingRooms);
}

void CChapterBase::Release()
{
    const int32_t top = GetTopState();
    const bool started = top != CS_Created && top != CS_Released;
    m_completeAtWork = false;
    m_firstRoomRefused.clear();
    if (started)
        if (CQeCursor* const cursor = CQeCursor::GetInstance())
            cursor->RemoveItem();
    // What OneTimeInit made goes whatever state it stopped in.
    m_inventory.reset();
    m_taskManager.reset();
    if (!started)
        return;
    if (vorn::aResManager* const resources = vorn::aResManager::GetInstance())
        resources->DeleteGroup(m_name);
    m_states.back() = CS_Released;
}

uint64_t CChapterBase::RoomNamesMemoryBytes(const uint64_t lines, const uint64_t chars)
{
    // The names, the copies of those a save holds room for, and each name's line.
    constexpr uint64_t kLineIndexBytes = 64;
    return 2 * vorn::aFileSystem::LinesMemoryBytes<std::string>(lines, chars) + lines * kLineIndexBytes;
}

void CChapterBase::PIndexRooms()
{
    m_roomLines.clear();
    m_savedRoomNames.clear();
    m_roomLines.reserve(m_roomNames.size());
    // Rooms past the bound cannot be entered: the first is named at its line.
    uint32_t firstPast = 0;
    uint64_t past = 0;
    for (uint32_t line = 0; line < m_roomNames.size(); ++line)
    {
        const std::string& name = m_roomNames[line];
        if (m_roomLines.count(name) != 0)
            continue;
        if (m_roomManager.HasRoomFolder(name))
        {
            if (m_savedRoomNames.size() >= kMaxRooms)
            {
                if (past++ == 0)
                    firstPast = line;
                continue;
            }
            m_savedRoomNames.push_back(name);
        }
        m_roomLines.emplace(name, line);
    }
    if (past == 0)
        return;
    const std::string list = vorn::WStringToString(
        vorn::aFileSystem::DataSpelling(vorn::aFileSystem::aPath(m_folder.Combine(L"_rooms.list"))));
    PLog("qe::CChapterBase::OneTimeInit",
         list + ":" + std::to_string(uint64_t(firstPast) + 1) + ": the room " +
             vorn::QuoteString(m_roomNames[firstPast]) + " is past the " + std::to_string(kMaxRooms) +
             " rooms a chapter may have: it cannot be entered" +
             (past > 1 ? ", nor the " + std::to_string(past - 1) + " rooms listed after it" : std::string()));
}

// What a content maker needs to mend a room name the room list lacks: the list
// may spell it in other letter case, or its folder exists but is not listed.
std::string CChapterBase::PWhyRoomNotAvailable(const std::string& name) const
{
    const std::string list =
        vorn::QuoteString(vorn::WStringToString(m_folder.Combine(L"_rooms.list")));
    if (std::find(m_roomNames.begin(), m_roomNames.end(), name) != m_roomNames.end())
        return " " + list + " lists it past the " + std::to_string(kMaxRooms) + " rooms a chapter may have.";
    const std::string lower = vorn::ToLower(name);
    for (const std::string& room : m_roomNames)
        if (vorn::ToLower(room) == lower)
            return " " + list + " lists it as " + vorn::QuoteString(room) + ": letter case counts here.";
    const CRoomResourcesMap* const folders = CRoomResourcesMap::GetInstance();
    if (folders != nullptr && folders->IsRoomExists(name))
        return " Its folder exists, but " + list + " does not list it.";
    return std::string();
}

bool CChapterBase::CheckAvailableRoom(const std::string& name, const bool log) const
{
    if (name.empty() || name[0] == ' ' || name[0] == ';')
    {
        PLog("qe::CChapterBase::CheckAvailableRoom", "error room name " + vorn::QuoteString(name) + " !");
        return false;
    }
    if (m_roomLines.count(name) != 0)
        return true;
    if (log)
        PLog("qe::CChapterBase::CheckAvailableRoom", "room " + vorn::QuoteString(name) + " not exists!" +
                                                         PWhyRoomNotAvailable(name) +
                                                         vorn::aFileSystem::aChapterFiles::ScriptWhere());
    return false;
}

bool CChapterBase::AddRoomToLoadTask(const std::string& name)
{
    if (m_roomManager.IsRoomLoaded(name) || !CheckAvailableRoom(name, true))
        return false;
    return m_roomManager.AddTaskToLoadRoom(name, true);
}

CChapterBase::RoomPtr CChapterBase::GetRoom(const std::string& name, const bool log) const
{
    return m_roomManager.GetRoom(name, log);
}

int32_t CChapterBase::GetTopState() const { return m_states.empty() ? int32_t(CS_Released) : m_states.back(); }

namespace
{

// The "CChapter" methods that reach the chapter's room manager.
void LuaMarkRoomCompleted(CChapterBase& self, const std::string& name)
{
    self.GetRoomManager().MarkCompleted(name);
}

// Queuing a room reads and parses its room.ini in the call.
bool LuaAddRoomToLoadTask(CChapterBase& self, const std::string& name, lua_State* L)
{
    LuaChargeRoomQueue(L, name, "chapter:AddRoomToLoadTask");
    return self.AddRoomToLoadTask(name);
}

// A jump to a room not loaded queues it as AddRoomToLoadTask does, in the call.
bool LuaJumpRoom(CChapterBase& self, const std::string& name, lua_State* L)
{
    LuaChargeRoomQueue(L, name, "chapter:JumpRoom");
    return self.JumpRoom(name);
}

bool LuaJumpCloseup(CChapterBase& self, const std::string& name, lua_State* L)
{
    LuaChargeRoomQueue(L, name, "chapter:JumpCloseup");
    return self.JumpCloseup(name);
}

bool LuaIsRoomCompleted(CChapterBase& self, const std::string& name)
{
    return self.GetRoomManager().IsCompleted(name);
}

void LuaSafeDeleteRoom(CChapterBase& self, const std::string& name)
{
    self.GetRoomManager().SafeDeleteRoom(name);
}

} // namespace

void CChapterBase::RegisterLuaClass(lua_State* L)
{
    // Flat lookup: a chapter object answers its methods and "tasks" only.
    LuaObjectClass cls(L, "CChapter", LuaIndexStyle::Flat);
    if (!cls.IsNew())
        return;
    // Pointers to virtual members call through the object, so a derived
    // chapter's override runs.
    cls.Method("GetName", &CChapterBase::GetName)
        .Method("MarkChapterCompleted", &CChapterBase::MarkChapterCompleted)
        .Method("IsChapterCompleted", &CChapterBase::IsChapterCompleted)
        .Method("MarkRoomCompleted", &LuaMarkRoomCompleted)
        .Method("IsRoomCompleted", &LuaIsRoomCompleted)
        .Method("SafeDeleteRoom", &LuaSafeDeleteRoom)
        .Method("CheckAvailableRoom", &CChapterBase::CheckAvailableRoom)
        .Method("AddRoomToLoadTask", &LuaAddRoomToLoadTask)
        .Method("StartLoadingRooms", &CChapterBase::StartLoadingRooms)
        .Method("SetScenePause", &CChapterBase::SetScenePause)
        .Method("IsScenePaused", &CChapterBase::IsScenePaused)
        .Method("IsInCloseup", &CChapterBase::IsInCloseup)
        .Method("JumpRoom", &LuaJumpRoom)
        .Method("ExitRoom", &CChapterBase::ExitRoom)
        .Method("JumpCloseup", &LuaJumpCloseup)
        .Method("ExitCloseup", &CChapterBase::ExitCloseup)
        .Method("ClearBackRooms", &CChapterBase::ClearBackRooms)
        .Method("EnableCloseupShadow", &CChapterBase::EnableCloseupShadow)
        .Method("IsCloseupShadowEnabled", &CChapterBase::IsCloseupShadowEnabled)
        .Getter("tasks", &CChapterBase::GetTaskManager);
}

void CChapterBase::PLog(const char* const operation, const std::string& text) const
{
    vorn::LogLine(std::string(operation) + "(). Chapter " + vorn::QuoteString(m_name) + ", " + text);
}

bool CChapterBase::PRefuse(const char* const operation, const std::string& text) const
{
    PLog(operation, text);
    return false;
}

bool CChapterBase::PQueueTarget(const char* const operation, const std::string& name)
{
    if (m_roomManager.IsRoomLoaded(name) || m_roomManager.IsRoomPending(name) || AddRoomToLoadTask(name))
        return true;
    return PRefuseUnloadable(operation, name);
}

bool CChapterBase::PRefuseUnloadable(const char* const operation, const std::string& name)
{
    PRefuse(operation, "room " + vorn::QuoteString(name) + " cannot be loaded!" +
                           vorn::aFileSystem::aChapterFiles::ScriptWhere());
    OnJumpUnloadable(name);
    return false;
}

void CChapterBase::PEraseBackRoom(const RoomPtr& room)
{
    for (auto it = m_backRooms.end(); it != m_backRooms.begin();)
    {
        --it;
        if (*it == room)
        {
            m_backRooms.erase(it);
            return;
        }
    }
}

void CChapterBase::PCallScriptWithText(const char* const name, const std::string& text)
{
    PCallScript(name, 1, [&text](lua_State* L) { LPCD::PushString(L, text); });
}

void CChapterBase::PCallScript(const char* const name, const int nargs,
                               const std::function<void(lua_State*)>& push)
{
    lua_State* const L = m_script.GetState();
    if (L == nullptr)
        return;
    const int top = lua_gettop(L);
    if (LuaGetGlobalFunction(L, name))
    {
        push(L);
        LuaProtectedCall(L, nargs, 0);
    }
    lua_settop(L, top);
}

void CChapterBase::PSerializeStates(aSerializeUnit& unit)
{
    uint32_t count = static_cast<uint32_t>(m_states.size());
    unit.SerializeSize(count);
    if (unit.GetMode() != aSerializeUnit::ModeRead)
    {
        for (int32_t& state : m_states)
            vorn::aSerialize::SerializeInteger(unit, state);
        return;
    }
    unit.CheckCount(count, 4);
    std::vector<int32_t> states(count, 0);
    for (int32_t& state : states)
        vorn::aSerialize::SerializeInteger(unit, state);
    // Only a stack the chapter can carry on from: work or completed at the
    // bottom, passes and transitions above.
    bool valid = !states.empty() && PIsRestorableBottom(states.front());
    for (size_t i = 1; valid && i < states.size(); ++i)
        valid = PIsRestorableTransient(states[i]);
    if (!valid)
    {
        PLog("qe::CChapterBase::Serialize", "the saved state stack cannot be restored");
        throw aSerializeException(aSerializeException::BadSize);
    }
    m_states = std::move(states);
}

void CChapterBase::PSerializeNameSets(aSerializeUnit& unit, NameSetMap& map)
{
    uint32_t count = static_cast<uint32_t>(map.size());
    unit.SerializeSize(count);
    if (unit.GetMode() != aSerializeUnit::ModeRead)
    {
        for (auto& [key, names] : map)
        {
            std::string name = key;
            vorn::aSerialize::SerializeString(unit, name);
            uint32_t size = static_cast<uint32_t>(names.size());
            unit.SerializeSize(size);
            for (const std::string& entry : names)
            {
                std::string copy = entry;
                vorn::aSerialize::SerializeString(unit, copy);
            }
        }
        return;
    }
    // A key and its set size take at least two size fields.
    unit.CheckCount(count, 4);
    map.clear();
    for (uint32_t i = 0; i < count; ++i)
    {
        std::string key;
        vorn::aSerialize::SerializeString(unit, key);
        std::set<std::string>& names = map[key];
        names.clear();
        uint32_t size = 0;
        unit.SerializeSize(size);
        unit.CheckCount(size, 2);
        for (uint32_t j = 0; j < size; ++j)
        {
            std::string name;
            vorn::aSerialize::SerializeString(unit, name);
            names.insert(std::move(name));
        }
    }
}

void CChapterBase::PDebugFollowRoom()
{
    if (auto* const roomList = dynamic_cast<CRoomListBox*>(m_debugWindows->GetWindow(m_name)))
        roomList->SetCurrentRoom(m_currentRoom);
    m_debugItemInfo->SetRoom(m_currentRoom);
}

void CChapterBase::PAddDebugWindows()
{
    const CQeSetup* const setup = CQeSetup::GetInstance();
    auto cursorBox = std::make_unique<CTextBox>();
    cursorBox->Init(setup != nullptr ? setup->GetSystemFont() : nullptr, 0x800000FFu, 0x80C0C0C0u, 3);
    m_debugWindows->AddWindow(std::move(cursorBox), kCursorWindow, 0);

    auto storeShower = std::make_unique<CGameStoreShower>();
    storeShower->SetStore(&m_chapterStore, kStoreWindow);
    m_debugWindows->AddWindow(std::move(storeShower), kStoreWindow, kStoreHotKey);

    auto roomList = std::make_unique<CRoomListBox>();
    roomList->FillRooms(m_name, std::list<std::string>(m_roomNames.begin(), m_roomNames.end()));
    m_debugWindows->AddWindow(std::move(roomList), m_name, kRoomListHotKey);
}

void CChapterBase::PSerializePickAnims(aSerializeUnit& unit)
{
    uint32_t count = static_cast<uint32_t>(m_pickAnims.size());
    unit.SerializeSize(count);
    if (unit.GetMode() != aSerializeUnit::ModeRead)
    {
        for (PickAnimPtr& anim : m_pickAnims)
            vorn::aSerialize::SerializeFactoryObject(unit, anim);
        return;
    }
    // Each record holds at least its name's size field. The list changes only
    // once every record has been read and found sound.
    unit.CheckCount(count, 2);
    std::list<PickAnimPtr> anims(count);
    for (PickAnimPtr& anim : anims)
    {
        vorn::aSerialize::SerializeFactoryObject(unit, anim);
        // A pick on no known layer would never be drawn.
        if (anim && anim->GetLayer() != CItemPickAnimBase::LAYER_Rooms &&
            anim->GetLayer() != CItemPickAnimBase::LAYER_Dialogs)
        {
            PLog("qe::CChapterBase::Serialize", "saved pick animation of item " +
                                                    vorn::QuoteString(anim->GetItemName()) + " has layer " +
                                                    std::to_string(anim->GetLayer()));
            throw aSerializeException(aSerializeException::BadSize, L"pick animation");
        }
    }
    // A class that is not registered leaves no animation.
    anims.remove(nullptr);
    m_pickAnims = std::move(anims);
}

void CChapterBase::PUpdatePickAnims(const float dt)
{
    // Walks a copy: an end runs scripts, which may start picks or end the
    // chapter's rooms. Picks started meanwhile begin at the next update.
    const std::list<PickAnimPtr> anims = m_pickAnims;
    for (const PickAnimPtr& anim : anims)
    {
        if (std::find(m_pickAnims.begin(), m_pickAnims.end(), anim) == m_pickAnims.end())
            continue;
        if (!anim->IsFinished())
        {
            anim->Update(dt);
            continue;
        }
        OnEndPickedItemAnim(anim);
        m_pickAnims.remove(anim);
    }
}

void CChapterBase::PRenderPickAnims(const int32_t layer)
{
    for (const PickAnimPtr& anim : m_pickAnims)
        if (anim->GetLayer() == layer)
            anim->Render();
}

void CChapterBase::PSerializeInventory(aSerializeUnit& unit)
{
    // A chapter without inventory has no section to write or read (it is a named one).
    if (m_inventory)
        SerializeInventoryEntity(unit, *m_inventory);
}

void CChapterBase::PCreateInventory()
{
    const std::string className = CInventory::GetSetupClassName();
    m_inventory.reset(vorn::Templates::aObjFactory<CInventory>::Create(className));
    if (!m_inventory)
    {
        PLog("qe::CChapterBase::OneTimeInit", "error create inventory, not find class " + vorn::QuoteString(className));
        return;
    }
    m_inventory->Init(true);
}

void CChapterBase::PConnectInventory() { CInventory::Connect(this, &CChapterBase::OnUseItemOnInvItem); }

CLuaScriptable* CChapterBase::PInventoryScriptable() const { return m_inventory.get(); }

void CChapterBase::PUpdateInventory(const float dt)
{
    if (m_inventory)
        m_inventory->Update(dt);
}

} // namespace qe
