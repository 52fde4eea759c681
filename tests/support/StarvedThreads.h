#pragma once

#include <cstddef>
#include <memory>

namespace vorn::test {

// The process's other threads (the one that moves the tick among them) put on
// this thread's core at the idle class, as a loaded machine may keep them
// waiting; given back as they were when it ends.
class StarvedThreads
{
public:
    StarvedThreads();
    ~StarvedThreads();
    StarvedThreads(const StarvedThreads&) = delete;
    StarvedThreads& operator=(const StarvedThreads&) = delete;

    size_t Count() const;

private:
    struct Held;
    std::unique_ptr<Held> m_held;
};

} // namespace vorn::test
