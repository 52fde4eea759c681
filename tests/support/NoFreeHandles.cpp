/*
 * Opens /dev/null until open fails, under a soft limit of at most 256 so the loop stays short. It
 * then runs body, closes every handle and restores the limit.
 */
#include "tests/support/NoFreeHandles.h"

#include <algorithm>
#include <vector>

#include <fcntl.h>
#include <sys/resource.h>
#include <unistd.h>

namespace vorn::test
{

bool RunWithNoFreeHandles(const std::function<void()>& body)
{
    rlimit saved{};
    if (getrlimit(RLIMIT_NOFILE, &saved) != 0)
        return false;
    rlimit low = saved;
    low.rlim_cur = std::min<rlim_t>(saved.rlim_cur, 256);
    if (setrlimit(RLIMIT_NOFILE, &low) != 0)
        return false;
    std::vector<int> held;
    // O_CLOEXEC keeps these handles out of any program that body runs.
    for (int fd = open("/dev/null", O_RDONLY | O_CLOEXEC); fd != -1; fd = open("/dev/null", O_RDONLY | O_CLOEXEC))
        held.push_back(fd);
    body();
    for (const int fd : held)
        close(fd);
    return setrlimit(RLIMIT_NOFILE, &saved) == 0;
}

} // namespace vorn::test
