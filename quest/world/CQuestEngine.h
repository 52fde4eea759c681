#pragma once

#include "engine/core/aEventReceiver.h"
#include "engine/core/aSingleton.h"
#include "engine/core/fs/AnsiFile.h"
#include "engine/core/fs/aPath.h"
#include "engine/core/serialize/aSerializeEntity.h"
#include "engine/core/serialize/aSerializeFile.h"
#include "engine/media/sound/AmbientPlayer.h"
#include "engine/media/sound/MusicPlayer.h"
#include "quest/script/CDialogManager.h"
#include "quest/script/CGameDataStore.h"
#include "quest/script/CLuaScript.h"
#include "quest/script/CQeSetup.h"
#include "quest/world/CQeCursor.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <set>
#include <string>
#include <vector>

namespace qe
{

class CChapterBase;
class CDialogBase;
class CProfileManager;

// The values of the engine's state stack.
enum QuestEngineState : int32_t
{
    QES_Created = 0,
    QES_Initialised = 1,
    QES_Started = 2,
    QES_LoadingResources = 3,
    QES_RestoringRooms = 4,
    QES_Playing = 5,
    QES_Quit = 6,
};

// How the last start of a game went; scripts read the same numbers as the
// constants of "CQuestEngine".
enum StartGameResult : int32_t
{
    START_BadState = 0,
    START_BadChapter = 1,
    START_BadSave = 2,
    START_GameOver = 3,
    START_RoomsRestoring = 4,
    START_IncompatibleSave = 5,
    START_GameRestored = 6,
    START_NewGame = 7,
    // A new game could not begin: the story's list cannot be read or is empty, or
    // its first chapter is missing or cannot be made. No save is involved.
    START_CannotStart = 8,
};

// The top object of the quest layer, one for the life of the program (the game
// derives its own). It owns the engine script "gamedata:qe_script.lua", the
// setup, the dialog manager, the cursor, the ambient and music players, the
// global store, the chapter list with the current chapter, and the save archive.
// The game loop calls Update and Render once a frame and ends when the top state
// is 6; the engine script drives everything else through the global "qe".
//
// A chapter must not be freed while its own code runs: RestartCurrentChapter,
// ExitGame and NextChapter asked for while the engine is inside a call into the
// chapter (or the chapter's script is running) are kept and carried out, in the
// same frame, once the outermost such call has returned. Main thread only.
class CQuestEngine : public vorn::aSerialize::aSerializeEntity,
                     public vorn::aSingleton<CQuestEngine>,
                     public vorn::Utils::aEventReceiver,
                     public CLuaScriptable
{
public:
    using ChapterPtr = std::shared_ptr<CChapterBase>;
    // Waits the given microseconds (the F3 debug key); tests record it instead.
    using SleepFunction = std::function<void(uint32_t microseconds)>;

    // Pushes state 0.
    CQuestEngine();
    CQuestEngine(const CQuestEngine&) = delete;
    CQuestEngine& operator=(const CQuestEngine&) = delete;

    // The engine's own fields of a save: chapter index, chapter class, global store.
    void Serialize(vorn::aSerialize::aSerializeUnit& unit, uint8_t version) override;
    // "qe", "profile", "ui" and "cursor" in the script (nil for what is missing).
    virtual void RegisterLuaGlobals(CLuaScript& script);
    // The class table "CQuestEngine".
    void GetMetaTable(lua_State* L) override;
    // Breaks a running resource load, then ExitEngine.
    ~CQuestEngine() override;
    // Only in state 0, with an initialised profile manager and the setup read:
    // the engine script, the connections, then state 1.
    virtual bool OneTimeInit();
    // 1 becomes 2, then "OnStartEngine".
    virtual void StartEngine();
    // True when the last "OnStartEngine" was there and stopped before its end
    // (an error or its budget).
    bool StartHookStopped() const { return m_startHookStopped; }
    // Any state but 0: "OnExitEngine", then the top becomes 6.
    virtual void ExitEngine();
    // In 2 or 5: pushes 3 and loads the queued resources in the background.
    virtual void StartLoading();
    virtual void Update(float dt);
    virtual void Render();
    // Only in 2: a new game of the list's first chapter, or the list's save
    // when newGame is false and one exists.
    virtual bool PlayGame(const std::string& chapterList, const std::string& chapterClass, bool newGame);
    virtual int32_t GetStartGameResult() const;
    virtual void RestartCurrentChapter();
    virtual void ExitGame();
    virtual int32_t GetCurrentChapterNum() const;
    virtual int32_t GetChaptersCount() const;
    virtual bool SaveGameToProfile();
    virtual void OnFocusLost();
    virtual void OnFocusGain();
    // A line of the list that has its folder under "gamedata:_Chapters/".
    virtual bool IsChapterExists(const std::string& name) const;
    virtual bool IsChapterExists(int32_t index) const;
    // Releases the current chapter, then makes and initialises one of the class.
    virtual bool CreateChapter(const std::string& chapterClass, const std::string& name);
    virtual void PlayUpdate(float dt);
    // The list's next chapter, or "OnGameOver" and back to 2 when there is none
    // (a quit the script asked for there stays).
    // Asked for while the chapter's code runs, it waits (see above) and answers true.
    virtual bool NextChapter();
    virtual bool SaveGame(const vorn::aFileSystem::aPath& path);
    virtual bool LoadSavedGame(const vorn::aFileSystem::aPath& path);
    // The chapter, ambient and music sections in the save archive's direction.
    virtual void SerializeChildren();
    virtual void OnEndLoadResources();
    virtual void OnStartChapter();
    virtual void OnIncompatibleSavedFile();
    virtual void OnEndChapter();
    virtual void OnGameOver();
    // Every dialog's events go to the engine script's dialog functions.
    virtual int OnDialogEvent(CDialogBase* dialog, int32_t code, void* data);
    // "OnGlobalStoreEvent" (key, value), or else "OnGlobalStoreEvent_<key>" (value).
    virtual int OnGlobalStoreEvent(CGameDataStore* store, int32_t code, void* data);

    // Pushes the state unless it is the top already (logged).
    void PushState(int32_t state);
    // Removes the top; an empty stack is logged.
    void PopState();
    // The profile's save of the chapter list.
    vorn::aFileSystem::aPath GetSaveFilePath() const;
    // Saves to the profile while a chapter plays; false when that save failed.
    bool SaveIfPlaying();
    // Why the last save failed ("" after a good one).
    const std::wstring& GetLastSaveError() const { return m_lastSaveError; }
    // The largest save file written; a larger save is refused (too large) and the
    // previous file kept.
    static constexpr uint64_t kMaxSaveBytes = uint64_t(64) << 20;
    // The same as a cause the player can act on.
    enum class SaveFailure
    {
        None,
        DiskFull,
        TooLarge, // the file, or the values the scripts save, pass a limit
        ReadOnly,
        Denied,
        FolderInWay,
        Io,
        NoMemory,
        NotKeptAside, // the save it would replace could not be set aside first
        Stopped,      // a script was stopped while it saved its values: they belong to no frame
        Other,
    };
    SaveFailure GetLastSaveFailure() const { return m_lastSaveFailure; }
    // What the player must hear about their save as soon as it is found, with the
    // file it is about; the game shows them oldest first.
    struct SaveNotice
    {
        enum Kind
        {
            NotKeptAside, // an unreadable save could not be set aside: it is not written over
            SaveIsFolder, // a folder stands where the save should be: nothing is saved
            RoomLeftOut,  // a room's state could not be saved whole: it keeps its earlier saved state
            ChapterCannotStart, // a new chapter opened no room: the game went back to the menus
            StoryCannotStart,   // a new game found no story list or no first chapter: nothing started
            StoryListEmpty,     // a new game found the story list empty: nothing started
            AutoSaveFailed,     // an autosave failed: the progress since the last good save is not kept
            ChapterMissing,     // the list's next chapter has no folder: the game went back to the menus
            CloseupClosed,      // a restore closed a close-up the data no longer has (room)
        };
        Kind kind = NotKeptAside;
        // The machine's own name of the save; the data's name of a chapter, list or data file.
        std::wstring file;
        // When an archive answers for the data file: its name beside the program, file
        // then being the path inside it; held false when it lacks the file.
        std::wstring archive;
        bool held = false;
        std::wstring room; // the room left out, for RoomLeftOut; the close-up closed, for CloseupClosed
        // Why, for AutoSaveFailed.
        SaveFailure failure = SaveFailure::None;
        std::wstring error;
    };
    bool TakeSaveNotice(SaveNotice& notice);
    // The chapter's autosave (autosave() runs its script's "OnAutoSave"): when
    // a save it asked for fails, the player hears it once, and again only after
    // a save has succeeded.
    void RunAutoSave(const std::function<void()>& autosave);

    // The class table "CQuestEngine" of the state (made once per state).
    static void RegisterLuaClass(lua_State* L);

    // QES_Quit for an empty stack (never the case after construction).
    int32_t GetTopState() const;
    const std::vector<int32_t>& GetStates() const { return m_states; }
    // The current chapter's top state; -1 without a chapter.
    int32_t GetChapterTopState() const;
    const ChapterPtr& GetCurrentChapter() const { return m_chapter; }
    CLuaScript& GetScript() { return m_script; }
    // Null without a chapter.
    CLuaScript* GetChapterScript() const;
    CQeSetup& GetSetup() { return m_setup; }
    CDialogManager& GetDialogManager() { return m_dialogManager; }
    CQeCursor& GetCursor() { return m_cursor; }
    CGameDataStore& GetGlobalStore() { return m_globalStore; }
    vorn::AmbientPlayer& GetAmbientPlayer() { return m_ambientPlayer; }
    vorn::MusicPlayer& GetMusicPlayer() { return m_musicPlayer; }
    CProfileManager* GetProfileManager() const { return m_profileManager; }
    const std::wstring& GetChapterListName() const { return m_chapterListName; }
    const vorn::aFileSystem::AnsiFile& GetChapterList() const { return m_chapterList; }
    const std::string& GetChapterClass() const { return m_chapterClass; }

    void SetSleepFunction(SleepFunction sleep);

protected:
    // The restore of a saved game, once a frame in state 4.
    void RestoreUpdate(float dt);

    vorn::aSerialize::aSerializeFile& GetSaveArchive() { return m_saveArchive; }
    void SetStartGameResult(int32_t result) { m_startResult = result; }
    void SetChapterIndex(int32_t index) { m_chapterIndex = index; }
    void SetChapterClass(const std::string& name) { m_chapterClass = name; }
    void SetChapterListName(const std::wstring& name) { m_chapterListName = name; }
    // Drops the current chapter (it goes when nothing else holds it).
    void ReleaseChapter();

    // Runs call as a call into the chapter: a restart, exit or next chapter
    // asked for meanwhile waits until the outermost such call has returned.
    // Every call that may run the chapter's code goes through here.
    void CallIntoChapter(const std::function<void()>& call);

private:
    enum class PRequest
    {
        Restart,
        Exit,
        Next,
    };

    // True when the chapter is under a call, so request waits instead.
    bool PDefer(PRequest request);
    // Carries out the waiting requests (those asked for meanwhile wait for the next call).
    void PRunDeferred();
    bool PIsChapterRunning() const;
    void PCallScript(const char* name);
    // "<operation>(). <text>"
    static void PLog(const char* operation, const std::string& text);
    void PDebugKeys(float& dt);
    void PDebugPlayKeys();

    // What a load replaces before it knows whether the save is good: put back
    // when it is not, so a refused save leaves the game as it was.
    struct PLoadBackup
    {
        int32_t chapterIndex = 0;
        std::string chapterClass;
        vorn::aSerialize::aSerializeUnit globalStore{vorn::aSerialize::aSerializeUnit::ModeWrite};
        // What the ambient and music players played before the restore.
        vorn::aSerialize::aSerializeUnit ambient{vorn::aSerialize::aSerializeUnit::ModeWrite};
        vorn::aSerialize::aSerializeUnit music{vorn::aSerialize::aSerializeUnit::ModeWrite};
    };
    std::unique_ptr<PLoadBackup> PTakeBackup();
    void PPutBack(PLoadBackup& backup);
    // Stops what a failed restore started and plays what played before it.
    void PPutBackPlayers(PLoadBackup& backup);
    // Remembers a profile save that could not be restored, so that nothing
    // writes over it before it is kept aside.
    void PNoteUnreadableSave(const vorn::aFileSystem::aPath& path);
    // The story list's line of the chapter whose section the save being read
    // holds: the saved index while it still names it, else -1 when no line does.
    int32_t PSavedChapterLine() const;
    // Moves the unreadable save at path to "<path>.bad", or "<path>.<n>.bad" when
    // that is taken, never over an earlier one. False (and the save still counts
    // as unreadable, so nothing writes over it) when it could not be moved.
    bool PKeepAsideUnreadableSave(const vorn::aFileSystem::aPath& path);
    void PNotice(SaveNotice::Kind kind, const vorn::aFileSystem::aPath& path);
    // A game has started: "cannot start" notices still waiting are no longer true.
    void PDropCannotStartNotices();
    // After a new chapter's first frame: one without a script that opened no room
    // would show nothing for ever; it is logged and the game left.
    void PCheckChapterStarted();
    // The list's line names a chapter without a folder.
    void PLogMissingChapter(const char* operation, int32_t index);
    // A new game that cannot begin: its result, the player's notice and one log line.
    void PStoryCannotStart(const vorn::aFileSystem::aPath& listPath, const std::string& chapterList,
                           const std::string& line, SaveNotice::Kind kind = SaveNotice::StoryCannotStart);
    bool PHasScriptFunction(const char* name) const;

    std::vector<int32_t> m_states;
    int32_t m_startResult = START_BadState;
    bool m_startHookStopped = false;
    CQeSetup m_setup;
    CLuaScript m_script;
    CDialogManager m_dialogManager;
    CQeCursor m_cursor;
    vorn::AmbientPlayer m_ambientPlayer;
    vorn::MusicPlayer m_musicPlayer;
    CProfileManager* m_profileManager = nullptr;
    ChapterPtr m_chapter;
    // A save's file name of stem, cut to fit a folder's bound where it would pass it.
    static std::wstring PSaveFileName(const std::wstring& stem);
    std::wstring m_chapterListName;
    // The list's file name as the script gave it.
    std::string m_chapterListFile;
    // The missing chapter logged last.
    std::string m_missingChapterSaid;
    vorn::aFileSystem::AnsiFile m_chapterList;
    int32_t m_chapterIndex = 0;
    std::string m_chapterClass;
    CGameDataStore m_globalStore;
    vorn::aSerialize::aSerializeFile m_saveArchive;
    // Held while a load's rooms are restored: that restore fails, if it does,
    // frames after the load returned.
    std::unique_ptr<PLoadBackup> m_pendingBackup;
    // The file being restored, and the profile saves that failed to restore
    // (one a profile: another profile's refusal does not free the first).
    std::wstring m_loadingSave;
    std::set<std::wstring> m_unreadableSaves;
    std::wstring m_lastSaveError;
    SaveFailure m_lastSaveFailure = SaveFailure::None;
    bool m_saving = false;
    // Saves asked for (but one refused while another is written), and whether
    // a failed autosave was told since the last good save.
    uint32_t m_saveCount = 0;
    bool m_autoSaveFailureTold = false;
    std::vector<SaveNotice> m_saveNotices;

    SleepFunction m_sleep;
    int32_t m_chapterCalls = 0;
    // A new chapter started and its first room has not been shown yet.
    bool m_checkStart = false;
    // Frames in a row its start has had nothing on its way to show.
    int m_startIdleFrames = 0;
    // The list's next chapter waits for a frame that can pay for its start,
    // and the frames that could not so far.
    bool m_nextChapterWaits = false;
    int m_nextChapterRefusals = 0;
    bool m_runningDeferred = false;
    std::vector<PRequest> m_deferred;
};

} // namespace qe
