/*
 * Lowers the soft file-size limit for the object's lifetime and ignores SIGXFSZ, so a crossing
 * write fails instead of ending the process; the destructor restores both.
 */
#include "tests/support/FileSizeLimit.h"

#include <signal.h>
#include <sys/resource.h>

namespace vorn::test
{

FileSizeLimit::FileSizeLimit(const uint64_t bytes)
{
    rlimit limit{};
    // When the limit can't be read, nothing is changed and IsSet stays false.
    if (getrlimit(RLIMIT_FSIZE, &limit) != 0)
        return;
    m_previous = limit.rlim_cur;
    m_handler = signal(SIGXFSZ, SIG_IGN);
    limit.rlim_cur = bytes;
    m_set = setrlimit(RLIMIT_FSIZE, &limit) == 0;
}

FileSizeLimit::~FileSizeLimit()
{
    rlimit limit{};
    if (getrlimit(RLIMIT_FSIZE, &limit) == 0)
    {
        limit.rlim_cur = m_previous;
        setrlimit(RLIMIT_FSIZE, &limit);
    }
    signal(SIGXFSZ, m_handler);
}

} // namespace vorn::test
