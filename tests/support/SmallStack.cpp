/*
 * Runs a callable to its end on one new thread with a chosen stack size, and reports whether that
 * thread could be started and joined.
 */
#include "tests/support/SmallStack.h"

#include <pthread.h>

namespace vorn::test
{
namespace
{

void* RunBody(void* body)
{
    (*static_cast<const std::function<void()>*>(body))();
    return nullptr;
}

} // namespace

bool RunOnSmallStack(const std::size_t stackBytes, const std::function<void()>& body)
{
    pthread_attr_t attributes;
    if (pthread_attr_init(&attributes) != 0)
        return false;
    pthread_t thread;
    const bool started = pthread_attr_setstacksize(&attributes, stackBytes) == 0 &&
                         pthread_create(&thread, &attributes, &RunBody,
                                        const_cast<std::function<void()>*>(&body)) == 0;
    pthread_attr_destroy(&attributes);
    // Joining before returning keeps body alive for the thread's whole run.
    return started && pthread_join(thread, nullptr) == 0;
}

} // namespace vorn::test
