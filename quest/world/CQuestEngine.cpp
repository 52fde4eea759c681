#include "quest/world/CQuestEngine.h"

#include "engine/core/ILog.h"
#include "engine/core/fs/aFSCore.h"
#include "engine/core/fs/aFileSystem.h"
#include "engine/graphics/aGraphServer.h"
#include "engine/graphics/aInputServer.h"
#include "engine/graphics/resources/aResManager.h"
#include "platform/input/KeyCodes.h"
#include "quest/script/CDialogBase.h"
#include "quest/script/CLuaAmbientPlayer.h"
#include "quest/script/CProfileManager.h"
#include "quest/script/LuaBind.h"
#include "quest/script/LuaBudget.h"
#include "quest/script/LuaEngineWork.h"
#include "quest/world/CChapterBase.h"

#include <algorithm>
#include <chrono>
#include <thread>
#include <utility>

namespace qe
{

namespace
{

const char* const kInvalidState = "Invalid call with this state!";
// The loading screen's load runs over frames, none of which may refuse it: its
// pictures, masks and sounds decode to at most this in all (2 to 7 s at the
// measured 4 to 14 ns a byte). Those past it are refused by name, and are
// missing as files that fail to load are.
constexpr uint64_t kMostLoadScreenDecodedBytes = uint64_t{512} << 20;
const wchar_t* const kChaptersFolder = L"gamedata:_Chapters\\";

// Each byte becomes one wide character.
std::wstring PWiden(const std::string& text)
{
    std::wstring out;
    out.reserve(text.size());
    for (const char c : text)
        out.push_back(static_cast<wchar_t>(static_cast<unsigned char>(c)));
    return out;
}

vorn::aFileSystem::aPath PChapterFolder(const std::string& name)
{
    return vorn::aFileSystem::aPath(kChaptersFolder + PWiden(name));
}

// What a chapter that cannot be made lacks: its rooms list when that is gone,
// else its folder (whose other files the log names).
vorn::aFileSystem::aPath PChapterStartFile(const std::string& name)
{
    const vorn::aFileSystem::aPath folder = PChapterFolder(name);
    const vorn::aFileSystem::aPath list(folder.Combine(L"_rooms.list"));
    return vorn::aFileSystem::FileExists(list) ? folder : list;
}

bool PChapterFolderExists(const std::string& name)
{
    const vorn::aFileSystem::aPath folder = PChapterFolder(name);
    return !folder.IsEmpty() && vorn::aFileSystem::FolderExists(folder);
}

bool PKeyDown(const vorn::aInputServer& input, uint8_t key)
{
    const vorn::aKeyState state = input.GetKeyState(key);
    return state == vorn::KEY_PRESSED || state == vorn::KEY_HELD;
}

bool PKeyPressed(const vorn::aInputServer& input, uint8_t key)
{
    return input.GetKeyState(key) == vorn::KEY_PRESSED;
}

void PSleep(uint32_t microseconds)
{
    std::this_thread::sleep_for(std::chrono::microseconds(microseconds));
}

// Frames in which the next chapter's start may be refused before the player is
// taken back to the menus: the first may have been spent by the finished
// chapter's last hooks, the next begin with it.
constexpr int kNextChapterFrames = 3;

struct PChapterStartCharge
{
    vorn::aFileSystem::aPath folder;
    const char* doing;
};

int PChargeChapterStartCall(lua_State* L)
{
    const auto* const charge = static_cast<const PChapterStartCharge*>(lua_touserdata(L, 1));
    LuaChargeChapterStart(L, charge->folder, charge->doing);
    return 0;
}

// The move to the next chapter and the debug keys' restart run from the
// engine's update, outside any script's call: the start is charged to the
// frame as a script's call to it would be, in a call of its own on a state of
// its own, so that a refusal spends no hook's frame. False when the frame
// cannot pay for it.
bool PPayChapterStart(const vorn::aFileSystem::aPath& folder, const char* doing = "the next chapter's start")
{
    lua_State* const L = LuaNewState();
    if (L == nullptr)
        return false;
    PChapterStartCharge charge{folder, doing};
    const bool paid = LuaRunProtected(L, &PChargeChapterStartCall, &charge, doing);
    LuaCloseState(L);
    return paid;
}

} // namespace

CQuestEngine::CQuestEngine()
    : vorn::aSerialize::aSerializeEntity("<QuestEngine>", true),
      m_musicPlayer(1.0f, vorn::aFileSystem::aPath(L"music:")), m_sleep(&PSleep)
{
    m_states.push_back(QES_Created);
    // The scripts' "ambient" is this engine's player.
    CLuaAmbientPlayer::SetTarget(&m_ambientPlayer);
}

CQuestEngine::~CQuestEngine()
{
    if (vorn::aResManager* const resources = vorn::aResManager::GetInstance())
    {
        if (resources->IsLoading())
            resources->BreakLoading();
    }
    ExitEngine();
    // Dialogs closing while the members go are no events for the script any more.
    ReleaseConnectionList();
    // The chapter keeps pointers to the global store, which is declared after it.
    m_deferred.clear();
    ReleaseChapter();
    if (CLuaAmbientPlayer::GetTarget() == &m_ambientPlayer)
        CLuaAmbientPlayer::SetTarget(nullptr);
}

void CQuestEngine::RegisterLuaGlobals(CLuaScript& script)
{
    script.SetGlobalWrapped(this, "qe");
    script.SetGlobalWrapped(m_profileManager != nullptr ? &m_profileManager->GetCurrentProfile() : nullptr,
                            "profile");
    script.SetGlobalWrapped(&m_dialogManager, "ui");
    script.SetGlobalWrapped(&m_cursor, "cursor");
}

void CQuestEngine::GetMetaTable(lua_State* L)
{
    RegisterLuaClass(L);
}

namespace
{

// The start reads the chapters list and looks at each of its names, then makes
// the chapter that begins: the first, or for a saved game the save's, which
// may be any of the list's (charged as the dearest of them: only one is made).
// All of it is charged before it begins. A saved game read back is the engine's work (see PlayGame).
bool LuaPlayGame(CQuestEngine& self, const std::string& chapterList, const std::string& chapterClass,
                 bool newGame, lua_State* L)
{
    const vorn::aFileSystem::aPath listPath(kChaptersFolder + PWiden(chapterList));
    const std::string doing = "qe:PlayGame";
    double seconds = LuaChargeParsedLines(
        L, listPath, kScriptChapterLookupSeconds, 0.0,
        (doing + ": " + vorn::WStringToString(vorn::aFileSystem::DataFileName(listPath))).c_str());
    bool restoring = false;
    if (!newGame)
    {
        const vorn::aFileSystem::aEngineFiles engineFiles;
        const vorn::aFileSystem::aPath savePath = self.GetSaveFilePath();
        restoring = !savePath.IsEmpty() && vorn::aFileSystem::FileExists(savePath);
    }
    const double listed = seconds;
    vorn::aFileSystem::AnsiFile list;
    if (list.Load(listPath, false))
        for (const std::string& name : list.GetLines())
        {
            const vorn::aFileSystem::aPath folder = PChapterFolder(name);
            if (name.find_first_not_of(" \t\r") != std::string::npos && !folder.IsEmpty() &&
                vorn::aFileSystem::FolderExists(folder))
                seconds = std::max(seconds, LuaChargeChapterStart(L, folder, doing, listed));
            // A new game makes the list's first line's chapter.
            if (!restoring)
                break;
        }
    return self.PlayGame(chapterList, chapterClass, newGame);
}

// A restart makes the chapter again, as its start did. No results.
int LuaRestartCurrentChapter(CQuestEngine& self, lua_State* L)
{
    if (const CChapterBase* const chapter = self.GetCurrentChapter().get())
        LuaChargeChapterStart(L, PChapterFolder(chapter->GetName()), "qe:RestartCurrentChapter");
    self.RestartCurrentChapter();
    return 0;
}

} // namespace

void CQuestEngine::RegisterLuaClass(lua_State* L)
{
    LuaObjectClass cls(L, "CQuestEngine", LuaIndexStyle::Chained);
    if (!cls.IsNew())
        return;
    // Pointers to virtual members call through the object: a derived engine's
    // override runs.
    cls.Method("StartLoading", &CQuestEngine::StartLoading)
        .Method("ExitEngine", &CQuestEngine::ExitEngine)
        .Method("PlayGame", &LuaPlayGame)
        .Method("GetStartGameResult", &CQuestEngine::GetStartGameResult)
        .Method("RestartCurrentChapter", &LuaRestartCurrentChapter)
        .Method("ExitGame", &CQuestEngine::ExitGame)
        .Method("GetCurrentChapterNum", &CQuestEngine::GetCurrentChapterNum)
        .Method("GetChaptersCount", &CQuestEngine::GetChaptersCount)
        .Method("SaveGameToProfile", &CQuestEngine::SaveGameToProfile)
        .Const("START_BadState", START_BadState)
        .Const("START_BadChapter", START_BadChapter)
        .Const("START_BadSave", START_BadSave)
        .Const("START_GameOver", START_GameOver)
        .Const("START_RoomsRestoring", START_RoomsRestoring)
        .Const("START_IncompatibleSave", START_IncompatibleSave)
        .Const("START_GameRestored", START_GameRestored)
        .Const("START_NewGame", START_NewGame)
        .Const("START_CannotStart", START_CannotStart);
}

bool CQuestEngine::OneTimeInit()
{
    if (GetTopState() != QES_Created)
    {
        PLog("qe::CQuestEngine::OneTimeInit", kInvalidState);
        return false;
    }
    CProfileManager* const profiles = CProfileManager::GetInstance();
    if (profiles == nullptr || profiles->GetState() == PMS_NotInitialised)
    {
        PLog("qe::CQuestEngine::OneTimeInit", "Required create CProfileManager before start engine.");
        return false;
    }
    m_profileManager = profiles;
    if (!m_setup.Load())
        return false;

    // An engine script that cannot be read leaves an empty state: every hook is
    // then missing and skipped, and the engine still starts.
    const vorn::aFileSystem::aPath scriptFile(L"gamedata:qe_script.lua");
    if (vorn::aFileSystem::FileExists(scriptFile) && m_script.LoadFile(scriptFile))
        RegisterLuaGlobals(m_script);
    else
        m_script.Init();

    CDialogBase::Connect(this, &CQuestEngine::OnDialogEvent);
    CGameDataStore::Connect(&m_globalStore, this, &CQuestEngine::OnGlobalStoreEvent);

    m_states.back() = QES_Initialised;
    return true;
}

void CQuestEngine::StartEngine()
{
    if (GetTopState() != QES_Initialised)
    {
        PLog("qe::CQuestEngine::StartEngine", kInvalidState);
        return;
    }
    m_states.back() = QES_Started;
    lua_State* const L = m_script.GetState();
    bool failed = false;
    const bool defined = L != nullptr && LuaGetGlobalFunction(L, "OnStartEngine", &failed);
    if (defined)
        lua_pop(L, 1);
    m_startHookStopped = (defined && !m_script.CallFunction("OnStartEngine")) || failed;
}

void CQuestEngine::ExitEngine()
{
    if (!m_states.empty() && m_states.back() == QES_Created)
        return;
    PCallScript("OnExitEngine");
    if (m_states.empty())
        m_states.push_back(QES_Quit);
    else
        m_states.back() = QES_Quit;
}

void CQuestEngine::StartLoading()
{
    const int32_t top = GetTopState();
    if (top != QES_Started && top != QES_Playing)
    {
        PLog("qe::CQuestEngine::StartLoading", kInvalidState);
        return;
    }
    PushState(QES_LoadingResources);
    if (vorn::aResManager* const resources = vorn::aResManager::GetInstance())
    {
        resources->RefuseQueuedDecodingPast(kMostLoadScreenDecodedBytes, L"qe::CQuestEngine::StartLoading().");
        resources->LoadTasks(vorn::LOAD_MODE_SCREEN);
    }
    PCallScript("OnStartLoadResources");
}

void CQuestEngine::Update(float dt)
{
    m_setup.CheckCodeWord();
    PDebugKeys(dt);

    if (m_chapter && GetTopState() == QES_Playing)
        m_chapter->NoteInput();
    m_dialogManager.Update(dt);
    m_ambientPlayer.Update(dt);
    m_musicPlayer.Update(dt);
    // A dialog handler of the chapter's script may have asked for something.
    PRunDeferred();

    switch (GetTopState())
    {
    case QES_LoadingResources:
    {
        vorn::aResManager* const resources = vorn::aResManager::GetInstance();
        const bool loading = resources != nullptr && resources->IsLoading();
        if (loading)
            resources->UpdateLoad();
        // The pictures go to the card while the loading screen shows.
        if (!vorn::aGraphServer::UploadLoadedTextures() || loading)
            return;
        PopState();
        OnEndLoadResources();
        break;
    }
    case QES_RestoringRooms:
        RestoreUpdate(dt);
        break;
    case QES_Playing:
        PlayUpdate(dt);
        break;
    default:
        break;
    }
}

void CQuestEngine::PDebugKeys(float& dt)
{
    const vorn::aInputServer* const input = vorn::aInputServer::GetInstance();
    if (!m_setup.IsDebugMode() || input == nullptr)
        return;
    if (PKeyDown(*input, vorn::platform::Key::F3) && m_sleep)
        m_sleep(300000);
    if (PKeyDown(*input, vorn::platform::Key::F4))
        dt *= PKeyDown(*input, vorn::platform::Key::LeftShift) ? 40.0f : 4.0f;
}

void CQuestEngine::Render()
{
    switch (GetTopState())
    {
    case QES_Started:
    case QES_LoadingResources:
    case QES_RestoringRooms:
        m_dialogManager.Render();
        break;
    case QES_Playing:
        if (m_chapter)
            CallIntoChapter([this] { m_chapter->Render(); });
        else
            m_dialogManager.Render();
        break;
    default:
        break;
    }
}

bool CQuestEngine::PlayGame(const std::string& chapterList, const std::string& chapterClass, bool newGame)
{
    if (GetTopState() != QES_Started)
    {
        PLog("qe::CQuestEngine::PlayGame", kInvalidState);
        m_startResult = START_BadState;
        return false;
    }

    // A list that cannot be read is refused: keeping the previous one would
    // start another story, or load that story's save. No save is at fault.
    const vorn::aFileSystem::aPath listPath(kChaptersFolder + PWiden(chapterList));
    // A list in an archive is named there, with the path inside it.
    vorn::aFileSystem::ArchivePlace place;
    const std::string listName = vorn::aFileSystem::FindInArchive(listPath, place)
                                     ? vorn::WStringToString(vorn::aFileSystem::DataFileName(listPath))
                                     : "\"" + chapterList + "\"";
    vorn::aFileSystem::AnsiFile list;
    if (!list.Load(listPath, true))
    {
        PStoryCannotStart(listPath, chapterList, "chapters list file " + listName + " cannot be read!");
        return false;
    }
    // Lines of blanks alone are an editor's empty lines, not a chapter's name.
    if (std::all_of(list.GetLines().begin(), list.GetLines().end(),
                    [](const std::string& line) { return line.find_first_not_of(" \t\r") == std::string::npos; }))
    {
        PStoryCannotStart(listPath, chapterList, "chapters list file " + listName + " is empty!",
                          SaveNotice::StoryListEmpty);
        return false;
    }
    m_chapterList = std::move(list);
    m_chapterListName = listPath.GetBaseName();
    m_chapterListFile = chapterList;

    const vorn::aFileSystem::aPath savePath = GetSaveFilePath();
    // The player's save is the engine's own file, also when a script starts the game.
    const vorn::aFileSystem::aEngineFiles engineFiles;
    // A folder where the save should be is left as it is; the player hears that
    // nothing can be saved until it goes, instead of a silent new game.
    if (!savePath.IsEmpty() && vorn::aFileSystem::FolderExists(savePath))
    {
        vorn::LogLineW(L"qe::CQuestEngine::PlayGame(). The save " + vorn::aFileSystem::GetRealName(savePath) +
                       L" is a folder: a new game starts, and cannot be saved while the folder is there");
        PNotice(SaveNotice::SaveIsFolder, savePath);
        // The player knows no save can be made: a failing autosave is no news.
        m_autoSaveFailureTold = true;
    }
    if (!newGame && !savePath.IsEmpty() && vorn::aFileSystem::FileExists(savePath))
    {
        // The save is read back here, as much as its caps allow: the engine's
        // work, which would stop the honest hook that asked for it.
        const LuaEngineWorkScope restore;
        const bool loading = LoadSavedGame(savePath);
        if (loading)
            PDropCannotStartNotices();
        return loading;
    }
    // The new game's first save would replace a save that could not be read.
    if (!savePath.IsEmpty() && m_unreadableSaves.count(savePath.GetText(true)) != 0)
        PKeepAsideUnreadableSave(savePath);

    m_chapterIndex = 0;
    m_globalStore.Clear();
    if (!IsChapterExists(0))
        PLogMissingChapter("qe::CQuestEngine::PlayGame", 0);
    if (!IsChapterExists(0) || !CreateChapter(chapterClass, m_chapterList.GetLine(0)))
    {
        // The player is told the story cannot begin, not that a save is bad.
        m_startResult = START_CannotStart;
        PNotice(SaveNotice::StoryCannotStart,
                IsChapterExists(0) ? PChapterStartFile(m_chapterList.GetLine(0)) : listPath);
        return false;
    }
    PushState(QES_Playing);
    m_startResult = START_NewGame;
    m_checkStart = true;
    m_startIdleFrames = 0;
    PDropCannotStartNotices();
    CallIntoChapter(
        [this]
        {
            m_chapter->OnStart();
            OnStartChapter();
        });
    return true;
}

int32_t CQuestEngine::GetStartGameResult() const
{
    return m_startResult;
}

void CQuestEngine::RestartCurrentChapter()
{
    if (!m_chapter)
    {
        PLog("qe::CQuestEngine::RestartCurrentChapter", "no current chapter!");
        return;
    }
    if (PDefer(PRequest::Restart))
        return;
    m_dialogManager.CloseAll();
    // Copies: creating the new chapter destroys the old one first, since the
    // chapter's name is also its resource group, which the old one deletes.
    const std::string chapterClass = m_chapter->GetTypeName();
    const std::string name = m_chapter->GetName();
    if (!CreateChapter(chapterClass, name))
    {
        // No chapter to play: back to the menus as at the end of the list.
        OnGameOver();
        while (GetTopState() == QES_Playing || GetTopState() == QES_RestoringRooms)
            PopState();
        return;
    }
    m_checkStart = true;
    m_startIdleFrames = 0;
    CallIntoChapter(
        [this]
        {
            m_chapter->OnStart();
            m_startResult = START_NewGame;
            if (GetTopState() != QES_Playing)
                PushState(QES_Playing);
            OnStartChapter();
        });
}

void CQuestEngine::ExitGame()
{
    if (GetTopState() != QES_Playing)
    {
        PLog("qe::CQuestEngine::ExitGame", kInvalidState);
        return;
    }
    if (PDefer(PRequest::Exit))
        return;
    ReleaseChapter();
    m_dialogManager.CloseAll();
    PopState();
    PCallScript("OnExitGame");
}

int32_t CQuestEngine::GetCurrentChapterNum() const
{
    return m_chapterIndex;
}

int32_t CQuestEngine::GetChaptersCount() const
{
    return m_chapterList.GetLineCount();
}

bool CQuestEngine::SaveGameToProfile()
{
    // A game played before any profile was chosen (a fast start) is the default
    // profile's: make that profile first, or the save has no folder to go to and
    // the next start would not know whose it is.
    CProfileManager* const profiles = CProfileManager::GetInstance();
    if (profiles != nullptr && !profiles->IsProfileSelected())
    {
        const std::string name = profiles->GetCurrentProfile().GetName();
        if (!profiles->SelectProfile(name, true))
            profiles->CreateProfile(name, true);
    }
    return SaveGame(GetSaveFilePath());
}

void CQuestEngine::OnFocusLost()
{
    PCallScript("OnFocusLost");
}

void CQuestEngine::OnFocusGain()
{
    PCallScript("OnFocusGain");
}

bool CQuestEngine::IsChapterExists(const std::string& name) const
{
    return !name.empty() && m_chapterList.FindLine(name, 0) >= 0 && PChapterFolderExists(name);
}

bool CQuestEngine::IsChapterExists(int32_t index) const
{
    return index >= 0 && index < m_chapterList.GetLineCount() &&
           PChapterFolderExists(m_chapterList.GetLine(index));
}

bool CQuestEngine::CreateChapter(const std::string& chapterClass, const std::string& name)
{
    ReleaseChapter();
    m_chapter.reset(CChapterBase::Create(chapterClass));
    if (!m_chapter)
    {
        PLog("qe::CQuestEngine::CreateChapter", "not find chapter class: \"" + chapterClass + "\"");
        return false;
    }
    m_chapterClass = chapterClass;
    if (!m_chapter->OneTimeInit(name, PChapterFolder(name), &m_globalStore))
    {
        ReleaseChapter();
        return false;
    }
    m_chapter->GetScript().SetGlobalWrapped(this, "qe");
    return true;
}

void CQuestEngine::PlayUpdate(float dt)
{
    if (!m_chapter)
        return;
    // The finished chapter stays as it ended while the next one waits for a
    // frame that can pay for its start.
    if (m_nextChapterWaits && GetTopState() == QES_Playing)
    {
        NextChapter();
        return;
    }
    CallIntoChapter([this, dt] { m_chapter->Update(dt); });

    // A first room that cannot be opened leaves nothing to show: back to the menus.
    if (const std::string refused = m_chapter ? m_chapter->TakeFirstRoomRefused() : std::string();
        !refused.empty() && !m_chapter->GetCurrentRoom() && m_chapter->GetTargetRoom().empty() &&
        GetTopState() == QES_Playing)
    {
        const std::string name = m_chapter->GetName();
        PLog("qe::CQuestEngine::PlayUpdate", "chapter \"" + name + "\" cannot start: its first room " +
                                                 vorn::QuoteString(refused) +
                                                 " cannot be opened, so nothing would show; back to the menus");
        PNotice(SaveNotice::ChapterCannotStart, PChapterFolder(name));
        m_checkStart = false;
        ExitGame();
        return;
    }
    if (m_checkStart)
    {
        PCheckChapterStarted();
        if (!m_chapter || GetTopState() != QES_Playing)
            return;
    }

    if (m_chapter && m_chapter->IsChapterCompleted())
    {
        OnEndChapter();
        NextChapter();
    }
    if (GetTopState() == QES_Playing)
        PDebugPlayKeys();
}

void CQuestEngine::PStoryCannotStart(const vorn::aFileSystem::aPath& listPath, const std::string& chapterList,
                                     const std::string& line, const SaveNotice::Kind kind)
{
    m_startResult = START_CannotStart;
    PNotice(kind, listPath);
    // A script trying the list in a second chapter class meets the same mistake: one line.
    const std::string said = chapterList + "\n" + line;
    if (said == m_missingChapterSaid)
        return;
    m_missingChapterSaid = said;
    PLog("qe::CQuestEngine::PlayGame", line);
}

void CQuestEngine::PLogMissingChapter(const char* const operation, const int32_t index)
{
    const std::string name = index < m_chapterList.GetLineCount() ? m_chapterList.GetLine(index) : std::string();
    // A script trying the list in a second chapter class meets the same mistake: one line.
    const std::string said = m_chapterListFile + "\n" + std::to_string(index) + "\n" + name;
    if (said == m_missingChapterSaid)
        return;
    m_missingChapterSaid = said;
    PLog(operation, "the chapters list \"_Chapters/" + m_chapterListFile + "\" entry " +
                        std::to_string(index + 1) + " names chapter " + vorn::QuoteString(name) +
                        ", which has no folder \"_Chapters/" + name + "/\"");
}

// How long a start that ended well may leave no room on its way.
constexpr int kStartFramesWithoutRoom = 10;

void CQuestEngine::PCheckChapterStarted()
{
    if (!m_chapter || GetTopState() != QES_Playing)
        return;
    // Watched until the chapter's first room is shown.
    if (m_chapter->GetCurrentRoom())
    {
        m_checkStart = false;
        return;
    }
    const std::string name = m_chapter->GetName();
    if (!m_chapter->HasScriptFile() && m_chapter->GetTargetRoom().empty())
    {
        m_checkStart = false;
        PLog("qe::CQuestEngine::PlayUpdate", "chapter \"" + name + "\" cannot start: it has no \"_Chapters/" +
                                                 name + "/_chapter.lua\" whose OnStart() opens its first room with "
                                                 "chapter:JumpRoom(), so nothing would show; back to the menus");
        PNotice(SaveNotice::ChapterCannotStart, PChapterFolder(name));
        ExitGame();
        return;
    }
    // Something is on its way: a jump, a load, a show, a close-up.
    if (m_chapter->GetTopState() != CChapterBase::CS_Work || m_chapter->IsInCloseup())
    {
        m_startIdleFrames = 0;
        return;
    }
    // Its start ended well yet asked for no room: a fair chapter may still
    // jump a frame or two later (from its OnUpdate, or the game's own script),
    // but one that waits longer leaves the player on an empty screen for good.
    if (!m_chapter->IsStartUnfinished())
    {
        if (!m_chapter->GetTargetRoom().empty() || ++m_startIdleFrames < kStartFramesWithoutRoom)
            return;
        m_checkStart = false;
        PLog("qe::CQuestEngine::PlayUpdate",
             "chapter \"" + name + "\" cannot start: " + std::to_string(kStartFramesWithoutRoom) +
                 " frames after its start no room is shown or on its way (its OnStart() in \"_Chapters/" + name +
                 "/_chapter.lua\" opens its first room with chapter:JumpRoom()), so nothing would show; back to "
                 "the menus");
        PNotice(SaveNotice::ChapterCannotStart, PChapterFolder(name));
        ExitGame();
        return;
    }
    // Its OnStart stopped or failed, or the first room it asked for could not
    // be shown, and nothing is on its way: the player would wait on an empty
    // screen for good.
    m_checkStart = false;
    PLog("qe::CQuestEngine::PlayUpdate", "chapter \"" + name + "\" cannot start: its start ended before a room " +
                                             "was shown (see the lines above about \"_Chapters/" + name +
                                             "/_chapter.lua\"), so nothing would show; back to the menus");
    PNotice(SaveNotice::ChapterCannotStart, PChapterFolder(name));
    ExitGame();
}

void CQuestEngine::PDebugPlayKeys()
{
    const vorn::aInputServer* const input = vorn::aInputServer::GetInstance();
    if (!m_setup.IsDebugMode() || input == nullptr)
        return;
    const bool ctrl = PKeyDown(*input, vorn::platform::Key::LeftControl);
    // A key a window's hotkey took this frame is that window's alone.
    const vorn::GUI::Server& gui = m_dialogManager.GetGuiServer();
    const auto pressed = [&](uint8_t key) { return PKeyPressed(*input, key) && !gui.HotkeyTook(key); };
    if (ctrl && pressed(vorn::platform::Key::R))
    {
        if (!m_chapter || PPayChapterStart(PChapterFolder(m_chapter->GetName()), "the debug keys' restart"))
            RestartCurrentChapter();
        else
            PLog("qe::CQuestEngine::PDebugPlayKeys",
                 "the restart is refused: the frame cannot pay for the chapter's start");
    }
    if (ctrl && pressed(vorn::platform::Key::N))
    {
        m_dialogManager.CloseAll();
        NextChapter();
    }
    if (!input->IsAnyKeyPressed())
        return;
    const vorn::aFileSystem::aPath quickSave(L"home:" + PSaveFileName(m_chapterListName + L"_quick"));
    if (pressed(vorn::platform::Key::F5))
        SaveGame(quickSave);
    if (pressed(vorn::platform::Key::F8) && vorn::aFileSystem::FileExists(quickSave))
    {
        PopState();
        m_dialogManager.CloseAll();
        // A quick save that cannot be restored leaves no game: the script's
        // exit path brings back its menus.
        if (!LoadSavedGame(quickSave))
        {
            PLog("qe::CQuestEngine::PDebugPlayKeys", "the quick save cannot be restored, leaving the game");
            PCallScript("OnExitGame");
        }
    }
}

bool CQuestEngine::NextChapter()
{
    if (GetTopState() != QES_Playing)
    {
        PLog("qe::CQuestEngine::NextChapter", kInvalidState);
        return false;
    }
    if (PDefer(PRequest::Next))
        return true;
    if (m_chapterIndex + 1 < GetChaptersCount() && IsChapterExists(m_chapterIndex + 1))
    {
        const std::string name = m_chapterList.GetLine(m_chapterIndex + 1);
        if (!PPayChapterStart(PChapterFolder(name)))
        {
            if (++m_nextChapterRefusals < kNextChapterFrames)
            {
                m_nextChapterWaits = true;
                return true;
            }
            ReleaseChapter();
            PLog("qe::CQuestEngine::NextChapter",
                 "chapter \"" + name + "\" cannot start: its start costs more than a frame may (see the line "
                 "above), so nothing would show; back to the menus");
            PNotice(SaveNotice::ChapterCannotStart, PChapterStartFile(name));
            m_dialogManager.CloseAll();
            if (GetTopState() == QES_Playing)
                PopState();
            PCallScript("OnExitGame");
            return false;
        }
    }
    ReleaseChapter();
    ++m_chapterIndex;
    if (m_chapterIndex < GetChaptersCount())
    {
        const std::string name = m_chapterList.GetLine(m_chapterIndex);
        const bool exists = IsChapterExists(m_chapterIndex);
        if (exists)
        {
            PCallScript("OnNextChapter");
            if (CreateChapter(m_chapterClass, name))
            {
                m_checkStart = true;
                m_startIdleFrames = 0;
                CallIntoChapter(
                    [this]
                    {
                        m_chapter->OnStart();
                        OnStartChapter();
                    });
                return true;
            }
        }
        else
            PLogMissingChapter("qe::CQuestEngine::NextChapter", m_chapterIndex);
        // The story is not over while its list goes on: the player hears that it
        // cannot, and the menus come back as for a chapter that cannot start.
        --m_chapterIndex;
        PNotice(exists ? SaveNotice::ChapterCannotStart : SaveNotice::ChapterMissing,
                exists ? PChapterStartFile(name) : PChapterFolder(name));
        m_dialogManager.CloseAll();
        if (GetTopState() == QES_Playing)
            PopState();
        PCallScript("OnExitGame");
        return false;
    }
    OnGameOver();
    // The script's answer may have ended the engine already (its quit replaced
    // the playing state): that quit stays.
    if (GetTopState() == QES_Playing)
        PopState();
    return false;
}

void CQuestEngine::OnEndLoadResources()
{
    m_setup.LoadSettings();
    PCallScript("OnEndLoadResources");
}

void CQuestEngine::OnStartChapter()
{
    PCallScript("OnStartChapter");
}

void CQuestEngine::OnIncompatibleSavedFile()
{
    PCallScript("OnIncompatibleSavedFile");
}

void CQuestEngine::OnEndChapter()
{
    PCallScript("OnEndChapter");
}

void CQuestEngine::OnGameOver()
{
    // The story's end is kept as an autosave is, unasked: a failure is told as one.
    RunAutoSave([this] { PCallScript("OnGameOver"); });
}

int CQuestEngine::OnDialogEvent(CDialogBase* dialog, int32_t code, void* data)
{
    CDialogBase::FireScriptEvent(m_script.GetState(), dialog, code, data);
    return 0;
}

int CQuestEngine::OnGlobalStoreEvent(CGameDataStore* /*store*/, int32_t /*code*/, void* data)
{
    lua_State* const L = m_script.GetState();
    const auto* const event = static_cast<const CGameDataStoreEvent*>(data);
    if (L == nullptr || event == nullptr)
        return 0;
    if (LuaGetGlobalFunction(L, "OnGlobalStoreEvent"))
    {
        LPCD::PushString(L, event->key);
        LPCD::Push(L, event->value);
        LuaProtectedCall(L, 2, 0);
    }
    else if (LuaGetGlobalFunction(L, ("OnGlobalStoreEvent_" + event->key).c_str()))
    {
        LPCD::Push(L, event->value);
        LuaProtectedCall(L, 1, 0);
    }
    return 0;
}

void CQuestEngine::PushState(int32_t state)
{
    if (!m_states.empty() && m_states.back() == state)
    {
        PLog("qe::CQuestEngine::PushState", "already in this state");
        return;
    }
    m_states.push_back(state);
}

void CQuestEngine::PopState()
{
    if (m_states.empty())
    {
        PLog("qe::CQuestEngine::PopState", "previous states list is empty!");
        return;
    }
    // The loading screen's decoding total holds the files queued while it shows, no later ones.
    if (m_states.back() == QES_LoadingResources)
        if (vorn::aResManager* const resources = vorn::aResManager::GetInstance())
            resources->EndDecodingTotal();
    m_states.pop_back();
}

bool CQuestEngine::SaveIfPlaying()
{
    return GetTopState() != QES_Playing || SaveGameToProfile();
}

int32_t CQuestEngine::GetTopState() const
{
    return m_states.empty() ? QES_Quit : m_states.back();
}

int32_t CQuestEngine::GetChapterTopState() const
{
    return m_chapter ? m_chapter->GetTopState() : -1;
}

CLuaScript* CQuestEngine::GetChapterScript() const
{
    return m_chapter ? &m_chapter->GetScript() : nullptr;
}

void CQuestEngine::SetSleepFunction(SleepFunction sleep)
{
    m_sleep = std::move(sleep);
}

void CQuestEngine::ReleaseChapter()
{
    m_nextChapterWaits = false;
    m_nextChapterRefusals = 0;
    m_chapter.reset();
}

void CQuestEngine::CallIntoChapter(const std::function<void()>& call)
{
    struct PDepth
    {
        int32_t& calls;
        ~PDepth() { --calls; }
    };
    {
        ++m_chapterCalls;
        const PDepth depth{m_chapterCalls};
        call();
    }
    PRunDeferred();
}

bool CQuestEngine::PIsChapterRunning() const
{
    if (!m_chapter)
        return false;
    lua_State* const L = m_chapter->GetScript().GetState();
    lua_Debug frame;
    // A function of the chapter's script (or a coroutine it resumed) is under way.
    return L != nullptr && lua_getstack(L, 0, &frame) != 0;
}

bool CQuestEngine::PDefer(PRequest request)
{
    if (m_chapterCalls == 0 && !PIsChapterRunning())
        return false;
    if (m_deferred.empty() || m_deferred.back() != request)
        m_deferred.push_back(request);
    return true;
}

void CQuestEngine::PRunDeferred()
{
    if (m_chapterCalls > 0 || m_runningDeferred || m_deferred.empty() || PIsChapterRunning())
        return;
    std::vector<PRequest> requests;
    requests.swap(m_deferred);
    m_runningDeferred = true;
    for (const PRequest request : requests)
    {
        switch (request)
        {
        case PRequest::Restart:
            RestartCurrentChapter();
            break;
        case PRequest::Exit:
            ExitGame();
            break;
        case PRequest::Next:
            NextChapter();
            break;
        }
    }
    m_runningDeferred = false;
}

bool CQuestEngine::PHasScriptFunction(const char* name) const
{
    lua_State* const L = m_script.GetState();
    if (L == nullptr)
        return false;
    const int top = lua_gettop(L);
    const bool found = LuaGetGlobalFunction(L, name);
    lua_settop(L, top);
    return found;
}

void CQuestEngine::PCallScript(const char* name)
{
    m_script.CallFunction(name);
}

void CQuestEngine::PLog(const char* operation, const std::string& text)
{
    vorn::LogLine(std::string(operation) + "(). " + text);
}

} // namespace qe
