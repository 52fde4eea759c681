#include "tests/support/ProgramRun.h"

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <sys/syscall.h>
#include <sys/types.h>
#include <time.h>
#include <unistd.h>
#include <thread>

namespace vorn::test
{

namespace fs = std::filesystem;

namespace
{

long long NowNs()
{
    return std::chrono::duration_cast<std::chrono::nanoseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

std::string Quoted(const fs::path& path)
{
    return "'" + path.string() + "'";
}

} // namespace

std::string ReadAll(const fs::path& file)
{
    std::ifstream in(file, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

void WriteAll(const fs::path& file, const std::string& text)
{
    fs::create_directories(file.parent_path());
    std::ofstream(file, std::ios::binary) << text;
}

bool WaitFor(const std::function<bool()>& condition, const double seconds)
{
    const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    while (!condition())
    {
        if (std::chrono::steady_clock::now() > end)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return true;
}

std::pair<std::string, pid_t> StartDisplay(const fs::path& folder, const bool keepState)
{
    const fs::path display = folder / "display";
    const fs::path server = folder / "xvfb.pid";
    fs::create_directories(folder);
    if (std::system(("Xvfb " + std::string(keepState ? "-noreset " : "") +
                     "-displayfd 3 -screen 0 1024x768x24 -nolisten tcp 3>'" + display.string() +
                     "' >/dev/null 2>&1 & echo $! > '" + server.string() + "'")
                        .c_str()) != 0)
        return {"", 0};
    const pid_t serverPid = std::atoi(ReadAll(server).c_str());
    // A loaded machine (eight copies of a test program with fuzzers beside them)
    // has taken more than 20 s to start one.
    WaitFor([&] { return ReadAll(display).find('\n') != std::string::npos; }, 120);
    const std::string number = ReadAll(display);
    // A server that never told its number is ended here: the caller's asserts
    // return before it could end one it was not given.
    if (number.find('\n') == std::string::npos || number.find('\n') == 0)
    {
        if (serverPid > 0)
            ::kill(serverPid, SIGTERM);
        return {"", 0};
    }
    return {number.substr(0, number.find('\n')), serverPid};
}

ProgramRun::ProgramRun(fs::path program, fs::path user)
    : m_program(std::move(program)), m_user(std::move(user))
{
}

fs::path ProgramRun::UserFolder() const
{
    return m_user / "Quorvin" / "Marrowfield Gate";
}

fs::path ProgramRun::Save(const std::string& profile) const
{
    return UserFolder() / "Profiles" / profile / (profile + "_main.save");
}

std::string ProgramRun::Log() const
{
    return ReadAll(UserFolder() / "vorn.log");
}

std::string ProgramRun::Shown() const
{
    return ReadAll(m_user / "stderr");
}

void ProgramRun::Start(const std::string& environment, const int boundSeconds, const bool measurePeak)
{
    for (const char* file : {"exit_code", "pid", "stderr", "peak_kb"})
        fs::remove(m_user / file);
    // A log a row has made unopenable (a folder at its name) stays so.
    std::error_code ignored;
    fs::remove(UserFolder() / "vorn.log", ignored);
    m_signalled = false;
    m_measured = measurePeak;
    m_peakBytes = 0;
    m_processorSeconds = 0.0;
    const std::string user = Quoted(m_user);
    // A runtime folder of the run's own: the single-instance lock falls back to
    // the shared one, and programs of tests running at once must not meet there.
    const fs::path runtime = m_user / "runtime";
    fs::create_directories(runtime);
    fs::permissions(runtime, fs::perms::owner_all, fs::perm_options::replace);
    const std::string peak = measurePeak ? "/usr/bin/time -f '%M %U %S' -o peak_kb " : "";
    // timeout passes a signal on to the program it runs. The pid and the exit
    // code are written under other names and renamed, so that a poll never
    // reads half of one.
    const std::string command =
        "cd " + user + " && (env SDL_VIDEODRIVER=offscreen XDG_DATA_HOME=" + user +
        " XDG_RUNTIME_DIR=" + Quoted(runtime) + " ASAN_OPTIONS=detect_leaks=0:exitcode=99 " + environment +
        " timeout -s KILL " + std::to_string(boundSeconds) + " " + peak + Quoted(m_program) +
        " >/dev/null 2>stderr & echo $! > pid.new && mv pid.new pid; wait $!; "
        "echo $? > code.new && mv code.new exit_code) >/dev/null 2>&1 &";
    m_fromNs = NowNs();
    EXPECT_EQ(std::system(command.c_str()), 0);
    EXPECT_TRUE(WaitFor([&] { return fs::exists(m_user / "pid"); }, 60));
}

bool ProgramRun::Running() const
{
    return !fs::exists(m_user / "exit_code");
}

bool ProgramRun::WaitForLog(const std::string& mark, const double seconds) const
{
    WaitFor([&] { return !Running() || Log().find(mark) != std::string::npos; }, seconds);
    return Log().find(mark) != std::string::npos;
}

void ProgramRun::Signal(const int number)
{
    if (!m_signalled)
        m_fromNs = NowNs();
    m_signalled = true;
    // The pid is timeout's, which hands the signal on.
    const pid_t process = static_cast<pid_t>(std::atoi(ReadAll(m_user / "pid").c_str()));
    if (process > 0 && Running())
        ::kill(process, number);
}

void ProgramRun::SignalGame(const int number)
{
    if (!m_signalled)
        m_fromNs = NowNs();
    m_signalled = true;
    const pid_t game = GamePid();
    EXPECT_GT(game, 0) << "no game below timeout " << ReadAll(m_user / "pid");
    if (game > 0 && Running())
        ::kill(game, number);
}

CloseWatch CloseWatchOf(const pid_t game)
{
    const std::string process = "/proc/" + std::to_string(game);
    bool readable = false;
    std::error_code missing;
    for (const fs::directory_entry& task : fs::directory_iterator(process + "/task", missing))
    {
        std::istringstream call(ReadAll(task.path() / "syscall"));
        std::string number, descriptors, count, timeout;
        if (!(call >> number))
            continue;
        readable = true;
        call >> descriptors >> count >> timeout;
        if (count != "0x1")
            continue;
        const unsigned long long argument = std::strtoull(timeout.c_str(), nullptr, 16);
        unsigned long long ms = 0;
#ifdef SYS_poll
        if (number == std::to_string(SYS_poll))
            ms = argument;
#endif
#ifdef SYS_ppoll
        // A poll made through ppoll (where there is no poll call) passes its
        // timeout by address, none while it waits without one.
        if (number == std::to_string(SYS_ppoll) && argument != 0)
        {
            struct timespec wait = {};
            std::ifstream memory(process + "/mem", std::ios::binary);
            memory.seekg(static_cast<std::streamoff>(argument));
            if (memory.read(reinterpret_cast<char*>(&wait), sizeof wait))
                ms = static_cast<unsigned long long>(wait.tv_sec) * 1000 +
                     static_cast<unsigned long long>(wait.tv_nsec) / 1000000;
        }
#endif
        if (ms > 0 && ms < 50)
            return CloseWatch::Taken;
    }
    return readable ? CloseWatch::Waiting : CloseWatch::Unreadable;
}

std::string ThisProcessTag()
{
    return std::to_string(::getpid());
}

pid_t ProgramRun::GamePid() const
{
    // timeout's only child is the game.
    const std::string pid = ReadAll(m_user / "pid");
    const std::string timeout = pid.substr(0, pid.find_first_of("\r\n"));
    return static_cast<pid_t>(std::atoi(ReadAll("/proc/" + timeout + "/task/" + timeout + "/children").c_str()));
}

int ProgramRun::WaitForEnd(const double seconds)
{
    if (!WaitFor([&] { return !Running(); }, seconds))
        return -1;
    m_closeSeconds = static_cast<double>(NowNs() - m_fromNs) / 1e9;
    if (m_measured)
    {
        // time(1) puts "Command exited with non-zero status N" (or "terminated
        // by signal") before the figure when the program did not end with 0.
        const std::string peak = ReadAll(m_user / "peak_kb");
        const size_t line = peak.find_last_of('\n', peak.empty() ? 0 : peak.size() - 2);
        const char* figures = peak.c_str() + (line == std::string::npos ? 0 : line + 1);
        char* end = nullptr;
        m_peakBytes = std::strtoull(figures, &end, 10) * 1024;
        const double user = std::strtod(end, &end);
        m_processorSeconds = user + std::strtod(end, nullptr);
    }
    return std::atoi(ReadAll(m_user / "exit_code").c_str());
}

int ProgramRun::PlayAndClose(const std::string& mark, const int delayMs, const std::string& environment)
{
    Start(environment);
    const bool marked = WaitForLog(mark);
    const bool running = Running();
    EXPECT_TRUE(marked && running) << "the program ended before \"" << mark << "\"\n" << Log();
    std::this_thread::sleep_for(std::chrono::milliseconds(delayMs));
    Signal(SIGTERM);
    const int code = WaitForEnd();
    return marked && running ? code : -1;
}

} // namespace vorn::test
