#pragma once

#include <cstdint>

namespace vorn::test
{

// While it lives, this process may write no file past bytes (what a full disk
// does to a write in its middle): a write that crosses the limit is cut short
// and the next one fails, instead of the signal ending the process.
class FileSizeLimit
{
public:
    explicit FileSizeLimit(uint64_t bytes);
    ~FileSizeLimit();
    FileSizeLimit(const FileSizeLimit&) = delete;
    FileSizeLimit& operator=(const FileSizeLimit&) = delete;

    // False when the limit could not be set.
    bool IsSet() const { return m_set; }

private:
    uint64_t m_previous = 0;
    void (*m_handler)(int) = nullptr;
    bool m_set = false;
};

} // namespace vorn::test
