// Loaded by the crash helper on a thread of its own: its start-up never ends,
// so the loader's lock stays held, as it is while a library loads.

#include <cstdlib>
#include <unistd.h>

namespace
{

__attribute__((constructor)) void HoldTheLoader()
{
    const char* const pipe = std::getenv("VORN_CRASH_HOLD_FD");
    if (pipe != nullptr)
    {
        const char held = 'h';
        if (::write(std::atoi(pipe), &held, 1) != 1)
            return;
    }
    for (;;)
        ::pause();
}

} // namespace
