#pragma once

#include "engine/core/EngineLog.h"
#include "engine/core/IApplication.h"
#include "platform/sysinfo/SystemInfo.h"
#include "platform/window/WindowSystem.h"

#include <cstdint>
#include <functional>
#include <string>
#include <utility>

namespace vorn
{

class WinMsgBox;
class WinTime;

namespace platform
{
class InstanceLock;
}

// Show commands of Init.
enum aShowCommand : int
{
    SHOW_HIDDEN = 0,
    SHOW_NORMAL = 1,
    SHOW_MINIMIZED = 2,
};

// The application's window and what goes with it; exists from Init to Shutdown.
struct WindowInfo
{
    // The native window; null until it is made.
    void* hwnd = nullptr;
    void* hinstance = nullptr;
    // The single-instance lock; null when none is held.
    platform::InstanceLock* mutex = nullptr;
    // The application name.
    std::wstring className;
    // Kept; no option is read from it.
    std::string cmdLine;
};

// The application shell: the one window, the event and frame loop, activation,
// the cursor, the log with its banner and system report, crash dumps.
class WinApplication : public IApplication
{
public:
    WinApplication();
    ~WinApplication() override;

    // Safe to run more than once.
    void Shutdown() override;
    void SetActive(bool active) override;
    bool UpdateCursor() override;
    void RefreshCursor() override;
    void SetWindowTitle(const std::wstring& title) override;

    void* GetHWnd() const { return m_window != nullptr ? m_window->hwnd : nullptr; }
    void* GetHInstance() const { return m_window != nullptr ? m_window->hinstance : nullptr; }
    bool IsActive() const { return m_active; }

    bool Init(void* hinstance, const char* cmdLine, int showCommand);
    // Runs until the window is gone: 1 when the game ended the run, else 0.
    int Run();
    // Handles one window event (other parts send SetCursor to have the cursor set again).
    int WndProc(const platform::WindowEvent& event);

    // The outer window rectangle: the display in full screen; windowed, the game
    // size shrunk to fit the work area (never enlarged) and centred in it.
    platform::WindowRect CalcWindowRect(std::pair<int32_t, int32_t> screenSize, bool fullScreen) const;

    void LogSystemInfo() const;
    static void LogSystemInfo(const platform::SystemFacts& facts);

    // Opens the log file once the player's folder is known, before the data is
    // mounted, and writes the run's header: a close the start cannot end in time
    // then leaves its line and the note for the next start (the note even when
    // the log cannot be opened). The log file, or null (another copy runs, or it
    // cannot be opened); it becomes current at Init.
    static ILog* OpenLogAtStart();
    // Closes that log when no application took it (a start that ended before one).
    static void CloseLogWithoutApplication();

private:
    void PInstallCrashFilter() const;
    // The game's close when nobody can answer (a signal, a display gone).
    void PCloseUnattended();
    static void PCloseForLostDisplay();
    // A close that waited past the frame's bound: said in the log, noted for the next start.
    static void PEndBusyClose(const char* why);
    // The log line and the note for the next start, told through tell.
    static void PNoteBusyClose(const char* why, const std::function<void(const std::wstring&)>& tell);
    friend void NoteClosedWhileBusy(const char* why);
    // Ends the log file's run and closes it, whichever log is the current one.
    static void PCloseLog();
    void PCloseWindow();
    // One log file for the process: the start may open it before there is an application.
    static EngineLog& PLogFile();

    WindowInfo* m_window = nullptr;
    WinTime* m_time = nullptr;
    EngineLog& m_log = PLogFile();
    WinMsgBox* m_msgBox = nullptr;
    bool m_active = true;
    bool m_closing = false;
};

// Left by a close that ended the game while a frame was busy; the next start
// tells the player and removes it.
inline const wchar_t* const kBusyCloseMarker = L"userappdata:closed_while_busy";
// The close's save could not be written whole (a script stopped in it): the
// close ends as a busy one does, told in the log and at the next start, since
// a box shown as the process ends is never seen.
void NoteClosedWhileBusy(const char* why);

// The entry points, called by the game's start in this order: its first stage,
// IsAnotherInstanceRunning, CreateApplication, its second stage,
// RunApplication, the deletion of its game loop, DestroyApplication.

// Takes the single-instance lock; when another copy holds it, asks that copy to
// come to the front and answers true.
bool IsAnotherInstanceRunning();
bool CreateApplication(void* hinstance, const char* cmdLine, int showCommand);
// 0 when there is no application.
int RunApplication();
void DestroyApplication();

// The game's part of the start and end.
struct GameStages
{
    std::function<bool()> create;  // creates the game loop, the file system, the preferences
    std::function<bool()> init;    // the game's second stage
    std::function<void()> destroy; // deletes the game loop
    // After a run the player closed (the save and the log closed), the process
    // ends at once instead of taking the game apart.
    bool endAtOnce = false;
};

// The whole entry point: 1 when a start-up step fails, else the run's result;
// the game loop and the application are destroyed in every case.
int ApplicationMain(const GameStages& game, void* hinstance, const char* cmdLine, int showCommand);

} // namespace vorn
