#pragma once

// The game's own program run headless (SDL's offscreen driver) with a user
// folder of its own, driven from outside as a desktop drives it: started in the
// background, watched through its log, sent signals, waited for with a bound.

#include <csignal>
#include <filesystem>
#include <functional>
#include <string>
#include <utility>
#include <sys/types.h>

namespace vorn::test
{

std::string ReadAll(const std::filesystem::path& file);
void WriteAll(const std::filesystem::path& file, const std::string& text);

// Polls condition until it holds or the bound in wall time has passed.
bool WaitFor(const std::function<bool()>& condition, double seconds);

// Whether the game's close watch has taken a close request: from then on it
// looks at the frame every few milliseconds, waiting in a poll of its one
// descriptor with a short timeout (before a request it waits without one).
// Read from the kernel's record of each thread's wait; Unreadable where no
// thread's record can be read (a kernel or container that hides it), so that
// a test fails at once instead of guessing a moment.
enum class CloseWatch
{
    Waiting,
    Taken,
    Unreadable
};
CloseWatch CloseWatchOf(pid_t game);

// This test process's own number, for names that copies run at once must not share.
std::string ThisProcessTag();

// Starts an X server of the test's own (Xvfb), its files in folder: its
// display's number and its process; ("", 0) when none started (one that
// started but never told its number is ended). keepState: the server keeps
// the keyboard's layout when its last client leaves, rather than starting
// afresh with US keys between two clients.
std::pair<std::string, pid_t> StartDisplay(const std::filesystem::path& folder, bool keepState = false);

class ProgramRun
{
public:
    // The program file, and the folder that stands for the player's home
    // (XDG_DATA_HOME), where the run's own files go too.
    ProgramRun(std::filesystem::path program, std::filesystem::path user);

    // The game's folder below the user's, its log, a profile's save, and what
    // the program wrote on stderr (its message boxes, without a display).
    std::filesystem::path UserFolder() const;
    std::filesystem::path Save(const std::string& profile = "Player") const;
    std::string Log() const;
    std::string Shown() const;

    // Starts a run in the background, the log and stderr of the last run
    // removed. environment is put before the program ("NAME=value ..."); a run
    // past boundSeconds is killed (exit code 137: frozen). With measurePeak the
    // program's most resident memory is read at its end (the program then runs
    // under time(1), which a signal would end first: not for signalled runs).
    void Start(const std::string& environment = "", int boundSeconds = 600, bool measurePeak = false);
    bool Running() const;
    // Waits until the log holds mark or the run has ended; true for the mark.
    bool WaitForLog(const std::string& mark, double seconds = 600) const;
    // Sends the signal to the program; the first one sent starts CloseSeconds.
    void Signal(int number = SIGTERM);
    // Sends the signal to the game itself, not through timeout: SIGSTOP and
    // SIGCONT hold the whole game still, as a machine that gives it no time.
    void SignalGame(int number);
    // The game's own process (timeout's only child); 0 when there is none.
    pid_t GamePid() const;
    // Waits for the end: the exit code (99: a sanitizer's report), -1 when the
    // run did not end within seconds.
    int WaitForEnd(double seconds = 600);
    // Starts, waits for mark, waits delayMs more, closes (SIGTERM) and waits
    // for the end; the exit code, -1 (and a failure) when the run ended before mark.
    int PlayAndClose(const std::string& mark, int delayMs = 0, const std::string& environment = "");

    // Wall time from the first signal (else from the start) to the end.
    double CloseSeconds() const { return m_closeSeconds; }
    unsigned long long PeakBytes() const { return m_peakBytes; }
    // The processor time the program took, all its threads (user and system),
    // read with the peak: a loaded machine stretches wall time, not this.
    double ProcessorSeconds() const { return m_processorSeconds; }

private:
    std::filesystem::path m_program;
    std::filesystem::path m_user;
    bool m_signalled = false;
    bool m_measured = false;
    double m_closeSeconds = 0.0;
    unsigned long long m_peakBytes = 0;
    double m_processorSeconds = 0.0;
    long long m_fromNs = 0;
};

} // namespace vorn::test
