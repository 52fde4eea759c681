/*
 * Pins every other thread of the process to the core the constructing thread is on, in the idle
 * scheduling class, and then pins the constructing thread there too. The destructor restores its
 * own mask first, then each recorded thread's class and mask.
 */
#include "tests/support/StarvedThreads.h"

#include <cstdlib>
#include <dirent.h>
#include <sched.h>
#include <sys/syscall.h>
#include <unistd.h>
#include <utility>
#include <vector>

namespace vorn::test {

struct StarvedThreads::Held
{
    std::vector<std::pair<pid_t, cpu_set_t>> threads;
    cpu_set_t own{};
};

StarvedThreads::StarvedThreads() : m_held(std::make_unique<Held>())
{
    const long self = syscall(SYS_gettid);
    cpu_set_t one;
    CPU_ZERO(&one);
    CPU_SET(sched_getcpu(), &one);
    DIR* const tasks = opendir("/proc/self/task");
    // The entries . and .. parse to 0 and are skipped, as is the calling thread; each thread's
    // mask is saved before it is changed.
    for (dirent* entry = tasks != nullptr ? readdir(tasks) : nullptr; entry != nullptr; entry = readdir(tasks))
    {
        const pid_t tid = static_cast<pid_t>(std::atol(entry->d_name));
        cpu_set_t mask;
        if (tid <= 0 || tid == self || sched_getaffinity(tid, sizeof(mask), &mask) != 0)
            continue;
        const sched_param idle{};
        // SCHED_IDLE takes priority 0, hence the zeroed parameter; only threads both moved and
        // made idle are recorded for restoring.
        if (sched_setaffinity(tid, sizeof(one), &one) == 0 && sched_setscheduler(tid, SCHED_IDLE, &idle) == 0)
            m_held->threads.push_back({tid, mask});
    }
    if (tasks != nullptr)
        closedir(tasks);
    sched_getaffinity(0, sizeof(m_held->own), &m_held->own);
    sched_setaffinity(0, sizeof(one), &one);
}

StarvedThreads::~StarvedThreads()
{
    sched_setaffinity(0, sizeof(m_held->own), &m_held->own);
    for (const auto& thread : m_held->threads)
    {
        const sched_param plain{};
        sched_setscheduler(thread.first, SCHED_OTHER, &plain);
        sched_setaffinity(thread.first, sizeof(thread.second), &thread.second);
    }
}

size_t StarvedThreads::Count() const
{
    return m_held->threads.size();
}

} // namespace vorn::test
