#pragma once

#include "engine/core/IGameLoop.h"
#include "engine/core/ITime.h"
#include "engine/core/fs/aPath.h"
#include "game/app/CStartupLog.h"

#include <cstdint>
#include <functional>
#include <string>

namespace vorn
{
class aGraphServer;
class aInputServer;
class aResManager;
namespace aFileSystem
{
class aFSCore;
}
} // namespace vorn
namespace qe
{
class CDialogBase;
class CProfileManager;
} // namespace qe

class CGameEngine;
class CGameSettings;
class CPreferences;
class SplashSequence;

// The game's frame: creates and owns every engine and game service in two
// stages, drives them once per frame, reacts to the window's activation and
// close request, and tears them down in a fixed order.
class CGameLoop : public vorn::IGameLoop
{
public:
    // Sleeps the given milliseconds; the frame limiter calls it.
    using SleepFunction = std::function<void(uint32_t)>;

    // The longest step given to the services, in seconds.
    static constexpr float kMaxStep = 0.04f;
    // The limiter's rate when the display reports none (or an implausible one).
    static constexpr uint32_t kFallbackRate = 100;
    static constexpr uint32_t kBuildNumber = 81;
    // How long a close waits, in wall time, for the frame it came in.
    static constexpr double kCloseWaitSeconds = 5.0;
    // The close's own save, in processor and wall time from the close's start:
    // many times what the largest save takes, so that only one that cannot end
    // (work in C its scripts' bound does not reach) ends the game unwritten.
    static constexpr double kCloseSaveCpuSeconds = 10.0;
    static constexpr double kCloseSaveWaitSeconds = 30.0;

    CGameLoop();
    // Deletes the services: splash sequence, game settings, profile manager,
    // quest engine, resources, input, graphics, preferences, file system.
    ~CGameLoop() override;
    CGameLoop(const CGameLoop&) = delete;
    CGameLoop& operator=(const CGameLoop&) = delete;

    // First stage, before the window: file system, preferences, data folders,
    // the per-user folder, profiles and game settings. Always true. What it
    // logs is kept until the second stage finds the log.
    bool CreateServices();
    // Second stage, after the window: graphics, resources, input, quest engine,
    // sound and volumes, then the splashes or the quest engine's start. False
    // when the graphics server or the quest engine cannot be made.
    bool InitGame();

    bool Render() override;
    // False when the quest engine asked to quit.
    bool Update(float dt) override;
    void OnActivate(bool active) override;
    // Saves a running game when auto-save is on; always true.
    bool OnClose() override;

    // The graphics server's present mode into the current profile (in memory)
    // and into the options dialog's check box.
    void SaveFullScreen();

    void SetSleepFunction(SleepFunction sleep) { m_sleep = std::move(sleep); }

    // The seed of the engine's random generator for a start at that time.
    static uint32_t MakeSeed(const vorn::aDate& date);
    // The build line written to the log file at the start.
    static std::string MakeBuildLine(const vorn::aDate& date);
    // What the limiter sleeps, in whole milliseconds, at nowMs on the clock
    // after a frame of dt seconds at that display rate. It sleeps until a
    // running deadline, deadlineMs (negative: none yet), which it moves on by
    // one period per frame, so that neither its own sleep, which the next dt
    // includes, nor the milliseconds cut off add up. A first frame waits out
    // the rest of its period; a frame that overran its deadline sleeps nothing
    // and the count starts again from it.
    static uint32_t LimiterSleepMs(double nowMs, float dt, uint32_t refreshRate, double& deadlineMs);

    CPreferences* GetPreferences() const { return m_preferences; }
    vorn::aGraphServer* GetGraphServer() const { return m_graphServer; }
    vorn::aInputServer* GetInputServer() const { return m_inputServer; }
    vorn::aResManager* GetResManager() const { return m_resManager; }
    CGameEngine* GetEngine() const { return m_engine; }
    qe::CProfileManager* GetProfileManager() const { return m_profileManager; }
    CGameSettings* GetGameSettings() const { return m_gameSettings; }
    SplashSequence* GetSplashSequence() const { return m_splashSequence; }

private:
    // A language whose files lie one folder too deep is named in the log.
    void PCheckLanguageDepth(const std::string& language) const;
    void PMountData();
    // A start that cannot read its data: a message box and a log line naming
    // the archive and what is wrong with it.
    void PReportData();
    // The start ends: the text goes to the log and into a box.
    static void PTellStartFailure(const std::wstring& text);
    // Why a data file the start reads is not usable, in the player's words.
    static std::wstring PStartFileProblem(const vorn::aFileSystem::aPath& file);
    // An engine script that fails to compile, or leaves nothing to start the
    // game with, ends the start with its reason; true when it is usable.
    bool PCheckEngineScript();
    // Archive entries found damaged since the last frame: the player reads
    // which and why, and the game ends (true), unless each is a sound or a
    // video the game plays without. The last save stays as it was.
    bool PReportDamagedData();
    void PMakeUserFolder();
    // Whether a file can be written where profiles and saves go (logged when not).
    bool PCanWriteUserFolder() const;
    // A start whose user folder cannot be written tells the player, once, that
    // nothing will be kept; the game plays on.
    void PReportUserFolder();
    // Tells once that the game was last closed while busy and goes on from the last save.
    void PReportBusyClose();
    // A notice at the start, once its window is there; false while it must wait.
    bool PShowStartNotice(const std::wstring& text);
    // Shows what the engine found about the player's save (oldest first).
    void PReportSaveNotices();
    // A failed save told in the words of the close: what happened, why (the
    // text of reasonName, else error), the file.
    static std::wstring PSaveFailedText(const char* reasonName, const std::wstring& error, const std::wstring& file);
    // The text of a string of the game's "_Common" table ("" when missing).
    static std::wstring PCommonText(const char* name);
    void PSetVolumes();
    void PHandleKeys();
    void PLimitFrame(float dt);
    void PClosePauseDialog();
    // False when the engine script's start hook left nothing to play (told).
    bool PStartEngine();
    // The start's last step: the pictures loaded so far sent, the first frame drawn.
    void PDrawFirstFrame();
    // Logs, once for each room, that a frame's draws passed what a frame may fill.
    void PTellCutDraws();
    // Milliseconds the start gives to sending pictures: enough for all that
    // the engine script loads at once.
    static constexpr double kStartUploadMs = 1000.0;

    CPreferences* m_preferences = nullptr;
    vorn::aFileSystem::aFSCore* m_fsCore = nullptr;
    vorn::aGraphServer* m_graphServer = nullptr;
    vorn::aInputServer* m_inputServer = nullptr;
    vorn::aResManager* m_resManager = nullptr;
    CGameEngine* m_engine = nullptr;
    qe::CProfileManager* m_profileManager = nullptr;
    CGameSettings* m_gameSettings = nullptr;
    SplashSequence* m_splashSequence = nullptr;
    // Not owned; the quest engine's dialog manager holds it.
    qe::CDialogBase* m_pauseDialog = nullptr;

    CStartupLog m_startupLog;
    // What is wrong with "GameData.pak" when it could not be mounted ("" when it was).
    std::wstring m_archiveProblem;
    bool m_userFolderWritable = true;
    bool m_userFolderNoticeShown = false;
    // The last run was ended by a close while a frame was busy: not yet told.
    bool m_busyCloseToTell = false;
    // A damaged sound or video has been told (the game played on).
    bool m_playableDamageTold = false;
    // The room the last cut draws were told for.
    bool m_cutDrawsTold = false;
    std::string m_cutDrawsRoom;
    SleepFunction m_sleep;
    // The limiter's running deadline on the clock, in ms; negative: none.
    double m_deadline = -1.0;
    // Alt was down as Enter last went down (from the key event, so a quick
    // Alt+Enter that let go of both within a frame still counts).
    bool m_enterWithAlt = false;
};

// The game's stages of the entry point: CreateGameLoop makes the loop and runs
// its first stage (false when a loop exists already), InitGameLoop its second
// (false without a loop), DestroyGameLoop deletes it.
bool CreateGameLoop();
bool InitGameLoop();
void DestroyGameLoop();
