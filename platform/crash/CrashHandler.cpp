#include "platform/crash/CrashHandler.h"

#include "platform/clock/Clock.h"
#include "platform/fs/Files.h"
#include "platform/msgbox/MessageBoxes.h"

#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstdint>
#include <cstring>
#include <ctime>
#include <execinfo.h>
#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

namespace vorn::platform
{

namespace
{

constexpr int kSignals[] = {SIGSEGV, SIGBUS, SIGILL, SIGFPE, SIGABRT};
constexpr size_t kTextSize = 4096;
constexpr int kMaxFrames = 64;
// A box left open this long goes away with its process.
constexpr unsigned kBoxSeconds = 600;

// Everything the handler reads is prepared here beforehand: it must not
// allocate, lock or call anything that is not async-signal-safe.
struct PPrepared
{
    char dumpFolder[kTextSize] = {};
    char dumpPrefix[256] = {};
    char dumpExtension[64] = {};
    char banner[512] = {};
    char savedText[512] = {};
    char logFile[kTextSize] = {};
    double logOrigin = 0.0;
    long utcOffset = 0;
};

PPrepared g_prepared;
std::wstring g_boxCaption;
std::atomic<bool> g_installed{false};
// The actions in force before the first installation, put back by RemoveCrashHandler.
struct sigaction g_previous[sizeof(kSignals) / sizeof(kSignals[0])];
std::atomic<int> g_entered{0};
alignas(16) char g_altStack[64 * 1024];

// The text being built in the handler.
struct PText
{
    char data[kTextSize * 2];
    size_t size = 0;

    PText() { data[0] = '\0'; }

    void Add(const char* text)
    {
        for (; *text != '\0' && size + 1 < sizeof(data); ++text)
            data[size++] = *text;
        data[size] = '\0';
    }
    void AddNumber(unsigned long long value, int minDigits, int base = 10)
    {
        char digits[32];
        int count = 0;
        do
        {
            digits[count++] = "0123456789abcdef"[value % base];
            value /= base;
        } while (value != 0 && count < 32);
        while (count < minDigits && count < 32)
            digits[count++] = '0';
        while (count > 0 && size + 1 < sizeof(data))
            data[size++] = digits[--count];
        data[size] = '\0';
    }
};

void PCopy(char* target, size_t capacity, const std::string& text)
{
    const size_t length = text.size() < capacity - 1 ? text.size() : capacity - 1;
    std::memcpy(target, text.data(), length);
    target[length] = '\0';
}

long PLocalUtcOffset()
{
    const time_t now = time(nullptr);
    struct tm local;
    if (localtime_r(&now, &local) == nullptr)
        return 0;
    return local.tm_gmtoff;
}

// Days since 1970-01-01 to a civil date (proleptic Gregorian).
void PCivilFromDays(long long days, long long& year, unsigned& month, unsigned& day)
{
    days += 719468;
    const long long era = (days >= 0 ? days : days - 146096) / 146097;
    const unsigned dayOfEra = static_cast<unsigned>(days - era * 146097);
    const unsigned yearOfEra = (dayOfEra - dayOfEra / 1460 + dayOfEra / 36524 - dayOfEra / 146096) / 365;
    const unsigned dayOfYear = dayOfEra - (365 * yearOfEra + yearOfEra / 4 - yearOfEra / 100);
    const unsigned monthIndex = (5 * dayOfYear + 2) / 153;
    day = dayOfYear - (153 * monthIndex + 2) / 5 + 1;
    month = monthIndex < 10 ? monthIndex + 3 : monthIndex - 9;
    year = static_cast<long long>(yearOfEra) + era * 400 + (month <= 2 ? 1 : 0);
}

void PAddDumpName(PText& out, const char* prefix, const char* extension, long long unixSeconds, long offset)
{
    long long local = unixSeconds + offset;
    long long days = local / 86400;
    if (local % 86400 < 0)
        --days;
    long long year = 0;
    unsigned month = 0, day = 0;
    PCivilFromDays(days, year, month, day);
    out.Add(prefix);
    out.AddNumber(static_cast<unsigned long long>(year < 0 ? 0 : year), 4);
    out.Add(".");
    out.AddNumber(month, 2);
    out.Add(".");
    out.AddNumber(day, 2);
    out.Add(extension);
}

void PWriteAll(int file, const char* data, size_t size)
{
    while (size > 0)
    {
        const ssize_t written = write(file, data, size);
        if (written <= 0)
        {
            if (written == -1 && errno == EINTR)
                continue;
            return;
        }
        data += written;
        size -= static_cast<size_t>(written);
    }
}

const char* PSignalName(int signal)
{
    switch (signal)
    {
    case SIGSEGV:
        return "SIGSEGV";
    case SIGBUS:
        return "SIGBUS";
    case SIGILL:
        return "SIGILL";
    case SIGFPE:
        return "SIGFPE";
    case SIGABRT:
        return "SIGABRT";
    default:
        return "signal";
    }
}

bool PWriteDump(const char* name, int signal, const siginfo_t* info)
{
    const int file = open(name, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (file == -1)
        return false;
    PText text;
    text.Add("Signal: ");
    text.AddNumber(static_cast<unsigned>(signal), 1);
    text.Add(" (");
    text.Add(PSignalName(signal));
    text.Add(")\nCode: ");
    const int code = info != nullptr ? info->si_code : 0;
    if (code < 0)
        text.Add("-");
    text.AddNumber(static_cast<unsigned>(code < 0 ? -code : code), 1);
    text.Add("\nAddress: 0x");
    text.AddNumber(reinterpret_cast<uintptr_t>(info != nullptr ? info->si_addr : nullptr), 1, 16);
    text.Add("\nProcess: ");
    text.AddNumber(static_cast<unsigned>(getpid()), 1);
    text.Add("\nBacktrace:\n");
    PWriteAll(file, text.data, text.size);
    void* frames[kMaxFrames];
    const int count = backtrace(frames, kMaxFrames);
    backtrace_symbols_fd(frames, count, file);
    close(file);
    return true;
}

// The log's time stamp ("hh:mm:ss.mmm" and a tab); hours wrap after 60.
void PAddStamp(PText& out, double elapsedMs)
{
    const unsigned long long ms = elapsedMs > 0.0 ? static_cast<unsigned long long>(elapsedMs + 0.5) : 0;
    out.AddNumber(ms / 3600000ull % 60ull, 2);
    out.Add(":");
    out.AddNumber(ms / 60000ull % 60ull, 2);
    out.Add(":");
    out.AddNumber(ms / 1000ull % 60ull, 2);
    out.Add(".");
    out.AddNumber(ms % 1000ull, 3);
    out.Add("\t");
}

double PMonotonicMs()
{
    struct timespec now;
    clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<double>(now.tv_sec) * 1000.0 + static_cast<double>(now.tv_nsec) / 1.0e6;
}

void PWriteLog(const char* message)
{
    if (g_prepared.logFile[0] == '\0')
        return;
    const int file = open(g_prepared.logFile, O_WRONLY | O_APPEND | O_CLOEXEC);
    if (file == -1)
        return;
    const double elapsed = PMonotonicMs() - g_prepared.logOrigin;
    PText lines;
    const char* const texts[] = {g_prepared.banner, message, g_prepared.banner};
    for (const char* text : texts)
    {
        PAddStamp(lines, elapsed);
        lines.Add(text);
        lines.Add("\r\n");
    }
    PWriteAll(file, lines.data, lines.size);
    close(file);
}

void PDefaultActions()
{
    for (const int signal : kSignals)
    {
        struct sigaction action;
        std::memset(&action, 0, sizeof(action));
        action.sa_handler = SIG_DFL;
        sigemptyset(&action.sa_mask);
        sigaction(signal, &action, nullptr);
    }
}

// The box needs a display connection and memory: both out of reach of a signal
// handler, so a child shows it while the crashed process waits.
void PShowBox(const char* message)
{
    const pid_t child = fork();
    if (child == -1)
        return;
    if (child == 0)
    {
        PDefaultActions();
        alarm(kBoxSeconds);
        MessageBoxRequest request;
        request.caption = g_boxCaption;
        request.text = FromNativeName(message);
        request.icon = MessageBoxIcon::Error;
        MessageBoxes().Show(request);
        _exit(0);
    }
    int status = 0;
    while (waitpid(child, &status, 0) == -1 && errno == EINTR)
    {
    }
}

void PHandler(int signal, siginfo_t* info, void*)
{
    // A second crash, in another thread, waits for the first to end the process.
    if (g_entered.exchange(1) != 0)
    {
        for (;;)
            pause();
    }
    PText dumpName;
    dumpName.Add(g_prepared.dumpFolder);
    PAddDumpName(dumpName, g_prepared.dumpPrefix, g_prepared.dumpExtension, time(nullptr),
                 g_prepared.utcOffset);

    PText message;
    if (PWriteDump(dumpName.data, signal, info))
    {
        message.Add(g_prepared.savedText);
        message.Add(dumpName.data);
    }
    PWriteLog(message.data);
    PShowBox(message.data);

    // Ends with the signal itself, so that the parent sees how the program died;
    // it is blocked while the handler runs.
    PDefaultActions();
    sigset_t pending;
    sigemptyset(&pending);
    sigaddset(&pending, signal);
    sigprocmask(SIG_UNBLOCK, &pending, nullptr);
    raise(signal);
    _exit(128 + signal);
}

} // namespace

bool InstallCrashHandler(const CrashSetup& setup)
{
    std::string folder = ToNativeName(setup.dumpFolder);
    if (!folder.empty() && folder.back() != '/')
        folder += '/';
    PCopy(g_prepared.dumpFolder, sizeof(g_prepared.dumpFolder), folder);
    PCopy(g_prepared.dumpPrefix, sizeof(g_prepared.dumpPrefix), setup.dumpPrefix);
    PCopy(g_prepared.dumpExtension, sizeof(g_prepared.dumpExtension), setup.dumpExtension);
    PCopy(g_prepared.banner, sizeof(g_prepared.banner), setup.banner);
    PCopy(g_prepared.savedText, sizeof(g_prepared.savedText), setup.savedText);
    g_prepared.utcOffset = PLocalUtcOffset();
    g_boxCaption = setup.boxCaption;

    // The first backtrace loads the unwinder, which allocates: not in the handler.
    void* frames[2];
    backtrace(frames, 2);

    stack_t stack;
    std::memset(&stack, 0, sizeof(stack));
    stack.ss_sp = g_altStack;
    stack.ss_size = sizeof(g_altStack);
    if (sigaltstack(&stack, nullptr) != 0)
        return false;

    struct sigaction action;
    std::memset(&action, 0, sizeof(action));
    action.sa_sigaction = PHandler;
    action.sa_flags = SA_SIGINFO | SA_ONSTACK;
    sigemptyset(&action.sa_mask);
    for (const int signal : kSignals)
        sigaddset(&action.sa_mask, signal);
    const bool first = !g_installed.load();
    for (size_t i = 0; i < sizeof(kSignals) / sizeof(kSignals[0]); ++i)
    {
        if (sigaction(kSignals[i], &action, first ? &g_previous[i] : nullptr) != 0)
            return false;
    }
    g_installed.store(true);
    return true;
}

void SetCrashLog(const std::wstring& logFile, double clockOriginMs)
{
    // The handler's clock and the platform clock must agree.
    const double offset = PMonotonicMs() - MonotonicMilliseconds();
    PCopy(g_prepared.logFile, sizeof(g_prepared.logFile), ToNativeName(logFile));
    g_prepared.logOrigin = clockOriginMs + offset;
    g_prepared.utcOffset = PLocalUtcOffset();
}

void RemoveCrashHandler()
{
    if (!g_installed.exchange(false))
        return;
    for (size_t i = 0; i < sizeof(kSignals) / sizeof(kSignals[0]); ++i)
        sigaction(kSignals[i], &g_previous[i], nullptr);
}

std::string CrashDumpName(const std::string& prefix, const std::string& extension, long long unixSeconds,
                          long utcOffsetSeconds)
{
    PText text;
    PAddDumpName(text, prefix.c_str(), extension.c_str(), unixSeconds, utcOffsetSeconds);
    return std::string(text.data, text.size);
}

} // namespace vorn::platform
