#include "platform/crash/CrashHandler.h"

#include "platform/clock/Clock.h"
#include "platform/fs/Files.h"

#include <SDL.h>

#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstdint>
#include <cstring>
#include <csetjmp>
#include <ctime>
#include <execinfo.h>
#include <fcntl.h>
#include <spawn.h>
#include <sys/mman.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace vorn::platform
{

namespace
{

constexpr int kSignals[] = {SIGSEGV, SIGBUS, SIGILL, SIGFPE, SIGABRT};
constexpr size_t kTextSize = 4096;
constexpr int kMaxFrames = 64;
// Naming the frames asks the loader, whose lock a thread inside dlopen holds:
// a backtrace not done by then is cut short.
constexpr unsigned kBacktraceSeconds = 5;
// Room for the handler's frames, its texts and the unwinder.
constexpr size_t kAltStackSize = 128 * 1024;
constexpr unsigned kMaxDumpIndex = 99;

// Everything the handler reads is prepared here beforehand: it must not
// allocate, lock or call anything that is not async-signal-safe.
struct PPrepared
{
    char dumpFolder[kTextSize] = {};
    char dumpPrefix[256] = {};
    char dumpExtension[64] = {};
    char banner[512] = {};
    char savedText[512] = {};
    char noDumpText[512] = {};
    char logFile[kTextSize] = {};
    double logOrigin = 0.0;
    long utcOffset = 0;
    // Empty: no box.
    char boxProgram[kTextSize] = {};
    char boxCaption[512] = {};
    unsigned boxSeconds = 0;
};

PPrepared g_prepared;
// The display connection that holds the game's window; -1 when none.
std::atomic<int> g_windowConnection{-1};
std::atomic<bool> g_handlerInstalled{false};
// The actions in force before the first installation, put back by RemoveCrashHandler.
struct sigaction g_previous[sizeof(kSignals) / sizeof(kSignals[0])];
std::atomic<int> g_entered{0};
alignas(16) char g_altStack[kAltStackSize];

// The text being built in the handler.
struct PText
{
    char data[kTextSize + 512];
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

void PAddDumpName(PText& out, const char* prefix, const char* extension, long long unixSeconds, long offset,
                  unsigned index)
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
    if (index > 0)
    {
        out.Add("_");
        out.AddNumber(index, 2);
    }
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

void PAddDumpPath(PText& name, long long now, unsigned index)
{
    name.size = 0;
    name.Add(g_prepared.dumpFolder);
    PAddDumpName(name, g_prepared.dumpPrefix, g_prepared.dumpExtension, now, g_prepared.utcOffset, index);
}

// A new file for this dump, so that an earlier crash's dump is kept; once the
// day's names are all taken, the oldest of them is written over.
int POpenDump(PText& name, long long now)
{
    constexpr int kFlags = O_WRONLY | O_NOFOLLOW | O_CLOEXEC;
    for (unsigned index = 0; index <= kMaxDumpIndex; ++index)
    {
        PAddDumpPath(name, now, index);
        const int file = open(name.data, kFlags | O_CREAT | O_EXCL, 0600);
        if (file != -1 || errno != EEXIST)
            return file;
    }
    unsigned oldest = 0;
    bool found = false;
    struct timespec oldestTime = {};
    for (unsigned index = 0; index <= kMaxDumpIndex; ++index)
    {
        PAddDumpPath(name, now, index);
        struct stat status;
        // Only a dump of this handler's: a pipe would hold the crash for ever,
        // and a file with a second name is another file too.
        if (lstat(name.data, &status) != 0 || !S_ISREG(status.st_mode) || status.st_nlink != 1 ||
            status.st_uid != geteuid())
            continue;
        const struct timespec time = status.st_mtim;
        if (!found || time.tv_sec < oldestTime.tv_sec ||
            (time.tv_sec == oldestTime.tv_sec && time.tv_nsec < oldestTime.tv_nsec))
        {
            found = true;
            oldest = index;
            oldestTime = time;
        }
    }
    if (!found)
        return -1;
    PAddDumpPath(name, now, oldest);
    // Not blocking, should a pipe take the name since.
    return open(name.data, kFlags | O_TRUNC | O_NONBLOCK);
}

sigjmp_buf g_backtraceJump;
std::atomic<long> g_backtraceThread{0};

long PThreadId()
{
    return static_cast<long>(syscall(SYS_gettid));
}

// The alarm may reach any thread: it is passed on to the one writing the dump,
// which leaves the backtrace it is stuck in.
void PBacktraceTimeout(int)
{
    const long thread = g_backtraceThread.load();
    if (thread == 0)
        return;
    if (thread != PThreadId())
    {
        syscall(SYS_tgkill, static_cast<long>(getpid()), thread, SIGALRM);
        return;
    }
    siglongjmp(g_backtraceJump, 1);
}

void PWriteBacktrace(int file)
{
    struct sigaction action;
    std::memset(&action, 0, sizeof(action));
    action.sa_handler = PBacktraceTimeout;
    sigemptyset(&action.sa_mask);
    sigaction(SIGALRM, &action, nullptr);
    sigset_t alarmOnly;
    sigemptyset(&alarmOnly);
    sigaddset(&alarmOnly, SIGALRM);
    sigset_t mask;
    pthread_sigmask(SIG_UNBLOCK, &alarmOnly, &mask);
    if (sigsetjmp(g_backtraceJump, 1) == 0)
    {
        g_backtraceThread.store(PThreadId());
        alarm(kBacktraceSeconds);
        void* frames[kMaxFrames];
        const int count = backtrace(frames, kMaxFrames);
        backtrace_symbols_fd(frames, count, file);
    }
    else
    {
        PText text;
        text.Add("(backtrace cut short: not done within ");
        text.AddNumber(kBacktraceSeconds, 1);
        text.Add(" s)\n");
        PWriteAll(file, text.data, text.size);
    }
    alarm(0);
    g_backtraceThread.store(0);
    pthread_sigmask(SIG_SETMASK, &mask, nullptr);
    // The timeout's handler stays: an alarm already passed on by another thread
    // may still land, and once the thread is cleared the handler does nothing,
    // where the previous action would end the process before the log and the box.
}

void PWriteDump(int file, int signal, const siginfo_t* info)
{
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
    PWriteBacktrace(file);
    close(file);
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
    // Never waits: a pipe put in the log's place may have no reader.
    const int file = open(g_prepared.logFile, O_WRONLY | O_APPEND | O_NONBLOCK | O_CLOEXEC);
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

void PSleepMs(long ms)
{
    struct timespec pause;
    pause.tv_sec = ms / 1000;
    pause.tv_nsec = (ms % 1000) * 1000000L;
    nanosleep(&pause, nullptr);
}

// The box needs a display connection and memory: both out of reach of a signal
// handler. A fork would wait for malloc's locks, which a crash inside malloc
// holds, so a fresh program shows it (posix_spawn takes no such lock) while the
// crashed process waits, at most boxSeconds.
void PShowBox(const char* message)
{
    if (g_prepared.boxProgram[0] == '\0')
        return;
    posix_spawnattr_t attributes;
    if (posix_spawnattr_init(&attributes) != 0)
        return;
    // The handler blocks the crash signals; the box must not inherit that.
    sigset_t none;
    sigemptyset(&none);
    sigset_t defaults;
    sigemptyset(&defaults);
    for (const int signal : kSignals)
        sigaddset(&defaults, signal);
    posix_spawnattr_setsigmask(&attributes, &none);
    posix_spawnattr_setsigdefault(&attributes, &defaults);
    // A group of its own, so that a box left open goes with what it started.
    posix_spawnattr_setpgroup(&attributes, 0);
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETPGROUP);
    char* const arguments[] = {g_prepared.boxProgram, const_cast<char*>(kCrashBoxArgument), g_prepared.boxCaption,
                               const_cast<char*>(message), nullptr};
    pid_t child = 0;
    const int started = posix_spawn(&child, g_prepared.boxProgram, nullptr, &attributes, arguments, environ);
    posix_spawnattr_destroy(&attributes);
    if (started != 0)
        return;
    constexpr long kPollMs = 50;
    const unsigned long long polls = static_cast<unsigned long long>(g_prepared.boxSeconds) * (1000 / kPollMs);
    for (unsigned long long poll = 0;; ++poll)
    {
        int status = 0;
        const pid_t ended = waitpid(child, &status, WNOHANG);
        if (ended == child || (ended == -1 && errno != EINTR))
            return;
        if (poll >= polls)
            break;
        PSleepMs(kPollMs);
    }
    kill(-child, SIGKILL);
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
    const int dump = POpenDump(dumpName, time(nullptr));
    PText message;
    if (dump != -1)
    {
        PWriteDump(dump, signal, info);
        message.Add(g_prepared.savedText);
        message.Add(dumpName.data);
    }
    else
    {
        // The box and the log say what happened all the same.
        message.Add(g_prepared.noDumpText);
        message.Add(g_prepared.dumpFolder);
    }
    PWriteLog(message.data);
    // The display server removes every window of a connection that ends.
    const int connection = g_windowConnection.exchange(-1);
    if (connection != -1)
        shutdown(connection, SHUT_RDWR);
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

const char kCrashBoxArgument[] = "--vorn-crash-box";

namespace
{

// The box program's whole run: "program --vorn-crash-box caption text" shows the
// box before main and the program's own start-up, and ends.
__attribute__((constructor)) void PCrashBoxMain(int argc, char** argv, char**)
{
    if (argc != 4 || argv == nullptr || std::strcmp(argv[1], kCrashBoxArgument) != 0)
        return;
    if (SDL_ShowSimpleMessageBox(SDL_MESSAGEBOX_ERROR, argv[2], argv[3], nullptr) != 0)
    {
        // No display: the box goes to stderr.
        PText text;
        text.Add("[");
        text.Add(argv[2]);
        text.Add("] ");
        text.Add(argv[3]);
        text.Add("\n");
        PWriteAll(STDERR_FILENO, text.data, text.size);
    }
    _exit(0);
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
    PCopy(g_prepared.noDumpText, sizeof(g_prepared.noDumpText), setup.noDumpText);
    g_prepared.utcOffset = PLocalUtcOffset();
    PCopy(g_prepared.boxCaption, sizeof(g_prepared.boxCaption), ToNativeName(setup.boxCaption));
    // This program by its link, which still works after the file was replaced
    // or removed (an update while the game runs).
    std::string program = ToNativeName(setup.boxProgram);
    if (program.empty())
        program = "/proc/self/exe";
    PCopy(g_prepared.boxProgram, sizeof(g_prepared.boxProgram), setup.showBox ? program : std::string());
    g_prepared.boxSeconds = setup.boxSeconds;

    // The first backtrace loads the unwinder, which allocates: not in the handler.
    void* frames[2];
    backtrace(frames, 2);

    // Other threads get theirs from ThreadCrashStack.
    stack_t stack;
    if (sigaltstack(nullptr, &stack) != 0)
        return false;
    if ((stack.ss_flags & SS_DISABLE) != 0 || stack.ss_size < kAltStackSize)
    {
        std::memset(&stack, 0, sizeof(stack));
        stack.ss_sp = g_altStack;
        stack.ss_size = sizeof(g_altStack);
        if (sigaltstack(&stack, nullptr) != 0)
            return false;
    }

    struct sigaction action;
    std::memset(&action, 0, sizeof(action));
    action.sa_sigaction = PHandler;
    action.sa_flags = SA_SIGINFO | SA_ONSTACK;
    sigemptyset(&action.sa_mask);
    for (const int signal : kSignals)
        sigaddset(&action.sa_mask, signal);
    const bool first = !g_handlerInstalled.load();
    for (size_t i = 0; i < sizeof(kSignals) / sizeof(kSignals[0]); ++i)
    {
        if (sigaction(kSignals[i], &action, first ? &g_previous[i] : nullptr) != 0)
            return false;
    }
    g_handlerInstalled.store(true);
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

void SetCrashWindowConnection(int connection)
{
    g_windowConnection.store(connection);
}

void RemoveCrashHandler()
{
    if (!g_handlerInstalled.exchange(false))
        return;
    for (size_t i = 0; i < sizeof(kSignals) / sizeof(kSignals[0]); ++i)
        sigaction(kSignals[i], &g_previous[i], nullptr);
}

ThreadCrashStack::ThreadCrashStack()
{
    stack_t current;
    if (sigaltstack(nullptr, &current) != 0)
        return;
    if ((current.ss_flags & SS_DISABLE) == 0 && current.ss_size >= kAltStackSize)
        return;
    // A guard page below the stack: a handler that overflows it faults at once.
    const size_t page = static_cast<size_t>(sysconf(_SC_PAGESIZE));
    const size_t size = kAltStackSize + page;
    void* const memory = mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (memory == MAP_FAILED)
        return;
    mprotect(memory, page, PROT_NONE);
    stack_t stack;
    std::memset(&stack, 0, sizeof(stack));
    stack.ss_sp = static_cast<char*>(memory) + page;
    stack.ss_size = kAltStackSize;
    if (sigaltstack(&stack, nullptr) != 0)
    {
        munmap(memory, size);
        return;
    }
    m_memory = memory;
    m_size = size;
    if ((current.ss_flags & SS_DISABLE) == 0)
    {
        m_previous = current.ss_sp;
        m_previousSize = current.ss_size;
    }
}

ThreadCrashStack::~ThreadCrashStack()
{
    if (m_memory == nullptr)
        return;
    // The stack before (a sanitizer's, which it frees when the thread ends) goes back.
    stack_t previous;
    std::memset(&previous, 0, sizeof(previous));
    previous.ss_sp = m_previous;
    previous.ss_size = m_previousSize;
    previous.ss_flags = m_previous == nullptr ? SS_DISABLE : 0;
    sigaltstack(&previous, nullptr);
    munmap(m_memory, m_size);
}

std::string CrashDumpName(const std::string& prefix, const std::string& extension, long long unixSeconds,
                          long utcOffsetSeconds, unsigned index)
{
    PText text;
    PAddDumpName(text, prefix.c_str(), extension.c_str(), unixSeconds, utcOffsetSeconds, index);
    return std::string(text.data, text.size);
}

} // namespace vorn::platform
