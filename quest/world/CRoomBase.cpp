/*
 * Runs one game room through its life: it queues the room's resource folders and Lua script,
 * builds the item, sound, task and hidden-object managers in Init, and calls the script's hooks
 * while the player is inside. The state moves from ROOM_Created to ROOM_ResourcesQueued
 * (AddResourcesToLoadTask), then ROOM_Loaded (Init), then between ROOM_Loaded and ROOM_Entered
 * (OnEntry, OnExit), and ends at ROOM_Released (Unload); most methods return at once outside the
 * state they expect. Mouse input arrives as scene points and is matched to items through the item
 * manager. Each press, release and click becomes a callback on the item and a script hook, tried
 * once under the plain name and once with the item's name added. Saving transfers the fields and
 * the managers' sections in one fixed order, and reading keeps a snapshot first so that a failed
 * read puts the room back. The script reaches the room as the global "room" and through the
 * "CRoom" class registered at the end.
 */
#include "quest/world/CRoomBase.h"

#include "engine/core/ClampTo.h"
#include "engine/core/ILog.h"
#include "engine/core/TextUtils.h"
#include "engine/core/aVariant.h"
#include "engine/core/fs/aFSCore.h"
#include "engine/core/fs/aFileSystem.h"
#include "engine/core/fs/aOptionsFile.h"
#include "engine/core/serialize/SerializeValues.h"
#include "engine/core/serialize/aSerializeException.h"
#include "engine/graphics/aFont.h"
#include "engine/graphics/aGraphServer.h"
#include "engine/graphics/aInputServer.h"
#include "engine/graphics/pictures/Sprite.h"
#include "engine/graphics/pictures/aAdvAnim.h"
#include "engine/graphics/pictures/aMask.h"
#include "engine/graphics/resources/aResManager.h"
#include "engine/media/sound/aSound.h"
#include "engine/media/video/aTheoraVideo.h"
#include "quest/objects/CISpyGenerator.h"
#include "quest/objects/CInventoryItem.h"
#include "quest/objects/CLogicItem.h"
#include "quest/objects/CLogicItemManager.h"
#include "quest/objects/CTaskManager.h"
#include "quest/objects/CVizObject.h"
#include "quest/objects/DataKeys.h"
#include "quest/script/CDialogBase.h"
#include "quest/script/CQeSetup.h"
#include "quest/world/CChapterBase.h"
#include "quest/world/CQeCursor.h"
#include "quest/world/CRoomManager.h"
#include "quest/world/CRoomResourcesMap.h"
#include "quest/world/CRoomSoundFx.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>

namespace qe
{

using vorn::Point;
using vorn::Rect;
using vorn::aVector2;
using vorn::aFileSystem::aPath;
using vorn::aSerialize::aSerializeException;
using vorn::aSerialize::aSerializeUnit;

namespace
{

// Where a room whose zoom cannot be inverted maps every screen point: no item
// is looked for there.
const Point kNowhere(std::numeric_limits<int32_t>::min(), std::numeric_limits<int32_t>::min());

// Truncates with LuaTruncate and clamps into T with ClampTo; every double view value that becomes
// an integer coordinate or size in this file goes through it.
template <class T> T PSaturate(const double value)
{
    return vorn::ClampTo<T>(LuaTruncate(value));
}

// Calls the script function name when the script defines one, with the nargs
// arguments push leaves on the stack, and puts the stack back. With wantResult
// the boolean result; a missing or failing function gives false.
template <class Push>
bool PCallHook(lua_State* L, const char* const name, const int nargs, Push&& push, const bool wantResult = false)
{
    // Without a script state no hook can run, and a result, if one was wanted, is false.
    if (L == nullptr)
        return false;
    // The top is remembered so that whatever the lookup, the pushes and the call leave on the
    // stack is dropped at the end, whether the function was missing, failed or returned.
    const int top = lua_gettop(L);
    bool result = false;
    if (LuaGetGlobalFunction(L, name))
    {
        push(L);
        // A result is read only when one was asked for and the call succeeded; lua_toboolean makes
        // nil and false give false and any other value true.
        if (LuaProtectedCall(L, nargs, wantResult ? 1 : 0) && wantResult)
            result = lua_toboolean(L, -1) != 0;
    }
    lua_settop(L, top);
    return result;
}

bool PCallHookWithText(lua_State* L, const char* const name, const std::string& text)
{
    // One string argument; any result is ignored.
    return PCallHook(L, name, 1, [&text](lua_State* S) { LPCD::PushString(S, text); });
}

// A scene point, and the button when there is one.
void PCallHookWithPoint(lua_State* L, const char* const name, const Point& point, const int32_t* const button)
{
    // The argument count must match what the lambda pushes: 2 with a button, 1 without.
    PCallHook(L, name, button != nullptr ? 2 : 1,
              [&](lua_State* S)
              {
                  LuaPushValue(S, point);
                  if (button != nullptr)
                      lua_pushnumber(S, *button);
              });
}

// ScreenToScene divides by each zoom axis, so zero, infinite and NaN zooms are turned away before
// the division.
bool PIsUsableZoom(const float zoom)
{
    return zoom != 0.0f && std::isfinite(zoom);
}

// The input server's count of the button's presses; 0 without one.
uint32_t PPressCount(const int32_t button)
{
    const vorn::aInputServer* const input = vorn::aInputServer::GetInstance();
    return input != nullptr ? input->GetMouseButtonPressCount(button) : 0;
}

// Nothing plays when there is no setup instance.
void PPlayRoomSetupSound(const CQeSetup::SoundSlot slot)
{
    if (const CQeSetup* const setup = CQeSetup::GetInstance())
        PlayOptionalSound(setup->GetSound(slot), false);
}

// The "CRoom" methods that reach the room manager or the item manager.
void LuaMarkCompleted(CRoomBase& self)
{
    // Completion is recorded under the room's name, so it is looked up again by name in
    // LuaIsCompleted.
    if (CRoomManager* const manager = CRoomManager::GetInstance())
        manager->MarkCompleted(self.GetName());
}

bool LuaIsCompleted(CRoomBase& self)
{
    const CRoomManager* const manager = CRoomManager::GetInstance();
    return manager != nullptr && manager->IsCompleted(self.GetName());
}

void LuaSafeDelete(CRoomBase& self)
{
    CRoomManager* const manager = CRoomManager::GetInstance();
    if (manager == nullptr)
        return;
    // The room's own script is running: the room counts as in use until the
    // call has returned, so the unload waits for the manager's next pass.
    const CRoomManager::RoomPtr running = manager->GetRoom(self.GetName(), false);
    manager->SafeDeleteRoom(self.GetName());
}

CLogicItem* LuaGetItem(CRoomBase& self, const std::string& name)
{
    // Before Init or after Unload there is no item manager, and the script gets no item.
    const CLogicItemManager* const items = self.GetItemManager();
    return items != nullptr ? items->GetItem(name, true) : nullptr;
}

bool LuaIsItemExisting(CRoomBase& self, const std::string& name)
{
    const CLogicItemManager* const items = self.GetItemManager();
    return items != nullptr && items->IsItemExisting(name);
}

} // namespace

CRoomBase* CRoomBase::CloneInstance(const CRoomBase* const source)
{
    // Only a room still in ROOM_Created may be cloned; after queuing it has a resource group under
    // its name and, once loaded, managers of its own.
    if (source->m_state != ROOM_Created)
    {
        vorn::LogLine(source->PLogHead("RoomBaseClone") + "only a room that has not been loaded can be cloned!");
        return nullptr;
    }
    // The copy constructor does the copying; the caller owns the returned room.
    return new CRoomBase(*source);
}

CRoomBase::CRoomBase() = default;

// The managers, the item pointers, the press maps and the script file path are not in this list:
// the copy takes their defaults.
CRoomBase::CRoomBase(const CRoomBase& other)
    : aObjFactory(other), aEventSender(other), aEventReceiver(other), aSerializeEntity(other),
      CLuaScriptable(other), m_name(other.m_name), m_state(other.m_state), m_script(other.m_script),
      m_globalStore(other.m_globalStore), m_chapterStore(other.m_chapterStore), m_inventory(other.m_inventory),
      m_entryCounter(other.m_entryCounter), m_lastMousePoint(other.m_lastMousePoint),
      m_cursorName(other.m_cursorName), m_scenePause(other.m_scenePause), m_userControl(other.m_userControl),
      m_roomSize(other.m_roomSize), m_position(other.m_position), m_zoom(other.m_zoom), m_alpha(other.m_alpha),
      m_sceneRect(other.m_sceneRect), m_roomDir(other.m_roomDir), m_chapterDir(other.m_chapterDir)
{
    // The objects and the resource group belong to the original: a copy of a
    // loaded room could only free them twice, so it starts released.
    if (m_state != ROOM_Created)
    {
        vorn::LogLine(PLogHead("CopyConstruct") + "only a room that has not been loaded can be cloned!");
        m_state = ROOM_Released;
    }
}

CRoomBase::~CRoomBase()
{
    // Unload returns at once for a room never queued or already released, so destroying such a
    // room frees nothing.
    Unload();
}

std::string CRoomBase::PLogHead(const char* const function) const
{
    // For function "Init" and room hall it gives qe::CRoomBase::Init(). Room, then the name as
    // QuoteString renders it and a comma; callers append the message.
    return std::string("qe::CRoomBase::") + function + "(). Room " + vorn::QuoteString(m_name) + ", ";
}

// ---------------------------------------------------------------------------
// Loading and lifecycle

bool CRoomBase::AddResourcesToLoadTask(const std::string& name, const aPath& roomDir, const aPath& chapterDir,
                                       CGameDataStore* const globalStore, CGameDataStore* const chapterStore,
                                       CInventory* const inventory)
{
    // A second call, or a call on a loaded room, is refused, so each room queues its resources
    // once.
    if (m_state != ROOM_Created)
        return false;
    // Kept, so that unloading one room never drops another's saved state.
    SetSectionName("<" + GetTypeName() + ": " + name + ">");
    SetSectionKeep(true);
    // The name becomes the resource group and the script's file name, the directories are used to
    // find the script and to log, and the global store goes to the generator in Init.
    m_name = name;
    m_roomDir = roomDir;
    m_chapterDir = chapterDir;
    m_globalStore = globalStore;
    m_chapterStore = chapterStore;
    m_inventory = inventory;

    if (vorn::aResManager* const resources = vorn::aResManager::GetInstance())
    {
        // Every folder is queued under the group named after the room, which Unload cancels or
        // deletes as a whole.
        auto sub = [&roomDir](const wchar_t* folder) { return aPath(roomDir.Combine(folder)); };
        const aPath particleTextures(L"particles:Images");
        static const char* const kSoundGroup = "~SFX~";
        // Images is queued twice, once as sprites and once as masks, so both come from the same
        // folder.
        resources->AddDirToTask<vorn::Sprite>(sub(L"Images"), name, nullptr, nullptr, false, true);
        resources->AddDirToTask<vorn::Sprite>(sub(L"ImagesExt"), name, nullptr, nullptr, false, false);
        resources->AddDirToTask<vorn::aFont>(sub(L"Fonts"), name, nullptr, nullptr, false, false);
        resources->AddDirToTask<vorn::aMask>(sub(L"Images"), name, nullptr, nullptr, false, true);
        resources->AddDirToTask<vorn::aAdvAnim>(sub(L"AdvAnims"), name, nullptr, nullptr, false, false);
        // Particle textures come from the shared particles:Images location rather than from the
        // room's folder.
        resources->AddParticleSystemDirToTask(sub(L"Particles"), name, &particleTextures, nullptr, false, false);
        resources->AddParticlesGroupDirToTask(sub(L"ParticleGroups"), name, &particleTextures, nullptr, false,
                                              false);
        // Sounds alone pass a group string, "~SFX~", and set the third flag.
        resources->AddDirToTask<vorn::aSound>(sub(L"Sounds"), name, nullptr,
                                              const_cast<char*>(kSoundGroup), true, true);
        resources->AddStringDirToTask(sub(L"Locale"), name, nullptr, nullptr, false, true);
        resources->AddDirToTask<vorn::aTheoraVideo>(sub(L"Video"), name, nullptr, nullptr, false, false);

        // The script is looked for in the chapter folder first, then in the subfolder named by the
        // room's category: room bog of category swamp tries chapter/bog.lua, then
        // chapter/swamp/bog.lua. The absence is logged only when both miss or there is no
        // category.
        if (!PQueueScript(*resources, chapterDir))
        {
            const CRoomResourcesMap* const map = CRoomResourcesMap::GetInstance();
            const std::string category = map != nullptr ? map->GetRoomCategory(name) : std::string();
            if (category.empty() ||
                !PQueueScript(*resources, aPath(chapterDir.Combine(vorn::StringToWString(category)))))
                PLogNoScript(category);
        }
    }
    // The state advances even without a resource manager, so Init can still build the managers.
    m_state = ROOM_ResourcesQueued;
    return true;
}

bool CRoomBase::PQueueScript(vorn::aResManager& resources, const aPath& folder)
{
    // The file name is the room's name exactly, plus ".lua"; FileExists decides before anything is
    // queued.
    const aPath file(folder.Combine(vorn::StringToWString(m_name) + L".lua"));
    if (!vorn::aFileSystem::FileExists(file))
        return false;
    // Remembered for LoadFreshScript, which loads again from this path.
    m_scriptFile = file;
    // Queued under the room's group with the room's name as the resource name; Init fetches it by
    // the same pair.
    resources.AddOneResourceToTask<CLuaScript>(folder, m_name, m_name, nullptr, nullptr, true, false);
    return true;
}

void CRoomBase::PLogNoScript(const std::string& category) const
{
    // A room may run without a script (a puzzle needs none), but a misnamed
    // one ("bog.Lua.txt") leaves a room where nothing answers: say which file
    // was looked for, and a file of nearly that name.
    std::vector<aPath> folders{m_chapterDir};
    if (!category.empty())
        folders.emplace_back(m_chapterDir.Combine(vorn::StringToWString(category)));
    const std::wstring wanted = vorn::StringToWString(m_name) + L".lua";
    // The match is on the lower-cased name and a dot, compared case-sensitively: for room Bog the
    // stem is "bog.", so "bog.lua.txt" is found but "Bog.lua" is not.
    const std::wstring lowerStem = vorn::StringToWString(vorn::ToLower(m_name)) + L".";
    std::wstring nearName;
    for (const aPath& folder : folders)
    {
        std::vector<std::wstring> files;
        vorn::aFileSystem::ListFiles(folder, files, L"");
        for (const std::wstring& file : files)
            if (nearName.empty() && file.compare(0, lowerStem.size(), lowerStem) == 0)
                nearName = folder.Combine(file);
    }
    std::wstring looked = m_chapterDir.Combine(wanted);
    // Backslashes become slashes, so the logged path reads the same wherever it was built.
    std::replace(looked.begin(), looked.end(), L'\\', L'/');
    std::wstring line = vorn::LogTextToWide(PLogHead("AddResourcesToLoadTask") + "no script ") +
                        vorn::QuoteStringW(looked);
    if (!category.empty())
        line += L" (nor in its category's folder \"" + vorn::LogTextToWide(category) + L"/\")";
    line += L": the room runs without one.";
    if (!nearName.empty())
    {
        std::replace(nearName.begin(), nearName.end(), L'\\', L'/');
        // The exact name listed but not found is a link that leads out of the game's data.
        const std::wstring nearFile = nearName.substr(nearName.rfind(L'/') + 1);
        if (vorn::EqualNoCaseW(nearFile, wanted))
            line += L" " + vorn::QuoteStringW(nearName) +
                    L" lies there, but a link on disk leads it out of the game's data: it is not read.";
        else
            line += L" A file of nearly that name lies there, " + vorn::QuoteStringW(nearName) +
                    L": a room's script is named exactly " + vorn::QuoteStringW(wanted) + L".";
    }
    vorn::LogLineW(line);
}

std::wstring CRoomBase::PRoomIniPath() const
{
    CRoomResourcesMap* const folders = CRoomResourcesMap::GetInstance();
    // Without the resources map the path falls back to the room's name as a relative folder; the
    // result only appears in log lines.
    std::wstring path = folders != nullptr ? std::wstring(folders->GetRoomResDir(m_name).Combine(L"room.ini"))
                                           : vorn::StringToWString(m_name + "/room.ini");
    std::replace(path.begin(), path.end(), L'\\', L'/');
    return path;
}

void CRoomBase::Init(const vorn::aFileSystem::aOptionsFile& roomIni, const Rect& sceneRect)
{
    // Init runs once, on a room whose resources are queued; a loaded, entered or released room
    // ignores it.
    if (m_state != ROOM_ResourcesQueued)
        return;
    m_sceneRect = sceneRect;
    // The scene's size is the room's size until room.ini or the background gives another.
    m_roomSize = aVector2(sceneRect.w, sceneRect.h);

    m_itemManager = std::make_unique<CLogicItemManager>();
    // Built in dependency order: the sound effects and the generator take the item manager, and
    // the generator also the task manager and the global store, so those exist first.
    m_itemManager->CreateRoomItems(m_name);
    m_soundFx = std::make_unique<CRoomSoundFx>();
    m_soundFx->SetItemManager(m_itemManager.get());
    m_taskManager = std::make_unique<CTaskManager>();
    m_generator = std::make_unique<CISpyGenerator>();
    m_generator->Init(m_name, m_itemManager.get(), m_globalStore, m_taskManager.get());

    if (roomIni.HasSectionKey("Room", "RoomZoom"))
    {
        const std::string text = roomIni.GetSectionKey("Room", "RoomZoom");
        // Whatever FromString reads stays as the zoom; NumberMistake only decides whether a
        // warning is logged, with the ini's path, its line when known, and at most 120 characters
        // of the mistake.
        m_zoom.FromString(text);
        const std::string mistake = vorn::NumberMistake(text);
        if (!mistake.empty())
            vorn::LogLineW(vorn::LogTextToWide(PLogHead("Init") + "RoomZoom in section [Room] of ") +
                           vorn::QuoteStringW(PRoomIniPath()) +
                           (roomIni.GetLine("Room", "RoomZoom") > 0
                                ? L" line " + std::to_wstring(roomIni.GetLine("Room", "RoomZoom"))
                                : std::wstring()) +
                           L": " + vorn::LogTextToWide(mistake.substr(0, 120)) + L".");
    }
    bool sized = false;
    if (roomIni.HasSectionKey("Room", "RoomSize"))
    {
        // Not two positive numbers ("huge 768" reads as width 0): a room of no
        // size shows nothing, not even its way back. The default size is used.
        const std::string text = roomIni.GetSectionKey("Room", "RoomSize");
        sized = ReadRoomSize(text, m_roomSize);
        if (!sized)
            vorn::LogLineW(vorn::LogTextToWide(PLogHead("Init") + "RoomSize " + vorn::QuoteString(text) +
                                                 " in section [Room] of ") +
                           vorn::QuoteStringW(PRoomIniPath()) +
                           L" is not two positive numbers (width height)! The room's default size is used.");
    }
    // Without a valid RoomSize the background item's unzoomed size wins over the scene's; with no
    // background the scene's size stays.
    if (!sized)
        if (const CLogicItem* const background = m_itemManager->GetBackground())
            m_roomSize = background->GetNoZoomSize();
    // Centres the zoomed room in the scene rectangle: scene 0,0,1024,768 and a room of 800 by 600
    // at zoom 1 give position (112, 84); a room larger than the scene gets negative offsets.
    const auto centre = [this, &sceneRect]
    {
        const float zoomedW = m_zoom.x * m_roomSize.x;
        const float zoomedH = m_zoom.y * m_roomSize.y;
        m_position =
            aVector2(static_cast<float>(sceneRect.x) + (static_cast<float>(sceneRect.w) - zoomedW) * 0.5f,
                     static_cast<float>(sceneRect.y) + (static_cast<float>(sceneRect.h) - zoomedH) * 0.5f);
    };
    centre();
    // The view is saved, and a view of no finite numbers is refused when read
    // back: a room that could never be continued. Such a size or zoom (or one
    // whose product overflows) gives way to the scene's size at zoom 1.
    if (!std::isfinite(m_position.x) || !std::isfinite(m_position.y) || !std::isfinite(m_zoom.x) ||
        !std::isfinite(m_zoom.y))
    {
        vorn::LogLine(PLogHead("Init") + "the room size " + vorn::FloatToString(m_roomSize.x) + " " +
                      vorn::FloatToString(m_roomSize.y) + " at zoom " + vorn::FloatToString(m_zoom.x) + " " +
                      vorn::FloatToString(m_zoom.y) + " gives no finite view! The scene's size at zoom 1 is used.");
        m_roomSize = aVector2(sceneRect.w, sceneRect.h);
        m_zoom = aVector2(1.0f, 1.0f);
        centre();
    }

    vorn::aResManager* const resources = vorn::aResManager::GetInstance();
    const CLuaScript* const loaded =
        resources != nullptr ? resources->GetTyped<CLuaScript>(m_name, m_name, false) : nullptr;
    // The resource counts as a script only when it holds a Lua state; otherwise m_script is
    // initialised without the file.
    if (loaded != nullptr && loaded->GetState() != nullptr)
    {
        m_script = *loaded;
        // The loader only compiled the file: its top-level code runs here, on
        // the main thread, before the room and the chapter's globals exist.
        m_script.RunPendingChunk();
        PSetScriptGlobals();
    }
    else
        m_script.Init();

    // OnAfterLoadInit runs with or without a script file, and before the state becomes Loaded, so
    // OnEntry can never come first.
    PCallScript("OnAfterLoadInit");
    m_state = ROOM_Loaded;
}

void CRoomBase::PSetScriptGlobals()
{
    // The script reaches this room as the global "room"; the chapter then adds its own globals to
    // the same state.
    m_script.SetGlobalObject(this, "room");
    if (CChapterBase* const chapter = CChapterBase::GetInstance())
        chapter->SetScriptGlobals(m_script);
}

bool CRoomBase::LoadFreshScript()
{
    // A state of its own: nothing the read left in the one before stays.
    m_scriptRead = false;
    m_script = CLuaScript();
    // An empty m_scriptFile (no script was found) or a failed load gives a state without the file;
    // the return says whether any state exists afterwards.
    if (!m_scriptFile.IsEmpty() && m_script.LoadFile(m_scriptFile))
        PSetScriptGlobals();
    else
        m_script.Init();
    PCallScript("OnAfterLoadInit");
    return m_script.GetState() != nullptr;
}

void CRoomBase::OnEntry()
{
    // Only a loaded room is entered; a second call while entered does nothing.
    if (m_state != ROOM_Loaded)
        return;
    m_state = ROOM_Entered;
    // Events are connected before the hooks run, so a dialog or cursor event raised inside OnEntry
    // already reaches the room.
    ConnectEvents();
    if (const vorn::aInputServer* const input = vorn::aInputServer::GetInstance())
        m_lastMousePoint = ScreenToScene(input->GetMousePos());
    if (m_soundFx)
        m_soundFx->OnRoomEntry();
    ++m_entryCounter;
    // Incremented first, so OnFirstEntry runs on the first entry only and before OnEntry; the
    // counter is saved, so a restored room does not repeat it.
    if (m_entryCounter == 1)
        PCallScript("OnFirstEntry");
    PCallScript("OnEntry");
}

void CRoomBase::OnExit()
{
    if (m_state != ROOM_Entered)
        return;
    // OnExit runs while the room still counts as entered; the state drops before the cleanup
    // below.
    PCallScript("OnExit");
    m_state = ROOM_Loaded;
    DisconnectEvents();
    // No press survives the exit, so a release in the next visit cannot finish a press from this
    // one.
    m_pressedItems.clear();
    m_roomPresses.clear();
    // Drops the active item, which sends its leave hooks, then runs the script's OnMouseLeave.
    OnMouseLeave();
    // A scene pause does not outlast the visit; SetScenePause(false) resumes the sound group too.
    if (m_scenePause)
        SetScenePause(false);
    if (m_soundFx)
        m_soundFx->OnRoomExit();
}

void CRoomBase::Update(const float dt)
{
    if (m_state != ROOM_Entered)
        return;
    if (m_itemManager)
        m_itemManager->Update(dt);
    if (m_soundFx)
        m_soundFx->Update();
    // OnUpdate receives dt and runs after the items and the sound effects have advanced this
    // frame.
    PCallHook(GetLuaState(), "OnUpdate", 1, [dt](lua_State* L) { lua_pushnumber(L, dt); });
}

void CRoomBase::Render()
{
    if (m_state != ROOM_Entered || !m_itemManager)
        return;
    vorn::aGraphServer* const graphics = vorn::aGraphServer::GetServer();
    // The clip region is narrowed to the room's screen rectangle and put back afterwards, so items
    // drawn past the room's edge are cut off.
    const Rect saved = graphics != nullptr ? graphics->GetClipRegion() : Rect();
    if (graphics != nullptr)
        graphics->SetClipRegion(saved.Intersect(GetScreenRect()));
    // Items are drawn with the room's alpha, position and zoom.
    m_itemManager->Render(m_alpha, &m_position, &m_zoom);
    if (graphics != nullptr)
        graphics->SetClipRegion(saved);
}

void CRoomBase::SetScenePause(const bool pause)
{
    // A repeated call with the same value leaves the sound group alone.
    if (pause == m_scenePause)
        return;
    m_scenePause = pause;
    if (m_soundFx)
        m_soundFx->PauseGroup(pause);
}

void CRoomBase::OnJumpCloseup(const std::string& closeupName)
{
    PCallHookWithText(GetLuaState(), "OnJumpCloseup", closeupName);
}

void CRoomBase::OnReturnFromCloseup(const std::string& closeupName)
{
    PCallHookWithText(GetLuaState(), "OnReturnFromCloseup", closeupName);
}

void CRoomBase::Unload()
{
    if (m_state == ROOM_Created || m_state == ROOM_Released)
        return;
    // A queued room has no managers yet: its pending tasks are cancelled and whatever of its group
    // already loaded is deleted.
    if (m_state == ROOM_ResourcesQueued)
    {
        // Nothing was built yet, but its files are queued or already loaded.
        if (vorn::aResManager* const resources = vorn::aResManager::GetInstance())
        {
            resources->CancelGroupTasks(m_name);
            resources->DeleteGroup(m_name);
        }
        m_state = ROOM_Released;
        return;
    }
    // The raw item pointers are dropped before the item manager that owns the items is destroyed.
    m_activeItem = nullptr;
    m_pressedItems.clear();
    m_roomPresses.clear();
    // Those that hold the item and task managers go first.
    m_generator.reset();
    m_soundFx.reset();
    m_taskManager.reset();
    m_itemManager.reset();
    DisconnectEvents();
    if (vorn::aResManager* const resources = vorn::aResManager::GetInstance())
        resources->DeleteGroup(m_name);
    // Released is final: neither Init nor OnEntry accepts this state.
    m_state = ROOM_Released;
}

// ---------------------------------------------------------------------------
// View values

const aVector2& CRoomBase::GetPosition() const
{
    return m_position;
}

void CRoomBase::SetPosition(const aVector2& position)
{
    m_position = position;
}

const aVector2& CRoomBase::GetZoom() const
{
    return m_zoom;
}

void CRoomBase::SetZoom(const aVector2& zoom)
{
    m_zoom = zoom;
}

float CRoomBase::GetAlpha() const
{
    return m_alpha;
}

void CRoomBase::SetAlpha(const float alpha)
{
    m_alpha = alpha;
}

float CRoomBase::GetWidth() const
{
    // The zoomed size in screen units: width 800 at zoom 0.5 gives 400.
    return m_zoom.x * m_roomSize.x;
}

float CRoomBase::GetHeight() const
{
    return m_zoom.y * m_roomSize.y;
}

// Inverts the view transform and rounds to the nearest point by adding 0.5 before truncating:
// position x 112, zoom 2 and screen x 312 give (312 - 112) / 2 + 0.5 = 100.5, which becomes 100.
Point CRoomBase::ScreenToScene(const Point& screenPoint) const
{
    if (!PIsUsableZoom(m_zoom.x) || !PIsUsableZoom(m_zoom.y))
        return kNowhere;
    const double x = (double(screenPoint.x) - double(m_position.x)) / double(m_zoom.x) + 0.5;
    const double y = (double(screenPoint.y) - double(m_position.y)) / double(m_zoom.y) + 0.5;
    // A NaN position gives NaN here, and it maps to kNowhere like an unusable zoom.
    if (std::isnan(x) || std::isnan(y))
        return kNowhere;
    // Results beyond int32_t saturate at its limits.
    return Point(PSaturate<int32_t>(x), PSaturate<int32_t>(y));
}

Rect CRoomBase::GetScreenRect() const
{
    // The position is truncated and the size rounded, each clamped to the 16-bit types: x 112.7
    // becomes 112, a zoomed width of 799.6 becomes 800.
    return Rect(PSaturate<int16_t>(m_position.x), PSaturate<int16_t>(m_position.y),
                PSaturate<uint16_t>(double(m_zoom.x) * double(m_roomSize.x) + 0.5),
                PSaturate<uint16_t>(double(m_zoom.y) * double(m_roomSize.y) + 0.5));
}

// ---------------------------------------------------------------------------
// Mouse

bool CRoomBase::HitTest(const Point& screenPoint)
{
    // A drag would be lost as soon as the pointer outruns the dragged piece.
    if (GetDraggedItem() != nullptr)
        return true;
    const Rect r = GetScreenRect();
    // Right and bottom edges are exclusive; widening to int32_t keeps x + w from wrapping.
    if (screenPoint.x < r.x || screenPoint.x >= int32_t(r.x) + int32_t(r.w) || screenPoint.y < r.y ||
        screenPoint.y >= int32_t(r.y) + int32_t(r.h))
        return false;
    // Inside the rectangle the room answers only over an item; bare background is no hit.
    return GetItemAtPoint(ScreenToScene(screenPoint)) != nullptr;
}

CLogicItem* CRoomBase::GetDraggedItem() const
{
    // Button 0 is the dragging button: the item pressed with it counts as dragged until its
    // release or EndDrag.
    const auto pressed = m_pressedItems.find(0);
    return pressed != m_pressedItems.end() ? pressed->second : nullptr;
}

void CRoomBase::EndDrag()
{
    m_pressedItems.erase(0);
}

CLogicItem* CRoomBase::GetItemAtPoint(const Point& scenePoint)
{
    // kNowhere, from a zoom that cannot be inverted, never finds an item.
    if (!m_itemManager || scenePoint == kNowhere)
        return nullptr;
    return m_itemManager->GetItemAtPoint(scenePoint);
}

void CRoomBase::SetActiveItem(CLogicItem* const item)
{
    // The old item hears its leave on itself before the room's script does, and the new item its
    // enter in the same order.
    if (CLogicItem* const old = m_activeItem)
    {
        old->OnMouseLeave();
        OnMouseLeaveItem(old);
    }
    m_activeItem = item;
    if (item != nullptr)
    {
        item->OnMouseEnter();
        OnMouseEnterOnItem(item);
        // Recorded here, so OnMouseUpdate changes the cursor only when the item later reports a
        // different name.
        m_cursorName = item->GetCurrentCursorName();
    }
}

void CRoomBase::OnMouseEnter()
{
    // With an item still under the pointer the item hears its enter again; otherwise the cursor
    // returns to the arrow.
    if (m_activeItem != nullptr)
        m_activeItem->OnMouseEnter();
    else if (CQeCursor* const cursor = CQeCursor::GetInstance())
        cursor->SetTypeArrow();
    PCallScript("OnMouseEnter");
}

void CRoomBase::OnMouseLeave()
{
    if (m_activeItem != nullptr)
        SetActiveItem(nullptr);
    PCallScript("OnMouseLeave");
}

void CRoomBase::OnMouseUpdate(const Point& point)
{
    CLogicItem* const item = GetItemAtPoint(point);
    // The item change comes before the move, so the move is reported to the item now under the
    // pointer.
    if (item != m_activeItem)
        SetActiveItem(item);
    if (point != m_lastMousePoint)
    {
        // A dragged item hears every move, also those off itself.
        CLogicItem* const moved = GetDraggedItem() != nullptr ? GetDraggedItem() : m_activeItem;
        if (moved != nullptr)
            OnMouseMoveOverItem(moved, point, m_lastMousePoint);
        m_lastMousePoint = point;
    }
    // The cursor follows an item whose cursor name changes while the pointer stays on it.
    if (m_activeItem != nullptr && m_activeItem->GetCurrentCursorName() != m_cursorName)
    {
        m_cursorName = m_activeItem->GetCurrentCursorName();
        if (CQeCursor* const cursor = CQeCursor::GetInstance())
            cursor->SetType(m_cursorName);
    }
    // The script's hook runs on every call, whether the point moved or not.
    PCallHookWithPoint(GetLuaState(), "OnMouseUpdate", point, nullptr);
}

void CRoomBase::OnMousePress(const Point& point, const int32_t button)
{
    // The script hears the press before any item does.
    PCallHookWithPoint(GetLuaState(), "OnMousePress", point, &button);
    // The press count at this press marks it; OnMouseRelease compares it to tell whether a release
    // ends this same press.
    m_roomPresses[button] = PPressCount(button);
    if (CLogicItem* const item = m_activeItem)
    {
        // Only a press on an item is kept for its button; a press on bare background forgets any
        // earlier item for that button.
        m_pressedItems[button] = item;
        OnMousePressOnItem(item, point, button);
    }
    else
        m_pressedItems.erase(button);
}

void CRoomBase::OnMouseRelease(const Point& point, const int32_t button)
{
    const auto roomPress = m_roomPresses.find(button);
    // True only when the count stored at the press still matches: stored 5 and still 5 is this
    // room's press, while 6, or no stored count, means a press the room did not see.
    const bool pressedHere = roomPress != m_roomPresses.end() && roomPress->second == PPressCount(button);
    if (roomPress != m_roomPresses.end())
        m_roomPresses.erase(roomPress);
    // An item pressed on in a press let go unseen is no longer pressed.
    if (!pressedHere)
        m_pressedItems.erase(button);
    const CQeCursor* const carrier = CQeCursor::GetInstance();
    if (!pressedHere && button == 0 && m_activeItem != nullptr && carrier != nullptr &&
        carrier->IsItemTakenInThisPress())
    {
        // Pressed outside the room where the item was handed out (the inventory strip gives it on a
        // press) and let go over an item: the dragged item is used there, as a click there would use
        // it. An item carried from before is not: that press was on something else (a dialog's
        // button that closed it, say), whose release only lands over the room.
        CLogicItem* const item = m_activeItem;
        if (!OnClickItemOnItem(item, point, button))
        {
            OnApplyWrongItem(item, point);
            PPlayRoomSetupSound(CQeSetup::SOUND_ItemWrongApply);
            SendEvent(RoomEventWrongItem, item);
        }
    }
    // The item pressed with this button, if any, hears its release whether or not the pointer is
    // still on it.
    const auto pressed = m_pressedItems.find(button);
    if (pressed != m_pressedItems.end())
    {
        CLogicItem* const item = pressed->second;
        m_pressedItems.erase(pressed);
        if (item != nullptr)
        {
            OnMouseReleaseOnItem(item, point, button);
            // Pressed on one item and released on another is no click.
            if (item == m_activeItem)
            {
                const CQeCursor* const cursor = CQeCursor::GetInstance();
                // With an item on the cursor the click applies that item to the clicked one; a
                // refusal runs OnApplyWrongItem, plays the wrong-item sound and sends
                // RoomEventWrongItem.
                if (cursor != nullptr && cursor->IsItemExisting())
                {
                    if (!OnClickItemOnItem(item, point, button))
                    {
                        OnApplyWrongItem(item, point);
                        PPlayRoomSetupSound(CQeSetup::SOUND_ItemWrongApply);
                        SendEvent(RoomEventWrongItem, item);
                    }
                }
                else if (!OnMouseClickOnItem(item, point, button))
                {
                    SendEvent(RoomEventBadClick, item);
                    PPlayRoomSetupSound(CQeSetup::SOUND_ItemBadClick);
                }
            }
        }
    }
    // The script's release hook runs last, after every item callback.
    PCallHookWithPoint(GetLuaState(), "OnMouseRelease", point, &button);
}

bool CRoomBase::OnMouseEnterOnBack()
{
    // False when the script has no such hook or it does not return true.
    return PCallScriptBool("OnMouseEnterOnBack");
}

bool CRoomBase::OnMouseClickOnBack()
{
    return PCallScriptBool("OnMouseClickOnBack");
}

void CRoomBase::OnMouseEnterOnItem(CLogicItem* const item)
{
    CallItemScriptEvent("OnMouseEnterOnItem", item);
}

void CRoomBase::OnMouseLeaveItem(CLogicItem* const item)
{
    CallItemScriptEvent("OnMouseLeaveItem", item);
}

void CRoomBase::OnMouseMoveOverItem(CLogicItem* const item, const Point& point, const Point& previous)
{
    if (item == nullptr)
        return;
    item->OnMouseMove(point, previous);
    CallItemScriptEvent("OnMouseMoveOverItem", item);
}

void CRoomBase::OnMousePressOnItem(CLogicItem* const item, const Point& point, const int32_t button)
{
    if (item == nullptr)
        return;
    item->OnMousePress(point, button);
    // Item script hooks hear only button 0; the item itself hears every button.
    if (button == 0)
        CallItemScriptEvent("OnMousePressOnItem", item);
}

void CRoomBase::OnMouseReleaseOnItem(CLogicItem* const item, const Point& /*point*/, const int32_t button)
{
    if (item == nullptr)
        return;
    // The item gets the last point seen by OnMouseUpdate, not the release's point.
    item->OnMouseRelease(m_lastMousePoint, button);
    if (button == 0)
        CallItemScriptEvent("OnMouseReleaseOnItem", item);
}

bool CRoomBase::OnMouseClickOnItem(CLogicItem* const item, const Point& point, const int32_t button)
{
    if (item == nullptr)
        return false;
    item->OnClick(point, button);
    // Only button 0 can count as a click, so other buttons give false and OnMouseRelease treats
    // them as bad clicks.
    if (button != 0)
        return false;
    if (CallItemScriptEventBool("OnMouseClickOnItem", item))
        return true;
    // When no script claims the click, an item among the generator's tasks is picked as a hidden
    // object.
    return m_generator && m_generator->IsItemInTasks(item) && PickISpy(item);
}

void CRoomBase::DisableUserControl()
{
    // The flag is only stored; the active item is dropped and the cursor set to the arrow so that
    // no hover lingers.
    m_userControl = false;
    if (m_activeItem == nullptr)
        return;
    if (CQeCursor* const cursor = CQeCursor::GetInstance())
        cursor->SetTypeArrow();
    SetActiveItem(nullptr);
}

void CRoomBase::EnableUserControl()
{
    m_userControl = true;
}

// ---------------------------------------------------------------------------
// Picking, cursor items, events

bool CRoomBase::PickISpy(CLogicItem* const item)
{
    return PickItem(item, false);
}

bool CRoomBase::PickToInventory(CLogicItem* const item)
{
    return PickItem(item, true);
}

bool CRoomBase::PickItem(CLogicItem* const item, const bool toInventory)
{
    if (item == nullptr)
    {
        vorn::LogLine(PLogHead("PickItem") + "Invalid call, parameter 'item' is NULL!");
        return false;
    }
    if (!item->IsVisible())
    {
        vorn::LogLine(PLogHead("PickItem") + "item " + vorn::QuoteString(item->GetName()) + " is not visible!");
        return false;
    }
    if (!item->IsISpyItem())
    {
        // A script that puts an item into the inventory means it: refused, the item
        // would stay where the player cannot take it, with nothing to click on.
        vorn::LogLine(PLogHead("PickItem") + "item " + vorn::QuoteString(item->GetName()) + " is not ispy!" +
                      vorn::aFileSystem::aChapterFiles::ScriptWhere() +
                      (toInventory ? " (no \"IsISpyItem=1\" in its \"items.ini\"): it is taken all the same"
                                   : std::string()));
        if (!toInventory)
            return false;
    }
    // The item must be found by name in this room's item manager; otherwise the pick is refused
    // without a log line.
    if (!m_itemManager || m_itemManager->GetItem(item->GetName(), true) == nullptr)
        return false;
    // The generator hears of the pick before the item is hidden and the event goes out.
    if (m_generator)
        m_generator->OnItemPicked(item);
    item->SetVisible(false);
    // The inventory holds hidden objects only: the unmarked item is one while it
    // is handed over, and keeps its data's mark for every count and pick after.
    const bool marked = item->IsISpyItem();
    item->SetISpyItem(true);
    SendEvent(toInventory ? RoomEventPickedToInventory : RoomEventPickedISpy, item);
    item->SetISpyItem(marked);
    CallItemScriptEvent("OnPickItem", item);
    return true;
}

bool CRoomBase::SetItemOnCursor(CLogicItem* const item)
{
    if (item == nullptr)
    {
        vorn::LogLine(PLogHead("SetItemOnCursor") + "Invalid call, parameter 'item' is NULL!");
        return false;
    }
    CQeCursor* const cursor = CQeCursor::GetInstance();
    // The item hides only when the cursor accepts it, so a refusal leaves it in the room.
    if (cursor == nullptr || !cursor->SetItemFromRoom(item))
        return false;
    item->SetVisible(false);
    return true;
}

bool CRoomBase::OnClickItemOnItem(CLogicItem* const item, const Point& /*point*/, const int32_t button)
{
    // Only button 0 can apply a cursor item.
    if (button != 0)
        return false;
    return CallItemScriptEventBool("OnClickItemOnItem", item);
}

bool CRoomBase::OnApplyWrongItem(CLogicItem* const item, const Point& /*point*/)
{
    return CallItemScriptEventBool("OnApplyWrongItem", item);
}

void CRoomBase::SendEvent(const int32_t code, CLogicItem* const item)
{
    aEventSender<CRoomBase>::SendEvent(code, item);
}

int CRoomBase::OnDialogEvent(CDialogBase* const dialog, const int32_t code, void* const data)
{
    // Dialog events reach the script only while the room is entered; the answer is always 0.
    if (m_state == ROOM_Entered)
        CDialogBase::FireScriptEvent(GetLuaState(), dialog, code, data);
    return 0;
}

int CRoomBase::OnSetItemOnCursor(CQeCursor* /*cursor*/, const int32_t code, void* const item)
{
    const char* name = nullptr;
    // Only the set and removed codes call the script, and the event's data is passed on as a
    // CInventoryItem.
    if (code == CQeCursor::EVENT_ItemSet)
        name = "OnSetItemOnCursor";
    else if (code == CQeCursor::EVENT_ItemRemoved)
        name = "OnRemoveItemOnCursor";
    if (name != nullptr)
        PCallHook(GetLuaState(), name, 1,
                  [item](lua_State* L) { LuaPushObject(L, static_cast<CInventoryItem*>(item)); });
    return 0;
}

void CRoomBase::OnChapterStoreEvent(const std::string& key, const vorn::aVariant& value)
{
    lua_State* const L = GetLuaState();
    // Two hooks run: a general one with key and value, then one named after the key with just the
    // value, such as OnChapterStoreEvent_doorOpen for key doorOpen.
    PCallHook(L, "OnChapterStoreEvent", 2,
              [&](lua_State* S)
              {
                  LPCD::PushString(S, key);
                  LPCD::Push(S, value);
              });
    PCallHook(L, ("OnChapterStoreEvent_" + key).c_str(), 1, [&value](lua_State* S) { LPCD::Push(S, value); });
}

void CRoomBase::OnEndPickedItemAnim(CLogicItem* const item)
{
    CallItemScriptEvent("OnEndPickedItemAnim", item);
}

void CRoomBase::OnClickNonISpyOnInventory()
{
    PCallScript("OnClickNonISpyOnInventory");
}

bool CRoomBase::IsHintExisting()
{
    return PCallScriptBool("IsHintExisting");
}

void CRoomBase::StartHint()
{
    PCallScript("StartHint");
}

bool CRoomBase::IsSolveEnabled()
{
    return PCallScriptBool("IsSolveEnabled");
}

void CRoomBase::Solve()
{
    PCallScript("Solve");
}

void CRoomBase::CheatSkip()
{
    // Clicks may add or remove items: the count is read at every step.
    for (int32_t index = 0; m_itemManager && index < m_itemManager->GetItemCount(); ++index)
    {
        CLogicItem* const item = m_itemManager->GetItemByNum(index);
        // Only visible hidden-object items are clicked, with button 0.
        if (item == nullptr || !item->IsVisible() || !item->IsISpyItem())
            continue;
        Point point;
        if (const CVizObjectPtr object = item->GetCurrentVizObject())
            point = Point(PSaturate<int32_t>(double(object->GetWidth()) * 0.5),
                          PSaturate<int32_t>(double(object->GetHeight()) * 0.5));
        OnMouseClickOnItem(item, point, 0);
    }
    // The script's own CheatSkip runs after every item has been clicked.
    PCallScript("CheatSkip");
}

void CRoomBase::ConnectEvents()
{
    // The room listens to the dialog and cursor classes as a whole; DisconnectEvents removes it
    // from both class listener lists.
    vorn::Utils::aEventSender<CDialogBase>::Connect(this, &CRoomBase::OnDialogEvent);
    vorn::Utils::aEventSender<CQeCursor>::Connect(this, &CRoomBase::OnSetItemOnCursor);
}

void CRoomBase::DisconnectEvents()
{
    vorn::Utils::aEventSenderBase::Disconnect(vorn::Utils::aEventSender<CDialogBase>::GetClassListeners(), this,
                                              -1);
    vorn::Utils::aEventSenderBase::Disconnect(vorn::Utils::aEventSender<CQeCursor>::GetClassListeners(), this, -1);
}

// ---------------------------------------------------------------------------
// Script

void CRoomBase::CallItemScriptEvent(const std::string& eventName, CLogicItem* const item)
{
    PCallItemEvent(eventName, item, false);
}

bool CRoomBase::CallItemScriptEventBool(const std::string& eventName, CLogicItem* const item)
{
    return PCallItemEvent(eventName, item, true);
}

bool CRoomBase::PCallItemEvent(const std::string& eventName, CLogicItem* const item, const bool withResult)
{
    if (item == nullptr)
        return false;
    lua_State* const L = GetLuaState();
    // The same push serves both calls, each of which pushes the item anew.
    auto push = [item](lua_State* S) { LuaPushCItem(S, item); };
    // Both run, whatever the first answers.
    const bool plain = PCallHook(L, eventName.c_str(), 1, push, withResult);
    // For event OnPickItem and item key, OnPickItem runs, then OnPickItem_key; the result is true
    // if either returned true.
    const bool named = PCallHook(L, (eventName + "_" + item->GetName()).c_str(), 1, push, withResult);
    return plain || named;
}

void CRoomBase::PCallScript(const char* const name)
{
    // Used for hooks with no arguments and no result.
    if (lua_State* const L = GetLuaState())
        CallLuaFunction(L, name);
}

bool CRoomBase::PCallScriptBool(const char* const name)
{
    // No arguments; true only when the function exists, succeeds and returns a true value.
    return PCallHook(GetLuaState(), name, 0, [](lua_State*) {}, true);
}

// ---------------------------------------------------------------------------
// Saving and the script class

void CRoomBase::Serialize(aSerializeUnit& unit, const uint8_t /*version*/)
{
    // Writing needs no snapshot; only a read can fail part-way.
    if (unit.GetMode() != aSerializeUnit::ModeRead)
    {
        PTransfer(unit);
        return;
    }
    // A section that fails part-way must not leave saved fields mixed with
    // initial ones: the room's own form is kept first and read back then. Its
    // script's values are not among them (writing them runs the script); the
    // restore gives the script a new state instead.
    m_readStopped = false;
    aSerializeUnit before(aSerializeUnit::ModeWrite);
    {
        const PWithoutScript without(*this);
        PTransfer(before);
    }
    before.Finish();
    try
    {
        PTransfer(unit);
    }
    catch (const aSerializeException&)
    {
        PRestore(before);
        // Whether the script stopped is recorded before a fresh state could replace it.
        m_readStopped = CSavedSection::ScriptStopped(m_script);
        if (m_scriptRead)
        {
            // Its Init hook sees the room as after Init; what it changes there
            // again is put back after it.
            LoadFreshScript();
            PRestore(before);
        }
        // Rethrown after the restore, so the caller still sees the read fail.
        throw;
    }
    // The room that was current when saved listens again; it was entered then,
    // so "OnEntry" does not run a second time. Read back as it was before a
    // read refused after this part (a derived room's own fields), it listens
    // as it did then: once at its entry.
    DisconnectEvents();
    if (m_state == ROOM_Entered)
        ConnectEvents();
}

// Serialize works in the unit's own mode, so the same path sets the room aside or puts it back;
// the script section stays out of both.
void CRoomBase::PutAside(aSerializeUnit& aside)
{
    const PWithoutScript without(*this);
    Serialize(aside, 0);
}

void CRoomBase::PutBack(aSerializeUnit& aside)
{
    const PWithoutScript without(*this);
    Serialize(aside, 0);
    // Finishing marks the set-aside unit as fully read.
    aside.Finish();
}

void CRoomBase::PRestore(aSerializeUnit& before)
{
    // The clones the failed read made were no part of the room before it: they go,
    // once nothing read back points at them any more.
    const CLogicItemManager::ItemList made =
        m_itemManager ? m_itemManager->TakeReadClones() : CLogicItemManager::ItemList();
    try
    {
        const PWithoutScript without(*this);
        // Rewound first, so the same snapshot can be read twice, as Serialize's catch does.
        before.Rewind();
        PTransfer(before);
        before.Finish();
    }
    catch (const aSerializeException& error)
    {
        vorn::LogLineW(vorn::LogTextToWide(PLogHead("Serialize")) +
                       L"the state before the read cannot be put back: " + error.GetMessage());
    }
    if (m_itemManager)
        m_itemManager->RemoveItems(made);
}

void CRoomBase::PRefuseRead(const std::string& text) const
{
    vorn::LogLine(PLogHead("Serialize") + text);
    // Every refusal surfaces as a BadSize exception, which Serialize catches to restore the room.
    throw aSerializeException(aSerializeException::BadSize);
}

void CRoomBase::PTransfer(aSerializeUnit& unit)
{
    using namespace vorn::aSerialize;
    // Every transfer needs all four managers, so neither saving nor reading works before Init or
    // after Unload.
    if (!m_itemManager || !m_taskManager || !m_soundFx || !m_generator)
        throw aSerializeException(aSerializeException::ObjectNotCreated, vorn::StringToWString(m_name));
    const bool reading = unit.GetMode() == aSerializeUnit::ModeRead;

    // Read into a local first, so a saved state can be checked before it is stored.
    int32_t state = m_state;
    SerializeInteger(unit, state);
    // Only a loaded or an entered room is saved.
    if (reading && state != ROOM_Loaded && state != ROOM_Entered)
        PRefuseRead("the saved room state " + std::to_string(state) + " cannot be restored!");
    m_state = state;

    // This order is the save format: items, script, tasks, sound effects, generator, then the
    // plain fields; reading and writing go through this one function so they match.
    unit.SerializeChild(*m_itemManager);
    if (!m_withoutScript)
    {
        // Reset on every transfer, so they describe the last write only.
        m_scriptSaveFailed = false;
        m_scriptSaveStopped = false;
        SerializeInUnnamedChild(unit,
                                [this, reading](aSerializeUnit& child)
                                {
                                    // Values read in part would play on as the player's: refused,
                                    // the room goes back to its state after Init.
                                    if (reading)
                                        CSavedSection::ReadScript(m_script, child, m_name, m_scriptRead);
                                    else
                                        m_scriptSaveFailed =
                                            !CSavedSection::WriteScript(m_script, child, m_scriptSaveStopped);
                                });
    }
    unit.SerializeChild(*m_taskManager);
    unit.SerializeChild(*m_soundFx);
    SerializeInUnnamedChild(unit, [this](aSerializeUnit& child) { m_generator->Serialize(child); });

    SerializeInteger(unit, m_entryCounter);
    // The flag only: the sound effects keep their own pause in their section.
    SerializeBool(unit, m_scenePause);
    SerializeBool(unit, m_userControl);
    // A zoom of 0 is kept: close-up effects start from it.
    for (float* const value : {&m_position.x, &m_position.y, &m_zoom.x, &m_zoom.y, &m_alpha})
    {
        SerializeFloat(unit, *value);
        // Any non-finite position, zoom or alpha refuses the whole read.
        if (reading && !std::isfinite(*value))
            PRefuseRead("a saved view value is no finite number!");
    }
}

void CRoomBase::RegisterLuaClass(lua_State* L)
{
    // The class is built once per state; a later call finds it and returns.
    LuaObjectClass cls(L, "CRoom", LuaIndexStyle::Chained);
    if (!cls.IsNew())
        return;
    // Methods that reach the room manager or the item manager go through the wrappers at the top
    // of the file, which take the room as their first argument.
    cls.Method("GetName", &CRoomBase::GetName)
        .Method("GetEntryCounter", &CRoomBase::GetEntryCounter)
        .Method("MarkCompleted", &LuaMarkCompleted)
        .Method("IsCompleted", &LuaIsCompleted)
        .Method("SafeDelete", &LuaSafeDelete)
        .Method("DisableUserControl", &CRoomBase::DisableUserControl)
        .Method("EnableUserControl", &CRoomBase::EnableUserControl)
        .Method("IsUserControlEnabled", &CRoomBase::IsUserControlEnabled)
        .Method("GetItem", &LuaGetItem)
        .Method("IsItemExisting", &LuaIsItemExisting)
        .Method("GetItemAtPoint", &CRoomBase::GetItemAtPoint)
        .Method("GetActiveItem", &CRoomBase::GetActiveItem)
        .Method("SetActiveItem", &CRoomBase::SetActiveItem)
        .Method("PickISpy", &CRoomBase::PickISpy)
        .Method("PickToInventory", &CRoomBase::PickToInventory)
        .Method("SetItemOnCursor", &CRoomBase::SetItemOnCursor)
        .Method("GetSceneRect", &CRoomBase::GetSceneRect)
        .Method("GetNoZoomSize", &CRoomBase::GetNoZoomSize)
        .Method("GetWidth", &CRoomBase::GetWidth)
        .Method("GetHeight", &CRoomBase::GetHeight)
        .Method("GetScreenRect", &CRoomBase::GetScreenRect)
        .Method("GetPosition", &CRoomBase::GetPosition)
        .Method("SetPosition", &CRoomBase::SetPosition)
        .Method("GetZoom", &CRoomBase::GetZoom)
        .Method("SetZoom", &CRoomBase::SetZoom)
        .Method("GetAlpha", &CRoomBase::GetAlpha)
        .Method("SetAlpha", &CRoomBase::SetAlpha);
    // The four managers are exposed to the script as getters: im, sfx, tasks and ispy.
    cls.Getter("im", &CRoomBase::GetItemManager)
        .Getter("sfx", &CRoomBase::GetSoundFx)
        .Getter("tasks", &CRoomBase::GetTaskManager)
        .Getter("ispy", &CRoomBase::GetISpyGenerator);
}

void CRoomBase::GetMetaTable(lua_State* L)
{
    // The metatable is the "CRoom" class registered above.
    RegisterLuaClass(L);
}

} // namespace qe
