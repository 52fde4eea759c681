#include "engine/core/WinApplication.h"

#include "engine/core/FixedTexts.h"
#include "engine/core/IGameLoop.h"
#include "engine/core/IGraphics.h"
#include "engine/core/ILog.h"
#include "engine/core/IPreferences.h"
#include "engine/core/TextUtils.h"
#include "engine/core/WinMsgBox.h"
#include "engine/core/WinTime.h"
#include "engine/core/fs/aFSCore.h"
#include "engine/core/fs/aFileSysWin32Plugin.h"
#include "engine/core/fs/aFileSystem.h"
#include "platform/crash/CrashHandler.h"
#include "platform/fs/Files.h"
#include "platform/fs/SpecialFolders.h"
#include "platform/instance/InstanceLock.h"
#include "platform/msgbox/MessageBoxes.h"
#include "platform/window/CloseWatch.h"
#include "platform/window/DisplayLoss.h"

#include <algorithm>
#include <atomic>
#include <cstdio>

namespace vorn
{

namespace
{

const wchar_t* const kLogPath = L"userappdata:vorn.log";
constexpr int32_t kLogLines = 500;
const char* const kCrashBanner = "== !!! == !!! == !!! == !!! == !!! == !!! == !!! == !!! == !!! ==";

std::wstring PAppName()
{
    std::wstring name;
    if (const IPreferences* preferences = IPreferences::GetInstance())
        preferences->GetAppName(name);
    return name;
}

// Held from the first check to the application's shutdown (or the end of the process).
platform::InstanceLock& PInstanceLock()
{
    static platform::InstanceLock lock;
    return lock;
}

std::wstring PInstanceFolder()
{
    std::wstring folder;
    platform::GetUserFolder(platform::UserFolder::AppData, folder);
    return folder;
}

// The machine's name for a path of the file system; empty without a core.
std::wstring PRealName(const aFileSystem::aPath& path)
{
    const aFileSystem::aFSCore* const fs = aFileSystem::aFSCore::GetInstance();
    if (fs == nullptr)
        return {};
    return aFileSystem::aFileSysWin32Plugin::ToRealName(fs->ResolvePath(path, true));
}

// A folder's name with the separator after it.
std::wstring PRealFolder(const wchar_t* assign)
{
    std::wstring folder = PRealName(aFileSystem::aPath(assign));
    if (!folder.empty() && folder.back() != L'/')
        folder += L'/';
    return folder;
}

std::wstring PDriveText(const platform::DriveFacts& drive)
{
    switch (drive.kind)
    {
    case platform::DriveKind::Removable:
        return L"removable";
    case platform::DriveKind::Remote:
        return L"remote";
    case platform::DriveKind::CdRom:
        return L"cdrom";
    case platform::DriveKind::RamDisk:
        return L"ramdisk";
    case platform::DriveKind::Unknown:
        return L"unknown";
    case platform::DriveKind::Fixed:
        break;
    }
    std::wstring text = L"fixed <" + drive.fileSystem + L">, " + drive.volumeName;
    if (drive.spaceKnown)
        text +=
            StringToWString(FormatString(", %u of %u MB free", static_cast<uint32_t>(drive.freeBytes >> 20),
                                         static_cast<uint32_t>(drive.totalBytes >> 20)));
    return text;
}

void PTellTerminal(const std::wstring& text)
{
    const std::string line = platform::ToNativeName(text) + "\n";
    std::fwrite(line.data(), 1, line.size(), stderr);
    std::fflush(stderr);
}

long long PKilobytes(uint64_t bytes)
{
    return static_cast<long long>(bytes >> 10);
}

// The marker's real name, found while the file system can be asked.
std::wstring g_busyCloseMarker;
// True while the log file is open (the close watch's thread reads it).
std::atomic<bool> g_logOpen{false};

} // namespace

WinApplication::WinApplication() : m_msgBox(new WinMsgBox()) {}

WinApplication::~WinApplication()
{
    Shutdown();
}

bool WinApplication::Init(void* hinstance, const char* cmdLine, int showCommand)
{
    aFileSystem::aFSCore* const fs = aFileSystem::aFSCore::GetInstance();
    if (fs == nullptr)
    {
        if (m_msgBox != nullptr)
            m_msgBox->Show(L"File system not created!", MSGBOX_ERROR);
        return false;
    }

    PInstallCrashFilter();
    platform::SetDisplayLostHandler(&PCloseForLostDisplay, 1);

    delete m_window;
    m_window = new WindowInfo();
    m_window->hinstance = hinstance;
    m_window->cmdLine = cmdLine != nullptr ? cmdLine : "";

    // Normally taken by IsAnotherInstanceRunning already; a failure here does not stop the start.
    const std::wstring appName = PAppName();
    platform::InstanceLock& lock = PInstanceLock();
    if (!lock.IsHeld())
        lock.Acquire(PInstanceFolder(), appName);
    if (lock.IsHeld())
    {
        if (!lock.IsListening())
            lock.Listen(
                []() {
                    platform::WindowSystem().PostEvent(
                        platform::WindowEvent{platform::WindowEventKind::RaiseRequest});
                });
        m_window->mutex = &lock;
    }

    if (m_time == nullptr)
        m_time = new WinTime();

    if (OpenLogAtStart() != nullptr)
    {
        SetLog(&m_log);
    }
    else if (m_msgBox != nullptr)
    {
        m_msgBox->Show(L"Unable create log file: " + PRealName(aFileSystem::aPath(kLogPath)), MSGBOX_WARNING);
    }

    m_window->className = appName;

    std::pair<int32_t, int32_t> screenSize{0, 0};
    bool fullScreen = false;
    std::wstring title;
    if (const IPreferences* preferences = IPreferences::GetInstance())
    {
        screenSize = preferences->GetScreenSize();
        fullScreen = preferences->GetFullScreen();
        preferences->GetAppTitle(title);
    }
    // The title is read from the data only now: the crash box takes it too.
    if (!title.empty())
        PInstallCrashFilter();

    platform::WindowDesc desc;
    desc.title = title;
    desc.fullScreen = fullScreen;
    desc.topmost = fullScreen;
    // The monitor is not switched off under a full-screen game.
    desc.allowScreenSaver = !fullScreen;
    platform::IWindowSystem& windows = platform::WindowSystem();
    if (!windows.CreateWindow(desc))
    {
        const std::wstring reason = platform::FromNativeName(windows.LastError());
        const std::wstring text = windows.NoDisplay() ? texts::NoDisplay(reason) : texts::NoWindow(reason);
        LogLineW(L"vorn::WinApplication::Init(). Unable create window: " + text);
        // Without a display the box is written to the terminal.
        if (m_msgBox != nullptr)
            m_msgBox->Show(text, MSGBOX_ERROR);
        return false;
    }
    m_window->hwnd = windows.GetNativeHandle();
    // The frame is known only now that the window exists.
    windows.SetOuterRect(CalcWindowRect(screenSize, fullScreen));
    if (showCommand != SHOW_HIDDEN)
    {
        windows.Show();
        // A window manager frames the window only once it is shown: fitted again
        // with its title bar, so that it is not cut off at the bottom of the screen.
        if (!fullScreen)
            windows.SetOuterRect(CalcWindowRect(screenSize, fullScreen));
        if (showCommand == SHOW_MINIMIZED)
            windows.Minimise();
    }
    return true;
}

EngineLog& WinApplication::PLogFile()
{
    static EngineLog log;
    return log;
}

ILog* WinApplication::OpenLogAtStart()
{
    EngineLog& log = PLogFile();
    if (g_logOpen)
        return &log;
    // A second copy of the game leaves the log to the one that runs.
    if (PInstanceLock().Acquire(PInstanceFolder(), PAppName()) ==
        platform::InstanceLock::Result::HeldElsewhere)
        return nullptr;
    // The note for the next start needs only the player's folder, not the log:
    // a log that cannot be opened must not leave a busy close untold. Set once,
    // before the watch's thread may read it.
    static bool handlerSet = false;
    if (!handlerSet)
    {
        handlerSet = true;
        g_busyCloseMarker = PRealName(aFileSystem::aPath(kBusyCloseMarker));
        platform::SetBusyCloseHandler(&PEndBusyClose, 0);
    }
    if (!log.Open(aFileSystem::aPath(kLogPath), kLogLines))
        return nullptr;
    g_logOpen = true;
    // The crash lines are stamped like the log's own: from the run's start.
    platform::SetCrashLog(PRealName(log.GetFilePath()), log.GetRunStartMs());
    // The header first: the start's own lines follow it as they are logged.
    ILog& current = GetLog();
    SetLog(&log);
    LogSeparator();
    LogFileOnly("vorn Engine v2.5");
    LogSystemInfo(platform::GatherSystemFacts());
    SetLog(&current);
    return &log;
}

void WinApplication::CloseLogWithoutApplication()
{
    if (IApplication::GetInstance() == nullptr)
        PCloseLog();
}

void WinApplication::PInstallCrashFilter() const
{
    platform::CrashSetup setup;
    setup.dumpFolder = PRealFolder(L"userappdata:");
    setup.dumpPrefix = "crash_";
    setup.dumpExtension = ".dmp";
    setup.banner = kCrashBanner;
    setup.savedText = "Crashdump saved to:\r\n";
    // Named as the game's other boxes: by the title its data gives, once read.
    setup.boxCaption = WinMsgBox::Caption(WinMsgBox::GameName(), MSGBOX_CRITICAL);
    platform::InstallCrashHandler(setup);
}

platform::WindowRect WinApplication::CalcWindowRect(std::pair<int32_t, int32_t> screenSize,
                                                    bool fullScreen) const
{
    const platform::IWindowSystem& windows = platform::WindowSystem();
    if (fullScreen)
    {
        platform::WindowRect display;
        if (!windows.GetDisplayRect(display))
            return platform::WindowRect{0, 0, 1, 1};
        return display;
    }
    const platform::WindowFrame frame = windows.GetFrame();
    platform::WindowRect work;
    if (!windows.GetWorkArea(work))
    {
        // Nothing to fit into: the window keeps the game size.
        work = platform::WindowRect{0, 0, screenSize.first + frame.left + frame.right,
                                    screenSize.second + frame.top + frame.bottom};
    }
    return platform::FitWindowToWorkArea(work, frame, screenSize.first, screenSize.second);
}

int WinApplication::Run()
{
    platform::IWindowSystem& windows = platform::WindowSystem();
    const IGraphics* const graphics = IGraphics::GetInstance();
    if (graphics != nullptr && graphics->IsFullscreen() && !windows.IsForeground())
        WndProc(platform::WindowEvent{platform::WindowEventKind::Deactivate});

    double step = 0.0;
    bool keepRunning = true;
    int result = 0;
    for (;;)
    {
        platform::WindowEvent event;
        const bool taken = m_active ? windows.PollEvent(event) : windows.WaitEvent(event);
        if (taken)
        {
            if (event.kind == platform::WindowEventKind::Quit)
                break;
            // The game's answer to an event (a focus hook, a repaint) is watched as a frame is.
            platform::NoteFrameBegins();
            WndProc(event);
            platform::NoteFrameEnds();
            continue;
        }
        // A wait that fails will never see another event.
        if (!m_active || m_window == nullptr)
            break;

        ITime* const time = ITime::GetInstance();
        const double start = time != nullptr ? time->GetMilliseconds() : 0.0;
        platform::NoteFrameBegins();
        IGameLoop* game = IGameLoop::GetInstance();
        if (game != nullptr)
        {
            const bool updated = game->Update(static_cast<float>(step / 1000.0));
            keepRunning = keepRunning && updated;
        }
        game = IGameLoop::GetInstance();
        if (keepRunning && game != nullptr)
            keepRunning = game->Render();
        platform::NoteFrameEnds();
        step = time != nullptr && ITime::GetInstance() == time ? time->GetMilliseconds() - start : 0.0;

        if (!keepRunning)
        {
            result = 1;
            WndProc(platform::WindowEvent{platform::WindowEventKind::Close});
        }
    }
    return result;
}

int WinApplication::WndProc(const platform::WindowEvent& event)
{
    platform::IWindowSystem& windows = platform::WindowSystem();
    IGameLoop* const game = IGameLoop::GetInstance();
    switch (event.kind)
    {
    case platform::WindowEventKind::Destroy:
        Shutdown();
        windows.PostEvent(platform::WindowEvent{platform::WindowEventKind::Quit});
        return 0;
    case platform::WindowEventKind::Minimise:
        SetActive(false);
        return 0;
    case platform::WindowEventKind::Restore:
        SetActive(true);
        return 0;
    case platform::WindowEventKind::Paint:
        if (game != nullptr)
            game->Render();
        return 0;
    case platform::WindowEventKind::Close:
        // Once the close has begun, a second request (a signal, the button) changes nothing.
        if (m_closing)
            return 0;
        m_closing = true;
        platform::NoteCloseBegins();
        if (event.windowLost)
            LogLine("vorn::WinApplication::WndProc(). The window went away: the game closes");
        if (event.terminate)
        {
            if (!event.forced)
                PCloseUnattended();
            platform::NoteCloseSaved();
            PCloseWindow();
            return 0;
        }
        {
            const bool closes = event.forced || game == nullptr || game->OnClose();
            platform::NoteCloseSaved();
            if (closes)
                PCloseWindow();
            else
                m_closing = false;
        }
        return 0;
    case platform::WindowEventKind::Activate:
        SetActive(true);
        return 0;
    case platform::WindowEventKind::Deactivate:
        SetActive(false);
        return 0;
    case platform::WindowEventKind::SetCursor:
        if (UpdateCursor())
            return 1;
        windows.SetDefaultCursor();
        return 0;
    case platform::WindowEventKind::RaiseRequest:
        windows.Restore();
        windows.Raise();
        return 0;
    case platform::WindowEventKind::Press:
        // Without a window manager a click gives no focus: a press in the
        // paused window resumes it, and the activation asks for the focus.
        SetActive(true);
        return 0;
    case platform::WindowEventKind::None:
    case platform::WindowEventKind::Quit:
        return 0;
    }
    return 0;
}

void WinApplication::PCloseUnattended()
{
    // The game saves and tells as at any close, but no box waits and its
    // answer does not keep the window.
    IGameLoop* const game = IGameLoop::GetInstance();
    if (game == nullptr)
        return;
    IMsgBox* const box = IMsgBox::GetInstance();
    if (box != nullptr)
        box->SetUnattended(true);
    game->OnClose();
    if (box != nullptr)
        box->SetUnattended(false);
}

void WinApplication::PCloseForLostDisplay()
{
    // Nothing here may touch the display: the window is not destroyed, the
    // process ends when this returns.
    WinApplication* const application = dynamic_cast<WinApplication*>(IApplication::GetInstance());
    if (application == nullptr)
        return;
    LogLine("vorn::WinApplication::PCloseForLostDisplay(). The display went away: the game closes");
    // Lost inside a call the game's own work made (a script that moves the
    // cursor between two steps, a save's hook): that work can never end, and a
    // save now would hold half of it. It ends as a busy close does.
    if (platform::StateWorkUnderWay())
        PNoteBusyClose("the display went away in the middle of its work",
                       [](const std::wstring& line) { LogKeptLineW(line); });
    else
        application->PCloseUnattended();
    application->PCloseLog();
}

void WinApplication::PEndBusyClose(const char* why)
{
    // The watch's own thread: the main thread is held in its frame. Written to
    // the file itself: during the start another log may be the current one.
    EngineLog& log = PLogFile();
    // Without a log file the terminal is the only place left to say why.
    const auto tell = [&log](const std::wstring& line)
    {
        if (!g_logOpen)
            PTellTerminal(line);
        log.KeptLineW(line);
    };
    PNoteBusyClose(why, tell);
    PCloseLog();
}

void WinApplication::PNoteBusyClose(const char* why, const std::function<void(const std::wstring&)>& tell)
{
    tell(StringToWString(std::string("vorn::WinApplication. The game was asked to close, but ") + why +
                         ": it ends without saving, and the last save is kept"));
    if (g_busyCloseMarker.empty())
        return;
    platform::FileOpenRequest request;
    request.mode = platform::FileOpen::CreateAlways;
    request.read = false;
    request.write = true;
    const int marker = platform::OpenFile(g_busyCloseMarker, request);
    if (marker < 0)
        tell(L"vorn::WinApplication. The note for the next start cannot be written: " + g_busyCloseMarker);
    else
        platform::CloseFile(marker);
}

void NoteClosedWhileBusy(const char* why)
{
    WinApplication::PNoteBusyClose(why, [](const std::wstring& line) { LogKeptLineW(line); });
}

void WinApplication::PCloseLog()
{
    EngineLog& log = PLogFile();
    if (&GetLog() == &log)
        SetLog(nullptr);
    if (!g_logOpen)
        return;
    log.FileLine(std::string(70, '-'));
    log.FileLine("vorn Engine stopped");
    platform::SetCrashLog(L"", 0.0);
    log.Close();
    g_logOpen = false;
}

void WinApplication::PCloseWindow()
{
    platform::WindowSystem().DestroyWindow();
    WndProc(platform::WindowEvent{platform::WindowEventKind::Destroy});
}

void WinApplication::SetActive(bool active)
{
    if (m_active == active)
        return;
    m_active = active;
    if (IGameLoop* const game = IGameLoop::GetInstance())
        game->OnActivate(active);
    platform::IWindowSystem& windows = platform::WindowSystem();
    if (active)
        windows.Raise();
    else if (IGraphics::GetInstance() != nullptr)
        // One more frame shows the pause: a full-screen window stays on the
        // desktop when it loses the focus, as a window does.
        windows.Invalidate();
}

bool WinApplication::UpdateCursor()
{
    const IGraphics* const graphics = IGraphics::GetInstance();
    if (graphics == nullptr || !m_active)
        return false;
    platform::IWindowSystem& windows = platform::WindowSystem();
    const IGraphics::ScreenRect screen = graphics->GetScreenRect();
    int32_t x = 0;
    int32_t y = 0;
    const bool inside = windows.GetCursorPosition(x, y) && x >= screen.x && x < screen.x + screen.w &&
                        y >= screen.y && y < screen.y + screen.h;
    // Over the border the window system's own arrow is shown.
    if (!graphics->IsFullscreen() && !inside)
        return false;
    if (!graphics->IsCursorShown())
    {
        windows.SetCursor(nullptr);
        return true;
    }
    IGraphics::CursorHandle cursor = nullptr;
    graphics->GetCursorHandle(cursor);
    if (cursor == nullptr)
        return false;
    windows.SetCursor(cursor);
    return true;
}

void WinApplication::RefreshCursor()
{
    WndProc(platform::WindowEvent{platform::WindowEventKind::SetCursor});
}

void WinApplication::SetWindowTitle(const std::wstring& title)
{
    if (m_window != nullptr && m_window->hwnd != nullptr)
        platform::WindowSystem().SetTitle(title);
}

void WinApplication::Shutdown()
{
    delete m_msgBox;
    m_msgBox = nullptr;

    PCloseLog();

    if (m_window != nullptr)
    {
        if (m_window->mutex != nullptr)
            m_window->mutex->Release();
        // A window that was never closed goes with the application.
        if (m_window->hwnd != nullptr)
            platform::WindowSystem().DestroyWindow();
    }

    delete m_time;
    m_time = nullptr;

    delete m_window;
    m_window = nullptr;
}

void WinApplication::LogSystemInfo() const
{
    LogSystemInfo(platform::GatherSystemFacts());
}

void WinApplication::LogSystemInfo(const platform::SystemFacts& facts)
{
    LogFileOnly("----------------- System configuration --------------------------");
    if (facts.osKnown)
        LogFileOnlyW(L"    Operating System: " + facts.osText);
    LogFileOnlyW(L"       Computer Name: " + facts.computerName);
    LogFileOnlyW(L"           User Name: " + facts.userName);
    LogFileOnly("");

    const platform::MemoryFacts& memory = facts.memory;
    LogFileOnly(FormatString("         Memory Load: %d%%", static_cast<int>(memory.loadPercent)));
    LogFileOnly(FormatString("Free Physical Memory: %lld of %lld KB", PKilobytes(memory.physicalAvailable),
                             PKilobytes(memory.physicalTotal)));
    LogFileOnly(FormatString(" Free Virtual Memory: %lld of %lld KB", PKilobytes(memory.virtualAvailable),
                             PKilobytes(memory.virtualTotal)));
    LogFileOnly(FormatString("       Pagefile Used: %lld of %lld KB", PKilobytes(memory.swapUsed),
                             PKilobytes(memory.swapTotal)));
    LogFileOnly("");

    if (aFileSystem::aFSCore::GetInstance() != nullptr)
    {
        LogFileOnlyW(L"    Application Path: " + PRealFolder(L"home:"));
        LogFileOnlyW(L"      Temp Directory: " + PRealFolder(L"temp:"));
    }
    for (const platform::DriveFacts& drive : facts.drives)
        LogFileOnlyW(L"             Drive " + drive.mountPoint + L" : " + PDriveText(drive));
    LogSeparator();
}

bool IsAnotherInstanceRunning()
{
    const std::wstring appName = PAppName();
    const std::wstring folder = PInstanceFolder();
    platform::InstanceLock& lock = PInstanceLock();
    if (lock.Acquire(folder, appName) != platform::InstanceLock::Result::HeldElsewhere)
        return false;
    const bool raised = platform::InstanceLock::RequestRaise(folder, appName);
    // Told in words: the copy that runs may have no window anyone sees. A
    // window brought to the front answers by itself, so a box only otherwise.
    const std::wstring text = texts::AlreadyRunning(raised);
    if (raised)
    {
        PTellTerminal(text);
    }
    else
    {
        platform::MessageBoxRequest request;
        request.caption = WinMsgBox::Caption(appName, MSGBOX_ERROR);
        request.text = text;
        request.icon = platform::MessageBoxIcon::Error;
        platform::MessageBoxes().Show(request);
    }
    return true;
}

bool CreateApplication(void* hinstance, const char* cmdLine, int showCommand)
{
    WinApplication* const application = new WinApplication();
    return application->Init(hinstance, cmdLine, showCommand);
}

int RunApplication()
{
    WinApplication* const application = dynamic_cast<WinApplication*>(IApplication::GetInstance());
    return application != nullptr ? application->Run() : 0;
}

void DestroyApplication()
{
    delete IApplication::GetInstance();
}

int ApplicationMain(const GameStages& game, void* hinstance, const char* cmdLine, int showCommand)
{
    // A close asked for while the game starts waits for the start as for a frame.
    platform::StartCloseWatch();
    platform::NoteFrameBegins();
    const bool started = (!game.create || game.create()) && !IsAnotherInstanceRunning() &&
                         CreateApplication(hinstance, cmdLine, showCommand) && (!game.init || game.init());
    platform::NoteFrameEnds();
    const int result = started ? RunApplication() : 1;
    // The save and the log are closed: however much the game holds, it is not taken apart.
    if (started && game.endAtOnce)
        platform::EndProcessNow(result);
    // A start that failed never destroyed its window: the log gets its end
    // line now, while the game's file system that writes it still stands.
    if (!started)
    {
        if (IApplication* const application = IApplication::GetInstance())
            application->Shutdown();
    }
    if (game.destroy)
        game.destroy();
    DestroyApplication();
    return result;
}

} // namespace vorn
