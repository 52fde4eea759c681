/*
 * Each helper forks a copy of this process for work and ends the child with _exit, which skips
 * atexit handlers and static destructors of the copied state; the parent reaps it.
 */
#include "tests/support/KilledChild.h"

#include <csignal>
#include <thread>

#include <sys/wait.h>
#include <unistd.h>

namespace vorn::test
{

bool RunAndKill(const std::function<void()>& work, std::chrono::microseconds delay)
{
    const pid_t child = ::fork();
    if (child < 0)
        return false;
    if (child == 0)
    {
        work();
        ::_exit(0);
    }
    std::this_thread::sleep_for(delay);
    ::kill(child, SIGKILL);
    int status = 0;
    return ::waitpid(child, &status, 0) == child;
}

int RunInChild(const std::function<void()>& work)
{
    const pid_t child = ::fork();
    if (child < 0)
        return -1;
    if (child == 0)
    {
        work();
        ::_exit(0);
    }
    int status = 0;
    // A child ended by a signal counts as not having exited.
    if (::waitpid(child, &status, 0) != child || !WIFEXITED(status))
        return -1;
    return WEXITSTATUS(status);
}

} // namespace vorn::test
