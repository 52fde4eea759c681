#include "game/app/CGameLoop.h"

#include "engine/core/FixedTexts.h"
#include "engine/core/ILog.h"
#include "engine/core/IMsgBox.h"
#include "engine/core/TextUtils.h"
#include "engine/core/WinApplication.h"
#include "engine/core/aRandom.h"
#include "engine/core/fs/WholeFileCap.h"
#include "engine/core/fs/aFSCore.h"
#include "engine/core/fs/aFileSystem.h"
#include "engine/core/fs/aMemFile.h"
#include "engine/graphics/aGraphServer.h"
#include "engine/graphics/aInputServer.h"
#include "engine/graphics/resources/aResManager.h"
#include "engine/gui/Widget.h"
#include "engine/media/effects/ParticleSharedState.h"
#include "engine/media/sound/AmbientPlayer.h"
#include "engine/media/sound/aSound.h"
#include "game/app/CGameEngine.h"
#include "game/app/CPreferences.h"
#include "game/app/GameProfile.h"
#include "game/app/LanguageData.h"
#include "game/ui/CDialogOptions.h"
#include "game/ui/CGameSettings.h"
#include "game/ui/CSplashBase.h"
#include "game/ui/DialogWidgets.h"
#include "game/ui/SplashSequence.h"
#include "quest/world/CChapterBase.h"
#include "quest/world/CRoomBase.h"
#include "platform/fs/Files.h"
#include "platform/input/InputSystem.h"
#include "platform/input/KeyCodes.h"
#include "platform/window/CloseWatch.h"
#include "platform/window/WindowSystem.h"
#include "quest/script/CProfileManager.h"
#include "quest/script/LuaBind.h"
#include "quest/script/LuaBudget.h"
#include "quest/script/LuaScriptLog.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <thread>

using vorn::aFileSystem::aPath;

namespace
{

namespace Key = vorn::platform::Key;

// The folders the second stage names, in the order it names them.
const wchar_t* const kStageTwoAssigns[][2] = {
    {L"images", L"gamedata:Images"}, {L"sounds", L"gamedata:Sounds"},   {L"ambients", L"gamedata:Ambients"},
    {L"music", L"gamedata:Music"},   {L"cursors", L"gamedata:Cursors"}, {L"particles", L"gamedata:Particles"},
    {L"video", L"gamedata:Video"},   {L"fonts", L"gamedata:Fonts"},     {L"gui", L"gamedata:GUI"},
    {L"branding", L"home:Branding"},
};

template <typename T> void PDelete(T*& object)
{
    delete object;
    object = nullptr;
}

bool PIsDown(const vorn::aInputServer& input, uint8_t key)
{
    const vorn::aKeyState state = input.GetKeyState(key);
    return state == vorn::KEY_PRESSED || state == vorn::KEY_HELD;
}

void PLoopSetGroupVolume(const char* group, float volume)
{
    if (auto* const channels = vorn::aSound::GetMainGroupInterface(group, true))
        channels->SetVolume(volume);
}

// The "_Common" string that tells the player a cause they can act on.
const char* PFileErrorText(const vorn::aFileSystem::FileError error)
{
    using vorn::aFileSystem::FileError;
    switch (error)
    {
    case FileError::DiskFull:
        return "save_reason_disk_full";
    case FileError::TooLarge:
        return "save_reason_too_large";
    case FileError::ReadOnly:
        return "save_reason_read_only";
    case FileError::Denied:
        return "save_reason_denied";
    case FileError::FolderInWay:
    case FileError::NotFound:
        return "save_reason_folder";
    case FileError::Io:
        return "save_reason_io";
    default:
        return "save_reason_other";
    }
}

const char* PSaveFailureText(const qe::CQuestEngine::SaveFailure failure)
{
    using Failure = qe::CQuestEngine::SaveFailure;
    using vorn::aFileSystem::FileError;
    switch (failure)
    {
    case Failure::DiskFull:
        return PFileErrorText(FileError::DiskFull);
    case Failure::TooLarge:
        return PFileErrorText(FileError::TooLarge);
    case Failure::ReadOnly:
        return PFileErrorText(FileError::ReadOnly);
    case Failure::Denied:
        return PFileErrorText(FileError::Denied);
    case Failure::FolderInWay:
        return PFileErrorText(FileError::FolderInWay);
    case Failure::Io:
        return PFileErrorText(FileError::Io);
    case Failure::NoMemory:
        return "save_reason_memory";
    case Failure::NotKeptAside:
        return "save_reason_not_kept_aside";
    default:
        return "save_reason_other";
    }
}

} // namespace

CGameLoop::CGameLoop()
    : m_sleep([](uint32_t ms) { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); })
{
    // A close waits for the running frame, which its scripts may make as long as their
    // bound and its eighth; past that (work in C no check reaches) the game ends unsaved.
    vorn::platform::SetCloseBounds(vorn::platform::CloseBounds{
        qe::kScriptSecondsPerFrame * (1.0 + qe::kScriptFramePartAfterSpent), kCloseWaitSeconds,
        kCloseSaveCpuSeconds, kCloseSaveWaitSeconds});
}

CGameLoop::~CGameLoop()
{
    qe::FlushScriptLog();
    PDelete(m_splashSequence);
    PDelete(m_gameSettings);
    // The engine outlives the profile manager: what its script holds of the
    // profile goes first, so that nothing its end runs reaches a deleted one.
    if (m_engine != nullptr)
    {
        m_engine->GetScript().SetGlobalObject(nullptr, "profile");
        if (qe::CLuaScript* const chapter = m_engine->GetChapterScript())
            chapter->SetGlobalObject(nullptr, "profile");
    }
    PDelete(m_profileManager);
    m_pauseDialog = nullptr;
    PDelete(m_engine);
    PDelete(m_resManager);
    PDelete(m_inputServer);
    PDelete(m_graphServer);
    PDelete(m_preferences);
    m_startupLog.Uninstall();
    // A log opened at the start and never taken by an application ends with the loop.
    vorn::WinApplication::CloseLogWithoutApplication();
    PDelete(m_fsCore);
}

bool CGameLoop::CreateServices()
{
    m_startupLog.Install();

    m_fsCore = new vorn::aFileSystem::aFSCore();
    m_fsCore->RegisterPlugins();

    m_preferences = new CPreferences();
    m_preferences->Load(aPath(L"home:Game.ini"));

    m_fsCore->SetAssign(L"gamedata", aPath(L"home:GameData"));
    PMakeUserFolder();
    // Mounting reads the data's archives, which may take long: a close meanwhile
    // is logged, after what the start had logged.
    if (vorn::ILog* const file = vorn::WinApplication::OpenLogAtStart())
        m_startupLog.Forward(*file);
    PMountData();

    m_profileManager = new qe::CProfileManager();
    RegisterGameProfileProperties(*m_profileManager);
    m_profileManager->Init(aPath(m_fsCore->ResolvePath(aPath(L"userappdata:Profiles"), false)));
    m_userFolderWritable = PCanWriteUserFolder();
    m_busyCloseToTell = vorn::aFileSystem::FileExists(aPath(vorn::kBusyCloseMarker));
    m_preferences->SetFullScreen(m_profileManager->GetCurrentProfile().GetPropertyBool("FullScreen"));

    m_gameSettings = new CGameSettings();
    m_gameSettings->Load(aPath(L"gamedata:game_settings.ini"));
    return true;
}

void CGameLoop::PMakeUserFolder()
{
    std::wstring maker;
    std::wstring application;
    m_preferences->GetCompanyName(maker);
    m_preferences->GetAppName(application);

    aPath folder(m_fsCore->ResolvePath(aPath(L"userappdata:"), false));
    if (!maker.empty())
        folder.Append(maker);
    folder.Append(application);
    m_fsCore->SetAssign(L"userappdata", folder);
    if (!vorn::aFileSystem::FolderExists(aPath(L"userappdata:")))
        vorn::aFileSystem::CreateFolder(aPath(L"userappdata:"));
}

bool CGameLoop::PCanWriteUserFolder() const
{
    // Profiles go under "Profiles" when it is there; a folder may be read-only
    // inside a writable one.
    const aPath profiles(L"userappdata:Profiles");
    // A file of that name leaves no place for any profile or save: told at the
    // start, not only when the session's progress is already lost at closing.
    if (vorn::aFileSystem::FileExists(profiles) && !vorn::aFileSystem::FolderExists(profiles))
    {
        vorn::LogLineW(L"CGameLoop: the user folder \"" + vorn::aFileSystem::GetRealName(profiles) +
                       L"\" is a file, not a folder: profiles and saved games will not be kept");
        return false;
    }
    // The player's saves go into their profile's own folder, which may be
    // read-only in a writable "Profiles".
    const aPath own = m_profileManager != nullptr ? m_profileManager->GetCurrentProfile().GetProfilePath() : aPath();
    const std::wstring folder = !own.IsEmpty() && vorn::aFileSystem::FolderExists(own)
                                    ? own.GetText(true) + L"\\"
                                : vorn::aFileSystem::FolderExists(profiles) ? L"userappdata:Profiles\\"
                                                                            : L"userappdata:";
    // A new profile's name never begins with a dot: no profile takes the probe's.
    const aPath probe(folder + L".write_probe.tmp");
    const char byte = 0;
    vorn::aFileSystem::SaveStep failed = vorn::aFileSystem::SaveStep::Done;
    if (vorn::aFileSystem::SaveFile(probe, &byte, 1, &failed))
    {
        vorn::aFileSystem::DeleteFile(probe);
        return true;
    }
    vorn::LogLineW(L"CGameLoop: the user folder \"" + vorn::aFileSystem::GetRealName(aPath(folder)) +
                   L"\" cannot be written (" + vorn::aFileSystem::SaveStepText(failed) +
                   L"): profiles and saved games will not be kept");
    return false;
}

void CGameLoop::PReportUserFolder()
{
    if (m_userFolderNoticeShown || m_userFolderWritable || m_engine == nullptr)
        return;
    // The game's texts come with its first loading: the notice waits for them,
    // or for play, when a script never loads them.
    vorn::aResManager* const resources = vorn::aResManager::GetInstance();
    std::wstring text =
        resources != nullptr ? resources->GetStringText("user_folder_readonly", "_Common", false) : L"";
    if (text.empty() && m_engine->GetTopState() != qe::QES_Playing)
        return;
    if (text.empty())
        text = L"Your game folder cannot be written: the game plays, but your profile and progress will not be "
               L"kept.";
    m_userFolderNoticeShown = PShowStartNotice(text);
}

bool CGameLoop::PShowStartNotice(const std::wstring& text)
{
    // In the game's own window, which answers keys and clicks where the
    // system's box gets no focus (no window manager). Its window comes with
    // the first screen; a game that plays without one gets the system's box.
    // Not before play: the start's own screens may close every window, the
    // notice with them, when the texts come sooner than play does.
    if (m_engine->GetTopState() != qe::QES_Playing)
        return false;
    const GameNotice shown = ShowGameNotice(m_engine->GetDialogManager(), text);
    if (shown == GameNotice::Shown)
        return true;
    if (shown == GameNotice::Busy || m_engine->GetTopState() != qe::QES_Playing)
        return false;
    if (vorn::IMsgBox* const box = vorn::IMsgBox::GetInstance())
        box->Show(text, vorn::MSGBOX_WARNING);
    return true;
}

void CGameLoop::PReportBusyClose()
{
    if (!m_busyCloseToTell || m_engine == nullptr)
        return;
    // In the game's own words once they are loaded, or the engine's when play begins without them.
    vorn::aResManager* const resources = vorn::aResManager::GetInstance();
    std::wstring text = resources != nullptr ? resources->GetStringText("closed_while_busy", "_Common", false) : L"";
    if (text.empty() && m_engine->GetTopState() != qe::QES_Playing)
        return;
    if (text.empty())
        text = vorn::texts::ClosedWhileBusy();
    if (!PShowStartNotice(text))
        return;
    m_busyCloseToTell = false;
    if (!vorn::aFileSystem::DeleteFile(aPath(vorn::kBusyCloseMarker)))
        vorn::LogLineW(L"CGameLoop: the note of a close while busy cannot be removed: \"" +
                       vorn::aFileSystem::GetRealName(aPath(vorn::kBusyCloseMarker)) + L"\"");
}

void CGameLoop::PMountData()
{
    // Damage noted before this run's data was mounted is not this data's.
    vorn::aFileSystem::DamagedEntry earlier;
    while (vorn::aFileSystem::TakeDamagedEntry(earlier))
    {
    }
    const std::string& language = m_preferences->GetLanguage();
    bool languageMounted = false;
    if (!language.empty() && language != "INT")
    {
        const std::wstring wide = vorn::StringToWString(language);
        const bool folder = vorn::aFileSystem::AddContainer(L"gamedata:", aPath(L"home:" + wide));
        const bool pak = vorn::aFileSystem::AddContainer(L"gamedata:", aPath(L"home:" + wide + L".pak"));
        languageMounted = folder || pak;
        // Said either way, so that a maker can see in the log which language the texts come from.
        const std::string quoted = vorn::QuoteString(language);
        if (!folder && !pak)
            vorn::LogLine("CGameLoop: the language " + quoted + " has no folder " + vorn::QuoteString(language + "/") +
                          " and no archive " + vorn::QuoteString(language + ".pak") +
                          " beside the game: the game shows its own texts.");
        else
            vorn::LogLine("CGameLoop: the language " + quoted + " is read from " +
                          (folder ? vorn::QuoteString(language + "/") : std::string()) +
                          (folder && pak ? " and " : "") +
                          (pak ? vorn::QuoteString(language + ".pak") : std::string()) + ".");
    }
    const aPath archive(L"home:GameData.pak");
    const bool mounted = vorn::aFileSystem::AddContainer(L"gamedata:", archive);
    // Only a mounted language can lie too deep: no listing of the data otherwise.
    if (languageMounted)
        PCheckLanguageDepth(language);
    if (mounted)
        return;
    // A loose "GameData/" may stand in for it; the start says more if it fails.
    uint32_t size = 0;
    if (vorn::platform::AtOpenFileLimit())
        m_archiveProblem = L"cannot be opened: too many files are open";
    else if (vorn::aFileSystem::FolderExists(archive))
        m_archiveProblem = L"is a folder, not the game's data archive";
    else if (!vorn::aFileSystem::FileExists(archive))
        m_archiveProblem = L"it is missing";
    else if (vorn::aFileSystem::GetFileSizeByPath(archive, size) && size == 0)
        m_archiveProblem = L"it is empty";
    else
        m_archiveProblem = L"it is damaged or cannot be read";
    vorn::LogLineW(L"CGameLoop: the data archive \"GameData.pak\" is not used, " + m_archiveProblem);
}

void CGameLoop::PCheckLanguageDepth(const std::string& language) const
{
    LanguageTooDeep found;
    if (!FindLanguageTooDeep(L"gamedata:", L"gamedata:", vorn::StringToWString(language), found))
        return;
    // The folder wins over the archive: the one that holds the deep folder is named.
    const std::wstring wide = vorn::StringToWString(language);
    const bool folder = vorn::aFileSystem::FolderExists(aPath(L"home:" + wide + L"/" + found.folder));
    vorn::LogLine("CGameLoop: the language " + vorn::QuoteString(language) + " in " +
                  vorn::QuoteString(folder ? language + "/" : language + ".pak") + ": " +
                  LanguageTooDeepText(found, language) + ".");
}

void CGameLoop::PReportData()
{
    if (m_archiveProblem.empty())
    {
        // Mounted, but a file the start needs was found damaged inside it,
        // or is not there, or is not what the game reads.
        if (!PReportDamagedData())
            PTellStartFailure(vorn::texts::StartFileWrong(L"qe_setup.ini", PStartFileProblem(aPath(L"gamedata:qe_setup.ini"))));
        return;
    }
    // Shown before any of the game's texts can be read: plain words of its own.
    PTellStartFailure(vorn::platform::AtOpenFileLimit() || m_archiveProblem.find(L"too many files") != std::wstring::npos
                          ? vorn::texts::TooManyOpenFiles(L"GameData.pak")
                          : vorn::texts::ArchiveUnusable(L"GameData.pak", m_archiveProblem));
}

void CGameLoop::PTellStartFailure(const std::wstring& text)
{
    vorn::LogLineW(text);
    if (vorn::IMsgBox* const box = vorn::IMsgBox::GetInstance())
        box->Show(text, vorn::MSGBOX_ERROR);
}

std::wstring CGameLoop::PStartFileProblem(const aPath& file)
{
    if (vorn::platform::AtOpenFileLimit())
        return L"cannot be opened: too many files are open";
    if (!vorn::aFileSystem::FileExists(file))
    {
        if (vorn::aFileSystem::FolderExists(aPath(L"home:GameData.pak")))
            return L"is missing: \"GameData.pak\" beside the program is a folder, not the game's data archive";
        return L"is missing: the data archive \"GameData.pak\" beside the program does not hold it";
    }
    uint32_t size = 0;
    const uint32_t cap = vorn::aFileSystem::MaxWholeFileSize(file);
    if (vorn::aFileSystem::GetFileSizeByPath(file, size) && size > cap)
        return L"is too large (" + std::to_wstring(size) + L" bytes, at most " + std::to_wstring(cap) + L")";
    return L"cannot be read";
}

bool CGameLoop::PCheckEngineScript()
{
    const aPath file(L"gamedata:qe_script.lua");
    // A game without an engine script starts empty, as it always has.
    if (!vorn::aFileSystem::FileExists(file))
        return true;
    std::wstring problem;
    vorn::aFileSystem::aMemFile bytes;
    if (!bytes.Load(file))
    {
        // Damage inside the archive is told as such.
        if (PReportDamagedData())
            return false;
        problem = PStartFileProblem(file);
    }
    else
    {
        // Compiled again on its own: the engine's run only logged the error.
        lua_State* const L = luaL_newstate();
        if (bytes.GetSize() > 0 && bytes.GetData()[0] == 0x1B)
            problem = L"is precompiled: the game reads scripts as text only";
        else if (L != nullptr && luaL_loadbuffer(L, reinterpret_cast<const char*>(bytes.GetData()), bytes.GetSize(),
                                            "qe_script.lua") != 0)
        {
            const char* const error = lua_tostring(L, -1);
            problem = L"has an error: " + vorn::StringToWString(error != nullptr ? error : "?");
        }
        if (L != nullptr)
            lua_close(L);
    }
    // A script that replaced its globals (setfenv(0, {})) hides every function
    // the engine would call: nothing would ever start the game. A script that
    // simply defines none starts empty, as it always has.
    lua_State* const engineState = m_engine->GetScript().GetState();
    if (problem.empty() && (engineState == nullptr || !qe::LuaGetGlobalFunction(engineState, "pairs")))
        problem = L"does not start the game: it replaced its globals, so the game finds none of its functions";
    else if (problem.empty())
        lua_pop(engineState, 1);
    // Its top level stopped (an error, a loop its budget ended) or moved into an
    // environment of its own: what it defines is not the game's, as after a syntax error.
    if (problem.empty() && m_engine->GetScript().TopLevelStopped())
        problem = L"has an error: it stops before its end, so the game finds none of its functions (the log names "
                  L"the line)";
    if (problem.empty())
        return true;
    PTellStartFailure(vorn::texts::StartFileWrong(L"qe_script.lua", problem));
    return false;
}

bool CGameLoop::PReportDamagedData()
{
    vorn::aFileSystem::DamagedEntry damage;
    while (vorn::aFileSystem::TakeDamagedEntry(damage))
    {
        const std::wstring name = aPath(damage.archive).GetFileName();
        vorn::LogLineW(L"CGameLoop: the data archive \"" + name + L"\" is damaged, " + damage.entry + L": " +
                       damage.reason);
        if (vorn::aFileSystem::IsMediaFile(aPath(damage.entry)))
        {
            // Told once: a room's sounds may all be broken, and are read again.
            if (m_playableDamageTold)
                continue;
            m_playableDamageTold = true;
            const std::wstring text = L"The data archive \"" + name + L"\" beside the program is damaged (\"" +
                                      damage.entry +
                                      L"\" in it cannot be read): the game plays on without it. Please install "
                                      L"the game again.";
            vorn::LogLineW(text);
            if (vorn::IMsgBox* const box = vorn::IMsgBox::GetInstance())
                box->Show(text, vorn::MSGBOX_WARNING);
            continue;
        }
        if (damage.openFileLimit || vorn::platform::AtOpenFileLimit())
        {
            // Not damage: the archive could not be opened again to read it.
            vorn::LogLineW(L"CGameLoop: the data archive \"" + name + L"\" cannot be read now, " + damage.entry +
                           L": " + damage.reason);
            PTellStartFailure(vorn::texts::TooManyOpenFiles(name));
            return true;
        }
        const std::wstring text = L"The game cannot go on: its data archive \"" + name +
                                  L"\" beside the program is damaged (\"" + damage.entry +
                                  L"\" in it cannot be read). Please install the game again.";
        vorn::LogLineW(text);
        if (vorn::IMsgBox* const box = vorn::IMsgBox::GetInstance())
            box->Show(text, vorn::MSGBOX_ERROR);
        return true;
    }
    return false;
}

uint32_t CGameLoop::MakeSeed(const vorn::aDate& date)
{
    // Unsigned: the product of a real date overflows an int.
    return static_cast<uint32_t>(date.year) * static_cast<uint32_t>(date.day) *
           static_cast<uint32_t>(date.second) * static_cast<uint32_t>(date.minute) *
           static_cast<uint32_t>(date.hour);
}

std::string CGameLoop::MakeBuildLine(const vorn::aDate& date)
{
    return vorn::FormatString("Release build: %u compilation of %02d.%02d.%4d %02d:%02d:%02d", kBuildNumber,
                              date.day, date.month, date.year, date.hour, date.minute, date.second);
}

bool CGameLoop::InitGame()
{
    // The start runs outside frames: a close before it (a game started again in
    // the same process) leaves its small account behind otherwise.
    qe::LuaEndFrames();
    vorn::particles::EndFrames();
    // What the first stage logged goes into the log that exists now.
    m_startupLog.Uninstall();
    m_startupLog.WriteTo(vorn::GetLog());

    vorn::aDate date;
    if (vorn::ITime* const time = vorn::ITime::GetInstance())
        time->GetLocalDate(date);
    vorn::SeedRandom(MakeSeed(date));
    vorn::LogFileOnly(MakeBuildLine(date));

    // What a chapter's scripts and data may read: the game's data and its resource folders.
    std::vector<std::wstring> chapterAssigns{L"gamedata"};
    for (const auto& assign : kStageTwoAssigns)
    {
        m_fsCore->SetAssign(assign[0], aPath(assign[1]));
        chapterAssigns.emplace_back(assign[0]);
    }
    m_fsCore->SetChapterAssigns(std::move(chapterAssigns));

    const std::pair<int32_t, int32_t> size = m_preferences->GetScreenSize();
    qe::CUserProfile& profile = m_profileManager->GetCurrentProfile();
    try
    {
        m_graphServer = new vorn::aGraphServer(
            static_cast<uint16_t>(size.first), static_cast<uint16_t>(size.second),
            profile.GetPropertyBool("FullScreen"), profile.GetPropertyBool("WideScreen"), true,
            profile.GetPropertyBool("VSync"), true);
    }
    catch (...)
    {
        // The server has shown its message; the start ends here.
        m_graphServer = nullptr;
        return false;
    }
    profile.SetPropertyBool("FullScreen", m_graphServer->IsFullscreen());
    m_graphServer->SetShowFps(m_preferences->GetShowFPS());
    // Room for the widest figure ("1000.0" in the system font): 32 pixels cut it at the edge.
    m_graphServer->SetFpsPosition(static_cast<int16_t>(size.first - 64), 0);
    m_graphServer->SetAlternateCursor(profile.GetPropertyInt("CustomCursors") == 0);

    m_resManager = new vorn::aResManager();
    m_resManager->EnableLoadOnMultiThreads(true);
    m_inputServer = new vorn::aInputServer();

    m_engine = new CGameEngine();
    if (!m_engine->OneTimeInit())
    {
        PReportData();
        return false;
    }
    if (!PCheckEngineScript())
        return false;

    vorn::aSound::GetEngine().Init();
    PSetVolumes();

    if (m_preferences->GetSplashScrEnabled())
    {
        m_splashSequence = new SplashSequence();
        if (!m_splashSequence->Load(aPath(L"branding:settings.ini")))
            PDelete(m_splashSequence);
    }
    if (m_splashSequence == nullptr && !PStartEngine())
        return false;
    PDrawFirstFrame();
    return true;
}

void CGameLoop::PDrawFirstFrame()
{
    // What only a first draw does is done while starting, not in the loop's
    // first frame: the pictures loaded so far go to the card, and the device
    // builds what each kind of draw needs on its first use (a software
    // renderer compiles it then). The loading screen or the first splash
    // shows as the start ends.
    m_graphServer->UploadWaitingTextures(kStartUploadMs);
    Render();
}

void CGameLoop::PSetVolumes()
{
    PLoopSetGroupVolume("~Music~", GetProfileVolume("MusicVolume"));
    vorn::SetAmbientsVolume(GetProfileVolume("AmbientVolume"));
    PLoopSetGroupVolume("~SFX~", GetProfileVolume("SoundVolume"));
}

bool CGameLoop::PStartEngine()
{
    PDelete(m_splashSequence);
    if (m_engine == nullptr)
        return true;
    m_engine->StartEngine();
    // A start hook stopped before it set the game going (its budget or an error
    // ended it) leaves the player an empty window with no way on.
    if (!m_engine->StartHookStopped() || m_engine->GetTopState() != qe::QES_Started)
        return true;
    lua_State* const state = m_engine->GetScript().GetState();
    const bool endless = state != nullptr && qe::LuaStoppedByBudget(state);
    PTellStartFailure(vorn::texts::StartFileWrong(
        L"qe_script.lua", endless ? L"does not start the game: its OnStartEngine runs on without end (the log "
                                    L"names the line)"
                                  : L"does not start the game: its OnStartEngine stops with an error (the log "
                                    L"names the line)"));
    return false;
}

bool CGameLoop::Update(float dt)
{
    qe::LuaStartFrame();
    vorn::particles::StartFrame();
    // Broken data leaves the game without its script, screens or rooms.
    if (PReportDamagedData())
        return false;
    vorn::aSound::GetEngine().Update();
    // The window's frame came late and left the game too little room: full screen now, and kept.
    if (m_graphServer != nullptr && m_graphServer->FollowWindowFrame())
        SaveFullScreen();
    if (m_inputServer != nullptr)
    {
        m_inputServer->Update();
        // From here the frame changes the game (reading the input did not).
        const vorn::platform::StateWork work;
        const float step = dt < kMaxStep ? dt : kMaxStep;
        if (m_splashSequence != nullptr)
        {
            m_splashSequence->Update(step);
            if (!m_splashSequence->IsRunning())
                return PStartEngine();
        }
        else if (m_engine != nullptr)
        {
            if (m_engine->GetTopState() == qe::QES_Quit)
            {
                // What scripts' floods left out is counted while the log is open.
                qe::FlushScriptLog();
                return false;
            }
            m_engine->Update(step);
            PClosePauseDialog();
            PReportUserFolder();
            PReportBusyClose();
            PReportSaveNotices();
        }
    }
    if (m_graphServer != nullptr)
    {
        if (m_inputServer != nullptr)
        {
            const vorn::platform::StateWork work;
            PHandleKeys();
        }
        PLimitFrame(dt);
    }
    return true;
}

void CGameLoop::PClosePauseDialog()
{
    if (m_pauseDialog == nullptr)
    {
        m_pauseDialog = m_engine->GetDialogManager().GetDialog("Pause");
        return;
    }
    // The click that woke the window is the pause's: it stays until the button
    // is let go, so that the release turns nothing under it.
    for (int32_t button = 0; button < 3; ++button)
        if (m_inputServer->GetMouseButtonState(button) != vorn::KEY_UP)
            return;
    if (vorn::GUI::Widget* const window = m_pauseDialog->GetWindow(); window != nullptr && window->IsVisible(true))
        m_pauseDialog->Close();
}

void CGameLoop::PHandleKeys()
{
    const std::vector<uint8_t>& presses = m_inputServer->GetKeyPresses();
    const std::vector<bool>& pressAlts = m_inputServer->GetKeyPressAlts();
    bool altPressed = false;
    bool enterPressed = false;
    for (size_t i = 0; i < presses.size(); ++i)
    {
        if (presses[i] == Key::Return)
        {
            enterPressed = true;
            m_enterWithAlt = i < pressAlts.size() && pressAlts[i];
        }
        else if (presses[i] == Key::LeftAlt || presses[i] == Key::RightAlt)
        {
            altPressed = true;
        }
    }
    const auto state = [this](uint8_t key) { return m_inputServer->GetKeyState(key); };
    const bool altDown = PIsDown(*m_inputServer, Key::LeftAlt) || PIsDown(*m_inputServer, Key::RightAlt);
    // Alt held, or let go only in this frame: Alt let go in an earlier frame switches nothing.
    const bool altHeld = altDown || altPressed || state(Key::LeftAlt) == vorn::KEY_RELEASED ||
                         state(Key::RightAlt) == vorn::KEY_RELEASED;
    const vorn::aKeyState enter = state(Key::Return);
    // Enter goes up in this frame: its state says so, or it went down and up between two frames.
    const bool enterUp = enter == vorn::KEY_RELEASED || (enterPressed && enter == vorn::KEY_UP);
    const bool altEnter = (enter == vorn::KEY_RELEASED && altDown) || (enterUp && m_enterWithAlt && altHeld);
    if (enter == vorn::KEY_UP || enter == vorn::KEY_RELEASED)
        m_enterWithAlt = false;
    // A window that loses the focus reads every held key as let go: Alt+Enter
    // held then was never typed through.
    const bool focused = vorn::platform::InputSystem().HasFocus();
    if (altEnter && focused && m_graphServer->CanSwitchFullscreen())
    {
        OnActivate(false);
        m_graphServer->SetFullscreen(!m_graphServer->IsFullscreen());
        OnActivate(true);
        SaveFullScreen();
    }
    if (m_inputServer->GetKeyState(Key::SysRq) == vorn::KEY_RELEASED)
        m_graphServer->SaveScreenshot(aPath(L"userappdata:ScreenShots"));
}

uint32_t CGameLoop::LimiterSleepMs(const double nowMs, const float dt, const uint32_t refreshRate,
                                   double& deadlineMs)
{
    const uint32_t rate = refreshRate == 0 || refreshRate > 1000 ? kFallbackRate : refreshRate;
    const double period = 1000.0 / rate;
    if (!std::isfinite(nowMs))
    {
        deadlineMs = -1.0;
        return 0;
    }
    if (deadlineMs < 0.0 || !std::isfinite(deadlineMs))
    {
        // No deadline yet: the frame began dt ago. Not a number: no sleep.
        const double rest = std::min((1.0 / rate - static_cast<double>(dt)) * 1000.0, period);
        if (!(rest > 0.0))
        {
            deadlineMs = nowMs;
            return 0;
        }
        deadlineMs = nowMs + rest;
        return static_cast<uint32_t>(rest);
    }
    // A clock that went back must not hold the game for more than a period.
    const double next = std::min(deadlineMs + period, nowMs + period);
    if (!(next > nowMs))
    {
        deadlineMs = nowMs;
        return 0;
    }
    deadlineMs = next;
    return static_cast<uint32_t>(next - nowMs);
}

void CGameLoop::PLimitFrame(float dt)
{
    vorn::ITime* const time = vorn::ITime::GetInstance();
    // Without a clock only the frame's own length is known: no deadline is kept.
    if (!m_graphServer->GetVSync() || m_graphServer->IsFullscreen() || time == nullptr)
        m_deadline = -1.0;
    if (!m_graphServer->GetVSync() || m_graphServer->IsFullscreen())
        return;
    const double now = time != nullptr ? time->GetMilliseconds() : 0.0;
    const uint32_t ms = LimiterSleepMs(now, dt, m_graphServer->GetRefreshRate(), m_deadline);
    if (time == nullptr)
        m_deadline = -1.0;
    if (ms > 0 && m_sleep)
        m_sleep(ms);
}

bool CGameLoop::Render()
{
    if (m_graphServer == nullptr || !m_graphServer->beginScene())
        return true;
    if (m_splashSequence != nullptr)
        m_splashSequence->Draw();
    else if (m_engine != nullptr)
        m_engine->Render();
    m_graphServer->endScene();
    PTellCutDraws();
    return true;
}

void CGameLoop::PTellCutDraws()
{
    const uint32_t cut = m_graphServer->GetCutDraws();
    if (cut == 0)
        return;
    std::string room;
    if (m_engine != nullptr && m_engine->GetCurrentChapter() && m_engine->GetCurrentChapter()->GetCurrentRoom())
        room = m_engine->GetCurrentChapter()->GetCurrentRoom()->GetName();
    // Once for each room it bites in, not each frame.
    if (m_cutDrawsTold && room == m_cutDrawsRoom)
        return;
    m_cutDrawsTold = true;
    m_cutDrawsRoom = room;
    vorn::LogLine("CGameLoop::Render(). " +
                  (room.empty() ? std::string("The screen") : "Room " + vorn::QuoteString(room)) +
                  " draws more than the " + std::to_string(vorn::platform::gfx::IDevice::kMaxScreensDrawn) +
                  " screens of pixels a frame may fill: " + std::to_string(cut) +
                  " draws past them are left out of the frame.");
}

void CGameLoop::OnActivate(bool active)
{
    const vorn::platform::StateWork work;
    if (m_engine != nullptr)
    {
        if (active)
            m_engine->OnFocusGain();
        else
            m_engine->OnFocusLost();
    }
    vorn::aSound::GetEngine().SetGlobalPause(!active);
}

bool CGameLoop::OnClose()
{
    // The close came after the frame ended, which may have spent its account: the
    // save has its own, as much as a save in play gives its hooks, so that one
    // that passes there is not stopped here (its own 10 s watch is far above it).
    qe::LuaStartFrame(qe::kScriptSecondsPerFrame);
    bool saved = true;
    {
        const vorn::platform::StateWork work;
        saved = m_preferences == nullptr || !m_preferences->GetAutoSave() || m_engine == nullptr ||
                m_engine->SaveIfPlaying();
    }
    // Saved or not, the close's save is over: what follows may wait for the player.
    vorn::platform::NoteCloseSaved();
    // A script stopped inside the close's own save: its values belong to no
    // frame, so the last save stays, as at a close the frame could not end.
    if (!saved && m_engine->GetLastSaveFailure() == qe::CQuestEngine::SaveFailure::Stopped)
        vorn::NoteClosedWhileBusy("a script was stopped while the close saved the game");
    else if (!saved)
    {
        // The window goes either way: the player hears that this session's
        // progress is lost, why, and which file.
        if (vorn::IMsgBox* const box = vorn::IMsgBox::GetInstance())
            box->Show(PSaveFailedText(PSaveFailureText(m_engine->GetLastSaveFailure()), m_engine->GetLastSaveError(),
                                      vorn::aFileSystem::GetRealName(m_engine->GetSaveFilePath())),
                      vorn::MSGBOX_ERROR);
    }
    // What the save at closing found is told before the window goes.
    if (m_engine != nullptr)
        PReportSaveNotices();
    // Saved here, not only as the game ends, so that a failure can be told (a
    // user folder that cannot be written was told at the start).
    if (m_profileManager != nullptr && !m_profileManager->SaveCurrentProfile() && m_userFolderWritable)
    {
        const qe::CUserProfile& profile = m_profileManager->GetCurrentProfile();
        std::wstring text = PCommonText("profile_not_saved");
        for (const std::wstring& part : {PCommonText(PFileErrorText(profile.GetLastSaveFileError())),
                                         vorn::aFileSystem::GetRealName(profile.GetProfileFilePath())})
            text += (text.empty() ? L"" : L"\n") + part;
        if (vorn::IMsgBox* const box = vorn::IMsgBox::GetInstance())
            box->Show(text, vorn::MSGBOX_ERROR);
    }
    return true;
}

std::wstring CGameLoop::PCommonText(const char* const name)
{
    vorn::aResManager* const resources = vorn::aResManager::GetInstance();
    return resources != nullptr && name != nullptr ? resources->GetStringText(name, "_Common", true)
                                                   : std::wstring();
}

std::wstring CGameLoop::PSaveFailedText(const char* const reasonName, const std::wstring& error,
                                        const std::wstring& file)
{
    std::wstring text = PCommonText("save_failed_close");
    const std::wstring reason = PCommonText(reasonName);
    for (const std::wstring& part : {reason.empty() ? error : reason, file})
        text += (text.empty() ? L"" : L"\n") + part;
    return text;
}

void CGameLoop::PReportSaveNotices()
{
    qe::CQuestEngine::SaveNotice notice;
    while (m_engine->TakeSaveNotice(notice))
    {
        using Notice = qe::CQuestEngine::SaveNotice;
        vorn::IMsgBox* const box = vorn::IMsgBox::GetInstance();
        // A failed autosave in the words of a failed save at the close; not
        // when the start already told that nothing can be kept.
        if (notice.kind == Notice::AutoSaveFailed)
        {
            if (box != nullptr && m_userFolderWritable)
                box->Show(PSaveFailedText(PSaveFailureText(notice.failure), notice.error, notice.file),
                          vorn::MSGBOX_ERROR);
            continue;
        }
        const bool room = notice.kind == Notice::RoomLeftOut || notice.kind == Notice::CloseupClosed;
        const char* const name = notice.kind == Notice::SaveIsFolder         ? "save_is_folder"
                                 : notice.kind == Notice::ChapterCannotStart ? "chapter_cannot_start"
                                 : notice.kind == Notice::StoryCannotStart   ? "story_cannot_start"
                                 : notice.kind == Notice::StoryListEmpty     ? "story_list_empty"
                                 : notice.kind == Notice::ChapterMissing     ? "chapter_missing"
                                 : notice.kind == Notice::CloseupClosed      ? "save_closeup_closed"
                                 : room                                      ? "save_room_left_out"
                                                                             : "save_not_kept_aside";
        std::wstring text = PCommonText(name);
        text += (text.empty() ? L"" : L"\n") + (room ? notice.room : notice.file);
        // A data file of an archive: the path inside it, and the archive.
        if (!notice.archive.empty())
            text += L"\n" + PCommonText(notice.held ? "data_in_archive" : "data_missing_from_archive") + L"\n" +
                    notice.archive;
        if (box != nullptr)
            box->Show(text, vorn::MSGBOX_WARNING);
    }
}

void CGameLoop::SaveFullScreen()
{
    // Written at once, as the game mode is: a profile switch or a crash before the exit save kept it not.
    if (m_profileManager != nullptr && m_graphServer != nullptr)
    {
        m_profileManager->GetCurrentProfile().SetPropertyBool("FullScreen", m_graphServer->IsFullscreen());
        m_profileManager->SaveCurrentProfile();
    }
    if (m_engine == nullptr)
        return;
    if (auto* const options =
            dynamic_cast<CDialogOptions*>(m_engine->GetDialogManager().GetDialog("DialogOptions")))
        options->LoadFullScreenCheck();
}

bool CreateGameLoop()
{
    if (vorn::IGameLoop::GetInstance() != nullptr)
        return false;
    CGameLoop* const loop = new CGameLoop();
    if (!loop->CreateServices())
    {
        delete loop;
        return false;
    }
    return true;
}

bool InitGameLoop()
{
    CGameLoop* const loop = dynamic_cast<CGameLoop*>(vorn::IGameLoop::GetInstance());
    return loop != nullptr && loop->InitGame();
}

void DestroyGameLoop()
{
    delete vorn::IGameLoop::GetInstance();
}
