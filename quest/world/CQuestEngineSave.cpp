#include "quest/world/CQuestEngine.h"
#include "engine/core/fs/aFSCore.h"

#include "engine/core/ILog.h"
#include "engine/core/TextUtils.h"
#include "engine/core/fs/aFileSystem.h"
#include "engine/core/serialize/SerializeStrings.h"
#include "engine/core/serialize/SerializeValues.h"
#include "engine/core/serialize/aSerializeException.h"
#include "engine/media/sound/aSound.h"
#include "quest/script/CLuaSerializer.h"
#include "quest/script/CProfileManager.h"
#include "quest/script/LuaBudget.h"
#include "quest/script/PlayerNames.h"
#include "quest/world/CChapterBase.h"

#include <algorithm>
#include <functional>
#include <new>
#include <set>
#include <stdexcept>

namespace qe
{

using vorn::aSerialize::aSerializeException;
using vorn::aSerialize::aSerializeUnit;

namespace
{

CQuestEngine::SaveFailure PFailureOf(const int32_t fileError)
{
    using vorn::aFileSystem::FileError;
    using Failure = CQuestEngine::SaveFailure;
    switch (static_cast<FileError>(fileError))
    {
    case FileError::DiskFull:
        return Failure::DiskFull;
    case FileError::TooLarge:
        return Failure::TooLarge;
    case FileError::ReadOnly:
        return Failure::ReadOnly;
    case FileError::Denied:
        return Failure::Denied;
    case FileError::FolderInWay:
    case FileError::NotFound:
        return Failure::FolderInWay;
    case FileError::Io:
        return Failure::Io;
    default:
        return Failure::Other;
    }
}

const char* const kSfxGroup = "~SFX~";

vorn::aSound::aFmodMainChannelsGroup* PSfxGroup()
{
    return vorn::aSound::GetMainGroupInterface(kSfxGroup, false);
}

void PResumeSfx(const bool stopFirst)
{
    if (vorn::aSound::aFmodMainChannelsGroup* const sfx = PSfxGroup())
    {
        if (stopFirst)
            sfx->Stop();
        sfx->SetPause(false);
    }
}

} // namespace

std::wstring CQuestEngine::PSaveFileName(const std::wstring& stem)
{
    // A long player's name beside a long story list's would make a name no
    // folder takes, and every save fail: the name is cut to fit with its
    // companion written first (".tmp~"). A name that fits is kept whole, so
    // every save written before is found.
    return vorn::aFileSystem::FitName(stem, sizeof(".save.tmp~") - 1) + L".save";
}

namespace
{

// An unnamed section of an object whose own Serialize takes no version.
void PSerializeUnnamed(aSerializeUnit& unit, const std::function<void(aSerializeUnit&)>& serialize)
{
    aSerializeUnit* const child = unit.OpenChild(std::string(), 0);
    if (child == nullptr)
        return;
    uint8_t version = 0;
    child->SerializeBytes(&version, 1);
    serialize(*child);
    child->Finish();
}

// The chapter a save made where no chapter played goes on in, by name: a named
// section, which a reader that does not know it leaves alone.
const char* const kChapterToStartSection = "<ChapterToStart>";

// Reading: false for a form a later game wrote, left alone as an older save's
// missing section is.
bool PSerializeChapterToStart(aSerializeUnit& archive, std::string& name)
{
    aSerializeUnit* const child = archive.OpenChild(kChapterToStartSection, 0);
    if (child == nullptr)
        return false;
    uint8_t version = 0;
    child->SerializeBytes(&version, 1);
    if (version != 0)
    {
        child->Abort();
        return false;
    }
    vorn::aSerialize::SerializeString(*child, name);
    child->Finish();
    return true;
}

} // namespace

void CQuestEngine::Serialize(aSerializeUnit& unit, uint8_t /*version*/)
{
    vorn::aSerialize::SerializeInteger(unit, m_chapterIndex);
    vorn::aSerialize::SerializeString(unit, m_chapterClass);
    m_globalStore.SerializeSection(unit);
}

bool CQuestEngine::SaveGame(const vorn::aFileSystem::aPath& path)
{
    // The player's own files: also when a script asked for them.
    const vorn::aFileSystem::aEngineFiles engineFiles;
    // The restore is still reading the archive; a save now would break it, or
    // write a half-restored chapter over the player's file.
    if (GetTopState() == QES_RestoringRooms)
    {
        ++m_saveCount;
        PLog("qe::CQuestEngine::SaveGame", "Invalid call with this state!");
        m_lastSaveError = L"Invalid call with this state!";
        m_lastSaveFailure = SaveFailure::Other;
        return false;
    }
    // A script run by the save (OnSerialize) asking for a save: the running one
    // would have its archive freed under it. Refused; the running save's result stands.
    if (m_saving)
    {
        PLog("qe::CQuestEngine::SaveGame", "A save is being written: a save asked for meanwhile is refused!");
        return false;
    }
    // A script's save (its own, the autosave) is written whole in its call, as
    // much as the save's cap allows: the engine's work, not the hook's.
    const LuaEngineWorkScope work;
    struct PSaving
    {
        bool& flag;
        ~PSaving() { flag = false; }
    } const saving{m_saving};
    m_saving = true;
    ++m_saveCount;
    m_lastSaveError.clear();
    m_lastSaveFailure = SaveFailure::None;

    // A save that could not be restored is kept aside before anything replaces
    // it; while it cannot be, nothing is written over it.
    if (m_unreadableSaves.count(path.GetText(true)) != 0 && !PKeepAsideUnreadableSave(path))
    {
        m_lastSaveError = L"the unreadable save " + vorn::aFileSystem::GetRealName(path) +
                          L" cannot be kept aside, so it is not written over";
        m_lastSaveFailure = SaveFailure::NotKeptAside;
        vorn::LogKeptLineW(L"qe::CQuestEngine::SaveGame(). Error saving game, " + m_lastSaveError);
        return false;
    }

    if (vorn::aSound::aFmodMainChannelsGroup* const sfx = PSfxGroup())
        sfx->SetPause(true);
    bool saved = false;
    // A chapter that has just been completed is behind the player: the save
    // goes on from the next one (or finds the game over after the last). So is
    // one whose completion waits for a jump to end: the save keeps no such wait.
    const int32_t top = m_chapter && m_chapter->IsCompletionPending() ? int32_t(CChapterBase::CS_Completed)
                                                                      : GetChapterTopState();
    const int32_t chapterIndex = m_chapterIndex;
    struct PIndexBack
    {
        int32_t& index;
        int32_t value;
        ~PIndexBack() { index = value; }
    } const indexBack{m_chapterIndex, chapterIndex};
    if (m_chapter && top == CChapterBase::CS_Completed)
        ++m_chapterIndex;
    // Any failure, an exhausted memory too, leaves the file on disk as it was:
    // it is only replaced once the whole save is in memory.
    const auto fail = [this](const std::wstring& message, const SaveFailure failure)
    {
        m_lastSaveError = message;
        m_lastSaveFailure = failure;
        m_saveArchive.Abort();
        // The tree built so far may be most of the memory there is; the
        // stores' sections in it go with it.
        m_saveArchive = vorn::aSerialize::aSerializeFile();
        m_globalStore.DropSavedSection();
        if (m_chapter)
            m_chapter->GetChapterStore().DropSavedSection();
        vorn::LogKeptLineW(L"qe::CQuestEngine::SaveGame(). Error saving game, " + m_lastSaveError);
    };
    try
    {
        // Every script's saved values count against one bound; the long strings
        // of the chapter's section count as its load will count them.
        const CLuaSerializer::SaveScope scope;
        const CLuaSerializer::StringScope strings;
        // A fresh archive: no section of an earlier save or load rides along.
        m_saveArchive = vorn::aSerialize::aSerializeFile();
        m_saveArchive.OpenForWrite(path.GetText(true));
        // Scripts reach the save by more ways than OnSerialize (the stores, rooms
        // written as they unloaded): the file as a whole is bounded too.
        m_saveArchive.SetMaxFileSize(kMaxSaveBytes);
        m_saveArchive.SerializeChild(*this);
        m_chapterIndex = chapterIndex;
        const bool playing = m_chapter && top != CChapterBase::CS_Created &&
                             top != CChapterBase::CS_Initialised && top != CChapterBase::CS_Completed &&
                             top != CChapterBase::CS_Released;
        uint8_t chapterPresent = playing ? 1 : 0;
        m_saveArchive.SerializeBytes(&chapterPresent, 1);
        if (chapterPresent != 0)
        {
            m_chapter->SerializeRooms(m_saveArchive);
            SerializeChildren();
        }
        else
        {
            // No chapter section names the chapter the save goes on in: its
            // name does ("" past the last), so that a changed list still finds it.
            const int32_t goesOn = m_chapter && top == CChapterBase::CS_Completed ? chapterIndex + 1 : chapterIndex;
            const int32_t count = m_chapterList.GetLineCount();
            if (count > 0 && goesOn >= 0)
            {
                std::string name = goesOn < count ? m_chapterList.GetLine(goesOn) : std::string();
                PSerializeChapterToStart(m_saveArchive, name);
            }
        }
        m_saveArchive.Close();
        saved = true;
        // The player's file is good again: its next failure is news, whichever
        // way the good save came.
        if (path.GetText(true) == GetSaveFilePath().GetText(true))
            m_autoSaveFailureTold = false;
    }
    catch (const aSerializeException& error)
    {
        fail(error.GetMessage(), error.GetCode() == aSerializeException::StoppedInSave
                                     ? SaveFailure::Stopped
                                     : PFailureOf(error.GetFileError()));
    }
    catch (const std::bad_alloc&)
    {
        fail(L"not enough memory", SaveFailure::NoMemory);
    }
    catch (const std::length_error&)
    {
        fail(L"not enough memory", SaveFailure::NoMemory);
    }
    PResumeSfx(false);
    return saved;
}

bool CQuestEngine::TakeSaveNotice(SaveNotice& notice)
{
    if (m_chapter)
        for (const std::string& room : m_chapter->GetRoomManager().TakeRoomsLeftOut())
        {
            SaveNotice left;
            left.kind = SaveNotice::RoomLeftOut;
            left.file = vorn::aFileSystem::GetRealName(GetSaveFilePath());
            left.room = vorn::StringToWString(room);
            m_saveNotices.push_back(left);
        }
    // Told once the restore is whole: a refused one tells its own story.
    // One notice for every close-up closed: a line each.
    if (m_chapter && GetTopState() != QES_RestoringRooms)
    {
        const std::string rooms = m_chapter->TakeClosedAtRestore();
        if (!rooms.empty())
        {
            SaveNotice closed;
            closed.kind = SaveNotice::CloseupClosed;
            closed.file = vorn::aFileSystem::GetRealName(GetSaveFilePath());
            closed.room = vorn::StringToWString(rooms);
            m_saveNotices.push_back(closed);
        }
    }
    if (m_saveNotices.empty())
        return false;
    notice = m_saveNotices.front();
    m_saveNotices.erase(m_saveNotices.begin());
    return true;
}

void CQuestEngine::RunAutoSave(const std::function<void()>& autosave)
{
    const uint32_t before = m_saveCount;
    autosave();
    if (m_saveCount == before || m_lastSaveFailure == SaveFailure::None || m_autoSaveFailureTold)
        return;
    m_autoSaveFailureTold = true;
    SaveNotice notice;
    notice.kind = SaveNotice::AutoSaveFailed;
    notice.file = vorn::aFileSystem::GetRealName(GetSaveFilePath());
    notice.failure = m_lastSaveFailure;
    notice.error = m_lastSaveError;
    m_saveNotices.push_back(notice);
}

void CQuestEngine::PNotice(const SaveNotice::Kind kind, const vorn::aFileSystem::aPath& path)
{
    SaveNotice notice;
    notice.kind = kind;
    // A chapter or list is named as the data spells it: where the program sits on
    // this machine tells the player nothing.
    if (kind == SaveNotice::ChapterCannotStart || kind == SaveNotice::StoryCannotStart ||
        kind == SaveNotice::ChapterMissing || kind == SaveNotice::StoryListEmpty)
        notice.file = vorn::aFileSystem::DataSpelling(path);
    else
        notice.file = vorn::aFileSystem::GetRealName(path);
    // A file of the story's data may lie in an archive: named there, not as a
    // loose file that never was.
    vorn::aFileSystem::ArchivePlace place;
    if (vorn::aFileSystem::FindInArchive(path, place))
    {
        notice.file = place.entry;
        // By its own name: where the program sits on this machine tells the player nothing.
        notice.archive = vorn::aFileSystem::aPath(place.archive).GetFileName();
        notice.held = place.held;
    }
    // Told once: the same cause found again is no news.
    for (const SaveNotice& waiting : m_saveNotices)
        if (waiting.kind == notice.kind && waiting.file == notice.file)
            return;
    m_saveNotices.push_back(notice);
}

void CQuestEngine::PDropCannotStartNotices()
{
    // A script may try another list or chapter class after a failed one: once a
    // game runs, a waiting "cannot start" would tell of a game that did start.
    m_saveNotices.erase(std::remove_if(m_saveNotices.begin(), m_saveNotices.end(),
                                       [](const SaveNotice& notice)
                                       {
                                           return notice.kind == SaveNotice::StoryCannotStart ||
                                                  notice.kind == SaveNotice::StoryListEmpty ||
                                                  notice.kind == SaveNotice::ChapterCannotStart;
                                       }),
                        m_saveNotices.end());
}

vorn::aFileSystem::aPath CQuestEngine::GetSaveFilePath() const
{
    CProfileManager* const profiles = CProfileManager::GetInstance();
    if (profiles == nullptr)
        return vorn::aFileSystem::aPath();
    const CUserProfile& profile = profiles->GetCurrentProfile();
    const vorn::aFileSystem::aPath folder = profile.GetProfilePath();
    if (folder.IsEmpty())
        return folder;
    return vorn::aFileSystem::aPath(
        folder.Combine(PSaveFileName(PlayerNameToPath(profile.GetName()) + L"_" + m_chapterListName)));
}

std::unique_ptr<CQuestEngine::PLoadBackup> CQuestEngine::PTakeBackup()
{
    auto backup = std::make_unique<PLoadBackup>();
    backup->chapterIndex = m_chapterIndex;
    backup->chapterClass = m_chapterClass;
    m_globalStore.Serialize(backup->globalStore, 0);
    backup->globalStore.Finish();
    m_ambientPlayer.Serialize(backup->ambient);
    backup->ambient.Finish();
    m_musicPlayer.Serialize(backup->music);
    backup->music.Finish();
    return backup;
}

void CQuestEngine::PPutBackPlayers(PLoadBackup& backup)
{
    m_ambientPlayer.Stop();
    m_musicPlayer.Stop(false);
    try
    {
        backup.ambient.Rewind();
        m_ambientPlayer.Serialize(backup.ambient);
        backup.music.Rewind();
        m_musicPlayer.Serialize(backup.music);
    }
    catch (const aSerializeException& error)
    {
        vorn::LogLineW(L"qe::CQuestEngine::RestoreUpdate(). Players not put back, " + error.GetMessage());
    }
}

void CQuestEngine::PNoteUnreadableSave(const vorn::aFileSystem::aPath& path)
{
    const vorn::aFileSystem::aPath profileSave = GetSaveFilePath();
    if (!profileSave.IsEmpty() && profileSave.GetText(true) == path.GetText(true))
        m_unreadableSaves.insert(path.GetText(true));
}

bool CQuestEngine::PKeepAsideUnreadableSave(const vorn::aFileSystem::aPath& path)
{
    const vorn::aFileSystem::aEngineFiles engineFiles;
    if (!vorn::aFileSystem::FileExists(path))
    {
        m_unreadableSaves.erase(path.GetText(true));
        return true;
    }
    // Each unreadable save under its own name: a second one never replaces the first.
    vorn::aFileSystem::aPath kept;
    if (vorn::aFileSystem::KeepAside(path, kept))
    {
        m_unreadableSaves.erase(path.GetText(true));
        vorn::LogLineW(L"qe::CQuestEngine::SaveGame(). The unreadable save is kept as " +
                       vorn::aFileSystem::GetRealName(kept));
        return true;
    }
    vorn::LogLineW(L"qe::CQuestEngine::SaveGame(). The unreadable save " + vorn::aFileSystem::GetRealName(path) +
                   L" cannot be kept aside (" + vorn::aFileSystem::FileErrorText(vorn::platform::GetLastFileError()) +
                   L"): nothing is saved over it");
    PNotice(SaveNotice::NotKeptAside, path);
    return false;
}

int32_t CQuestEngine::PSavedChapterLine() const
{
    const int32_t count = m_chapterList.GetLineCount();
    if (m_chapterIndex >= 0 && m_chapterIndex < count)
    {
        const std::string& name = m_chapterList.GetLine(m_chapterIndex);
        if (!name.empty() && m_saveArchive.FindChild(CChapterBase::SectionNameFor(m_chapterClass, name)) != nullptr)
            return m_chapterIndex;
    }
    // The names the save's chapter sections carry (a save holds few), then one
    // pass comparing each line with them: a list of a million lines costs its
    // compares, not a section name made and looked up a line.
    std::string prefix = CChapterBase::SectionNameFor(m_chapterClass, std::string());
    prefix.pop_back();
    std::set<std::string> names;
    for (const std::string& section : m_saveArchive.GetChildNames())
        if (section.size() > prefix.size() + 1 && section.compare(0, prefix.size(), prefix) == 0 &&
            section.back() == '>')
            names.insert(section.substr(prefix.size(), section.size() - prefix.size() - 1));
    if (names.empty())
        return -1;
    for (int32_t line = 0; line < count; ++line)
    {
        const std::string& name = m_chapterList.GetLine(line);
        if (!name.empty() && names.count(name) != 0)
            return line;
    }
    return -1;
}

void CQuestEngine::PPutBack(PLoadBackup& backup)
{
    m_chapterIndex = backup.chapterIndex;
    m_chapterClass = backup.chapterClass;
    backup.globalStore.Rewind();
    m_globalStore.Serialize(backup.globalStore, 0);
}

bool CQuestEngine::LoadSavedGame(const vorn::aFileSystem::aPath& path)
{
    // The player's own files: also when a script asked for them.
    const vorn::aFileSystem::aEngineFiles engineFiles;
    std::unique_ptr<PLoadBackup> backup = PTakeBackup();
    // The backup holds the store's values written: its kept section would be a third copy beside the read's.
    m_globalStore.DropSavedSection();
    m_pendingBackup.reset();
    m_loadingSave = path.GetText(true);

    // Puts back what the load replaced and drops what it made.
    const auto refuse = [&](const int32_t result)
    {
        m_saveArchive.Abort();
        ReleaseChapter();
        PPutBack(*backup);
        SetStartGameResult(result);
        PNoteUnreadableSave(path);
        return false;
    };

    try
    {
        m_saveArchive = vorn::aSerialize::aSerializeFile();
        m_saveArchive.OpenForRead(path.GetText(true));
        m_saveArchive.SerializeChild(*this);
        uint8_t chapterPresent = 0;
        m_saveArchive.SerializeBytes(&chapterPresent, 1);
        if (chapterPresent > 1)
            throw aSerializeException(aSerializeException::BadSize);
        // A data update may have moved the chapter the save plays in (a chapter
        // added before it or taken off, the list reordered): the save goes on in
        // its own chapter, found by the name its section carries.
        if (chapterPresent == 1)
        {
            const int32_t line = PSavedChapterLine();
            if (line >= 0)
                m_chapterIndex = line;
            // A chapter section the list has no line for: the chapter at the
            // saved line is another one, and no room of the save is read into it.
            std::string prefix = CChapterBase::SectionNameFor(m_chapterClass, std::string());
            prefix.pop_back();
            const std::vector<std::string> sections = m_saveArchive.GetChildNames();
            const bool otherChapter =
                line < 0 && std::any_of(sections.begin(), sections.end(),
                                        [&prefix](const std::string& name) { return name.rfind(prefix, 0) == 0; });
            if (otherChapter || !IsChapterExists(m_chapterIndex))
            {
                // Its chapter is gone from the data: no finished story, but a
                // save this game cannot play, kept until the player chooses.
                const std::string list = vorn::QuoteString(m_chapterListFile);
                vorn::LogLine(
                    "qe::CQuestEngine::LoadSavedGame(). The saved game's chapter is not in the story list " +
                    list + " any more, or its folder is gone");
                return refuse(START_BadChapter);
            }
        }
        // A save made where no chapter played names the chapter it goes on in
        // (an older save only its line, read as it always was).
        if (chapterPresent == 0 && m_saveArchive.HasChild(kChapterToStartSection))
        {
            std::string name;
            const bool named = PSerializeChapterToStart(m_saveArchive, name);
            if (named && name.empty())
                m_chapterIndex = m_chapterList.GetLineCount();
            else if (named)
            {
                // The saved line first: a list may name a chapter twice.
                const int32_t count = m_chapterList.GetLineCount();
                int32_t line = m_chapterIndex >= 0 && m_chapterIndex < count &&
                                       m_chapterList.GetLine(m_chapterIndex) == name
                                   ? m_chapterIndex
                                   : -1;
                for (int32_t at = 0; line < 0 && at < count; ++at)
                    if (m_chapterList.GetLine(at) == name)
                        line = at;
                if (line < 0 || !IsChapterExists(line))
                {
                    vorn::LogLine("qe::CQuestEngine::LoadSavedGame(). The saved game's chapter " +
                                  vorn::QuoteString(name) + " is not in the story list " +
                                  vorn::QuoteString(m_chapterListFile) + " any more, or its folder is gone");
                    return refuse(START_BadChapter);
                }
                m_chapterIndex = line;
            }
        }
        if (!IsChapterExists(m_chapterIndex))
        {
            // A game saved after its last chapter: it is over, and stays so.
            SetStartGameResult(START_GameOver);
            m_saveArchive.Abort();
            return false;
        }
        if (!CreateChapter(m_chapterClass, m_chapterList.GetLine(m_chapterIndex)))
            return refuse(START_BadChapter);

        if (chapterPresent == 1)
        {
            m_chapter->SerializeRooms(m_saveArchive);
            m_pendingBackup = std::move(backup);
            SetStartGameResult(START_RoomsRestoring);
            PushState(QES_RestoringRooms);
            return true;
        }
        // The whole file is read before the game counts as restored. The save
        // was made where no chapter played: the saved one starts afresh.
        m_saveArchive.Close();
        m_unreadableSaves.erase(m_loadingSave);
        PushState(QES_Playing);
        SetStartGameResult(START_GameRestored);
        CallIntoChapter(
            [this]
            {
                m_chapter->OnStart();
                OnStartChapter();
            });
        return true;
    }
    catch (const aSerializeException& error)
    {
        vorn::LogLineW(L"qe::CQuestEngine::LoadSavedGame(). Failed load the save-file, " +
                       error.GetMessage());
        return refuse(START_BadSave);
    }
}

void CQuestEngine::SerializeChildren()
{
    if (m_chapter)
        m_saveArchive.SerializeChild(*m_chapter);
    PSerializeUnnamed(m_saveArchive, [this](aSerializeUnit& unit) { m_ambientPlayer.Serialize(unit); });
    PSerializeUnnamed(m_saveArchive, [this](aSerializeUnit& unit) { m_musicPlayer.Serialize(unit); });
}

void CQuestEngine::RestoreUpdate(const float dt)
{
    const CChapterBase* const restoring = m_chapter.get();
    if (restoring == nullptr)
        return;
    CallIntoChapter([this, dt] { m_chapter->Update(dt); });
    // A restart asked for by the chapter's script has ended the restore: the
    // archive is read into no other chapter, and the new game is played on
    // the state the restore was pushed on.
    if (m_chapter.get() != restoring || GetTopState() != QES_RestoringRooms)
    {
        m_saveArchive.Abort();
        m_pendingBackup.reset();
        const auto restore = std::find(m_states.begin(), m_states.end(), int32_t(QES_RestoringRooms));
        if (restore != m_states.end() && restore + 1 != m_states.end())
            m_states.erase(restore);
        return;
    }
    const int32_t top = GetChapterTopState();
    if (top == CChapterBase::CS_LoadingRooms)
        return;
    vorn::aSound::aFmodMainChannelsGroup* const sfx = PSfxGroup();
    if (top == CChapterBase::CS_RoomsLoaded)
    {
        if (sfx != nullptr)
        {
            sfx->Stop();
            sfx->SetPause(true);
        }
        return;
    }

    try
    {
        const CLuaSerializer::StringScope strings;
        SerializeChildren();
        // Unread data is a save this chapter cannot carry on from.
        m_saveArchive.Close();
    }
    catch (const aSerializeException& error)
    {
        vorn::LogLineW(L"Serialization error: " + error.GetMessage());
        m_saveArchive.Abort();
        PResumeSfx(true);
        SetStartGameResult(START_IncompatibleSave);
        m_dialogManager.CloseAll();
        PopState();
        ReleaseChapter();
        if (m_pendingBackup)
        {
            PPutBack(*m_pendingBackup);
            PPutBackPlayers(*m_pendingBackup);
            m_pendingBackup.reset();
        }
        PNoteUnreadableSave(vorn::aFileSystem::aPath(m_loadingSave));
        // A script that cannot tell the player would leave nothing on the
        // screen: its exit path brings back its menus.
        if (PHasScriptFunction("OnIncompatibleSavedFile"))
            OnIncompatibleSavedFile();
        else
        {
            PLog("qe::CQuestEngine::RestoreUpdate",
                 "the engine script has no \"OnIncompatibleSavedFile\", leaving the game");
            PCallScript("OnExitGame");
        }
        return;
    }
    m_unreadableSaves.erase(m_loadingSave);
    m_pendingBackup.reset();
    m_states.back() = QES_Playing;
    PResumeSfx(false);
    CallIntoChapter([this] { m_chapter->OnGameRestored(); });
}

} // namespace qe
