#pragma once

#include "engine/core/fs/aPath.h"

#include <mutex>
#include <vector>

namespace vorn::aFileSystem
{

// Real copies of files for platform functions that open files by name. Every copy
// made is remembered and deleted, if it still exists, when the store is cleared.
class aTempFileStore
{
public:
    aTempFileStore() = default;
    aTempFileStore(const aTempFileStore&) = delete;
    aTempFileStore& operator=(const aTempFileStore&) = delete;
    ~aTempFileStore();

    // Copies the file to the process's private "temp:" folder under a name no
    // other copy has (base name, a number, the extension); the copy's path goes
    // to result.
    bool CopyToTemp(const aPath& source, aPath& result, bool failIfExists);
    void Clear();

private:
    std::mutex m_mutex;
    std::vector<aPath> m_files;
    uint32_t m_counter = 0;
};

} // namespace vorn::aFileSystem
