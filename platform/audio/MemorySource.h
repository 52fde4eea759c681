#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstring>

namespace vorn::platform::audio
{

// Bytes in memory read like a file, for the decoders' reader callbacks.
struct MemorySource
{
    const uint8_t* data = nullptr;
    size_t size = 0;
    size_t position = 0;

    size_t Read(void* const out, const size_t bytes)
    {
        const size_t count = std::min(bytes, size - position);
        std::memcpy(out, data + position, count);
        position += count;
        return count;
    }

    // whence as for fseek; false (nothing moved) for a place outside the bytes.
    bool Seek(const int64_t offset, const int whence)
    {
        int64_t base = 0;
        if (whence == SEEK_CUR)
            base = static_cast<int64_t>(position);
        else if (whence == SEEK_END)
            base = static_cast<int64_t>(size);
        else if (whence != SEEK_SET)
            return false;
        if (offset < -base || offset > static_cast<int64_t>(size) - base)
            return false;
        position = static_cast<size_t>(base + offset);
        return true;
    }
};

} // namespace vorn::platform::audio
