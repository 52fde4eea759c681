#pragma once

#include <cstddef>
#include <string>

// What a crash leaves behind. On SIGSEGV, SIGBUS, SIGILL, SIGFPE or SIGABRT the
// handler (on its thread's alternate stack, with async-signal-safe calls only)
// writes a dump file named after the local date (the signal, the fault address
// and a backtrace), appends three lines to the log file, shows the critical box
// through a separate program and ends the process with the signal.
namespace vorn::platform
{

struct CrashSetup
{
    // The dump goes to folder/prefix + "YYYY.MM.DD" + extension; when that name
    // is taken (an earlier crash the same day), "_01" to "_99" go before the
    // extension, and past those the oldest of the day's dumps is written over.
    std::wstring dumpFolder;
    std::string dumpPrefix;
    std::string dumpExtension;
    // The lines: banner, savedText + the dump's full name (noDumpText + the
    // dump folder when no dump could be written), banner.
    std::string banner;
    std::string savedText;
    std::string noDumpText = "The game stopped at an error. Its crash report could not be written to: ";
    // The box shows the second line's text. It is shown by boxProgram (this
    // program when empty), started as: boxProgram kCrashBoxArgument caption text.
    // The crashed process waits for it at most boxSeconds, then ends it.
    std::wstring boxCaption;
    bool showBox = true;
    std::wstring boxProgram;
    unsigned boxSeconds = 600;
};

// The argument that makes a program linked with the handler show the crash box
// (before main runs) and end.
extern const char kCrashBoxArgument[];

// Replaces an earlier setup. False when the handlers cannot be installed.
bool InstallCrashHandler(const CrashSetup& setup);
// The log file the lines are appended to, and the monotonic time (platform
// clock, milliseconds) its time stamps count from; an empty name writes no lines.
void SetCrashLog(const std::wstring& logFile, double clockOriginMs);
// The game's window (an SDL_Window*; null when it is gone). A crash ends its
// display connection before the box shows, so that the display server takes the
// frozen window away: a full-screen window kept on top would hide the box.
void SetCrashWindow(void* sdlWindow);
// The same by the connection's file descriptor; -1 for none.
void SetCrashWindowConnection(int connection);
// Puts back the actions in force before the first installation.
void RemoveCrashHandler();

// The handler runs on an alternate stack, so that a stack overflow is caught
// too; each thread needs its own. A thread that can crash holds one of these
// for as long as it runs (the installing thread has one already). Nothing is
// changed when the thread has a large enough alternate stack already.
class ThreadCrashStack
{
public:
    ThreadCrashStack();
    ~ThreadCrashStack();
    ThreadCrashStack(const ThreadCrashStack&) = delete;
    ThreadCrashStack& operator=(const ThreadCrashStack&) = delete;

private:
    void* m_memory = nullptr;
    size_t m_size = 0;
    // The stack it replaced, put back at the end.
    void* m_previous = nullptr;
    size_t m_previousSize = 0;
};

// The local date's dump name for a calendar time, as the handler builds it
// (exposed for tests): the offset is the local time's distance from UTC; an
// index above 0 is the "_NN" of a name taken already.
std::string CrashDumpName(const std::string& prefix, const std::string& extension, long long unixSeconds,
                          long utcOffsetSeconds, unsigned index = 0);

} // namespace vorn::platform
