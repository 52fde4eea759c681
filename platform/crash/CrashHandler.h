#pragma once

#include <string>

// What a crash leaves behind. On SIGSEGV, SIGBUS, SIGILL, SIGFPE or SIGABRT the
// handler (on its own stack, with async-signal-safe calls only) writes a dump
// file named after the local date (the signal, the fault address and a
// backtrace), appends three lines to the log file, shows the critical box from
// a forked child, and ends the process with the signal.
namespace vorn::platform
{

struct CrashSetup
{
    // The dump goes to folder/prefix + "YYYY.MM.DD" + extension.
    std::wstring dumpFolder;
    std::string dumpPrefix;
    std::string dumpExtension;
    // The lines: banner, savedText + the dump's full name (nothing when no dump
    // was written), banner.
    std::string banner;
    std::string savedText;
    // The box shows the second line's text.
    std::wstring boxCaption;
};

// Replaces an earlier setup. False when the handlers cannot be installed.
bool InstallCrashHandler(const CrashSetup& setup);
// The log file the lines are appended to, and the monotonic time (platform
// clock, milliseconds) its time stamps count from; an empty name writes no lines.
void SetCrashLog(const std::wstring& logFile, double clockOriginMs);
// Puts back the actions in force before the first installation.
void RemoveCrashHandler();

// The local date's dump name for a calendar time, as the handler builds it
// (exposed for tests): the offset is the local time's distance from UTC.
std::string CrashDumpName(const std::string& prefix, const std::string& extension, long long unixSeconds,
                          long utcOffsetSeconds);

} // namespace vorn::platform
