#include "platform/sdl/SdlMessageBoxes.h"

#include "platform/fs/Files.h"
#include "platform/msgbox/MessageBoxes.h"
#include "platform/window/DisplayLoss.h"

#include <SDL.h>

#include <atomic>
#include <csignal>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>

#include <fcntl.h>
#include <poll.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace vorn::platform
{

namespace
{
constexpr size_t kMessageColumns = 60;

// Each signal the close watch takes as a request to close: one left out would
// wait for the click past the close's bound and end the game unsaved.
constexpr int kCloseSignals[] = {SIGTERM, SIGINT, SIGHUP};
std::atomic<int> g_signalDuringBox{0};
int g_wakeWatch = -1;

extern "C" void NoteSignalDuringBox(int signal)
{
    g_signalDuringBox.store(signal);
    const char byte = 1;
    if (g_wakeWatch >= 0 && ::write(g_wakeWatch, &byte, 1) < 0)
        return;
}

// SDL shows a box under X in a child process of the calling thread and waits for
// it whatever signal arrives, so a signal that asks the game to close would wait
// for a click. While a box shows, such a signal ends the box's process (a fork of
// this program: no other child is touched), and once the box is gone the signal
// goes on to the handler that was there before, which closes the game as at any
// signal. The game's display hanging up ends the box's process too: a fork of a
// program of many threads may hang before its box shows (a lock another thread
// held at the fork), and the game must go on to meet the loss and close.
class CloseSignalWatch
{
public:
    explicit CloseSignalWatch(const int display)
        : m_thread(static_cast<pid_t>(::syscall(SYS_gettid))), m_display(display)
    {
        if (::pipe2(m_wake, O_CLOEXEC) != 0)
        {
            m_wake[0] = m_wake[1] = -1;
            return;
        }
        g_signalDuringBox.store(0);
        g_wakeWatch = m_wake[1];
        for (size_t i = 0; i < std::size(kCloseSignals); ++i)
        {
            struct sigaction action = {};
            action.sa_handler = NoteSignalDuringBox;
            sigemptyset(&action.sa_mask);
            action.sa_flags = SA_RESTART;
            sigaction(kCloseSignals[i], &action, &m_previous[i]);
        }
        m_watcher = std::thread([this] { PWatch(); });
    }

    ~CloseSignalWatch()
    {
        if (m_wake[0] < 0)
            return;
        m_done.store(true);
        const char byte = 0;
        if (::write(m_wake[1], &byte, 1) < 0)
        {
            // The watcher also looks at m_done each time it wakes.
        }
        m_watcher.join();
        for (size_t i = 0; i < std::size(kCloseSignals); ++i)
            sigaction(kCloseSignals[i], &m_previous[i], nullptr);
        g_wakeWatch = -1;
        ::close(m_wake[0]);
        ::close(m_wake[1]);
        const int signal = g_signalDuringBox.exchange(0);
        if (signal == 0)
            return;
        for (size_t i = 0; i < std::size(kCloseSignals); ++i)
        {
            if (kCloseSignals[i] != signal)
                continue;
            const struct sigaction& previous = m_previous[i];
            if ((previous.sa_flags & SA_SIGINFO) == 0 && previous.sa_handler == SIG_IGN)
                return;
            if ((previous.sa_flags & SA_SIGINFO) == 0 && previous.sa_handler == SIG_DFL)
                ::raise(signal);
            else if ((previous.sa_flags & SA_SIGINFO) != 0)
                previous.sa_sigaction(signal, nullptr, nullptr);
            else
                previous.sa_handler(signal);
        }
    }

    CloseSignalWatch(const CloseSignalWatch&) = delete;
    CloseSignalWatch& operator=(const CloseSignalWatch&) = delete;

private:
    void PWatch()
    {
        char ownProgram[4096];
        const ssize_t length = ::readlink("/proc/self/exe", ownProgram, sizeof(ownProgram) - 1);
        const std::string self(ownProgram, length > 0 ? static_cast<size_t>(length) : 0);
        bool displayGone = false;
        while (!m_done.load())
        {
            // The display's connection is only watched for its hang-up: its
            // events stay for the game to read.
            struct pollfd waits[2] = {{m_wake[0], POLLIN, 0}, {m_display, POLLRDHUP, 0}};
            const nfds_t count = m_display >= 0 && !displayGone ? 2 : 1;
            // Once a signal came or the display went, look again now and then:
            // the box's process may not have been made yet.
            const bool ending = g_signalDuringBox.load() != 0 || displayGone;
            const int waited = ::poll(waits, count, ending ? 50 : -1);
            if (waited > 0 && (waits[0].revents & POLLIN) != 0)
            {
                char bytes[16];
                if (::read(m_wake[0], bytes, sizeof(bytes)) < 0)
                    continue;
            }
            if (count == 2 && (waits[1].revents & (POLLRDHUP | POLLHUP | POLLERR | POLLNVAL)) != 0)
                displayGone = true;
            if (m_done.load() || (g_signalDuringBox.load() == 0 && !displayGone) || self.empty())
                continue;
            std::ifstream children("/proc/self/task/" + std::to_string(m_thread) + "/children");
            pid_t child = 0;
            while (children >> child)
            {
                char program[4096];
                const std::string link = "/proc/" + std::to_string(child) + "/exe";
                const ssize_t size = ::readlink(link.c_str(), program, sizeof(program) - 1);
                if (size > 0 && std::string(program, static_cast<size_t>(size)) == self)
                    ::kill(child, SIGKILL);
            }
        }
    }

    pid_t m_thread;
    // The game's display connection, or -1.
    int m_display;
    int m_wake[2] = {-1, -1};
    std::atomic<bool> m_done{false};
    struct sigaction m_previous[std::size(kCloseSignals)] = {};
    std::thread m_watcher;
};
} // namespace

int SdlMessageBoxes::Show(const MessageBoxRequest& request)
{
    // Drawing without a display (asked for with SDL_VIDEODRIVER), a box would
    // reach for one in a forked child, which can hang behind the game's threads.
    const char* const driver = SDL_GetCurrentVideoDriver();
    if (driver != nullptr && (std::strcmp(driver, "offscreen") == 0 || std::strcmp(driver, "dummy") == 0))
    {
        WriteMessageBoxToStderr(request);
        return 0;
    }
    const std::string caption = ToNativeName(request.caption);
    // The box is as wide as its longest line: long lines are broken so that it
    // stays on any screen the game runs on (640 pixels and up).
    const std::string text = ToNativeName(WrapMessageText(request.text, kMessageColumns));

    SDL_MessageBoxButtonData button;
    SDL_zero(button);
    button.flags = SDL_MESSAGEBOX_BUTTON_RETURNKEY_DEFAULT | SDL_MESSAGEBOX_BUTTON_ESCAPEKEY_DEFAULT;
    button.buttonid = 1;
    button.text = "OK";

    SDL_MessageBoxData data;
    SDL_zero(data);
    switch (request.icon)
    {
    case MessageBoxIcon::Warning:
        data.flags = SDL_MESSAGEBOX_WARNING;
        break;
    case MessageBoxIcon::Error:
        data.flags = SDL_MESSAGEBOX_ERROR;
        break;
    case MessageBoxIcon::None:
        data.flags = 0;
        break;
    }
    data.window = static_cast<SDL_Window*>(request.owner);
    data.title = caption.c_str();
    data.message = text.c_str();
    data.numbuttons = 1;
    data.buttons = &button;

    int pressed = 0;
    int shown = 0;
    {
        const CloseSignalWatch watch(DisplayConnectionOf(request.owner));
        shown = SDL_ShowMessageBox(&data, &pressed);
    }
    if (shown != 0)
    {
        WriteMessageBoxToStderr(request);
        return 0;
    }
    return 1;
}

} // namespace vorn::platform
