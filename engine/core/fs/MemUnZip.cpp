/*
 * Reads an open archive entry either from its inflated bytes in memory or, for a stored entry,
 * from the archive file at the entry's data offset.
 */
#include "engine/core/fs/MemUnZip.h"

#include "engine/core/fs/TZipFile.h"

#include <algorithm>
#include <cstring>

namespace vorn::aFileSystem
{

MemUnZip::MemUnZip(const uint32_t size, std::shared_ptr<const TZipFile> archive, const uint32_t dataOffset,
                   WholeFileBuffer data)
    : FileHandle(PLUGIN_ID_ZIP), m_size(size), m_archive(std::move(archive)), m_dataOffset(dataOffset),
      m_data(std::move(data))
{
}

bool MemUnZip::Read(void* buffer, uint32_t count, uint32_t& position) const
{
    if (buffer == nullptr || position >= m_size)
        return false;
    // For example, size 100, position 90 and count 50 read 10 bytes; a count of 0 fails.
    count = std::min(count, m_size - position);
    if (count == 0)
        return false;
    if (m_data)
        std::memcpy(buffer, m_data.get() + position, count);
    else if (!m_archive->ReadArchive(m_dataOffset + position, buffer, count))
        return false;
    // Position moves only after a whole successful copy or archive read.
    position += count;
    return true;
}

} // namespace vorn::aFileSystem
