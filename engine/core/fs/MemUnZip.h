#pragma once

#include "engine/core/fs/FileHandle.h"
#include "engine/core/fs/WholeFileCap.h"
#include "engine/core/fs/aFileSysPlugin.h"

#include <cstdint>
#include <memory>

namespace vorn::aFileSystem
{

class TZipFile;

// One open archive entry. A deflated entry is inflated whole when it is opened
// and reads copy from memory; a stored entry keeps no bytes and reads from the
// archive file at its data offset.
class MemUnZip : public FileHandle
{
public:
    // Stored entry: no data.
    MemUnZip(uint32_t size, std::shared_ptr<const TZipFile> archive, uint32_t dataOffset,
             WholeFileBuffer data);

    uint32_t GetSize() const { return m_size; }
    // The inflated bytes, given up whole; the handle reads nothing after.
    WholeFileBuffer TakeData()
    {
        if (m_data)
            m_size = 0;
        return std::move(m_data);
    }

    // Up to count bytes at position, cut to the bytes left; advances position.
    // Unlike a real file, nothing left to read (or a count of 0) is a failure.
    bool Read(void* buffer, uint32_t count, uint32_t& position) const;

private:
    uint32_t m_size;
    // Shared so that a handle stays valid however long its archive is mounted.
    std::shared_ptr<const TZipFile> m_archive;
    uint32_t m_dataOffset;
    WholeFileBuffer m_data;
};

} // namespace vorn::aFileSystem
